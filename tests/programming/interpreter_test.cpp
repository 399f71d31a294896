#include <gtest/gtest.h>

#include "common/CoreFixture.h"
#include "dispatch/KeyTable.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {
struct InterpreterTest : CoreFixture {
    // Runs the line at `line` once and returns where the pointer went.
    int Step(const std::string& code, int line = 1) {
        calc.PrgLst[line] = code;
        calc.prgLine = line;
        G.bError = false;
        calc.ExecuteCommand();
        return calc.prgLine;
    }
    bool InterpreterError() const { return G.bError && G.errTitle.rfind("ERROR: Program line", 0) == 0; }
};
}  // namespace

// Every shape the keyboard stores runs as its keys did: none of them is a
// code the interpreter refuses (f . and RCL g d included).
TEST_F(InterpreterTest, EveryKeyboardShapeRuns) {
    std::vector<std::string> codes;
    for (int d = 0; d <= 9; ++d) {
        codes.push_back(std::to_string(d));
        codes.push_back("42|" + std::to_string(d));
        codes.push_back("44|" + std::to_string(d));
        codes.push_back("45|" + std::to_string(d));
        codes.push_back("45|43|" + std::to_string(d));
        codes.push_back("44|48|" + std::to_string(d));
        codes.push_back("45|48|" + std::to_string(d));
        if (d <= 8) codes.push_back("43|" + std::to_string(d));
    }
    for (int k : {10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26, 30, 33, 34, 35, 36, 40, 48, 49})
        codes.push_back(std::to_string(k));
    for (int k : {11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 32, 34, 35, 48}) codes.push_back("42|" + std::to_string(k));
    for (int k : {11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26, 34, 35, 40, 48, 49})
        codes.push_back("43|" + std::to_string(k));
    for (int k : {11, 12, 13, 14, 15, 26}) codes.push_back("44|" + std::to_string(k));
    for (int k : {11, 12, 13, 14, 15, 49}) codes.push_back("45|" + std::to_string(k));
    for (const char* family : {"44|10|", "44|20|", "44|21|", "44|30|", "44|40|", "45|10|", "45|20|", "45|21|", "45|30|", "45|40|"})
        for (const char* reg : {"0", "9", "11", "15"}) codes.push_back(std::string(family) + reg);
    for (const char* k : {"45|43|11", "45|43|15", "45|43|31", "43|36", "43|44", "43|45", "44|10"}) codes.push_back(k);

    for (const auto& code : codes) {
        calc.InitMemory();
        Step(code);
        EXPECT_FALSE(InterpreterError()) << code << ": " << G.errMsg;
        EXPECT_EQ(calc.prgLine, 2) << code;
    }
}

// Lines of rows whose routine is not built yet do nothing, move on and are
// not errors.
TEST_F(InterpreterTest, CodesOfRowsStillWaitingDoNothingAndMoveOn) {
    calc.Stk = {0, 7, 8, 9, 10};
    for (const keytable::Row& r : keytable::Rows()) {
        if (!keytable::Waiting(r) || r.use == keytable::Use::AtOnce) continue;
        const std::string code = keytable::CodeOf(r, r.arg == keytable::Arg::None ? "" : "3");
        EXPECT_EQ(Step(code), 2) << code;
        EXPECT_FALSE(G.bError) << code;
        EXPECT_EQ(calc.parVal, "") << code;
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 7, 8, 9, 10})) << code;
        EXPECT_EQ(calc.StoReg, (std::array<double, kRegisterCount>{})) << code;
    }
}

TEST_F(InterpreterTest, CodesItCannotRunStopWithAnErrorNamingTheLine) {
    struct Case {
        const char* code;
        int pointer;  // where the pointer is afterwards, the line being 12
    };
    const Case cases[] = {
        {"99", 13}, {"42|33", 13}, {"43|9", 13}, {"44|27", 13}, {"45|10", 13}, {"45|43|20", 13}, {"44|20|10", 13},
        {"46|1", 12}, {"43|30|5", 12}, {"1|2|3|4", 12}, {"43|33|1000", 12}, {"43|33|-1", 12},
        {"abc", 13}, {"43|", 13}, {"44|x", 13}, {"44||5", 12},  // a field without a number
    };
    for (const auto& c : cases) {
        G.errTitle = "ERROR: 'PMT' calculation";  // left from an earlier key
        G.errMsg = "Can't calculate 'PMT' with 'N' = 0";
        EXPECT_EQ(Step(c.code, 12), c.pointer) << c.code;
        EXPECT_TRUE(G.bError) << c.code;
        EXPECT_EQ(G.errTitle, "ERROR: Program line 012") << c.code;
        EXPECT_NE(G.errMsg.find(c.code), std::string::npos) << G.errMsg;
    }
}

