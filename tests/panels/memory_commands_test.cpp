/*
 * Tests MemoryCommands, which builds the items for the memory panel's row menus and carries out
 * the chosen item. MenuItems lists the items for one list and row. Run applies an item to a row of
 * the core and returns an Outcome that says whether it acted and what the window must do next
 * (clipboard text, load file, save file). The pasted argument carries the clipboard as a number,
 * or nullopt when the text is not a number. ClickProgramLine makes a clicked program line the
 * current one.
 */
#include <gtest/gtest.h>

#include "common/CoreFixture.h"
#include "panels/MemoryCommands.h"

namespace k7q {
namespace {

using List = MemoryRows::List;
namespace MC = MemoryCommands;

struct MemoryCommandsTest : testing::CoreFixture {
    // A thin wrapper that passes the fixture's core; pasted defaults to no value for commands
    // other than Paste.
    MC::Outcome Run(List l, int row, const std::string& item, std::optional<double> pasted = {}) {
        return MC::Run(core, l, row, item, pasted);
    }
    // Register i gets the value i+0.5 and the count i+2, so after a shift both show where a
    // register came from. For example, register 10 holds 10.5 and 12.
    void Registers() {
        for (int i = 0; i < 100; ++i) {
            calc.StoReg[i] = i + 0.5;
            calc.Nj[i] = i + 2;
        }
    }
};

TEST_F(MemoryCommandsTest, MenusOfTheFourLists) {
    using V = std::vector<std::string>;
    EXPECT_EQ(MC::MenuItems(List::Prg, 0), (V{"Load File...", "Save File...", "-", "Reset Program"}));
    EXPECT_EQ(MC::MenuItems(List::Prg, 5),
              (V{"Load File...", "Save File...", "-", "Insert Line", "Delete Line", "Clear Line", "-", "Reset Program"}));
    EXPECT_EQ(MC::MenuItems(List::Stk, 0)[4], "↑Roll Up");
    EXPECT_EQ(MC::MenuItems(List::Fin, 0)[5], "÷12");
    EXPECT_EQ(MC::MenuItems(List::Reg, 0).back(), "Reset Registers");
}

TEST_F(MemoryCommandsTest, RegisterInsertAndDeleteShiftValuesWithCounts) {
    Registers();
    calc.Stk[1] = 42;
    // Insert puts X (42) into the clicked register with a count of 1 and moves every register
    // above it up by one.
    EXPECT_TRUE(Run(List::Reg, 0, "Insert").done);
    EXPECT_EQ(calc.StoReg[0], 42);
    EXPECT_EQ(calc.Nj[0], 1);
    EXPECT_EQ(calc.StoReg[1], 0.5);
    EXPECT_EQ(calc.Nj[1], 2);
    EXPECT_EQ(calc.StoReg[99], 98.5);  // the old register 99 is lost
    // At the last row, Insert replaces only register 99 and leaves 98 as it was.
    Run(List::Reg, 99, "Insert");
    EXPECT_EQ(calc.StoReg[99], 42);
    EXPECT_EQ(calc.StoReg[98], 97.5);

    Registers();
    // Delete moves registers 11–99 down by one and leaves register 99 at 0 with a count of 1;
    // register 9 and below are untouched.
    Run(List::Reg, 10, "Delete");
    EXPECT_EQ(calc.StoReg[10], 11.5);
    EXPECT_EQ(calc.Nj[10], 13);
    EXPECT_EQ(calc.StoReg[99], 0);
    EXPECT_EQ(calc.Nj[99], 1);
    EXPECT_EQ(calc.StoReg[9], 9.5);
}

TEST_F(MemoryCommandsTest, CopyPasteAndClearWorkOnTheRowsValue) {
    calc.Fin.xI = 12.5;
    // Financial row 1 is i. Stack rows run T, Z, Y, X, Lst, so row r is Stk[4 - r]; row 1 is Z
    // (Stk[3]) and row 0 is T (Stk[4]).
    EXPECT_EQ(Run(List::Fin, 1, "Copy").clipboard, "12.5");
    calc.Stk[3] = -0.0;
    EXPECT_EQ(Run(List::Stk, 1, "Copy").clipboard, "0");  // Z, no "-0"
    calc.Nj[7] = 4;
    Run(List::Reg, 7, "Paste", 2.25);
    EXPECT_EQ(calc.StoReg[7], 2.25);
    // Paste replaces the value but keeps the register's count.
    EXPECT_EQ(calc.Nj[7], 4);
    Run(List::Stk, 0, "Paste", 8.0);
    EXPECT_EQ(calc.Stk[4], 8);  // T
    calc.Fin.FV = 3;
    Run(List::Fin, 4, "Clear");
    EXPECT_EQ(calc.Fin.FV, 0);

    // Text that is no number changes nothing and sounds the error.
    const MC::Outcome refused = Run(List::Reg, 7, "Paste", std::nullopt);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(calc.StoReg[7], 2.25);
    EXPECT_EQ(out.Count(-1), 1);
}

TEST_F(MemoryCommandsTest, TwelveScalesNAndIWhicheverRow) {
    calc.Fin.N = 30;
    calc.Fin.xI = 6;
    // The row does not matter: ×12 turns N 30 into 360 and i 6 into 0.5, and ÷12 undoes it.
    Run(List::Fin, 4, "x12");
    EXPECT_EQ(calc.Fin.N, 360);
    EXPECT_EQ(calc.Fin.xI, 0.5);
    Run(List::Fin, 0, "÷12");
    EXPECT_EQ(calc.Fin.N, 30);
    EXPECT_EQ(calc.Fin.xI, 6);
    calc.Fin.N = 1e308;
    Run(List::Fin, 0, "x12");
    // 1e308 × 12 goes past the largest double and is held at kOverflow instead.
    EXPECT_EQ(calc.Fin.N, Global_Methods::kOverflow);  // never infinity
}

TEST_F(MemoryCommandsTest, RollsAndResets) {
    calc.Stk = {9, 1, 2, 3, 4};  // last X, X, Y, Z, T
    Run(List::Stk, 0, "↑Roll Up");
    // Roll Up takes T into X and moves X, Y and Z up one place: {9,1,2,3,4} becomes {9,4,1,2,3}.
    // Last X (index 0) stays put.
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, 4, 1, 2, 3}));
    calc.Stk = {9, 1, 2, 3, 4};
    Run(List::Stk, 0, "↓Roll Down");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{9, 2, 3, 4, 1}));
    Run(List::Stk, 2, "Reset Stack");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{}));

    calc.Fin.Begin = true;
    calc.Fin.PV = 5;
    // Reset Financial zeroes the values but keeps the Begin flag.
    Run(List::Fin, 2, "Reset Financial");
    EXPECT_EQ(calc.Fin.PV, 0);
    EXPECT_TRUE(calc.Fin.Begin);

    Registers();
    Run(List::Reg, 3, "Reset Registers");
    EXPECT_EQ(calc.StoReg[50], 0);
    EXPECT_EQ(calc.Nj[50], 1);
}

