// Depreciation. Reference values: tests/finance/reference_values.py, the
// same walk in exact decimals, each year's amount worked out from the values
// as written and rounded half away from zero, as the display rounds.
#include <cmath>
#include <string>

#include "common/CoreFixture.h"
#include "finance/DprcBrain.h"

using namespace k7q;

namespace {

// Fixture that loads an asset into the financial registers and the stack, then presses one of the
// three depreciation keys. Asset must run before Method, because each key reads its inputs from
// these registers and from X.
struct DprcTest : k7q::testing::CoreFixture {
    // Cost, salvage, life, factor in the financial registers, the year in X.
    void Asset(double cost, double salvage, double life, double factor, double year) {
        calc.Fin.PV = cost;
        calc.Fin.FV = salvage;
        calc.Fin.N = life;
        calc.Fin.xI = factor;
        // Slot 1 is X and holds the year. The markers 7, 2, 3, 4 in the other slots show how the
        // key moves the stack: after a successful key, X holds the amount and Y the remaining
        // value, the year sits in slot 3, the old Y of 2 in slot 4, and slot 0 keeps its 7.
        calc.Stk = {7, year, 2, 3, 4};
    }
    void Method(const std::string& m) {
        // Any name other than SL or SOYD, DB included, presses Key4225.
        if (m == "SL") calc.Key4223();
        else if (m == "SOYD") calc.Key4224();
        else calc.Key4225();
    }
};

// One expected result per row. factor is set only in DB rows (0 elsewhere), decs is the display
// decimal count, dep is the year's amount and rdv is the value still left to depreciate after that
// year, which reaches 0 in the final year.
struct Case {
    const char* method;
    double cost, salvage, life;
    int year;
    double factor;
    int decs;
    double dep, rdv;
};
// Worked numbers: SL on 1000 with salvage 100 over 3 years takes (1000 - 100) / 3 = 300 a year,
// leaving 900 - 300 = 600 after year 1. SOYD over 4 years takes 4/10 of 900 = 360 in year 1. DB at
// 200 % over 5 years takes 0.4 x 1000 = 400, leaving 1000 - 400 - 100 = 500, and its fifth year
// takes only the 29.6 still left.
const Case kCases[] = {
    // Worked examples
    {"SL", 1000.0, 100.0, 3.0, 1, 0.0, 2, 300.0, 600.0},
    {"SL", 1000.0, 100.0, 3.0, 2, 0.0, 2, 300.0, 300.0},
    {"SL", 1000.0, 100.0, 3.0, 3, 0.0, 2, 300.0, 0.0},
    {"SL", 1000.0, 0.0, 2.5, 1, 0.0, 2, 400.0, 600.0},
    {"SL", 1000.0, 0.0, 2.5, 2, 0.0, 2, 400.0, 200.0},
    {"SL", 1000.0, 0.0, 2.5, 3, 0.0, 2, 200.0, 0.0},
    {"SOYD", 1000.0, 100.0, 4.0, 1, 0.0, 2, 360.0, 540.0},
    {"SOYD", 1000.0, 100.0, 4.0, 2, 0.0, 2, 270.0, 270.0},
    {"SOYD", 1000.0, 100.0, 4.0, 3, 0.0, 2, 180.0, 90.0},
    {"SOYD", 1000.0, 100.0, 4.0, 4, 0.0, 2, 90.0, 0.0},
    {"SOYD", 1000.0, 100.0, 2.5, 1, 0.0, 2, 500.0, 400.0},
    {"SOYD", 1000.0, 100.0, 2.5, 2, 0.0, 2, 300.0, 100.0},
    {"SOYD", 1000.0, 100.0, 2.5, 3, 0.0, 2, 100.0, 0.0},
    {"DB", 1000.0, 100.0, 5.0, 1, 200.0, 2, 400.0, 500.0},
    {"DB", 1000.0, 100.0, 5.0, 2, 200.0, 2, 240.0, 260.0},
    {"DB", 1000.0, 100.0, 5.0, 3, 200.0, 2, 144.0, 116.0},
    {"DB", 1000.0, 100.0, 5.0, 4, 200.0, 2, 86.4, 29.6},
    {"DB", 1000.0, 100.0, 5.0, 5, 200.0, 2, 29.6, 0.0},
    // A year past the life, lives of a year or less, salvage equal to the
    // cost, a declining balance that would pass the salvage value
    {"SL", 1000.0, 100.0, 4.0, 5, 0.0, 2, 0.0, 0.0},
    {"SL", 1000.0, 100.0, 4.5, 5, 0.0, 2, 100.0, 0.0},
    {"SOYD", 1000.0, 100.0, 4.5, 5, 0.0, 2, 36.0, 0.0},
    {"SL", 1000.0, 100.0, 0.5, 1, 0.0, 2, 900.0, 0.0},
    {"SL", 1000.0, 100.0, 1.0, 1, 0.0, 2, 900.0, 0.0},
    {"SL", 1000.0, 100.0, 1.0, 2, 0.0, 2, 0.0, 0.0},
    {"DB", 1000.0, 100.0, 0.5, 2, 200.0, 2, 0.0, 0.0},
    {"SL", 1000.0, 1000.0, 5.0, 3, 0.0, 2, 0.0, 0.0},
    {"SOYD", 1000.0, 1000.0, 5.0, 3, 0.0, 2, 0.0, 0.0},
    {"DB", 1000.0, 1000.0, 5.0, 1, 200.0, 2, 0.0, 0.0},
    {"DB", 1000.0, 900.0, 5.0, 1, 200.0, 2, 100.0, 0.0},
    {"DB", 1000.0, 900.0, 5.0, 2, 200.0, 2, 0.0, 0.0},
    // The longest life; a rounded straight line that would pass the salvage
    {"SL", 1000.0, 100.0, 999.0, 999, 0.0, 2, 1.8, 0.0},
    {"SOYD", 1000.0, 100.0, 999.0, 999, 0.0, 2, 0.0, 0.0},
    {"DB", 1000.0, 100.0, 999.0, 999, 150.0, 2, 123.19, 0.0},
    {"SOYD", 1000.0, 100.0, 999.0, 500, 0.0, 2, 0.9, 224.78},
    {"SL", 1.8, 0.0, 1.2, 1, 0.0, 0, 1.8, 0.0},
    {"SL", 1.8, 0.0, 1.2, 2, 0.0, 0, 0.0, 0.0},
    // Exact half cents as written, whose doubles lie just below
    {"SL", 10.7, 0.0, 4.0, 1, 0.0, 2, 2.68, 8.02},
    {"DB", 54735.0, 0.0, 533.0, 1, 175.5, 2, 180.23, 54554.77},
    // Cost less salvage as written: the doubles' difference is 0.00999...
    {"SL", 100000000000.01, 100000000000.0, 2.0, 1, 0.0, 2, 0.01, 0.00},
    // Random assets
    {"SL", 6229054.66, 1386189.51, 52.0, 30, 0.0, 2, 93132.02, 2048904.55},
    {"SOYD", 6489780.63, 1753993.97, 9.0, 7, 0.0, 9, 315719.110666667, 315719.1106666659},
    {"DB", 1019833.82, 76282.77, 9.53, 3, 175.5, 2, 125005.36, 477515.88999999996},
    {"SL", 7619278.08, 164420.37, 41.0, 9, 0.0, 2, 181825.8, 5818425.51},
    {"SOYD", 9723375.66, 15498.49, 51.0, 11, 0.0, 0, 300168.0, 6003363.17},
    {"DB", 3136582.31, 187149.82, 58.0, 12, 150.0, 4, 60805.7922, 2103201.6865},
    {"SL", 2987959.1, 323766.23, 37.5, 5, 0.0, 0, 71045.0, 2308967.87},
    {"SOYD", 3013660.87, 545270.7, 24.28, 3, 0.0, 0, 179139.0, 1906851.1700000002},
    {"DB", 3553578.04, 326286.97, 13.38, 8, 150.0, 2, 173309.87, 1046327.18},
    {"SL", 2561892.74, 721694.26, 15.01, 1, 0.0, 9, 122598.16655563, 1717600.3134443702},
    {"SOYD", 7877404.27, 865374.95, 33.82, 3, 0.0, 2, 378893.45, 5839626.77},
    {"DB", 6237167.94, 1785815.59, 30.5, 12, 200.0, 9, 193960.28852611, 978118.5214970673},
    {"SL", 2509014.47, 348389.02, 30.21, 28, 0.0, 0, 71520.0, 158065.4500000002},
    {"SOYD", 366412.14, 103965.8, 9.21, 3, 0.0, 0, 40175.0, 125205.34000000001},
};

TEST_F(DprcTest, YearAndRemainingValueMatchTheExactWalk) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.method) + " cost " + std::to_string(c.cost) + " life " + std::to_string(c.life) +
                     " year " + std::to_string(c.year));
        // The decimal count is set before the key because each amount is rounded to the display's
        // decimals. The row with decs 9 expects 315719.110666667, not a value in cents.
        S.nDecs = c.decs;
        Asset(c.cost, c.salvage, c.life, c.factor, c.year);
        Method(c.method);
        ASSERT_FALSE(G.bError) << G.errMsg;
        // A relative tolerance of 1e-12, with an absolute floor of 1e-12 for expected values below
        // 1, which covers the many zeros.
        EXPECT_NEAR(calc.Stk[1], c.dep, 1e-12 * std::fmax(std::fabs(c.dep), 1));
        EXPECT_NEAR(calc.Stk[2], c.rdv, 1e-12 * std::fmax(std::fabs(c.rdv), 1));
        // EXPECT_NEAR counts -0 as equal to 0, so the sign bit is checked separately.
        EXPECT_FALSE(calc.Stk[2] == 0 && std::signbit(calc.Stk[2]));  // no -0
        EXPECT_EQ(calc.Stk[3], c.year);
        EXPECT_EQ(calc.Stk[4], 2);
        EXPECT_EQ(calc.Stk[0], 7);
    }
}

