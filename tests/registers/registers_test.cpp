// STO and RCL: the register file, the financial registers, cash flows,
// register arithmetic and their refusals.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "registers/RegistersFixture.h"

using namespace k7q;
using k7q::registers_testing::RegistersTest;

namespace {

// Results that overflow are expected as this value, or as -kOver when negative.
constexpr double kOver = Global_Methods::kOverflow;

// Everything a refused register key must leave as it was.
struct Snapshot {
    // The whole stack; Stk[0] holds last X.
    std::array<double, 5> stk;
    std::array<double, 100> reg;
    // Per-register counts, read back by RCL g FV as Nj.
    std::array<int, 100> nj;
    // The financial registers in the order n, i, PV, PMT, FV.
    std::array<double, 5> fin;
    bool odd;
    explicit Snapshot(const Calculator& c)
        : stk(c.Stk), reg(c.StoReg), nj(c.Nj), fin{c.Fin.N, c.Fin.xI, c.Fin.PV, c.Fin.PMT, c.Fin.FV},
          odd(c.Fin.Odd) {}
    // The defaulted comparison covers every member, so one EXPECT_EQ checks all of them.
    bool operator==(const Snapshot&) const = default;
};

TEST_F(RegistersTest, StoreAndRecallDigitRegisters) {
    G.bPrint = true;
    Run("3.5 STO 5");
    EXPECT_EQ(calc.StoReg[5], 3.5);
    EXPECT_EQ(X(), 3.5);
    ASSERT_EQ(out.tape.size(), 1u);  // no typed-number line: the STO line carries X
    EXPECT_EQ(out.tape[0], std::make_pair(std::string("[ STO ] 5"), std::string(" 3.50")));
    Run("7");
    EXPECT_EQ(Y(), 3.5);  // STO ends the entry: 7 lifts
    Run("ENTER");
    out.tape.clear();
    // RCL ends the typed 12 and lifts it, so 12 moves to Y.
    Run("12 RCL 5");
    EXPECT_EQ(X(), 3.5);
    EXPECT_EQ(Y(), 12);
    ASSERT_EQ(out.tape.size(), 2u);
    EXPECT_EQ(out.tape[0], std::make_pair(std::string(""), std::string(" 12.00")));
    EXPECT_EQ(out.tape[1], std::make_pair(std::string("[ RCL ] 5 ="), std::string(" 3.50")));

    out.tape.clear();
    // The dot adds 10 to the register digit: STO . 5 stores into register 15, and RCL . 0 recalls
    // register 10, which is still 0.
    Run("9 STO . 5 RCL . 0");
    EXPECT_EQ(calc.StoReg[15], 9);
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(Y(), 9);
    ASSERT_EQ(out.tape.size(), 3u);
    // The STO line after a typed number has an empty value column because the typed line already
    // printed X. The STO in the first case was not preceded by a typed number and printed X
    // itself.
    EXPECT_EQ(out.tape[1], std::make_pair(std::string("[ STO ] 15"), std::string("")));
    EXPECT_EQ(out.tape[2], std::make_pair(std::string("[ RCL ] 10"), std::string(" 0.00")));
    EXPECT_EQ(ErrorShown(), "");
}

TEST_F(RegistersTest, TheDoneExampleStoresTwoAndTypesTheThree) {
    // 2 goes into R5 and 3 is typed. RCL 5 lifts the 3, so + gives 3 + 2 = 5.
    Run("2 STO 5 3 RCL 5 +");
    EXPECT_EQ(X(), 5);
    EXPECT_EQ(calc.StoReg[5], 2);
}

TEST_F(RegistersTest, RecallLiftRules) {
    calc.StoReg[3] = 30;
    Run("1 ENTER RCL 3");  // ENTER: replaced
    EXPECT_EQ(X(), 30);
    EXPECT_EQ(Y(), 1);
    Run("+ RCL 3");  // after a completed operation: lifted
    EXPECT_EQ(X(), 30);
    EXPECT_EQ(Y(), 31);

    // ALG: a pending operation takes the recall as its right operand.
    SetUp();
    S.bALG = true;
    calc.StoReg[1] = 5;
    Run("2 + RCL 1 ENTER");
    EXPECT_EQ(X(), 7);
    // RCL g n never lifts in ALG; RCL n lifts when nothing is pending.
    calc.Fin.N = 24;
    // SetStack takes X, Y, Z, T in that order, so X = 1 and Y = 2.
    SetStack(1, 2, 3, 4);
    calc.EndOfEditing();
    // RCL g n recalls n ÷ 12, here 24 / 12 = 2. It replaces X = 1, so Y keeps 2.
    Run("RCL g n");
    EXPECT_EQ(X(), 2);
    EXPECT_EQ(Y(), 2);
    Run("RCL n");
    EXPECT_EQ(X(), 24);
    EXPECT_EQ(Y(), 2);
}

TEST_F(RegistersTest, RpnRecallLiftsAfterAnAbandonedChain) {
    // A chain left from ALG does not hold back an RPN recall.
    S.bALG = true;
    Run("2 +");
    S.bALG = false;
    calc.StoReg[1] = 5;
    // In RPN, 3 ENTER + gives 6, and RCL 1 lifts it to Y although the ALG 2 + was never completed.
    Run("3 ENTER + RCL 1");
    EXPECT_EQ(X(), 5);
    EXPECT_EQ(Y(), 6);
}

TEST_F(RegistersTest, FinancialRegisters) {
    G.bPrint = true;
    // The five stores go to n, i, PV, PMT and FV. CHS makes PV -1000.
    Run("360 STO n .75 STO i 1000 CHS STO PV 5 STO PMT 6 STO FV");
    EXPECT_EQ(calc.Fin.N, 360);
    EXPECT_EQ(calc.Fin.xI, 0.75);
    EXPECT_EQ(calc.Fin.PV, -1000);
    EXPECT_EQ(calc.Fin.PMT, 5);
    EXPECT_EQ(calc.Fin.FV, 6);
    EXPECT_EQ(out.tape[0].first, "[ STO ] [ n ]");
    EXPECT_EQ(out.tape[4].first, "[ STO ] [ FV ]");
    out.tape.clear();
    Run("RCL PV RCL g n RCL g i");
    // PV was lifted twice by the two later recalls, so it sits in Z. RCL g n gives 360 / 12 = 30
    // and RCL g i gives 0.75 × 12 = 9.
    EXPECT_EQ(calc.Stk[3], -1000);
    EXPECT_EQ(Y(), 30);
    EXPECT_EQ(X(), 9);
    EXPECT_EQ(out.tape[0].first, "[ RCL ] [ PV ] =");
    EXPECT_EQ(out.tape[1].first, "[ RCL ] [ 12x ] =");
    EXPECT_EQ(out.tape[2].first, "[ RCL ] [ 12÷ ] =");
    // STO . n is STO n.
    Run("4 STO . n");
    EXPECT_EQ(calc.Fin.N, 4);
}

TEST_F(RegistersTest, StoEexSwitchesTheOddPeriodMode) {
    G.bPrint = true;
    const Snapshot before(calc);
    // STO EEX flips Fin.Odd on each press. The snapshot shows that the stack and the registers
    // stay as they were.
    Run("STO EEX");
    EXPECT_TRUE(calc.Fin.Odd);
    Run("STO EEX");
    EXPECT_FALSE(calc.Fin.Odd);
    EXPECT_EQ(Snapshot(calc), before);
    EXPECT_EQ(out.TapeCount("[ STO ] [ EEX ]"), 2);
}

TEST_F(RegistersTest, CashFlowRecallsWalkBackwards) {
    G.bPrint = true;
    // Registers 0 to 3 hold 100 to 103. With n = 3, each RCL g PMT recalls register n, then lowers
    // n by one.
    for (int j = 0; j < 4; ++j) calc.StoReg[j] = 100 + j;
    calc.Fin.N = 3;
    calc.Nj[4] = 3;
    Run("RCL g PMT");
    EXPECT_EQ(X(), 103);
    EXPECT_EQ(calc.Fin.N, 2);
    EXPECT_EQ(out.tape.back().first, "[ RCL ] CFj[ 03 ] =");
    // Three more recalls give 102, 101 and 100 and leave n at -1. The next recall is refused
    // before anything changes.
    Run("RCL g PMT RCL g PMT RCL g PMT");
    EXPECT_EQ(X(), 100);
    EXPECT_EQ(calc.Fin.N, -1);
    const Snapshot before(calc);
    Run("RCL g PMT");
    EXPECT_EQ(ErrorShown(), "ERROR:'CFj' invalid argument|Negative Cash Flow Index. 'n' < 0");
    EXPECT_EQ(Snapshot(calc), before);
    EXPECT_EQ(calc.LastFn, "");

    // RCL g FV recalls Nj[n] = Nj[4] = 3 without changing n. RCL g PV then recalls register 0 as
    // CFo, 100, and lifts 3 into Y.
    calc.Fin.N = 4;
    Run("RCL g FV RCL g PV");
    EXPECT_EQ(Y(), 3);
    EXPECT_EQ(X(), 100);
    EXPECT_EQ(calc.Fin.N, 4);
    EXPECT_EQ(out.tape[out.tape.size() - 2].first, "[ RCL ] Nj[ 04 ] =");
    EXPECT_EQ(out.tape.back().first, "[ RCL ] [ CFo ] =");
}

TEST_F(RegistersTest, CashFlowIndexRefusals) {
    struct Row { double n; const char* msg; };
    // The rows show the order of the checks: -0.5 draws the non-integer message, not a negative
    // one, and 99.5 draws the overflow message, not the non-integer one.
    for (const Row& r : {Row{2.5, "Non-integer Cash Flow Index 'n'"}, Row{100, "Cash Flow Index Overflow. 'n' > 99."},
                         Row{-0.5, "Non-integer Cash Flow Index 'n'"},
                         Row{99.5, "Cash Flow Index Overflow. 'n' > 99."}}) {
        // Raw key codes: RCL, g, then 14 for the CFj message or 15 for the Nj message.
        for (int key : {14, 15}) {
            SCOPED_TRACE(std::to_string(r.n) + " key " + std::to_string(key));
            calc.Fin.N = r.n;
            // A typed 5 is left in progress, so the refusal must also end the entry.
            Run("5");
            const Snapshot before(calc);
            Keys({45, 43, key});
            EXPECT_EQ(ErrorShown(), std::string(key == 14 ? "ERROR:'CFj' invalid argument|" : "ERROR:'Nj' invalid argument|") + r.msg);
            EXPECT_EQ(Snapshot(calc), before);
            EXPECT_FALSE(calc.bEdit);
        }
    }
}

TEST_F(RegistersTest, IrrFromAGuess) {
    G.bPrint = true;
    // The flows -100, 60, 60 give 60v² + 60v = 100 with v = 1/(1+r). Then v ≈ 0.884437, which
    // makes r ≈ 13.066 %. The guess of 10 is typed first and the found rate is also stored in i.
    calc.StoReg[0] = -100;
    calc.StoReg[1] = 60;
    calc.StoReg[2] = 60;
    calc.Fin.N = 2;
    Run("1 0 RCL g RS");
    EXPECT_NEAR(X(), 13.0662386291808, 1e-9);
    EXPECT_EQ(calc.Fin.xI, X());
    EXPECT_EQ(out.tape.back(), std::make_pair(std::string("[ IRR seed ]"), std::string("")));
    EXPECT_EQ(ErrorShown(), "");
    calc.Fin.xI = 4;
    // A guess of -100 is refused. X keeps the typed -100 and i keeps its earlier 4.
    Run("1 0 0 CHS RCL g RS");
    EXPECT_NE(ErrorShown().find("|Interest rate ≤ -100%"), std::string::npos);
    EXPECT_EQ(X(), -100);
    EXPECT_EQ(calc.Fin.xI, 4);
    EXPECT_EQ(calc.LastFn, "");  // no RCL g left pending
    EXPECT_FALSE(calc.bEdit);
}

TEST_F(RegistersTest, RecallSums) {
    calc.StoReg[2] = 15;
    calc.StoReg[4] = 42;
    SetStack(1, 2, 3, 4);
    calc.bLift = true;
    // RCL Σ+ puts Σx (R2 = 15) in X and Σy (R4 = 42) in Y. With lift on, both pushes move the old
    // 1 and 2 up to Z and T.
    Run("RCL S+");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 15, 42, 1, 2}));
    EXPECT_EQ(calc.LastFn, "49");
    SetStack(1, 2, 3, 4);
    calc.bLift = false;
    calc.LastFn.clear();
    Run("RCL S+");
    // With lift off, the first recall replaces X = 1, so only 2 and 3 move up.
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 15, 42, 2, 3}));
    Run("7");  // replaces Σx
    EXPECT_EQ(X(), 7);
    EXPECT_EQ(Y(), 42);
}

