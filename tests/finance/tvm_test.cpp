// Time value of money: the solvers against 60-digit references, and the
// keys n, i, PV, PMT, FV, AMORT, INT, BEG, END, 12x, 12÷.
// Reference values: tests/finance/reference_values.py.
#include <cmath>
#include <limits>

#include "dispatch/DispatchFixture.h"
#include "face/FaceView.h"
#include "shell/SavedState.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;

namespace {

::testing::AssertionResult Close(double got, double want, double rel) {
    // The tolerance scales with |want|. For a want of 0 it shrinks to rel x 1e-300, so a zero is
    // matched only by a result within that tiny distance.
    const double tol = rel * std::max(std::fabs(want), 1e-300);
    if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << " want " << want << " (relative error "
                                         << std::fabs(got - want) / std::fabs(want) << ")";
}

// Fixture over the dispatch layer. Tests either call the TvmBrain solvers on fin directly or press
// keys through Key and Keys, then read results from fin, the stack, the display and the recorder
// out.
struct TvmTest : DispatchTest {
    TvmBrain& fin = calc.Fin;
    void Set(double n, double i, double pv, double pmt, double fv, bool begin = false, bool odd = false,
             bool wholeOnly = false) {
        // Every call sets all five registers and both mode flags, so no case inherits n, i or a
        // flag from the one before. wholeOnly goes to S.bDecPer; when it is true, a solved n stays
        // fractional, as the rounding test shows.
        fin.N = n, fin.xI = i, fin.PV = pv, fin.PMT = pmt, fin.FV = fv;
        fin.Begin = begin, fin.Odd = odd;
        S.bDecPer = wholeOnly;
    }
    std::array<double, 5> Regs() const { return {fin.N, fin.xI, fin.PV, fin.PMT, fin.FV}; }
    // Types a number as the keyboard does (digits, point, CHS).
    void Type(const std::string& number) {
        // The minus sign is skipped while the digits go in, and CHS (code 16) is pressed once
        // after them. So "-12" keys 1, 2, CHS, and a point is code 48.
        for (char c : number) {
            if (c == '-') continue;
            Key(c == '.' ? 48 : c - '0');
        }
        if (!number.empty() && number[0] == '-') Key(16);
    }
    // The display line without its padding.
    std::string Shown() const { return calc.dspLine.substr(0, calc.dspLine.find_last_not_of(' ') + 1); }
    int ErrorBoxes() const {
        int n = 0;
        // rfind from position 0 can only match at the start, so this counts recorded calls whose
        // text begins with "error ".
        for (const auto& c : out.calls) n += c.rfind("error ", 0) == 0;
        return n;
    }
};

// a, b, c and d follow the comment above each table: they are the four known registers in the
// order listed there, and want is the solved fifth.
struct Solve {
    double a, b, c, d;
    bool begin, odd, wholeOnly;
    double want;
};

// n, i, PMT, FV -> PV
const Solve kPv[] = {
    {360, 0.5, -599.55, 0, false, false, false, 99999.912408924618},
    {360, 0.5, -599.55, 0, true, false, false, 100499.91197096924},
    {10.5, 1, -100, 0, false, false, false, 942.41836126384789},
    {10.5, 1, -100, 0, false, true, false, 942.43002478525308},
    {10.5, 1, -100, 0, false, false, true, 992.05812268536172},
    {0, 5, -100, 250, false, false, false, -2.5e+2},
    {7.25, 0, -10, -1000, false, false, false, 1072.50},
    {48, 1e-09, -100, 0, false, false, false, 4799.9999988240000},
    {600, 0.75, -1200, -50000, true, true, false, 159943.76207781758},
    {3, 250, 10, 1000, false, false, false, -27.230320699708455},
};
// n, i, PV, FV -> PMT
const Solve kPmt[] = {
    {48, 0.75, 100000, 0, false, false, false, -2488.5042373934208},
    {10, 5, 100, 0, false, false, false, -12.950457496545670},
    {360, 0.5, 100000, 0, true, false, false, -596.56768671915661},
    {360.5, 0.5, 100000, -20000, false, false, false, -581.13929643508380},
    {360.5, 0.5, 100000, -20000, false, true, false, -581.13742750909475},
    {360.5, 0.5, 100000, -20000, false, false, true, -579.40268730333744},
    {12, 0, 1200, -600, false, false, false, -50},
    {12.5, 0, 1200, 0, false, false, false, -100.0},
    {36, 1e-10, 10000, 0, false, false, false, -277.77777778291667},
    {10000.0, 0.01, 1000000.0, 0, false, false, false, -158.20227399705166},
};
// n, i, PV, PMT -> FV
const Solve kFv[] = {
    {0, 5, 100, -10, false, false, false, -100.00},
    {120, 0.5, -1000, -100, false, false, false, 18207.331414678578},
    {120, 0.5, -1000, -100, true, false, false, 18289.271088081809},
    {20.75, 2, -5000, 0, false, true, false, 7540.9067154608623},
    {20.75, 2, -5000, 0, false, false, false, 7541.1830345901483},
    {20.75, 2, -5000, 0, false, false, true, 7540.9067154608623},
    {12.5, 0, -100, -10, false, false, false, 220.0},
    {1000, 1e-08, -1, -1, false, false, false, 1001.0000500500017},
    {300, 3, -1, 0, false, false, false, 7098.5134826175790},
};
// n, PV, PMT, FV -> i
const Solve kI[] = {
    {360, 100000, -599.55, 0, false, false, false, 0.49999931931192163},
    {48, 100000, -2488.5, 0, false, false, false, 0.74999256337742698},
    {10, 100, -12.95, 0, true, false, false, 6.2716145638291150},
    {10, -100, 0, 200, false, false, false, 7.1773462536293162},
    {12.5, 1000, -90, 0, false, true, false, 1.1161105965292820},
    {12.5, 1000, -90, 0, false, false, false, 1.1158839625027895},
    {5, -1000, 100, 800, false, false, false, 6.4863522260691142},
    {360, 100000, -2000, 0, false, false, false, 1.9983877236457607},
    {2, -100, 0, 10000, false, false, false, 899.99999999999999},
    {12.5, 1000, -81, 0, false, false, false, -0.40352798229255135},
};
struct SolveN {
    double i, pv, pmt, fv;
    bool begin;
    double want;  // before the key rounds it up
};
// At i = 0, n is PV over the payment: 1000 / 30 = 33.333.... The n key would round this up, but
// these values are checked straight from CalcN.
const SolveN kN[] = {
    {0.5, 100000, -599.55, 0, false, 360.00088206607626},
    {1, 1000, -100, 0, true, 10.478145085116821},
    {0, 1000, -30, 0, false, 33.333333333333333},
    {0.75, -2000, 0, 3000, false, 54.264494498602231},
    {2, 5000, -300, -2000, false, 13.248962399959216},
    {1e-07, 100, -1, 0, false, 100.00000505000034},
};

// The solvers are called directly, so no key-level rounding of n applies. Set zeroes the register
// being solved, so a stale value cannot pass for a result. Example from kPmt: at 0 % with n = 12,
// PMT = -(1200 - 600) / 12 = -50.
TEST_F(TvmTest, ClosedFormsMatchTheReference) {
    for (const Solve& s : kPv) {
        SCOPED_TRACE("PV n=" + std::to_string(s.a) + " i=" + std::to_string(s.b));
        Set(s.a, s.b, 0, s.c, s.d, s.begin, s.odd, s.wholeOnly);
        fin.CalcPV();
        ASSERT_FALSE(G.bError) << G.errMsg;
        EXPECT_TRUE(Close(fin.PV, s.want, 1e-12));
    }
    for (const Solve& s : kPmt) {
        SCOPED_TRACE("PMT n=" + std::to_string(s.a) + " i=" + std::to_string(s.b));
        Set(s.a, s.b, s.c, 0, s.d, s.begin, s.odd, s.wholeOnly);
        fin.CalcPMT();
        ASSERT_FALSE(G.bError) << G.errMsg;
        EXPECT_TRUE(Close(fin.PMT, s.want, 1e-12));
    }
    for (const Solve& s : kFv) {
        SCOPED_TRACE("FV n=" + std::to_string(s.a) + " i=" + std::to_string(s.b));
        Set(s.a, s.b, s.c, s.d, 0, s.begin, s.odd, s.wholeOnly);
        fin.CalcFV();
        ASSERT_FALSE(G.bError) << G.errMsg;
        EXPECT_TRUE(Close(fin.FV, s.want, 1e-12));
    }
    for (const SolveN& s : kN) {
        SCOPED_TRACE("n i=" + std::to_string(s.i));
        Set(0, s.i, s.pv, s.pmt, s.fv, s.begin);
        fin.CalcN();
        ASSERT_FALSE(G.bError) << G.errMsg;
        EXPECT_TRUE(Close(fin.N, s.want, 1e-12));
    }
}

TEST_F(TvmTest, RateSolverMatchesTheReference) {
    // Each start value is written to i before solving, so the solver must converge from near the
    // root, from below -100 % and from far above it.
    for (const double start : {0.0, 3.0, -150.0, 2000.0}) {
        for (const Solve& s : kI) {
            if (start == 2000 && s.want < 100) continue;  // from above 999 % only a higher root is reached
            SCOPED_TRACE("i n=" + std::to_string(s.a) + " from " + std::to_string(start));
            Set(s.a, start, s.b, s.c, s.d, s.begin, s.odd, s.wholeOnly);
            fin.CalcI();
            ASSERT_FALSE(G.bError) << G.errMsg;
            // The tolerance is looser than the closed forms' 1e-12.
            EXPECT_TRUE(Close(fin.xI, s.want, 1e-10));
        }
    }
}

TEST_F(TvmTest, RateSolverIsNotFooledByTheOddPeriodStepAtZero) {
    // At exactly 0 % the present value counts all 12.5 payments, just above
    // it only the 12 whole ones: the residual jumps sign there, but the root
    // lies below zero.
    Set(12.5, 0, 1000, -81, 0);
    fin.CalcI();
    ASSERT_FALSE(G.bError) << G.errMsg;
    EXPECT_TRUE(Close(fin.xI, -0.40352798229255135, 1e-10));
}

TEST_F(TvmTest, AcceptanceLoanPaymentThroughTheKeys) {
    // Key codes: 0-9 are digits, 48 is the point, 13 is PV, 11 is n, 12 is i and 14 is PMT. The
    // sequence enters 100000 as PV, 48 as n and .75 as i, then presses PMT with nothing typed,
    // which solves.
    for (int code : {1, 0, 0, 0, 0, 0, 13, 4, 8, 11, 48, 7, 5, 12, 14}) Key(code);
    EXPECT_TRUE(Close(calc.Stk[1], -2488.5042373934208, 1e-12));
    EXPECT_EQ(Shown(), "-2,488.50");
    EXPECT_EQ(calc.Stk[2], 0.75);  // one lift: the stored i moved up
    EXPECT_EQ(calc.LastFn, "TVM");
}

TEST_F(TvmTest, StoreThenSolveAndTapeLabels) {
    G.bPrint = true;
    // Each typed value is stored by the key that follows and is pushed on the stack, leaving 10 in
    // X, 5 in Y and 100 in slot 3.
    Type("100"), Key(13), Type("5"), Key(12), Type("10"), Key(11);
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 10, 5, 100, 0}));
    // Nothing has been typed since the last TVM key, so PMT solves: -12.95 for 100 over 10 periods
    // at 5 %. The tape marks a solved value with a * in its label.
    Key(14);
    EXPECT_EQ(Shown(), "-12.95");
    EXPECT_EQ(calc.Stk[2], 10);
    EXPECT_EQ(out.tape.back(), (std::pair<std::string, std::string>{"[ PMT ]* =", "-12.95"}));
    EXPECT_EQ(out.TapeCount("[ PV ] ="), 1);
    // Solving again solves again; typing first makes the key store.
    Key(14);
    // A second PMT solves again and pushes once more, moving the 10 from slot 2 to slot 3.
    EXPECT_EQ(calc.Stk[3], 10);
    Type("7");
    // Typing 7 first makes PMT store 7, and the tape label then has no *.
    Key(14);
    EXPECT_EQ(fin.PMT, 7);
    EXPECT_EQ(out.tape.back().first, "[ PMT ] =");
    // n twice: the first stores, the second solves.
    Key(35), Type("12"), Key(11);
    EXPECT_EQ(fin.N, 12);
    EXPECT_EQ(calc.LastFn, "TVM");
}

