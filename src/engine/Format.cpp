#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/Core.h"
#include "engine/format_digits.h"

namespace k7q {

namespace fmt {
namespace {

// True when a > 0 lies exactly halfway between two neighbouring multiples
// of 10^k. Writing a = m * 2^e with m odd, that holds exactly when e = k - 1
// and, for k > 0, 5^k divides m (the tie is (2j + 1) * 10^k / 2).
bool IsTie(double a, int k) {
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    if (m == 0) return false;
    const int tz = std::countr_zero(m);
    m >>= tz;
    e += tz;
    if (e != k - 1) return false;
    if (k <= 0) return true;
    if (k > 22) return false;  // 5^23 exceeds any 53-bit mantissa
    std::uint64_t p5 = 1;
    for (int i = 0; i < k; ++i) p5 *= 5;
    return m % p5 == 0;
}

// Adds one unit in the last place of the digit run [d, d + n); returns true
// when the carry runs out of the front (the digits are then all zeros).
bool Increment(char* d, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (d[i] != '9') {
            ++d[i];
            return false;
        }
        d[i] = '0';
    }
    return true;
}

}  // namespace

// Parses to_chars' scientific output "d[.ddd]e±xx" into digits and exponent.
void ParseSci(const char* p, const char* end, SigDigits& s) {
    s.n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') s.d[s.n++] = *p;
    ++p;  // 'e'
    const bool neg = *p == '-';
    ++p;
    int e = 0;
    for (; p < end; ++p) e = e * 10 + (*p - '0');
    s.exp = neg ? -e : e;
}

SigDigits RoundSig(double a, int sig) {
    SigDigits s{};
    if (a == 0) {
        std::memset(s.d, '0', static_cast<std::size_t>(sig));
        s.n = sig;
        s.exp = 0;
        return s;
    }
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1);
    ParseSci(buf, r.ptr, s);
    // to_chars breaks exact ties to even; ours go away from zero. With one
    // digit more an exact tie is written exactly, ending in 5. (A tie whose
    // rounding carried into a new leading digit was rounded up already.)
    if (IsTie(a, s.exp - (sig - 1))) {
        r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig);
        ParseSci(buf, r.ptr, s);
        s.n = sig;
        if (Increment(s.d, sig)) {
            s.d[0] = '1';
            ++s.exp;
        }
    }
    return s;
}

namespace {
void ParseFixed(const char* p, const char* end, FixedDigits& f) {
    int n = 0;
    f.nInt = 0;
    for (; p < end; ++p) {
        if (*p == '.') {
            f.nInt = n;
            continue;
        }
        f.d[n++] = *p;
    }
    if (f.nInt == 0) f.nInt = n;  // no decimal point written
    f.nDec = n - f.nInt;
}
}  // namespace

void RoundFixed(double a, int decs, FixedDigits& f) {
    char buf[sizeof f.d + 2];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, decs);
    ParseFixed(buf, r.ptr, f);
    if (a != 0 && IsTie(a, -decs)) {
        r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, decs + 1);
        ParseFixed(buf, r.ptr, f);
        f.nDec = decs;
        if (Increment(f.d, f.nInt + decs)) {
            std::memmove(f.d + 1, f.d, static_cast<std::size_t>(f.nInt + decs));
            f.d[0] = '1';
            ++f.nInt;
        }
    }
}

SigDigits ShortestSig(double a) {
    SigDigits s{};
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    ParseSci(buf, r.ptr, s);
    return s;
}

SigDigits ShortestSig(double a, int sig) {
    SigDigits s = ShortestSig(a);
    if (s.n > sig) {
        const bool up = s.d[sig] >= '5';
        s.n = sig;
        if (up && Increment(s.d, sig)) {
            s.d[0] = '1';
            ++s.exp;
        }
    }
    while (s.n > 1 && s.d[s.n - 1] == '0') --s.n;
    return s;
}

void RoundDigits(const char* d, int n, int exp, int decs, FixedDigits& f) {
    // The decimal text of the digits: nInt integer digits (at least "0"),
    // then every decimal up to one past the shown place.
    const int nInt = exp >= 0 ? exp + 1 : 1;
    const int total = nInt + decs + 1;
    auto digitAt = [&](int pos) -> char {  // pos 0 is the leading integer digit
        const int i = pos - (nInt - 1 - exp);
        return i >= 0 && i < n ? d[i] : '0';
    };
    for (int i = 0; i < total; ++i) f.d[i] = digitAt(i);
    f.nInt = nInt;
    f.nDec = decs;
    if (f.d[nInt + decs] >= '5' && Increment(f.d, nInt + decs)) {
        std::memmove(f.d + 1, f.d, static_cast<std::size_t>(nInt + decs));
        f.d[0] = '1';
        ++f.nInt;
    }
}

