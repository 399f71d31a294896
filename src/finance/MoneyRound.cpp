#include "finance/MoneyRound.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/format_digits.h"

namespace k7q {

namespace {

__extension__ using U128 = unsigned __int128;
constexpr U128 kMax = std::numeric_limits<U128>::max();

// m x 10^k, or false when it does not fit.
bool TimesPow10(U128& m, int k) {
    for (int i = 0; i < k; ++i) {
        if (m > kMax / 10) return false;
        m *= 10;
    }
    return true;
}

// The decimal digits of k ("0" for 0); returns their count (at most 39).
int Digits(U128 k, char* out) {
    int n = 0;
    do {
        out[n++] = static_cast<char>('0' + static_cast<int>(k % 10));
        k /= 10;
    } while (k != 0);
    std::reverse(out, out + n);
    return n;
}

}  // namespace

ExactDecimal::ExactDecimal(Mantissa m, int e, bool neg, bool fits) : m(m), e(e), neg(neg), fits(fits) {}

ExactDecimal ExactDecimal::Normalized(Mantissa m, int e, bool neg) {
    if (m == 0) return ExactDecimal(0, 0, false, true);
    while (m % 10 == 0) {
        m /= 10;
        ++e;
    }
    return ExactDecimal(m, e, neg, true);
}

ExactDecimal ExactDecimal::Of(double x) {
    if (!std::isfinite(x)) return NotFitting();
    if (x == 0) return ExactDecimal();
    const fmt::SigDigits s = fmt::ShortestSig(std::fabs(x));
    Mantissa m = 0;
    for (int i = 0; i < s.n; ++i) m = m * 10 + static_cast<unsigned>(s.d[i] - '0');
    return Normalized(m, s.exp - (s.n - 1), x < 0);
}

double ExactDecimal::Value() const {
    if (!fits) return NAN;
    char buf[64];
    int n = Digits(m, buf);
    buf[n++] = 'e';
    const char* end = std::to_chars(buf + n, buf + sizeof buf, e).ptr;
    double v = 0;
    std::from_chars(buf, end, v);
    return neg ? -v : v;
}

ExactDecimal ExactDecimal::operator+(const ExactDecimal& b) const {
    if (!fits || !b.fits) return NotFitting();
    if (m == 0) return b;
    if (b.m == 0) return *this;
    // Both on the smaller exponent.
    U128 x = m, y = b.m;
    const int lo = std::min(e, b.e);
    if (!TimesPow10(x, e - lo) || !TimesPow10(y, b.e - lo)) return NotFitting();
    if (neg == b.neg) {
        if (x > kMax - y) return NotFitting();
        return Normalized(x + y, lo, neg);
    }
    return x >= y ? Normalized(x - y, lo, neg) : Normalized(y - x, lo, b.neg);
}

ExactDecimal ExactDecimal::operator-(const ExactDecimal& b) const {
    ExactDecimal minus = b;
    minus.neg = b.m != 0 && !b.neg;  // no -0
    return *this + minus;
}

ExactDecimal ExactDecimal::operator*(const ExactDecimal& b) const {
    if (!fits || !b.fits) return NotFitting();
    U128 p = 0;
    if (__builtin_mul_overflow(m, b.m, &p)) return NotFitting();
    return Normalized(p, e + b.e, neg != b.neg);
}

ExactDecimal ExactDecimal::Scaled(int k) const {
    ExactDecimal r = *this;
    if (r.m != 0) r.e += k;
    return r;
}

std::optional<double> RoundQuotient(const ExactDecimal& num, const ExactDecimal& den, int decs) {
    if (!num.fits || !den.fits || den.m == 0) return std::nullopt;
    if (num.m == 0) return 0.0;
    // K = floor(|num / den| x 10^(decs + 1)): the shown digits and the first
    // dropped one, which alone decides a rounding half away from zero.
    const int t = num.e - den.e + decs + 1;
    U128 K = 0;
    if (t >= 0) {
        // Long division, one decimal at a time, so that no product of the
        // numerator with a power of ten has to fit.
        K = num.m / den.m;
        U128 r = num.m % den.m;
        for (int i = 0; i < t; ++i) {
            if (K > kMax / 10 || r > kMax / 10) return std::nullopt;
            r *= 10;
            K = K * 10 + r / den.m;
            r %= den.m;
        }
    } else {
        U128 d = den.m;
        // A divisor past the 38 digits exceeds the numerator: K is 0.
        K = TimesPow10(d, -t) ? num.m / d : 0;
    }
    char digits[48];
    const int n = Digits(K, digits);
    fmt::FixedDigits f;
    fmt::RoundDigits(digits, n, n - 1 - (decs + 1), decs, f);
    const double r = fmt::ReadFixed(f);
    return (num.neg != den.neg && r != 0) ? -r : r;
}

double MoneyRound::Written(double x) const { return fmt::RoundAsWritten(x, decs); }

double MoneyRound::ExactPercent(double a, double rate, double approx) const {
    return Quotient(ExactDecimal::Of(a) * ExactDecimal::Of(rate), ExactDecimal::Of(100), approx);
}

double MoneyRound::Quotient(const ExactDecimal& num, const ExactDecimal& den, double approx) const {
    if (const double r = Clear(approx); r == r) return r;
    if (const auto r = RoundQuotient(num, den, decs)) return *r;
    return fmt::RoundAsWritten(approx, decs);
}

}  // namespace k7q
