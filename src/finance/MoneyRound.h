#pragma once
#include <optional>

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
    explicit MoneyRound(int decs);

    // x as written.
    double operator()(double x) const;
    // a x b x 10^k, from the written forms of a and b.
    double Product(double a, double b, int k) const;
    // num / den exactly; `approx` is its double value, used where the exact
    // forms do not fit.
    double Quotient(const ExactDecimal& num, const ExactDecimal& den, double approx) const;

private:
    // The rounding of approx when it lies clear of a tie.
    std::optional<double> Clear(double approx) const;

    int decs;
    double scale;
};

}  // namespace k7q
