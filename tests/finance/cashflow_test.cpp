// Cash flows: NPV and IRR against 60-digit references, and the keys
// g CFo, g CFj, g Nj, f NPV, f IRR.
// Reference values: tests/finance/reference_values.py.
#include <cmath>
#include <vector>

#include "dispatch/DispatchFixture.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;

namespace {

struct Flow {
    double amount;
    int count;
};

struct CashFlowTest : DispatchTest {
    TvmBrain& fin = calc.Fin;
    void Enter(const std::vector<Flow>& flows) {
        for (std::size_t j = 0; j < flows.size(); ++j) {
            calc.StoReg[j] = flows[j].amount;
            calc.Nj[j] = flows[j].count;
        }
        fin.N = static_cast<double>(flows.size()) - 1;
    }
    int ErrorBoxes() const {
        int n = 0;
        for (const auto& c : out.calls) n += c.rfind("error ", 0) == 0;
        return n;
    }
};

::testing::AssertionResult Close(double got, double want, double rel) {
    if (std::fabs(got - want) <= rel * std::fabs(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << " want " << want;
}

struct NpvCase {
    double rate;
    std::vector<Flow> flows;
    double want;
};
const NpvCase kNpv[] = {
    {10, {{-1000, 1}, {500, 3}}, 243.42599549211119},
    {0, {{-1000, 1}, {500, 3}}, 500},
    {12.5, {{-100, 3}, {40, 5}, {-7.5, 1}, {300, 2}}, 38.022894636667844},
    {1e-09, {{-5000, 1}, {1000, 6}}, 999.99999979000000},
    {-50, {{10, 1}, {10, 1}}, 30},
    {0.8, {{-250000, 1}, {1037, 2}, {1074, 3}, {1111, 4}, {1148, 5}, {1185, 6}, {1222, 7}, {1259, 8}, {1296, 9}, {1333, 10}, {1370, 11}, {1407, 12}, {1444, 13}, {1481, 14}, {1518, 15}, {1555, 16}, {1592, 17}, {1629, 18}, {1666, 19}, {1703, 20}, {1740, 21}, {1777, 22}, {1814, 23}, {1851, 24}, {1888, 25}, {1925, 26}, {1962, 27}, {1999, 28}, {2036, 29}, {2073, 30}, {2110, 31}, {2147, 32}, {2184, 33}, {2221, 34}, {2258, 35}, {2295, 36}, {2332, 37}, {2369, 38}, {2406, 39}, {2443, 40}, {2480, 41}, {2517, 42}, {2554, 43}, {2591, 44}, {2628, 45}, {2665, 46}, {2702, 47}, {2739, 48}, {2776, 49}, {2813, 50}, {2850, 51}, {2887, 52}, {2924, 53}, {2961, 54}, {2998, 55}, {3035, 56}, {3072, 57}, {3109, 58}, {3146, 59}, {3183, 60}, {3220, 61}, {3257, 62}, {3294, 63}, {3331, 64}, {3368, 65}, {3405, 66}, {3442, 67}, {3479, 68}, {3516, 69}, {3553, 70}, {3590, 71}, {3627, 72}, {3664, 73}, {3701, 74}, {3738, 75}, {3775, 76}, {3812, 77}, {3849, 78}, {3886, 79}, {3923, 80}, {3960, 81}, {3997, 82}, {4034, 83}, {4071, 84}, {4108, 85}, {4145, 86}, {4182, 87}, {4219, 88}, {4256, 89}, {4293, 90}, {4330, 91}, {4367, 92}, {4404, 93}, {4441, 94}, {4478, 95}, {4515, 96}, {4552, 97}, {4589, 98}, {4626, 99}}, -64140.250020857207},
};

struct IrrCase {
    std::vector<Flow> flows;
    double want;
};
const IrrCase kIrr[] = {
    {{{-1000, 1}, {500, 3}}, 23.375192852825879},
    {{{-100, 1}, {110, 1}}, 10},
    {{{-100, 1}, {110, 2}}, 73.427192823270112},
    {{{-100, 1}, {230, 1}, {-132, 1}}, 10},
    {{{-1e-06, 1}, {3e-07, 4}}, 7.7138472952083551},
    {{{-1000000000.0, 1}, {15000000.0, 99}, {10000000.0, 99}}, 1.2763840763236707},
    {{{5000, 1}, {-1200, 5}}, 6.4022407643101024},
    // Negative rates: trial steps that would pass -100 % go halfway there.
    {{{-1000, 1}, {100, 3}}, -42.441744383163082},
    {{{1000, 1}, {-100, 3}}, -42.441744383163082},
    {{{0, 1}, {-100, 1}, {0, 1}, {50, 1}}, -29.289321881345248},
    {{{-53050, 1}, {1863.14, 2}, {1145.78, 2}, {3670.38, 3}, {3523.34, 1}}, -15.499991909306696},
    {{{-1000, 1}, {150, 1}, {60, 2}}, -49.542292204747209},
    {{{2500, 1}, {-120, 1}, {-3.5, 6}}, -56.928482908489261},
    {{{-1000, 1}, {0.5, 1}, {1, 1}}, -96.812623520198773},
    // 99 flows each repeated 99 times, the root near the guess: the search
    // keeps the pair that encloses it.
    {{{-2500000, 1}, {307, 99}, {314, 99}, {321, 99}, {328, 99}, {335, 99}, {342, 99}, {349, 99}, {356, 99}, {363, 99}, {370, 99}, {377, 99}, {384, 99}, {391, 99}, {398, 99}, {405, 99}, {412, 99}, {419, 99}, {426, 99}, {433, 99}, {440, 99}, {447, 99}, {454, 99}, {461, 99}, {468, 99}, {475, 99}, {482, 99}, {489, 99}, {496, 99}, {503, 99}, {510, 99}, {517, 99}, {524, 99}, {531, 99}, {538, 99}, {545, 99}, {552, 99}, {559, 99}, {566, 99}, {573, 99}, {580, 99}, {587, 99}, {594, 99}, {601, 99}, {608, 99}, {615, 99}, {622, 99}, {629, 99}, {636, 99}, {643, 99}, {650, 99}, {657, 99}, {664, 99}, {671, 99}, {678, 99}, {685, 99}, {692, 99}, {699, 99}, {706, 99}, {713, 99}, {720, 99}, {727, 99}, {734, 99}, {741, 99}, {748, 99}, {755, 99}, {762, 99}, {769, 99}, {776, 99}, {783, 99}, {790, 99}, {797, 99}, {804, 99}, {811, 99}, {818, 99}, {825, 99}, {832, 99}, {839, 99}, {846, 99}, {853, 99}, {860, 99}, {867, 99}, {874, 99}, {881, 99}, {888, 99}, {895, 99}, {902, 99}, {909, 99}, {916, 99}, {923, 99}, {930, 99}, {937, 99}, {944, 99}, {951, 99}, {958, 99}, {965, 99}, {972, 99}, {979, 99}, {986, 99}, {993, 99}}, 0.018415295320026406},
};

TEST_F(CashFlowTest, NetPresentValueMatchesTheReference) {
    for (const NpvCase& c : kNpv) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + ", " + std::to_string(c.flows.size()) + " flows");
        SetUp();
        Enter(c.flows);
        const double v = M.cfloNPV(c.rate);
        ASSERT_FALSE(G.bError) << G.errMsg;
        EXPECT_TRUE(Close(v, c.want, 1e-12));
    }
}

TEST_F(CashFlowTest, InternalRateMatchesTheReference) {
    for (const IrrCase& c : kIrr) {
        SCOPED_TRACE(std::to_string(c.flows.size()) + " flows, IRR " + std::to_string(c.want));
        SetUp();
        Enter(c.flows);
        calc.Stk = {9, 1, 2, 3, 4};
        Keys({42, 15});
        ASSERT_EQ(ErrorBoxes(), 0);
        EXPECT_TRUE(Close(calc.Stk[1], c.want, 1e-10));
        EXPECT_EQ(fin.xI, calc.Stk[1]);
        EXPECT_EQ(calc.Stk[2], 1);  // lifted once
    }
}

TEST_F(CashFlowTest, EnteringFlowsThroughTheKeys) {
    G.bPrint = true;
    // 1000 CHS g CFo, 500 g CFj, 3 g Nj, 10 i, f NPV
    Keys({1, 0, 0, 0, 16, 43, 13, 5, 0, 0, 43, 14, 3, 43, 15, 1, 0, 12, 42, 13});
    EXPECT_TRUE(Close(calc.Stk[1], 243.42599549211119, 1e-12));
    EXPECT_EQ(fin.PV, calc.Stk[1]);
    EXPECT_EQ(fin.N, 1);
    EXPECT_EQ(calc.Nj[1], 3);
    EXPECT_EQ(calc.StoReg[0], -1000);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"", "-1,000.00"}, {"[ CFo ] =", "-1,000.00"}, {"", " 500.00"}, {"CF[1 ] =", " 500.00"}, {"", " 3.00"},
        {"Nj[1 ] =", "3"}, {"[ i ] =", " 10.00"}, {"[ NPV ] =", " 243.43"}};
    EXPECT_EQ(out.tape, want);
    Keys({42, 15});
    EXPECT_TRUE(Close(calc.Stk[1], 23.375192852825879, 1e-10));
    Keys({42, 13});  // at the IRR the value is nil
    EXPECT_NEAR(calc.Stk[1], 0, 1e-9);
}

