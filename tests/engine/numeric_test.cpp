/*
 * Tests the numeric helpers behind the keys: division, powers, integer and fractional parts, the
 * log and exponential family, rounding to decimals and the factorial. Each check covers the result
 * and the report left in the error flag, title and message. SetUp resets that report, and
 * ExpectReport and ExpectNoError each check it and then call SetUp again, so one test can chain
 * checks with a clean report between them. Failing calls return one of their arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/CoreFixture.h"

using namespace k7q;

namespace {

struct NumericFixture : k7q::testing::CoreFixture {
    void SetUp() override {
        core.Settings.InitSettings();
        G.bError = false;
        // A marker title tells apart routines that keep the caller's title (divideBy, raiseTo) and
        // those that write their own (logFn, factorial).
        G.errTitle = "caller's title";
        G.errMsg = "";
    }
    // The report left by the last call, then a clean slate for the next.
    void ExpectReport(const std::string& title, const std::string& msg) {
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(G.errTitle, title);
        EXPECT_EQ(G.errMsg, msg);
        // Calling SetUp clears the flag and restores the marker title for the next check.
        SetUp();
    }
    void ExpectNoError() {
        EXPECT_FALSE(G.bError) << G.errMsg;
        SetUp();
    }
};

// The finite value that overflowing results are clamped to, with a minus sign for negative
// overflows.
constexpr double kOver = Global_Methods::kOverflow;

}  // namespace

// Division by zero returns the dividend unchanged and sets the report. Quotients beyond the double
// range come back as plus or minus kOver with no report.
TEST_F(NumericFixture, DivideByReportsZeroAndNeverOverflows) {
    EXPECT_EQ(M.divideBy(5, 0), 5);
    ExpectReport("caller's title", "Division by 0.0");
    EXPECT_EQ(M.divideBy(0, 5), 0);
    EXPECT_EQ(M.divideBy(7, -2), -3.5);
    EXPECT_EQ(M.divideBy(1e300, 1e-300), kOver);
    EXPECT_EQ(M.divideBy(-1e300, 1e-300), -kOver);
    ExpectNoError();
    // A pending report stays.
    G.bError = true;
    // A pending flag does not stop the division, unlike raiseTo below.
    EXPECT_EQ(M.divideBy(4, 2), 2);
    EXPECT_TRUE(G.bError);
}

// Each domain error returns the base unchanged. A negative base with an integer exponent is
// allowed. Powers too large clamp to plus or minus kOver, and powers too small give 0, without a
// report.
TEST_F(NumericFixture, RaiseToDomainChecks) {
    struct Row { double a, b; const char* msg; };
    for (const Row& r : {Row{0, 0, "0.0 Raised to 0.0"},
                         Row{0, -1, "0.0 Raised to a Negative Exponent"},
                         Row{-8, 1.0 / 3, "Negative Number Raised to a Non-integer Exponent"}}) {
        EXPECT_EQ(M.raiseTo(r.a, r.b), r.a);
        ExpectReport("caller's title", r.msg);
    }
    EXPECT_EQ(M.raiseTo(-2, 3), -8);
    EXPECT_EQ(M.raiseTo(0, 2), 0);
    EXPECT_EQ(M.raiseTo(2, 0.5), std::sqrt(2.0));
    EXPECT_EQ(M.raiseTo(10, 400), kOver);
    EXPECT_EQ(M.raiseTo(-10, 401), -kOver);
    EXPECT_EQ(M.raiseTo(10, -400), 0);
    ExpectNoError();
    // A report already pending suppresses the power.
    G.bError = true;
    EXPECT_EQ(M.raiseTo(2, 3), 2);
}

// intPart snaps values close to an integer before truncating toward zero, so 2.99999999999999
// gives 3 while 2.9999 gives 2. At the default precision the snap also turns 123456789012.5 into
// 123456789010.
TEST_F(NumericFixture, IntegerAndFractionalParts) {
    struct Row { double x, intg; };
    for (const Row& r : {Row{2.99999999999999, 3}, Row{-7.999999999999, -8}, Row{2.9999, 2},
                         Row{-2.5, -2}, Row{0, 0}, Row{-0.4, 0}, Row{1e20, 1e20},
                         Row{123456789012.5, 123456789010}}) {
        EXPECT_EQ(M.intPart(r.x), r.intg) << r.x;
    }
    // fracPart is x minus the snapped integer part, so a value just below an integer has a tiny
    // negative fraction.
    EXPECT_NEAR(M.fracPart(2.99999999999999), -1e-14, 1e-15);
    EXPECT_EQ(M.fracPart(-2.5), -0.5);
    EXPECT_EQ(M.fracPart(7.25), 0.25);
    // At the double's own precision the snap no longer reaches 12.5.
    EXPECT_EQ(M.intPart(123456789012.5, 15), 123456789012);
    EXPECT_EQ(M.fracPart(123456789012.5, 15), 0.5);
    // Infinity's integer part is clamped to kOver.
    EXPECT_EQ(M.intPart(std::numeric_limits<double>::infinity()), kOver);
    ExpectNoError();
}

TEST_F(NumericFixture, LogFamily) {
    struct Row { const char* name; double x, result; };
    for (const Row& r : {Row{"LN", std::exp(2.0), 2}, Row{"LNP1", -0.5, std::log(0.5)},
                         Row{"LOG", 1000, 3}, Row{"LOG2", 1024, 10}, Row{"EXP", 1, std::exp(1.0)},
                         Row{"EXPM1", 0, 0}, Row{"ALOG", 2, 100}, Row{"ALOG2", 10, 1024},
                         Row{"EXP", 1000, kOver}, Row{"ALOG", 400, kOver}}) {
        // The tolerance is relative to the result, so the EXPM1 row, whose result is 0, must match
        // exactly.
        EXPECT_NEAR(M.logFn(r.x, r.name), r.result, std::fabs(r.result) * 1e-15) << r.name;
        // Title and detail are written on every call, the flag only on errors.
        EXPECT_EQ(G.errTitle, "ERROR: Illegal argument");
        EXPECT_EQ(G.errMsg, std::string("'") + r.name + "' of a x ≤ 0");
        ExpectNoError();
    }
    // Arguments outside the domain return 0. LNP1 fails at -1 because it takes the log of 1 + x,
    // as the -0.5 row shows.
    for (const Row& r : {Row{"LN", 0, 0}, Row{"LN", -1, 0}, Row{"LNP1", -1, 0}, Row{"LOG", 0, 0},
                         Row{"LOG2", -3, 0}}) {
        EXPECT_EQ(M.logFn(r.x, r.name), 0) << r.name;
        ExpectReport("ERROR: Illegal argument", std::string("'") + r.name + "' of a x ≤ 0");
    }
    // An unknown name returns the argument unchanged under its own title.
    EXPECT_EQ(M.logFn(9, "SQRT"), 9);
    ExpectReport("ERROR: Illegal function", "'SQRT' doesn't exist");
}

// roundTo works on the stored double, so 2.675, which lies just below the tie, gives 2.67. With 15
// places, 1.23456789012345 keeps twelve decimals. A count of -3 leaves -7 unchanged, and 1e300 is
// returned as it is.
TEST_F(NumericFixture, RoundToDecimals) {
    struct Row { double x; int n; double result; };
    for (const Row& r : {Row{2.3456, 2, 2.35}, Row{-1234.5678, 0, -1235}, Row{0.000004, 5, 0},
                         Row{2.675, 2, 2.67},  // the double lies just below 2.675
                         Row{0.125, 2, 0.13}, Row{-0.125, 2, -0.13}, Row{-2.5, 0, -3},
                         Row{1.23456789012345, 15, 1.234567890123}, Row{1.0000000000004, 20, 1},
                         Row{0.1 + 0.2, 10, 0.3}, Row{123456789.987654321, 3, 123456789.988},
                         Row{1e300, 2, 1e300}, Row{-7, -3, -7}}) {
        EXPECT_EQ(M.roundTo(r.x, r.n), r.result) << r.x << " to " << r.n;
    }
    // A negative value that rounds to zero gives +0, not -0.
    EXPECT_FALSE(std::signbit(M.roundTo(-0.001, 2)));
    ExpectNoError();
}

// With the integer flag set, only non-negative integers are accepted. Without it, x! matches
// tgamma(x + 1) for fractions and negative non-integers, up to 141.
TEST_F(NumericFixture, FactorialValuesAndReports) {
    EXPECT_EQ(M.factorial(0, true), 1);
    EXPECT_EQ(M.factorial(1, true), 1);
    EXPECT_EQ(M.factorial(10, true), 3628800);
    // The integer path gives 10! with no fractional part.
    EXPECT_EQ(M.fracPart(M.factorial(10, true)), 0);
    EXPECT_EQ(M.factorial(20, true), 2432902008176640000.0);
    EXPECT_NEAR(M.factorial(69, true), 1.711224524281413e98, 1e84);
    EXPECT_NEAR(M.factorial(141, false) / std::tgamma(142.0), 1, 1e-14);
    EXPECT_NEAR(M.factorial(0.5, false), 0.88622692545275, 1e-9);
    // Near the top the series' power is taken in halves and stays finite.
    EXPECT_NEAR(M.factorial(140.9, false) / std::tgamma(141.9), 1, 1e-9);
    EXPECT_NEAR(M.factorial(-0.5, false), std::sqrt(G.pi), 1e-9);
    EXPECT_NEAR(M.factorial(-1.5, false), std::tgamma(-0.5), 1e-9);
    ExpectNoError();

    for (double x : {3.5, -1.0, -0.5}) {
        EXPECT_EQ(M.factorial(x, true), x);
        ExpectReport("ERROR: Illegal argument", "Argument should be an integer > 0");
    }
    // 142 is refused with an overflow report and returned unchanged.
    EXPECT_EQ(M.factorial(142, false), 142);
    ExpectReport("ERROR: Overflow", "Factorial with X ≤ 141");
    // -2 is returned unchanged with the flag set. The message is not checked here.
    EXPECT_EQ(M.factorial(-2, false), -2);
    EXPECT_TRUE(G.bError);
}
