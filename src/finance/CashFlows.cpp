// Cash flows CF0..CFn in the registers, their net present value and their
// internal rate of return, and the keys g CFo, g CFj, g Nj, f NPV, f IRR.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/Core.h"

namespace k7q {

namespace {

constexpr const char* kNpvTitle = "ERROR: 'NPV' calculation";
constexpr const char* kIllegalN = "Illegal 'n'. Must be an integer in range 1...99";
constexpr const char* kRateTooLow = "Interest rate ≤ -100%";
constexpr const char* kDiscontinuity = "Can't Calculate the IRR%.\nThe solution is a discontinuity.";
constexpr const char* kBestEstimate = "The best estimate is shown.\nPlease review the Cash Flow Data.";
constexpr const char* kNoEstimate = "Can't Calculate the IRR%.\nNo rate above -100% was found.\nPlease review the Cash Flow Data.";
constexpr const char* kAllZero = "Can't Calculate the IRR%.\nAll Cash Flows are 0.";
constexpr const char* kOneSign = "Can't Calculate the IRR%.\nThe Cash Flows never change sign.\nPlease review the Cash Flow Data.";

// A net present value with the size of the rounding noise in it: a value
// within the noise is as good as zero.
struct NpvAt {
    double value;  // +-infinity beyond the double range, never NaN
    double noise;
};

// The flows CF0..CFn, each with its repeat count (at least 1) and the
// period its first repetition falls on.
struct Flows {
    struct Flow {
        double amount;
        double count;
        double start;
    };
    std::array<Flow, 100> f{};
    int size = 0;

    Flows(const Calculator& calc, int n) {
        double period = 0;
        for (int j = 0; j <= n; ++j) {
            const double count = std::max(1, calc.Nj[j]);
            f[size++] = {calc.StoReg[j], count, period};
            period += count;
        }
    }

    double Largest() const {
        double m = 0;
        for (int j = 0; j < size; ++j) m = std::max(m, std::fabs(f[j].amount));
        return m;
    }

    // True when the amounts, with `extra` at period 0, have both signs:
    // only then can their value be nil at some rate.
    bool ChangeSign(double extra) const {
        bool pos = extra > 0, neg = extra < 0;
        for (int j = 0; j < size; ++j) {
            pos = pos || f[j].amount > 0;
            neg = neg || f[j].amount < 0;
        }
        return pos && neg;
    }

    // Net present value at r (a fraction above -1). Each flow's repetitions
    // are one geometric series, summed in closed form through expm1, so a
    // flow repeated 99 times costs what a single one does. Flows of 0 are
    // left out: their discount factor may be infinite.
    NpvAt At(double r) const {
        double sum = 0, magnitude = 0;
        const double L = std::log1p(r);
        const double em1 = std::expm1(-L);
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
            if (fl.amount == 0) continue;
            const double series = fl.count == 1 ? 1 : L == 0 ? fl.count : std::expm1(-fl.count * L) / em1;
            const double term = fl.amount * std::exp(-fl.start * L) * series;
            sum += term;
            magnitude += std::fabs(term);
        }
        if (std::isfinite(magnitude)) return {sum, kNoise * magnitude};
        return {Scaled(L), INFINITY};
    }

private:
    // Terms worked out through powers of up to ten thousand periods carry
    // errors of a few hundred units in their last place.
    static constexpr double kNoise = 1e-13;

    // The value where terms pass the double range: each term's logarithm,
    // the sum taken relative to the largest, so the sign of the result is
    // that of the dominant terms; +-infinity when it is out of range.
    double Scaled(double L) const {
        std::array<double, 100> logs{};
        double top = -INFINITY;
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
            if (fl.amount == 0) continue;
            // ln of the series 1 + v + .. + v^(c-1), v = e^-L.
            double lnSeries = 0;
            if (fl.count > 1 && L == 0) lnSeries = std::log(fl.count);
            else if (fl.count > 1) {
                lnSeries = L < 0 ? -fl.count * L + std::log1p(-std::exp(fl.count * L)) - std::log(std::expm1(-L))
                                 : std::log(std::expm1(-fl.count * L) / std::expm1(-L));
            }
            logs[j] = std::log(std::fabs(fl.amount)) - fl.start * L + lnSeries;
            top = std::max(top, logs[j]);
        }
        double rel = 0;
        for (int j = 0; j < size; ++j)
            if (f[j].amount != 0) rel += std::copysign(std::exp(logs[j] - top), f[j].amount);
        if (rel == 0) return 0;
        const double lnValue = std::log(std::fabs(rel)) + top;
        return std::copysign(lnValue > std::log(DBL_MAX) ? INFINITY : std::exp(lnValue), rel);
    }
};

