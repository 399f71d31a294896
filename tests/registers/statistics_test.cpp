// Statistics: the sums, the five results against exact references, the
// x-only marker, the stack moves and the refusals.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "registers/RegistersFixture.h"

using namespace k7q;
using k7q::registers_testing::RegistersTest;

namespace {

struct Point {
    const char* x;
    const char* y;
};

// Exact results of each data set, from stats_reference.py (fractions and
// 40-digit decimals over the numbers as typed).
struct Reference {
    const char* name;
    std::vector<Point> added, removed;
    const char *x0, *y0;  // inputs of y-hat and x-hat
    double xmean, ymean, sx, sy, r, yhat, xhat, xw;
    // Relative tolerances: the means and weighted mean; the deviations and
    // r; the estimates.
    double tolMean, tolSpread, tolEstimate;
};

const std::vector<Point> kMixed = {{"2.5", "10.3"}, {"3.7", "12.8"}, {"1.2", "7.7"},
                                   {"8.9", "25.1"}, {"4.4", "15"},   {"6.1", "19.6"}};
const std::vector<Point> kOffset = {{"1000000.1", "1000001.3"}, {"1000000.2", "1000001.1"},
                                    {"1000000.3", "1000001.6"}, {"1000000.45", "1000001.9"},
                                    {"1000000.5", "1000002.2"}};

std::vector<Point> With(std::vector<Point> v, const std::vector<Point>& extra, std::size_t at) {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
    return v;
}

const Reference kSets[] = {
    {"doubling", {{"1", "2"}, {"2", "4"}, {"3", "6"}}, {}, "4", "8",
     2, 4, 1, 2, 1, 8, 4, 4.6666666666666667, 1e-15, 1e-15, 1e-15},
    {"mixed", kMixed, {}, "5", "14",
     4.4666666666666667, 15.083333333333333, 2.7369082313199079, 6.3772773709998428, 0.99766875539643362,
     16.323157707369171, 4.0006508422664625, 18.332089552238806, 1e-14, 1e-13, 1e-13},
    // A wrong point and a repeated one taken back out with Σ-.
    {"mixed with removals", With(With(kMixed, {{"99", "-50"}}, 1), {{"3.7", "12.8"}}, 5),
     {{"99", "-50"}, {"3.7", "12.8"}}, "5", "14",
     4.4666666666666667, 15.083333333333333, 2.7369082313199079, 6.3772773709998428, 0.99766875539643362,
     16.323157707369171, 4.0006508422664625, 18.332089552238806, 1e-13, 1e-12, 1e-12},
    // A million plus small deviations: n·Σx² − (Σx)² cancels about 13 of
    // the 16 digits, so the deviations and r keep two or three.
    {"offset 1e6", kOffset, {}, "1000000.25", "1000001.5",
     1000000.31, 1000001.62, 0.16733200530681511, 0.44384682042344293, 0.92231323929837505,
     1000001.4732142857, 1000000.2609489051, 1000001.6200000548, 1e-15, 5e-3, 2e-9},
    {"offset 1e6 with removals", With(kOffset, {{"5", "-7"}}, 2), {{"5", "-7"}}, "1000000.25", "1000001.5",
     1000000.31, 1000001.62, 0.16733200530681511, 0.44384682042344293, 0.92231323929837505,
     1000001.4732142857, 1000000.2609489051, 1000001.6200000548, 1e-15, 5e-3, 2e-9},
};

struct StatisticsTest : RegistersTest {
    void Enter(const Point& p, bool add) {
        Run(std::string(p.y) + " ENTER " + p.x + (add ? " S+" : " g S+"));
    }
    static void Near(double got, double want, double tol, const char* what) {
        EXPECT_LE(std::fabs(got - want), tol * std::fabs(want)) << what << ": " << got << " vs " << want;
    }
};

TEST_F(StatisticsTest, ResultsAgainstExactReferences) {
    for (const Reference& ref : kSets) {
        SCOPED_TRACE(ref.name);
        SetUp();
        for (const Point& p : ref.added) Enter(p, true);
        for (const Point& p : ref.removed) Enter(p, false);
        EXPECT_EQ(calc.StoReg[1], static_cast<double>(ref.added.size() - 2 * ref.removed.size() +
                                                      ref.removed.size()));
        Run("g 0");
        Near(X(), ref.xmean, ref.tolMean, "x mean");
        Near(Y(), ref.ymean, ref.tolMean, "y mean");
        Run("g .");
        Near(X(), ref.sx, ref.tolSpread, "sx");
        Near(Y(), ref.sy, ref.tolSpread, "sy");
        Run("g 6");
        Near(X(), ref.xw, ref.tolMean, "weighted mean");
        Run(std::string(ref.x0) + " g 2");
        Near(X(), ref.yhat, ref.tolEstimate, "y estimate");
        Near(Y(), ref.r, ref.tolSpread, "r");
        Run(std::string(ref.y0) + " g 1");
        Near(X(), ref.xhat, ref.tolEstimate, "x estimate");
        EXPECT_EQ(ErrorShown(), "");
    }
}

TEST_F(StatisticsTest, SumsOfTheWorkedExample) {
    G.bPrint = true;
    for (const Point& p : kSets[0].added) Enter(p, true);
    EXPECT_EQ((std::vector<double>(calc.StoReg.begin() + 1, calc.StoReg.begin() + 7)),
              (std::vector<double>{3, 6, 14, 12, 56, 28}));
    EXPECT_EQ(X(), 3);
    EXPECT_EQ(calc.Stk[0], 3);  // last X: the x of the last point
    EXPECT_EQ(out.tape[2], std::make_pair(std::string("[ ∑+ ]"), std::string(" 1.00")));
    Enter({"3", "6"}, false);
    EXPECT_EQ((std::vector<double>(calc.StoReg.begin() + 1, calc.StoReg.begin() + 7)),
              (std::vector<double>{2, 3, 5, 6, 20, 10}));
    EXPECT_EQ(out.tape.back(), std::make_pair(std::string("[ ∑- ] ="), std::string(" 2.00")));
    EXPECT_EQ(calc.LastFn, "");
}

TEST_F(StatisticsTest, XOnlyMarker) {
    Run("f SST 1 S+ 2 S+ 3 S+");  // CLEAR Σ zeroes the stack too
    EXPECT_EQ((std::vector<double>(calc.StoReg.begin() + 1, calc.StoReg.begin() + 7)),
              (std::vector<double>{3, 6, 14, 0, 0, 0}));
    // Σ+ twice without typing adds the count as x alone.
    SetUp();
    Run("5 ENTER 2 S+ S+");
    EXPECT_EQ(calc.StoReg[2], 3);
    EXPECT_EQ(calc.StoReg[4], 5);
    // RCL Σ+ then Σ+, with or without a typed number: x only.
    Run("RCL S+ S+ RCL S+ 4 S+");
    EXPECT_EQ(calc.StoReg[4], 5);
    // A keyed Σ- after Σ+ takes y away (g replaced the marker).
    Run("7 ENTER 1 S+ 1 g S+");
    EXPECT_EQ(calc.StoReg[4], 5 + 7 - 7);
    // After Σ+ a typed number replaces the count; Y stays.
    SetUp();
    Run("9 ENTER 2 S+ 4");
    EXPECT_EQ(X(), 4);
    EXPECT_EQ(Y(), 9);
}

TEST_F(StatisticsTest, StackMoves) {
    auto start = [this](bool lift) {
        for (const Point& p : kSets[0].added) Enter(p, true);
        SetStack(11, 12, 13, 14, 15);
        calc.EndOfEditing();
        calc.bLift = lift;
    };
    start(true);
    Run("g 0");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{15, 2, 4, 11, 12}));
    SetUp();
    start(false);
    Run("g 0");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{15, 2, 4, 12, 13}));
    for (bool lift : {true, false}) {
        SetUp();
        start(lift);
        calc.Stk[1] = 4;
        Run("g 2");
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{4, 8, 1, 12, 13}));
    }
    SetUp();
    start(true);
    Run("g 6");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{15, 28.0 / 6, 11, 12, 13}));
    SetUp();
    start(true);
    Run("g .");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{15, 1, 2, 11, 12}));
}