void RoundShortest(double a, int decs, FixedDigits& f) {
    const SigDigits s = ShortestSig(a);
    RoundDigits(s.d, s.n, s.exp, decs, f);
}

double RoundAsWritten(double x, int decs) {
    if (!std::isfinite(x)) return x;
    FixedDigits f;
    RoundShortest(std::fabs(x), decs, f);
    const double r = ReadFixed(f);
    return (x < 0 && r != 0) ? -r : r;  // no -0
}

double ReadSig(const SigDigits& s) {
    char buf[48];
    std::memcpy(buf, s.d, static_cast<std::size_t>(s.n));
    char* p = buf + s.n;
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, s.exp - (s.n - 1)).ptr;
    double v = 0;
    std::from_chars(buf, p, v);
    return v;
}

double ReadFixed(const FixedDigits& f) {
    char buf[sizeof f.d + 2];
    const int n = f.nInt + f.nDec;
    std::memcpy(buf, f.d, static_cast<std::size_t>(f.nInt));
    buf[f.nInt] = '.';
    std::memcpy(buf + f.nInt + 1, f.d + f.nInt, static_cast<std::size_t>(f.nDec));
    double v = 0;
    std::from_chars(buf, buf + n + 1, v);
    return v;
}

}  // namespace fmt

namespace {

using fmt::FixedDigits;
using fmt::SigDigits;

// The settings the texts depend on, kept inside the ranges the formatter
// is built for whatever the settings hold.
struct Opts {
    int nDigits;
    int nDecs;
    std::string_view decSep;
    std::string_view thSep;
};

Opts ReadOpts(const Settings_Vars& s) {
    return Opts{s.Digits(), s.Decs(), s.decSep, s.thSep};
}

// "9." then nDigits - 4 nines "E+99": the largest value each display shows.
double OverflowShown(int nDigits) {
    static const auto table = [] {
        std::array<double, 17> t{};
        for (int n = 10; n <= 16; ++n) {
            std::string s = "9." + std::string(static_cast<std::size_t>(n - 4), '9') + "E+99";
            std::from_chars(s.data(), s.data() + s.size(), t[static_cast<std::size_t>(n)]);
        }
        return t;
    }();
    return table[static_cast<std::size_t>(nDigits)];
}

void AppendExponent(std::string& out, int e) {
    out += 'E';
    out += e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e < 10) out += '0';
    char buf[8];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, e).ptr);
}

// Fixed-point text: integer digits grouped by three, the decimal mark always
// written. `trim` drops trailing zero decimals (the "ALL" form).
std::string FixedText(double x, const Opts& o, bool trim) {
    // Rounded from the shortest text that reads back to the same double, so
    // a number written with a 5 in the first dropped place rounds up (2.675
    // shows 2.68 although its double lies just below), and nothing else does.
    const double n = std::fabs(x);
    const int k0 = n < 1 ? 0 : fmt::ShortestSig(n).exp + 1;
    int k = o.nDecs;
    if (k0 + k > o.nDigits) k = std::max(o.nDigits - k0, 0);
    FixedDigits f;
    fmt::RoundShortest(n, k, f);
    int nDec = f.nDec;
    if (trim)
        while (nDec > 0 && f.d[f.nInt + nDec - 1] == '0') --nDec;

    std::string out;
    out.reserve(static_cast<std::size_t>(f.nInt + f.nInt / 3 + nDec + 3));
    if (x < 0) out += '-';
    for (int i = 0; i < f.nInt; ++i) {
        if (i > 0 && (f.nInt - i) % 3 == 0) out += o.thSep;
        out += f.d[i];
    }
    out += o.decSep;
    out.append(f.d + f.nInt, static_cast<std::size_t>(nDec));
    return out;
}

std::string SciText(double x, const Opts& o) {
    const SigDigits s = fmt::RoundSig(std::fabs(x), o.nDigits - 3);
    std::string out;
    out.reserve(20);
    if (x < 0) out += '-';
    out += s.d[0];
    out += o.decSep;
    out.append(s.d + 1, static_cast<std::size_t>(s.n - 1));
    AppendExponent(out, s.exp);
    return out;
}

