#include "finance/MoneyRound.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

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
// Worked in 64-bit halves: 128-bit division is slow.
int Digits(U128 k, char* out) {
    constexpr std::uint64_t kTen19 = 10000000000000000000ull;
    if (k <= std::numeric_limits<std::uint64_t>::max())
        return static_cast<int>(std::to_chars(out, out + 40, static_cast<std::uint64_t>(k)).ptr - out);
    const int n = Digits(k / kTen19, out);
    const auto low = static_cast<std::uint64_t>(k % kTen19);
    char buf[20];
    const int m = static_cast<int>(std::to_chars(buf, buf + sizeof buf, low).ptr - buf);
    std::fill(out + n, out + n + 19 - m, '0');
    std::copy(buf, buf + m, out + n + 19 - m);
    return n + 19;
}

}  // namespace

ExactDecimal::ExactDecimal(Mantissa m, int e, bool neg, bool fits) : m(m), e(e), neg(neg), fits(fits) {}

ExactDecimal ExactDecimal::Normalized(Mantissa m, int e, bool neg) {
    if (m == 0) return ExactDecimal(0, 0, false, true);
    while (m > std::numeric_limits<std::uint64_t>::max() && m % 10 == 0) {
        m /= 10;
        ++e;
    }
    if (m <= std::numeric_limits<std::uint64_t>::max()) {
        auto small = static_cast<std::uint64_t>(m);
        while (small % 10 == 0) {
            small /= 10;
            ++e;
        }
        m = small;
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
    const int n = Digits(m, buf);
    buf[n] = 'e';
    const char* end = std::to_chars(buf + n + 1, buf + sizeof buf, e).ptr;
    double v = 0;
    // Past the double range: infinity above it, 0 below.
    if (std::from_chars(buf, end, v).ec == std::errc::result_out_of_range) v = n + e > 0 ? INFINITY : 0;
    return neg && v != 0 ? -v : v;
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
    return Settle(ExactDecimal::Of(a) * ExactDecimal::Of(rate), ExactDecimal::Of(100), approx);
}

double MoneyRound::Settle(const ExactDecimal& num, const ExactDecimal& den, double approx) const {
    if (const auto r = RoundQuotient(num, den, decs)) return *r;
    return fmt::RoundAsWritten(approx, decs);
}

}  // namespace k7q
