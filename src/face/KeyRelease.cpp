#include "engine/Core.h"
#include "engine/LastFn.h"

namespace k7q {

void CalcContainer::kbdUp(int index) {
    if (Code(index) < 0) return;
    Calculator& calc = C.Calc;
    Global_Variables& G = C.Globals;
    down[index] = false;
    C.Out.RepaintKey(index);
    if (G.buUpEvent) {
        C.Methods.PlaySound(kSoundRelease);
        G.buUpEvent = false;
        if (calc.bPrgMode) {
            if (calc.LastFn == lastfn::kSst) {
                ++calc.prgLine;
                calc.LastFn.clear();
            }
            calc.DisplayPrg();
        } else {
            if (calc.LastFn == lastfn::kSst) {
                calc.LastFn.clear();
                calc.ExecuteCommand();
            }
            calc.DisplayX();
        }
    }
    C.Out.UpdateDisplay();
    // Taken out first: a box waits in an event loop of its own.
    const std::vector<Report> held = std::move(heldReports);
    heldReports.clear();
    for (const Report& r : held) C.Methods.ShowErrorMessage(r.title, r.detail);
    if (G.bError) C.Methods.ShowErrorMessage();
}

}  // namespace k7q
