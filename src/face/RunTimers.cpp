// Ticks of the program-run timer (100 ms, repeating) and the pause timer
// (2000 ms, one shot) that drive a running keystroke program.
#include <chrono>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {

// A fast run hands control back to the event loop this often, so that a key
// press can stop a program that never ends; the next tick goes on with it.
constexpr auto kFastSlice = std::chrono::milliseconds(50);

void SetDisplayVisible(Core& c, bool visible) {
    c.Face.dspVisible = visible;
    c.Out.SetDisplayVisible(visible);
}

bool LineOutOfRange(const Calculator& k) { return k.prgLine < 0 || k.prgLine > 999; }

// The one place that ends a run, whatever ended it.
void StopSequence(Core& c) {
    c.Calc.Print("[ R/S ]->STOP", "");
    c.Calc.EndOfEditing();
    c.Methods.PlaySound(kSoundStop);
    c.Out.StopRunTimer();
    c.Out.UpdateDisplay();
    SetDisplayVisible(c, true);
}

void PauseSequence(Core& c) {
    if (!c.Calc.bPrgMode) c.Calc.DisplayX();  // a fast run leaves X unshown
    c.Methods.PlaySound(kSoundStop);
    c.Out.DspNumber(c.Calc.dspLine);
    SetDisplayVisible(c, true);
    c.Out.StartPauseTimer();
}

void FastLoop(Core& c) {
    Calculator& k = c.Calc;
    const auto deadline = std::chrono::steady_clock::now() + kFastSlice;
    // The clock is read every few dozen lines: most lines take well under a
    // microsecond, and reading the clock would cost as much as the line.
    constexpr unsigned kLinesPerClockRead = 32;
    for (unsigned n = 1; k.bPrgRun && !k.bPause; ++n) {
        k.ExecuteCommand();
        if ((c.Globals.bError || LineOutOfRange(k)) && k.bPrgRun) k.Key31();
        if (n % kLinesPerClockRead == 0 && std::chrono::steady_clock::now() >= deadline) break;
    }
    // Between slices the display line holds X again, as after any key.
    if (k.bPrgRun && !k.bEdit && !k.bPrgMode) k.DisplayX();
}

}  // namespace

void CalcContainer::RSTimer_Action() {
    Calculator& k = C.Calc;
    if (k.bPause) return;
    SetDisplayVisible(C, !dspVisible);

    if (C.Globals.bError || k.prgLine > 999) {
        k.bPrgRun = false;
    } else if (k.prgLine < 0) {
        k.bPrgRun = false;
        k.prgLine = 0;
    }
    if (!k.bPrgRun) {
        StopSequence(C);
        return;
    }

    if (C.Settings.bFast)
        FastLoop(C);
    else
        k.ExecuteCommand();

    if (k.bPause) PauseSequence(C);
}

void CalcContainer::PauseTimer_Action() {
    C.Calc.bPause = false;
    C.Out.DspNumber(prgcode::kRunningText);
}

}  // namespace k7q
