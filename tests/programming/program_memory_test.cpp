#include <gtest/gtest.h>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {
struct ProgramMemoryTest : CoreFixture {
    void SetUp() override {
        CoreFixture::SetUp();
        // Tests of run-mode behaviour turn this flag off themselves.
        calc.bPrgMode = true;
    }
};
}  // namespace

TEST_F(ProgramMemoryTest, FirstEntryWritesLineZeroInTheCurrentMode) {
    for (bool alg : {false, true}) {
        for (int start : {-1, 0}) {  // at load and after a reset
            core.Settings.bALG = alg;
            calc.PrgLst[0] = "";
            calc.prgLine = start;
            calc.PrgCodeEntry("5");
            EXPECT_EQ(calc.PrgLst[0], alg ? "42|26" : "42|16");
            EXPECT_EQ(calc.PrgLst[1], "5");
            EXPECT_EQ(calc.prgLine, 1);
            EXPECT_EQ(calc.dspLine, "+001,      5");
        }
    }
}

TEST_F(ProgramMemoryTest, EntryOverwritesTheNextLineAndEndsTheKeyAction) {
    calc.PrgLst[0] = "custom";
    calc.PrgLst[6] = "old";
    calc.PrgLst[7] = "keep";
    calc.prgLine = 5;
    // Every entry flag and a pending prefix are set, so the checks below show the stored code ends
    // the key action completely.
    calc.bEdit = calc.bUndo = true;
    calc.bLift = false;
    calc.parVal = "3";
    calc.LastFn = "44";
    G.bPrint = true;
    calc.PrgCodeEntry("44|10|3");
    EXPECT_EQ(calc.PrgLst[0], "custom");  // written only from a line below 001
    EXPECT_EQ(calc.PrgLst[6], "44|10|3");
    EXPECT_EQ(calc.PrgLst[7], "keep");
    EXPECT_EQ(calc.prgLine, 6);
    EXPECT_FALSE(calc.bEdit);
    EXPECT_FALSE(calc.bUndo);
    EXPECT_TRUE(calc.bLift);
    EXPECT_EQ(calc.parVal, "");
    EXPECT_EQ(calc.LastFn, "");
    EXPECT_EQ(calc.dspLine, "+006,44 10 3");
    ASSERT_EQ(out.tape.size(), 1u);
    EXPECT_EQ(out.tape[0].first, "[ STO ] [ ÷ ] 3");
}

TEST_F(ProgramMemoryTest, StoringPastLine999IsAnOverflowEveryTime) {
    calc.PrgLst[999] = "36";
    calc.prgLine = 999;
    // A second attempt shows the refused entry changes nothing, so it fails again the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        G.bError = false;
        calc.PrgCodeEntry("5");
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(G.errTitle, "ERROR: Program Memory Overflow");
        EXPECT_EQ(G.errMsg, "Program Memory Full");
        EXPECT_EQ(calc.prgLine, 999);
        EXPECT_EQ(calc.PrgLst[999], "36");
        EXPECT_EQ(calc.dspLine, "+999,     36");
    }
}

TEST_F(ProgramMemoryTest, ProgramModeOnAndOff) {
    calc.bPrgMode = false;
    G.bPrint = true;
    calc.PrgLst[4] = "36";
    calc.prgLine = 4;
    calc.LastFn = "42";
    calc.bEdit = true;
    // Entering program mode shows the pointer's line and drops the pending prefix, but it keeps
    // the entry open.
    calc.Key4231();
    EXPECT_TRUE(calc.bPrgMode);
    EXPECT_EQ(calc.dspLine, "+004,     36");
    EXPECT_EQ(calc.LastFn, "");
    EXPECT_TRUE(calc.bEdit);  // entering program mode does not end the entry
    EXPECT_EQ(out.TapeCount("[ P/R ] -> PRGM ON"), 1);

    calc.Stk[1] = 12.5;
    // Leaving program mode ends the entry, resets the pointer to 0 and tapes X's display text
    // beside the OFF line.
    calc.Key4231();
    EXPECT_FALSE(calc.bPrgMode);
    EXPECT_FALSE(calc.bEdit);
    EXPECT_EQ(calc.prgLine, 0);
    EXPECT_EQ(out.tape.back(), std::make_pair(std::string("[ P/R ] -> PRGM OFF"), core.Methods.Display(calc.Stk[1])));
}

