#include "finance/TvmBrain.h"

#include <cmath>

#include "engine/Core.h"
#include "finance/MoneyRound.h"

namespace k7q {

namespace {

// The periods of n as the formulas use them: with the odd-period split, the
// whole periods and a first odd fraction; without it, n whole.
struct Periods {
    double whole;
    double frac;
};

Periods SplitN(Core& c, double n) {
    if (c.Settings.bDecPer) return {n, 0};
    const double k = c.Methods.intPart(n);
    return {k, n - k};
}

// Powers of 1 + r through log1p and expm1, so that small rates and long
// terms keep every digit: (1 + r)^-w and (1 - (1 + r)^-w) / r.
struct Discount {
    double v;      // (1 + r)^-w
    double annuity;  // (1 - v) / r, w when r is 0
};

Discount DiscountFor(double r, double w) {
    if (r == 0) return {1, w};
    const double L = std::log1p(r);
    return {std::exp(-w * L), -std::expm1(-w * L) / r};
}

// The divisor of the odd first period: compound or simple interest on it.
double OddDivisor(bool odd, double r, double f) {
    if (f == 0) return 1;
    return odd ? std::exp(f * std::log1p(r)) : 1 + r * f;
}

// The present value at rate r (a fraction, > -1), and the odd-period divisor
// it was divided by; no error report is touched.
struct PvAt {
    double pv;
    double divisor;
};

// c * f, a term left out when its coefficient is 0 (its factor may be
// infinite).
double Term(double c, double f) { return c == 0 ? 0 : c * f; }

PvAt PvAtRate(const TvmBrain& t, const Periods& p, double r) {
    const Discount d = DiscountFor(r, p.whole);
    const double s = t.Begin ? 1 + r : 1;
    double whole = -Term(s * t.PMT, d.annuity) - Term(t.FV, d.v);
    if (std::isnan(whole)) {
        // v beyond the range: the annuity is (1 - v) / r, so the value is
        // -s PMT / r + (s PMT / r - FV) v, and the second term dominates.
        const double c = s * t.PMT / r - t.FV;
        whole = c == 0 ? -s * t.PMT / r : std::copysign(INFINITY, c);
    }
    const double divisor = OddDivisor(t.Odd, r, p.frac);
    return {whole / divisor, divisor};
}

bool SameSign(double a, double b, double c) { return (a > 0 && b > 0 && c > 0) || (a < 0 && b < 0 && c < 0); }
bool SameSign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }
// Two residuals change sign; a zero or undefined one never does.
bool SignChange(double a, double b) { return a * b < 0; }

}  // namespace

void TvmBrain::ClearTvmData() {
    N = xI = PV = PMT = FV = 0;
    Group = 1;
    C.Globals.bError = false;
}

void TvmBrain::ClearTvmMode() {
    Begin = false;
    Odd = false;
}

double TvmBrain::PVforRate(double i) {
    Global_Variables& G = C.Globals;
    if (i == 0) return G.bError ? 0 : Global_Methods::ClampRange(-(PMT * N + FV));
    const double r = i / 100;
    if (r <= -1) {
        G.bError = true;
        G.errMsg = "Can't calculate 'PV' with 'i' ≤ -100%";
        return 0;
    }
    const PvAt at = PvAtRate(*this, SplitN(C, N), r);
    if (at.divisor == 0) {
        G.bError = true;
        G.errMsg = "Division by 0.0";
        return 0;
    }
    if (std::isnan(at.pv)) {
        G.bError = true;
        G.errMsg = "Result is not a number";
    }
    return G.bError ? 0 : Global_Methods::ClampRange(at.pv);
}

void TvmBrain::CalcPV() {
    const double v = PVforRate(xI);
    if (!C.Globals.bError) PV = v;
}

namespace {

// Stores a solver's result: beyond the double range it is the overflow
// value; a NaN is refused with the solver's title already set.
bool StoreResult(Global_Variables& G, double& reg, double v) {
    if (std::isnan(v)) {
        G.bError = true;
        G.errMsg = "Result is not a number";
        return false;
    }
    reg = Global_Methods::ClampRange(v);
    return true;
}

}  // namespace

