#include <gtest/gtest.h>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {
struct ControlKeysTest : CoreFixture {};
}  // namespace

TEST_F(ControlKeysTest, RunStopStartsARunOrEndsTheOneOn) {
    G.bPrint = true;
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

    for (auto& line : calc.PrgLst) line.clear();
    calc.prgLine = 0;
    calc.Key4332();
    EXPECT_EQ(calc.prgLine, 0);
}

TEST_F(ControlKeysTest, GtoFromTheKeyboard) {
    G.bPrint = true;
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
    calc.bEdit = true;
    calc.Key4331();
    EXPECT_FALSE(calc.bPause);
    EXPECT_FALSE(calc.bEdit);

    calc.bPrgRun = true;
    calc.Key4331();
    EXPECT_TRUE(calc.bPause);
}
