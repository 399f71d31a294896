#include <gtest/gtest.h>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {
struct DisplayPrgTest : CoreFixture {};
}  // namespace

TEST_F(DisplayPrgTest, LaysCodesOutInColumns) {
    // Three fields usually take commas, two are spaced, "44|48|1" uses single spaces, and a
    // four-field code is shown raw after the line number.
    const std::pair<const char*, const char*> cases[] = {
        {"43|33|012", "+001,43,33,012"},
        {"44|10|11", "+001,44,10, 11"},
        {"44|48|1", "+001,44 48 1"},
        {"42|11", "+001,  42 11"},
        {"44|1", "+001,  44  1"},
        {"36", "+001,     36"},
        {"5", "+001,      5"},
        {"1|2|3|4", "+001,      1|2|3|4"},
        {"123|45", "+001,     45"},       // a B of another length is dropped
        {"abc|44|1", "+001,  44  1"},     // so is such an A
        {"45|43|11", "+001,45,43, 11"},
    };
    for (const auto& [code, text] : cases) {
        calc.PrgLst[1] = code;
        calc.prgLine = 1;
        calc.DisplayPrg();
        EXPECT_EQ(calc.dspLine, text) << code;
    }
}

TEST_F(DisplayPrgTest, LineNumbersAndTheTape) {
    G.bPrint = true;
    calc.PrgLst[42] = "";
    calc.PrgLst[999] = "20";

    calc.prgLine = 0;
    calc.DisplayPrg();
    EXPECT_EQ(calc.dspLine, "+000");

    calc.prgLine = 42;
    calc.DisplayPrg();
    EXPECT_EQ(calc.dspLine, "+042,");
    EXPECT_TRUE(out.tape.empty());  // neither line 000 nor an empty line is taped

    calc.prgLine = 999;
    calc.DisplayPrg();
    EXPECT_EQ(calc.dspLine, "+999,     20");
    ASSERT_EQ(out.tape.size(), 1u);
    // The tape pairs the key text of code 20 with the display text.
    EXPECT_EQ(out.tape[0], std::make_pair(std::string("[ x ]"), std::string("+999,     20")));

    for (int line : {1000, -1}) {
        calc.prgLine = line;
        calc.DisplayPrg();
        EXPECT_EQ(calc.dspLine, "+000");
        EXPECT_EQ(calc.prgLine, 0);
    }
}

TEST_F(DisplayPrgTest, CodeToKeySeq) {
    // Non-numeric text is bracketed as is, numeric codes with no key give empty text, "44|48|5"
    // names register 15, and codes with a field count CodeToKeySeq does not expect come back
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"5", "[ 5 ]"},
        {"abc", "[ abc ]"},
        {"10", "[ ÷ ]"},
        {"24", "[ ∆% ]"},
        {"33", "[ R↓ ]"},
        {"34", "[ X⇄Y ]"},
        {"48", "[ • ]"},
        {"32", ""},
        {"99", ""},
        {"42|2", "[ f ] 2"},
        {"42|11", "[ f ] [ AMORT ]"},
        {"42|32", "[ f ] [ clear ∑ ]"},
        {"42|48", ""},
        {"43|0", "[ g ] [ ẍ ]"},
        {"43|6", "[ g ] [ ẋ,w ]"},
        {"43|9", ""},
        {"43|21", "[ g ] [ √x ]"},
        {"43|22", "[ g ] [ eˣ ]"},
        {"43|36", "[ g ] [ LSTX ]"},
        {"43|49", "[ g ] [ ∑- ]"},
        {"44|3", "[ STO ] 3"},
        {"44|10", "[ STO ] 10"},
        {"44|13", "[ STO ] [ PV ]"},
        {"44|26", "[ STO ] [ EXX ]"},
        {"45|10", ""},
        {"45|49", "[ RCL ] [ ∑+ ]"},
        {"46|1", ""},
        {"43|33|012", "[ g ] [ GTO ] 012"},
        {"44|48|5", "[ STO ] 15"},
        {"45|48|5", "[ RCL ] 15"},
        {"44|20|3", "[ STO ] [ x ] 3"},
        {"44|20|11", "[ STO ] [ x ] [ n ]"},
        {"45|21|15", "[ RCL ] [ ^ ] [ FV ]"},
        {"44|10|20", ""},
        {"45|43|12", "[ RCL ] [ g ] [ 12÷ ]"},
        {"45|43|31", "[ RCL ] [ g ] [ R/S ]"},
        {"45|43|3", ""},
        {"43|30|5", "43|30|5"},
        {"1|2|3|4", "1|2|3|4"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(calc.CodeToKeySeq(code), text) << code;
}

TEST_F(DisplayPrgTest, EnterTextFollowsTheLogicModeAtTheCall) {
    // The ENTER text is read from bALG at each call, so switching the mode changes the next
    // result.
    EXPECT_EQ(calc.CodeToKeySeq("36"), "[ ENTER ]");
    core.Settings.bALG = true;
    EXPECT_EQ(calc.CodeToKeySeq("36"), "[ = ]");
    EXPECT_EQ(calc.CodeToKeySeq("45|36"), "");
}
