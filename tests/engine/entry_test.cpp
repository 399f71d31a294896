/*
 * Tests number entry key by key: the editNum text, the value in X, the display line, the error
 * sound for refused keys, and lifting and LastX on a new entry. It also covers the delete key,
 * which walks back through an entry, clears X or removes a program line, and records undo entries.
 * The Entry fixture turns a string of characters into direct calls to the digit, point, EEX, CHS
 * and delete methods, so each test reads as a typed sequence. EntryValue is tested apart as the
 * parser of the editNum text.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {

// Characters other than the five listed are ignored, so a string can hold only those keys.
struct Entry : CoreFixture {
    // Digits, "." point, "E" EEX, "C" CHS, "D" delete.
    void type(const std::string& keys) {
        for (char k : keys) {
            if (k >= '0' && k <= '9') calc.Key0_9(k - '0');
            else if (k == '.') calc.Key48();
            else if (k == 'E') calc.Key26();
            else if (k == 'C') calc.Key16();
            else if (k == 'D') calc.Key4330();
        }
    }
    // Counts the sounds with index -1, which the refused-key tests treat as the error sound.
    int errorSounds() const {
        int n = 0;
        for (int s : out.sounds) n += s == -1;
        return n;
    }
};

// Builds n spaces to write the trailing padding of expected display lines.
std::string B(int n) { return std::string(n, ' '); }

struct EntryCase {
    const char* keys;
    int nDigits;
    const char* decSep;
    const char* editNum;
    double x;
    std::string line;
};

// editNum keeps the typed text with its leading sign, and after EEX it holds "E" with a signed
// two-digit exponent. CHS before EEX negates the mantissa, and CHS after EEX negates the exponent:
// "3.2CEC5" gives "-3.2E-05". A lone EEX starts from 1, and CHS twice restores the plus sign.
TEST_F(Entry, TypedNumbersAndTheirDisplayLines) {
    const std::vector<EntryCase> cases = {
        {"5", 10, ".", "+5", 5, " 5." + B(9)},
        {".", 10, ".", "+0.", 0, " 0." + B(9)},
        {"12.50", 10, ".", "+12.50", 12.5, " 12.50" + B(6)},
        {"3.2CEC5", 10, ".", "-3.2E-05", -3.2e-5, "-3.2" + B(5) + "-05"},
        {"E", 10, ".", "+1E+00", 1, " 1." + B(6) + "+00"},
        {"123", 10, ".", "+123", 123, " 123." + B(7)},
        {"1234", 10, ".", "+1234", 1234, " 1,234." + B(6)},
        {".50", 10, ".", "+0.50", 0.5, " 0.50" + B(7)},
        {"1.5E3", 10, ".", "+1.5E+03", 1500, " 1.5" + B(5) + "+03"},
        {"2CEC12", 10, ".", "-2E-12", -2e-12, "-2." + B(6) + "-12"},
        {"007", 10, ".", "+007", 7, " 7." + B(7)},
        {"E537", 10, ".", "+1E+37", 1e37, " 1." + B(6) + "+37"},
        {"0C", 10, ".", "+0", 0, " 0." + B(9)},
        {"0.5C", 10, ".", "-0.5", -0.5, "-0.5" + B(8)},
        {"5CC", 10, ".", "+5", 5, " 5." + B(9)},
        {"1234.5", 10, ",", "+1234.5", 1234.5, " 1.234,5" + B(5)},
        {"1234567.8E9", 10, ",", "+1234567.8E+09", 1234567.8e9, std::string(" 1.234.567,+09")},
        // Mantissa digits that do not fit before a typed exponent are not shown.
        {"1.23456789E5", 10, ".", "+1.23456789E+05", 123456.789, " 1.234567+05"},
        {"1.234567891234E5C", 16, ".", "+1.234567891234E-05", 1.234567891234e-5, " 1.234567891234-05"},
        {"9999999999999999", 16, ".", "+9999999999999999", 1e16, " 10,000,000,000,000,000."},
        {"1234567890123.5", 16, ".", "+1234567890123.5", 1234567890123.5, " 1,234,567,890,123.5" + B(2)},
        // A digit count outside 10..16 is held to the display's range.
        {"1234.5", 40, ".", "+1234.5", 1234.5, " 1,234.5" + B(11)},
        {"1.5E3", 3, ".", "+1.5E+03", 1500, " 1.5" + B(5) + "+03"},
    };
    // Each case resets memory and sets the digit count and both separators before typing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        core.Settings.nDigits = c.nDigits;
        core.Settings.decSep = c.decSep;
        core.Settings.thSep = std::string(c.decSep) == "," ? "." : ",";
        type(c.keys);
        EXPECT_TRUE(calc.bEdit);
        EXPECT_EQ(calc.editNum, c.editNum);
        EXPECT_DOUBLE_EQ(calc.Stk[1], c.x);
        EXPECT_EQ(calc.dspLine, c.line);
        EXPECT_EQ(errorSounds(), 0);
    }
}

struct RefusedCase {
    const char* keys;
    int nDigits;
    const char* editNum;
};

// Types all keys but the last, records the display and X, then types the last key. That key must
// leave editNum, X and the display as they were and sound the error exactly once.
TEST_F(Entry, RefusedKeysPlayTheErrorSoundAndChangeNothing) {
    const std::vector<RefusedCase> cases = {
        {"12345678901", 10, "+1234567890"},         // eleventh digit
        {"12345.678901", 10, "+12345.67890"},       // the point does not count
        {"12345678901234567", 16, "+1234567890123456"},
        {"12345678E", 10, "+12345678"},             // EEX after eight integer digits
        {"1.2.", 10, "+1.2"},                       // second point
        {"1E.", 10, "+1E+00"},                      // point after EEX
        {"1EE", 10, "+1E+00"},                      // second EEX
        {"12345678901234E", 16, "+12345678901234"},
        {"12345678901", 3, "+1234567890"},
        {"12345678901234567", 40, "+1234567890123456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        out.sounds.clear();
        core.Settings.nDigits = c.nDigits;
        std::string keys = c.keys;
        type(keys.substr(0, keys.size() - 1));
        const std::string line = calc.dspLine;
        const double x = calc.Stk[1];
        type(keys.substr(keys.size() - 1));
        EXPECT_EQ(calc.editNum, c.editNum);
        EXPECT_EQ(calc.Stk[1], x);
        EXPECT_EQ(calc.dspLine, line);
        EXPECT_EQ(errorSounds(), 1);
    }
}

// The eight-integer-digit limit on EEX ignores fractional digits: 1234567.89 has seven integer
// digits, so EEX is accepted.
TEST_F(Entry, ExponentLimitCountsOnlyIntegerDigits) {
    type("1234567E");
    EXPECT_EQ(calc.editNum, "+1234567E+00");
    SetUp();
    type("1234567.89E");
    EXPECT_EQ(calc.editNum, "+1234567.89E+00");
    EXPECT_EQ(errorSounds(), 0);
}

// With bLift set, typing 5 lifts 1, 2 and 3 up and drops 4. With bLift cleared, 6 replaces X
// without lifting, and the entry sets bLift again.
TEST_F(Entry, NewEntryLiftsOnlyWhenLiftIsSet) {
    calc.Stk = {0, 1, 2, 3, 4};
    calc.bLift = true;
    type("5");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 5, 1, 2, 3}));
    calc.EndOfEditing();
    calc.bLift = false;  // as CLx leaves it
    type("6");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 6, 1, 2, 3}));
    EXPECT_TRUE(calc.bLift);
}

// In RPN mode a new entry leaves Stk[0] alone. In ALG mode it copies the previous X (2) into
// Stk[0].
TEST_F(Entry, AlgebraicEntryCopiesXIntoLastX) {
    calc.Stk[1] = 9;
    type("2");
    EXPECT_EQ(calc.Stk[0], 0);
    calc.EndOfEditing();
    core.Settings.bALG = true;
    type("3");
    EXPECT_EQ(calc.Stk[0], 2);
}

// Marker 49 stays through an entire entry. A point typed after marker 36 leaves "48", which any
// later digit or EEX clears.
TEST_F(Entry, MarkersOfTheLastFunction) {
    struct Case {
        const char* before;
        const char* keys;
        const char* after;
    };
    // The statistics marker survives the whole entry; others do not.
    for (const Case& c : {Case{"49", "1.2EC3C", "49"}, Case{"49", ".", "49"}, Case{"36", ".", "48"},
                          Case{"36", ".5", ""}, Case{"36", "E", ""}, Case{"36", "7", ""}}) {
        SCOPED_TRACE(c.keys);
        calc.EndOfEditing();
        calc.LastFn = c.before;
        type(c.keys);
        EXPECT_EQ(calc.LastFn, c.after);
    }
}

// The point and EEX extend the text but do not write its value back into X.
TEST_F(Entry, PointAndEexOnAnEntryKeepX) {
    type("12");
    calc.Stk[1] = 99;  // shows that X is not read back from the text
    type(".");
    EXPECT_EQ(calc.Stk[1], 99);
    type("E");
    EXPECT_EQ(calc.Stk[1], 99);
}

// Outside an entry, CHS negates X, keeps LastX, prints one line, clears LastFn and sets bLift.
// With X = 0 it changes neither the display nor the tape.
TEST_F(Entry, ChsWithoutEntryNegatesXAndEndsTheAction) {
    core.Globals.bPrint = true;
    calc.Stk = {7, 5, 0, 0, 0};
    calc.LastFn = "36";
    calc.Key16();
    EXPECT_EQ(calc.Stk[1], -5);
    EXPECT_EQ(calc.Stk[0], 7);
    ASSERT_EQ(out.tape.size(), 1u);
    EXPECT_EQ(out.tape[0].first, "[ CHS ]");
    EXPECT_EQ(out.tape[0].second, core.Methods.Display(-5));
    EXPECT_EQ(calc.LastFn, "");
    EXPECT_TRUE(calc.bLift);

    // X = 0: nothing at all.
    calc.Stk[1] = 0;
    calc.dspLine = "unchanged";
    calc.Key16();
    EXPECT_EQ(calc.dspLine, "unchanged");
    EXPECT_EQ(out.tape.size(), 1u);
}

// Each delete pushes "DEL|" plus the previous text onto UndoStack. From "+1.5E-23", the exponent
// digits shift right to "-02" and "-00", its sign goes back to "+", EEX goes, and then the
// mantissa digits and the point go one by one until only "+" is left, with X = 0.
TEST_F(Entry, DeleteWalksBackThroughExponentAndMantissa) {
    type("1.5EC23");
    const std::vector<std::string> steps = {"+1.5E-02", "+1.5E-00", "+1.5E+00", "+1.5", "+1.", "+1", "+"};
    std::string before = calc.editNum;
    for (const auto& s : steps) {
        calc.Key4330();
        EXPECT_EQ(calc.editNum, s);
        EXPECT_EQ(calc.UndoStack.back(), "DEL|" + before);
        EXPECT_TRUE(calc.bUndo);
        before = s;
    }
    EXPECT_EQ(calc.UndoStack.size(), steps.size());
    EXPECT_EQ(calc.Stk[1], 0);
    EXPECT_EQ(calc.dspLine, " 0." + B(10));
    EXPECT_TRUE(calc.bEdit);

    // With the sign alone left, delete clears X.
    calc.Key4330();
    EXPECT_FALSE(calc.bEdit);
    EXPECT_EQ(calc.Stk[1], 0);
    EXPECT_EQ(calc.UndoStack.size(), steps.size() + 1);
    EXPECT_EQ(calc.UndoStack.back().rfind("STK|1|", 0), 0u);
}

TEST_F(Entry, DeleteWithoutEntryClearsX) {
    calc.Stk[1] = 8;
    calc.Key4330();
    EXPECT_EQ(calc.Stk[1], 0);
    EXPECT_EQ(calc.UndoStack.back().rfind("STK|1|", 0), 0u);
    EXPECT_TRUE(calc.bUndo);
}

// Deleting from exponent 53 drops the 3 and shifts the 5 right, so "+3E+53" becomes "+3E+05" and X
// becomes 3e5.
TEST_F(Entry, DeleteShiftsExponentDigitsRight) {
    type("3E53");
    EXPECT_EQ(calc.editNum, "+3E+53");
    calc.Key4330();
    EXPECT_EQ(calc.editNum, "+3E+05");
    EXPECT_EQ(calc.Stk[1], 3e5);
    EXPECT_EQ(calc.dspLine, " 3." + B(6) + "+05");
}

TEST_F(Entry, DeleteInProgramModeRemovesTheLine) {
    calc.bPrgMode = true;
    for (int i = 1; i <= 999; ++i) calc.PrgLst[i] = std::to_string(i);
    calc.prgLine = 5;
    calc.Key4330();
    EXPECT_EQ(calc.prgLine, 5);
    EXPECT_EQ(calc.PrgLst[4], "4");
    EXPECT_EQ(calc.PrgLst[5], "6");
    EXPECT_EQ(calc.PrgLst[998], "999");
    EXPECT_EQ(calc.PrgLst[999], "");
    EXPECT_TRUE(calc.UndoStack.empty());

    calc.prgLine = 0;
    calc.Key4330();
    EXPECT_EQ(calc.PrgLst[0], "42|16");
    EXPECT_EQ(calc.PrgLst[1], "1");
}

// A text with no mantissa digits, such as a bare sign or "+E+05", reads as 0. A 16-digit mantissa
// with exponent 99 reads as about 1e115 without being held to the display's range.
TEST_F(Entry, EntryValueReadsTheGrammarLocaleFree) {
    EXPECT_EQ(Calculator::EntryValue("+"), 0);
    EXPECT_EQ(Calculator::EntryValue("-"), 0);
    EXPECT_EQ(Calculator::EntryValue("+0."), 0);
    EXPECT_EQ(Calculator::EntryValue("-12.50"), -12.5);
    EXPECT_EQ(Calculator::EntryValue("+12.E+05"), 12e5);
    EXPECT_EQ(Calculator::EntryValue("+E+05"), 0);
    EXPECT_DOUBLE_EQ(Calculator::EntryValue("+9999999999999999E+99"), 1e115);
}

}  // namespace