TEST_F(CashFlowTest, CountsShiftLaterFlows) {
    // CFo then 3 Nj: CF0 falls on periods 0..2, so CF1 starts at period 3.
    Enter({{-100, 3}, {400, 1}});
    EXPECT_TRUE(Close(M.cfloNPV(100), -100 - 50 - 25 + 400 / 8.0, 1e-15));
    // A count of 0 counts once.
    Enter({{-100, 0}, {400, 1}});
    EXPECT_TRUE(Close(M.cfloNPV(100), -100 + 200, 1e-15));
}

TEST_F(CashFlowTest, TheRootNearestTheGuessIsFound) {
    Enter({{-100, 1}, {230, 1}, {-132, 1}});  // 10 % and 20 % both solve it
    Keys({42, 15});
    EXPECT_NEAR(calc.Stk[1], 10, 1e-10);
    Global_Methods::RateEnd end;
    EXPECT_NEAR(M.cfloRateFor(19, end), 20, 1e-10);
    EXPECT_EQ(end, Global_Methods::RateEnd::Solved);
}

// Rates that the steps from the guess miss: the value's rounding hides the
// small flows, the rate lies far below 0 %, the value only touches zero,
// or it passes the double range at the seed. Each is found, and where none
// exists the refusal says so.
TEST_F(CashFlowTest, EveryRateIsFound) {
    using End = Global_Methods::RateEnd;
    const char* best = "The best estimate is shown.\nPlease review the Cash Flow Data.";
    const char* none = "Can't Calculate the IRR%.\nThere is no rate above -100%.\nPlease review the Cash Flow Data.";
    struct Case {
        const char* what;
        std::vector<Flow> flows;
        double seed;  // NaN: f IRR
        double want;  // NaN: refused
        End end;
        double tolerance;
    };
    const Case cases[] = {
        {"later flows small", {{-1e12, 1}, {1, 12}}, NAN, -89.910981029615994, End::Solved, 1e-12},
        {"later flows small, repeated", {{-2.330302437e13, 1}, {90.15, 6}}, NAN, -98.744432292373387, End::Solved,
         1e-12},
        {"below -50 %", {{-2.11, 1}, {-15.33, 1}, {1.19, 1}}, NAN, -92.318653941960654, End::Solved, 1e-12},
        {"a double root", {{100, 1}, {-220, 1}, {121, 1}}, NAN, 10, End::Solved, 1e-12},
        {"an estimate far off before", {{-935254.96, 1}, {89521.53, 1}, {-95801.14, 1}, {16397.04, 1}}, NAN,
         -84.341299912801905, End::Solved, 1e-12},
        {"overflowing value at the seed", {{-1, 1}, {1e10, 99}}, -99.99, 1e12, End::Solved, 1e-12},
        // Two rates (10 % and 20 %); the seed and the next rate are one
        // number, so the steps go nowhere: the rate nearest the seed.
        {"the rate nearest the seed", {{-100, 1}, {230, 1}, {-132, 1}}, 1e17, 20, End::Solved, 1e-12},
        {"the rate nearest a seed", {{-1000, 1}, {500, 3}}, 1e17, 23.375192852825879, End::Solved, 1e-12},
        // A hair from a double root: shown, with the best-estimate text.
        {"a near miss", {{100, 1}, {-220, 1}, {121.0000001, 1}}, NAN, 10, End::Estimate, 1e-6},
        // A dip a little above the rounding of the terms is no root.
        {"a dip just above the rounding", {{100, 1}, {-220, 1}, {121.000000000001, 1}}, NAN, 10, End::Estimate,
         1e-6},
        {"no rate at all", {{100, 1}, {-220, 1}, {122, 1}}, NAN, NAN, End::Failed, 0},
        // Rates close together: the value is so flat about them that a
        // place where it is only small passed for a rate. The rates are
        // those of the amounts as the registers hold them.
        {"close: one rate beside a flat stretch",
         {{5.22, 1}, {-29.48493508, 1}, {66.6177315, 1}, {-75.25745159, 1}, {42.50883279, 1}, {-9.60436914, 1}},
         NAN, 11.789757441194128, End::Solved, 1e-13},
        {"close: a rate past the flat stretch",
         {{27.994, 1}, {-346.4154337, 1}, {1714.70533, 1}, {-4243.7693, 1}, {5251.508097, 1}, {-2599.419082, 1}},
         NAN, 145.24214248732507, End::Solved, 1e-13},
        {"close: two rates, the nearer",
         {{274.2885677, 1}, {-634.1061034, 1}, {549.7273726, 1}, {-211.8118277, 1}, {30.60442718, 1}}, NAN,
         -42.032313290953634, End::Solved, 1e-13},
        // Where the positive and the negative terms sum alike to the last
        // place, the value reads 0 without being a root.
        {"close: terms that tie", {{9000, 1}, {-25536.64773, 1}, {27171.67297, 1}, {-12849.49925, 1}, {2278.699959, 1}},
         NAN, -28.938488070444554, End::Solved, 1e-13},
        // Two rates inside one step of the scan, between long runs of 0 and
        // amounts far apart in size.
        {"sparse: two rates below 0 %", {{2.688117142e43, 1}, {0, 99}, {-1.296e22, 1}, {0, 99}, {1, 1}, {0.00001, 1}},
         NAN, -38.925200470512137, End::Solved, 1e-13},
        {"sparse: two rates above 100 %",
         {{3.25192295e-33, 1}, {0, 53}, {-8.357783279e-15, 1}, {0, 65}, {57324426.87, 1}, {6.099745538e-57, 1}}, NAN,
         116.68975615374157, End::Solved, 1e-13},
        {"sparse: two rates from a seed",
         {{39.84515147, 1}, {0, 52}, {-2.472731865e-9, 1}, {0, 96}, {8.058454306e-29, 1}, {2.714679477e-32, 1}}, -99,
         -36.446773200933973, End::Solved, 1e-13},
        {"no rate from a seed", {{0, 1}, {500, 1}, {-300, 1}, {250, 1}}, 35, NAN, End::Failed, 0},
        // Multiple rates, where the value is flat and its rounding hides
        // the rate over a wide stretch: found to the last digits all the
        // same, from the steps and from the scan.
        {"a triple root", {{-118638, 1}, {118638, 1}, {-39546, 1}, {4394, 1}}, NAN, -66.666666666666667, End::Solved,
         1e-9},
        {"a triple root, scanned", {{-118638, 1}, {118638, 1}, {-39546, 1}, {4394, 1}}, 1e17, -66.666666666666667,
         End::Solved, 1e-9},
        {"a triple root below 0 %", {{-200000, 1}, {-350000, 1}, {1462500, 1}, {-1265625, 1}, {337500, 1}}, NAN, -25,
         End::Solved, 1e-9},
        {"a triple root below 0 %, scanned",
         {{-200000, 1}, {-350000, 1}, {1462500, 1}, {-1265625, 1}, {337500, 1}}, 1e17, -25, End::Solved, 1e-9},
        {"a triple root times another factor", {{-54, 1}, {27, 1}, {9, 1}, {-7, 1}, {1, 1}}, 1e17,
         -66.666666666666667, End::Solved, 1e-9},
        {"a fourfold root", {{625, 1}, {-4000, 1}, {9600, 1}, {-10240, 1}, {4096, 1}}, NAN, 60, End::Solved, 1e-7},
        {"a double root times another factor", {{9, 1}, {-3, 1}, {-8, 1}, {4, 1}}, 1e17, -33.333333333333333,
         End::Solved, 1e-9},
        // Eight rates between -9 % and 361 %: the scan settles every step
        // between them and gives the one nearest the seed.
        {"eight rates, the nearest a high seed",
         {{9607, 1}, {-234262.3979, 1}, {2451712.245, 1}, {-14358662.55, 1}, {51341193, 1}, {-114335822.7, 1},
          {153947104, 1}, {-113445216.5, 1}, {34399398.85, 1}},
         1e17, 360.49346942851659, End::Solved, 1e-10},
        // Two pairs of complex rates close to the real axis beside the one
        // rate: the value there is a small difference of large terms.
        {"a close complex pair",
         {{50.683, 1}, {-544.5525496, 1}, {2340.330828, 1}, {-5029.035478, 1}, {5403.337984, 1}, {-2322.199589, 1}},
         NAN, 111.71946001218809, End::Solved, 1e-13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Enter(c.flows);
        fin.xI = 7;
        const bool seeded = !std::isnan(c.seed);
        calc.Stk = {9, seeded ? c.seed : 1, 2, 3, 4};
        if (seeded) Keys({45, 43, 31});
        else Keys({42, 15});
        Global_Methods::RateEnd end;
        G.bError = false;
        const double r = M.cfloRateFor(seeded ? c.seed : 0, end);
        EXPECT_EQ(end, c.end);
        if (c.end == End::Failed) {
            EXPECT_TRUE(out.Saw(std::string("error ERROR: 'NPV' calculation|") + none));
            EXPECT_EQ(fin.xI, 7);
            EXPECT_EQ(calc.Stk[1], seeded ? c.seed : 1);
            continue;
        }
        EXPECT_EQ(r, calc.Stk[1]);
        EXPECT_TRUE(Close(calc.Stk[1], c.want, c.tolerance));
        EXPECT_EQ(fin.xI, calc.Stk[1]);
        EXPECT_EQ(ErrorBoxes(), c.end == End::Estimate ? 1 : 0);
        if (c.end == End::Estimate) {
            EXPECT_TRUE(out.Saw(std::string("error ERROR: 'NPV' calculation|") + best));
        }
    }
}

// A scan that runs out of work with steps left unsettled answers with its
// best estimate and says so, in X and i like a solution.
TEST_F(CashFlowTest, AScanOutOfWorkGivesTheBestEstimate) {
    Enter({{9607, 1}, {-234262.3979, 1}, {2451712.245, 1}, {-14358662.55, 1}, {51341193, 1}, {-114335822.7, 1},
           {153947104, 1}, {-113445216.5, 1}, {34399398.85, 1}});
    M.rateWorkLimit = 1;
    calc.Stk = {9, 1e17, 2, 3, 4};
    Keys({45, 43, 31});
    EXPECT_TRUE(out.Saw("error ERROR: 'NPV' calculation|The best estimate is shown.\nPlease review the Cash Flow Data."));
    EXPECT_GT(calc.Stk[1], -100);
    EXPECT_EQ(fin.xI, calc.Stk[1]);
    G.bError = false;
    Global_Methods::RateEnd end;
    M.cfloRateFor(1e17, end);
    EXPECT_EQ(end, Global_Methods::RateEnd::Estimate);
    G.bError = false;
    M.rateWorkLimit = 100000;
    EXPECT_NEAR(M.cfloRateFor(1e17, end), 360.49346942851659, 1e-8);
    EXPECT_EQ(end, Global_Methods::RateEnd::Solved);
}

struct Refusal {
    const char* what;
    std::vector<Flow> flows;
    double n;       // overrides the count of flows when not NaN
    double i;
    int key;        // 13 NPV, 15 IRR
    const char* detail;
};

TEST_F(CashFlowTest, RefusedSearchesAndValuesChangeNothing) {
    const Refusal cases[] = {
        {"only CF0", {{-100, 1}}, NAN, 5, 13, "Illegal 'n'. Must be an integer in range 1...99"},
        {"only CF0, IRR", {{-100, 1}}, NAN, 5, 15, "Illegal 'n'. Must be an integer in range 1...99"},
        {"n = 100", {{-100, 1}, {110, 1}}, 100, 5, 15, "Illegal 'n'. Must be an integer in range 1...99"},
        {"n = 2.5", {{-100, 1}, {110, 1}}, 2.5, 5, 13, "Illegal 'n'. Must be an integer in range 1...99"},
        {"i = -100", {{-100, 1}, {110, 1}}, NAN, -100, 13, "Interest rate ≤ -100%"},
        {"every flow 0", {{0, 1}, {0, 5}}, NAN, 5, 15, "Can't Calculate the IRR%.\nAll Cash Flows are 0."},
        // Flows of one sign have no rate: no estimate is stored.
        {"one sign after CF0 = 0", {{0, 1}, {500, 3}}, NAN, 5, 15,
         "Can't Calculate the IRR%.\nThe Cash Flows never change sign.\nPlease review the Cash Flow Data."},
        {"one sign", {{-100, 1}, {-50, 4}}, NAN, 5, 15,
         "Can't Calculate the IRR%.\nThe Cash Flows never change sign.\nPlease review the Cash Flow Data."},
        // The value falls toward 0 at ever higher rates but never reaches
        // it: a tiny value without a change of sign is no root.
        {"sign changes, no root", {{0, 1}, {500, 1}, {-300, 1}, {250, 1}}, NAN, 5, 15,
         "Can't Calculate the IRR%.\nThere is no rate above -100%.\nPlease review the Cash Flow Data."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Enter(c.flows);
        if (!std::isnan(c.n)) fin.N = c.n;
        fin.xI = c.i;
        fin.PV = 77;
        calc.Stk = {9, 1, 2, 3, 4};
        const double n = fin.N;
        Keys({42, c.key});
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, 1, 2, 3, 4}));
        EXPECT_EQ(fin.xI, c.i);
        EXPECT_EQ(fin.PV, 77);
        EXPECT_EQ(fin.N, n);
        EXPECT_EQ(ErrorBoxes(), 1);
        EXPECT_TRUE(out.Saw(std::string("error ERROR: 'NPV' calculation|") + c.detail));
    }
}

