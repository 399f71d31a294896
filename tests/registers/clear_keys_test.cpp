// CLEAR Σ, FIN and REG: what they clear, their undo records and UNDO.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "registers/RegistersFixture.h"

using namespace k7q;
using k7q::registers_testing::RegistersTest;

namespace {

// Snapshot of the stack, registers, Nj counts and the five financial values, so one comparison
// covers all of them; the Begin and Odd flags are checked separately.
struct Memory {
    std::array<double, 5> stk;
    std::array<double, 100> reg;
    std::array<int, 100> nj;
    std::array<double, 5> fin;
    explicit Memory(const Calculator& c)
        : stk(c.Stk), reg(c.StoReg), nj(c.Nj), fin{c.Fin.N, c.Fin.xI, c.Fin.PV, c.Fin.PMT, c.Fin.FV} {}
    // The defaulted == compares the doubles by value, so -0.0 equals 0.0 and the sign of register
    // 8 needs its own check.
    bool operator==(const Memory&) const = default;
};

struct ClearKeysTest : RegistersTest {
    // Values no short text gets back by accident.
    void Fill() {
        for (std::size_t j = 0; j < 100; ++j) {
            // For example, j = 1 gives -1.1/3 and j = 2 gives 2.1/3.
            calc.StoReg[j] = (j % 2 ? -1.0 : 1.0) * (0.1 + static_cast<double>(j)) / 3;
            calc.Nj[j] = 1 + static_cast<int>(j % 7);
        }
        // The smallest subnormal, a negative zero and the largest double show that the undo
        // records keep each value exactly.
        calc.StoReg[7] = 5e-324;
        calc.StoReg[8] = -0.0;
        calc.StoReg[9] = 1.7976931348623157e308;
        calc.Stk = {0.1 + 0.2, 1.0 / 3, -2.0 / 7, 1e-300, 123456789.123456789};
        calc.Fin.N = 360.5;
        calc.Fin.xI = 0.1 / 12;
        calc.Fin.PV = -1e5 / 3;
        calc.Fin.PMT = 599.55;
        calc.Fin.FV = 2.0 / 3;
        // Both flags are set so the test can show that no clear changes them.
        calc.Fin.Begin = calc.Fin.Odd = true;
    }
};

TEST_F(ClearKeysTest, EachClearAndItsUndoBringBackEveryValueExactly) {
    struct Row { int key; std::size_t records; };
    // CLEAR Σ records 6 registers and stack levels 1 to 4; FIN records its 5 values; REG records
    // 100 registers, 5 stack levels and the 5 FIN values.
    for (const Row& r : {Row{32, 10}, Row{34, 5}, Row{35, 110}}) {
        SCOPED_TRACE(r.key);
        // Set-up runs again so each key starts from a fresh calculator.
        SetUp();
        Fill();
        const Memory before(calc);
        Keys({42, r.key});
        EXPECT_EQ(calc.UndoStack.size(), r.records);
        EXPECT_TRUE(calc.bUndo);
        EXPECT_FALSE(Memory(calc) == before);
        EXPECT_TRUE(calc.Fin.Begin);
        EXPECT_TRUE(calc.Fin.Odd);
        // g ÷ is UNDO; the first press writes the records back and clears bUndo.
        Keys({43, 10});
        EXPECT_TRUE(Memory(calc) == before);
        EXPECT_TRUE(std::signbit(calc.StoReg[8]));
        EXPECT_FALSE(calc.bUndo);
        Keys({43, 10});  // once the mark is out, UNDO writes nothing back
        EXPECT_TRUE(Memory(calc) == before);
    }
}

TEST_F(ClearKeysTest, ClearSigmaRecordsAndClears) {
    // Registers 1 to 6 are the ones CLEAR Σ clears, while 0 and 7 must survive it.
    for (int j = 1; j <= 6; ++j) calc.StoReg[j] = std::vector<double>{3, 6, 14, 12, 56, 28}[j - 1];
    calc.StoReg[0] = calc.StoReg[7] = 9;
    calc.Nj[3] = 4;
    calc.Stk = {5, 1, 2, 3, 4};
    G.bPrint = true;
    Keys({42, 32});
    // Each REG record holds the register number, its value and its Nj count, so Nj 4 is restored
    // even though the clear sets it to 1.
    const std::vector<std::string> want = {"REG|1|3|1", "REG|2|6|1", "REG|3|14|4", "REG|4|12|1", "REG|5|56|1",
                                           "REG|6|28|1", "STK|1|1", "STK|2|2", "STK|3|3", "STK|4|4"};
    EXPECT_EQ(calc.UndoStack, want);
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{5, 0, 0, 0, 0}));
    EXPECT_EQ(calc.StoReg[3], 0);
    EXPECT_EQ(calc.Nj[3], 1);
    EXPECT_EQ(calc.StoReg[0], 9);
    EXPECT_EQ(calc.StoReg[7], 9);
    // The clear leaves its own code in LastFn rather than clearing it.
    EXPECT_EQ(calc.LastFn, "42|32");
    EXPECT_EQ(out.tape.back(), std::make_pair(std::string("Clear [ ∑ ]"), std::string(" 0.00")));
}