TEST_F(TvmTest, SolvedNRoundsUpUnlessWholePeriodsAreOff) {
    struct Case {
        double pv;
        bool wholeOnly;
        double want;
    };
    for (const Case& c : {Case{29.3, false, 30}, Case{30.004, false, 30}, Case{30.006, false, 31},
                          Case{29.3, true, 29.3}}) {
        // SetUp resets the fixture between cases, since each case leaves a solved n and the marker
        // behind.
        SetUp();
        // At i = 0 and PMT = -1, n solves to the PV itself. 29.3 rounds up to 30 and 30.006 to 31,
        // but 30.004 stays 30, so a small excess just above a whole number is dropped. With
        // S.bDecPer set, 29.3 is kept as is.
        Set(5, 0, c.pv, -1, 0, false, false, c.wholeOnly);
        // The marker makes the n key solve instead of storing X.
        calc.LastFn = "TVM";
        Key(11);
        EXPECT_DOUBLE_EQ(fin.N, c.want);
        EXPECT_DOUBLE_EQ(calc.Stk[1], c.want);
    }
}

// What a failing key must leave: every register, the stack and the marker.
struct Failure {
    const char* what;
    // The register set before the key, which must also be the set after it. key is the code
    // pressed: 11 n, 12 i, 13 PV, 14 PMT, 15 FV.
    std::array<double, 5> regs;  // n, i, PV, PMT, FV
    bool begin;
    bool wholeOnly;
    int key;
    const char* title;
    const char* detail;
};