TEST_F(CashFlowTest, SearchEndings) {
    Global_Methods::RateEnd end;
    Enter({{-1000, 1}, {500, 3}});
    M.cfloRateFor(-100, end);
    EXPECT_EQ(end, Global_Methods::RateEnd::Failed);
    EXPECT_EQ(G.errMsg, "Interest rate ≤ -100%");
    G.bError = false;
    // All flows of one sign: never a root, never a rate called a solution,
    // and no estimate to store either.
    Enter({{100, 1}, {50, 4}});
    const double r = M.cfloRateFor(0, end);
    EXPECT_EQ(end, Global_Methods::RateEnd::Failed);
    EXPECT_TRUE(G.bError);
    EXPECT_TRUE(std::isfinite(r));
    G.bError = false;
    // A seed near the root below 0 % finds it, from either side.
    Enter({{-1000, 1}, {100, 3}});
    EXPECT_NEAR(M.cfloRateFor(-99, end), -42.441744383163082, 1e-9);
    EXPECT_EQ(end, Global_Methods::RateEnd::Solved);
    EXPECT_NEAR(M.cfloRateFor(500, end), -42.441744383163082, 1e-9);
    EXPECT_EQ(end, Global_Methods::RateEnd::Solved);
}

TEST_F(CashFlowTest, ValuesBeyondTheDoubleRangeAreTheOverflowValue) {
    struct Case {
        double rate;
        std::vector<Flow> flows;
        double want;
    };
    const Case cases[] = {
        // The last flow's terms dominate; a flow of 0 adds nothing, even
        // where its discount factor is beyond the range.
        {-99.5, {{1, 99}, {1, 99}, {-1, 99}}, -Global_Methods::kOverflow},
        {-99.5, {{-1, 99}, {0, 99}, {1e-300, 99}}, Global_Methods::kOverflow},
        // Large but within the range: the value itself, also where the sum
        // of the terms passes the range on the way.
        {-99.999, {{5, 1}, {-3, 50}}, -3.00003000030000300003e250},
        {0, {{-1e307, 99}, {1e307, 98}}, -1e307},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        SetUp();
        Enter(c.flows);
        fin.xI = c.rate;
        Keys({42, 13});
        ASSERT_EQ(ErrorBoxes(), 0);
        EXPECT_TRUE(Close(calc.Stk[1], c.want, 1e-9));
        EXPECT_EQ(fin.PV, calc.Stk[1]);
    }
}

