// The program interpreter: runs one stored line through the key routine
// that the same keys run from the keyboard.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {

using Routine = void (Calculator::*)();

enum class Move { Next, Own, Stay };

// What a code runs. A known code with no routine belongs to a part of the
// calculator not built yet: it runs nothing and the program goes on.
struct Action {
    bool known = false;
    Routine routine = nullptr;
    Move move = Move::Next;
    int digit = -1;  // a digit line runs the digit entry with this digit
};

Action Run(Routine r, Move m = Move::Next) { return {true, r, m}; }
Action NotYet() { return {true, nullptr, Move::Next}; }
Action Unknown(Move m) { return {false, nullptr, m}; }

bool Between(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

Action OneField(long long k) {
    if (Between(k, 0, 9)) return {true, nullptr, Move::Next, static_cast<int>(k)};
    switch (k) {
        case 10: return Run(&Calculator::Key10);
        case 16: return Run(&Calculator::Key16);
        case 20: return Run(&Calculator::Key20);
        case 21: return Run(&Calculator::Key21);
        case 23: return Run(&Calculator::Key23);
        case 24: return Run(&Calculator::Key24);
        case 25: return Run(&Calculator::Key25);
        case 26: return Run(&Calculator::Key26);
        case 30: return Run(&Calculator::Key30);
        case 31: return Run(&Calculator::Key31);
        case 33: return Run(&Calculator::Key33);
        case 34: return Run(&Calculator::Key34);
        case 35: return Run(&Calculator::Key35);
        case 36: return Run(&Calculator::Key36);
        case 40: return Run(&Calculator::Key40);
        case 48: return Run(&Calculator::Key48);
        case 11: case 12: case 13: case 14: case 15:  // TVM keys
        case 22:                                      // 1/x
        case 49:                                      // Σ+
            return NotYet();
        default: return Unknown(Move::Next);
    }
}

Action FCode(long long v) {
    if (Between(v, 0, 9)) return Run(&Calculator::Key4209);
    switch (v) {
        case 16: return Run(&Calculator::Key4216);
        case 26: return Run(&Calculator::Key4226);
        case 48: return Run(&Calculator::Key4248);  // f . is SCI, as on the keyboard
        case 11: case 12: case 13: case 14: case 15:  // AMORT INT NPV RND IRR
        case 21: case 22: case 23: case 24: case 25:  // PRICE YTM SL SOYD DB
        case 32: case 34: case 35:                    // CLEAR Σ FIN REG
            return NotYet();
        default: return Unknown(Move::Next);
    }
}

Action GCode(long long v) {
    switch (v) {
        case 31: return Run(&Calculator::Key4331);
        case 36: return Run(&Calculator::Key4336);
        case 40: return Run(&Calculator::Key4340);
        case 44: return Run(&Calculator::Key4344);
        case 45: return Run(&Calculator::Key4345);
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
        case 11: case 12: case 13: case 14: case 15: case 16: case 26:
        case 20: case 21: case 22: case 23: case 24: case 25:
        case 34: case 35:  // x≤y? and x=0?
        case 48: case 49:
            return NotYet();
        default: return Unknown(Move::Next);
    }
}

Action TwoFields(const std::string& prefix, long long v) {
    if (prefix == "42") return FCode(v);
    if (prefix == "43") return GCode(v);
    if (prefix == "44")  // STO d (also register 10), STO n..FV, STO EEX
        return (Between(v, 0, 15) || v == 26) ? NotYet() : Unknown(Move::Next);
    if (prefix == "45")  // RCL d, RCL n..FV, RCL Σ+
        return (Between(v, 0, 9) || Between(v, 11, 15) || v == 49) ? NotYet() : Unknown(Move::Next);
    return Unknown(Move::Stay);
}

Action ThreeFields(long long keyNumber, long long t) {
    switch (keyNumber) {
        case 4333:  // GTO; a line outside 000-999 (from a file) would loop on itself
            return Between(t, 0, 999) ? Run(&Calculator::Key4333, Move::Own) : Unknown(Move::Stay);
        case 4448: case 4548:  // STO . and RCL .
            return NotYet();
        case 4410: case 4420: case 4421: case 4430: case 4440:  // register arithmetic
        case 4510: case 4520: case 4521: case 4530: case 4540:
            return (Between(t, 0, 9) || Between(t, 11, 15)) ? NotYet() : Unknown(Move::Next);
        case 4543:  // RCL g; RCL g d recalls register d as on the keyboard
            return (Between(t, 0, 9) || Between(t, 11, 15) || t == 31) ? NotYet() : Unknown(Move::Next);
        default: return Unknown(Move::Stay);
    }
}

}  // namespace

void Calculator::ExecuteCommand() {
    const int lastLine = std::min(G.maxlistsize, static_cast<int>(PrgLst.size()) - 1);
    if (prgLine < 0 || prgLine > lastLine || PrgLst[prgLine].empty()) {
        bPrgRun = false;
        prgLine = 0;
        return;
    }
    const int line = prgLine;
    const std::string code = PrgLst[line];
    const std::vector<std::string> fields = prgcode::Split(code);
    const std::string title = "ERROR: Program line " + prgcode::ThreeDigits(line);

    Action action;
    if (fields.size() == 1) {
        action = OneField(prgcode::FieldNumber(code));
    } else if (fields.size() == 2) {
        parVal = fields[1];
        action = TwoFields(fields[0], prgcode::FieldNumber(fields[1]));
    } else if (fields.size() == 3) {
        parVal = fields[2];
        const long long keyNumber = 100 * prgcode::FieldNumber(fields[0]) + prgcode::FieldNumber(fields[1]);
        action = ThreeFields(keyNumber, prgcode::FieldNumber(fields[2]));
    } else {
        action = Unknown(Move::Stay);
    }

    // A line that runs no routine must not leave its argument behind for the
    // next GTO typed on the keyboard.
    if (!action.known || (action.digit < 0 && !action.routine)) parVal.clear();
    if (!action.known) {
        G.SetError(title, "Can't run the program code " + code);
        if (action.move == Move::Next) ++prgLine;
        return;
    }
    try {
        if (action.digit >= 0)
            Key0_9(action.digit);
        else if (action.routine)
            (this->*action.routine)();
    } catch (const std::exception& e) {
        // The step is abandoned where it stands; the error flag ends the run.
        G.SetError(title, e.what());
        return;
    }
    if (action.move == Move::Next) ++prgLine;
}

}  // namespace k7q