TEST_F(RegistersTest, RegisterTextsOutOfRangeAreRefused) {
    struct Row {
        // Each row calls a key method directly with parVal as the typed register text.
        void (Calculator::*key)();
        const char* text;
        const char* shown;
    };
    const Row rows[] = {
        {&Calculator::Key44, "100", "ERROR: 'STO' operation|Invalid register index 100"},
        {&Calculator::Key44, "-1", "ERROR: 'STO' operation|Invalid register index -1"},
        {&Calculator::Key45, "100", "ERROR: 'RCL' operation|Invalid register index 100"},
        {&Calculator::Key4448, "25", "ERROR: 'STO.' operation|Invalid register index 35"},
        {&Calculator::Key4548, "10", "ERROR: 'RCL.' operation|Invalid register index 20"},
        {&Calculator::Key45, "x7", "ERROR: 'RCL' operation|Invalid register index x7"},
        {&Calculator::Key45, "1e300", "ERROR: 'RCL' operation|Invalid register index 1e300"},
        {&Calculator::Key4420, "12", "ERROR: 'STOx' operation|Invalid register index 12"},
        {&Calculator::Key4410, "-3", "ERROR: 'STO÷' operation|Invalid register index -3"},
        {&Calculator::Key4540, "12", "ERROR: 'RCL+' operation|Invalid register index 12"},
        {&Calculator::Key4521, "10", "ERROR: 'RCL^' operation|Invalid register index 10"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        SetStack(2, 3, 4, 5, 6);
        // Every register holds 7, so a stray write would show as a changed snapshot.
        for (double& v : calc.StoReg) v = 7;
        const Snapshot before(calc);
        calc.parVal = r.text;
        (calc.*r.key)();
        core.Face.kbdUp(0);
        EXPECT_EQ(ErrorShown(), r.shown);
        EXPECT_EQ(Snapshot(calc), before);
        // After a refusal, lift stays on and the register text is cleared.
        EXPECT_TRUE(calc.bLift);
        EXPECT_EQ(calc.parVal, "");
    }
    // The last register and the empty text (register 0) are accepted.
    calc.parVal = "99";
    calc.Key44();
    calc.parVal = "";
    calc.Key44();
    // "1.9" is truncated to register 1, which still holds 7 from the loop. X = 2 had already been
    // stored into R99 and R0.
    calc.parVal = "1.9";  // truncated
    calc.Key45();
    EXPECT_EQ(calc.StoReg[99], 2);
    EXPECT_EQ(calc.StoReg[0], 2);
    EXPECT_EQ(X(), 7);
    EXPECT_FALSE(G.bError);
}

// Register arithmetic: register op X for STO, X op register for RCL.
TEST_F(RegistersTest, StoArithmeticOnDigitRegisters) {
    // STO forms compute register op X. For example, 2 ^ 10 = 1024, and -2 ^ 3 = -8 is allowed
    // because the exponent is an integer. Overflow stores ±kOver.
    struct Row { const char* keys; int reg; double before, x, after; };
    const Row rows[] = {
        {"STO - 4", 4, 10, 3, 7},    {"STO / 2", 2, 10, 4, 2.5}, {"STO ^ 1", 1, 2, 10, 1024},
        {"STO ^ 1", 1, -2, 3, -8},   {"STO x 9", 9, 1.5, 4, 6},  {"STO + 0", 0, 1, 2, 3},
        {"STO x 9", 9, 1e300, 1e10, kOver}, {"STO - 3", 3, -1e308, 1e308, -kOver},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        SetStack(r.x, 11, 12, 13, 14);
        calc.StoReg[r.reg] = r.before;
        calc.EndOfEditing();
        Run(r.keys);
        EXPECT_EQ(calc.StoReg[r.reg], r.after);
        // X, Y, Z, T and last X (14) are all unchanged.
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{14, r.x, 11, 12, 13}));
        EXPECT_EQ(ErrorShown(), "");
    }
    calc.StoReg[1] = 1;
    // 1 + 7 = 8 goes into R1. STO ends the entry, so the typed 4 lifts 7 into Y.
    Run("ENTER 7 STO + 1 4");  // the entry ends: 4 lifts
    EXPECT_EQ(calc.StoReg[1], 8);
    EXPECT_EQ(Y(), 7);
}

