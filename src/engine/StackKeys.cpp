/*
 * Carries out the arithmetic, percent and stack keys in RPN and ALG mode. Operate computes the
 * five binary operations named in kOperators and sets a refusal under the mode's error title.
 * OperatorKey applies Operate to Y and X in RPN, or hands the operator text to Algebraic in ALG.
 * Many handlers keep one order: PrintEntry tapes a number still being typed, then the stack
 * (Stk[1] X, Stk[2] Y, Stk[0] last X) is changed, then EndOfEditing runs and PrintX tapes the
 * result.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/Core.h"
#include "engine/LastFn.h"

namespace k7q {

namespace {

// Stores nothing that is not a number: a NaN is refused under the key's
// title, and a result beyond the double range becomes the overflow value.
bool Acceptable(Global_Variables& G, double& r, const char* title) {
    if (std::isnan(r)) {
        G.SetError(title, "Result is not a number");
        return false;
    }
    r = Global_Methods::ClampRange(r);
    return true;
}

// The four operations and the power, computed once for both modes. What
// the modes do differently is in this table: the error titles, and which
// powers they refuse (RPN refuses 0^0, ALG gives 1).
struct OperatorInfo {
    // This is the key code that selects the operation in Operate: 40 +, 30 -, 20 x, 10 ÷ and 21
    // power.
    int code;
    const char* op;        // chain operator text
    const char* label;     // tape label in RPN
    const char* rpnTitle;  // error titles
    const char* algTitle;
};

constexpr OperatorInfo kOperators[] = {
    {40, "+", "[ + ] =", "ERROR: '+' operation", "ERROR: '+' operation"},
    {30, "-", "[ - ] =", "ERROR: '-' operation", "ERROR: '-' operation"},
    {20, "x", "[ x ] =", "ERROR: 'x' operation", "ERROR: 'x' operation"},
    {10, "÷", "[ ÷ ] =", "ERROR: '÷' operation", "ERROR: Division Operation"},
    {21, "^", "[ x^y ] =", "ERROR: Y^X Operation", "ERROR: Y^X Operation"},
};

// Returns nullptr for a code that is not one of the five, and callers then do nothing.
const OperatorInfo* Operator(int code) {
    for (const auto& op : kOperators)
        if (op.code == code) return &op;
    return nullptr;
}

const OperatorInfo* Operator(const std::string& text) {
    for (const auto& op : kOperators)
        if (text == op.op) return &op;
    return nullptr;
}

}  // namespace

bool Calculator::Operate(const std::string& op, double left, double right, double& out) {
    const OperatorInfo* info = Operator(op);
    // An unknown operator text returns false without setting an error report and without writing
    // out.
    if (!info) return false;
    const char* refusal = nullptr;
    double r = 0;
    switch (info->code) {
    case 40: r = left + right; break;
    case 30: r = left - right; break;
    case 20: r = left * right; break;
    case 10:
        if (right == 0) refusal = "Division by 0.0";
        else r = left / right;
        break;
    default:
        // PowerRefusal decides which powers are refused; in ALG mode 0^0 is let through and
        // std::pow gives 1.
        refusal = Global_Methods::PowerRefusal(left, right, S.bALG);
        if (!refusal) r = std::pow(left, right);
        break;
    }
    // Catches results such as inf - inf that no refusal rule foresaw.
    if (!refusal && std::isnan(r)) refusal = "Result is not a number";
    if (refusal) {
        G.SetError(S.bALG ? info->algTitle : info->rpnTitle, refusal);
        return false;
    }
    // out is written only on success.
    out = Global_Methods::ClampRange(r);
    return true;
}

void Calculator::PrintEntry() {
    if (bEdit) PrintX("");
}

void Calculator::OperatorKey(int code) {
    const OperatorInfo* op = Operator(code);
    if (!op) return;
    PrintEntry();
    if (S.bALG) {
        Algebraic(op->op);
        LastFn = std::to_string(code);
        return;
    }
    const double x = Stk[1];
    double r = 0;
    if (!Operate(op->op, Stk[2], x, r)) {
        // A refused power leaves the typed number open.
        if (code != 21) EndOfEditing();
        return;
    }
    // Example: Y=8, X=2, ÷ gives r=4. Stk[0] keeps 2 as last X, and the result goes into Y before
    // the stack drops.
    Stk[0] = x;
    Stk[2] = r;
    DropStack();
    PrintX(op->label);
    EndOfEditing();
}

void Calculator::Key40() { OperatorKey(40); }
void Calculator::Key30() { OperatorKey(30); }
void Calculator::Key20() { OperatorKey(20); }
void Calculator::Key10() { OperatorKey(10); }
void Calculator::Key21() { OperatorKey(21); }

void Calculator::PercentKey(int code) {
    PrintEntry();
    const double x = Stk[1];
    const double y = Stk[2];
    const char* title = code == 23 ? "ERROR: '%T' calculation"
                      : code == 24 ? "ERROR: '∆%' calculation"
                                   : "ERROR: '%' calculation";
    double r = 0;
    // In ALG with a pending chain "200" "+", 5 % gives 0.05 × 200 = 10; in RPN, Y=200 and X=5 give
    // (5×200)/100 = 10 with Y kept.
    if (code == 25) {
        if (S.bALG) {
            r = x / 100;
            // Against a pending + or -, the percentage is of the left operand.
            const std::size_t n = OpStack.size();
            if (n >= 2 && (OpStack[n - 1] == "+" || OpStack[n - 1] == "-")) {
                double v = 0;
                ReadNumber(OpStack[n - 2], v);
                r *= v;
            }
        } else {
            r = (x * y) / 100;
        }
    } else {
        if (y == 0) {
            G.SetError(title, "Division by 0. Y-stack = 0.0");
            EndOfEditing();
            return;
        }
        // %T with Y=200 and X=25 gives 12.5; ∆% with Y=200 and X=250 gives 25.
        r = code == 23 ? (100 * x) / y : (100 * (x - y)) / y;
    }
    if (!Acceptable(G, r, title)) {
        EndOfEditing();
        return;
    }
    // In RPN, X is saved as last X first; ALG leaves Stk[0] alone.
    if (!S.bALG) Stk[0] = x;
    Stk[1] = r;
    EndOfEditing();
    PrintX(code == 23 ? "[ %T ]  =" : code == 24 ? "[ ∆% ]  =" : "[ % ]  =");
}

void Calculator::Key23() { PercentKey(23); }
void Calculator::Key24() { PercentKey(24); }
void Calculator::Key25() { PercentKey(25); }

void Calculator::Key33() {
    PrintEntry();
    const double x = Stk[1];
    // Rolls the stack down: the old X is kept, the levels move down one, and the old X ends at the
    // top, Stk[4].
    DropStack();
    Stk[4] = x;
    EndOfEditing();
    PrintX("[ R↓ ]");
}

void Calculator::Key34() {
    PrintEntry();
    std::swap(Stk[1], Stk[2]);
    EndOfEditing();
    PrintX("[ X⇄Y ]");
}

void Calculator::Key35() {
    // A first CLx records X so that Undo can restore it, and it opens the undo window with bUndo.
    if (LastFn != lastfn::kClx) {
        UndoBeginRecords();
        UndoSaveStk(1);
        Stk[1] = 0;
        EndOfEditing();
        LastFn = lastfn::kClx;
        bUndo = true;
    } else {
        // Twice in a row: forget what could be undone and abandon the chain.
        UndoStack.clear();
        OpStack.clear();
        Stk[1] = 0;
        EndOfEditing();
    }
    // After either branch, the next digit replaces the zero instead of lifting it.
    bLift = false;
    PrintX("[ CLX ] ");
}

void Calculator::Key36() {
    // In ALG mode ENTER acts as "=": CalcPrevious(true) finishes the pending chain.
    if (S.bALG) {
        LastFn.clear();
        PrintEntry();
        CalcPrevious(true);
        PrintX("=");
        EndOfEditing();
        return;
    }
    LiftStack();
    PrintX("[ ENTER ]");
    EndOfEditing();
    // The next digit overwrites the copy left in X.
    bLift = false;
    LastFn = lastfn::kEnter;
}

void Calculator::Key4340() {
    PrintEntry();
    // In ALG mode, LSTX swaps X with last X, so a second press brings the value back; in RPN it
    // lifts when bLift is set and then copies last X into X.
    if (S.bALG) {
        std::swap(Stk[0], Stk[1]);
    } else {
        if (bLift) LiftStack();
        Stk[1] = Stk[0];
    }
    EndOfEditing();
    PrintX("[ LSTX ] ");
}

void Calculator::Key4336() { Key4340(); }

// Pressing f again cancels the prefix; any other pending prefix is replaced by f.
void Calculator::Key42() { LastFn = LastFn == lastfn::kF ? "" : lastfn::kF; }

// g after RCL becomes RCL g; otherwise g toggles like f.
void Calculator::Key43() {
    if (LastFn == lastfn::kRcl)
        LastFn = lastfn::kRclG;
    else
        LastFn = LastFn == lastfn::kG ? "" : lastfn::kG;
}

void Calculator::Key4216() {
    PrintEntry();
    // Only the mode flag changes; the stack and any chain in OpStack are left as they are.
    S.bALG = false;
    EndOfEditing();
    Print("[ RPN ] Mode", "");
}

void Calculator::Key4226() {
    PrintEntry();
    S.bALG = true;
    EndOfEditing();
    Print("[ ALG ] Mode", "");
}

} // namespace k7q
