/*
 * Tests how the engine writes X into dspLine under FIX, SCI and ENG with different decimal counts,
 * digit counts and separators. It also tests what EndOfEditing resets, the f-digit and SCI keys
 * that change the display format, and the PREFIX key that shows the mantissa digits. Each case
 * sets Settings through S and calls Calculator methods directly, without the key dispatch layer.
 * Printed lines are read back from the recorder's tape.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {

struct DisplayLine : CoreFixture {
};

// Builds n spaces to write the trailing padding of expected display lines.
std::string B(int n) { return std::string(n, ' '); }

struct LineCase {
    double x;
    const char* mode;
    int decs;
    int digits;
    const char* decSep;
    std::string line;
};

// Rounding can change the form of the line. 999999999.96 at two decimals keeps only one decimal, "
// 1,000,000,000.0". 0.005 at two decimals would show zeros, so it appears in exponent form. A
// value at or beyond 1e100 shows the overflow value.
TEST_F(DisplayLine, NumberLineOfX) {
    const std::vector<LineCase> cases = {
        {0, "FIX", 2, 10, ".", " 0.00" + B(7)},
        {-1234.567, "FIX", 2, 10, ".", "-1,234.57" + B(4)},
        {1234567890, "FIX", 2, 10, ".", " 1,234,567,890."},
        {1234.5678, "SCI", 2, 10, ".", " 1.234568+03"},
        {-0.000123, "SCI", 2, 10, ".", "-1.230000-04"},
        {12345.678, "ENG", 2, 10, ".", " 12.3457 +03"},
        {1e100, "FIX", 2, 10, ".", " 9.999999+99"},
        {1234.5, "FIX", 4, 10, ",", " 1.234,5000" + B(2)},
        {123, "FIX", 0, 10, ".", " 123." + B(7)},
        {1.0 / 3.0, "FIX", 9, 10, ".", " 0.333333333"},
        {0.005, "FIX", 2, 10, ",", " 5,000000-03"},
        {999999999.96, "FIX", 2, 10, ".", " 1,000,000,000.0"},
        {-1234.567, "FIX", 2, 16, ".", "-1,234.57" + B(10)},
        {1234.5678, "SCI", 2, 16, ",", " 1,234567800000+03"},
        {12345678901.5, "FIX", 2, 16, ",", " 12.345.678.901,50" + B(3)},
        {-1e100, "SCI", 2, 16, ".", "-9.999999999999+99"},
        // Digit counts outside 10..16 are held to the display's range.
        {-1234.567, "FIX", 2, 40, ".", "-1,234.57" + B(10)},
        {1234.5678, "SCI", 2, 3, ".", " 1.234568+03"},
        // A value that rounds up to an exponent of 100 shows the overflow value.
        {9.99999996e99, "FIX", 2, 10, ".", " 9.999999+99"},
        {-9.99999996e99, "SCI", 2, 10, ",", "-9,999999+99"},
        {9.99999999999996e99, "SCI", 2, 16, ".", " 9.999999999999+99"},
        {9.99999996e99, "ENG", 2, 10, ".", " 10.00000+99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        S.fixMode = c.mode;
        S.nDecs = c.decs;
        S.nDigits = c.digits;
        S.decSep = c.decSep;
        // The thousands separator is always set to the opposite of the decimal separator, so each
        // case needs only decSep.
        S.thSep = std::string(c.decSep) == "," ? "." : ",";
        calc.Stk[1] = c.x;
        calc.DisplayX();
        EXPECT_EQ(calc.dspLine, c.line);
    }
}

// EndOfEditing stops the entry, drops undo, parVal and LastFn, and sets bLift. It keeps editNum
// and shows the typed 7 in FIX 2. Because bLift is set, the next digit starts a fresh entry and
// pushes 7 up into Stk[2].
TEST_F(DisplayLine, EndOfEditingEndsTheActionButKeepsTheText) {
    calc.Key0_9(7);
    calc.bUndo = true;
    calc.parVal = "3";
    calc.LastFn = "49";
    calc.EndOfEditing();
    EXPECT_FALSE(calc.bEdit);
    EXPECT_FALSE(calc.bUndo);
    EXPECT_TRUE(calc.bLift);
    EXPECT_EQ(calc.parVal, "");
    EXPECT_EQ(calc.LastFn, "");
    EXPECT_EQ(calc.editNum, "+7");
    EXPECT_EQ(calc.dspLine, " 7.00" + B(7));
    // The next digit starts a new number.
    calc.Key0_9(2);
    EXPECT_EQ(calc.editNum, "+2");
    EXPECT_EQ(calc.Stk[2], 7);
}

// In program mode, EndOfEditing rebuilds the line that DisplayPrg produces rather than a number
// line.
TEST_F(DisplayLine, EndOfEditingInProgramModeShowsTheProgramLine) {
    calc.bPrgMode = true;
    calc.prgLine = 0;
    calc.DisplayPrg();
    const std::string prg = calc.dspLine;
    calc.dspLine.clear();
    calc.EndOfEditing();
    EXPECT_EQ(calc.dspLine, prg);
}

TEST_F(DisplayLine, FixDigitSetsDecimalsAndPrints) {
    core.Globals.bPrint = true;
    calc.Stk[1] = 2.5;
    calc.LastFn = "42";
    calc.parVal = "4";
    calc.Key4209();
    EXPECT_EQ(S.nDecs, 4);
    EXPECT_EQ(S.fixMode, "FIX");
    EXPECT_EQ(calc.LastFn, "");
    EXPECT_EQ(calc.parVal, "");
    EXPECT_EQ(calc.dspLine, " 2.5000" + B(5));
    ASSERT_EQ(out.tape.size(), 1u);
    EXPECT_EQ(out.tape[0], (std::pair<std::string, std::string>{" [ FIX ] 4", " 2.5000"}));
}

// Setting FIX 0 during an entry ends it: the typed 1.5 is shown rounded to 2.
TEST_F(DisplayLine, FixDigitEndsAnEntry) {
    calc.Key0_9(1);
    calc.Key48();
    calc.Key0_9(5);
    calc.parVal = "0";
    calc.Key4209();
    EXPECT_FALSE(calc.bEdit);
    EXPECT_EQ(calc.dspLine, " 2." + B(9));
}

// Key4248 switches to SCI and sets six decimals even after FIX 7, and its tape value is printed
// with an "E" exponent. Switching back to FIX then shows those six decimals: " 1,234.567800".
TEST_F(DisplayLine, SciSetsSixDecimalsForALaterFix) {
    core.Globals.bPrint = true;
    calc.Stk[1] = 1234.5678;
    calc.parVal = "7";
    calc.Key4209();
    calc.Key4248();
    EXPECT_EQ(S.nDecs, 6);
    EXPECT_EQ(S.fixMode, "SCI");
    EXPECT_EQ(calc.dspLine, " 1.234568+03");
    ASSERT_EQ(out.tape.size(), 2u);
    EXPECT_EQ(out.tape[1], (std::pair<std::string, std::string>{"[ FIX ] SCI", " 1.234568E+03"}));
    S.fixMode = "FIX";
    calc.DisplayX();
    EXPECT_EQ(calc.dspLine, " 1,234.567800" + B(0));
}

struct PrefixCase {
    double x;
    int digits;
    const char* line;
};

// PREFIX shows nDigits mantissa digits with no sign, point or exponent, rounded at the last digit.
// For example, -2/3 gives "6666666667", and 9.99999999999e99 rounds up to "1000000000".
TEST_F(DisplayLine, PrefixShowsTheMantissaDigits) {
    const std::vector<PrefixCase> cases = {
        {1234.5678, 10, "1234567800"},
        {-2.0 / 3.0, 10, "6666666667"},
        {1e-5, 10, "1000000000"},
        {0, 10, "0000000000"},
        {-1.2345e200, 10, "1234500000"},
        {1.0 / 3.0, 16, "3333333333333333"},
        {9.99999999999e99, 10, "1000000000"},
        // An exact tie rounds away from zero, as in every number text.
        {12345678905, 10, "1234567891"},
        {-1234567890123456.5, 16, "1234567890123457"},
        // Digit counts outside the display's range are held to it.
        {1.5, -3, "1500000000"},
        {1.5, 40, "1500000000000000"},
    };
    // Every case expects the printed PREFIX line to match the display.
    core.Globals.bPrint = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        S.nDigits = c.digits;
        calc.Stk[1] = c.x;
        calc.Key4236();
        EXPECT_EQ(calc.dspLine, c.line);
        EXPECT_EQ(out.tape.back(), (std::pair<std::string, std::string>{"[ PREFIX ]", c.line}));
    }
}

}  // namespace