void TvmBrain::CalcN() {
    Global_Variables& G = C.Globals;
    Global_Methods& M = C.Methods;
    G.errTitle = "ERROR: 'N' calculation";
    const double r = xI / 100;
    if (r == 0 && PMT == 0) {
        G.bError = true;
        G.errMsg = "Can't calculate 'N' with 'i' = 0% & 'PMT' = 0.0";
        return;
    }
    if (r <= -1) {
        G.bError = true;
        G.errMsg = "Can't calculate 'N' with 'i' ≤ -100%";
        return;
    }
    if (r == 0) {
        StoreResult(G, N, -(PV + FV) / PMT);
        return;
    }
    const double B = PMT / r * (Begin ? 1 + r : 1);
    const double q = M.divideBy(B - FV, B + PV);
    if (G.bError) return;
    M.logFn(q, "LN");
    if (G.bError) return;
    // ln q from q - 1 = -(PV + FV) / (B + PV), which keeps its digits when
    // q lies near 1.
    const double lnq = std::log1p(-(PV + FV) / (B + PV));
    const double n = M.divideBy(lnq, std::log1p(r));
    if (G.bError) return;
    StoreResult(G, N, n);
}

void TvmBrain::CalcI() {
    Global_Variables& G = C.Globals;
    G.errTitle = "ERROR: 'I%YR' calculation";
    struct Rule {
        bool holds;
        const char* detail;
    };
    const Rule rules[] = {
        {N == 0, "Can't calculate. 'N' = 0"},
        {SameSign(PV, PMT, FV), "Can't calculate. 'PV', 'PMT' & 'FV' of same sign"},
        {PMT == 0 && SameSign(PV, FV), "Can't calculate. 'PMT' = 0 and 'PV','FV' of same sign"},
        {PV == 0 && SameSign(PMT, FV), "Can't calculate. 'PV' = 0 and 'PMT', 'FV' of same sign"},
        {FV == 0 && SameSign(PV, PMT), "Can't calculate. 'FV' = 0 and 'PV', 'PMT' of same sign"},
        {PV == 0 && (PMT == 0 || FV == 0), "Can't calculate. 'PV' = 0 and 'PMT' or 'FV' equal 0"},
        {PMT == 0 && (PV == 0 || FV == 0), "Can't calculate. 'PMT' = 0 and 'PV' or 'FV' equal 0"},
        {FV == 0 && (PV == 0 || PMT == 0), "Can't calculate. 'FV' = 0 and 'PV' or 'PMT' equal 0"},
    };
    for (const Rule& rule : rules) {
        if (!rule.holds) continue;
        G.bError = true;
        G.errMsg = rule.detail;
    }
    if (G.bError) return;

    // The search starts from the current rate, or from -99 % when that lies
    // at or below -100 %; the register itself changes only with a solution.
    const double r0 = xI <= -100 ? -99 : xI;
    const Periods periods = SplitN(C, N);
    // Residual and odd-period divisor at x percent; the residual is NaN
    // where the present value has no value. At 0 % it takes the limit of the
    // rates around it (the whole periods only), so that the search never
    // mistakes the step there for a root.
    struct At {
        double g;
        double divisor;
    };
    auto at = [&](double x) -> At {
        if (x <= -100) return {NAN, 1};
        const PvAt p = PvAtRate(*this, periods, x / 100);
        return {p.divisor == 0 ? NAN : PV - p.pv, p.divisor};
    };
    auto solved = [&](double x) { xI = x; };

    const double gA = at(-99).g, gB = at(0).g, gC = at(r0).g, gD = at(999).g;
    if (gC == 0) return solved(r0);
    double lo = 0, hi = 0, glo = 0, ghi = 0;
    auto bracket = [&](double a, double ga, double b, double gb) {
        if (a <= b) {
            lo = a, glo = ga, hi = b, ghi = gb;
        } else {
            lo = b, glo = gb, hi = a, ghi = ga;
        }
    };
    if (SignChange(gC, gD)) bracket(r0, gC, 999, gD);
    else if (SignChange(gC, gB)) bracket(r0, gC, 0, gB);
    else if (SignChange(gC, gA)) bracket(-99, gA, r0, gC);
    else if (gB == 0) return solved(0);
    else if (SignChange(gB, gD)) bracket(0, gB, 999, gD);
    else if (SignChange(gB, gA)) bracket(-99, gA, 0, gB);
    else if (SignChange(gA, gD)) bracket(-99, gA, 999, gD);
    else {
        double low = -99, gLow = gA;
        bool found = false;
        for (double x = -98.99; x < 999; x += 1.0) {
            const double gx = at(x).g;
            if (SignChange(gLow, gx)) {
                bracket(low, gLow, x, gx);
                found = true;
                break;
            }
            low = x;
            gLow = gx;
        }
        if (!found) {
            G.bError = true;
            G.errMsg = "No Solution in the range -99% to 999%. Review the values.";
            return;
        }
    }

    // Bisection down to neighbouring doubles.
    double m = lo;
    bool exact = false;
    for (int k = 0; k < G.maxIteration; ++k) {
        m = (lo + hi) / 2;
        if (m == lo || m == hi) break;
        const double gm = at(m).g;
        if (std::fabs(gm) < 1e-99) {
            exact = true;
            break;
        }
        if (SignChange(glo, gm)) {
            hi = m, ghi = gm;
        } else if (SignChange(ghi, gm)) {
            lo = m, glo = gm;
        } else {
            lo = m, glo = gm;
        }
    }
    // A sign change is a root only where the residual is continuous: both
    // ends finite and no pole of the odd-period divisor between them.
    const At a = at(lo), b = at(hi);
    const bool continuous = std::isfinite(a.g) && std::isfinite(b.g) && SameSign(a.divisor, b.divisor);
    if (!exact && !(continuous && SignChange(a.g, b.g))) {
        G.bError = true;
        G.errMsg = "No Solution found. Review the values.";
        return;
    }
    solved(m);
}