TEST_F(ProgramMemoryTest, ClearProgramInProgramModeLogsEveryLineForUndo) {
    calc.UndoStack = {"STK|1|5"};
    calc.bUndo = true;  // right after a CLx: its record stays with the new ones
    calc.PrgLst[1] = "5";
    calc.PrgLst[12] = "44|10|3";
    calc.prgLine = 12;
    calc.LastFn = "42";
    core.Settings.bALG = true;
    G.bPrint = true;
    calc.Key4233();
    EXPECT_EQ(calc.UndoStack,
              (std::vector<std::string>{"STK|1|5", "PRG|0|42|16", "PRG|1|5", "PRG|12|44|10|3"}));
    EXPECT_EQ(calc.PrgLst[0], "42|26");
    EXPECT_EQ(calc.PrgLst[1], "");
    EXPECT_EQ(calc.PrgLst[12], "");
    EXPECT_EQ(calc.prgLine, 0);
    EXPECT_EQ(calc.dspLine, "+000");
    EXPECT_EQ(calc.LastFn, "");
    EXPECT_TRUE(calc.bUndo);
    EXPECT_EQ(out.tape.front().first, "Clear [ PRGM ]");
}

TEST_F(ProgramMemoryTest, ClearProgramInRunModeOnlyGoesToLineZero) {
    calc.bPrgMode = false;
    calc.PrgLst[3] = "20";
    calc.prgLine = 3;
    calc.Key4233();
    EXPECT_EQ(calc.PrgLst[3], "20");
    EXPECT_EQ(calc.PrgLst[0], "42|16");
    EXPECT_EQ(calc.prgLine, 0);
    EXPECT_TRUE(calc.UndoStack.empty());
    EXPECT_FALSE(calc.bUndo);
}

TEST_F(ProgramMemoryTest, MemCountsFreeLines) {
    G.bPrint = true;
    core.Settings.bSpeak = true;
    for (int i = 1; i <= 10; ++i) calc.PrgLst[i] = "36";
    calc.Key439();
    EXPECT_EQ(calc.dspLine, " P-989 r-20");
    EXPECT_EQ(out.tape.back(), std::make_pair(std::string("[ MEM ] "), std::string(" P-989 r-20")));
    EXPECT_EQ(out.spoken.back(), "989 Free program lines, 20 storage registers");

    for (auto& line : calc.PrgLst) line.clear();  // line 000 too, as a file may leave it
    calc.Key439();
    EXPECT_EQ(calc.dspLine, " P-1000 r-20");
    calc.PrgLst[0] = "42|16";
    for (int i = 1; i < 993; ++i) calc.PrgLst[i] = "1";
    calc.Key439();
    EXPECT_EQ(calc.dspLine, " P-007 r-20");
}

TEST_F(ProgramMemoryTest, GtoDotMovesWhereTheNextCodeGoes) {
    G.bPrint = true;
    calc.PrgLst[20] = "30";
    calc.parVal = "020";
    calc.Key433348();
    EXPECT_EQ(calc.prgLine, 20);
    EXPECT_EQ(calc.dspLine, "+020,     30");
    EXPECT_EQ(out.tape.back().first, "[ GTO ] 020");
    calc.PrgCodeEntry("36");
    EXPECT_EQ(calc.PrgLst[21], "36");

    calc.parVal = "999";
    // From 999 the next entry would pass the last line, so it overflows.
    calc.Key433348();
    calc.PrgCodeEntry("36");
    EXPECT_EQ(G.errTitle, "ERROR: Program Memory Overflow");
}
