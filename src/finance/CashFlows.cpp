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

// Amounts carry ten digits: a value that comes this close to zero beside
// the terms' sizes, without reaching it, is shown as the best estimate.
constexpr double kNearMiss = 1e-9;

// The lowest rate in percent that a double tells from -100 %.
const double kLowestRate = std::nextafter(-100.0, 0.0);

double RateOf(double L) { return std::max(kLowestRate, 100 * std::expm1(L)); }
double LogOf(double x) { return std::log1p(x / 100); }

// The flows CF0..CFn, each with its repeat count (at least 1) and the
// period its first repetition falls on. Flows of 0 are left out: their
// discount factor may be infinite.
class Flows {
public:
    Flows(const Calculator& calc, int n) {
        double period = 0;
        for (int j = 0; j <= n; ++j) {
            const double count = std::max(1, calc.Nj[j]);
            Add(calc.StoReg[j], count, period);
            period += count;
        }
    }

    bool Empty() const { return size == 0; }
    int Count() const { return size; }
    // Periods from the first flow to the end of the last.
    double Periods() const { return f[size - 1].start + f[size - 1].count; }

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
    double Relative(double L) const { return Weigh(L, true).g; }

    // The value at ln(1 + r) = L as the search weighs it: relative to the
    // sum of the terms' sizes, with the most its rounding can be off by
    // (alike relative), and the logarithms of the sums of the positive and
    // of the negative terms.
    struct Value {
        double L, g, noise, logPos, logNeg;
    };
    // Unless `quick`, a value that reads 0 only because the two sums are
    // alike to the last place is worked out precisely.
    Value Weigh(double L, bool quick = false) const {
        double pos, neg, weighted;
        // The sizes term(j) of the terms summed by sign, and their rounding.
        auto sums = [&](auto term) {
            pos = neg = weighted = 0;
            for (int j = 0; j < size; ++j) {
                const double t = term(j);
                (f[j].amount > 0 ? pos : neg) += t;
                weighted += t * Error(j, L);
            }
        };
        const double em1 = std::expm1(-L);
        sums([&](int j) { return TermSize(f[j], L, em1); });
        const double magnitude = pos + neg;
        if (std::isfinite(weighted) && magnitude > 1e-280) {
            double g = (pos - neg) / magnitude;
            if (g == 0 && !quick) {
                const double p = Precise(RateOf(L));
                if (!std::isnan(p)) g = p;
            }
            return {L, g, DBL_EPSILON * weighted / magnitude, std::log(pos), std::log(neg)};
        }
        // Terms beyond the double range: each taken over the largest.
        std::array<double, kMost> share{};
        double top;
        Shares(L, share, top);
        sums([&](int j) { return share[j]; });
        return {L, (pos - neg) / (pos + neg), DBL_EPSILON * weighted / (pos + neg), top + std::log(pos),
                top + std::log(neg)};
    }

    // Bounds on ln(1 + r) of every rate at which the value is nil: the
    // flows are the coefficients of a polynomial in 1 / (1 + r), and
    // Fujiwara's bound holds its roots in from either end.
    void Bounds(double& lo, double& hi) const {
        const Flow& first = f[0];
        const Flow& last = f[size - 1];
        const double p0 = first.start, d = last.start + last.count - 1;
        const double l0 = first.LnSize(), ld = last.LnSize();
        double up = 0, down = 0;
        // The largest of t / k for k in [kmin, kmax], k at least 1.
        auto most = [](double t, double kmin, double kmax) {
            kmin = std::max(1.0, kmin);
            if (kmax < kmin) return 0.0;
            return t / (t >= 0 ? kmin : kmax);
        };
        for (int j = 0; j < size; ++j) {
            const double s = f[j].start, e = s + f[j].count - 1, la = f[j].LnSize();
            up = std::max(up, most(la - l0, s - p0, e - p0));
            down = std::max(down, most(la - ld, d - e, d - s));
        }
        hi = std::log(2.0) + up;
        lo = -(std::log(2.0) + down);
    }

