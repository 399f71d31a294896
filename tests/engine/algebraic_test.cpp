/*
 * Tests algebraic (ALG) chain evaluation by pressing named keys through the KeysFixture and
 * checking X, the store OpStack, the bPending and bLift flags, the error fields in G and the
 * printed tape. AlgFixture switches ALG on after the base setup. Loops call SetUp again for each
 * case, so every case starts from fresh memory with ALG on. In OpStack, signed operand texts in
 * exponent form such as "+2.E+00" alternate with operator tokens, and "(" marks an open group.
 * Later tests cover the bound on open groups, the 16-digit rounding of waiting operands, RPN and
 * ALG switches in mid-chain, and the same operation keyed in both modes.
 */
#include "keys_fixture.h"

using namespace k7q;
using k7q::testing::KeysFixture;

namespace {

using Tape = std::vector<std::pair<std::string, std::string>>;
using Tokens = std::vector<std::string>;

// Because SetUp calls the base SetUp first and then sets bALG, calling it again inside a loop
// resets memory and leaves ALG on.
struct AlgFixture : KeysFixture {
    void SetUp() override {
        KeysFixture::SetUp();
        core.Settings.bALG = true;
    }
};

}  // namespace

// Operators evaluate left to right as they are keyed: in "2 + 3 x 4 =", x first reduces 2+3 to 5,
// and then 5 x 4 = 20. An "=" with no second operand reuses X: "2 + =" gives 2+2 = 4. The percent
// key takes a percentage of the waiting operand: "200 + 10 %" adds 20 for 220, and "200 x 10 %"
// multiplies by 0.1 for 20.
TEST_F(AlgFixture, ChainsEvaluateLeftToRight) {
    struct Case {
        const char* keys;
        double x;
    };
    const Case cases[] = {
        {"2 + 3 x 4 =", 20},
        {"2 + x 3 =", 6},  // the second operator replaces the first
        {"2 x + - 3 =", -1},
        {"2 + =", 4},
        {"2 x =", 4},
        {"2 - =", 0},
        {"2 / =", 1},
        {"2 + 3 = =", 5},
        {"7 - 2 - 1 =", 4},
        {"1 / 3 x 3 =", 1},
        {"2 ^ 10 =", 1024},
        {"0 ^ 0 =", 1},
        {"2 CHS ^ 3 =", -8},
        {"2 + ( 3 x 4 ) =", 14},
        {"2 x ( 3 + 4 ) =", 14},
        {"2 + ( 3 x 4 ) x 5 =", 62},  // the operator after ")" stays inside the group
        {"( 2 + 3 ) x 4 =", 20},
        {"( ( 2 + 3 ) x 4 =", 20},
        {"2 x ( 3 + 4 ) ) =", 7},
        {"2 x ( ( 3 + 4 ) x 2 =", 28},
        {"200 + 10 % =", 220},
        {"200 - 10 % =", 180},
        {"200 x 10 % =", 20},
        {"200 / 10 % =", 2000},
        {"50 %", 0.5},
        {"200 x 10 %", 0.1},
        {"2 + 3 CLX CLX 4 =", 4},  // the second CLx abandoned the chain
        {"2 + 3 LSTX =", 4},
        {"2 + RPN ALG 3 =", 5},
        {"2 + RPN 3 ENTER 4 + ALG =", 9},  // RPN keys leave the chain alone
        {"5 / 0 + 3 =", 3},
        {"1 + 2 RDN", 0},
        {"4 ENTER 5 XY", 4},
    };
    for (const auto& c : cases) {
        // A fresh SetUp per case keeps an unfinished chain or error from one case out of the next.
        SetUp();
        Press(c.keys);
        EXPECT_DOUBLE_EQ(X(), c.x) << c.keys;
    }
}

