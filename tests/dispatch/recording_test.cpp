// What each key records in program mode, and the program-line keys.
#include "dispatch/DispatchFixture.h"
#include <algorithm>

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;

namespace {

struct Recording {
    const char* start;  // pending prefix
    bool delDigit;
    int key;
    const char* code;   // what line 001 holds afterwards; "" nothing stored
};

const Recording kRecordings[] = {
    {"", false, 5, "5"},  // number entry
    {"", false, 48, "48"},
    {"", false, 10, "10"},
    {"42", false, 10, "10"},  // f ÷ is the plain ÷
    {"", false, 36, "36"},
    {"43", false, 36, "36"},  // g ENTER is the plain ENTER
    {"42", false, 36, ""},  // PREFIX acts in run mode only
    {"", false, 16, "16"},
    {"44", false, 16, "16"},  // STO CHS: the plain key
    {"42", false, 16, "42|16"},
    {"42", false, 26, "42|26"},
    {"42", false, 48, "42|48"},
    {"42", false, 7, "42|7"},
    {"", false, 20, "20"},
    {"", false, 21, "21"},
    {"", false, 23, "23"},
    {"", false, 30, "30"},
    {"", false, 33, "33"},
    {"", false, 34, "34"},
    {"", false, 40, "40"},
    {"43", false, 40, "43|40"},
    {"", false, 31, "31"},
    {"43", false, 31, "43|31"},
    {"", false, 35, "35"},
    {"", true, 35, "35"},
    {"43", true, 30, "35"},
    {"43", false, 9, ""},
    {"43", false, 32, ""},
    {"43", false, 10, ""},
    {"42", false, 33, ""},  // CLEAR PRGM acts at once
    {"43", false, 8, "43|8"},
    {"43", false, 48, "43|48"},
    {"44", false, 5, "44|5"},
    {"44|48", false, 5, "44|48|5"},
    {"44|10", false, 3, "44|10|3"},
    {"45|43", false, 5, "45|5"},
    {"44|48", false, 11, "44|11"},
    {"45|48", false, 15, "45|15"},
    {"44|20", false, 13, "44|20|13"},
    {"45|43", false, 14, "45|43|14"},
    {"45|43", false, 31, "45|43|31"},
    {"44", false, 26, "44|26"},
    {"45", false, 49, "45|49"},
};

TEST_F(DispatchTest, ProgramModeRecordsTheCodeOfTheRoutine) {
    for (const Recording& rec : kRecordings) {
        SCOPED_TRACE(std::string(rec.start) + " key " + std::to_string(rec.key));
        calc.InitMemory();
        calc.bPrgMode = true;
        calc.EndOfEditing();
        S.bDelDigit = rec.delDigit;
        calc.LastFn = rec.start;
        Key(rec.key);
        EXPECT_EQ(calc.PrgLst[1], rec.code);
        EXPECT_EQ(calc.prgLine, *rec.code ? 1 : 0);
        if (*rec.code) {
            EXPECT_EQ(calc.LastFn, "");
        }
        EXPECT_TRUE(calc.bPrgMode);
    }
}

TEST_F(DispatchTest, GtoInProgramMode) {
    calc.bPrgMode = true;
    calc.EndOfEditing();
    calc.LastFn = "43";
    Keys({33, 0, 1, 2});
    EXPECT_EQ(calc.PrgLst[1], "43|33|012");
    EXPECT_EQ(calc.prgLine, 1);
    calc.LastFn = "43";
    Keys({33, 48, 0, 1, 2});  // GTO . moves at once and stores nothing
    EXPECT_EQ(calc.prgLine, 12);
    EXPECT_EQ(calc.PrgLst[2], "");
}

TEST_F(DispatchTest, GtoDigitsAcrossAnInterruptionAddressOneLine) {
    Keys({43, 33, 1, 43, 33, 2, 3});
    EXPECT_EQ(calc.prgLine, 123);
    Keys({43, 33, 4, 48, 5, 6});
    EXPECT_EQ(calc.prgLine, 456);
    EXPECT_EQ(calc.LastFn, "");
}

TEST_F(DispatchTest, SingleStepRunsItsLineAtTheRelease) {
    calc.PrgLst[1] = "7";
    calc.PrgLst[2] = "10";
    calc.prgLine = 1;
    Down(32);
    EXPECT_EQ(calc.Stk[1], 0);  // only shown while held
    EXPECT_TRUE(out.Saw("dsp " + calc.dspLine));
    Up(32);
    EXPECT_EQ(calc.Stk[1], 7);
    EXPECT_FALSE(out.Saw("error ERROR: '÷' operation|Division by 0.0"));
    Keys({35, 32});  // ÷ by 0 at the next step: shown by that release
    EXPECT_TRUE(std::any_of(out.calls.begin(), out.calls.end(),
                            [](const std::string& c) { return c.rfind("error ", 0) == 0; }));
    EXPECT_FALSE(G.bError);
}

}  // namespace
