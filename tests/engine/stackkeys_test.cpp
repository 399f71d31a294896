/*
 * Drives the calculator key by key through KeysFixture and checks the stack, the flags, LastFn,
 * error reports and tape lines that each key string leaves. Tables pair a key string with the
 * wanted result. Every table but the prefix-key one calls SetUp before each row, so no state
 * carries over between those rows. Stack arrays list last X first, then X, Y, Z and T, in Stk's
 * index order.
 */
#include <cmath>
#include <limits>

#include "keys_fixture.h"

using namespace k7q;
using k7q::testing::KeysFixture;

namespace {

using Tape = std::vector<std::pair<std::string, std::string>>;
using Stack = std::array<double, 5>;  // last X, X, Y, Z, T

// start is loaded into the whole Stk before the keys run, and want is compared with all five
// slots, last X included.
struct RpnCase {
    Stack start;
    const char* keys;
    Stack want;
};

// Percent rows: % puts 10% of Y, 20, in X and keeps 200 in Y, so a following + adds it. %T gives
// 50 as a percentage of 200, which is 25. D% gives the change from 200 to 250 as a percentage,
// also 25.
const RpnCase kRpnCases[] = {
    {{}, "2 ENTER 3 +", {3, 5, 0, 0, 0}},
    {{}, "2 ENTER 3 + LSTX", {3, 3, 5, 0, 0}},  // lift: bLift is set after +
    {{}, "6 ENTER 2 -", {2, 4, 0, 0, 0}},
    {{}, "6 ENTER 2 x", {2, 12, 0, 0, 0}},
    {{}, "6 ENTER 2 /", {2, 3, 0, 0, 0}},
    {{}, "2 ENTER 10 ^", {10, 1024, 0, 0, 0}},
    {{}, "8 CHS ENTER 3 ^", {3, -512, 0, 0, 0}},
    {{}, "3 ENTER 4 +", {4, 7, 0, 0, 0}},  // no second lift after ENTER
    {{0, 1, 2, 3, 4}, "+", {1, 3, 3, 4, 4}},  // T is duplicated
    {{0, 1, 2, 3, 4}, "RDN", {0, 2, 3, 4, 1}},
    {{0, 1, 2, 3, 4}, "XY", {0, 2, 1, 3, 4}},
    {{9, 1, 2, 3, 4}, "LSTX", {9, 9, 1, 2, 3}},
    {{}, "200 ENTER 10 %", {10, 20, 200, 0, 0}},
    {{}, "200 ENTER 10 % +", {20, 220, 0, 0, 0}},
    {{}, "200 ENTER 50 %T", {50, 25, 200, 0, 0}},
    {{}, "200 ENTER 250 D%", {250, 25, 200, 0, 0}},
    {{}, "1 ENTER 2 ENTER 3 ENTER 4", {0, 4, 3, 2, 1}},
    {{}, "7 ENTER 5 CLX 3", {0, 3, 7, 0, 0}},  // the digit after CLx does not lift
    {{0, 2, 0, 0, 0}, "CHS", {0, -2, 0, 0, 0}},
};

}  // namespace

// Every row must also leave the error flag clear.
TEST_F(KeysFixture, RpnKeysWorkTheStack) {
    for (const auto& c : kRpnCases) {
        SetUp();
        calc.Stk = c.start;
        Press(c.keys);
        EXPECT_EQ(calc.Stk, c.want) << c.keys;
        EXPECT_FALSE(G.bError) << c.keys;
    }
}

// In RPN, ENTER leaves 36 in LastFn and clears lift. CLX leaves 35 and lights bUndo, a second CLX
// clears both, and a third lights them again. In ALG each operator leaves its own code, and = or
// ENTER clears LastFn and sets lift.
TEST_F(KeysFixture, KeysLeaveMarkersAndFlags) {
    struct Case {
        bool alg;
        const char* keys;
        const char* lastFn;
        bool lift, undo;
    };
    const Case cases[] = {
        {false, "2 ENTER", "36", false, false},
        {false, "2 ENTER 3 +", "", true, false},
        {false, "5 %T", "", true, false},
        {false, "5 CLX", "35", false, true},
        {false, "5 CLX CLX", "", false, false},
        {false, "5 CLX CLX CLX", "35", false, true},
        {false, "2 RPN", "", true, false},
        {true, "2 +", "40", false, false},
        {true, "2 -", "30", false, false},
        {true, "2 x", "20", false, false},
        {true, "2 /", "10", false, false},
        {true, "2 ^", "21", false, false},
        {true, "2 + 3 =", "", true, false},
        {true, "2 ENTER", "", true, false},
    };
    for (const auto& c : cases) {
        SetUp();
        core.Settings.bALG = c.alg;
        Press(c.keys);
        EXPECT_EQ(calc.LastFn, c.lastFn) << c.keys;
        EXPECT_EQ(calc.bLift, c.lift) << c.keys;
        EXPECT_EQ(calc.bUndo, c.undo) << c.keys;
        // No sequence in the table may leave a number being typed.
        EXPECT_FALSE(calc.bEdit) << c.keys;
    }
}

