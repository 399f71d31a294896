/*
 * Records every call the core makes on its Outside. Tape lines, drawn display texts, sound indices
 * and spoken texts are appended in call order. Timer starts, timer stops and display updates are
 * counted, and visibility keeps the last value set. ProgramFixture builds a Core wired to that
 * recorder and runs the settings and memory initialisation in its constructor. Tests then read the
 * vectors directly or tally exact matches with Count and TapeCount.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/Core.h"

namespace k7q::testing {

// An outside world that writes down what the core asks of it.
struct RecordingOutside : Outside {
    std::vector<std::pair<std::string, std::string>> tape;
    std::vector<std::string> drawn;   // DspNumber texts
    std::vector<int> sounds;
    std::vector<std::string> spoken;
    int runTimerStarts = 0, runTimerStops = 0, pauseTimerStarts = 0, updates = 0;
    bool visible = true;

    void PrintKey(const std::string& k, const std::string& v) override { tape.emplace_back(k, v); }
    void PlaySound(int index) override { sounds.push_back(index); }
    void Speak(const std::string& text) override { spoken.push_back(text); }
    void DspNumber(const std::string& line) override { drawn.push_back(line); }
    void UpdateDisplay() override { ++updates; }
    void SetDisplayVisible(bool v) override { visible = v; }
    void StartRunTimer() override { ++runTimerStarts; }
    void StopRunTimer() override { ++runTimerStops; }
    void StartPauseTimer() override { ++pauseTimerStarts; }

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

// A fresh calculator after start-up, with a program written line by line
// from line 001 on.
struct ProgramFixture {
    RecordingOutside out;
    // Declared after out because members initialise in declaration order, so out already exists
    // when core takes it.
    Core core{out};
    Calculator& calc = core.Calc;
    Global_Variables& G = core.Globals;

    ProgramFixture() {
        core.Settings.InitSettings();
        calc.InitMemory();
    }
    void Load(const std::vector<std::string>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) calc.PrgLst[i + 1] = lines[i];
    }
};

}  // namespace k7q::testing
