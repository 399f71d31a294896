#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Core.h"

namespace k7q::testing {

// Writes down what the core asks of the outside: each kind of call in its
// own list, and the tape, sound, box and drawing calls also in one ordered
// log of texts.
struct CoreRecorder : Outside {
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> tape;
    std::vector<std::string> drawn;  // DspNumber texts
    std::vector<int> sounds;
    std::vector<std::string> spoken;
    int runTimerStarts = 0, runTimerStops = 0, pauseTimerStarts = 0, updates = 0;
    int sliceRequests = 0;  // ScheduleRunSlice calls
    bool visible = true;
    // Set, the clock moves on by this much at every reading; zero, it is
    // workClock's or else the real one.
    std::chrono::milliseconds clockStep{0};
    std::chrono::steady_clock::time_point clock{};

    void PrintKey(const std::string& k, const std::string& v) override {
        tape.emplace_back(k, v);
        calls.push_back("tape " + k + "|" + v);
    }
    void PlaySound(int i) override {
        sounds.push_back(i);
        calls.push_back("sound " + std::to_string(i));
    }
    void Speak(const std::string& t) override { spoken.push_back(t); }
    // Runs while a box is open, as the window's events do meanwhile.
    std::function<void()> duringBox;
    void ShowErrorBox(const std::string& t, const std::string& d) override {
        calls.push_back("error " + t + "|" + d);
        if (duringBox) duringBox();
    }
    void DspNumber(const std::string& l) override {
        drawn.push_back(l);
        calls.push_back("dsp " + l);
    }
    void UpdateDisplay() override {
        ++updates;
        calls.push_back("update");
    }
    void SetDisplayVisible(bool v) override { visible = v; }
    void RepaintKey(int i) override { calls.push_back("key " + std::to_string(i)); }
    void RepaintBezel() override { calls.push_back("bezel"); }
    void StartRunTimer() override { ++runTimerStarts; }
    void StopRunTimer() override { ++runTimerStops; }
    void StartPauseTimer() override { ++pauseTimerStarts; }
    bool slices = false;  // ScheduleRunSlice promises the slice
    bool ScheduleRunSlice() override {
        ++sliceRequests;
        return slices;
    }
    // Set, the clock reads the time the work done so far would take.
    std::function<std::chrono::nanoseconds()> workClock;
    int clockReads = 0;
    bool runReports = false;  // ScheduleRunReport promises the call
    int reportRequests = 0;
    bool ScheduleRunReport() override {
        ++reportRequests;
        calls.push_back("report asked");
        return runReports;
    }
    std::chrono::steady_clock::time_point Now() override {
        ++clockReads;
        if (clockStep.count() != 0) return clock += clockStep;
        if (workClock) return std::chrono::steady_clock::time_point{} + workClock();
        return Outside::Now();
    }
    void SetMenusVisible(bool v) override { calls.push_back(v ? "menus on" : "menus off"); }
    void OpenUrl(const std::string& u) override { calls.push_back("url " + u); }
    void OpenSettingsDialog() override { calls.push_back("settings"); }
    void Quit() override { calls.push_back("quit"); }

    bool Saw(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
    int Count(int sound) const {
        int n = 0;
        for (int s : sounds) n += s == sound;
        return n;
    }
    int TapeCount(const std::string& key) const {
        int n = 0;
        for (const auto& line : tape) n += line.first == key;
        return n;
    }
};

// A freshly started calculator with default settings. SetUp may be called
// again inside a test to start over.
struct CoreFixture : ::testing::Test {
    CoreRecorder out;
    Core core{out};
    Calculator& calc = core.Calc;
    Settings_Vars& S = core.Settings;
    Global_Variables& G = core.Globals;
    Global_Methods& M = core.Methods;

    void SetUp() override { core.Reset(); }
    // A program written line by line from line 001 on.
    void Load(const std::vector<std::string>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) calc.PrgLst[i + 1] = lines[i];
    }
};

}  // namespace k7q::testing
