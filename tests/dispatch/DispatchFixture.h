#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Core.h"

namespace k7q::dispatch_testing {

// Records what the core asks of the outside, one text per call.
struct DispatchOutside : Outside {
    std::vector<std::string> calls;
    std::vector<std::string> spoken;
    void PrintKey(const std::string& k, const std::string& v) override { calls.push_back("tape " + k + "|" + v); }
    void PlaySound(int i) override { calls.push_back("sound " + std::to_string(i)); }
    void Speak(const std::string& t) override { spoken.push_back(t); }
    void ShowErrorBox(const std::string& t, const std::string& d) override { calls.push_back("error " + t + "|" + d); }
    void DspNumber(const std::string& l) override { calls.push_back("dsp " + l); }
    void UpdateDisplay() override { calls.push_back("update"); }
    void RepaintKey(int i) override { calls.push_back("key " + std::to_string(i)); }
    void RepaintBezel() override { calls.push_back("bezel"); }
    void SetMenusVisible(bool v) override { calls.push_back(v ? "menus on" : "menus off"); }
    void OpenUrl(const std::string& u) override { calls.push_back("url " + u); }
    void OpenSettingsDialog() override { calls.push_back("settings"); }
    void Quit() override { calls.push_back("quit"); }
    bool Saw(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

struct DispatchTest : ::testing::Test {
    DispatchOutside out;
    Core core{out};
    Calculator& calc = core.Calc;
    Settings_Vars& S = core.Settings;
    Global_Variables& G = core.Globals;

    void SetUp() override {
        S.InitSettings();
        calc.InitMemory();
        calc.EndOfEditing();
        out.calls.clear();
    }
    static int Index(int code) { return CalcContainer::IndexOf(code); }
    void Down(int code) { core.Face.kbdDown(Index(code)); }
    void Up(int code) { core.Face.kbdUp(Index(code)); }
    void Key(int code) {
        Down(code);
        Up(code);
    }
    void Keys(std::initializer_list<int> codes) {
        for (int c : codes) Key(c);
    }
};

}  // namespace k7q::dispatch_testing