// The last row reports the logarithm's own error title and message rather than an 'N' calculation
// message.
const Failure kFailures[] = {
    {"i with n = 0", {0, 1, 100, -10, 0}, false, false, 12, "ERROR: 'I%YR' calculation", "Can't calculate. 'N' = 0"},
    {"i same signs", {10, 1, 100, 10, 5}, false, false, 12, "ERROR: 'I%YR' calculation",
     "Can't calculate. 'PV', 'PMT' & 'FV' of same sign"},
    {"i rules 6 and 7", {10, 1, 0, 0, 5}, false, false, 12, "ERROR: 'I%YR' calculation",
     "Can't calculate. 'PMT' = 0 and 'PV' or 'FV' equal 0"},
    {"i no bracket", {10, 1, 100, -1, 5}, false, false, 12, "ERROR: 'I%YR' calculation",
     "No Solution in the range -99% to 999%. Review the values."},
    {"i from below -100 %", {10, -150, 100, -1, 5}, false, false, 12, "ERROR: 'I%YR' calculation",
     "No Solution in the range -99% to 999%. Review the values."},
    {"i over a pole", {-2.5, 3, 10, -1, 5}, false, false, 12, "ERROR: 'I%YR' calculation",
     "No Solution found. Review the values."},
    {"PMT with n = 0", {0, 1, 100, 0, 0}, false, false, 14, "ERROR: 'PMT' calculation",
     "Can't calculate 'PMT' with 'N' = 0"},
    {"PMT at -100 %", {0, -100, 100, 0, 0}, false, false, 14, "ERROR: 'PMT' calculation",
     "Can't calculate 'PMT' with 'i' ≤ -100%"},
    {"PMT under a period", {0.5, 1, 100, 0, 0}, false, false, 14, "ERROR: 'PMT' calculation",
     "Can't calculate 'PMT' with less than one whole period in 'N'"},
    {"FV at -100 %", {10, -100, 100, 0, 0}, false, false, 15, "ERROR: 'FV' calculation",
     "Can't calculate 'FV' with 'i' ≤ -100%."},
    {"PV at -120 %", {10, -120, 0, 5, 0}, false, false, 13, "ERROR: 'PV' calculation",
     "Can't calculate 'PV' with 'i' ≤ -100%"},
    {"n with i = 0 and PMT = 0", {0, 0, 100, 0, 5}, false, false, 11, "ERROR: 'N' calculation",
     "Can't calculate 'N' with 'i' = 0% & 'PMT' = 0.0"},
    {"n at -100 %", {0, -100, 100, -1, 5}, false, false, 11, "ERROR: 'N' calculation",
     "Can't calculate 'N' with 'i' ≤ -100%"},
    {"n without solution", {0, 10, 100, 10, 100}, false, false, 11, "ERROR: Illegal argument", "'LN' of a x ≤ 0"},
};

