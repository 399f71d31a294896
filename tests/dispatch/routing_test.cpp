// Prefix sequences that need f, g and the engine routines.
#include "dispatch/DispatchFixture.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;

namespace {

TEST_F(DispatchTest, GMinusDeletesTheProgramLineWhenDelDigitIsOff) {
    calc.bPrgMode = true;
    calc.PrgLst[1] = "36";
    calc.PrgLst[2] = "40";
    calc.prgLine = 1;
    calc.LastFn = "43";
    Key(30);
    EXPECT_EQ(calc.PrgLst[1], "40");
    EXPECT_EQ(calc.LastFn, "");
}

struct PressStep {
    int key;
    const char* lastFn;
    const char* seq;
};

TEST_F(DispatchTest, FAndGReplaceOrCancelPrefixes) {
    const std::vector<std::vector<PressStep>> sequences = {
        {{42, "42", "FIX _"}, {42, "", ""}},
        {{42, "42", "FIX _"}, {43, "43", ""}},
        {{43, "43", ""}, {42, "42", "FIX _"}},
        {{43, "43", ""}, {43, "", ""}},
        {{45, "45", "RCL_"}, {43, "45|43", "RCL G _"}, {43, "43", ""}},
        {{44, "44", "STO_"}, {43, "43", ""}},
        {{44, "44", "STO_"}, {48, "44|48", "STO 1_"}, {42, "42", "FIX _"}},
        {{43, "43", ""}, {33, "43|33", "GTO___"}, {42, "42", "FIX _"}},
    };
    for (const auto& seq : sequences) {
        calc.LastFn.clear();
        for (const PressStep& st : seq) {
            SCOPED_TRACE("key " + std::to_string(st.key));
            Key(st.key);
            EXPECT_EQ(calc.LastFn, st.lastFn);
            EXPECT_EQ(calc.lblSeq, st.seq);
        }
    }
}

TEST_F(DispatchTest, FDigitSetsFixEvenAfterSto) {
    Keys({44, 42, 4});
    EXPECT_EQ(S.nDecs, 4);
    EXPECT_EQ(S.fixMode, "FIX");
    EXPECT_EQ(calc.LastFn, "");
    Keys({42, 48, 42, 2});
    EXPECT_EQ(S.fixMode, "FIX");
    EXPECT_EQ(S.nDecs, 2);
}

TEST_F(DispatchTest, DeleteDigitKeysAndPrefixes) {
    S.bDelDigit = true;
    Keys({1, 2, 44, 35});  // CLx deletes a digit and leaves STO pending
    EXPECT_EQ(calc.Stk[1], 1);
    EXPECT_EQ(calc.LastFn, "44");
    EXPECT_EQ(calc.lblSeq, "");
    S.bDelDigit = false;
    Key(35);
    Keys({3, 4, 43, 30, 5});  // g − deletes, then the next digit is typed normally
    EXPECT_EQ(calc.Stk[1], 35);
}

TEST_F(DispatchTest, ParenthesesInAlgebraicModeActAlsoInProgramMode) {
    S.bALG = true;
    calc.bPrgMode = true;
    calc.EndOfEditing();
    Keys({43, 44});
    EXPECT_EQ(calc.PrgLst[1], "");
    EXPECT_EQ(calc.prgLine, 0);
    EXPECT_EQ(calc.LastFn, "");
}

}  // namespace