TEST_F(RegistersTest, RclArithmeticOnDigitRegisters) {
    // RCL forms compute X op register and leave the register as it was. For example, 10 ^ 4 =
    // 10000 and -8 ^ 3 = -512.
    struct Row { const char* keys; double x, reg, result; };
    const Row rows[] = {
        {"RCL / 3", 10, 4, 2.5}, {"RCL - 3", 10, 4, 6},   {"RCL ^ 3", 10, 4, 10000},
        {"RCL x 3", 10, 4, 40},  {"RCL + 3", 10, 4, 14},  {"RCL ^ 3", -8, 3, -512},
        {"RCL x 3", -1e200, 1e200, -kOver},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        SetStack(r.x, 11, 12, 13, 14);
        calc.StoReg[3] = r.reg;
        calc.EndOfEditing();
        Run(r.keys);
        EXPECT_EQ(X(), r.result);
        EXPECT_EQ(calc.StoReg[3], r.reg);
        // Last X keeps 14, and Y keeps 11, so the operation doesn't drop the stack.
        EXPECT_EQ(calc.Stk[0], 14);
        EXPECT_EQ(Y(), 11);
    }
    calc.StoReg[3] = 1;
    // 7 + R3 (1) = 8. The typed 4 then lifts it into Y.
    Run("ENTER 7 RCL + 3 4");
    EXPECT_EQ(Y(), 8);
}