TEST_F(StatisticsTest, RefusalsChangeNothing) {
    struct Row {
        std::vector<Point> data;
        const char* keys;
        const char* shown;
    };
    const Row rows[] = {
        {{}, "g 0", "ERROR: Mean calculation|Division by 0. 'R₁' = 0.0"},
        {{}, "g 1", "ERROR: 'X,r' calculation|[R₁•∑x^2-(∑x)^2]•[R₁•∑y^2-(∑y)^2] ≤ 0"},
        {{}, "g 2", "ERROR: 'Y,r' calculation|[R₁•∑x^2-(∑x)^2]•[R₁•∑y^2-(∑y)^2] ≤ 0"},
        {{}, "g .", "ERROR: 's' calculation|Insufficient number of data samples. 'R₁' < 2"},
        {{}, "g 6", "ERROR: 'X,w' calculation|∑x in R₂ = 0.0"},
        {{{"3", "4"}}, "g .", "ERROR: 's' calculation|Insufficient number of data samples. 'R₁' < 2"},
        // Zero variance in x: no line through the points.
        {{{"3", "4"}, {"3", "5"}}, "g 2", "ERROR: 'Y,r' calculation|[R₁•∑x^2-(∑x)^2]•[R₁•∑y^2-(∑y)^2] ≤ 0"},
        {{{"3", "4"}, {"5", "4"}}, "g 1", "ERROR: 'X,r' calculation|[R₁•∑x^2-(∑x)^2]•[R₁•∑y^2-(∑y)^2] ≤ 0"},
        {{{"1", "1"}, {"-1", "1"}, {"1", "-1"}, {"-1", "-1"}}, "g 1", "ERROR: 'X,r' calculation|R₁•∑x•y - ∑x•∑y = 0"},
        {{{"1", "1"}, {"-1", "1"}}, "g 6", "ERROR: 'X,w' calculation|∑x in R₂ = 0.0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        SetUp();
        for (const Point& p : r.data) Enter(p, true);
        SetStack(11, 12, 13, 14, 15);
        calc.EndOfEditing();
        const auto stk = calc.Stk;
        const auto reg = calc.StoReg;
        ErrorShown();
        Run(r.keys);
        EXPECT_EQ(ErrorShown(), r.shown);
        EXPECT_EQ(calc.Stk, stk);
        EXPECT_EQ(calc.StoReg, reg);
        EXPECT_EQ(calc.LastFn, "");  // no g left pending for the next key
    }
    // One point: the mean is the point; zero spread is a deviation of 0.
    SetUp();
    Enter({"3", "4"}, true);
    Run("g 0");
    EXPECT_EQ(X(), 3);
    EXPECT_EQ(Y(), 4);
    Enter({"3", "4"}, true);
    Run("g .");
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(Y(), 0);
    EXPECT_EQ(ErrorShown(), "");
}

TEST_F(StatisticsTest, HugeSumsNeverStoreANonNumber) {
    calc.StoReg[3] = 1.7e308;
    SetStack(1e155, -1e155, 0, 0);
    Run("S+");
    for (int j = 1; j <= 6; ++j) EXPECT_TRUE(std::isfinite(calc.StoReg[j])) << j;
    EXPECT_EQ(calc.StoReg[3], Global_Methods::kOverflow);
    EXPECT_EQ(calc.StoReg[6], -Global_Methods::kOverflow);
    // Products of the sums beyond the double range: inf - inf.
    calc.StoReg = {};
    calc.StoReg[1] = 1e10;
    calc.StoReg[2] = calc.StoReg[4] = 1e200;
    calc.StoReg[3] = calc.StoReg[5] = calc.StoReg[6] = 1e300;
    SetStack(5, 6, 7, 8);
    const auto stk = calc.Stk;
    for (const char* keys : {"g .", "g 2", "g 1"}) {
        SCOPED_TRACE(keys);
        Run(keys);
        EXPECT_NE(ErrorShown().find("Result is not a number"), std::string::npos);
        EXPECT_EQ(calc.Stk, stk);
    }
}

}  // namespace
