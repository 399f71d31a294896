// One-number functions of X: 1/x, RND, n!, x², √x, eˣ, LN, FRAC, INTG.
#include <cmath>
#include <string>

#include "engine/Core.h"
#include "engine/format_digits.h"

namespace k7q {

namespace {

// x as a whole number when it is one within the double's own precision:
// rounded to 15 significant digits it is whole, and that rounding moved it
// by less than one (a number with more integer digits keeps its own).
bool WholeWithin15(double x, double& w) {
    if (x == std::trunc(x)) {
        w = x;
        return true;
    }
    const double r = fmt::ReadSig(fmt::RoundSig(std::fabs(x), 15));
    if (r != std::floor(r) || std::fabs(r - std::fabs(x)) >= 1) return false;
    w = x < 0 ? -r : r;
    return true;
}

}  // namespace

template <class F>
void Calculator::MathKey(const char* label, const char* title, const char* domainMsg, bool bad, F f) {
    PrintEntry();
    if (bad) {
        G.SetError(title, domainMsg);
        EndOfEditing();
        return;
    }
    const double x = Stk[1];
    const double r = f(x);
    if (std::isnan(r)) {
        // Never reached from a finite X; kept so that no NaN can be stored.
        G.SetError(title ? title : "ERROR: Illegal argument", "Result is not a number");
        EndOfEditing();
        return;
    }
    if (!S.bALG) Stk[0] = x;
    Stk[1] = Global_Methods::ClampRange(r);
    EndOfEditing();
    PrintX(label);
}

void Calculator::Key22() {
    MathKey("[ 1/X ]  =", "ERROR: '1/X' calculation", "Division by 0. X-stack = 0.0", Stk[1] == 0,
            [](double x) { return 1 / x; });
}

// RND gives the number the FIX display shows: the shortest decimal text of
// X rounded half away from zero (2.675 shows, and rounds to, 2.68).
void Calculator::Key4214() {
    MathKey("[ RND ] =", nullptr, nullptr, false, [this](double x) { return fmt::RoundAsWritten(x, S.Decs()); });
}

void Calculator::Key433() {
    const char* title = "ERROR: 'n!' calculation";
    G.errTitle = title;
    const double x = Stk[1];
    const char* msg = nullptr;
    if (x != std::floor(x)) msg = "stack-X is Non-integer";
    if (x < 0) msg = "stack-X is < 0";
    MathKey("[ n! ] =", title, msg, msg != nullptr, [this](double v) {
        // 70! is beyond what the display can show.
        return v >= 70 ? Global_Methods::kOverflow : M.factorial(v, true);
    });
}

void Calculator::Key4320() {
    MathKey("[ X² ] =", nullptr, nullptr, false, [](double x) { return x * x; });
}

void Calculator::Key4321() {
    MathKey("[ √x ] =", "ERROR: '√x' calculation", "stack-X < 0.0", Stk[1] < 0,
            [](double x) { return std::sqrt(x); });
}

void Calculator::Key4322() {
    MathKey("[ eˣ ] =", nullptr, nullptr, false, [](double x) { return std::exp(x); });
}

void Calculator::Key4323() {
    MathKey("[ LN ] =", "ERROR: 'LN' calculation", "stack-X ≤ 0.0", Stk[1] <= 0,
            [](double x) { return std::log(x); });
}

// INTG and FRAC snap to a whole number only within the double's own
// precision, so FRAC keeps the sign of X and FRAC of a whole number is 0.
void Calculator::Key4324() {
    MathKey("[ FRAC ] =", nullptr, nullptr, false, [](double x) {
        double w = 0;
        return WholeWithin15(x, w) ? 0.0 : x - std::trunc(x);
    });
}

void Calculator::Key4325() {
    MathKey("[ INTG ] =", nullptr, nullptr, false, [](double x) {
        double w = 0;
        return (WholeWithin15(x, w) ? w : std::trunc(x)) + 0.0;  // no -0
    });
}

}  // namespace k7q