// After "2 +", bLift is off, so the next digit replaces X instead of lifting it. Then "3 x"
// collapses 2+3 into 5 and stores that with x. The ")" evaluates -1.5 ^ 2 = 2.25 but leaves the
// "(" marker in the store, and "=" still finishes 5 x 2.25 = 11.25.
TEST_F(AlgFixture, StoreHoldsOperandTextsAndOperators) {
    Press("2 +");
    EXPECT_EQ(calc.OpStack, (Tokens{"+2.E+00", "+"}));
    EXPECT_TRUE(calc.bPending);
    EXPECT_FALSE(calc.bLift);
    Press("3 x");
    EXPECT_EQ(X(), 5);
    EXPECT_EQ(calc.OpStack, (Tokens{"+5.E+00", "x"}));
    Press("( 1.5 CHS ^");
    EXPECT_EQ(calc.OpStack, (Tokens{"+5.E+00", "x", "(", "-1.5E+00", "^"}));
    Press("2 )");
    EXPECT_EQ(X(), 2.25);
    EXPECT_EQ(calc.OpStack, (Tokens{"+5.E+00", "x", "("}));
    EXPECT_TRUE(calc.bLift);
    Press("=");
    EXPECT_EQ(X(), 11.25);
    EXPECT_TRUE(calc.OpStack.empty());
    EXPECT_FALSE(calc.bPending);

    // Two "(" keys with nothing between them store only one marker, and a single ")" then empties
    // the store and ends the pending state.
    SetUp();
    Press("( (");
    EXPECT_EQ(calc.OpStack, (Tokens{"("}));
    Press("5 )");
    EXPECT_TRUE(calc.OpStack.empty());
    EXPECT_FALSE(calc.bPending);
}

// A waiting operand keeps 16 significant digits: the binary residue of a
// sum does not carry into the next operation.
TEST_F(AlgFixture, OperandsWaitTo16Digits) {
    // v is the value placed in X, and kept is what X holds after "+ 0 =". For example, 0.1 + 0.2
    // (binary 0.30000000000000004) comes back as exactly 0.3, while the largest double and the
    // smallest subnormal pass through unchanged.
    const struct {
        double v, kept;
    } cases[] = {
        {1234567.891234567, 1234567.891234567}, {0.1 + 0.2, 0.3},
        {-2.0 / 3.0, -0.6666666666666666},      {2.1999999999999997, 2.2},
        {1.7976931348623157e308, 1.7976931348623157e308}, {4.9e-324, 4.9e-324},
    };
    for (const auto& c : cases) {
        SetUp();
        calc.Stk[1] = c.v;
        Press("+ 0 =");
        EXPECT_EQ(X(), c.kept) << c.v;
    }
    // Because each waiting operand is cut to 16 digits, these chains land on exactly 0 rather than
    // on a binary residue.
    for (const char* keys : {".1 + .2 - .3 =", ".1 + .2 = - .3 =", "1 / 3 x 3 - 1 ="}) {
        SetUp();
        Press(keys);
        EXPECT_EQ(X(), 0) << keys;
    }
}

// Each case checks the error title and message, the X left behind and the final tape key "=".
// After the loop, the store still holds what the last case left below its failed division.
TEST_F(AlgFixture, ErrorsStopTheEvaluation) {
    struct Case {
        const char* keys;
        const char* title;
        const char* msg;
        double x;
    };
    const Case cases[] = {
        {"5 / 0 =", "ERROR: Division Operation", "Division by 0.0", 0},
        {"0 ^ 2 CHS =", "ERROR: Y^X Operation", "0.0 raised to Negative Number", -2},
        {"2 CHS ^ 0.5 =", "ERROR: Y^X Operation", "Negative Number raised to Non-Integer.", 0.5},
        {"7 + ( 5 / 0 =", "ERROR: Division Operation", "Division by 0.0", 0},
    };
    for (const auto& c : cases) {
        SetUp();
        G.bPrint = true;
        out.tape.clear();
        Press(c.keys);
        EXPECT_TRUE(G.bError) << c.keys;
        EXPECT_EQ(G.errTitle, c.title) << c.keys;
        EXPECT_EQ(G.errMsg, c.msg) << c.keys;
        EXPECT_EQ(X(), c.x) << c.keys;
        EXPECT_TRUE(calc.bPending) << c.keys;  // until the next = or ")"
        ASSERT_FALSE(out.tape.empty());
        EXPECT_EQ(out.tape.back().first, "=") << c.keys;
    }

    // The evaluated pair is gone, what lay below stays.
    EXPECT_EQ(calc.OpStack, (Tokens{"+7.E+00", "+", "("}));

    // Once the failed division is consumed the store is empty, and a further "=" only clears
    // bPending without raising a new error.
    SetUp();
    Press("5 / 0 =");
    EXPECT_TRUE(calc.OpStack.empty());
    G.bError = false;
    Press("=");
    EXPECT_FALSE(calc.bPending);
    EXPECT_FALSE(G.bError);

    // An operator whose evaluation fails still starts the next pair.
    SetUp();
    Press("5 / 0 +");
    EXPECT_TRUE(G.bError);
    EXPECT_EQ(calc.OpStack, (Tokens{"+0.E+00", "+"}));
}