// Engineering text: the scientific digits shifted so the exponent is a
// multiple of three, then rounded once more to the mantissa's decimals.
std::string EngText(double x, const Opts& o) {
    const int L = o.nDigits - 3;
    const SigDigits s = fmt::RoundSig(std::fabs(x), L);
    int h = s.exp;
    const int r = h % 3;  // sign of h, as truncating division gives it
    const int shift = (r == 1 || r == -2) ? 1 : (r == 2 || r == -1) ? 2 : 0;
    h -= shift;
    const int t = std::min(L - 2 - shift, 10);
    int nInt = 1 + shift;
    const int keep = nInt + t;  // always fewer than the L digits we have

    // The second rounding is of the decimal digits themselves.
    char d[24];
    std::memcpy(d, s.d, static_cast<std::size_t>(keep));
    const char* digits = d;
    char carried[25];
    if (s.d[keep] >= '5' && fmt::Increment(d, keep)) {
        carried[0] = '1';
        std::memcpy(carried + 1, d, static_cast<std::size_t>(keep));
        digits = carried;
        ++nInt;
    }

    std::string out;
    out.reserve(22);
    if (x < 0) out += '-';
    out.append(digits, static_cast<std::size_t>(nInt));
    out += o.decSep;
    out.append(digits + nInt, static_cast<std::size_t>(t));
    AppendExponent(out, h);
    return out;
}

}  // namespace

double Global_Methods::ClampRange(double v) {
    if (std::isinf(v)) return v < 0 ? -kOverflow : kOverflow;
    return v;
}

std::string Global_Methods::FormatFIX(double x) { return FixedText(x, ReadOpts(C.Settings), false); }
std::string Global_Methods::FormatALL(double x) { return FixedText(x, ReadOpts(C.Settings), true); }
std::string Global_Methods::FormatSCI(double x) { return SciText(x, ReadOpts(C.Settings)); }
std::string Global_Methods::FormatENG(double x) { return EngText(x, ReadOpts(C.Settings)); }

std::string Global_Methods::Display(double x) {
    Settings_Vars& S = C.Settings;
    const Opts o = ReadOpts(S);
    if (std::isnan(x)) x = 0;  // never stored; shown as a plain zero, not as a stray text

    enum class Mode { FIX, SCI, ENG, ALL } mode;
    if (S.fixMode == "FIX") mode = Mode::FIX;
    else if (S.fixMode == "SCI") mode = Mode::SCI;
    else if (S.fixMode == "ENG") mode = Mode::ENG;
    else if (S.fixMode == "ALL") mode = Mode::ALL;
    else {
        // A broken setting is repaired, and the number then follows the
        // fixed-point rules in full (a huge value must not become a text of
        // a hundred digits).
        S.fixMode = "FIX";
        mode = Mode::FIX;
    }
    const bool fixed = mode == Mode::FIX || mode == Mode::ALL;

    const double a = std::fabs(x);
    int e = 0;
    if (std::isinf(a)) e = 1000;
    else if (a != 0) e = fmt::RoundSig(a, o.nDigits).exp;

    double v = a;
    const bool toSci = fixed && x != 0;
    if (e < -99) {
        v = 0;
        if (toSci) mode = Mode::SCI;
    } else if (e > 99) {
        v = OverflowShown(o.nDigits);
        if (toSci) mode = Mode::SCI;
    } else if (e < -o.nDecs || e >= o.nDigits) {
        if (toSci) mode = Mode::SCI;
    }
    // An exponent form whose rounding reaches 1E+100 shows the overflow
    // value: the display has room for two exponent digits only.
    if ((mode == Mode::SCI || mode == Mode::ENG) && v >= 9.9e99 &&
        fmt::RoundSig(v, o.nDigits - 3).exp > 99)
        v = OverflowShown(o.nDigits);
    if (x < 0) v = -v;

    std::string out;
    switch (mode) {
        case Mode::FIX: out = FixedText(v, o, false); break;
        case Mode::ALL: out = FixedText(v, o, true); break;
        case Mode::SCI: out = SciText(v, o); break;
        case Mode::ENG: out = EngText(v, o); break;
    }
    if (out.empty() || out[0] != '-') out.insert(out.begin(), ' ');
    return out;
}

std::string Global_Methods::ExactText(double x) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

std::string Global_Methods::ToString(double x) {
    if (std::isnan(x)) x = 0;
    x = ClampRange(x);
    // A waiting operand keeps 16 significant digits, so a sum's binary
    // residue (0.1 + 0.2 is 0.30000000000000004) does not carry on.
    // Above the largest 16-digit double the rounded text would read back
    // as infinity; those few keep every digit.
    constexpr double kTop16 = 1.797693134862315e308;
    const double a = std::fabs(x);
    const SigDigits s = a > kTop16 ? fmt::ShortestSig(a) : fmt::ShortestSig(a, 16);
    std::string out;
    out.reserve(26);
    out += x < 0 ? '-' : '+';
    out += s.d[0];
    out += '.';
    out.append(s.d + 1, static_cast<std::size_t>(s.n - 1));
    AppendExponent(out, s.exp);
    return out;
}

}  // namespace k7q
