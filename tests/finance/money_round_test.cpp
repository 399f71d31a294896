// Money rounding: exact decimal quotients of numbers as written, rounded half
// away from zero, and the fast path's agreement with the display's rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/format_digits.h"
#include "finance/MoneyRound.h"

using k7q::ExactDecimal;
using k7q::MoneyRound;

namespace {

TEST(MoneyRound, QuotientsOfWrittenNumbers) {
    struct Case {
        double num, den;
        int decs;
        double want;  // NAN: no exact value
    };
    const Case cases[] = {
        {10.7, 4, 2, 2.68},              // 2.675 exactly
        {-10.7, 4, 2, -2.68},            // away from zero on both sides
        {10.7, -4, 2, -2.68},
        {96059.925, 533, 2, 180.23},     // 180.225 exactly
        {1, 3, 2, 0.33},
        {2, 3, 0, 1},
        {0.0049, 1, 2, 0},               // rounds to nothing: plain 0
        {-0.0049, 1, 2, 0},
        {0.005, 1, 2, 0.01},
        {1e-300, 7, 2, 0},               // a divisor far past the digits
        {123456789012345.6, 1, 0, 123456789012346},
        {0, 5, 2, 0},
        {5, 0, 2, NAN},                  // no quotient
        {1e300, 3, 2, NAN},              // too large to carry cents
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + " / " + std::to_string(c.den));
        const auto r = RoundQuotient(ExactDecimal::Of(c.num), ExactDecimal::Of(c.den), c.decs);
        if (std::isnan(c.want)) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.want);
        EXPECT_FALSE(std::signbit(*r) && *r == 0);
    }
}

TEST(MoneyRound, ExactSumsAndProducts) {
    using D = ExactDecimal;
    // 0.1 + 0.2 - 0.3 is nothing as written, whatever the doubles hold.
    EXPECT_EQ(*RoundQuotient(D::Of(0.1) + D::Of(0.2) - D::Of(0.3), D::Of(1), 17), 0);
    // Differences that are nil are plain 0, never -0.
    for (const double v : {(D::Of(0) - D::Of(0)).Value(), (D::Of(2.5) - D::Of(2.5)).Value(), D::Of(-0.0).Value()}) {
        EXPECT_EQ(v, 0);
        EXPECT_FALSE(std::signbit(v));
    }
    EXPECT_EQ((D::Of(1.25) - D::Of(0.5)).Value(), 0.75);
    // Values past the double range.
    EXPECT_EQ((D::Of(1e300) * D::Of(-1e300)).Value(), -INFINITY);
    EXPECT_EQ((D::Of(1e-300) * D::Of(1e-300)).Value(), 0);
    // 94789 x 0.5 % = 473.945: a half cent, rounded up.
    EXPECT_EQ(MoneyRound(2).Percent(94789, 0.5), 473.95);
    EXPECT_EQ(MoneyRound(2).Percent(-94789, 0.5), -473.95);
    // Products past 38 digits no longer fit, and neither does their sum.
    const D big = D::Of(1.2345678901234567e300) * D::Of(9.876543210987654e-300);
    EXPECT_TRUE(big.Fits());
    const D huge = D::Of(0.12345678901234567) * D::Of(0.98765432109876543) * D::Of(0.11111111111111111);
    EXPECT_FALSE(huge.Fits());
    EXPECT_FALSE((huge + D::Of(1)).Fits());
    // Where the exact forms do not fit, the double is rounded as written.
    EXPECT_EQ(MoneyRound(2).Quotient(2.675, [&] { return std::pair{huge, D::Of(1)}; }), 2.68);
}

TEST(MoneyRound, AgreesWithTheDisplaysRounding) {
    // The fast path must give what the display's rounding gives, for values
    // clear of a tie and for ties alike.
    std::mt19937_64 gen(7);
    std::uniform_int_distribution<long long> cents(-99999999999, 99999999999);
    for (int decs : {0, 2, 4}) {
        const MoneyRound round(decs);
        for (int k = 0; k < 20000; ++k) {
            const double x = static_cast<double>(cents(gen)) / 1000;  // a third decimal, often a 5
            ASSERT_EQ(round(x), k7q::fmt::RoundAsWritten(x, decs)) << x;
        }
    }
}

}  // namespace