// The store of pending operations has a bound: a "(" beyond it is refused
// and changes nothing, and the chain still evaluates.
TEST_F(AlgFixture, OpeningParenthesesAreBounded) {
    // "1 +" and then 99 "(" keys fill the store. The "(" after 7 is refused without changing the
    // store, but 7 stays in X, so "=" still evaluates 1 + 7 = 8.
    Press("1 +");
    for (int i = 0; i < 99; ++i) Press("(");
    ASSERT_FALSE(G.bError);
    const Tokens full = calc.OpStack;
    Press("7 (");
    EXPECT_TRUE(G.bError);
    EXPECT_EQ(G.errTitle, "ERROR: Parenthesis Operation");
    EXPECT_EQ(G.errMsg, "More than 99 open parentheses");
    EXPECT_EQ(calc.OpStack, full);
    EXPECT_EQ(X(), 7);
    Press("=");
    EXPECT_EQ(X(), 8);
    EXPECT_TRUE(calc.OpStack.empty());
}

TEST_F(AlgFixture, ResultsStayFinite) {
    // Squaring 1e200 would overflow, but the result is held at 9.999999999e99 without setting an
    // error.
    calc.Stk[1] = 1e200;
    Press("x =");
    EXPECT_EQ(X(), 9.999999999e99);
    EXPECT_FALSE(G.bError);
}

// Each tape entry is a pair of key text and value text, with values printed at the default two
// decimals. "[ + ]" lines carry no value, and a replaced operator prints its own line.
TEST_F(AlgFixture, TapeLines) {
    struct Case {
        const char* keys;
        Tape tape;
    };
    const Case cases[] = {
        {"2 + 3 x 4 =",
         {{"", " 2.00"}, {"[ + ]", ""}, {"", " 3.00"}, {"", " 5.00"}, {"[ x ]", ""}, {"", " 4.00"}, {"=", " 20.00"}}},
        {"2 + x 3 =", {{"", " 2.00"}, {"[ + ]", ""}, {"[ x ]", ""}, {"", " 3.00"}, {"=", " 6.00"}}},
        {"2 - / ^", {{"", " 2.00"}, {"[ - ]", ""}, {"[ ÷ ]", ""}, {"[ ^ ]", ""}}},
        {"( 2 + 3 )",
         {{"[ ( ] ", "("}, {"", " 2.00"}, {"[ + ]", ""}, {"", " 3.00"}, {"[ ) ] ", " 5.00"}}},
        {"2 + 3 = =", {{"", " 2.00"}, {"[ + ]", ""}, {"", " 3.00"}, {"=", " 5.00"}, {"=", " 5.00"}}},
        {"200 + 10 %", {{"", " 200.00"}, {"[ + ]", ""}, {"", " 10.00"}, {"[ % ]  =", " 20.00"}}},
    };
    for (const auto& c : cases) {
        SetUp();
        G.bPrint = true;
        out.tape.clear();
        Press(c.keys);
        EXPECT_EQ(out.tape, c.tape) << c.keys;
    }
}

// Starting a new entry in ALG copies the previous X (2) into Stk[0]. LSTX then exchanges X with
// Stk[0], so X becomes 2 and Stk[0] becomes 3, and "=" computes 2 + 2 = 4.
TEST_F(AlgFixture, NewEntrySavesLastXAndLastXExchanges) {
    Press("2 + 3");
    EXPECT_EQ(calc.Stk[0], 2);
    Press("LSTX");
    EXPECT_EQ(X(), 2);
    EXPECT_EQ(calc.Stk[0], 3);
    Press("=");
    EXPECT_EQ(X(), 4);
}