TEST_F(TvmTest, FailedSolvesChangeNothingAndReportOnce) {
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(f.what);
        SetUp();
        Set(f.regs[0], f.regs[1], f.regs[2], f.regs[3], f.regs[4], f.begin, false, f.wholeOnly);
        // Marker 9 in slot 0 with 1, 2, 3, 4 around it shows whether a failed key pushed, popped
        // or lifted anything.
        calc.Stk = {9, 1, 2, 3, 4};
        // Set so that the key solves rather than storing X, which is where each failure arises.
        calc.LastFn = "TVM";
        Key(f.key);
        EXPECT_EQ(Regs(), f.regs);
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, 1, 2, 3, 4}));
        EXPECT_EQ(calc.LastFn, "TVM");
        // Exactly one box per failed key, so a failure reported twice is caught.
        EXPECT_EQ(ErrorBoxes(), 1);
        EXPECT_TRUE(out.Saw(std::string("error ") + f.title + "|" + f.detail));
    }
}

TEST_F(TvmTest, ResultsStayFinite) {
    // FV beyond the double range is the overflow value, never infinity.
    Set(1000, 900, -1, 0, 0);
    calc.LastFn = "TVM";
    Key(15);
    EXPECT_EQ(fin.FV, Global_Methods::kOverflow);
    // n = 0: PV is -FV and FV is -PV.
    Set(0, 5, 100, -10, 250);
    fin.CalcPV();
    EXPECT_EQ(fin.PV, -250);
    fin.CalcFV();
    EXPECT_EQ(fin.FV, 250);
}

