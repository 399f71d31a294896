/*
 * Binds the calculator to the parts of Core it works through, and resets its working state. It
 * also holds the four-level stack moves and the tape output.
 */
#include "engine/Calculator.h"

#include "engine/Core.h"

namespace k7q {

Calculator::Calculator(Core& core)
    : Fin(core), C(core), S(core.Settings), G(core.Globals), M(core.Methods) {}

void Calculator::InitMemory() {
    bEdit = false;
    bLift = true;
    bPending = false;
    bUndo = false;
    dspLine = "+0.00";
    editNum.clear();
    Fin.ClearTvmData();
    Fin.ClearTvmMode();
    OpStack.clear();
    parVal.clear();
    UndoStack.clear();
    for (auto& line : PrgLst) line.clear();
    Stk.fill(0.0);
    prgLine = 0;
    PrgLst[0] = S.bALG ? "42|26" : "42|16";
    StoReg.fill(0.0);
    Nj.fill(1);
}

void Calculator::ResetMemory() {
    InitMemory();
    EndOfEditing();
}

// T's old value is lost, and X stays as a copy in Y.
void Calculator::LiftStack() {
    Stk[4] = Stk[3];
    Stk[3] = Stk[2];
    Stk[2] = Stk[1];
    bLift = false;
}

// T keeps its value, so after the drop it also sits in Z.
void Calculator::DropStack() {
    Stk[1] = Stk[2];
    Stk[2] = Stk[3];
    Stk[3] = Stk[4];
}

void Calculator::Print(const std::string& keyText, const std::string& valueText) {
    if (G.bPrint) C.Out.PrintKey(keyText, valueText);
}

void Calculator::PrintX(const std::string& keyText) {
    if (G.bPrint) C.Out.PrintKey(keyText, M.Display(Stk[1]));
}

} // namespace k7q
