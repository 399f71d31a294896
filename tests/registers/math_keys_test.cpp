// The math keys: results, domain refusals, last X and the ALG chain.
#include <cmath>
#include <string>

#include "registers/RegistersFixture.h"

using namespace k7q;
using k7q::registers_testing::RegistersTest;

namespace {

// Results that leave the double range are expected to equal this constant instead of infinity, for
// example 1/x of 1e-320, e^1000 or 70 factorial.
constexpr double kOver = Global_Methods::kOverflow;

TEST_F(RegistersTest, MathKeyResults) {
    struct Row { const char* keys; double x, result; };
    // Each row applies the keys to X and expects an exact result. The INTG (g %) and FRAC (g D%)
    // rows truncate toward zero and keep the sign: -2.75 gives -2 and -0.75. Values one ulp off an
    // integer count as that integer: 2.9999999999999996 gives 3 with fraction 0.
    const Row rows[] = {
        {"1/x", 4, 0.25},          {"1/x", -8, -0.125},       {"1/x", 1e-320, kOver},
        {"g 1/x", 0, 1},           {"g 1/x", 1, 2.718281828459045}, {"g 1/x", 1000, kOver},
        {"g 1/x", -1000, 0},       {"g %T", 1, 0},            {"g %T", std::exp(2.0), 2},
        {"g ^", 16, 4},            {"g ^", 0, 0},             {"g x", -3, 9},
        {"g x", 1e200, kOver},     {"g 3", 0, 1},             {"g 3", 5, 120},
        {"g 3", 10, 3628800},      {"g 3", 20, 2432902008176640000.0},
        {"g 3", 69, 1.7112245242814131e98}, {"g 3", 70, kOver}, {"g 3", 100, kOver},
        {"g D%", -2.75, -0.75},    {"g D%", 5, 0},            {"g %", -2.75, -2},
        {"g %", 7.9, 7},           {"g %", 123456789012.5, 123456789012},
        {"g %", 2.9999999999999996, 3}, {"g D%", 2.9999999999999996, 0},
        {"g D%", 3.0000000000000004, 0}, {"g %", -0.5, 0},
        {"g %", 1234567890123456.5, 1234567890123456}, {"g D%", 1234567890123456.5, 0.5},
        {"g %", 123456789012345678.0, 123456789012345678.0},
        {"g D%", 0.1, 0.1},        {"g %", 9.999999999e99, 9.999999999e99},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.keys) + " of " + std::to_string(r.x));
        // Last X in Stk[0] starts at 0, so the check below shows that the key copied the old X
        // there. Y, Z and T hold 11 to 13 to show that a one-number key leaves them alone.
        calc.Stk = {0, r.x, 11, 12, 13};
        calc.EndOfEditing();
        Run(r.keys);
        EXPECT_EQ(X(), r.result);
        // A zero result must be +0, as for INTG of -0.5 or e^-1000.
        EXPECT_FALSE(std::signbit(X()) && X() == 0) << "-0";
        EXPECT_EQ(calc.Stk[0], r.x);
        EXPECT_EQ(calc.Stk[2], 11);
        EXPECT_EQ(calc.Stk[4], 13);
        EXPECT_EQ(ErrorShown(), "");
    }
    // The FRAC of a factorial is 0: the product is exact.
    Run("1 0 g 3 g D%");
    // The product is 10! = 3628800.
    EXPECT_EQ(X(), 0);
}

TEST_F(RegistersTest, RoundToTheFixDecimals) {
    struct Row { int decs; double x, result; };
    // The 2.675 row expects 2.68 even though the nearest double to 2.675 lies just below it, so
    // plain binary rounding would give 2.67.
    for (const Row& r : {Row{2, 3.14159, 3.14}, Row{2, -3.14159, -3.14}, Row{0, 2.7, 3}, Row{2, 2.675, 2.68}}) {
        S.nDecs = r.decs;
        calc.Stk[1] = r.x;
        Run("f PMT");
        EXPECT_EQ(X(), r.result) << r.x;
    }
    // SCI mode still rounds to nDecs decimals: 3.14159 becomes 3.14.
    S.fixMode = "SCI";
    S.nDecs = 2;
    calc.Stk[1] = 3.14159;
    Run("f PMT");
    EXPECT_EQ(X(), 3.14);
}

TEST_F(RegistersTest, MathKeyRefusals) {
    struct Row { const char* keys; double x; const char* shown; };
    const Row rows[] = {
        {"1/x", 0, "ERROR: '1/X' calculation|Division by 0. X-stack = 0.0"},
        {"g 3", 2.5, "ERROR: 'n!' calculation|stack-X is Non-integer"},
        {"g 3", -3, "ERROR: 'n!' calculation|stack-X is < 0"},
        {"g 3", -2.5, "ERROR: 'n!' calculation|stack-X is < 0"},
        {"g ^", -4, "ERROR: '√x' calculation|stack-X < 0.0"},
        {"g %T", 0, "ERROR: 'LN' calculation|stack-X ≤ 0.0"},
        {"g %T", -1, "ERROR: 'LN' calculation|stack-X ≤ 0.0"},
    };
    // Printing is on so the checks can show that a refusal prints only the error box's title.
    G.bPrint = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        calc.Stk = {9, r.x, 11, 12, 13};
        calc.EndOfEditing();
        out.tape.clear();
        Run(r.keys);
        EXPECT_EQ(ErrorShown(), r.shown);
        // Last X in Stk[0] also keeps its value, so nothing moved.
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, r.x, 11, 12, 13}));
        EXPECT_EQ(out.tape.size(), 1u);  // the box's title only
        EXPECT_EQ(calc.LastFn, "");
    }
    // The entry was ended: 5 starts a new number.
    Run("0 1/x 5");
    EXPECT_EQ(X(), 5);
    EXPECT_EQ(Y(), 0);
}

TEST_F(RegistersTest, MathKeysInAlgebraicMode) {
    S.bALG = true;
    // In ALG mode √x applies only to the 9 just typed, which gives 3 while the + stays pending.
    // ENTER then completes 2 + 3 = 5.
    Run("2 + 9 g ^");
    EXPECT_EQ(X(), 3);
    const double lastX = calc.Stk[0];
    Run("ENTER");
    EXPECT_EQ(X(), 5);
    // Completing the chain with ENTER leaves last X as √x set it.
    EXPECT_EQ(calc.Stk[0], lastX);
    S.bALG = false;
    G.bPrint = true;
    out.tape.clear();
    Run("9 g ^");
    ASSERT_EQ(out.tape.size(), 2u);
    // The typed number prints on its own line with no label, and the result prints under the key's
    // label with two decimals.
    EXPECT_EQ(out.tape[0], std::make_pair(std::string(""), std::string(" 9.00")));
    EXPECT_EQ(out.tape[1], std::make_pair(std::string("[ √x ] ="), std::string(" 3.00")));
    Run("1/x");
    EXPECT_EQ(out.tape.back().first, "[ 1/X ]  =");
}

}  // namespace