TEST_F(TvmTest, DiscountFactorsBeyondTheDoubleRange) {
    // (1 + i)^-n passes the range: terms with a zero coefficient are left
    // out, infinite terms take the sign of the dominant one, and a value
    // with a finite limit is that limit.
    struct Case {
        const char* what;
        std::array<double, 5> regs;  // n, i, PV, PMT, FV
        int key;
        double want;
    };
    const double big = Global_Methods::kOverflow;
    // Worked values: once the discount factor vanishes, "PMT tends to FV r" gives 100 x 0.05 = 5,
    // and "PV, terms that cancel" gives 20 from an FV of -20.
    const Case cases[] = {
        // PV = -PMT (1 - 1.05^20000) / 0.05: paying 1 a period over n = -20000
        // periods is worth minus a huge amount.
        {"PV, FV 0", {-20000, 5, 0, -1, 0}, 13, -big},
        {"PV, both terms", {-20000, 5, 0, -1, 1}, 13, -big},
        {"PV, terms that cancel", {-20000, 5, 0, -1, -20}, 13, 20},
        {"PV, rate below 0", {20000, -50, 0, 0, 3}, 13, -big},
        {"FV tends to s PMT / r", {-20000, 5, 7, -1, 0}, 15, -20},
        {"FV, nothing paid", {-20000, 5, 0, 0, 0}, 15, 0},
        {"FV beyond the range", {20000, 5, -1, 0, 0}, 15, big},
        {"PMT tends to FV r", {-20000, 5, 7, 0, 100}, 14, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Set(c.regs[0], c.regs[1], c.regs[2], c.regs[3], c.regs[4]);
        calc.LastFn = "TVM";
        Key(c.key);
        // No error box is allowed: every case must end in a finite value or the overflow value.
        ASSERT_EQ(ErrorBoxes(), 0);
        EXPECT_TRUE(Close(calc.Stk[1], c.want, 1e-12));
    }
}

TEST_F(TvmTest, AmortizesBlocksOfPayments) {
    // One payment of -1000 on 100000 at 0.5 % gives interest 500 and principal 500, both shown
    // negative. X gets the interest, Y the principal and slot 3 the period count, while N
    // accumulates to 1 and PV drops to 99500.
    Set(0, 0.5, 100000, -1000, 0);
    Type("1");
    Keys({42, 11});
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, -500, -500, 1, 0}));
    EXPECT_EQ(fin.N, 1);
    EXPECT_EQ(fin.PV, 99500);
    // AMORT clears the marker, so a following n key stores instead of solving.
    EXPECT_EQ(calc.LastFn, "");
    // X = 0: nothing amortized, PV rounded to the display decimals.
    SetUp();
    Set(3, 0.5, 100000.004, -1000, 0);
    // With 0 periods in X no payment is applied, but PV is still rounded to the display decimals:
    // 100000.004 becomes 100000, and N keeps its 3.
    calc.Stk[1] = 0;
    Keys({42, 11});
    EXPECT_EQ(calc.Stk[1], 0);
    EXPECT_EQ(calc.Stk[2], 0);
    EXPECT_EQ(fin.N, 3);
    EXPECT_EQ(fin.PV, 100000);
}