TEST_F(CashFlowTest, FlowIndexChecks) {
    struct Case {
        double n;
        int key;  // 14 CFj, 15 Nj
        double x;
        const char* title;
        const char* detail;  // "" accepted
    };
    const Case cases[] = {
        {98, 14, 5, "", ""},
        {99, 14, 5, "ERROR:'CFj' invalid argument", "Cash Flow Index Overflow. 'n' > 99."},
        {99, 15, 5, "", ""},
        {100, 15, 5, "ERROR:'Nj' invalid argument", "Cash Flow Index Overflow. 'n' > 99."},
        {0.5, 14, 5, "ERROR:'CFj' invalid argument", "Non-integer Cash Flow Index 'n'"},
        {-0.5, 15, 5, "ERROR:'Nj' invalid argument", "Non-integer Cash Flow Index 'n'"},
        {-1, 14, 5, "ERROR:'CFj' invalid argument", "Negative Cash Flow Index. 'n' < 0"},
        {99.5, 14, 5, "ERROR:'CFj' invalid argument", "Cash Flow Index Overflow. 'n' > 99."},
        {3, 15, 0, "", ""},
        {3, 15, 100, "ERROR:'Nj' invalid argument", "Cash Flow Index: stack-X > 99"},
        {3, 15, -1, "ERROR:'Nj' invalid argument", "Cash Flow Index: stack-X < 0"},
        {3, 15, 2.5, "ERROR:'Nj' invalid argument", "Cash Flow Index: stack-X Non-integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " key " + std::to_string(c.key));
        SetUp();
        fin.N = c.n;
        calc.Stk = {9, c.x, 2, 3, 4};
        const auto regs = calc.StoReg;
        const auto counts = calc.Nj;
        Keys({43, c.key});
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, c.x, 2, 3, 4}));
        if (*c.detail) {
            EXPECT_EQ(fin.N, c.n);
            EXPECT_EQ(calc.StoReg, regs);
            EXPECT_EQ(calc.Nj, counts);
            EXPECT_TRUE(out.Saw(std::string("error ") + c.title + "|" + c.detail));
        } else if (c.key == 14) {
            EXPECT_EQ(fin.N, c.n + 1);
            EXPECT_EQ(calc.StoReg[static_cast<int>(c.n) + 1], c.x);
        } else {
            EXPECT_EQ(calc.Nj[static_cast<int>(c.n)], c.x);
        }
        EXPECT_EQ(ErrorBoxes(), *c.detail ? 1 : 0);
    }
}

TEST_F(CashFlowTest, AlgebraicChains) {
    S.bALG = true;
    calc.EndOfEditing();
    Keys({4, 40, 6, 43, 13});  // 4 + 6 g CFo stores 10
    EXPECT_EQ(calc.StoReg[0], 10);
    EXPECT_FALSE(calc.bPending);
    Enter({{-100, 1}, {110, 1}});
    fin.xI = 10;
    Keys({4, 40, 6});
    const double y = calc.Stk[2];
    Keys({42, 13});  // f NPV leaves the chain pending and does not lift
    EXPECT_TRUE(calc.bPending);
    EXPECT_NEAR(calc.Stk[1], 0, 1e-12);
    EXPECT_EQ(calc.Stk[2], y);
}

}  // namespace
