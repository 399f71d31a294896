/*
 * Tests MemoryRows, which turns the core into the cell texts of four lists (stack, financial,
 * registers and program) and, on each Refresh, records which rows' texts changed. Text(list, row,
 * column) reads the texts from the latest Refresh, and Changed(list) gives the row indexes that
 * differed from the Refresh before it. Stack and financial values are formatted like the display,
 * and program rows show both the key names and the key codes.
 */
#include <gtest/gtest.h>

#include "common/CoreFixture.h"
#include "panels/MemoryRows.h"

namespace k7q {
namespace {

using List = MemoryRows::List;

struct MemoryRowsTest : testing::CoreFixture {
    MemoryRows rows;
    const std::string& T(List l, int r, int c) const { return rows.Text(l, r, c); }
};

TEST_F(MemoryRowsTest, StackAndFinancialRows) {
    calc.Key0_9(2);
    calc.Key36();  // ENTER: the next entry replaces X
    rows.Refresh(core);
    const char* names[] = {"T", "Z", "Y", "X", "Lst"};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(T(List::Stk, r, 0), names[r]);
    // After 2 and ENTER, Y (row 2) and X (row 3) both show 2.00.
    EXPECT_EQ(T(List::Stk, 2, 1), " 2.00");
    EXPECT_EQ(T(List::Stk, 3, 1), " 2.00");
    calc.Key0_9(3);
    calc.Key40();  // +: the next entry lifts
    calc.Fin.xI = 12.5;
    calc.Fin.PMT = -1234.5;
    rows.Refresh(core);
    // The arrow in X's name marks that the next entry will lift the stack. Row 4 (Lst) keeps the 3
    // that was added.
    EXPECT_EQ(T(List::Stk, 3, 0), "X↑");
    EXPECT_EQ(T(List::Stk, 3, 1), " 5.00");
    EXPECT_EQ(T(List::Stk, 4, 1), " 3.00");
    EXPECT_EQ(T(List::Fin, 1, 0), "i%");
    EXPECT_EQ(T(List::Fin, 1, 1), " 12.50%");
    EXPECT_EQ(T(List::Fin, 3, 1), "-1,234.50");
}

TEST_F(MemoryRowsTest, RegisterRowsShowIndexValueAndCount) {
    calc.StoReg[15] = 0.5;
    calc.Nj[15] = 7;
    rows.Refresh(core);
    EXPECT_EQ(T(List::Reg, 15, 0), "15");
    EXPECT_EQ(T(List::Reg, 15, 1), " 0.50");
    // Each register row shows its index, value and count; untouched register 99 shows the count 1.
    EXPECT_EQ(T(List::Reg, 15, 2), "7");
    EXPECT_EQ(T(List::Reg, 99, 2), "1");
}

TEST_F(MemoryRowsTest, ProgramRows) {
    Load({"1", "", "43|33|001", "44|10|11"});
    rows.Refresh(core);
    // Row 0 shows the logic mode taken from PrgLst[0], not a program line.
    EXPECT_EQ(T(List::Prg, 0, 0), "Logic Mode ->");
    EXPECT_EQ(T(List::Prg, 0, 1), "RPN");
    EXPECT_EQ(T(List::Prg, 1, 0), "[ 1 ]");
    EXPECT_EQ(T(List::Prg, 1, 1), "001,        1");
    EXPECT_EQ(T(List::Prg, 2, 0), "");
    EXPECT_EQ(T(List::Prg, 2, 1), "002,");
    EXPECT_EQ(T(List::Prg, 3, 0), "[ g ] [ GTO ] 001");
    EXPECT_EQ(T(List::Prg, 3, 1), "003,43,33,001");
    EXPECT_EQ(T(List::Prg, 4, 1), "004,44,10, 11");
    EXPECT_EQ(T(List::Prg, 999, 1), "999,");
    calc.PrgLst[0] = "42|26";
    rows.Refresh(core);
    EXPECT_EQ(T(List::Prg, 0, 1), "ALG");
    // Only the exact code "42|26" reads as ALG. An empty code, "42|16", a trailing space or any
    // other code reads as RPN.
    for (const char* code : {"", "42|16", "42|26 ", "5"}) {
        calc.PrgLst[0] = code;
        rows.Refresh(core);
        EXPECT_EQ(T(List::Prg, 0, 1), "RPN") << code;
    }
}

// A refresh reports only the rows whose texts changed.
TEST_F(MemoryRowsTest, RefreshNamesOnlyChangedRows) {
    rows.Refresh(core);
    // On the first Refresh every row is new, so all 1000 program rows are reported.
    EXPECT_EQ(rows.Changed(List::Prg).size(), 1000u);
    rows.Refresh(core);
    for (int l = 0; l < MemoryRows::kLists; ++l) EXPECT_TRUE(rows.Changed(List(l)).empty()) << l;

    calc.StoReg[42] = 7;
    calc.PrgLst[12] = "36";
    // Stk[1] is X, which is stack row 3.
    calc.Stk[1] = 9;
    rows.Refresh(core);
    EXPECT_EQ(rows.Changed(List::Reg), std::vector<int>{42});
    EXPECT_EQ(rows.Changed(List::Prg), std::vector<int>{12});
    EXPECT_EQ(rows.Changed(List::Stk), std::vector<int>{3});
    EXPECT_TRUE(rows.Changed(List::Fin).empty());

    // Texts that follow a setting change with it.
    EXPECT_EQ(T(List::Prg, 12, 0), "[ ENTER ]");
    // Switching to ALG changes only the program row whose key text depends on it. Four decimals
    // change every register's value text, so all 100 register rows are reported.
    S.bALG = true;
    S.nDecs = 4;
    rows.Refresh(core);
    EXPECT_EQ(T(List::Prg, 12, 0), "[ = ]");
    EXPECT_EQ(rows.Changed(List::Prg), std::vector<int>{12});
    EXPECT_EQ(T(List::Reg, 42, 1), " 7.0000");
    EXPECT_EQ(rows.Changed(List::Reg).size(), 100u);
}

}  // namespace
}  // namespace k7q
