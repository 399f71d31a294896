#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Core.h"

namespace k7q {

// An outside that keeps the sounds and tape lines the engine produced.
struct TapeRecorder : Outside {
    std::vector<int> sounds;
    std::vector<std::pair<std::string, std::string>> tape;
    void PlaySound(int index) override { sounds.push_back(index); }
    void PrintKey(const std::string& k, const std::string& v) override { tape.emplace_back(k, v); }
};

// A freshly started calculator with default settings.
struct EngineTest : ::testing::Test {
    TapeRecorder out;
    Core core{out};
    Calculator& calc = core.Calc;
    Settings_Vars& set = core.Settings;
    void SetUp() override {
        set.InitSettings();
        calc.InitMemory();
        calc.EndOfEditing();
    }
};

}  // namespace k7q
