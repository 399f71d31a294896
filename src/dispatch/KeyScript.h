#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Outside.h"

namespace k7q {

class Core;

// A line-by-line driver of the calculator for tools and tests. Each command
// line (key codes, "reset", "set NAME VALUE", "tape on|off", "save FILE
// [SECTION...]", "open FILE") is run and
// answered with one state line, or with "error: " and a reason.
class KeyScript {
public:
    using Sink = std::function<void(const std::string&)>;

    KeyScript(Core& core, Sink out) : C(core), out(std::move(out)) {}

    // Runs one command line; blank lines and "#" comments print nothing.
    void Run(const std::string& line);
    // Settings defaults, full memory reset and end of editing, as at a
    // first start without saved files.
    void Reset();
    // "[DSPLINE] X=.. Y=.. Z=.. T=.. LX=.. | ERR"
    std::string StateLine() const;

    // The host's Outside hands these on.
    void NoteTape(const std::string& key, const std::string& value);
    void NoteError(const std::string& title, const std::string& detail);
    void NoteRunTimer(bool on) { runTimerOn = on; }
    void NotePauseTimer() { pauseTimerOn = true; }

private:
    Core& C;
    Sink out;
    bool tapeOn = false;
    std::string lastError;
    // The face's two timers: the run timer ticks until the stop sequence
    // switches it off; the pause timer fires once after a PSE.
    bool runTimerOn = false;
    bool pauseTimerOn = false;

    // Lets the timers fire, as time passes for a person who waits after
    // R/S, until the run timer is off (or a bound is reached).
    void LetProgramRun();

    bool RunKeys(const std::string& line, std::string& error);
    bool Set(const std::string& name, const std::string& value, std::string& error);
    // "save FILE [STK FIN REG PRG SETT]" (every section when none is named)
    // and "open FILE", through the memory-file code the dialogs use.
    bool FileCommand(const std::vector<std::string>& words, std::string& error);
};

// An Outside for tools without a face: tape lines, error boxes and the
// timers go to a KeyScript; everything else is ignored.
class ScriptOutside : public Outside {
public:
    KeyScript* script = nullptr;
    void PrintKey(const std::string& keyText, const std::string& valueText) override {
        if (script) script->NoteTape(keyText, valueText);
    }
    void ShowErrorBox(const std::string& title, const std::string& detail) override {
        if (script) script->NoteError(title, detail);
    }
    void StartRunTimer() override {
        if (script) script->NoteRunTimer(true);
    }
    void StopRunTimer() override {
        if (script) script->NoteRunTimer(false);
    }
    void StartPauseTimer() override {
        if (script) script->NotePauseTimer();
    }
    // The script shows a stop's report after every tick.
    bool ScheduleRunReport() override { return script != nullptr; }
};

}  // namespace k7q
