#include "finance/DprcBrain.h"

#include <cmath>
#include <utility>

#include "engine/Core.h"
#include "finance/MoneyRound.h"

namespace k7q {

bool DprcBrain::CheckData() {
    Global_Variables& G = C.Globals;
    G.bError = false;
    // Every check runs; the last one that fails names the fault.
    auto check = [&G](bool refused, const char* msg) {
        if (!refused) return;
        G.bError = true;
        G.errMsg = msg;
    };
    check(iLife <= 0, "Useful 'Life' should > 0");
    check(iLife > G.maxlistsize, "Useful 'Life' Overflow. 'n' > allowed size (999)");
    check(iYear <= 0 || iYear != std::floor(iYear), "'Yr#' should be an Integer > 0");
    check(xBasis <= 0, "'Basis' should be > 0.0");
    check(xSalv < 0, "'Salv' should be ≥ 0.0");
    check(xSalv > xBasis, "'Basis' should be > 'Salv'");
    return G.bError;
}

void DprcBrain::Cal_SL() { Walk(Method::SL); }
void DprcBrain::Cal_SOYD() { Walk(Method::SOYD); }
void DprcBrain::Cal_DB() { Walk(Method::DB); }

namespace {

// A running difference kept as an unevaluated sum of two doubles, so that a
// thousand years of subtractions lose nothing a result could show.
struct RunningValue {
    double hi = 0, lo = 0;
    explicit RunningValue(double v) : hi(v) {}
    void Subtract(double a) {
        const double s = hi - a;
        const double bb = s - hi;
        const double err = (hi - (s - bb)) + (-a - bb);
        hi = s;
        lo += err;
        const double t = hi + lo;
        lo -= t - hi;
        hi = t;
    }
    double Value() const { return hi + lo; }
};

// A running difference of amounts as written: exact in decimal while it
// fits, else the double-double one.
struct Remaining {
    ExactDecimal exact;
    RunningValue approx;
    Remaining(double a, double b) : exact(ExactDecimal::Of(a) - ExactDecimal::Of(b)), approx(a) { approx.Subtract(b); }
    double Value() const { return exact.Fits() ? exact.Value() : approx.Value(); }
    // a, and the same amount as written.
    void Subtract(double a, const ExactDecimal& written) {
        exact = exact - written;
        approx.Subtract(a);
    }
};

}  // namespace

void DprcBrain::Walk(Method method) {
    if (CheckData()) return;
    Global_Variables& G = C.Globals;
    const double B = xBasis, S = xSalv, L = iLife, K = iYear;
    // Cost less salvage as written, which a double difference of near-equal
    // values is not.
    Remaining rdv(B, S);
    Remaining rbv(B, 0);
    const double BS = rdv.Value();
    dRDV = BS;
    dRBV = B;
    dDEP = 0;
    // A year after the end of the life depreciates nothing.
    if (K > std::ceil(L)) {
        dRDV = 0;
        return;
    }
    if (L <= 1 && K == 1) {
        dDEP = BS;
        dRDV = 0;
        return;
    }
    // Each year's amount is worked out from the values as written and
    // rounded as the display rounds it.
    const MoneyRound round(C.Settings.Decs());
    using D = ExactDecimal;
    const D exactL = D::Of(L);
    const double straight = round.Quotient(BS / L, [&] { return std::pair{rdv.exact, exactL}; });
    const double W = std::floor(L);
    const double soydDenominator = (W + 1) * (W + 2 * (L - W)) / 2;
    // Twice the denominator, exactly: (W + 1)(2L - W).
    const D soydTwice = D::Of(W + 1) * (exactL * D::Of(2) - D::Of(W));
    const D depreciable = rdv.exact, factor = D::Of(xFact);
    const int last = static_cast<int>(K);
    for (int d = 1; d <= last; ++d) {
        if (d > G.maxlistsize) {
            static const char* const kTitles[] = {"ERROR: 'SL' calculation", "ERROR: 'SOYD' calculation",
                                                  "ERROR: 'DB' calculation"};
            G.SetError(kTitles[static_cast<int>(method)], "To long calculation. Review data");
            return;
        }
        double amount = 0;
        switch (method) {
            case Method::SL: amount = straight; break;
            case Method::SOYD:
                amount = round.Quotient((L - d + 1) * BS / soydDenominator, [&] {
                    return std::pair{(exactL - D::Of(d - 1)) * depreciable * D::Of(2), soydTwice};
                });
                break;
            case Method::DB:
                amount = round.Quotient(rbv.approx.Value() * (xFact / 100) / L,
                                        [&] { return std::pair{rbv.exact * factor, exactL.Scaled(2)}; });
                break;
        }
        // The year in which the life ends takes what is left, and no year
        // goes below the salvage value.
        const double left = rdv.Value();
        if (d >= L || amount >= left) amount = left;
        const D written = D::Of(amount);
        if (amount == left) rdv = Remaining(0, 0);
        else rdv.Subtract(amount, written);
        rbv.Subtract(amount, written);
        dDEP = amount;
    }
    dRDV = rdv.Value();
    dRBV = rbv.Value();
}

// ---- Keys

namespace {

struct DprcKey {
    void (DprcBrain::*method)();
    const char* heading;
    const char* title;
    const char* label;
};

void Depreciation(Core& core, const DprcKey& key) {
    Calculator& calc = core.Calc;
    Global_Variables& G = core.Globals;
    if (G.bPrint) {
        calc.PrintEntry();
        calc.Print(key.heading, "");
    }
    calc.EndOfEditing();
    DprcBrain d(core);
    d.xBasis = calc.Fin.PV;
    d.xSalv = calc.Fin.FV;
    d.iLife = calc.Fin.N;
    d.xFact = calc.Fin.xI;
    d.iYear = calc.Stk[1];
    G.errTitle = key.title;
    if (d.CheckData()) return;
    (d.*key.method)();
    if (G.bError) return;
    // Nothing beyond the double range reaches the stack.
    if (!std::isfinite(d.dDEP) || !std::isfinite(d.dRDV)) {
        G.SetError(key.title, "Result out of range");
        return;
    }
    calc.LiftStack();
    calc.LiftStack();
    calc.Stk[1] = d.dDEP;
    calc.Stk[2] = d.dRDV;
    calc.EndOfEditing();
    if (G.bPrint) {
        calc.Print("RDV =", core.Methods.Display(calc.Stk[2]));
        calc.PrintX(key.label);
    }
}

}  // namespace

void Calculator::Key4223() {
    Depreciation(C, {&DprcBrain::Cal_SL, "Depreciation [ SL ]", "ERROR: 'SL' Depreciation calculation", "[ SL ] ="});
}

void Calculator::Key4224() {
    Depreciation(C, {&DprcBrain::Cal_SOYD, "Depreciation [ SOYD ]", "ERROR: 'SOYD' Depreciation calculation",
                     "[ SOYD ] ="});
}

void Calculator::Key4225() {
    Depreciation(C, {&DprcBrain::Cal_DB, "Depreciation [ DB ]", "ERROR: 'DB' Depreciation calculation", "[ DB ] ="});
}

} // namespace k7q