TEST_F(InterpreterTest, EmptyOrOutOfRangeLineEndsTheRunQuietly) {
    for (int line : {-1, 1000, 5}) {
        calc.bPrgRun = true;
        calc.prgLine = line;
        calc.PrgLst[5].clear();
        G.bError = false;
        calc.ExecuteCommand();
        EXPECT_FALSE(calc.bPrgRun) << line;
        EXPECT_EQ(calc.prgLine, 0) << line;
        EXPECT_FALSE(G.bError) << line;
    }
}

TEST_F(InterpreterTest, StepsAProgramOfControlLines) {
    // 001 GTO 004, 002 R/S, 003 GTO 000, 004 PSE, 005 GTO 002
    Load({"43|33|004", "31", "43|33|000", "43|31", "43|33|002"});
    G.bPrint = true;
    calc.bPrgRun = true;
    calc.prgLine = 1;
    auto step = [&] {
        calc.ExecuteCommand();
        return calc.prgLine;
    };
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(out.tape.back().first, "[ GTO ] 004");
    EXPECT_EQ(step(), 5);
    EXPECT_TRUE(calc.bPause);
    EXPECT_EQ(out.tape.back().first, "[ PSE ] ");
    calc.bPause = false;
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(step(), 3);  // R/S inside a run ends it and moves on
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_EQ(out.TapeCount("[ R/S ]->STOP"), 0);  // the run timer tapes the stop

    calc.bPrgRun = true;
    EXPECT_EQ(step(), 0);  // GTO 000 ends the run at line 000
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_FALSE(G.bError);
}

TEST_F(InterpreterTest, ArgumentFieldReachesTheRoutine) {
    Step("43|33|007");
    EXPECT_EQ(calc.prgLine, 7);
    calc.PrgLst[7] = "42|3";
    calc.ExecuteCommand();
    EXPECT_EQ(core.Settings.nDecs, 3);
}

TEST_F(InterpreterTest, StoredRunStopStartsARunWhenNoneIsOn) {
    G.bPrint = true;
    EXPECT_EQ(Step("31"), 2);
    EXPECT_TRUE(calc.bPrgRun);
    EXPECT_EQ(out.runTimerStarts, 1);
    EXPECT_EQ(out.drawn.back(), "  RUNNIN9  ");
    EXPECT_EQ(out.TapeCount("[ R/S ]->RUN"), 1);
}

// Stored keys do what the keys do: digit lines build one number, f digit
// is FIX and f . is SCI.
TEST_F(InterpreterTest, EntryAndFormatLinesRunAsTheirKeys) {
    Load({"1", "48", "5", "42|4", "42|48"});
    calc.prgLine = 1;
    for (int expected = 2; expected <= 4; ++expected) {
        calc.ExecuteCommand();
        EXPECT_EQ(calc.prgLine, expected);
    }
    EXPECT_TRUE(calc.bEdit);
    EXPECT_EQ(calc.Stk[1], 1.5);
    calc.ExecuteCommand();
    EXPECT_EQ(core.Settings.fixMode, "FIX");
    EXPECT_EQ(core.Settings.nDecs, 4);
    EXPECT_FALSE(calc.bEdit);
    calc.ExecuteCommand();
    EXPECT_EQ(core.Settings.fixMode, "SCI");
    EXPECT_EQ(calc.prgLine, 6);
    EXPECT_FALSE(G.bError);
}

// 2 ENTER 3 + stored as codes, after the logic-mode line 000.
TEST_F(InterpreterTest, StepsAStoredCalculation) {
    core.Settings.bALG = true;
    Load({"2", "36", "3", "40", "31"});
    calc.prgLine = 0;
    calc.bPrgRun = true;
    for (int expected = 1; expected <= 6; ++expected) {
        calc.ExecuteCommand();
        EXPECT_EQ(calc.prgLine, expected);
    }
    EXPECT_FALSE(core.Settings.bALG);  // line 000 holds 42|16
    EXPECT_EQ(calc.Stk[1], 5);
    EXPECT_EQ(calc.Stk[0], 3);  // last X
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_FALSE(G.bError);
}

// A routine's own error leaves its report and the pointer still moves on.
TEST_F(InterpreterTest, RoutineErrorsKeepTheirReportAndMoveOn) {
    Load({"0", "36", "10"});
    calc.prgLine = 1;
    for (int i = 0; i < 3; ++i) calc.ExecuteCommand();
    EXPECT_EQ(calc.prgLine, 4);
    EXPECT_TRUE(G.bError);
    EXPECT_EQ(G.errTitle.rfind("ERROR: Program line", 0), std::string::npos);
}
