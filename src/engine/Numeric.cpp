#include <cmath>
#include <string>

#include "engine/Core.h"
#include "engine/format_digits.h"

namespace k7q {

namespace {

// A result no caller may store: infinities become the overflow value, and a
// NaN is refused (the caller's own title goes with the detail).
double Checked(Global_Variables& G, double r, double fallback) {
    if (std::isnan(r)) {
        G.bError = true;
        G.errMsg = "Result is not a number";
        return fallback;
    }
    return Global_Methods::ClampRange(r);
}

}  // namespace

double Global_Methods::divideBy(double a, double b) {
    Global_Variables& G = C.Globals;
    if (b == 0) {
        G.bError = true;
        G.errMsg = "Division by 0.0";
        return a;
    }
    return Checked(G, a / b, a);
}

const char* Global_Methods::PowerRefusal(double a, double b, bool alg) {
    if (a < 0 && b != std::floor(b))
        return alg ? "Negative Number raised to Non-Integer." : "Negative Number Raised to a Non-integer Exponent";
    if (a == 0 && b < 0) return alg ? "0.0 raised to Negative Number" : "0.0 Raised to a Negative Exponent";
    if (a == 0 && b == 0 && !alg) return "0.0 Raised to 0.0";
    return nullptr;
}

double Global_Methods::raiseTo(double a, double b) {
    Global_Variables& G = C.Globals;
    if (const char* msg = PowerRefusal(a, b, false)) {
        G.bError = true;
        G.errMsg = msg;
    }
    // A report already pending also suppresses the power.
    if (G.bError) return a;
    return Checked(G, std::pow(a, b), a);
}

double Global_Methods::intPart(double x, int digits) {
    if (std::isnan(x) || x == 0) return 0;
    if (std::isinf(x)) return ClampRange(x);
    digits = Settings_Vars::ClampInt(digits, 1, 17);
    // Rounded through the decimal text first, so 2.99999999999999 counts as 3.
    const double r = std::floor(fmt::ReadSig(fmt::RoundSig(std::fabs(x), digits)));
    return x < 0 ? -r : r;
}

double Global_Methods::fracPart(double x, int digits) { return x - intPart(x, digits); }

double Global_Methods::logFn(double x, const std::string& name) {
    Global_Variables& G = C.Globals;
    G.errTitle = "ERROR: Illegal argument";
    G.errMsg = "'" + name + "' of a x ≤ 0";
    auto domainError = [&G] {
        G.bError = true;
        return 0.0;
    };
    double r;
    if (name == "LN") {
        if (x <= 0) return domainError();
        r = std::log(x);
    } else if (name == "LNP1") {
        if (1 + x <= 0) return domainError();
        r = std::log(1 + x);
    } else if (name == "LOG") {
        if (x <= 0) return domainError();
        r = std::log(x) / std::log(10.0);
    } else if (name == "LOG2") {
        if (x <= 0) return domainError();
        r = std::log(x) / std::log(2.0);
    } else if (name == "EXP") {
        r = std::exp(x);
    } else if (name == "EXPM1") {
        r = std::exp(x) - 1;
    } else if (name == "ALOG") {
        r = std::pow(10.0, x);
    } else if (name == "ALOG2") {
        r = std::pow(2.0, x);
    } else {
        G.SetError("ERROR: Illegal function", "'" + name + "' " + "doesn't exist");
        return x;
    }
    if (std::isnan(r)) return domainError();
    return ClampRange(r);
}

double Global_Methods::roundTo(double x, int n) {
    if (!std::isfinite(x)) return std::isnan(x) ? 0 : ClampRange(x);
    n = Settings_Vars::ClampInt(n, 0, 12);
    fmt::FixedDigits f;
    fmt::RoundFixed(std::fabs(x), n, f);
    const double r = fmt::ReadFixed(f);
    // A negative number that rounds to nothing is plain 0, not -0.
    return (x < 0 && r != 0) ? -r : r;
}

namespace {

// Gamma at b by the six-term Lanczos series (gamma = 5). The power is taken
// in two halves so that arguments near the upper limit stay finite.
double LanczosGamma(double b, double pi) {
    static constexpr double c[7] = {1.000000000190015,     76.18009172947146,   -86.50532032941678,
                                    24.01409824083091,     -1.231739572450155,  0.001208650973866179,
                                    -0.000005395239384953};
    double s = c[0];
    for (int k = 1; k <= 6; ++k) s += c[k] / (b + k);
    const double t = b + 5.5;
    const double g = s * std::sqrt(2 * pi) * std::pow(t, b + 0.5) / b * std::exp(-t);
    if (std::isfinite(g)) return g;
    const double half = std::pow(t, (b + 0.5) / 2) * std::exp(-t / 2);
    return s * std::sqrt(2 * pi) / b * half * half;
}

}  // namespace

double Global_Methods::factorial(double x, bool integerOnly) {
    Global_Variables& G = C.Globals;
    const bool whole = x == std::floor(x);
    if (integerOnly && (x < 0 || !whole)) {
        G.SetError("ERROR: Illegal argument", "Argument should be an integer > 0");
        return x;
    }
    if (x > 141) {
        G.SetError("ERROR: Overflow", "Factorial with X ≤ 141");
        return x;
    }
    if (x == 0) return 1;
    if (whole && x > 0) {
        // Whole numbers get the exact product, not the series' approximation.
        long double p = 1;
        for (int k = 2; k <= static_cast<int>(x); ++k) p *= k;
        return static_cast<double>(p);
    }
    const double g = LanczosGamma(std::fabs(x) + 1, G.pi);
    if (x > 0) return g;
    if (whole) {
        // A pole of the gamma function: no value to give.
        G.SetError("ERROR: Illegal argument", "Argument should be an integer > 0");
        return x;
    }
    // Euler's reflection: x! = pi x / (sin(pi x) (-x)!).
    return G.pi * x / (std::sin(G.pi * x) * g);
}

}  // namespace k7q
