// Program control keys: R/S, SST, PSE, BST, GTO nnn and the two tests.
#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

void Calculator::Key31() {
    PrintEntry();
    EndOfEditing();
    if (bPrgRun) {
        // Inside a run: the run timer's stop step ends it and tapes the stop.
        bPrgRun = false;
        return;
    }
    C.Out.DspNumber(prgcode::kRunningText);
    bPrgRun = true;
    // A fast run learns its own pace between clock readings: one carried
    // over from a run of quick lines would let slow ones hold the window.
    C.Face.linesPerCheck = 1;
    C.Out.StartRunTimer();
    Print("[ R/S ]->RUN", "");
}

void Calculator::Key32() {
    PrintEntry();
    DisplayPrg();
    if (prgLine >= G.maxlistsize || PrgLst[prgLine].empty()) prgLine = 0;
}

void Calculator::Key4331() {
    if (!bPrgRun) {
        EndOfEditing();
        return;
    }
    bPause = true;
    EndOfEditing();
    PrintX("[ PSE ] ");
}

void Calculator::Key4332() {
    PrintEntry();
    prgLine = prgLine > 0 ? prgLine - 1 : -1;
    if (prgLine < 0) {
        prgLine = 0;
        for (int i = static_cast<int>(PrgLst.size()) - 1; i > 0; --i) {
            if (!PrgLst[i].empty()) {
                prgLine = i;
                break;
            }
        }
    }
    Print("[ BST ] ", "");
    EndOfEditing();
    // In program mode the end of editing has just shown (and taped) the line.
    if (!bPrgMode) DisplayPrg();
}

void Calculator::Key4333() {
    PrintEntry();
    const int line = prgcode::LineNumber(parVal);
    EndOfEditing();
    if (line == 0) bPrgRun = false;
    if (line >= 0 && line <= 999) prgLine = line;
    Print("[ GTO ] " + prgcode::ThreeDigits(prgLine), "");
}

namespace {
// A test that holds runs the next line; one that fails skips it.
void Test(Calculator& k, bool holds, const char* label) {
    k.PrintEntry();
    k.prgLine += holds ? 1 : 2;
    k.Print(label, holds ? "YES" : "NO");
    k.EndOfEditing();
}
}  // namespace

void Calculator::Key4334() { Test(*this, Stk[1] <= Stk[2], "[ X ≤ Y? ] ="); }

void Calculator::Key4335() { Test(*this, Stk[1] == 0, "[ X = 0? ] ="); }

}  // namespace k7q