TEST_F(RegistersTest, FinancialArithmetic) {
    struct Row { const char* keys; double reg, x, regAfter, xAfter; };
    const Row rows[] = {
        {"STO / n", 10, 4, 2.5, 4},     {"STO x i", 5, 2, 10, 2},     {"STO ^ PV", 2, 3, 8, 3},
        {"STO - PMT", 10, 3, 7, 3},     {"STO + FV", 1, 2, 3, 2},     {"RCL / n", 4, 10, 4, 2.5},
        {"RCL x i", 5, 3, 5, 15},       {"RCL ^ PV", 3, 2, 3, 8},     {"RCL - PMT", 4, 10, 4, 6},
        {"RCL + FV", 4, 10, 4, 14},     {"STO + n", 1e308, 1e308, kOver, 1e308},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        // The text after the first six characters ("STO / ") names the register, and f refers to
        // the matching Fin field.
        const std::string reg = std::string(r.keys).substr(6);
        double& f = reg == "n" ? calc.Fin.N : reg == "i" ? calc.Fin.xI : reg == "PV" ? calc.Fin.PV
                  : reg == "PMT" ? calc.Fin.PMT : calc.Fin.FV;
        f = r.reg;
        SetStack(r.x, 11, 12, 13, 14);
        calc.EndOfEditing();
        Run(r.keys);
        EXPECT_EQ(f, r.regAfter);
        EXPECT_EQ(X(), r.xAfter);
        EXPECT_EQ(calc.Stk[0], 14);
        EXPECT_EQ(Y(), 11);
        EXPECT_EQ(ErrorShown(), "");
    }
}

