/*
 * Tests stack drop and lift, what InitMemory resets and what it keeps, the key bindings
 * InitSettings installs, the full Reset against the memory-only ResetMemory, the display colour
 * from brightness, and the order of the key code table. Fixture builds a Core around an Outside
 * and reaches the calculator through core.Calc. Its SetUp runs InitSettings and then InitMemory.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "engine/Core.h"

using namespace k7q;

namespace {
struct Fixture : ::testing::Test {
    Outside out;
    // out must be declared before core, since members are constructed in declaration order and
    // core is built from it.
    Core core{out};
    // Bound once core exists, which also relies on declaration order.
    Calculator& calc = core.Calc;
    void SetUp() override {
        core.Settings.InitSettings();
        calc.InitMemory();
    }
    void setStack(double x, double y, double z, double t) {
        calc.Stk[1] = x; calc.Stk[2] = y; calc.Stk[3] = z; calc.Stk[4] = t;
    }
};
}  // namespace

// Y, Z and T move down one place and T stays, so T appears twice. Last X keeps its 9.
TEST_F(Fixture, DropStackDuplicatesT) {
    setStack(1, 2, 3, 4);
    calc.Stk[0] = 9;
    calc.DropStack();
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, 2, 3, 4, 4}));
}

// X is copied into Y and Y and Z move up, so T's 4 is lost. X keeps its value and bLift is
// cleared.
TEST_F(Fixture, LiftStackKeepsXAndClearsLift) {
    setStack(1, 2, 3, 4);
    calc.bLift = true;
    calc.LiftStack();
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 1, 1, 2, 3}));
    EXPECT_FALSE(calc.bLift);
}

TEST_F(Fixture, InitMemoryResetsMemoryButNotPrefixOrMode) {
    setStack(1, 2, 3, 4);
    calc.Stk[0] = 5;
    calc.Nj[7] = 3;
    calc.StoReg[3] = 2;
    calc.PrgLst[12] = "36";
    calc.Fin.Begin = true;
    calc.Fin.PV = 100;
    calc.LastFn = "42";
    calc.bPrgMode = true;
    core.Globals.bError = true;
    core.Settings.bALG = true;
    calc.InitMemory();
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{}));
    for (int n : calc.Nj) EXPECT_EQ(n, 1);
    EXPECT_EQ(calc.StoReg[3], 0);
    EXPECT_EQ(calc.PrgLst[0], "42|26");
    EXPECT_EQ(calc.PrgLst[12], "");
    EXPECT_FALSE(calc.Fin.Begin);
    EXPECT_EQ(calc.Fin.PV, 0);
    EXPECT_FALSE(core.Globals.bError);
    EXPECT_EQ(calc.LastFn, "42");
    EXPECT_TRUE(calc.bPrgMode);
    EXPECT_TRUE(calc.bLift);
    EXPECT_EQ(calc.dspLine, "+0.00");
    core.Settings.bALG = false;
    calc.InitMemory();
    EXPECT_EQ(calc.PrgLst[0], "42|16");
}

// InitSettings binds each of the 39 key indices exactly once, restores the effect volume to 50,
// keeps bTrace and clears bWinMem.
TEST_F(Fixture, DefaultsBindEveryKeyOnceAndKeepTrace) {
    core.Settings.bTrace = true;
    core.Settings.iEffVol = 3;
    core.Globals.bWinMem = true;
    core.Settings.InitSettings();
    const auto& t = core.Settings.keyAsciiEquiv;
    ASSERT_EQ(t.size(), 39u);
    std::array<int, 39> seen{};
    for (auto [code, index] : t) seen.at(index)++;
    for (int n : seen) EXPECT_EQ(n, 1);
    EXPECT_EQ(t.at('R'), 25);  // R/S
    EXPECT_EQ(t.at('r'), 36);  // RCL
    EXPECT_EQ(t.at('S'), 26);  // SST
    EXPECT_EQ(t.at('s'), 35);  // STO
    EXPECT_EQ(t.at('D'), 27);  // R down
    EXPECT_EQ(t.at('d'), 21);  // delta %
    EXPECT_EQ(core.Settings.iEffVol, 50);
    EXPECT_TRUE(core.Settings.bTrace);
    EXPECT_FALSE(core.Globals.bWinMem);
}

TEST(FreshCore, StartsFromTheOneResetAndResetRestoresIt) {
    Outside out;
    Core core{out};
    auto snapshot = [&core] {
        const Settings_Vars& s = core.Settings;
        const Calculator& c = core.Calc;
        return std::make_tuple(s.bALG, s.bClickSnd, s.bDelDigit, s.bEffSnd, s.bSpeak, s.decSep, s.fDate, s.fixMode,
                               s.iClickVol, s.iDspBrth, s.iEffVol, s.nDecs, s.nDigits, s.thSep, s.keyAsciiEquiv,
                               c.Stk, c.PrgLst[0], c.dspLine, c.LastFn, c.bEdit, c.bLift, core.Globals.bOFF,
                               core.Globals.colorDsp);
    };
    const auto fresh = snapshot();
    // The factory values, and the display line of X, from the first moment.
    EXPECT_EQ(core.Settings.iEffVol, 50);
    // The display line is padded with blanks to twelve characters.
    EXPECT_EQ(core.Calc.dspLine, " 0.00       ");
    EXPECT_EQ(core.Globals.colorDsp, (Rgb{210, 230, 180}));

    core.Settings.iEffVol = 7;
    core.Settings.fixMode = "SCI";
    core.Calc.Stk[1] = 4;
    core.Calc.LastFn = "42";
    core.Globals.bOFF = true;
    core.Calc.dspLine = "x";
    core.Reset();
    EXPECT_EQ(snapshot(), fresh);

    // The memory reset of Edit > Reset Calculator keeps the settings.
    core.Settings.nDecs = 4;
    core.Calc.Stk[1] = 4;
    core.Calc.ResetMemory();
    EXPECT_EQ(core.Calc.Stk[1], 0);
    EXPECT_EQ(core.Calc.dspLine, " 0.0000     ");
    EXPECT_EQ(core.Settings.nDecs, 4);
}

TEST(Colours, DisplayColourFollowsBrightness) {
    EXPECT_EQ(Global_Variables::DisplayColour(9), (Rgb{210, 230, 180}));
    EXPECT_EQ(Global_Variables::DisplayColour(0), (Rgb{105, 115, 90}));
}

// IndexOf inverts Code, codes rise strictly with the index, and index 39 gives -1.
TEST(KeyTable, CodesAscendAndRoundTrip) {
    for (int i = 0; i < CalcContainer::kKeys; ++i) {
        EXPECT_EQ(CalcContainer::IndexOf(CalcContainer::Code(i)), i);
        if (i > 0) {
            EXPECT_LT(CalcContainer::Code(i - 1), CalcContainer::Code(i));
        }
    }
    EXPECT_EQ(CalcContainer::Code(39), -1);
}