// n as a flow count: a whole number 1..99, or -1.
int FlowCount(double n) {
    if (!(n >= 1 && n <= 99) || n != std::floor(n)) return -1;
    return static_cast<int>(n);
}

bool SignChange(double a, double b) { return a * b < 0; }

// Narrows [a, b], over which f changes sign, to neighbouring doubles by
// regula falsi with the Illinois step, every third step a bisection.
template <class F>
double Refine(F&& f, double a, double fa, double b, double fb) {
    int side = 0;
    for (int it = 0; it < 400; ++it) {
        const double mid = a + (b - a) / 2;
        if (mid == a || mid == b) break;
        double c = it % 3 == 2 ? mid : (a * fb - b * fa) / (fb - fa);
        if (!(c > std::min(a, b) && c < std::max(a, b))) c = mid;
        const double fc = f(c);
        if (fc == 0) return c;
        if (!std::isfinite(fc)) break;
        if (SignChange(fc, fb)) {
            a = b, fa = fb;
            b = c, fb = fc;
            side = 0;
        } else {
            b = c, fb = fc;
            if (side == 1) fa /= 2;
            side = 1;
        }
    }
    return std::fabs(fa) < std::fabs(fb) ? a : b;
}

}  // namespace

double Global_Methods::cfloNPV(double rate) {
    Global_Variables& G = C.Globals;
    G.errTitle = kNpvTitle;
    const int n = FlowCount(C.Calc.Fin.N);
    if (n < 0) {
        G.bError = true;
        G.errMsg = kIllegalN;
        return 0;
    }
    const double r = rate / 100;
    if (r <= -1) {
        G.bError = true;
        G.errMsg = kRateTooLow;
        return 0;
    }
    return ClampRange(Flows(C.Calc, n).At(r).value);
}

double Global_Methods::cfloRateFor(double target, double guess, RateEnd& end) {
    Global_Variables& G = C.Globals;
    end = RateEnd::Failed;
    if (G.bError) return guess;
    G.errTitle = kNpvTitle;
    auto fail = [&](const char* detail, double rate) {
        G.bError = true;
        G.errMsg = detail;
        return rate;
    };
    const int n = FlowCount(C.Calc.Fin.N);
    if (n < 0) return fail(kIllegalN, 0);
    if (guess / 100 <= -1) return fail(kRateTooLow, 0);
    const Flows flows(C.Calc, n);
    // Residuals are taken relative to the largest amount, so the search
    // behaves the same for cents and for millions.
    const double scale = std::max(flows.Largest(), std::fabs(target));
    if (scale == 0) return fail(kAllZero, 0);
    // Amounts of one sign have a value of that sign at every rate.
    if (!flows.ChangeSign(-target)) return fail(kOneSign, 0);
    // The residual at x percent, +-infinity beyond the double range.
    auto residual = [&](double x) -> double {
        if (x <= -100) return NAN;
        return (target - flows.At(x / 100).value) / scale;
    };
    // A rate is a root where the value meets the target within its noise.
    auto meets = [&](double x) {
        if (x <= -100) return false;
        const NpvAt v = flows.At(x / 100);
        return std::fabs(target - v.value) <= v.noise;
    };
    auto q10 = [this](double v) { return roundTo(v, 10); };

    double x0 = q10(guess), y0 = q10(residual(guess));
    double x1 = q10(guess + 1), y1 = q10(residual(guess + 1));

    double x = x1, y = y1;
    bool stuck = false;  // no rate left between the lower end and -100 %
    int k = 0;
    while (k < G.maxIteration) {
        if (SignChange(y0, y1)) {
            x = (x0 + x1) / 2;
        } else if (y0 != y1) {
            double s = y0 * (x1 - x0) / (y1 - y0);
            const double most = 100 * std::fabs(x1 - x0);
            if (std::fabs(s) > most) s = std::copysign(most, s);
            x = x0 - s;
        } else {
            x = x0 + 100 * std::fabs(x1 - x0);
        }
        x = q10(x);
        // A step to -100 % or below goes halfway from the lower end instead,
        // so rates near -100 % are reached but never passed.
        if (x <= -100) {
            x = q10((std::min(x0, x1) - 100) / 2);
            if (x <= -100 || x == x0 || x == x1) {
                stuck = true;
                break;
            }
        }
        y = q10(residual(x));
        if (x0 == x1) {
            if (std::fabs(y) > 1e-10) return fail(kDiscontinuity, x);
            break;
        }
        if (y == 0) break;
        const double ay = std::fabs(y), a0 = std::fabs(y0), a1 = std::fabs(y1);
        if (SignChange(y0, y1)) {
            // A pair that encloses a root keeps enclosing it: the trial
            // replaces the end whose residual has its sign.
            if (x == x0 || x == x1) break;
            if (SignChange(y, y0)) {
                x1 = x, y1 = y;
            } else {
                x0 = x, y0 = y;
            }
        } else if (ay < a0 && a0 < a1) {
            x1 = x, y1 = y;
        } else if (ay < a1 && a1 < a0) {
            x0 = x, y0 = y;
        } else if (a0 < ay && ay < a1) {
            x1 = x, y1 = y;
        } else if (a1 < ay && ay < a0) {
            x0 = x, y0 = y;
        } else {
            if (x == x0 || x == x1) break;
            x0 = x, y0 = y;
        }
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        ++k;
    }

    if (stuck) return fail(kNoEstimate, x);
    // The search's rate lies on a 10-decimal grid: the root itself is taken
    // between neighbours of it where the residual changes sign.
    const double fx = residual(x);
    if (fx == 0) {
        end = RateEnd::Solved;
        return x;
    }
    const double d = 1e-6 * std::max(1.0, std::fabs(x));
    const double lo = x - d, hi = x + d;
    const double flo = residual(lo), fhi = residual(hi);
    if (std::isfinite(fx) && (SignChange(flo, fx) || SignChange(fx, fhi))) {
        const bool below = SignChange(flo, fx);
        end = RateEnd::Solved;
        return below ? Refine(residual, lo, flo, x, fx) : Refine(residual, x, fx, hi, fhi);
    }
    if (meets(x)) {
        end = RateEnd::Solved;
        return x;
    }
    // A search that ran out of steps shows its best estimate, where the
    // value could be worked out; one that stopped elsewhere found no root.
    if (k >= G.maxIteration && std::isfinite(fx)) {
        end = RateEnd::Estimate;
        return fail(kBestEstimate, x);
    }
    return fail(kNoEstimate, x);
}