TEST_F(RegistersTest, ArithmeticRefusalsChangeNothing) {
    struct Row { const char* keys; double x, reg; const char* shown; };
    const Row rows[] = {
        {"STO / 3", 0, 5, "ERROR: 'STO÷' operation|'STO÷' with stack-X = 0.0"},
        {"STO / n", 0, 5, "ERROR: 'STO÷n' operation|Division by 0.0"},
        {"STO ^ 3", 0.5, -8, "ERROR: 'STO^' operation|Negative Number Raised to a Non-integer Exponent"},
        {"STO ^ 3", 0, 0, "ERROR: 'STO^' operation|0.0 Raised to 0.0"},
        {"STO ^ 3", -1, 0, "ERROR: 'STO^' operation|0.0 Raised to a Negative Exponent"},
        {"STO ^ FV", -1, 0, "ERROR: 'STO^FV' operation|0.0 Raised to a Negative Exponent"},
        {"RCL / 3", 5, 0, "ERROR: 'RCL÷' operation|Division by 0.0"},
        {"RCL / n", 5, 0, "ERROR: 'RCL÷n' operation|Division by 0.0"},
        {"RCL ^ FV", 0, 0, "ERROR: 'RCL^FV' operation|0.0 Raised to 0.0"},
        {"RCL ^ FV", 0, -1, "ERROR: 'RCL^FV' operation|0.0 Raised to a Negative Exponent"},
        {"RCL ^ 3", -8, 0.5, "ERROR: 'RCL^' operation|Negative Number Raised to a Non-integer Exponent"},
    };
    G.bPrint = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        calc.StoReg[3] = r.reg;
        // n and FV both get the row's register value, so the n and FV forms see the same operand
        // as register 3.
        calc.Fin.N = calc.Fin.FV = r.reg;
        SetStack(r.x, 11, 12, 13, 14);
        calc.EndOfEditing();
        const Snapshot before(calc);
        out.tape.clear();
        Run(r.keys);
        EXPECT_EQ(ErrorShown(), r.shown);
        EXPECT_EQ(Snapshot(calc), before);
        // The only tape line is the box title, so no operation line was printed.
        EXPECT_EQ(out.tape.size(), 1u);  // the error box's own title line
        EXPECT_EQ(calc.LastFn, "");
        EXPECT_TRUE(calc.bLift);
    }
}

