#include <cmath>
#include <string>

#include "engine/Core.h"

namespace k7q {

namespace {

bool IsOperator(const std::string& token) {
    return token == "+" || token == "-" || token == "x" || token == "÷" || token == "^";
}

// Set by an ALG operator key that was the last key: the next operator
// replaces it.
bool IsOperatorMarker(const std::string& lastFn) {
    return lastFn == "10" || lastFn == "20" || lastFn == "21" || lastFn == "30" || lastFn == "40";
}

const char* ChainTitle(const std::string& op) {
    if (op == "÷") return "ERROR: Division Operation";
    if (op == "^") return "ERROR: Y^X Operation";
    if (op == "+") return "ERROR: '+' operation";
    if (op == "-") return "ERROR: '-' operation";
    return "ERROR: 'x' operation";
}

}  // namespace

void Calculator::Algebraic(const std::string& op) {
    const std::string t = M.ToString(Stk[1]);
    if (OpStack.empty() || !bPending) {
        OpStack = {t, op};
    } else if (!bEdit && IsOperatorMarker(LastFn)) {
        OpStack.back() = op;
    } else if (IsOperator(OpStack.back())) {
        // No precedence: the pair before is evaluated first, even after an
        // error, and its result becomes the new left operand.
        CalcPrevious(false);
        OpStack.push_back(M.ToString(Stk[1]));
        OpStack.push_back(op);
        PrintX("");
    } else {
        OpStack.push_back(t);
        OpStack.push_back(op);
    }
    EndOfEditing();
    bPending = true;
    bLift = false;
    Print("[ " + op + " ]", "");
}

void Calculator::CalcPrevious(bool all) {
    if (!S.bALG) return;
    if (!bPending) {
        OpStack.clear();
        return;
    }
    if (OpStack.size() < 2) {
        OpStack.clear();
        bPending = false;
        return;
    }
    G.bError = false;
    do {
        const std::string top = OpStack.back();
        OpStack.pop_back();
        if (top == "(") continue;
        if (OpStack.empty()) break;
        double v = 0;
        ReadNumber(OpStack.back(), v);
        OpStack.pop_back();
        const double x = Stk[1];
        double r = x;
        if (top == "+") {
            r = x + v;
        } else if (top == "-") {
            r = v - x;
        } else if (top == "x") {
            r = x * v;
        } else if (top == "÷") {
            if (x == 0) {
                G.SetError(ChainTitle(top), "Division by 0.0");
                return;
            }
            r = v / x;
        } else if (top == "^") {
            if (v == 0 && x < 0) {
                G.SetError(ChainTitle(top), "0.0 raised to Negative Number");
                return;
            }
            if (v < 0 && std::floor(x) != x) {
                G.SetError(ChainTitle(top), "Negative Number raised to Non-Integer.");
                return;
            }
            r = std::pow(v, x);
        }
        if (std::isnan(r)) {
            G.SetError(ChainTitle(top), "Result is not a number");
            return;
        }
        Stk[1] = Global_Methods::ClampRange(r);
    } while (all && OpStack.size() >= 2);
    if (OpStack.size() <= 2) {
        OpStack.clear();
        bPending = false;
    }
}

bool Calculator::ChainBlocksLift() const { return S.bALG && bPending; }

void Calculator::Key4344() {
    // A lone group mark is replaced, so two opening parentheses on an empty
    // chain give one mark.
    if (OpStack.size() < 2) OpStack.clear();
    OpStack.push_back("(");
    bPending = true;
    EndOfEditing();
    Print("[ ( ] ", "(");
}

void Calculator::Key4345() {
    PrintEntry();
    CalcPrevious(false);
    EndOfEditing();
    PrintX("[ ) ] ");
}

} // namespace k7q