// The start of g CFj and g Nj: n must index a flow (whole, not negative, at
// most `limit`; each failing check replaces the detail of the one before),
// then a pending chain is evaluated. On failure the entry ends.
bool Calculator::FlowKeyReady(const char* title, double limit) {
    PrintEntry();
    G.errTitle = title;
    const double n = Fin.N;
    if (n < 0) G.SetError(title, "Negative Cash Flow Index. 'n' < 0");
    if (n != std::floor(n)) G.SetError(title, "Non-integer Cash Flow Index 'n'");
    if (n > limit) G.SetError(title, "Cash Flow Index Overflow. 'n' > 99.");
    if (!G.bError) CalcPrevious(true);
    if (G.bError) EndOfEditing();
    return !G.bError;
}

void Calculator::Key4313() {
    PrintEntry();
    CalcPrevious(true);
    if (G.bError) {
        EndOfEditing();
        return;
    }
    StoReg[0] = Stk[1];
    Nj[0] = 1;
    Fin.N = 0;
    EndOfEditing();
    PrintX("[ CFo ] =");
}

void Calculator::Key4314() {
    if (!FlowKeyReady("ERROR:'CFj' invalid argument", 98)) return;
    const int j = static_cast<int>(Fin.N) + 1;
    StoReg[j] = Stk[1];
    Nj[j] = 1;
    Fin.N = j;
    EndOfEditing();
    PrintX("CF[" + std::to_string(j) + " ] =");
}

void Calculator::Key4315() {
    if (!FlowKeyReady("ERROR:'Nj' invalid argument", 99)) return;
    const double x = Stk[1];
    if (x > 99) G.SetError(G.errTitle, "Cash Flow Index: stack-X > 99");
    if (x < 0) G.SetError(G.errTitle, "Cash Flow Index: stack-X < 0");
    if (x != std::floor(x)) G.SetError(G.errTitle, "Cash Flow Index: stack-X Non-integer");
    if (G.bError) {
        EndOfEditing();
        return;
    }
    const int n = static_cast<int>(Fin.N);
    Nj[n] = static_cast<int>(x);
    EndOfEditing();
    Print("Nj[" + std::to_string(n) + " ] =", std::to_string(Nj[n]));
}

void Calculator::Key4213() {
    PrintEntry();
    const double v = M.cfloNPV(Fin.xI);
    if (G.bError) return;
    if (bLift && !S.bALG) LiftStack();
    Stk[1] = v;
    Fin.PV = v;
    EndOfEditing();
    PrintX("[ NPV ] =");
}

void Calculator::Key4215() {
    PrintEntry();
    Global_Methods::RateEnd end;
    const double r = M.cfloRateFor(0, 0, end);
    if (end == Global_Methods::RateEnd::Failed) return;
    if (bLift && !S.bALG) LiftStack();
    Stk[1] = r;
    Fin.xI = r;
    EndOfEditing();
    PrintX("[ IRR ] =");
}

}  // namespace k7q
