// STO and RCL register arithmetic on R0..R9 and on n, i, PV, PMT, FV.
#include <cmath>
#include <string>

#include "engine/Core.h"
#include "registers/RegisterFile.h"

namespace k7q {

namespace {

// Operator key code -> the sign in titles and tape labels.
const char* Sign(int op) {
    // Any code not listed, such as 40, shows as +.
    switch (op) {
        case 10: return "÷";
        case 20: return "x";
        case 21: return "^";
        case 30: return "-";
        default: return "+";
    }
}

// Indexed by financial key code minus 11: 11 is n, 15 is FV.
const char* const kFinName[5] = {"n", "i", "PV", "PMT", "FV"};

std::string Title(const char* key, int op, int reg) {
    // reg 0 is a numbered register and adds no name; Title("STO", 30, 13) gives ERROR: 'STO-PV'
    // operation.
    return std::string("ERROR: '") + key + Sign(op) + (reg ? kFinName[reg - 11] : "") + "' operation";
}

std::string Label(const char* key, int op) { return std::string("[ ") + key + " ][ " + Sign(op) + " ] "; }

// left op right. ÷ and y^x go through the shared routines, which refuse
// their domain errors and a result that is not a number; every result is
// kept within the double range.
double Apply(Global_Methods& M, int op, double left, double right) {
    // Any op not listed, 40 included, adds.
    switch (op) {
        case 10: return M.divideBy(left, right);
        case 21: return M.raiseTo(left, right);
        case 20: return Global_Methods::ClampRange(left * right);
        case 30: return Global_Methods::ClampRange(left - right);
        default: return Global_Methods::ClampRange(left + right);
    }
}

// For financial registers with +, - or x the title is left as already set.
bool TitledOnEveryCall(int op, int reg) { return reg == 0 || op == 10 || op == 21; }

}  // namespace

void Calculator::StoArith(int op, int reg) {
    const bool digit = reg == 0;
    long long d = 0;
    bool numeric = true;
    // parVal is copied so the refused text can still be named after EndOfEditing.
    const std::string text = parVal;
    if (digit)
        numeric = regfile::Number(text, 0, d);
    else
        CalcPrevious(true);  // the register takes the chain's result
    EndOfEditing();
    if (TitledOnEveryCall(op, reg)) G.errTitle = Title("STO", op, reg);
    if (digit) {
        // The zero-divisor check comes first, so STO ÷ with X = 0 reports it even when the index
        // is also bad.
        if (op == 10 && Stk[1] == 0) {
            G.bError = true;
            G.errMsg = "'STO÷' with stack-X = 0.0";
            return;
        }
        if (!numeric || d < 0 || d > 9) {
            G.bError = true;
            G.errMsg = regfile::InvalidIndex(numeric, d, text);
            return;
        }
    } else if (G.bError) {
        // The pending chain failed: nothing to combine the register with.
        return;
    }
    // A reference, so the register is written only after Apply succeeds; STO computes register op
    // X, e.g. R3 = 10, X = 4, STO - 3 leaves 6 in R3.
    double& r = digit ? StoReg[static_cast<std::size_t>(d)] : FinKeyRegister(reg);
    const double v = Apply(M, op, r, Stk[1]);
    if (G.bError) return;
    r = v;
    // Only STO ÷ on a numbered register shows the index with two digits (03).
    PrintX(Label("STO", op) + (digit ? (op == 10 ? regfile::TwoDigits(d) : std::to_string(d))
                                     : std::string("[ ") + kFinName[reg - 11] + " ]"));
}

void Calculator::RclArith(int op, int reg) {
    const bool digit = reg == 0;
    long long d = 0;
    const bool numeric = !digit || regfile::Number(parVal, 0, d);
    if (TitledOnEveryCall(op, reg)) G.errTitle = Title("RCL", op, reg);
    if (digit && (!numeric || d < 0 || d > 9)) {
        G.bError = true;
        G.errMsg = regfile::InvalidIndex(numeric, d, parVal);
        EndOfEditing();
        return;
    }
    const double r = digit ? StoReg[static_cast<std::size_t>(d)] : FinKeyRegister(reg);
    // RCL reverses the operands to X op register: X = 10, R3 = 4, RCL - 3 gives 6 in X and leaves
    // R3 unchanged.
    const double v = Apply(M, op, Stk[1], r);
    if (G.bError) {
        EndOfEditing();
        return;
    }
    Stk[1] = v;
    EndOfEditing();
    PrintX(Label("RCL", op) + (digit ? std::to_string(d) : std::string("[ ") + kFinName[reg - 11] + " ]") + " =");
}

#define K7Q_ARITH(key, fn, op, reg) \
    void Calculator::key() { fn(op, reg); }
// Each use defines twelve handlers: STO and RCL on a numbered register (reg 0) and on each
// financial key 11 to 15, e.g. Key441011 is STO ÷ on n.
#define K7Q_ARITH_FORMS(sto, rcl, op)                                                            \
    K7Q_ARITH(sto, StoArith, op, 0)                                                              \
    K7Q_ARITH(sto##11, StoArith, op, 11) K7Q_ARITH(sto##12, StoArith, op, 12)                    \
    K7Q_ARITH(sto##13, StoArith, op, 13) K7Q_ARITH(sto##14, StoArith, op, 14)                    \
    K7Q_ARITH(sto##15, StoArith, op, 15)                                                         \
    K7Q_ARITH(rcl, RclArith, op, 0)                                                              \
    K7Q_ARITH(rcl##11, RclArith, op, 11) K7Q_ARITH(rcl##12, RclArith, op, 12)                    \
    K7Q_ARITH(rcl##13, RclArith, op, 13) K7Q_ARITH(rcl##14, RclArith, op, 14)                    \
    K7Q_ARITH(rcl##15, RclArith, op, 15)

// Five operators give sixty handlers; 40 takes the + path in Sign and Apply.
K7Q_ARITH_FORMS(Key4410, Key4510, 10)
K7Q_ARITH_FORMS(Key4420, Key4520, 20)
K7Q_ARITH_FORMS(Key4421, Key4521, 21)
K7Q_ARITH_FORMS(Key4430, Key4530, 30)
K7Q_ARITH_FORMS(Key4440, Key4540, 40)

#undef K7Q_ARITH_FORMS
#undef K7Q_ARITH

}  // namespace k7q