TEST_F(RegistersTest, ArithmeticTapeLabels) {
    G.bPrint = true;
    calc.StoReg[5] = 2;
    calc.StoReg[7] = 3;
    calc.Fin.PMT = 1;
    // R5 becomes 4 ÷ 2 = 2 and then 2 × 2 = 4. RCL x 7 gives 4 × 3 = 12, and RCL - PMT gives 12 -
    // 1 = 11.
    Run("4 STO / 5 STO x 5 STO + PV RCL x 7 RCL - PMT");
    const std::vector<std::string> want = {"[ STO ][ ÷ ] 05", "[ STO ][ x ] 5", "[ STO ][ + ] [ PV ]",
                                           "[ RCL ][ x ] 7 =", "[ RCL ][ - ] [ PMT ] ="};
    ASSERT_EQ(out.tape.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(out.tape[k].first, want[k]);
    EXPECT_EQ(out.tape[2].second, " 4.00");   // STO: X
    EXPECT_EQ(out.tape[3].second, " 12.00");  // RCL: the result
    EXPECT_EQ(out.tape[4].second, " 11.00");
    // The titles stay set after a success, except for × − + on n..FV.
    EXPECT_EQ(G.errTitle, "ERROR: 'RCLx' operation");
    EXPECT_FALSE(G.bError);
}

TEST_F(RegistersTest, AlgebraicChains) {
    S.bALG = true;
    // The + completes the chain first, and its result 5 is added into n.
    Run("2 + 3 STO + n");  // a financial form completes the chain
    EXPECT_EQ(calc.Fin.N, 5);
    EXPECT_EQ(X(), 5);
    EXPECT_FALSE(calc.bPending);
    // A digit form adds only X = 3 into R1 and leaves the + pending until ENTER gives 5.
    Run("2 + 3 STO + 1 ENTER");  // a digit form works on X alone
    EXPECT_EQ(calc.StoReg[1], 3);
    EXPECT_EQ(X(), 5);
    calc.StoReg[4] = 10;
    // RCL x 4 multiplies only the 3 by R4: 3 × 10 = 30. ENTER then gives 2 + 30 = 32.
    Run("2 + 3 RCL x 4");
    EXPECT_EQ(X(), 30);
    Run("ENTER");
    EXPECT_EQ(X(), 32);

    // A failing chain leaves n alone, whatever the operator.
    for (const char* keys : {"5 / 0 STO / n", "5 / 0 STO + n", "0 ^ 1 CHS STO / n"}) {
        SCOPED_TRACE(keys);
        calc.Fin.N = 9;
        Run(keys);
        EXPECT_EQ(calc.Fin.N, 9);
        EXPECT_NE(ErrorShown(), "");
    }
    calc.Fin.N = 9;
    Run("0 ^ 1 CHS STO / n");
    EXPECT_EQ(ErrorShown(), "ERROR: 'STO÷n' operation|0.0 raised to Negative Number");
}

}  // namespace
