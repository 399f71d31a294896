#pragma once
#include <cmath>
#include <optional>
#include <utility>

namespace k7q {

// A decimal m x 10^e held exactly: the written form of a double (its
// shortest round-trip digits), and sums and products of such forms. A result
// that no longer fits in 38 digits is marked as not fitting, and so is
// everything computed from it.
class ExactDecimal {
public:
    ExactDecimal() = default;
    static ExactDecimal Of(double x);  // x as its number text writes it
    bool Fits() const { return fits; }
    double Value() const;  // the nearest double; NaN when it does not fit

    ExactDecimal operator+(const ExactDecimal& b) const;
    ExactDecimal operator-(const ExactDecimal& b) const;
    ExactDecimal operator*(const ExactDecimal& b) const;
    ExactDecimal Scaled(int k) const;  // times 10^k

    // num / den rounded to `decs` decimals half away from zero, exactly; no
    // value when either does not fit, den is 0, or the quotient is too large
    // to carry its decimals.
    friend std::optional<double> RoundQuotient(const ExactDecimal& num, const ExactDecimal& den, int decs);

private:
    __extension__ using Mantissa = unsigned __int128;
    ExactDecimal(Mantissa m, int e, bool neg, bool fits);
    static ExactDecimal Normalized(Mantissa m, int e, bool neg);
    static ExactDecimal NotFitting() { return ExactDecimal(0, 0, false, false); }

    Mantissa m = 0;
    int e = 0;
    bool neg = false;
    bool fits = true;
};

// The rounding of money amounts (amortization, depreciation): to the shown
// decimals, half away from zero on the amount as written, the way the display
// and RND round. An amount that lies clear of a tie in its double form is
// rounded at once; one near a tie is settled on its exact decimal form.
class MoneyRound {
public:
    explicit MoneyRound(int decs) : decs(decs), scale(std::pow(10.0, decs)) {}

    // x as written.
    double operator()(double x) const {
        const double r = Clear(x);
        return r == r ? r : Written(x);
    }
    // rate percent of a, from the written forms of both.
    double Percent(double a, double rate) const {
        const double approx = a * (rate * 0.01);
        const double r = Clear(approx);
        return r == r ? r : ExactPercent(a, rate, approx);
    }
    // A quotient whose double value is approx; `exact` gives its numerator
    // and denominator as exact decimals, asked for only near a tie. Where
    // they do not fit, approx is rounded as written.
    template <class Exact>
    double Quotient(double approx, Exact exact) const {
        const double r = Clear(approx);
        if (r == r) return r;
        const auto [num, den] = exact();
        return Settle(num, den, approx);
    }

private:
    // The rounding of approx when it lies clear of a tie, else NaN: the
    // double is within a few parts in 1e16 of the exact amount, far inside
    // the margin.
    double Clear(double approx) const {
        const double y = std::fabs(approx) * scale;
        const double fl = std::floor(y);
        if (!(y < 1e9) || std::fabs(y - fl - 0.5) <= 1e-5) return NAN;
        const double r = (y - fl > 0.5 ? fl + 1 : fl) / scale;
        return (approx < 0 && r != 0) ? -r : r;
    }
    double Written(double x) const;
    double ExactPercent(double a, double rate, double approx) const;
    double Settle(const ExactDecimal& num, const ExactDecimal& den, double approx) const;

    int decs;
    double scale;
};

}  // namespace k7q