// The chain stays stored across a switch to RPN, but ChainBlocksLift reports true only while ALG
// is on and a chain is pending.
TEST_F(AlgFixture, ChainSurvivesModeSwitchButBlocksLiftOnlyInAlg) {
    Press("2 +");
    EXPECT_TRUE(calc.ChainBlocksLift());
    Press("RPN");
    EXPECT_FALSE(core.Settings.bALG);
    EXPECT_TRUE(calc.bPending);
    EXPECT_EQ(calc.OpStack, (Tokens{"+2.E+00", "+"}));
    EXPECT_FALSE(calc.ChainBlocksLift());

    calc.CalcPrevious(true);  // a chain-finishing key in RPN changes nothing
    EXPECT_EQ(calc.OpStack, (Tokens{"+2.E+00", "+"}));
    // In RPN, ENTER lifts normally: 7 reaches Stk[2] while the stored chain is left pending.
    Press("7 ENTER");
    EXPECT_EQ(calc.Stk[2], 7);
    EXPECT_TRUE(calc.bPending);

    // Back in ALG, the stored "2 +" resumes, so "3 =" gives 5 and the chain no longer blocks the
    // lift.
    Press("ALG");
    EXPECT_TRUE(calc.ChainBlocksLift());
    Press("3 =");
    EXPECT_EQ(X(), 5);
    EXPECT_FALSE(calc.ChainBlocksLift());
}

// The first CLX keeps the operand and operator, and the second empties the store while bPending
// stays set until a ")" ends it.
TEST_F(AlgFixture, SecondClearXEmptiesTheStoreButLeavesPending) {
    Press("2 + 3 CLX");
    EXPECT_EQ(calc.OpStack.size(), 2u);
    Press("CLX");
    EXPECT_TRUE(calc.OpStack.empty());
    EXPECT_TRUE(calc.bPending);
    Press(")");
    EXPECT_FALSE(calc.bPending);
}

// The same operation keyed in RPN and in the chain: one result, and the
// differences the two modes keep (the division title, 0^0, the details).
TEST_F(AlgFixture, RpnAndChainComputeAlike) {
    // The y, op and x fields are key texts. RPN keys them as y ENTER x op, and ALG keys them as y
    // op x =.
    struct Row {
        const char* y;
        const char* op;
        const char* x;
        double result;          // when no error
        const char* rpnError;   // "" when RPN computes it
        const char* algError;   // "" when ALG computes it
    };
    const Row rows[] = {
        {"7", "+", "5", 12, "", ""},
        {"7", "-", "5", 2, "", ""},
        {"7", "x", "5", 35, "", ""},
        {"7", "/", "4", 1.75, "", ""},
        {"2", "^", "10", 1024, "", ""},
        {"9E99", "x", "9E99", 8.1e199, "", ""},
        {"7", "/", "0", 0, "ERROR: '÷' operation|Division by 0.0", "ERROR: Division Operation|Division by 0.0"},
        {"0", "^", "0", 1, "ERROR: Y^X Operation|0.0 Raised to 0.0", ""},
        {"0", "^", "2 CHS", 0, "ERROR: Y^X Operation|0.0 Raised to a Negative Exponent",
         "ERROR: Y^X Operation|0.0 raised to Negative Number"},
        {"2 CHS", "^", ".5", 0, "ERROR: Y^X Operation|Negative Number Raised to a Non-integer Exponent",
         "ERROR: Y^X Operation|Negative Number raised to Non-Integer."},
    };
    // Splits an exponent at "E" so that "9E99" is keyed as "9 EEX 99". A text without "E" is
    // returned unchanged.
    auto typed = [](std::string n) {  // "9E99" typed with EEX
        const auto e = n.find('E');
        return e == std::string::npos ? n : n.substr(0, e) + " EEX " + n.substr(e + 1);
    };
    for (const Row& r : rows) {
        for (bool alg : {false, true}) {
            SetUp();
            S.bALG = alg;
            // The four texts are pressed in order, and each text can hold several space-separated
            // keys.
            for (const std::string& keys : {typed(r.y), std::string(alg ? r.op : "ENTER"), typed(r.x),
                                            std::string(alg ? "=" : r.op)}) {
                std::istringstream in(keys);
                std::string k;
                while (in >> k) k == "EEX" ? calc.Key26() : PressOne(k);
            }
            const std::string want = alg ? r.algError : r.rpnError;
            // Joins title and message with "|" so that one comparison covers both, or gives an
            // empty text when no error was raised.
            const std::string got = G.bError ? G.errTitle + "|" + G.errMsg : "";
            EXPECT_EQ(got, want) << r.y << " " << r.op << " " << r.x << (alg ? " ALG" : " RPN");
            if (want.empty()) {
                EXPECT_EQ(X(), r.result) << r.y << " " << r.op << " " << r.x << (alg ? " ALG" : " RPN");
            }
        }
    }
}
