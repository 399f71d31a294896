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
    // Every report is taken before the first box opens: a box waits in an
    // event loop of its own, and a report set meanwhile (by a run that this
    // key started) is that run's stop's to show, once the box is closed.
    std::vector<Report> reports = std::move(heldReports);
    heldReports.clear();
    if (G.bError) {
        reports.push_back({G.errTitle, G.errMsg});
        G.bError = false;
    }
    for (const Report& r : reports) C.Methods.ShowErrorMessage(r.title, r.detail);
}

}  // namespace k7q
