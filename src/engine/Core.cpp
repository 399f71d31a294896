/*
 * Builds the calculator's parts around one shared Core and returns them to the start state. Reset
 * restores the settings first, then clears flags and pending state, and empties memory last.
 */
#include "engine/Core.h"

namespace k7q {

Core::Core(Outside& outside) : Out(outside), Settings(Globals), Methods(*this), Calc(*this), Face(*this) { Reset(); }

void Core::Reset() {
    Settings.InitSettings();
    Settings.bTrace = false;
    Globals.bOFF = false;
    Globals.bError = false;
    Globals.errTitle.clear();
    Globals.errMsg.clear();
    Globals.buUpEvent = false;
    // Computed after InitSettings, so the colour follows the restored brightness setting.
    Globals.colorDsp = Global_Variables::DisplayColour(Settings.iDspBrth);
    Calc.LastFn.clear();
    Calc.lblSeq.clear();
    Calc.bPrgMode = false;
    Calc.bPrgRun = false;
    Calc.bPause = false;
    Face.down.fill(false);
    Face.heldReports.clear();
    Face.slicePending = false;
    Face.reportPending = false;
    Face.linesPerCheck = 1;
    Calc.ResetMemory();
}

} // namespace k7q
