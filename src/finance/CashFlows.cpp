// Cash flows CF0..CFn in the registers, their net present value and their
// internal rate of return, and the keys g CFo, g CFj, g Nj, f NPV, f IRR.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Core.h"
#include "finance/RootSearch.h"

namespace k7q {

namespace {

constexpr const char* kNpvTitle = "ERROR: 'NPV' calculation";
constexpr const char* kIllegalN = "Illegal 'n'. Must be an integer in range 1...99";
constexpr const char* kRateTooLow = "Interest rate ≤ -100%";
constexpr const char* kBestEstimate = "The best estimate is shown.\nPlease review the Cash Flow Data.";
constexpr const char* kNoRate = "Can't Calculate the IRR%.\nThere is no rate above -100%.\nPlease review the Cash Flow Data.";
constexpr const char* kAllZero = "Can't Calculate the IRR%.\nAll Cash Flows are 0.";
constexpr const char* kOneSign = "Can't Calculate the IRR%.\nThe Cash Flows never change sign.\nPlease review the Cash Flow Data.";

// Terms worked out through powers of up to ten thousand periods carry
// errors of a few hundred units in their last place: a value that small
// beside the sum of the terms' sizes is as good as zero.
constexpr double kNoise = 1e-13;
// Amounts carry ten digits: a value that comes this close to zero beside
// the terms' sizes, without reaching it, is shown as the best estimate.
constexpr double kNearMiss = 1e-9;

// The flows CF0..CFn, each with its repeat count (at least 1) and the
// period its first repetition falls on. Flows of 0 are left out: their
// discount factor may be infinite.
class Flows {
public:
    // `extra` is added to CF0 at period 0 alone: a search for the rate at
    // which the value meets a target looks for a nil value of the flows
    // less the target.
    Flows(const Calculator& calc, int n, double extra = 0) {
        double period = 0;
        for (int j = 0; j <= n; ++j) {
            const double count = std::max(1, calc.Nj[j]);
            const double amount = calc.StoReg[j];
            if (j == 0 && extra != 0) {
                Add(amount + extra, 1, 0);
                Add(amount, count - 1, 1);
            } else {
                Add(amount, count, period);
            }
            period += count;
        }
    }

    bool Empty() const { return size == 0; }

    // Only amounts of both signs can have a value of nil at some rate.
    bool ChangeSign() const {
        bool pos = false, neg = false;
        for (int j = 0; j < size; ++j) {
            pos = pos || f[j].amount > 0;
            neg = neg || f[j].amount < 0;
        }
        return pos && neg;
    }

    // The sign of the value at rates near -100 % and at rates beyond all
    // bounds: that of the last flow, and that of the first.
    double SignNearLowest() const { return std::copysign(1.0, f[size - 1].amount); }
    double SignAtHighest() const { return std::copysign(1.0, f[0].amount); }

    // Net present value at r (a fraction above -1). Each flow's repetitions
    // are one geometric series, summed in closed form through expm1, so a
    // flow repeated 99 times costs what a single one does. +-infinity
    // beyond the double range, never NaN.
    double At(double r) const {
        const double L = std::log1p(r);
        double sum, magnitude;
        Sum(L, sum, magnitude);
        return std::isfinite(magnitude) ? sum : Scaled(L);
    }

    // The value at ln(1 + r) = L over the sum of the terms' sizes, in
    // [-1, 1]; its sign holds where the terms pass the double range or
    // sink below it.
    double Relative(double L) const {
        double sum, magnitude;
        Sum(L, sum, magnitude);
        if (std::isfinite(magnitude) && magnitude > 1e-280) return sum / magnitude;
        double top, total;
        return OverLargest(L, top, total) / total;
    }

    // The slope of the value over ln(1 + r) = L, where the terms are in
    // the double range: it is nil where the value touches zero.
    double Slope(double L) const {
        const double q = std::exp(-L);
        double sum = 0;
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
            double qp = std::exp(-fl.start * L), part = 0;
            for (double p = fl.start; p < fl.start + fl.count; ++p, qp *= q) part += p * qp;
            sum -= fl.amount * part;
        }
        return std::isfinite(sum) ? sum : NAN;
    }

    // Bounds on ln(1 + r) of every rate at which the value is nil: the
    // flows are the coefficients of a polynomial in 1 / (1 + r), and
    // Fujiwara's bound holds its roots in from either end.
    void Bounds(double& lo, double& hi) const {
        const Flow& first = f[0];
        const Flow& last = f[size - 1];
        const double p0 = first.start, d = last.start + last.count - 1;
        const double l0 = std::log(std::fabs(first.amount)), ld = std::log(std::fabs(last.amount));
        double up = 0, down = 0;
        // The largest of t / k for k in [kmin, kmax], k at least 1.
        auto most = [](double t, double kmin, double kmax) {
            kmin = std::max(1.0, kmin);
            if (kmax < kmin) return 0.0;
            return t / (t >= 0 ? kmin : kmax);
        };
        for (int j = 0; j < size; ++j) {
            const double s = f[j].start, e = s + f[j].count - 1, la = std::log(std::fabs(f[j].amount));
            up = std::max(up, most(la - l0, s - p0, e - p0));
            down = std::max(down, most(la - ld, d - e, d - s));
        }
        hi = std::log(2.0) + up;
        lo = -(std::log(2.0) + down);
    }

private:
    struct Flow {
        double amount;
        double count;
        double start;
    };
    static constexpr int kMost = 101;
    std::array<Flow, kMost> f{};
    int size = 0;

