/*
 * Settings test scaffolding: SettingsRecorder extends CoreRecorder to log key-picture refreshes
 * and keep the latest tooltip of each of 39 face keys, and SettingsFixture builds a Core on it
 * with settings and memory initialised.
 */
#pragma once
#include <string>
#include <vector>

#include "common/CoreFixture.h"

namespace k7q::testing {

// The recording outside, also noting key-picture cuts and face tooltips.
struct SettingsRecorder : CoreRecorder {
    std::vector<std::string> tags = std::vector<std::string>(39, "-");  // "-": never set
    void UpdKeyImgs() override { calls.push_back("keyimgs"); }
    void SetKeyHelpTag(int index, const std::string& tag) override {
        if (index >= 0 && index < 39) tags[index] = tag;
    }
};

struct SettingsFixture : ::testing::Test {
    SettingsRecorder out;
    Core core{out};
    Settings_Vars& S = core.Settings;
    Global_Variables& G = core.Globals;

    void SetUp() override {
        S.InitSettings();
        core.Calc.InitMemory();
        core.Calc.EndOfEditing();
        // Calls made during setup are cleared, so each test sees only its own.
        out.calls.clear();
    }
};

}  // namespace k7q::testing
