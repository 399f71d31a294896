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
    c.Methods.PlaySound(kSoundStop);
    c.Out.DspNumber(c.Calc.dspLine);
    SetDisplayVisible(c, true);
    c.Out.StartPauseTimer();
}

void FastLoop(Core& c) {
    Calculator& k = c.Calc;
    const auto deadline = std::chrono::steady_clock::now() + kFastSlice;
    while (k.bPrgRun && !k.bPause) {
        k.ExecuteCommand();
        if ((c.Globals.bError || LineOutOfRange(k)) && k.bPrgRun) k.Key31();
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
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