struct AmortCase {
    int decs;
    double periods, i, pv, pmt;
    bool begin;
    double interest, principal, balance;
};
// First row: 0.5 % of 100000 is 500 of interest, so 1000 - 500 = 500 goes to principal and the
// balance is 99500. The 0-decimal row shows the balance passing zero to -440.
const AmortCase kAmort[] = {
    {2, 1, 0.5, 100000, -1000, false, -500.00, -500.00, 99500.00},
    {2, 12, 0.75, 100000, -2488.5, false, -8117.56, -21744.44, 78255.56},
    {2, 48, 0.75, 100000, -2488.5, false, -19448.27, -99999.73, 0.27},
    {2, 12, 0.5, 100000, -599.55, true, -5438.40, -1756.20, 98243.80},
    {0, 360, 0.5, 100000, -599.55, false, -115560, -100440, -440},
    {4, 100, 1.25, -5000.12345, 80, false, 4551.5378, 3448.4622, -1551.6613},
    // An exact half cent as written rounds away from zero, wherever its
    // double lies; rates with many digits and long terms meet such ties.
    {2, 1, 0.5, 94789, -974.22, false, -473.95, -500.27, 94288.73},
    {2, 12, 0.2708333333333333, 444168, -37668.83, false, -7857.96, -444168.00, 0.00},
    {2, 180, 9.2, 405822, -37335.63, false, -6211960.47, -508452.93, -102630.93},
    {2, 360, 1.0999999999999999, 312827.75, -3509.47, false, -950575.63, -312833.57, -5.82},
};

TEST_F(TvmTest, AmortMatchesAPeriodByPeriodSchedule) {
    for (const AmortCase& c : kAmort) {
        SCOPED_TRACE(std::to_string(c.periods) + " periods at " + std::to_string(c.i));
        SetUp();
        S.nDecs = c.decs;
        // N starts at 0, so after one AMORT it must equal the number of periods amortized.
        Set(0, c.i, c.pv, c.pmt, 0, c.begin);
        calc.Stk[1] = c.periods;
        calc.Key4211();
        ASSERT_FALSE(G.bError) << G.errMsg;
        EXPECT_TRUE(Close(calc.Stk[1], c.interest, 1e-12));
        EXPECT_TRUE(Close(calc.Stk[2], c.principal, 1e-12));
        EXPECT_TRUE(Close(fin.PV, c.balance, 1e-12));
        EXPECT_EQ(fin.N, c.periods);
    }
}

TEST_F(TvmTest, BeginModeChargesNoInterestOnlyInTheLoansFirstPeriod) {
    // In begin mode the loan's first period earns no interest, so the whole 100 reduces 1000 to
    // 900. The next block starts at N = 1, so it charges 1 % of 900 = 9 and leaves 900 + 9 - 100 =
    // 809.
    Set(0, 1, 1000, -100, 0, true);
    calc.Stk[1] = 1;
    calc.Key4211();
    EXPECT_EQ(calc.Stk[1], 0);
    EXPECT_EQ(fin.PV, 900);
    calc.Stk[1] = 1;
    calc.Key4211();
    EXPECT_EQ(calc.Stk[1], -9);  // the next block's first period earns interest
    EXPECT_EQ(fin.PV, 809);
    EXPECT_EQ(fin.N, 2);
}