    // The periods between two flows of opposite signs (the places where
    // the amounts change sign), the largest first by the size of the terms
    // on either side at ln(1 + r) = L; at most `most` of them.
    std::vector<double> Cuts(double L, std::size_t most) const {
        std::array<double, kMost> big{}, left{}, right{};
        for (int j = 0; j < size; ++j)
            big[j] = f[j].LnSize() - L * (L > 0 ? f[j].start : f[j].start + f[j].count - 1);
        for (int j = 0; j < size; ++j) left[j] = std::max(big[j], j > 0 ? left[j - 1] : -INFINITY);
        for (int j = size - 1; j >= 0; --j) right[j] = std::max(big[j], j + 1 < size ? right[j + 1] : -INFINITY);
        struct Cut {
            double q, weight, near;
        };
        std::vector<Cut> cuts;
        for (int j = 0; j + 1 < size; ++j)
            if ((f[j].amount > 0) != (f[j + 1].amount > 0))
                cuts.push_back({(f[j].start + f[j].count - 1 + f[j + 1].start) / 2, std::min(left[j], right[j + 1]),
                                std::min(big[j], big[j + 1])});
        std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) {
            return a.weight != b.weight ? a.weight > b.weight : a.near > b.near;
        });
        std::vector<double> out;
        for (std::size_t k = 0; k < cuts.size() && k < most; ++k) out.push_back(cuts[k].q);
        return out;
    }

    // Whether D(L) = sum of a_p * m(p) * e^((q[k-1] - p) L) keeps one sign
    // over [La, Lb], where m(p) = (q[0] - p) .. (q[k-1] - p) (1 and q[0]
    // for k = 0). With k = 1 it is the slope of e^(q0 L) times the value, so
    // one sign there allows at most one root; with k = 2 at most two. Each
    // term moves one way over the step, so its ends bound it. `work`
    // counts the terms looked at.
    bool OneSign(double La, double Lb, const double* q, int k, long& work) const {
        const double shift = Shift(q, k), top = std::max(Top(La, shift), Top(Lb, shift));
        double posLo = 0, posHi = 0, negLo = 0, negHi = 0;
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
            work += static_cast<long>(fl.count);
            Walk wa(fl, La, shift, top), wb(fl, Lb, shift, top);
            for (double p = fl.start; p < fl.start + fl.count; ++p) {
                const double m = Multiplier(p, q, k);
                const double va = wa.Next() * std::fabs(m), vb = wb.Next() * std::fabs(m);
                if ((fl.amount > 0) == (m >= 0)) {
                    posLo += std::min(va, vb), posHi += std::max(va, vb);
                } else {
                    negLo += std::min(va, vb), negHi += std::max(va, vb);
                }
            }
        }
        // Sums of like terms: off by far less than this in their last places.
        constexpr double kSlack = 1e-9, kFloor = 1e-290;
        return posLo > negHi * (1 + kSlack) + kFloor || negLo > posHi * (1 + kSlack) + kFloor;
    }

    // The lowest order i in 0..2 at which e^(q L) times the value, G(L) =
    // sum of a_p e^((q - p) L), is proven to keep one sign over [La, Lb]
    // by its expansion about the middle: G^(i) there, less the rounding of
    // its sum, outweighs the next terms of the expansion with their own
    // rounding and the remainder, bounded by the largest |G^(J)| over the
    // step. The bounds shrink with the width to the power of the terms
    // kept, whatever the terms cancel. q is the weighted middle of the
    // periods, returned in `q`; -1 where no order is proven. `work` counts
    // the terms looked at.
    int Expansion(double La, double Lb, double& q, long& work) const {
        constexpr int kOrders = 12;
        const double m = La + (Lb - La) / 2;
        const double h = std::max(Lb - m, m - La) * (1 + 1e-12);
        // The weighted middle of the periods keeps |q - p| small where the
        // terms weigh.
        {
            std::array<double, kMost> w{};
            double topLog;
            Shares(m, w, topLog);
            double wsum = 0, psum = 0;
            for (int j = 0; j < size; ++j) {
                wsum += w[j];
                psum += w[j] * (f[j].start + (f[j].count - 1) / 2);
            }
            q = psum / wsum;
        }
        const double topM = Top(m, q), top = std::max(Top(La, q), Top(Lb, q));
        // Terms at the middle far below those at an end: the remainder
        // cannot be small.
        if (!(top - topM < 40)) return -1;
        const double lift = std::exp(top - topM);
        std::array<double, kOrders + 1> S{}, B{}, R{};
        double logMost = 0, terms = 0;
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
            work += static_cast<long>(fl.count) * (kOrders + 4);
            terms += fl.count;
            logMost = std::max(logMost, std::fabs(fl.LnSize()));
            Walk wm(fl, m, q, topM), wa(fl, La, q, top), wb(fl, Lb, q, top);
            const bool pos = fl.amount > 0;
            for (double p = fl.start; p < fl.start + fl.count; ++p) {
                const double d = q - p, vm = wm.Next(), ve = std::max(wa.Next(), wb.Next()) * lift;
                double pw = 1;
                for (int i = 0; i <= kOrders; ++i) {
                    const double t = vm * pw, u = std::fabs(t);
                    S[i] += pos ? t : -t;
                    B[i] += u;
                    R[i] += ve * std::fabs(pw);
                    pw *= d;
                }
            }
        }
        if (!(B[0] > 1e-280) || !std::isfinite(R[kOrders])) return -1;
        // Units of the last place each sum may be off by: the exponents'
        // rounding, the powers walked from one another, the multipliers and
        // the sum itself.
        const double units = 4 * (logMost + std::fabs(topM) + std::fabs(top) +
                                  (std::fabs(q) + Periods()) * std::max({std::fabs(La), std::fabs(Lb), 1.0}) + 1) +
                             256 + kOrders + terms;
        const double eps = units * DBL_EPSILON;
        // Terms that sank below the double range, beside the largest at 1.
        constexpr double kFloor = 1e-250;
        for (int i = 0; i <= 2; ++i) {
            const double lhs = std::fabs(S[i]) - eps * B[i] - kFloor;
            if (!(lhs > 0)) continue;
            // Truncated after order J - 1, the remainder at order J.
            double tail = 0, hk = 1, fact = 1;
            for (int J = i + 1; J <= kOrders; ++J) {
                hk *= h, fact *= J - i;
                const double rest = R[J] * (1 + eps) * hk / fact;
                if ((tail + rest) * (1 + 1e-9) < lhs) return i;
                tail += (std::fabs(S[J]) + eps * B[J]) * hk / fact;
                if (!(tail < lhs)) break;
            }
        }
        return -1;
    }

    // D(L) of OneSign, scaled by a positive factor: its sign is what counts.
    double Shifted(double L, const double* q, int k) const {
        const double shift = Shift(q, k), top = Top(L, shift);
        double sum = 0;
        for (int j = 0; j < size; ++j) {
            const Flow& fl = f[j];
            Walk w(fl, L, shift, top);
            double part = 0;
            for (double p = fl.start; p < fl.start + fl.count; ++p) part += w.Next() * Multiplier(p, q, k);
            sum += fl.amount > 0 ? part : -part;
        }
        return sum;
    }

    // The value at x percent over the sum of the terms' sizes, worked out
    // in double-double arithmetic by Horner's rule in 1 / (1 + r) (or in
    // 1 + r below 0 %, where that keeps the powers in range): good to far
    // more digits than the terms' own rounding leaves to At. NaN where the
    // powers pass the double range.
    double Precise(double x) const {
        const double q = x / 100;
        const DD w = Add(TwoSum(1, q), std::fma(-q, 100, x) / 100);
        const double v = 1 / w.hi;
        const DD inv = TwoSum(v, (std::fma(-v, w.hi, 1) - v * w.lo) / w.hi);
        const bool inW = inv.hi > 1;
        const DD by = inW ? w : inv;
        const double step = std::fabs(by.hi);
        DD sum{0, 0};
        double magnitude = 0;
        // Horner's rule over `count` periods of `amount` at once: the sum so
        // far times by^count, plus amount times 1 + by + .. + by^(count-1).
        auto run = [&](double amount, double count) {
            DD power{1, 0}, series{0, 0};
            Powers(by, count, power, series);
            sum = AddDD(Mul(sum, power), Mul(series, {amount, 0}));
            const double p = std::pow(step, count);
            magnitude = magnitude * p + std::fabs(amount) * (step == 1 ? count : (p - 1) / (step - 1));
        };
        // Every period in turn, the lowest last (in 1 / (1 + r)) or first.
        if (inW) {
            double next = 0;
            for (int j = 0; j < size; ++j) {
                if (next < f[j].start) run(0, f[j].start - next);
                run(f[j].amount, f[j].count);
                next = f[j].start + f[j].count;
            }
        } else {
            double next = f[size - 1].start + f[size - 1].count - 1;
            for (int j = size - 1; j >= 0; --j) {
                const double end = f[j].start + f[j].count - 1;
                if (next > end) run(0, next - end);
                run(f[j].amount, f[j].count);
                next = f[j].start - 1;
            }
            if (next >= 0) run(0, next + 1);
        }
        if (!std::isfinite(magnitude) || !std::isfinite(sum.hi) || magnitude < 1e-280) return NAN;
        return (sum.hi + sum.lo) / magnitude;
    }

    // What Precise may be off by, relative alike.
    double PreciseNoise() const {
        return 64 * Periods() * DBL_EPSILON * DBL_EPSILON;
    }