// f and g set 42 or 43, pressing the same prefix again clears it, and pressing the other prefix
// switches it. A stored 45 keeps its code and gets |43 appended, while 44 and TVM are replaced.
// The rows share one calculator.
TEST_F(KeysFixture, PrefixKeysCycleAndKeepTheEntryOpen) {
    struct Case {
        const char* before;
        const char* keys;
        const char* after;
    };
    const Case cases[] = {
        {"", "f", "42"},   {"", "f f", ""},       {"", "f g", "43"}, {"", "g f", "42"},
        {"", "g g", ""},   {"45", "g", "45|43"}, {"44", "f", "42"}, {"TVM", "g", "43"},
    };
    for (const auto& c : cases) {
        calc.LastFn = c.before;
        Press(c.keys);
        EXPECT_EQ(calc.LastFn, c.after) << c.before << " then " << c.keys;
    }

    // Prefix keys neither end the typed number nor write a tape line, even with printing on.
    SetUp();
    G.bPrint = true;
    Press("12 f g");
    EXPECT_TRUE(calc.bEdit);
    EXPECT_EQ(calc.editNum, "+12");
    EXPECT_TRUE(out.tape.empty());
}

// A failed key leaves all five slots as they stood after the last digit typed, last X included.
// Last X is seeded with 9 so any write to it would show. Division, %T and D% end the entry, while
// a failed power keeps the exponent open for typing.
TEST_F(KeysFixture, ErrorsLeaveTheStackAlone) {
    struct Case {
        const char* keys;
        const char* title;
        const char* msg;
        Stack want;
        bool stillTyping;
    };
    const Case cases[] = {
        {"6 ENTER 0 /", "ERROR: '÷' operation", "Division by 0.0", {9, 0, 6, 0, 0}, false},
        {"0 ENTER 0 ^", "ERROR: Y^X Operation", "0.0 Raised to 0.0", {9, 0, 0, 0, 0}, true},
        {"0 ENTER 2 CHS ^", "ERROR: Y^X Operation", "0.0 Raised to a Negative Exponent", {9, -2, 0, 0, 0}, true},
        {"8 CHS ENTER 0.5 ^", "ERROR: Y^X Operation", "Negative Number Raised to a Non-integer Exponent",
         {9, 0.5, -8, 0, 0}, true},
        {"0 ENTER 5 %T", "ERROR: '%T' calculation", "Division by 0. Y-stack = 0.0", {9, 5, 0, 0, 0}, false},
        {"0 ENTER 5 D%", "ERROR: '∆%' calculation", "Division by 0. Y-stack = 0.0", {9, 5, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        calc.Stk[0] = 9;
        Press(c.keys);
        EXPECT_TRUE(G.bError) << c.keys;
        EXPECT_EQ(G.errTitle, c.title) << c.keys;
        EXPECT_EQ(G.errMsg, c.msg) << c.keys;
        EXPECT_EQ(calc.Stk, c.want) << c.keys;
        EXPECT_EQ(calc.bEdit, c.stillTyping) << c.keys;
        // The flag is cleared by hand so a stale report cannot satisfy the next row's check.
        G.bError = false;
    }
}

// The next digit is appended to the open 0, so editNum keeps the leading zero and X reads 5.
TEST_F(KeysFixture, FailedPowerKeepsTheTypedNumberOpen) {
    Press("0 ENTER 0 ^");
    ASSERT_TRUE(G.bError);
    Press("5");
    EXPECT_EQ(calc.editNum, "+05");
    EXPECT_EQ(X(), 5);
}

// Results beyond the display range, such as 1e200 squared, are clamped to plus or minus
// 9.999999999e99 with no report.
TEST_F(KeysFixture, ResultsStayFinite) {
    const double big = 1e200;
    SetStack(big, big, 0, 0);
    Press("x");
    EXPECT_EQ(X(), 9.999999999e99);
    SetStack(-1e308, 1e308, 0, 0);
    Press("-");
    EXPECT_EQ(X(), 9.999999999e99);
    SetStack(1e-300, -1e300, 0, 0);
    Press("/");
    EXPECT_EQ(X(), -9.999999999e99);
    EXPECT_FALSE(G.bError);

    // A not-a-number result is refused under the key's own title.
    SetStack(1, std::numeric_limits<double>::quiet_NaN(), 3, 4);
    Press("+");
    EXPECT_TRUE(G.bError);
    EXPECT_EQ(G.errTitle, "ERROR: '+' operation");
    // X keeps its operand and Z still holds 3, so the refused + did not drop the stack.
    EXPECT_EQ(X(), 1);
    EXPECT_EQ(calc.Stk[3], 3);
}

// CLX writes one STK record for the cleared 5. A second CLX drops the log instead of recording the
// zero, and Y keeps the 7 from ENTER.
TEST_F(KeysFixture, ClearXRecordsUndoOnceAndTwiceForgets) {
    Press("7 ENTER 5 CLX");
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(calc.UndoStack, std::vector<std::string>{"STK|1|5"});
    Press("CLX");
    EXPECT_TRUE(calc.UndoStack.empty());
    EXPECT_EQ(calc.Stk[2], 7);
}

// ENTER prints its operand, a typed number prints with an empty label, and each operator prints
// its result after =. Percent labels have two blanks before =, and the mode keys print no value. A
// refused division prints the operands but no result, and CHS alone prints nothing.
TEST_F(KeysFixture, TapeLines) {
    struct Case {
        const char* keys;
        Tape tape;
    };
    const Case cases[] = {
        {"2 ENTER 3 +", {{"[ ENTER ]", " 2.00"}, {"", " 3.00"}, {"[ + ] =", " 5.00"}}},
        {"6 ENTER 2 -", {{"[ ENTER ]", " 6.00"}, {"", " 2.00"}, {"[ - ] =", " 4.00"}}},
        {"6 ENTER 2 x", {{"[ ENTER ]", " 6.00"}, {"", " 2.00"}, {"[ x ] =", " 12.00"}}},
        {"6 ENTER 2 /", {{"[ ENTER ]", " 6.00"}, {"", " 2.00"}, {"[ ÷ ] =", " 3.00"}}},
        {"2 ENTER 3 ^", {{"[ ENTER ]", " 2.00"}, {"", " 3.00"}, {"[ x^y ] =", " 8.00"}}},
        {"6 ENTER 0 /", {{"[ ENTER ]", " 6.00"}, {"", " 0.00"}}},
        {"200 ENTER 50 %T", {{"[ ENTER ]", " 200.00"}, {"", " 50.00"}, {"[ %T ]  =", " 25.00"}}},
        {"200 ENTER 250 D%", {{"[ ENTER ]", " 200.00"}, {"", " 250.00"}, {"[ ∆% ]  =", " 25.00"}}},
        {"200 ENTER 10 %", {{"[ ENTER ]", " 200.00"}, {"", " 10.00"}, {"[ % ]  =", " 20.00"}}},
        {"1 ENTER 2 RDN XY", {{"[ ENTER ]", " 1.00"}, {"", " 2.00"}, {"[ R↓ ]", " 1.00"}, {"[ X⇄Y ]", " 0.00"}}},
        {"5 CLX CLX", {{"[ CLX ] ", " 0.00"}, {"[ CLX ] ", " 0.00"}}},
        {"5 LSTX", {{"", " 5.00"}, {"[ LSTX ] ", " 0.00"}}},
        {"5 ALG RPN", {{"", " 5.00"}, {"[ ALG ] Mode", ""}, {"[ RPN ] Mode", ""}}},
        {"5 CHS", {}},
    };
    for (const auto& c : cases) {
        SetUp();
        out.tape.clear();
        G.bPrint = true;
        Press(c.keys);
        EXPECT_EQ(out.tape, c.tape) << c.keys;
    }

    // With printing off, the same kinds of keys write nothing.
    SetUp();
    out.tape.clear();
    G.bPrint = false;
    Press("2 ENTER 3 + 4 CLX");
    EXPECT_TRUE(out.tape.empty());
}

// Only bALG changes; the stack left by 4 ENTER 5 is the same after each switch.
TEST_F(KeysFixture, ModeKeysSwitchOnlyTheMode) {
    Press("4 ENTER 5 ALG");
    EXPECT_TRUE(core.Settings.bALG);
    EXPECT_EQ(calc.Stk, (Stack{0, 5, 4, 0, 0}));
    Press("RPN");
    EXPECT_FALSE(core.Settings.bALG);
    EXPECT_EQ(calc.Stk, (Stack{0, 5, 4, 0, 0}));
}