TEST_F(TvmTest, AmortRefusals) {
    struct Case {
        double x, pv, pmt;
        int group;
        const char* title;
        const char* detail;
    };
    // Every case uses N = 4 and FV = 0; only X, PV, PMT and Group vary. The -2.5 row is both
    // negative and fractional, and it expects the non-integer message.
    const Case cases[] = {
        {-1, 1000, -10, 1, "ERROR: 'AMORT' invalid argument", "Amortization Period < 0"},
        {2.5, 1000, -10, 1, "ERROR: 'AMORT' invalid argument", "Non integer amortization period"},
        {-2.5, 1000, -10, 1, "ERROR: 'AMORT' invalid argument", "Non integer amortization period"},
        {100000, 1000, -10, 1, "ERROR: 'AMORT' invalid argument", "Amortization Period > 99,999"},
        {1e300, 1000, -10, 1, "ERROR: 'AMORT' invalid argument", "Amortization Period > 99,999"},
        {1, 1000, 10, 1, "ERROR: Amortization calculation", "'PV' and 'PMT' equal sign"},
        {1, 0, 10, 1, "ERROR: Amortization calculation", "'PV' is equal 0"},
        {1, 1000, 0, 1, "ERROR: Amortization calculation", "'PMT' is equal 0"},
        {1, 1000, -10, 100, "ERROR: Amortization calculation", "'Group' out range (1...99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        SetUp();
        Set(4, 1, c.pv, c.pmt, 0);
        fin.Group = c.group;
        // X holds the number of periods to amortize, and the markers around it show that a refusal
        // moves nothing.
        calc.Stk = {9, c.x, 2, 3, 4};
        Keys({42, 11});
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, c.x, 2, 3, 4}));
        EXPECT_EQ(Regs(), (std::array<double, 5>{4, 1, c.pv, c.pmt, 0}));
        EXPECT_EQ(ErrorBoxes(), 1);
        EXPECT_TRUE(out.Saw(std::string("error ") + c.title + "|" + c.detail));
    }
}

TEST_F(TvmTest, SimpleInterest) {
    G.bPrint = true;
    // 60 days at 7 % on 450: the 360-day interest is 450 x 0.07 x 60 / 360 = 5.25 and the 365-day
    // interest is 450 x 0.07 x 60 / 365 = 5.178..., both negative. -PV lands in slot 2 and 450
    // ends in slot 4.
    Set(60, 7, 450, 0, 0);
    calc.Stk = {9, 450, 2, 3, 4};
    Keys({42, 12});
    EXPECT_DOUBLE_EQ(calc.Stk[1], -5.25);
    EXPECT_EQ(calc.Stk[2], -450);
    EXPECT_TRUE(Close(calc.Stk[3], -5.1780821917808219, 1e-15));
    EXPECT_EQ(calc.Stk[4], 450);
    EXPECT_EQ(out.tape[0].first, "[ INT ]");
    EXPECT_EQ(out.tape[3], (std::pair<std::string, std::string>{"Interest 360-day =", "-5.25"}));
}

TEST_F(TvmTest, SimpleInterestOnHugeRegistersStaysFinite) {
    // At 0 % the interest is 0 however large n and PV are. At 5 %, 1e200 x 1e200 is past the
    // double range, so the interest becomes -kOverflow while -PV stays an ordinary -1e200.
    Set(1e200, 0, 1e200, 0, 0);
    calc.Key4212();
    EXPECT_FALSE(G.bError);
    EXPECT_EQ(calc.Stk[1], 0);
    fin.xI = 5;
    calc.Key4212();
    EXPECT_EQ(calc.Stk[1], -Global_Methods::kOverflow);
    EXPECT_EQ(calc.Stk[2], -1e200);
}