TEST_F(MemoryCommandsTest, LineCommandsMoveCodesAndKeepGtoTargets) {
    for (int i = 1; i <= 20; ++i) calc.PrgLst[i] = std::to_string(i % 10);
    calc.PrgLst[12] = "43|33|008";
    calc.PrgLst[999] = "40";
    calc.prgLine = 5;
    Run(List::Prg, 5, "Insert Line");
    EXPECT_EQ(calc.PrgLst[5], "");
    EXPECT_EQ(calc.PrgLst[6], "5");
    EXPECT_EQ(calc.PrgLst[13], "43|33|008");
    EXPECT_EQ(calc.PrgLst[999], "");  // the old last line is lost
    EXPECT_EQ(calc.prgLine, 5);
    Run(List::Prg, 5, "Delete Line");
    EXPECT_EQ(calc.PrgLst[5], "5");
    EXPECT_EQ(calc.PrgLst[12], "43|33|008");
    calc.prgLine = 9;  // a running program moved on after the click on line 5
    Run(List::Prg, 5, "Clear Line");
    EXPECT_EQ(calc.PrgLst[5], "");
    EXPECT_EQ(calc.PrgLst[6], "6");
    EXPECT_EQ(calc.PrgLst[9], "9");
    EXPECT_EQ(calc.prgLine, 9);

    // Line 000 offers no line commands; a stale one does nothing.
    calc.prgLine = 0;
    EXPECT_FALSE(Run(List::Prg, 0, "Delete Line").done);
    calc.prgLine = 7;
    Run(List::Prg, 7, "Reset Program");
    EXPECT_EQ(calc.PrgLst[0], "42|16");
    EXPECT_EQ(calc.PrgLst[6], "");
    EXPECT_EQ(calc.prgLine, 0);
    S.bALG = true;
    Run(List::Prg, 0, "Reset Program");
    EXPECT_EQ(calc.PrgLst[0], "42|26");
}

TEST_F(MemoryCommandsTest, FileItemsAreHandedToTheWindow) {
    // File items only set a flag; the window opens the file dialogs.
    EXPECT_TRUE(Run(List::Stk, 0, "Load File...").loadFile);
    EXPECT_TRUE(Run(List::Prg, 0, "Save File...").saveFile);
}

TEST_F(MemoryCommandsTest, ClickOnAProgramRowMakesItTheCurrentLine) {
    calc.PrgLst[3] = "36";
    calc.Key0_9(4);  // typing
    // The click returns true because the current line changed. It ends the entry of 4, which stays
    // in X, and asks for one update.
    EXPECT_TRUE(MC::ClickProgramLine(core, 3));
    EXPECT_EQ(calc.prgLine, 3);
    EXPECT_FALSE(calc.bEdit);  // the entry ended and stays in X
    EXPECT_EQ(calc.Stk[1], 4);
    EXPECT_EQ(out.updates, 1);
    EXPECT_FALSE(MC::ClickProgramLine(core, 3));  // already current: nothing
    EXPECT_EQ(out.updates, 1);

    // In program mode the new line is drawn at once.
    calc.bPrgMode = true;
    calc.PrgLst[1] = "5";
    EXPECT_TRUE(MC::ClickProgramLine(core, 1));
    ASSERT_FALSE(out.drawn.empty());
    // In program mode the display line is redrawn for the new line, with its number and code.
    EXPECT_EQ(out.drawn.back(), "+001,      5");
    EXPECT_EQ(calc.dspLine, "+001,      5");
}

}  // namespace
}  // namespace k7q