    void Add(double amount, double count, double start) {
        if (amount != 0 && count >= 1) f[size++] = {amount, count, start};
    }

    void Sum(double L, double& sum, double& magnitude) const {
        sum = 0, magnitude = 0;
        const double em1 = std::expm1(-L);
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
            const double series = fl.count == 1 ? 1 : L == 0 ? fl.count : std::expm1(-fl.count * L) / em1;
            const double term = fl.amount * std::exp(-fl.start * L) * series;
            sum += term;
            magnitude += std::fabs(term);
        }
    }

    // The sum of the terms, each over the largest one (whose size's
    // logarithm goes to `top`), with their sizes so summed in `total`: its
    // sign and relative size hold where the terms pass the double range or
    // sink below it.
    double OverLargest(double L, double& top, double& total) const {
        std::array<double, kMost> logs{};
        top = -INFINITY;
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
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
        total = 0;
        for (int j = 0; j < size; ++j) {
            const double t = std::exp(logs[j] - top);
            rel += std::copysign(t, f[j].amount);
            total += t;
        }
        return rel;
    }

    // The value where terms pass the double range: the sum taken relative
    // to the largest term, so the sign of the result is that of the
    // dominant terms; +-infinity when it is out of range.
    double Scaled(double L) const {
        double top, total;
        const double rel = OverLargest(L, top, total);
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

// The lowest rate in percent that a double tells from -100 %.
const double kLowestRate = std::nextafter(-100.0, 0.0);

double RateOf(double L) { return std::max(kLowestRate, 100 * std::expm1(L)); }
double LogOf(double x) { return std::log1p(x / 100); }

// Rates in percent at which the flows' value is nil: a change of sign, or
// a value that touches zero within the noise of its terms.
class RateSearch {
public:
    explicit RateSearch(const Flows& flows) : flows(flows) {}

    double At(double x) const { return flows.Relative(LogOf(x)); }

    // A rate next to x, where the steps from the guess ended: a change of
    // sign within a millionth of 1 + r, or a touching minimum there. NaN
    // when there is none.
    double Near(double x) {
        if (!(x > -100)) return NAN;
        const double gx = At(x);
        if (gx == 0) return x;
        const double L = LogOf(x);
        const double w = 1e-6 * std::max(1.0, std::fabs(L));
        const double lo = RateOf(L - w), hi = RateOf(L + w);
        const double glo = At(lo), ghi = At(hi);
        if (lo < x && SignChange(glo, gx)) return Bracketed(lo, glo, x, gx);
        if (hi > x && SignChange(gx, ghi)) return Bracketed(x, gx, hi, ghi);
        if (std::fabs(gx) > kNearMiss) return NAN;
        found.clear();
        Dip(L - w, L + w, std::copysign(1.0, gx));
        return found.empty() ? NAN : found.front();
    }

    // Every rate above -100 %, by a scan of ln(1 + r) between the bounds
    // of the roots, fine where rates are usual and coarser far out; each
    // change of sign is narrowed by Brent's method, each dip of |value|
    // looked into for a touching root. Gives the rate nearest the guess,
    // or NaN with `miss` set to the best estimate (NaN when there is none).
    double Nearest(double guess, double& miss) {
        double lo, hi;
        flows.Bounds(lo, hi);
        lo = std::max(lo, LogOf(kLowestRate));
        hi = std::min(hi, 700.0);
        struct Point {
            double L, x, g;
        };
        std::vector<Point> grid;
        for (double L = lo;; L += std::max(0.05, 0.02 * std::fabs(L))) {
            L = std::min(L, hi);
            const double x = RateOf(L);
            if (grid.empty() || x > grid.back().x) grid.push_back({L, x, At(x)});
            if (L >= hi) break;
        }
        found.clear();
        nearMiss = NAN, nearMissSize = INFINITY;
        struct Dent {
            int at;
            double size;
        };
        std::vector<Dent> dents;
        for (std::size_t k = 0; k < grid.size(); ++k) {
            const Point& p = grid[k];
            if (p.g == 0) {
                found.push_back(p.x);
                continue;
            }
            if (k + 1 < grid.size() && SignChange(p.g, grid[k + 1].g))
                found.push_back(Bracketed(p.x, p.g, grid[k + 1].x, grid[k + 1].g));
            if (k > 0 && k + 1 < grid.size()) {
                const Point &a = grid[k - 1], &b = grid[k + 1];
                const double m = std::fabs(p.g);
                if (m < std::fabs(a.g) && m <= std::fabs(b.g) && !SignChange(a.g, p.g) && !SignChange(p.g, b.g) &&
                    m < 0.25)
                    dents.push_back({static_cast<int>(k), m});
            }
        }
        // The deepest dents first; flows with many wiggles are looked into
        // as far as a bounded count.
        std::sort(dents.begin(), dents.end(), [](const Dent& a, const Dent& b) { return a.size < b.size; });
        if (dents.size() > 24) dents.resize(24);
        for (const Dent& d : dents)
            Dip(grid[d.at - 1].L, grid[d.at + 1].L, std::copysign(1.0, grid[d.at].g));
        // A root beyond a clipped end: the end itself is the best estimate.
        if (found.empty() && std::isnan(nearMiss)) {
            if (grid.back().g * flows.SignAtHighest() < 0) nearMiss = grid.back().x;
            else if (grid.front().g * flows.SignNearLowest() < 0) nearMiss = grid.front().x;
        }
        miss = nearMiss;
        // Nearest in percent; where a seed is too large to tell them apart
        // so, nearest in ln(1 + r).
        auto closer = [&](double a, double b) {
            const double da = std::fabs(a - guess), db = std::fabs(b - guess);
            if (da != db) return da < db;
            return std::fabs(LogOf(a) - LogOf(guess)) < std::fabs(LogOf(b) - LogOf(guess));
        };
        double best = NAN;
        for (double x : found)
            if (std::isnan(best) || closer(x, best)) best = x;
        return best;
    }

private:
    const Flows& flows;
    std::vector<double> found;
    double nearMiss = NAN, nearMissSize = INFINITY;

    double Bracketed(double a, double ga, double b, double gb) const {
        double root = std::fabs(ga) < std::fabs(gb) ? a : b;
        BrentRoot([this](double x) { return At(x); }, a, ga, b, gb, 400, root);
        return root;
    }

    // Looks for the least of |value| over ln(1 + r) in [a, b], where the
    // value has the sign s at both ends and below them in between: a place
    // of the other sign gives two roots, a value within the noise one.
    void Dip(double a, double b, double s) {
        auto h = [&](double L) { return s * At(RateOf(L)); };
        double least;
        const double L = GoldenMin(h, a, b, 0, least);
        const double x = RateOf(L);
        if (least < 0) {
            const double xa = RateOf(a), xb = RateOf(b), g = At(x);
            found.push_back(Bracketed(xa, At(xa), x, g));
            found.push_back(Bracketed(x, g, xb, At(xb)));
        } else if (least <= kNoise) {
            // The least lies where the slope is nil, which a root search
            // finds to the last digit where the minimum's is only half.
            const double sa = flows.Slope(a), sb = flows.Slope(b);
            double at = L;
            if (SignChange(sa, sb) && BrentRoot([this](double t) { return flows.Slope(t); }, a, sa, b, sb, 400, at) &&
                h(at) <= kNoise)
                found.push_back(RateOf(at));
            else
                found.push_back(x);
        } else if (least <= kNearMiss && least < nearMissSize) {
            nearMiss = x, nearMissSize = least;
        }
    }
};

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
    return ClampRange(Flows(C.Calc, n).At(r));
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
    // The flows less the target: their rate is where the value is nil.
    const Flows flows(C.Calc, n, -target);
    if (flows.Empty()) return fail(kAllZero, 0);
    // Amounts of one sign have a value of that sign at every rate.
    if (!flows.ChangeSign()) return fail(kOneSign, 0);
    RateSearch search(flows);

    // First the steps from the guess, on residuals rounded to 10 decimals:
    // among several rates, the one they reach is the answer.
    auto q10 = [this](double v) { return roundTo(v, 10); };
    auto residual = [&](double x) { return q10(-ClampRange(flows.At(x / 100))); };
    double x0 = q10(guess), y0 = residual(guess);
    double x1 = q10(guess + 1), y1 = residual(guess + 1);
    double x = x1, y = y1;
    bool stuck = false;  // no trial left between the lower end and -100 %
    for (int k = 0; k < G.maxIteration; ++k) {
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
        y = residual(x);
        if (x0 == x1 || y == 0) break;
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
    }
    // Those steps end on a 10-decimal grid: the rate itself lies next to it.
    double rate = stuck ? NAN : search.Near(x);
    // Where they reached none, every rate is looked for, and the one
    // nearest the guess taken.
    double miss = NAN;
    if (std::isnan(rate)) rate = search.Nearest(guess, miss);
    if (!std::isnan(rate)) {
        end = RateEnd::Solved;
        return rate;
    }
    if (!std::isnan(miss)) {
        end = RateEnd::Estimate;
        return fail(kBestEstimate, miss);
    }
    return fail(kNoRate, guess);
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
