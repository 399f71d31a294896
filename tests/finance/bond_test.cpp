// Bonds. Reference values: the literal sum of the discounted coupons in
// 50-digit decimal arithmetic (Python decimal), coupon dates stepped back
// from maturity with Python's datetime; yields by bisection on that sum.
#include <cmath>
#include <string>

#include "common/CoreFixture.h"
#include "finance/BondBrain.h"

using namespace k7q;

namespace {

struct BondTest : k7q::testing::CoreFixture {
    // Settlement in Y, maturity in X, coupon in PMT, yield in i, price in PV.
    void Bond(double settlement, double maturity, double coupon, double yield, double price) {
        calc.Stk = {7, maturity, settlement, 3, 4};
        calc.Fin.PMT = coupon;
        calc.Fin.xI = yield;
        calc.Fin.PV = price;
        calc.Fin.N = 11;
        calc.Fin.FV = 12;
    }
    std::array<double, 5> Registers() const {
        return {calc.Fin.N, calc.Fin.xI, calc.Fin.PV, calc.Fin.PMT, calc.Fin.FV};
    }
};

void ExpectRelative(double got, double want, double tolerance) {
    EXPECT_NEAR(got, want, tolerance * std::fmax(std::fabs(want), 1e-300)) << "want " << want;
}

struct PriceCase {
    double settlement, maturity, coupon, yield;
    double price, accrued, n;
};
const PriceCase kPrices[] = {
    // Worked examples: in the middle of a period, on a coupon date, in the
    // last period; then yields at the edges, a zero coupon, coupon dates
    // from a month end, the longest bond, near-zero and negative yields
    {4.282004, 6.042018, 6.75, 4.75, 120.37956484002257, 2.692622950819672, 0.20218579234972678},  // N 29, A 146, DSC 37
    {6.042004, 6.042018, 6.75, 4.75, 120.28264907632848, 0, 1},  // N 28, A 0, DSC 183
    {4.282004, 6.042004, 6.75, 4.75, 100.18835160442393, 2.692622950819672, 0.20218579234972678},  // N 1, A 146, DSC 37
    {4.282004, 6.042018, 6.75, -199, 8.101439982007092e+66, 2.692622950819672, 0.20218579234972678},  // N 29, A 146, DSC 37
    {4.282004, 6.042018, 6.75, 0, 195.18237704918033, 2.692622950819672, 0.20218579234972678},  // N 29, A 146, DSC 37
    {4.282004, 6.042018, 0, 4.75, 51.583323685904993, 0, 0.20218579234972678},  // N 29, A 146, DSC 37
    {3.152021, 8.31203, 5.5, 3.25, 118.19402010390566, 0.22790055248618785, 0.91712707182320441},  // N 19, A 15, DSC 166
    {10.151582, 12.319999, 5, 5, 99.99249985690561, 1.4617486338797814, 0.41530054644808745},  // N 16835, A 107, DSC 76
    {4.282004, 6.042018, 6.75, 1000, 0.12656412704792724, 2.692622950819672, 0.20218579234972678},  // N 29, A 146, DSC 37
    {1.01202, 1.012021, 2, 1e-09, 101.999999998985, 0, 1},  // N 2, A 0, DSC 182
    {2.29202, 8.31202, 3, -0.5, 101.75438596491227, 0, 1},  // N 1, A 0, DSC 184
    {3.131759, 12.121777, 10.347, 14.05, 75.666468458632522, 2.5867499999999999, 0.5},  // N 38, A 91, DSC 91
    {12.071871, 8.161881, 14.846, 9.239, 135.36158868241588, 4.5586902173913044, 0.3858695652173913},  // N 20, A 113, DSC 71
    {11.261883, 2.201892, 7.576, 2.082, 141.36903964435842, 2.017521739130435, 0.46739130434782611},  // N 17, A 98, DSC 86
    {2.211701, 10.111701, 5.566, 12.561, 95.840154028327547, 2.0337307692307691, 0.26923076923076922},  // N 2, A 133, DSC 49
    {11.091724, 5.121731, 11.906, 1.968, 160.42864497283705, 5.8559402173913044, 0.016304347826086956},  // N 14, A 181, DSC 3
    {7.041783, 5.281785, 6.553, 24.861, 73.514595201775791, 0.65886141304347823, 0.79891304347826086},  // N 4, A 37, DSC 147
    {7.301976, 10.291994, 9.238, -3.978, 459.42493677607183, 2.3221202185792351, 0.49726775956284153},  // N 37, A 92, DSC 91
    {1.161818, 4.101842, 7.463, -1.526, 364.75085047428377, 2.0092692307692306, 0.46153846153846156},  // N 49, A 98, DSC 84
};

TEST_F(BondTest, PriceAccruedInterestAndFractionMatchTheLiteralSum) {
    for (const PriceCase& c : kPrices) {
        SCOPED_TRACE(std::to_string(c.settlement) + " to " + std::to_string(c.maturity) + " at " +
                     std::to_string(c.yield));
        Bond(c.settlement, c.maturity, c.coupon, c.yield, 0);
        calc.Key4221();
        ASSERT_FALSE(G.bError) << G.errTitle << " / " << G.errMsg;
        ExpectRelative(calc.Stk[1], c.price, 1e-12);
        ExpectRelative(calc.Stk[2], c.accrued, 1e-12);
        EXPECT_EQ(calc.Stk[3], c.maturity);
        EXPECT_EQ(calc.Stk[4], c.settlement);
        EXPECT_EQ(calc.Stk[0], 7);
        ExpectRelative(calc.Fin.N, c.n, 1e-12);
        EXPECT_EQ(calc.Fin.PV, calc.Stk[1]);
        EXPECT_EQ(calc.Fin.xI, c.yield);
        EXPECT_EQ(calc.Fin.PMT, c.coupon);
        EXPECT_EQ(calc.Fin.FV, 100 + c.coupon / 2);
    }
}

struct YieldCase {
    double settlement, maturity, coupon, price, start;
    double yield;
};
const YieldCase kYields[] = {
    // The worked example from several starts, the last period, a coupon
    // date, a zero coupon, negative and very high yields, then the prices
    // of the random bonds above
    {4.282004, 6.042018, 6.75, 120.379565, -50, 4.7499999860822575},
    {4.282004, 6.042018, 6.75, 120.379565, 0, 4.7499999860822575},
    {4.282004, 6.042018, 6.75, 120.379565, 100, 4.7499999860822575},
    {4.282004, 6.042004, 6.75, 100.188352, 5, 4.7499961783161968},
    {6.042004, 6.042018, 6.75, 90, 5, 7.9465649409192007},
    {4.282004, 6.042018, 0, 40, 5, 6.6047251386768622},
    {4.282004, 6.042018, 6.75, 400, 5, -6.2245106820405107},
    {3.152021, 8.31203, 5.5, 100, 7, 5.4996130495397804},
    {1.01202, 1.012021, 2, 101, 3, 0.99254973500937349},
    {4.282004, 6.042018, 6.75, 3, 5, 210.40422985606401},
    {2.29202, 8.31202, 3, 101.754386, 37.12, -0.50000006879310344},
    {3.131759, 12.121777, 10.347, 75.666468, 2.11, 14.050000088272272},
    {12.071871, 8.161881, 14.846, 135.361589, -10.71, 9.2389999593201004},
    {11.261883, 2.201892, 7.576, 141.36904, 29.05, 2.0819999616496414},
    {2.211701, 10.111701, 5.566, 95.840154, -12.51, 12.561000049563669},
    {11.091724, 5.121731, 11.906, 160.428645, 35.68, 1.9679999966616286},
    {7.041783, 5.281785, 6.553, 73.514595, 7.19, 24.861000171110405},
    {7.301976, 10.291994, 9.238, 459.424937, 13.12, -3.9780000034122738},
    {1.161818, 4.101842, 7.463, 364.75085, 0.58, -1.5259999926396342},
};

TEST_F(BondTest, YieldMeetsThePriceToTheLastDigits) {
    for (const YieldCase& c : kYields) {
        SCOPED_TRACE(std::to_string(c.settlement) + " to " + std::to_string(c.maturity) + " price " +
                     std::to_string(c.price) + " from " + std::to_string(c.start));
        Bond(c.settlement, c.maturity, c.coupon, c.start, c.price);
        calc.Key4222();
        ASSERT_FALSE(G.bError) << G.errTitle << " / " << G.errMsg;
        ExpectRelative(calc.Stk[1], c.yield, 1e-10);
        EXPECT_EQ(calc.Stk[2], c.maturity);
        EXPECT_EQ(calc.Stk[3], c.settlement);
        EXPECT_EQ(calc.Stk[4], 3);
        EXPECT_EQ(calc.Fin.xI, calc.Stk[1]);
        EXPECT_EQ(calc.Fin.PV, c.price);
        EXPECT_EQ(calc.Fin.FV, 100 + c.coupon / 2);
    }
}

TEST_F(BondTest, WorkedExampleYieldFromAnyStart) {
    for (double start = -50; start <= 100; start += 2.5) {
        Bond(4.282004, 6.042018, 6.75, start, 120.379565);
        calc.Key4222();
        ASSERT_FALSE(G.bError) << start;
        EXPECT_NEAR(calc.Stk[1], 4.75, 1e-7) << start;
    }
}

TEST_F(BondTest, CouponDatesStepBackFromMaturity) {
    const BondBrain b(core, 5, 0, 4.282004, 6.042018, 6.75, 100, true, false);
    ASSERT_FALSE(G.bError);
    EXPECT_EQ(b.dMatu->DateValue(), 12.042003);
    EXPECT_EQ(b.xN, 29);
    EXPECT_EQ(b.xA, 146);
    EXPECT_EQ(b.xDSC, 37);
    // From a month end each step starts where the last one ended.
    const BondBrain m(core, 5, 0, 3.152021, 8.312030, 5, 100, true, false);
    EXPECT_EQ(m.dMatu->DateValue(), 2.282021);
}

TEST_F(BondTest, APriceBeyondTheDoubleRangeIsTheOverflowValue) {
    Bond(10.151582, 12.319999, 5, -199, 0);
    calc.Key4221();
    ASSERT_FALSE(G.bError);
    EXPECT_EQ(calc.Stk[1], Global_Methods::kOverflow);
    EXPECT_EQ(calc.Fin.PV, Global_Methods::kOverflow);
    // Paid coupons against the redemption: the larger side gives the sign.
    Bond(10.151582, 12.319999, -50, -199, 0);
    calc.Key4221();
    ASSERT_FALSE(G.bError);
    EXPECT_EQ(calc.Stk[1], Global_Methods::kOverflow);
    Bond(10.151582, 12.319999, -500, -199, 0);
    calc.Key4221();
    ASSERT_FALSE(G.bError);
    EXPECT_EQ(calc.Stk[1], -Global_Methods::kOverflow);
}

struct Refusal {
    bool yield;  // YTM, else PRICE
    double settlement, maturity, coupon, i, pv;
    const char* title;
    const char* detail;
};
const Refusal kRefusals[] = {
    {false, 6.042018, 6.042018, 6.75, 5, 0, "ERROR: Bond incompatible dates",
     "Maturity Date can't be before of Settlement Date"},
    {true, 6.052018, 6.042018, 6.75, 5, 100, "ERROR: Bond incompatible dates",
     "Maturity Date can't be before of Settlement Date"},
    {false, 2.302004, 6.042018, 6.75, 5, 0, "ERROR: Bond Settlement date", "The date number names no calendar date"},
    {true, 4.282004, 13.042018, 6.75, 5, 100, "ERROR: Bond Maturity date", "The date number names no calendar date"},
    {false, 0, 6.042018, 6.75, 5, 0, "ERROR: Bond Settlement date", "The date number names no calendar date"},
    {false, 4.282004, 6.042018, 6.75, -200, 0, "ERROR: 'PRICE' invalid argument", "Yield can't be ≤ -100%"},
    {true, 4.282004, 6.042018, 6.75, -200, 100, "ERROR: 'YTM' invalid argument", "Yield can't be ≤ -100%"},
    // No yield above -200 reaches these prices.
    {true, 4.282004, 6.042004, 6.75, 5, 150, "ERROR: 'YTM' invalid argument", "No yield meets the price"},
    {true, 4.282004, 6.042018, 6.75, 5, -10, "ERROR: 'YTM' invalid argument", "No yield meets the price"},
    {true, 4.282004, 6.042018, 0, 5, 0, "ERROR: 'YTM' invalid argument", "No yield meets the price"},
};

TEST_F(BondTest, RefusalsChangeNothingAndKeepTheEntry) {
    G.bPrint = true;
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(std::string(r.title) + " / " + r.detail);
        out.tape.clear();
        Bond(r.settlement, 0, r.coupon, r.i, r.pv);
        // The maturity is being typed when the key is pressed.
        calc.bLift = false;
        calc.Key0_9(1);
        calc.Stk[1] = r.maturity;
        calc.LastFn = "42";
        const auto stack = calc.Stk;
        const auto registers = Registers();
        r.yield ? calc.Key4222() : calc.Key4221();
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(G.errTitle, r.title);
        EXPECT_EQ(G.errMsg, r.detail);
        EXPECT_EQ(calc.Stk, stack);
        EXPECT_EQ(Registers(), registers);
        EXPECT_TRUE(calc.bEdit);
        EXPECT_EQ(calc.LastFn, "");
        ASSERT_EQ(out.tape.size(), 2u);  // the typed number and the heading
        EXPECT_EQ(out.tape[1].first, r.yield ? "Bond [ YTM ]" : "Bond [ PRICE ]");
        G.bError = false;
        calc.EndOfEditing();
    }
}

TEST_F(BondTest, TapeLinesOfPriceAndYield) {
    G.bPrint = true;
    S.nDecs = 6;
    Bond(4.282004, 6.042018, 6.75, 4.75, 0);
    calc.Key4221();
    calc.Stk = {0, 6.042018, 4.282004, 0, 0};
    calc.Key4222();
    using Line = std::pair<std::string, std::string>;
    EXPECT_EQ(out.tape, (std::vector<Line>{{"Bond [ PRICE ]", ""},
                                           {"Accrued =", " 2.692623"},
                                           {"[ PRICE ] =", " 120.379565"},
                                           {"Bond [ YTM ]", ""},
                                           {"[ YTM ] =", " 4.750000"}}));
}

}  // namespace