private:
    struct DD {
        double hi, lo;
    };
    static DD TwoSum(double a, double b) {
        const double s = a + b, bb = s - a;
        return {s, (a - (s - bb)) + (b - bb)};
    }
    static DD Add(DD a, double b) {
        const DD s = TwoSum(a.hi, b);
        return TwoSum(s.hi, s.lo + a.lo);
    }
    static DD Mul(DD a, DD b) {
        const double p = a.hi * b.hi;
        return TwoSum(p, std::fma(a.hi, b.hi, -p) + a.hi * b.lo + a.lo * b.hi);
    }
    // x^n and 1 + x + .. + x^(n-1), by the bits of n (a whole number >= 1).
    static void Powers(DD x, double n, DD& power, DD& series) {
        const long m = static_cast<long>(n);
        int bit = 0;
        while ((m >> (bit + 1)) != 0) ++bit;
        power = x, series = {1, 0};  // x^k and the series of k terms, k = 1
        for (--bit; bit >= 0; --bit) {
            series = Mul(series, Add(power, 1));  // 2k terms
            power = Mul(power, power);
            if ((m >> bit) & 1) {
                series = AddDD(series, power);  // 2k + 1 terms
                power = Mul(power, x);
            }
        }
    }
    static DD AddDD(DD a, DD b) {
        const DD s = TwoSum(a.hi, b.hi);
        return TwoSum(s.hi, s.lo + a.lo + b.lo);
    }

    struct Flow {
        double amount;
        double count;
        double start;
        // ln |amount|, worked out when first asked for: the scan takes its
        // terms from it over and over, the steps from the guess never.
        mutable double lnSize = NAN;
        double LnSize() const {
            if (std::isnan(lnSize)) lnSize = std::log(std::fabs(amount));
            return lnSize;
        }
    };
    static constexpr int kMost = 101;
    std::array<Flow, kMost> f{};
    int size = 0;

    void Add(double amount, double count, double start) {
        if (amount != 0 && count >= 1) f[size++] = {amount, count, start};
    }

    // How many units of the last place a term at ln(1 + r) = L may be off
    // by: its powers take the rounding of L times the periods, and the sum
    // adds one unit a term.
    double Error(int j, double L) const {
        return 2 * ((f[j].start + f[j].count + 1) * std::fabs(L) + size + 8);
    }

    // The power of e^L that OneSign and Shifted take their terms by.
    static double Shift(const double* q, int k) { return q[k == 0 ? 0 : k - 1]; }
    // (q[0] - p) .. (q[k-1] - p): 1 for k = 0.
    static double Multiplier(double p, const double* q, int k) {
        double m = 1;
        for (int i = 0; i < k; ++i) m *= q[i] - p;
        return m;
    }
    // The logarithm of the largest |a| e^((shift - p) L) over every period p
    // of every flow, which each term is taken over.
    double Top(double L, double shift) const {
        double top = -INFINITY;
        for (int j = 0; j < size; ++j) {
            const double la = f[j].LnSize(), e = f[j].start + f[j].count - 1;
            top = std::max({top, la + (shift - f[j].start) * L, la + (shift - e) * L});
        }
        return top;
    }

    // |a| e^((shift - p) L - top) for p = start, start + 1, ..: each power
    // from the one before, taken afresh from e^x often enough that a first
    // one that sank below the double range comes back before it counts.
    class Walk {
    public:
        Walk(const Flow& fl, double L, double shift, double top)
            : base(fl.LnSize() + shift * L - top), L(L), ratio(std::exp(-L)), p(fl.start),
              every(static_cast<int>(std::clamp(16 / std::max(std::fabs(L), 1e-9), 1.0, 64.0))) {}
        double Next() {
            if (left == 0) {
                value = std::exp(base - p * L);
                left = every;
            }
            const double v = value;
            value *= ratio;
            --left;
            ++p;
            return v;
        }

    private:
        double base, L, ratio, p;
        int every, left = 0;
        double value = 0;
    };

    // The size of a flow's terms summed at ln(1 + r) = L, em1 = e^-L - 1:
    // its repetitions are one geometric series, in closed form.
    static double TermSize(const Flow& fl, double L, double em1) {
        const double series = fl.count == 1 ? 1 : L == 0 ? fl.count : std::expm1(-fl.count * L) / em1;
        return std::fabs(fl.amount) * std::exp(-fl.start * L) * series;
    }

    void Sum(double L, double& sum, double& magnitude) const {
        sum = 0, magnitude = 0;
        const double em1 = std::expm1(-L);
        for (int j = 0; j < size; ++j) {
            const double term = std::copysign(TermSize(f[j], L, em1), f[j].amount);
            sum += term;
            magnitude += std::fabs(term);
        }
    }

    // Each term's size over the largest, and the logarithm of the largest
    // in `top`: in range however far the terms pass the double range.
    void Shares(double L, std::array<double, kMost>& share, double& top) const {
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
            share[j] = fl.LnSize() - fl.start * L + lnSeries;
            top = std::max(top, share[j]);
        }
        for (int j = 0; j < size; ++j) share[j] = std::exp(share[j] - top);
    }

    // The value where terms pass the double range: the sum taken relative
    // to the largest term, so the sign of the result is that of the
    // dominant terms; +-infinity when it is out of range.
    double Scaled(double L) const {
        std::array<double, kMost> share{};
        double top;
        Shares(L, share, top);
        double rel = 0;
        for (int j = 0; j < size; ++j) rel += std::copysign(share[j], f[j].amount);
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

// Rates in percent at which the flows' value is nil: where it changes
// sign, or where it touches zero within the rounding of its terms. A dip
// that stays above that is no rate.
class RateSearch {
public:
    RateSearch(const Flows& flows, long workLimit) : flows(flows), workLimit(workLimit) {}

    // Whether a step was left unsettled when the work ran out; `open` is
    // then the end of such a step nearest zero.
    bool CutShort(double& open) const {
        open = cutAt;
        return cutShort;
    }

    double At(double x) const { return flows.Relative(LogOf(x)); }

    // A rate next to x, where the steps from the guess ended: a change of
    // sign within a millionth of 1 + r, or a touching minimum there. NaN
    // when there is none.
    double Near(double x) {
        if (!(x > -100)) return NAN;
        const double L = LogOf(x);
        const double gx = flows.Weigh(L).g;
        if (gx == 0) return x;
        const double w = 1e-6 * std::max(1.0, std::fabs(L));
        const double lo = RateOf(L - w), hi = RateOf(L + w);
        const double glo = At(lo), ghi = At(hi);
        if (lo < x && SignChange(glo, gx)) return Bracketed(lo, glo, x, gx);
        if (hi > x && SignChange(gx, ghi)) return Bracketed(x, gx, hi, ghi);
        if (std::fabs(gx) > kNearMiss) return NAN;
        found.clear();
        Step(flows.Weigh(L - w), flows.Weigh(L + w));
        double best = NAN;
        for (double r : found)
            if (std::isnan(best) || std::fabs(r - x) < std::fabs(best - x)) best = r;
        return best;
    }

    // Every rate above -100 %, by a scan of ln(1 + r) between the bounds
    // of the roots, fine where rates are usual and coarser far out. Each
    // change of sign is narrowed by Brent's method; a step whose ends have
    // one sign is split until the flows show it holds no root, or one
    // root, or two about one extreme of the value. Gives the rate nearest
    // the guess, or NaN with `miss` set to the best estimate (NaN when
    // there is none).
    double Nearest(double guess, double& miss) {
        double lo, hi;
        flows.Bounds(lo, hi);
        lo = std::max(lo, LogOf(kLowestRate));
        hi = std::min(hi, 700.0);
        std::vector<Flows::Value> grid;
        double last = -INFINITY;
        for (double L = lo;; L += std::max(0.05, 0.02 * std::fabs(L))) {
            L = std::min(L, hi);
            const double x = RateOf(L);
            if (x > last) grid.push_back(flows.Weigh(L)), last = x;
            if (L >= hi) break;
        }
        found.clear();
        nearMiss = NAN, nearMissSize = INFINITY;
        for (std::size_t k = 0; k < grid.size(); ++k) {
            if (grid[k].g == 0) found.push_back(RateOf(grid[k].L));
            if (k + 1 < grid.size()) Step(grid[k], grid[k + 1]);
        }
        // A root beyond a clipped end: the end itself is the best estimate.
        if (found.empty() && std::isnan(nearMiss)) {
            if (grid.back().g * flows.SignAtHighest() < 0) nearMiss = RateOf(grid.back().L);
            else if (grid.front().g * flows.SignNearLowest() < 0) nearMiss = RateOf(grid.front().L);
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
    using Value = Flows::Value;

    // The precise value at x percent, its cost counted with the work.
    double Precise(double x) {
        work += 64L * flows.Count();
        return flows.Precise(x);
    }

    const Flows& flows;
    std::vector<double> found;
    double nearMiss = NAN, nearMissSize = INFINITY;
    // Terms looked at while settling steps, and the most allowed.
    long workLimit;
    long work = 0;
    bool cutShort = false;
    double cutAt = NAN, cutSize = INFINITY;

    double Bracketed(double a, double ga, double b, double gb) {
        double root = std::fabs(ga) < std::fabs(gb) ? a : b;
        BrentRoot([this](double x) { return At(x); }, a, ga, b, gb, 400, root);
        return Polished(root, a, b);
    }

    // A root between two places of ln(1 + r) with values of opposite signs.
    double Between(const Value& a, const Value& b) {
        double L = std::fabs(a.g) < std::fabs(b.g) ? a.L : b.L;
        BrentRoot([this](double t) { return flows.Relative(t); }, a.L, a.g, b.L, b.g, 400, L);
        return Polished(RateOf(L), RateOf(a.L), RateOf(b.L));
    }

    // Where the value is so flat about a root that the rounding of its
    // terms hides which side of it a rate lies on, the root found in the
    // bracket [a, b] is found again from the precise value. Where that
    // shows no change of sign, the bottom of the dip is weighed as a
    // touch: NaN where it is no root.
    double Polished(double x, double a, double b) {
        const double L = LogOf(x), t = 1e-10 * std::max(1.0, std::fabs(L));
        const Value lo = flows.Weigh(L - t), hi = flows.Weigh(L + t);
        if (SignChange(lo.g, hi.g) && std::fabs(lo.g) > 4 * lo.noise && std::fabs(hi.g) > 4 * hi.noise) return x;
        auto precise = [this](double r) { return Precise(r); };
        const double pa = precise(a), pb = precise(b);
        if (!SignChange(pa, pb)) return Touched(x);
        double root = x;
        BrentRoot(precise, a, pa, b, pb, 400, root);
        return root;
    }

    // A root x where the value is flat, found on values whose rounding
    // hides where it lies: found again on the precise value about x, at
    // the nearest change of sign, or, where it only touches zero, at the
    // bottom of the dip (a golden-section search once both sides of x are
    // higher by more than the precise value's rounding).
    double Refined(double x, bool& crossed) {
        crossed = false;
        auto precise = [this](double r) { return Precise(r); };
        auto inL = [this](double L) { return std::fabs(Precise(RateOf(L))); };
        const double px = Precise(x);
        if (std::isnan(px) || px == 0) return x;
        const double L = LogOf(x), scale = std::max(1.0, std::fabs(L)), least = 4 * DBL_EPSILON * scale;
        const double margin = 8 * flows.PreciseNoise();
        double t = least;
        for (;; t *= 4) {
            if (t > 1e-3 * scale) return x;
            const double a = RateOf(L - t), b = RateOf(L + t), pa = Precise(a), pb = Precise(b);
            if (SignChange(pa, px) || SignChange(px, pb)) {
                crossed = true;
                const bool below = SignChange(pa, px);
                double root = x;
                BrentRoot(precise, below ? a : x, below ? pa : px, below ? x : b, below ? px : pb, 400, root);
                return root;
            }
            if (std::fabs(pa) > std::fabs(px) + margin && std::fabs(pb) > std::fabs(px) + margin) break;
        }
        constexpr double kGolden = 0.6180339887498949;
        double lo = L - t, hi = L + t;
        double u = hi - kGolden * (hi - lo), w = lo + kGolden * (hi - lo);
        double pu = inL(u), pw = inL(w);
        for (int pass = 0; pass < 200 && hi - lo > least; ++pass) {
            if (pu < pw) {
                hi = w, w = u, pw = pu;
                u = hi - kGolden * (hi - lo), pu = inL(u);
            } else {
                lo = u, u = w, pu = pw;
                w = lo + kGolden * (hi - lo), pw = inL(w);
            }
        }
        const double bottom = RateOf(pu < pw ? u : w);
        return std::fabs(Precise(bottom)) < std::fabs(px) ? bottom : x;
    }

    // The roots in one step of the scan (the ends' own zeros aside).
    void Step(const Value& a, const Value& b) {
        if (SignChange(a.g, b.g)) Found(Bracketed(RateOf(a.L), a.g, RateOf(b.L), b.g));
        else if (a.g != 0 && b.g != 0) Settle(a, b);
    }

    // The roots in [a, b], where the value has one sign at both ends.
    void Settle(const Value& a, const Value& b) {
        if (work > workLimit) {
            cutShort = true;
            for (const Value* v : {&a, &b})
                if (std::fabs(v->g) < cutSize) cutAt = RateOf(v->L), cutSize = std::fabs(v->g);
            return;
        }
        // The terms of one sign outweigh the others all over the step:
        // every term shrinks as the rate grows.
        constexpr double kSlack = 1e-9;
        if (b.logPos > a.logNeg + kSlack || b.logNeg > a.logPos + kSlack) return;
        const double mid = (a.L + b.L) / 2;
        const std::vector<double> cuts = flows.Cuts(mid, 4);
        // e^(q L) times the value, for q between two flows of opposite
        // signs, has the same roots; where its slope keeps one sign there
        // is none between ends of one sign.
        for (double q : cuts)
            if (flows.OneSign(a.L, b.L, &q, 1, work)) return;
        // Where terms cancel, the expansion about the middle shows it: no
        // root where the value or its slope keeps one sign, and one
        // extreme at most where the slope's slope does.
        double q;
        const int order = flows.Expansion(a.L, b.L, q, work);
        if (order == 0 || order == 1) return;
        if (order == 2) {
            Extreme(a, b, q);
            return;
        }
        // Where the slope's slope keeps one sign, the value has one
        // extreme at most: the roots are there or nowhere.
        for (std::size_t i = 0; i < cuts.size(); ++i)
            for (std::size_t j = i + 1; j < cuts.size(); ++j) {
                const double q[2] = {std::min(cuts[i], cuts[j]), std::max(cuts[i], cuts[j])};
                if (flows.OneSign(a.L, b.L, q, 2, work)) {
                    Extreme(a, b, q[0]);
                    return;
                }
            }
        if (!(b.L - a.L > 1e-13 * std::max(1.0, std::fabs(mid)))) {
            Touch(std::fabs(a.g) < std::fabs(b.g) ? a : b);
            return;
        }
        const Value m = flows.Weigh(mid);
        if (!Split(a, m, b)) {
            Settle(a, m);
            Settle(m, b);
        }
    }

    // The roots about m inside [a, b], whose ends have one sign: m itself,
    // or one on either side where m has the other sign. False where m has
    // the ends' sign, and the question is still open.
    bool Split(const Value& a, const Value& m, const Value& b) {
        if (m.g == 0) {
            found.push_back(RateOf(m.L));
        } else if (SignChange(a.g, m.g)) {
            Found(Between(a, m));
            Found(Between(m, b));
        } else {
            return false;
        }
        return true;
    }

    // [a, b] holds one extreme of e^(q L) times the value at most: where
    // its slope is nil. Two roots about it, one touching root, or none.
    void Extreme(const Value& a, const Value& b, double q) {
        auto slope = [&](double L) {
            work += static_cast<long>(flows.Periods());
            return flows.Shifted(L, &q, 1);
        };
        const double sa = slope(a.L), sb = slope(b.L);
        if (!SignChange(sa, sb)) {
            // The extreme at an end, or none: the end nearer zero is looked at.
            Touch(std::fabs(a.g) < std::fabs(b.g) ? a : b);
            return;
        }
        double L = (a.L + b.L) / 2;
        BrentRoot(slope, a.L, sa, b.L, sb, 400, L);
        const Value e = flows.Weigh(L);
        if (!Split(a, e, b)) Touch(e);
    }

    // A value of one sign around v: a root only where it is within its
    // rounding of zero, else a best estimate where it comes close. The
    // precise value leaves little rounding beside that of the rate itself,
    // which the values one unit in its last place away show.
    void Touch(const Value& v) {
        const double x = RateOf(v.L), size = std::fabs(v.g);
        if (!std::isnan(Precise(x))) {
            // Near zero, the bottom of the dip (or a change of sign by it)
            // is what is weighed.
            Found(Touched(x, size <= kNearMiss + v.noise));
        } else if (size <= v.noise) {
            found.push_back(x);
        } else if (size <= kNearMiss && size < nearMissSize) {
            nearMiss = x, nearMissSize = size;
        }
    }

    // x, or the bottom of its dip found again on the precise value
    // (`refine`), where it is a root: the precise value is nil there,
    // changes sign within a unit of its last place or is within its
    // rounding of zero. Else NaN, and x a near miss where it comes close.
    double Touched(double x, bool refine = true) {
        bool crossed = false;
        if (refine) x = Refined(x, crossed);
        const double p = Precise(x);
        if (crossed || p == 0) return x;
        const double up = Precise(std::nextafter(x, INFINITY));
        const double down = x > kLowestRate ? Precise(std::nextafter(x, -INFINITY)) : p;
        if (SignChange(p, up) || SignChange(p, down)) return x;
        const double size = std::fabs(p);
        if (size <= flows.PreciseNoise() + std::max(std::fabs(up - p), std::fabs(down - p))) return x;
        if (size <= kNearMiss && size < nearMissSize) nearMiss = x, nearMissSize = size;
        return NAN;
    }

    void Found(double x) {
        if (!std::isnan(x)) found.push_back(x);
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

double Global_Methods::cfloRateFor(double guess, RateEnd& end) {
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
    if (flows.Empty()) return fail(kAllZero, 0);
    // Amounts of one sign have a value of that sign at every rate.
    if (!flows.ChangeSign()) return fail(kOneSign, 0);
    RateSearch search(flows, rateWorkLimit);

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
    // Work ran out with steps unsettled: a rate there may be nearer the
    // guess, or the only one; what was found is no more than an estimate.
    double open;
    if (search.CutShort(open)) {
        end = RateEnd::Estimate;
        return fail(kBestEstimate, !std::isnan(rate) ? rate : !std::isnan(miss) ? miss : open);
    }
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
    const double r = M.cfloRateFor(0, end);
    if (end == Global_Methods::RateEnd::Failed) return;
    if (bLift && !S.bALG) LiftStack();
    Stk[1] = r;
    Fin.xI = r;
    EndOfEditing();
    PrintX("[ IRR ] =");
}

}  // namespace k7q