void TvmBrain::CalcPMT() {
    Global_Variables& G = C.Globals;
    G.errTitle = "ERROR: 'PMT' calculation";
    if (N == 0) {
        G.bError = true;
        G.errMsg = "Can't calculate 'PMT' with 'N' = 0";
    }
    const double r = xI / 100;
    if (r <= -1) {
        G.bError = true;
        G.errMsg = "Can't calculate 'PMT' with 'i' ≤ -100%";
    }
    if (G.bError) return;
    const Periods p = SplitN(C, N);
    if (p.whole == 0) {
        G.bError = true;
        G.errMsg = "Can't calculate 'PMT' with less than one whole period in 'N'";
        return;
    }
    const double pv = PV * OddDivisor(Odd, r, p.frac);
    if (r == 0) {
        StoreResult(G, PMT, -(pv + FV) / p.whole);
        return;
    }
    const Discount d = DiscountFor(r, p.whole);
    const double s = Begin ? 1 + r : 1;
    double pmt = -(Term(FV, d.v) + pv) / d.annuity / s;
    // v beyond the range: the payment tends to FV r / s, pv no longer counts.
    if (std::isinf(d.v)) pmt = FV * r / s;
    StoreResult(G, PMT, pmt);
}

void TvmBrain::CalcFV() {
    Global_Variables& G = C.Globals;
    G.errTitle = "ERROR: 'FV' calculation";
    const double r = xI / 100;
    if (r <= -1) {
        G.bError = true;
        G.errMsg = "Can't calculate 'FV' with 'i' ≤ -100%.";
        return;
    }
    const Periods p = SplitN(C, N);
    const double pv = PV * OddDivisor(Odd, r, p.frac);
    if (r == 0) {
        StoreResult(G, FV, -(PMT * p.whole + pv));
        return;
    }
    const Discount d = DiscountFor(r, p.whole);
    const double s = Begin ? 1 + r : 1;
    double fv = -(Term(s * PMT, d.annuity) + pv) / d.v;
    if (std::isnan(fv)) {
        // v beyond the range, its inverse G = 1 / v 0: FV = -s PMT (G - 1) / r
        // - pv G tends to s PMT / r.
        fv = s * PMT / r;
    }
    StoreResult(G, FV, fv);
}

bool TvmBrain::CheckData() {
    Global_Variables& G = C.Globals;
    G.bError = false;
    G.errTitle = "ERROR: Amortization calculation";
    auto raise = [&G](const char* detail) {
        G.bError = true;
        G.errMsg = detail;
    };
    if (PV * PMT > 0) raise("'PV' and 'PMT' equal sign");
    if (PV == 0) raise("'PV' is equal 0");
    if (PMT == 0) raise("'PMT' is equal 0");
    if (Group > 99 || Group < 1) raise("'Group' out range (1...99)");
    return G.bError;
}

void TvmBrain::Amort(std::int64_t first, std::int64_t last) {
    const MoneyRound round(C.Settings.Decs());
    double balance = round(PV);
    const double pay = round(PMT);
    double interestSum = 0, principalSum = 0;
    // In BEGIN mode the first payment falls on the loan's first day: that
    // period alone earns no interest, and only while no payment is counted
    // in n yet.
    const bool freeFirst = Begin && N == 0;
    for (std::int64_t p = 1; p <= last; ++p) {
        // The interest is the balance times the rate as both are written,
        // rounded as the display rounds it.
        const double interest = (freeFirst && p == 1) ? 0 : round.Percent(balance, xI);
        const double signedInterest = std::copysign(std::fabs(interest), pay);
        // Every amount is a whole number of the last decimal: rounding each
        // sum keeps binary fractions from creeping into the cents.
        const double principal = round(pay - signedInterest);
        balance = round(balance + principal);
        if (p >= first) {
            interestSum += signedInterest;
            principalSum += principal;
        }
    }
    xBalance = balance;
    xInterest = round(interestSum);
    xPrincipal = round(principalSum);
}

} // namespace k7q
