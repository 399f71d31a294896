// CLEAR Σ, CLEAR FIN and CLEAR REG, each recording what it clears for UNDO.
#include <string>

#include "engine/Core.h"

namespace k7q {

namespace {

const char* const kFinNames[5] = {"N", "I", "PV", "PMT", "FV"};

// The shared frame of a clear: the chain and the undo log go, then the
// values are recorded and cleared, unless the same clear ran just before
// (a program running it twice in a row), which only ends the first's undo.
template <class F>
void Clear(Calculator& c, const char* marker, F recordAndClear) {
    c.UndoStack.clear();
    c.OpStack.clear();
    c.bPending = false;
    const bool again = c.LastFn == marker;
    if (!again) recordAndClear();
    c.EndOfEditing();
    if (again) return;
    c.LastFn = marker;
    c.bUndo = true;
}

}  // namespace

void Calculator::Key4232() {
    Clear(*this, "42|32", [this] {
        for (int j = 1; j <= 6; ++j) {
            UndoSaveReg(j);
            StoReg[j] = 0;
            Nj[j] = 1;
        }
        for (int i = 1; i <= 4; ++i) {
            UndoSaveStk(i);
            Stk[i] = 0;
        }
    });
    PrintX("Clear [ ∑ ]");
}

void Calculator::Key4234() {
    PrintEntry();
    Clear(*this, "42|34", [this] {
        for (const char* name : kFinNames) UndoSaveFin(name);
        Fin.ClearTvmData();
    });
    Print("Clear [ FIN ]", "");
}

void Calculator::Key4235() {
    Clear(*this, "42|35", [this] {
        for (std::size_t j = 0; j < StoReg.size(); ++j) {
            UndoSaveReg(static_cast<int>(j));
            StoReg[j] = 0;
            Nj[j] = 1;
        }
        for (std::size_t i = 0; i < Stk.size(); ++i) {
            UndoSaveStk(static_cast<int>(i));
            Stk[i] = 0;
        }
        for (const char* name : kFinNames) UndoSaveFin(name);
        Fin.ClearTvmData();
    });
    PrintX("Clear [ REG ]");
}

}  // namespace k7q
