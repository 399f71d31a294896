// Ticks of the program-run timer (100 ms, repeating) and the pause timer
// (2000 ms, one shot) that drive a running keystroke program.
#include <algorithm>
#include <chrono>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {

// A fast run hands control back to the event loop this often, so that a key
// press can stop a program that never ends; the next slice goes on with it
// once the waiting events are handled.
constexpr auto kFastSlice = std::chrono::milliseconds(50);

void SetDisplayVisible(Core& c, bool visible) {
    c.Face.dspVisible = visible;
    c.Out.SetDisplayVisible(visible);
}

bool LineOutOfRange(const Calculator& k) { return k.prgLine < 0 || k.prgLine > 999; }

// The one place that ends a run, whatever ended it.
void StopSequence(Core& c) {
    c.Face.slicePending = false;  // a slice still to come finds no run
    c.Calc.Print("[ R/S ]->STOP", "");
    c.Calc.EndOfEditing();
    c.Methods.PlaySound(kSoundStop);
    c.Out.StopRunTimer();
    c.Out.UpdateDisplay();
    SetDisplayVisible(c, true);
    // A stop on an error says so at once: left for the next key, the display
    // would read as the program's answer meanwhile.
    if (c.Globals.bError && !c.Face.reportPending) c.Face.reportPending = c.Out.ScheduleRunReport();
}

void PauseSequence(Core& c) {
    if (!c.Calc.bPrgMode) c.Calc.DisplayX();  // a fast run leaves X unshown
    c.Methods.PlaySound(kSoundStop);
    c.Out.DspNumber(c.Calc.dspLine);
    SetDisplayVisible(c, true);
    c.Out.StartPauseTimer();
}

// The fast run reads the clock about this often: often enough to end a
// slice on time, rarely enough that the reading costs nothing beside the
// lines (one reading takes as long as a simple line).
constexpr auto kCheckEvery = std::chrono::microseconds(1000);
constexpr unsigned kMaxLinesPerCheck = 1u << 20;

// Lines back to back until the run ends or pauses, or the slice is used up.
// The clock is read every linesPerCheck lines, a count that follows the
// time the lines take, and after every line that may take long (an f AMORT
// of 99,999 periods), so a program that turns from quick lines to slow
// ones still ends its slice on time.
void FastLoop(Core& c) {
    Calculator& k = c.Calc;
    unsigned& perCheck = c.Face.linesPerCheck;
    // Trace turned on mid-run puts a tape line after every line: a count
    // learned on untraced lines would let the traced ones hold the window.
    if (c.Globals.bPrint && !c.Face.pacedTraced) perCheck = 1;
    c.Face.pacedTraced = c.Globals.bPrint;
    auto last = c.Out.Now();
    const auto deadline = last + kFastSlice;
    unsigned lines = 0;
    while (k.bPrgRun && !k.bPause) {
        k.ExecuteCommand();
        if ((c.Globals.bError || LineOutOfRange(k)) && k.bPrgRun) k.Key31();
        if (++lines < perCheck && !k.longLine) continue;
        const auto now = c.Out.Now();
        if (now >= deadline) break;
        // A reading forced by a long line says nothing of the quick lines.
        if (!k.longLine) {
            const auto took = now - last;
            if (took < kCheckEvery / 2)
                perCheck = std::min(perCheck * 2, kMaxLinesPerCheck);
            else if (took > kCheckEvery * 2)
                perCheck = std::max(1u, static_cast<unsigned>(perCheck * (kCheckEvery / (took * 1.0))));
        }
        last = now;
        lines = 0;
    }
    // Between slices the display line holds X again, as after any key.
    if (k.bPrgRun && !k.bEdit && !k.bPrgMode) k.DisplayX();
}

// After the lines of a tick or a slice: a pause begins, or a fast run that
// goes on asks for its next slice (unless one is coming already).
void AfterLines(Core& c) {
    Calculator& k = c.Calc;
    if (k.bPause)
        PauseSequence(c);
    else if (c.Settings.bFast && k.bPrgRun && !c.Face.slicePending)
        c.Face.slicePending = c.Out.ScheduleRunSlice();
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

    // With a slice coming, the lines are left to it: a tick and a slice
    // that fall due together must not hold the window for two slices.
    if (!C.Settings.bFast)
        k.ExecuteCommand();
    else if (!slicePending)
        FastLoop(C);
    AfterLines(C);
}

void CalcContainer::RunSlice() {
    // No blink and no stop test: those belong to the ticks, which go on
    // between slices. A run that ended or paused meanwhile waits for them.
    if (!slicePending) return;
    slicePending = false;
    const Calculator& k = C.Calc;
    if (!C.Settings.bFast || !k.bPrgRun || k.bPause) return;
    FastLoop(C);
    AfterLines(C);
}

void CalcContainer::ShowRunReport() {
    // A key pressed since the stop has taken the report for its release.
    if (!reportPending) return;
    reportPending = false;
    if (C.Globals.bError) C.Methods.ShowErrorMessage();
}

void CalcContainer::PauseTimer_Action() {
    C.Calc.bPause = false;
    C.Out.DspNumber(prgcode::kRunningText);
}

}  // namespace k7q
