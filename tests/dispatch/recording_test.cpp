// What each key records in program mode, and the program-line keys.
#include "dispatch/DispatchFixture.h"
#include <algorithm>

#include "dispatch/Routines.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;
namespace r = k7q::routines;

namespace {

struct Recording {
    const char* start;  // pending prefix
    bool delDigit;
    int key;
    routines::Routine routine;  // the row counts once this exists
    const char* code;           // what line 001 holds afterwards; "" nothing stored
};

const Recording kRecordings[] = {
    {"", false, 5, r::Key48, "5"},  // number entry
    {"", false, 48, r::Key48, "48"},
    {"", false, 10, r::Key10, "10"},
    {"42", false, 10, r::Key10, "10"},  // f ÷ is the plain ÷
    {"", false, 36, r::Key36, "36"},
    {"43", false, 36, r::Key36, "36"},  // g ENTER is the plain ENTER
    {"42", false, 36, r::Key4236, ""},  // PREFIX acts in run mode only
    {"", false, 16, r::Key16, "16"},
    {"44", false, 16, r::Key16, "16"},  // STO CHS: the plain key
    {"42", false, 16, r::Key4216, "42|16"},
    {"42", false, 26, r::Key4226, "42|26"},
    {"42", false, 48, r::Key4248, "42|48"},
    {"42", false, 7, r::Key4209, "42|7"},
    {"", false, 20, r::Key20, "20"},
    {"", false, 21, r::Key21, "21"},
    {"", false, 23, r::Key23, "23"},
    {"", false, 30, r::Key30, "30"},
    {"", false, 33, r::Key33, "33"},
    {"", false, 34, r::Key34, "34"},
    {"", false, 40, r::Key40, "40"},
    {"43", false, 40, r::Key4340, "43|40"},
    {"", false, 31, r::Key31, "31"},
    {"43", false, 31, r::Key4331, "43|31"},
    {"", false, 35, r::Key35, "35"},
    {"", true, 35, r::Key35, "35"},
    {"43", true, 30, r::Key35, "35"},
    {"43", false, 9, r::Key439, ""},
    {"43", false, 32, r::Key4332, ""},
    {"43", false, 10, r::Key4310, ""},
    {"42", false, 33, r::Key4233, ""},  // CLEAR PRGM acts at once
    {"43", false, 8, r::Key438, "43|8"},
    {"43", false, 48, r::Key4348, "43|48"},
    {"44", false, 5, r::Key44, "44|5"},
    {"44|48", false, 5, r::Key4448, "44|48|5"},
    {"44|10", false, 3, r::Key4410, "44|10|3"},
    {"45|43", false, 5, r::Key45, "45|5"},
    {"44|48", false, 11, r::Key4411, "44|11"},
    {"45|48", false, 15, r::Key4515, "45|15"},
    {"44|20", false, 13, r::Key442013, "44|20|13"},
    {"45|43", false, 14, r::Key454314, "45|43|14"},
    {"45|43", false, 31, r::Key454331, "45|43|31"},
    {"44", false, 26, r::Key4426, "44|26"},
    {"45", false, 49, r::Key4549, "45|49"},
};

TEST_F(DispatchTest, ProgramModeRecordsTheCodeOfTheRoutine) {
    for (const Recording& rec : kRecordings) {
        if (!rec.routine) continue;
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
