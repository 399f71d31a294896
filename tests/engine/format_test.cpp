/*
 * Checks the number text Display produces in the FIX, SCI, ENG and ALL modes under both decimal
 * separators, and the separator-free text ToString produces. Each table row sets the mode, digit
 * count, decimals and separator through Apply, and RunTable compares Display's output with the
 * expected text and names the row's settings on failure. The tables cover half-away-from-zero
 * rounding, carries into a new digit, the switch to scientific when fixed text cannot show the
 * value, overflow and infinity, and clamping of out-of-range settings. The last test runs every
 * text again under comma-decimal C++ and C locales and expects the same output.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "common/CoreFixture.h"

using namespace k7q;

namespace {

struct FormatFixture : k7q::testing::CoreFixture {
    void SetUp() override { S.InitSettings(); }
};

// One row: value, settings, expected number text ("" keeps the default).
struct Case {
    double x;
    // Mode name as the tables spell it: FIX, SCI, ENG or ALL. OutOfRangeSettingsAreClamped shows
    // that an unknown name is shown as FIX.
    const char* mode;
    // Rows use 3 and 40 to check clamping, and 12 or 16 to show wider mantissas.
    int nDigits;
    int nDecs;
    const char* decSep;
    // Starts with a blank for non-negative values or a minus sign. The Format routines leave that
    // column out.
    const char* expected;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// decSep is assigned before thSep because thSep is derived from it.
void Apply(Settings_Vars& S, const Case& c) {
    S.fixMode = c.mode;
    S.nDigits = c.nDigits;
    S.nDecs = c.nDecs;
    S.decSep = c.decSep;
    // The thousands separator is not a column of the table. A ',' decimal row groups with '.', and
    // every other row groups with ','.
    S.thSep = S.decSep == "," ? "." : ",";
}

// EXPECT rather than ASSERT lets every row of a table run. The settings stay as the last row left
// them.
void RunTable(FormatFixture& f, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Apply(f.S, c);
        EXPECT_EQ(f.M.Display(c.x), c.expected)
            << "x=" << c.x << " " << c.mode << " nDigits=" << c.nDigits << " nDecs=" << c.nDecs
            << " decSep=" << c.decSep;
    }
}

}  // namespace

TEST_F(FormatFixture, FixedPointTexts) {
    RunTable(*this, {
        {0, "FIX", 10, 2, ".", " 0.00"},
        {-0.0, "FIX", 10, 2, ".", " 0.00"},
        {1234.567, "FIX", 10, 2, ".", " 1,234.57"},
        {-1234.567, "FIX", 10, 2, ".", "-1,234.57"},
        {2.675, "FIX", 10, 2, ".", " 2.68"},
        {0.01, "FIX", 10, 2, ".", " 0.01"},
        {123456789.123, "FIX", 10, 2, ".", " 123,456,789.1"},
        {1234567890, "FIX", 10, 2, ".", " 1,234,567,890."},
        {2.5, "FIX", 10, 0, ".", " 3."},
        {123, "FIX", 10, 0, ".", " 123."},
        {1234.5, "FIX", 10, 4, ",", " 1.234,5000"},
        {-1234567.891, "FIX", 10, 2, ",", "-1.234.567,89"},
        {12345678901.5, "FIX", 12, 2, ".", " 12,345,678,901.5"},
        {1234567890123456, "FIX", 16, 2, ".", " 1,234,567,890,123,456."},
        {1.0 / 3, "FIX", 10, 9, ".", " 0.333333333"},
        {1.0 / 3, "FIX", 16, 9, ".", " 0.333333333"},
        {100, "FIX", 10, 9, ".", " 100.0000000"},
        // Rounding carries into a new digit.
        {9.999, "FIX", 10, 2, ".", " 10.00"},
        {-9.9996, "FIX", 10, 3, ".", "-10.000"},
        {999.9996, "FIX", 10, 3, ",", " 1.000,000"},
        {999999999.96, "FIX", 10, 2, ".", " 1,000,000,000.0"},
        {1.0 / 3, "ALL", 10, 2, ".", " 0.33"},
        {2, "ALL", 10, 2, ".", " 2."},
        {2.5, "ALL", 10, 2, ".", " 2.5"},
        {-2.5, "ALL", 10, 2, ",", "-2,5"},
        {1.0 / 3, "ALL", 10, 9, ".", " 0.333333333"},
        {1234567.1, "ALL", 10, 9, ",", " 1.234.567,1"},
        {0.1 + 0.2, "ALL", 16, 9, ".", " 0.3"},
    });
}

// Rounding starts from the shortest decimal text of the double, not its binary value. 1.005 is
// stored just below 1.005, yet its shortest text ends in 5, so it shows 1.01. numeric_test's
// roundTo gives 2.67 for 2.675, while Display gives 2.68.
TEST_F(FormatFixture, FixedPointRoundsTheShortestTextHalfAwayFromZero) {
    // Only a written 5 at the first dropped place rounds up; a value just
    // below it does not, however close.
    RunTable(*this, {
        {4.44e-9, "FIX", 10, 9, ".", " 0.000000004"},
        {0.125 - 1e-11, "FIX", 10, 2, ".", " 0.12"},
        {0.125, "FIX", 10, 2, ".", " 0.13"},
        {-0.125, "FIX", 10, 2, ".", "-0.13"},
        {1.005, "FIX", 10, 2, ".", " 1.01"},
        {0.1 + 0.2, "FIX", 16, 9, ".", " 0.300000000"},
        {4.44e-9, "ALL", 10, 9, ".", " 0.000000004"},
        {0.125 - 1e-11, "ALL", 10, 2, ".", " 0.12"},
        {1.0049999999, "ALL", 10, 2, ".", " 1."},
        {99.995, "ALL", 10, 2, ",", " 100,"},
        {1e15, "FIX", 16, 2, ".", " 1,000,000,000,000,000."},
    });
}

TEST_F(FormatFixture, FixedPointFallsBackToScientific) {
    RunTable(*this, {
        {0.005, "FIX", 10, 2, ".", " 5.000000E-03"},
        {-0.3, "FIX", 10, 0, ".", "-3.000000E-01"},
        {0.5, "ALL", 10, 0, ".", " 5.000000E-01"},
        {12345678901, "FIX", 10, 2, ".", " 1.234568E+10"},
        {9999999999.7, "FIX", 10, 2, ".", " 1.000000E+10"},
        {12345678901, "ALL", 10, 2, ",", " 1,234568E+10"},
        {1e-100, "FIX", 10, 2, ".", " 0.000000E+00"},
        {-1e-100, "FIX", 10, 2, ".", " 0.000000E+00"},
        {1e-300, "ALL", 10, 2, ".", " 0.000000E+00"},
    });
}

TEST_F(FormatFixture, ExponentTexts) {
    RunTable(*this, {
        {1234.5678, "SCI", 10, 6, ".", " 1.234568E+03"},
        {-0.000123, "SCI", 10, 6, ".", "-1.230000E-04"},
        {0, "SCI", 10, 6, ".", " 0.000000E+00"},
        {-0.0, "SCI", 10, 6, ".", " 0.000000E+00"},
        {1234.5678, "SCI", 12, 6, ".", " 1.23456780E+03"},
        {1234.5678, "SCI", 16, 6, ",", " 1,234567800000E+03"},
        {9.9999999, "SCI", 10, 6, ".", " 1.000000E+01"},
        {1e-99, "SCI", 10, 6, ".", " 1.000000E-99"},
        {-1e-100, "SCI", 10, 6, ".", " 0.000000E+00"},
        {12345.678, "ENG", 10, 2, ".", " 12.3457E+03"},
        {0.12345, "ENG", 10, 2, ".", " 123.450E-03"},
        {1234567, "ENG", 10, 2, ".", " 1.23457E+06"},
        {-0.0012345, "ENG", 10, 2, ".", "-1.23450E-03"},
        {0, "ENG", 10, 2, ".", " 0.00000E+00"},
        {0.01, "ENG", 10, 2, ",", " 10,0000E-03"},
        {999999.9, "ENG", 10, 2, ".", " 1000.000E+03"},
        {1.5, "ENG", 16, 2, ".", " 1.5000000000E+00"},
        {15, "ENG", 16, 2, ".", " 15.0000000000E+00"},
        {150, "ENG", 16, 2, ".", " 150.000000000E+00"},
        // The mantissa is rounded twice: 12345.65 -> 1.234565E+04 -> 12.3457.
        {12345.65, "ENG", 10, 2, ".", " 12.3457E+03"},
    });
}

TEST_F(FormatFixture, ExactTiesRoundAwayFromZero) {
    // 1234568.5 is exact in binary: a true tie at seven digits.
    RunTable(*this, {
        {1234568.5, "SCI", 10, 6, ".", " 1.234569E+06"},
        {-1234568.5, "SCI", 10, 6, ".", "-1.234569E+06"},
        {1234568.5, "ENG", 10, 6, ".", " 1.23457E+06"},
        {0.125, "SCI", 10, 6, ".", " 1.250000E-01"},
    });
    // roundTo rounds exact binary ties away from zero as well: 0.125 at two places gives 0.13, and
    // 2.5 and 0.5 at none give 3 and 1, not the round-half-even results.
    EXPECT_EQ(M.roundTo(0.125, 2), 0.13);
    EXPECT_EQ(M.roundTo(2.5, 0), 3);
    EXPECT_EQ(M.roundTo(0.5, 0), 1);
}

// Past the two-digit exponent range, and for infinities, the mantissa is filled with nines to the
// mode's width, and ENG shows 10.00000E+99. kOverflow itself shows its own digits, which end in
// zeros at SCI 16. NaN shows as zero.
TEST_F(FormatFixture, OverflowAndInfinities) {
    RunTable(*this, {
        {1e100, "FIX", 10, 2, ".", " 9.999999E+99"},
        {-1e100, "FIX", 10, 2, ".", "-9.999999E+99"},
        {1e100, "SCI", 15, 2, ".", " 9.99999999999E+99"},
        {1e300, "ALL", 16, 2, ",", " 9,999999999999E+99"},
        {kInf, "FIX", 10, 2, ".", " 9.999999E+99"},
        {-kInf, "SCI", 10, 2, ".", "-9.999999E+99"},
        {kInf, "ENG", 10, 2, ".", " 10.00000E+99"},
        // Values whose shown exponent would round to 100 show the overflow
        // value, never a three-digit exponent.
        {9.9999996e99, "SCI", 10, 2, ".", " 9.999999E+99"},
        {Global_Methods::kOverflow, "FIX", 10, 2, ".", " 9.999999E+99"},
        {-Global_Methods::kOverflow, "SCI", 10, 2, ".", "-9.999999E+99"},
        {Global_Methods::kOverflow, "ENG", 10, 2, ".", " 10.00000E+99"},
        {Global_Methods::kOverflow, "SCI", 16, 2, ".", " 9.999999999000E+99"},
        {9.99999e99, "SCI", 10, 2, ".", " 9.999990E+99"},
        {std::nan(""), "FIX", 10, 2, ".", " 0.00"},
    });
}

// 40 digits behave as 16, so a 17-digit integer switches to scientific. 20 decimals behave as 9,
// and -4 decimals behave as 0. nDigits 3 still shows the six-decimal mantissa that nDigits 10
// gives.
TEST_F(FormatFixture, OutOfRangeSettingsAreClamped) {
    RunTable(*this, {
        {1.0 / 3, "FIX", 40, 20, ".", " 0.333333333"},
        {12345678901234567.0, "FIX", 40, 2, ".", " 1.234567890123E+16"},
        {12345678901.0, "FIX", 3, -4, ".", " 1.234568E+10"},
        {2.5, "FIX", 10, -4, ".", " 3."},
    });
    // An unknown mode is not kept: Display formats as FIX and writes FIX back into the setting.
    S.fixMode = "BAD";
    S.nDigits = 10;
    S.nDecs = 2;
    EXPECT_EQ(M.Display(1e50), " 1.000000E+50");
    EXPECT_EQ(S.fixMode, "FIX");
    EXPECT_EQ(M.Display(1234.567), " 1,234.57");
}

// Display's texts carry the leading blank or sign column that these results lack.
TEST_F(FormatFixture, FormatRoutinesWriteNoLeadingBlank) {
    EXPECT_EQ(M.FormatFIX(1234.567), "1,234.57");
    EXPECT_EQ(M.FormatALL(2), "2.");
    EXPECT_EQ(M.FormatSCI(-1234.5678), "-1.234568E+03");
    EXPECT_EQ(M.FormatENG(12345.678), "12.3457E+03");
}

// ToString gives an explicit sign, at most sixteen significant digits with trailing zeros dropped,
// a point even with no fraction, and an exponent of at least two digits. It ignores the ',' and
// '.' separators set just above.
TEST_F(FormatFixture, ToStringKeeps16DigitsAndIsLocaleFree) {
    S.decSep = ",";
    S.thSep = ".";
    EXPECT_EQ(M.ToString(-1.5), "-1.5E+00");
    EXPECT_EQ(M.ToString(1234.5), "+1.2345E+03");
    EXPECT_EQ(M.ToString(2), "+2.E+00");
    EXPECT_EQ(M.ToString(0), "+0.E+00");
    EXPECT_EQ(M.ToString(1.0 / 3), "+3.333333333333333E-01");
    EXPECT_EQ(M.ToString(2.0 / 3), "+6.666666666666666E-01");
    EXPECT_EQ(M.ToString(1e-300), "+1.E-300");
    // Sixteen significant digits, the seventeenth rounded half away from
    // zero; the text reads back as the 16-digit number.
    const struct {
        double v;
        const char* text;
        // The number ReadNumber must give back. It differs from v where the 16-digit rounding
        // changed the value, as 0.1 + 0.2 reads back as 0.3.
        double back;
    } cases[] = {
        {0.1 + 0.2, "+3.E-01", 0.3},
        {123456789.98765432, "+1.234567899876543E+08", 123456789.9876543},
        {-1.15 * 100, "-1.15E+02", -115},  // -114.99999999999999
        {434.99999999999994, "+4.349999999999999E+02", 434.9999999999999},
        {1.0000000000000007, "+1.000000000000001E+00", 1.000000000000001},
        {-1e-310, "-1.E-310", -1e-310},
        // The largest doubles have no 16-digit text in range: all digits.
        {1.7976931348623157e308, "+1.7976931348623157E+308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        const std::string t = M.ToString(c.v);
        EXPECT_EQ(t, c.text);
        double back = 0;
        // Comparing with back rather than v checks that the text, not the original double, is what
        // survives.
        EXPECT_TRUE(Calculator::ReadNumber(t, back)) << t;
        EXPECT_EQ(back, c.back) << t;
    }
    // Infinity is written as a finite ten-digit overflow text.
    EXPECT_EQ(M.ToString(kInf), "+9.999999999E+99");
}

namespace {
// Swaps the classic facet's separators and groups by threes. Any code that read number punctuation
// from the global C++ locale would then print comma decimals.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
}  // namespace

// all renders every value in each mode with both separators, then the ToString texts, so the plain
// and localised vectors line up element by element.
TEST_F(FormatFixture, TextsDoNotDependOnTheProcessLocale) {
    const std::vector<double> values = {0, -1234.567, 2.675, 0.005, 1234567890, 12345678901,
                                        1e100, -1e-100, 1.0 / 3, 999999.9, 1234568.5};
    auto all = [&] {
        std::vector<std::string> texts;
        for (const char* mode : {"FIX", "SCI", "ENG", "ALL"})
            for (const char* sep : {".", ","}) {
                S.fixMode = mode;
                S.decSep = sep;
                S.thSep = S.decSep == "," ? "." : ",";
                for (double v : values) texts.push_back(M.Display(v));
            }
        for (double v : values) texts.push_back(M.ToString(v));
        return texts;
    };
    const std::vector<std::string> plain = all();

    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next setlocale call.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    // locale::global returns the previous global locale, which is kept so it can be restored after
    // the localised pass.
    const std::locale oldGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // A real comma-decimal C locale too, where the machine has one.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    const std::vector<std::string> localised = all();
    // Both locales are restored before comparing, the C locale from the saved name copy.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, oldC.c_str());

    EXPECT_EQ(plain, localised);
}