TEST_F(TvmTest, PaymentModeTwelvesAndTheAnnunciators) {
    // 43 then 7 sets begin mode and leaves the TVM marker, so the PV key that follows solves: 100
    // paid at the start of each of 10 periods at 1 % is worth 956.60.
    Keys({43, 7});
    EXPECT_TRUE(fin.Begin);
    EXPECT_EQ(FaceState::Compute(core).beg, "BEGIN");
    EXPECT_EQ(calc.LastFn, "TVM");
    Set(10, 1, 0, -100, 0, true);
    Key(13);  // BEG leaves the marker: PV solves
    EXPECT_TRUE(Close(fin.PV, 956.60175760086880, 1e-12));
    Keys({43, 8});
    EXPECT_EQ(FaceState::Compute(core).beg, "END");
    fin.Odd = true;
    EXPECT_TRUE(FaceState::Compute(core).odd);

    SetUp();
    // 12x multiplies the typed 30 by 12 into n and X; 12÷ divides the typed 6 by 12 into i.
    Type("30"), Keys({43, 11});
    EXPECT_EQ(fin.N, 360);
    EXPECT_EQ(calc.Stk[1], 360);
    Type("6"), Keys({43, 12});
    EXPECT_EQ(fin.xI, 0.5);
    Type("100000"), Key(13);
    Key(14);
    EXPECT_TRUE(Close(fin.PMT, -599.5505251527, 1e-10));
}

TEST_F(TvmTest, KeysAfterAFailingChainStop) {
    S.bALG = true;
    calc.EndOfEditing();
    // In algebraic mode 5 ÷ 0 is still pending when 12x is pressed. The chain is evaluated first,
    // it fails with a division by 0, and n is never written.
    Type("5"), Key(10), Type("0");  // 5 ÷ 0 pending
    Keys({43, 11});
    EXPECT_EQ(fin.N, 0);
    EXPECT_TRUE(out.Saw("error ERROR: Division Operation|Division by 0.0"));
    SetUp();
    S.bALG = true;
    calc.EndOfEditing();
    Type("5"), Key(10), Type("0");
    // The plain n key stops the same way and does not set the TVM marker.
    Key(11);
    EXPECT_EQ(fin.N, 0);
    EXPECT_NE(calc.LastFn, "TVM");
}

TEST_F(TvmTest, StoreEvaluatesAPendingChain) {
    S.bALG = true;
    calc.EndOfEditing();
    // The pending 5 and 7 combine to 12 before n stores it, and afterwards nothing is left
    // pending.
    Type("5"), Key(40), Type("7");
    Key(11);
    EXPECT_EQ(fin.N, 12);
    EXPECT_FALSE(calc.bPending);
}

TEST_F(TvmTest, SolvedRegistersSurviveUndoAndTheMemoryFile) {
    // The acceptance sequence followed by BEG (43, 7) leaves solved registers with begin mode on.
    for (int code : {1, 0, 0, 0, 0, 0, 13, 4, 8, 11, 48, 7, 5, 12, 14, 43, 7}) Key(code);
    fin.Odd = true;
    const auto solved = Regs();
    Keys({42, 34});  // CLEAR FIN
    EXPECT_EQ(Regs(), (std::array<double, 5>{}));
    Keys({43, 10});  // UNDO
    EXPECT_EQ(Regs(), solved);

    fin.Group = 12;  // CLEAR FIN reset it; the file keeps it
    const std::string text = SavedState::MemoryText(core);
    // A second Core with its own recorder and freshly initialized settings and memory, so only the
    // saved text can bring the values back.
    k7q::testing::CoreRecorder out2;
    Core other(out2);
    other.Settings.InitSettings();
    other.Calc.InitMemory();
    ASSERT_TRUE(SavedState::ApplyMemoryText(other, text).ok);
    const TvmBrain& back = other.Calc.Fin;
    EXPECT_EQ((std::array<double, 5>{back.N, back.xI, back.PV, back.PMT, back.FV}), solved);
    EXPECT_TRUE(back.Begin);
    EXPECT_TRUE(back.Odd);
    EXPECT_EQ(back.Group, 12);
}

}  // namespace
