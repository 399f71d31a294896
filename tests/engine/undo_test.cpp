/*
 * Tests the undo log: the records the save routines write, exact read-back of their numbers, and
 * how Key4310 replays them. Records are bar-separated strings in UndoStack, and the newest record
 * for a slot wins. Values are written back only while bUndo is lit. A DEL record holds the typed
 * entry from before a deletion and brings it back one step at a time. A clearing records every
 * value it clears and then lights the mark. The Undo fixture turns printing on so tests can check
 * the Undo tape line.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {

struct Undo : CoreFixture {
    void SetUp() override {
        CoreFixture::SetUp();
        core.Globals.bPrint = true;
    }
    // '.' goes to the decimal point key, and every other character to the digit key.
    void type(const std::string& digits) {
        for (char d : digits) {
            if (d == '.') calc.Key48();
            else calc.Key0_9(d - '0');
        }
    }
    // What a clearing routine does: record the values, clear them, light the mark.
    void clearRegistersWithRecords() {
        calc.UndoStack.clear();
        for (int i = 0; i < 100; ++i) calc.UndoSaveReg(i);
        for (int i = 0; i < 5; ++i) calc.UndoSaveStk(i);
        for (const char* n : {"N", "I", "PV", "PMT", "FV"}) calc.UndoSaveFin(n);
        calc.StoReg.fill(0);
        calc.Nj.fill(1);
        calc.Stk.fill(0);
        calc.Fin.N = calc.Fin.xI = calc.Fin.PV = calc.Fin.PMT = calc.Fin.FV = 0;
        // The entry is ended before bUndo is set, because EndOfEditing puts the mark out.
        calc.EndOfEditing();
        calc.bUndo = true;
    }
};

// REG holds the index, value and Nj entry; STK the index and value; FIN the name and value; PRG
// the line number and then the whole line with its own bars; DEL the typed text.
TEST_F(Undo, RecordsHaveTheirFieldsInOrder) {
    calc.StoReg[3] = 1250.5;
    calc.Nj[3] = 1;
    calc.Stk[1] = -2.5;
    calc.Fin.PMT = -100;
    calc.PrgLst[5] = "44|10|11";
    calc.editNum = "+12.3";
    calc.UndoSaveReg(3);
    calc.UndoSaveStk(1);
    calc.UndoSaveFin("PMT");
    calc.UndoSavePrg(5);
    calc.UndoSaveDel();
    EXPECT_EQ(calc.UndoStack, (std::vector<std::string>{"REG|3|1250.5|1", "STK|1|-2.5", "FIN|PMT|-100",
                                                         "PRG|5|44|10|11", "DEL|+12.3"}));
}

// ExactText must come back bit for bit through ReadNumber, down to 1e-300 and up to the largest
// double, unlike ToString's sixteen digits.
TEST_F(Undo, NumbersReadBackExactly) {
    for (double v : {0.1, -2.5, 1.0 / 3.0, 1e-300, -1.7976931348623157e308, 123456789012345678.0}) {
        double back = 0;
        ASSERT_TRUE(Calculator::ReadNumber(Global_Methods::ExactText(v), back)) << Global_Methods::ExactText(v);
        EXPECT_EQ(back, v);
    }
}

// One undo restores all 100 registers, their Nj entries, the stack and five financial values from
// the 110 records. It then puts the mark out, leaves the log in place, prints an Undo line with
// the restored X and redraws the display.
TEST_F(Undo, ClearingAllRegistersIsRestoredWhole) {
    for (int i = 0; i < 100; ++i) {
        calc.StoReg[i] = i + 0.25;
        calc.Nj[i] = i % 7 + 1;
    }
    calc.Stk = {0.5, 1, 2, 3, 4};
    calc.Fin.N = 360;
    calc.Fin.xI = 0.5;
    calc.Fin.PV = 1e5;
    calc.Fin.PMT = -599.55;
    calc.Fin.FV = 1.0 / 3.0;
    clearRegistersWithRecords();
    calc.Key4310();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(calc.StoReg[i], i + 0.25);
        EXPECT_EQ(calc.Nj[i], i % 7 + 1);
    }
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0.5, 1, 2, 3, 4}));
    EXPECT_EQ(calc.Fin.N, 360);
    EXPECT_EQ(calc.Fin.xI, 0.5);
    EXPECT_EQ(calc.Fin.PV, 1e5);
    EXPECT_EQ(calc.Fin.PMT, -599.55);
    EXPECT_EQ(calc.Fin.FV, 1.0 / 3.0);
    EXPECT_FALSE(calc.bUndo);
    EXPECT_EQ(calc.UndoStack.size(), 110u);
    ASSERT_FALSE(out.tape.empty());
    EXPECT_EQ(out.tape.back(), (std::pair<std::string, std::string>{"[ Undo ]", core.Methods.Display(1)}));
    EXPECT_EQ(calc.dspLine.substr(0, 3), " 1.");
}

// X ends at 7, register 2 at 3 with Nj 4, and PV at 2.
TEST_F(Undo, NewestRecordOfASlotWins) {
    calc.UndoStack = {"STK|1|5", "REG|2|1|1", "STK|1|7", "REG|2|3|4", "FIN|PV|1", "FIN|PV|2"};
    calc.bUndo = true;
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 7);
    EXPECT_EQ(calc.StoReg[2], 3);
    EXPECT_EQ(calc.Nj[2], 4);
    EXPECT_EQ(calc.Fin.PV, 2);
}

// After two clearings, undo gives back the later cleared value, 7.
TEST_F(Undo, TwoClearedXValuesGiveBackTheNewest) {
    type("5");
    calc.Key35();
    type("7");
    calc.Key35();
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 7);
}

// The DEL from deleting a digit of 12 is not replayed after ENTER and a later CLX; undo restores
// the cleared 5 and leaves no open entry.
TEST_F(Undo, ClearedXIsNotReplacedByAnEndedEntry) {
    type("12");
    calc.Key4330();
    calc.Key36();
    type("5");
    calc.Key35();
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 5);
    EXPECT_FALSE(calc.bEdit);
    // Deleting down to the sign and clearing that is still one entry.
    SetUp();
    type("5");
    calc.Key4330();
    calc.Key4330();
    calc.Key4310();
    EXPECT_EQ(calc.editNum, "+5");
    EXPECT_EQ(calc.Stk[1], 5);
}

TEST_F(Undo, AnOlderClearingIsNotReplayedWithANewOne) {
    clearRegistersWithRecords();
    calc.EndOfEditing();  // the mark goes out
    calc.StoReg[4] = 8;   // stored since the clearing
    calc.PrgLst[1] = "36";
    type("5");
    calc.Key35();
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 5);
    EXPECT_EQ(calc.StoReg[4], 8);
    // The same for a cleared program.
    calc.bPrgMode = true;
    calc.Key4233();
    calc.bPrgMode = false;
    calc.EndOfEditing();
    calc.PrgLst[1] = "40";
    type("6");
    calc.Key35();
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 6);
    EXPECT_EQ(calc.PrgLst[1], "40");
}

// With the mark out, undo writes nothing back, X keeps the 4 left by the deletion, and the DEL
// record stays in the log.
TEST_F(Undo, AKeyActionAfterADeletionPutsTheMarkOut) {
    type("45");
    calc.Key4330();
    calc.Key36();
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 4);
    EXPECT_EQ(calc.editNum, "+4");
    EXPECT_FALSE(calc.bEdit);
    EXPECT_EQ(calc.UndoStack, (std::vector<std::string>{"DEL|+45"}));
}

TEST_F(Undo, ClearedXComesBack) {
    type("7");
    calc.Key35();
    EXPECT_TRUE(calc.bUndo);
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 7);
    EXPECT_FALSE(calc.bUndo);
}

// The second CLX forgets the first one's record, so undo leaves X at zero.
TEST_F(Undo, ClxTwiceLeavesNothingToUndo) {
    type("7");
    calc.Key35();
    calc.Key35();
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 0);
}

// Without the mark, undo still ends the typed entry and prints its line, but leaves the log
// untouched.
TEST_F(Undo, WithoutTheMarkNothingIsWrittenBack) {
    calc.UndoStack = {"STK|1|5"};
    calc.bUndo = false;
    type("3");
    calc.Key4310();
    EXPECT_EQ(calc.Stk[1], 3);
    EXPECT_FALSE(calc.bEdit);
    EXPECT_EQ(calc.UndoStack.size(), 1u);
    ASSERT_EQ(out.tape.size(), 1u);
    EXPECT_EQ(out.tape[0].first, "[ Undo ]");
}

// The tape shows the Undo line with X.
TEST_F(Undo, EmptyLogOnlyEndsTheEntry) {
    calc.bUndo = true;
    type("42");
    calc.Key4310();
    EXPECT_FALSE(calc.bEdit);
    EXPECT_FALSE(calc.bUndo);
    EXPECT_EQ(calc.Stk[1], 42);
    ASSERT_EQ(out.tape.size(), 1u);
    EXPECT_EQ(out.tape[0], (std::pair<std::string, std::string>{"[ Undo ]", core.Methods.Display(42)}));
}

// Two deletions leave DEL records for +12.34 and +12.3. The first undo restores +12.3 and pops its
// record, keeping the mark lit and the entry open. The second restores +12.34 and empties the log.
// Neither prints a tape line.
TEST_F(Undo, DeletedDigitsComeBackOneAtATime) {
    type("12.34");
    calc.Key4330();
    calc.Key4330();
    EXPECT_EQ(calc.editNum, "+12.");
    calc.Key4310();
    EXPECT_EQ(calc.editNum, "+12.3");
    EXPECT_EQ(calc.Stk[1], 12.3);
    EXPECT_EQ(calc.dspLine, " 12.3" + std::string(7, ' '));
    EXPECT_TRUE(calc.bUndo);
    EXPECT_TRUE(calc.bEdit);
    EXPECT_EQ(calc.UndoStack, (std::vector<std::string>{"DEL|+12.34"}));
    calc.Key4310();
    EXPECT_EQ(calc.editNum, "+12.34");
    EXPECT_EQ(calc.Stk[1], 12.34);
    EXPECT_FALSE(calc.bUndo);
    EXPECT_TRUE(calc.UndoStack.empty());
    EXPECT_TRUE(out.tape.empty());
    // The entry is still live: typing goes on.
    type("5");
    EXPECT_EQ(calc.editNum, "+12.345");
}

// Replaying a DEL also empties the older clearing's records, so register 4 stays 0, and it clears
// LastFn.
TEST_F(Undo, DeleteReplayEmptiesAnOlderClearing) {
    calc.StoReg[4] = 8;
    clearRegistersWithRecords();
    type("5");
    calc.Key4330();
    calc.Key4310();
    EXPECT_EQ(calc.editNum, "+5");
    EXPECT_EQ(calc.Stk[1], 5);
    EXPECT_TRUE(calc.UndoStack.empty());
    EXPECT_FALSE(calc.bUndo);
    EXPECT_EQ(calc.StoReg[4], 0);
    EXPECT_EQ(calc.LastFn, "");
}

// The record newer than the DEL is applied, so Z becomes 4. The older one is dropped, so Y stays
// 0. The DEL's text goes back into X.
TEST_F(Undo, RecordsNewerThanADeletionAreReplayedFirst) {
    calc.UndoStack = {"STK|2|9", "DEL|+45", "STK|3|4"};
    calc.bUndo = true;
    calc.Key4310();
    EXPECT_EQ(calc.Stk[3], 4);
    EXPECT_EQ(calc.Stk[2], 0);
    EXPECT_EQ(calc.Stk[1], 45);
    EXPECT_EQ(calc.editNum, "+45");
    EXPECT_TRUE(calc.UndoStack.empty());
}

TEST_F(Undo, ProgramLinesComeBackWhole) {
    calc.PrgLst[1] = "44|10|11";
    calc.PrgLst[2] = "36";
    for (int i = 0; i < 3; ++i) calc.UndoSavePrg(i);
    for (auto& l : calc.PrgLst) l.clear();
    calc.bPrgMode = true;
    calc.bUndo = true;
    calc.Key4310();
    EXPECT_EQ(calc.PrgLst[0], "42|16");
    EXPECT_EQ(calc.PrgLst[1], "44|10|11");
    EXPECT_EQ(calc.PrgLst[2], "36");
    // In program mode the display shows the program line.
    calc.DisplayPrg();
    const std::string prgLine = calc.dspLine;
    calc.bUndo = true;
    calc.Key4310();
    // A second undo in program mode shows the program line, not X.
    EXPECT_EQ(calc.dspLine, prgLine);
}

// Records with an unknown kind, an index out of range, an unreadable, infinite or NaN number, an
// unknown financial name or empty text are skipped one by one. The valid last record still sets Y
// to 6.
TEST_F(Undo, MalformedRecordsAreSkipped) {
    calc.UndoStack = {"REG|100|1|1", "REG|-1|1|1", "REG|2|x|1", "STK|5|1", "STK|1|", "FIN|XX|1",
                      "PRG|1000|36", "FOO|1|2", "STK|1|inf", "STK|1|nan", "", "STK|2|6"};
    calc.bUndo = true;
    calc.Key4310();
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 0, 6, 0, 0}));
    EXPECT_EQ(calc.StoReg[2], 0);
    EXPECT_EQ(calc.Nj[2], 1);
}

}  // namespace
