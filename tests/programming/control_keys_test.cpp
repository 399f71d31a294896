/*
 * Drives the control keys straight through Calculator's Key methods and checks the results through
 * the recorded outside world. It covers R/S starting and ending a run, SST and BST moving the
 * program pointer with wraparound, GTO taking its target from parVal, and PSE. It also checks that
 * the x≤y and x=0 tests leave the pointer on the next line or skip it. Each test reads prgLine,
 * dspLine, the run flags and the tape after the key.
 */
#include <gtest/gtest.h>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {
struct ControlKeysTest : CoreFixture {};
}  // namespace

TEST_F(ControlKeysTest, RunStopStartsARunOrEndsTheOneOn) {
    G.bPrint = true;
    // The digit leaves an entry open, so R/S first ends it, taping the typed number with an empty
    // key text, and then starts the run.
    calc.Key0_9(7);
    out.tape.clear();
    calc.Key31();
    EXPECT_FALSE(calc.bEdit);
    ASSERT_EQ(out.tape.size(), 2u);
    EXPECT_EQ(out.tape[0], std::make_pair(std::string(), core.Methods.Display(7)));  // the typed number first
    out.tape.erase(out.tape.begin());
    EXPECT_TRUE(calc.bPrgRun);
    EXPECT_EQ(out.drawn, (std::vector<std::string>{"  RUNNIN9  "}));
    EXPECT_EQ(out.runTimerStarts, 1);
    EXPECT_EQ(out.TapeCount("[ R/S ]->RUN"), 1);

    // A second press while bPrgRun is set ends the run without another timer start; only the RUN
    // line from the first press remains on the tape.
    calc.Key31();
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_EQ(out.runTimerStarts, 1);
    EXPECT_EQ(out.tape.size(), 1u);  // the stop line is the run timer's
}

TEST_F(ControlKeysTest, SstShowsTheLineAndWrapsAtTheEnd) {
    const struct {
        int line;
        const char* code;
        const char* shown;
        int after;
    } cases[] = {
        {5, "36", "+005,     36", 5},
        {5, "", "+005,", 0},
        {999, "20", "+999,     20", 0},
        {1000, "", "+000", 0},
    };
    for (const auto& c : cases) {
        // Cleared on every pass so the code written by the first case does not reach the second.
        calc.PrgLst[5] = "";
        if (c.line <= 999) calc.PrgLst[c.line] = c.code;
        calc.prgLine = c.line;
        calc.Key32();
        EXPECT_EQ(calc.dspLine, c.shown) << c.line;
        EXPECT_EQ(calc.prgLine, c.after) << c.line;
    }
}

TEST_F(ControlKeysTest, BstStepsBackAndWrapsToTheLastUsedLine) {
    calc.bPrgMode = true;
    G.bPrint = true;
    Load({"1", "2", "3", "4", "5", "6", "7", "8", "9", "20"});
    calc.prgLine = 0;
    calc.Key4332();
    EXPECT_EQ(calc.prgLine, 10);
    EXPECT_EQ(calc.dspLine, "+010,     20");
    EXPECT_EQ(out.TapeCount("[ BST ] "), 1);
    EXPECT_EQ(out.TapeCount("[ x ]"), 1);  // the line's key text once
    calc.Key4332();
    EXPECT_EQ(calc.prgLine, 9);

    // With every line empty, 000 included, BST from 0 has nowhere to go and stays at 0.
    for (auto& line : calc.PrgLst) line.clear();
    calc.prgLine = 0;
    calc.Key4332();
    EXPECT_EQ(calc.prgLine, 0);
}

TEST_F(ControlKeysTest, GtoFromTheKeyboard) {
    G.bPrint = true;
    // GTO reads its three-digit target from parVal and tapes it as typed.
    calc.parVal = "012";
    calc.Key4333();
    EXPECT_EQ(calc.prgLine, 12);
    EXPECT_EQ(out.tape.back().first, "[ GTO ] 012");

    calc.parVal = "000";  // outside a run only moves the pointer
    calc.Key4333();
    EXPECT_EQ(calc.prgLine, 0);
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_EQ(calc.parVal, "");
}

TEST_F(ControlKeysTest, PauseOnlyInsideARun) {
    // Outside a run PSE only ends the open entry; bPause is set only once bPrgRun is on.
    calc.bEdit = true;
    calc.Key4331();
    EXPECT_FALSE(calc.bPause);
    EXPECT_FALSE(calc.bEdit);

    calc.bPrgRun = true;
    calc.Key4331();
    EXPECT_TRUE(calc.bPause);
}

// x≤y and x=0: a test that holds runs the next line, one that fails skips it.
TEST_F(ControlKeysTest, ConditionalTests) {
    struct Case {
        void (Calculator::*key)();
        double x, y;
        bool holds;
    };
    // Equal values hold for ≤, huge negative exponents compare normally, -0.0 counts as zero and
    // 1e-99 does not.
    const Case cases[] = {
        {&Calculator::Key4334, 3, 3, true},   {&Calculator::Key4334, 2, 3, true},
        {&Calculator::Key4334, 4, 3, false},  {&Calculator::Key4334, -1e99, -1e98, true},
        {&Calculator::Key4335, 0, 5, true},   {&Calculator::Key4335, -0.0, 5, true},
        {&Calculator::Key4335, 1e-99, 0, false},
    };
    G.bPrint = true;
    for (const Case& c : cases) {
        const bool le = c.key == &Calculator::Key4334;
        calc.Stk[1] = c.x;
        calc.Stk[2] = c.y;
        calc.prgLine = 10;
        // A pending g prefix is set so the check below shows the test clears it.
        calc.LastFn = "43";
        (calc.*c.key)();
        EXPECT_EQ(calc.prgLine, c.holds ? 11 : 12) << c.x << " " << c.y;
        EXPECT_EQ(out.tape.back(), std::make_pair(std::string(le ? "[ X ≤ Y? ] =" : "[ X = 0? ] ="),
                                                  std::string(c.holds ? "YES" : "NO")));
        EXPECT_EQ(calc.LastFn, "");
        EXPECT_EQ(calc.Stk[1], c.x);
    }
}

// In a program a true test runs the next line and a false one skips it.
TEST_F(ControlKeysTest, TestsChooseTheNextLineInARun) {
    // 001 x=0?, 002 GTO 005, 003 1, 004 R/S, 005 2, 006 R/S
    Load({"43|35", "43|33|005", "1", "31", "2", "31"});
    for (double x : {0.0, 7.0}) {
        calc.Stk[1] = x;
        calc.prgLine = 1;
        calc.bPrgRun = true;
        while (calc.bPrgRun) calc.ExecuteCommand();
        EXPECT_EQ(calc.Stk[1], x == 0 ? 2 : 1) << x;
        EXPECT_FALSE(G.bError);
    }
}