// The DB key reads cost, salvage, life and factor without writing any of them, and it leaves the
// unrelated PMT as set. Afterwards the stack lift is enabled and LastFn is empty.
TEST_F(DprcTest, RegistersAreOnlyRead) {
    Asset(1000, 100, 5, 200, 2);
    calc.Fin.PMT = -12;
    calc.Key4225();
    EXPECT_EQ(calc.Fin.PV, 1000);
    EXPECT_EQ(calc.Fin.FV, 100);
    EXPECT_EQ(calc.Fin.N, 5);
    EXPECT_EQ(calc.Fin.xI, 200);
    EXPECT_EQ(calc.Fin.PMT, -12);
    EXPECT_TRUE(calc.bLift);
    EXPECT_EQ(calc.LastFn, "");
}

struct Refusal {
    double cost, salvage, life, year;
    const char* detail;
};
// Each row breaks at least one rule and pins the single message expected. Rows that break several
// rules at once, such as a basis of 0 with a negative salvage, fix which message is reported.
const Refusal kRefusals[] = {
    {1000, 100, 0, 1, "Useful 'Life' should > 0"},
    {1000, 100, -3, 1, "Useful 'Life' should > 0"},
    {1000, 100, 1000, 1, "Useful 'Life' Overflow. 'n' > allowed size (999)"},
    {1000, 100, 999.5, 1, "Useful 'Life' Overflow. 'n' > allowed size (999)"},
    {1000, 100, 5, 2.5, "'Yr#' should be an Integer > 0"},
    {1000, 100, 5, 0, "'Yr#' should be an Integer > 0"},
    {1000, 100, 5, -1, "'Yr#' should be an Integer > 0"},
    {0, 0, 5, 1, "'Basis' should be > 0.0"},
    {0, -1, 5, 1, "'Salv' should be ≥ 0.0"},
    {1000, 1000.01, 5, 1, "'Basis' should be > 'Salv'"},
    {0, 100, 0, 0.5, "'Basis' should be > 'Salv'"},
};