TEST_F(ClearKeysTest, ClearRegAndFinRecords) {
    calc.Nj[20] = 3;
    calc.Fin.PMT = -100;
    Keys({42, 35});
    ASSERT_EQ(calc.UndoStack.size(), 110u);
    // Records follow register order, so index 20 is register 20; after the 100 REG records come
    // the STK records and then the FIN records.
    EXPECT_EQ(calc.UndoStack[20], "REG|20|0|3");
    EXPECT_EQ(calc.UndoStack[100], "STK|0|0");
    EXPECT_EQ(calc.UndoStack[108], "FIN|PMT|-100");
    EXPECT_EQ(calc.Nj[20], 1);
    calc.Fin.PMT = 7;
    // CLEAR FIN replaces the earlier REG records instead of adding to them.
    Keys({42, 34});
    EXPECT_EQ(calc.UndoStack,
              (std::vector<std::string>{"FIN|N|0", "FIN|I|0", "FIN|PV|0", "FIN|PMT|7", "FIN|FV|0"}));
}

TEST_F(ClearKeysTest, TapeLines) {
    G.bPrint = true;
    Run("5 f XY");  // CLEAR FIN: the typed number first, an empty value
    ASSERT_EQ(out.tape.size(), 2u);
    EXPECT_EQ(out.tape[0], std::make_pair(std::string(""), std::string(" 5.00")));
    EXPECT_EQ(out.tape[1], std::make_pair(std::string("Clear [ FIN ]"), std::string("")));
    out.tape.clear();
    // Unlike CLEAR FIN, CLEAR REG does not tape the typed number first.
    Run("5 f CLX");
    ASSERT_EQ(out.tape.size(), 1u);
    EXPECT_EQ(out.tape[0], std::make_pair(std::string("Clear [ REG ]"), std::string(" 0.00")));
}

TEST_F(ClearKeysTest, OlderRecordsAreNeverReplayed) {
    // CLx, then CLEAR FIN: the CLx record is gone.
    calc.Fin.N = 12;
    // CLEAR FIN replaces CLx's record, so UNDO brings back N but X stays 0.
    Run("7 CLX f XY g /");
    EXPECT_EQ(calc.Fin.N, 12);
    EXPECT_EQ(X(), 0);
    // A clear pressed twice by hand records the zeros of the first.
    SetUp();
    Fill();
    // The second CLEAR Σ records the zeros left by the first, so UNDO restores zeros.
    Run("f SST f SST g /");
    EXPECT_EQ(calc.StoReg[1], 0);
    EXPECT_EQ(calc.Stk[1], 0);
    // After the mark went out, a later clear's undo replays only its own
    // records: the values stored in between survive.
    SetUp();
    Fill();
    // UNDO replays only CLEAR Σ's records, so the 1 stored in n after CLEAR FIN stays.
    Run("f XY 1 STO n f SST g /");
    EXPECT_EQ(calc.Fin.N, 1);
}

TEST_F(ClearKeysTest, AlgebraicChainIsDiscarded) {
    S.bALG = true;
    for (int key : {32, 34, 35}) {
        SCOPED_TRACE(key);
        Run("2 + 3");
        // Each clear drops the pending "2 +", so the next 4 ENTER leaves 4 in X.
        Keys({42, key});
        EXPECT_TRUE(calc.OpStack.empty());
        EXPECT_FALSE(calc.bPending);
        Run("4 ENTER");
        EXPECT_EQ(X(), 4);
    }
}

TEST_F(ClearKeysTest, RepeatedClearInAProgramRunEndsTheUndo) {
    Fill();
    G.bPrint = true;
    Load({"42|32", "42|32"});
    calc.prgLine = 1;
    calc.LastFn.clear();
    calc.Key4232();  // the lines as the interpreter runs them: LastFn kept
    calc.Key4232();
    // The second call finds LastFn already holding the first call's code, and the undo ends with
    // no records.
    EXPECT_TRUE(calc.UndoStack.empty());
    EXPECT_FALSE(calc.bUndo);
    EXPECT_EQ(out.TapeCount("Clear [ ∑ ]"), 2);
    for (int key : {34, 35}) {
        SCOPED_TRACE(key);
        // The FIN and REG clears, each run twice, must also leave no undo records.
        void (Calculator::*clear)() = key == 34 ? &Calculator::Key4234 : &Calculator::Key4235;
        (calc.*clear)();
        (calc.*clear)();
        EXPECT_TRUE(calc.UndoStack.empty());
        EXPECT_FALSE(calc.bUndo);
    }
}

}  // namespace
