#include <algorithm>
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

// Group marks the store holds at most. A mark stays until the chain ends,
// so a program looping over "(" would otherwise grow the store for ever.
constexpr long kMaxGroupMarks = 99;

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
        double r = 0;
        if (!Operate(top, v, Stk[1], r)) return;
        Stk[1] = r;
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
    if (std::count(OpStack.begin(), OpStack.end(), "(") >= kMaxGroupMarks) {
        G.SetError("ERROR: Parenthesis Operation", "More than 99 open parentheses");
        return;
    }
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