TEST_F(DprcTest, RefusedDataChangeNothingAndPrintOnlyTheHeading) {
    G.bPrint = true;
    const struct {
        const char* method;
        const char* heading;
        const char* title;
    } keys[] = {{"SL", "Depreciation [ SL ]", "ERROR: 'SL' Depreciation calculation"},
                {"SOYD", "Depreciation [ SOYD ]", "ERROR: 'SOYD' Depreciation calculation"},
                {"DB", "Depreciation [ DB ]", "ERROR: 'DB' Depreciation calculation"}};
    for (const auto& k : keys) {
        for (const Refusal& r : kRefusals) {
            SCOPED_TRACE(std::string(k.method) + ": " + r.detail);
            // The tape is cleared for each case, so the one-line check counts only this key's
            // output.
            out.tape.clear();
            Asset(r.cost, r.salvage, r.life, 200, r.year);
            const auto before = calc.Stk;
            Method(k.method);
            EXPECT_TRUE(G.bError);
            EXPECT_EQ(G.errTitle, k.title);
            EXPECT_EQ(G.errMsg, r.detail);
            EXPECT_EQ(calc.Stk, before);
            ASSERT_EQ(out.tape.size(), 1u);
            EXPECT_EQ(out.tape[0].first, k.heading);
            // The fixture is not set up again between iterations, so the flag is cleared by hand.
            // Without this, every later EXPECT_TRUE(G.bError) would pass on the stale flag.
            G.bError = false;
        }
    }
}

TEST_F(DprcTest, TapeLinesWithATypedYear) {
    G.bPrint = true;
    Asset(1000, 100, 3, 0, 0);
    // With the lift off, the digit 3 replaces the 0 in X instead of pushing it. The tape then
    // shows the typed year, the heading, the remaining value and the amount, and the stack ends as
    // the year-3 SL row predicts: 300 in X, 0 in Y, the year in slot 3.
    calc.bLift = false;
    calc.Key0_9(3);
    calc.Key4223();
    using Line = std::pair<std::string, std::string>;
    EXPECT_EQ(out.tape, (std::vector<Line>{
                            {"", " 3.00"}, {"Depreciation [ SL ]", ""}, {"RDV =", " 0.00"}, {"[ SL ] =", " 300.00"}}));
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{7, 300, 0, 3, 2}));
}

}  // namespace
