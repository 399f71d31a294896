// Dates and day counts. Reference values come from Python's datetime
// (proleptic Gregorian calendar) and an independent 30/360 count.
#include <cstdlib>
#include <ctime>
#include <string>

#include "dispatch/DispatchFixture.h"
#include "finance/DateBrain.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;

namespace {

// Fixture for the date keys. Stack() writes the five-slot stack with slot 0 preset to 9, X in slot
// 1 and Y in slot 2; the ALG test below treats slot 0 as last X.
struct DateTest : k7q::testing::CoreFixture {
    // Z and T default to 3 and 4, and the expected stacks in the checks below are built from those
    // two values.
    void Stack(double x, double y, double z = 3, double t = 4) { calc.Stk = {9, x, y, z, t}; }
};

// Y date, X days -> X new date and the display's date text.
struct AddCase {
    const char* fmt;
    double date;
    double days;
    double moved;
    const char* text;
};
const AddCase kAddDays[] = {
    // Worked examples
    {"M.DY", 12.252020, 7, 1.012021, "01,01,2021 5"},
    {"D.MY", 25.122020, -25, 30.112020, "30,11,2020 1"},
    {"Y.MD", 2020.0229, 1, 2020.0301, "2020,03,01 7"},
    {"M.DY", 12.252020, 2.9, 12.272020, "12,27,2020 7"},
    {"M.DY", 12.252020, -2.9, 12.232020, "12,23,2020 3"},
    // The ends of the calendar and the century leap rules
    {"M.DY", 10.151582, 0, 10.151582, "10,15,1582 5"},
    {"D.MY", 15.101582, 3074323, 31.129999, "31,12,9999 5"},
    {"Y.MD", 9999.1231, -3074323, 1582.1015, "1582,10,15 5"},
    {"M.DY", 2.281600, 1, 2.291600, "02,29,1600 2"},
    {"D.MY", 28.021700, 1, 1.031700, "01,03,1700 1"},
    {"Y.MD", 1900.0228, 1, 1900.0301, "1900,03,01 4"},
    {"M.DY", 2.282000, 1, 2.292000, "02,29,2000 2"},
    {"D.MY", 28.022100, 1, 1.032100, "01,03,2100 1"},
    {"Y.MD", 1970.0101, -1, 1969.1231, "1969,12,31 3"},
    {"M.DY", 2.292024, 365, 2.282025, "02,28,2025 5"},
    {"D.MY", 30.129999, 1, 31.129999, "31,12,9999 5"},
    // Random dates over the whole range
    {"Y.MD", 6899.1013, -942, 6897.0315, "6897,03,15 5"},
    {"M.DY", 6.154650, -539366, 9.203173, "09,20,3173 4"},
    {"D.MY", 27.053720, 2057300, 5.029353, "05,02,9353 1"},
    {"Y.MD", 1656.0906, 118, 1657.0102, "1657,01,02 2"},
    {"M.DY", 12.276907, 591301, 11.308526, "11,30,8526 6"},
    {"D.MY", 31.102510, 1062037, 4.085418, "04,08,5418 2"},
    {"Y.MD", 7947.1025, 1735, 7952.0725, "7952,07,25 5"},
    {"M.DY", 6.012052, 2882730, 1.249945, "01,24,9945 3"},
    {"D.MY", 21.045935, -879149, 10.043528, "10,04,3528 2"},
    {"Y.MD", 9661.0413, 3792, 9671.0831, "9671,08,31 1"},
    {"M.DY", 2.279909, -1268687, 8.116435, "08,11,6435 6"},
    {"D.MY", 8.073387, 47274, 13.123516, "13,12,3516 3"},
};

// Y first date, X second date -> X actual days, Y 30/360 days.
struct DeltaCase {
    const char* fmt;
    double first;
    double second;
    double actual;
    double d360;
};
// 30/360 worked numbers: from 2.28 to 3.31 the start day 28 is kept, so 30 + (31 − 28) = 33. From
// 12.31 to 1.31 both days 31 become 30, giving 30. In reverse, 3.31 becomes 3.30, and −30 + (28 −
// 30) = −32.
const DeltaCase kDeltaDays[] = {
    // Worked examples
    {"M.DY", 2.282021, 3.312021, 31, 33},
    {"M.DY", 12.312020, 1.312021, 31, 30},
    {"M.DY", 1.012020, 3.012020, 60, 60},
    {"M.DY", 3.312021, 2.282021, -31, -32},
    // Day-31 rules, leap years, the ends of the calendar
    {"M.DY", 10.151582, 12.319999, 3074323, 3030196},
    {"D.MY", 31.129999, 15.101582, -3074323, -3030195},
    {"Y.MD", 2020.0229, 2020.0331, 31, 32},
    {"M.DY", 1.312021, 3.312021, 59, 60},
    {"D.MY", 30.012021, 31.032021, 60, 60},
    {"Y.MD", 2021.0129, 2021.0331, 61, 62},
    {"M.DY", 1.011900, 1.012000, 36524, 36000},
    // Random dates over the whole range
    {"D.MY", 11.014316, 14.042172, -782985, -771747},
    {"Y.MD", 2856.1111, 3103.0707, 90086, 88796},
    {"M.DY", 8.017396, 1.158363, 352990, 347924},
    {"D.MY", 7.012310, 28.079488, 2621914, 2584281},
    {"Y.MD", 5988.0823, 2750.0427, -1182774, -1165796},
    {"M.DY", 7.254926, 6.213936, -361624, -356434},
    {"D.MY", 14.069325, 28.074158, -1887164, -1860076},
    {"Y.MD", 9916.0709, 6426.0123, -1274863, -1256566},
    {"M.DY", 1.152590, 11.074645, 750869, 740092},
    {"D.MY", 31.013993, 13.076136, 782878, 771643},
    {"Y.MD", 4811.1019, 5506.0411, 253652, 250012},
    {"M.DY", 10.252078, 7.293873, 655522, 646114},
};

// DATE takes Y as the date and X as the days. The expected stack {days, moved, 3, 4, 4} shows that
// last X gets the days, the stack drops and T is copied down.
void CheckAddDays(DateTest& t) {
    for (const AddCase& c : kAddDays) {
        SCOPED_TRACE(std::string(c.fmt) + " " + std::to_string(c.date) + " + " + std::to_string(c.days));
        // The format is set before Stack because the same number reads as a different date under
        // each format.
        t.S.fDate = c.fmt;
        t.Stack(c.days, c.date);
        t.calc.Key4316();
        ASSERT_FALSE(t.G.bError) << t.G.errMsg;
        EXPECT_EQ(t.calc.Stk, (std::array<double, 5>{c.days, c.moved, 3, 4, 4}));
        EXPECT_EQ(t.calc.dspLine, c.text);
    }
}

// ∆DYS leaves actual days in X and 30/360 days in Y. Z and T keep 3 and 4 and last X gets the
// second date, so two operands give two results with no drop.
void CheckDeltaDays(DateTest& t) {
    for (const DeltaCase& c : kDeltaDays) {
        SCOPED_TRACE(std::string(c.fmt) + " " + std::to_string(c.first) + " to " + std::to_string(c.second));
        t.S.fDate = c.fmt;
        t.Stack(c.second, c.first);
        t.calc.Key4326();
        ASSERT_FALSE(t.G.bError) << t.G.errMsg;
        EXPECT_EQ(t.calc.Stk, (std::array<double, 5>{c.second, c.actual, c.d360, 3, 4}));
    }
}

TEST_F(DateTest, DateMovesByWholeDaysAndShowsTheWeekday) { CheckAddDays(*this); }

TEST_F(DateTest, DeltaDaysCountsActualAnd360Days) { CheckDeltaDays(*this); }

// Day numbers come from the calendar alone: the farthest zones from UTC, one
// of them with a half-hour offset and summer time, change nothing.
TEST_F(DateTest, ResultsDoNotDependOnTheTimeZone) {
    // The old TZ value is saved so the test can restore or unset it at the end, leaving other
    // tests in their original zone.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const char* zone : {"Pacific/Kiritimati", "America/St_Johns"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // tzset makes the C time functions use the new TZ value at once.
        tzset();
        CheckAddDays(*this);
        CheckDeltaDays(*this);
        // Across the summer-time changes of 2020 (8 March, 1 November)
        S.fDate = "M.DY";
        // 3.07.2020 to 11.02.2020 is 240 days, crossing both summer-time changes of that year.
        Stack(11.022020, 3.072020);
        calc.Key4326();
        EXPECT_EQ(calc.Stk[1], 240);
        // One day after 3.07.2020 is Sunday 8 March, the day of the change itself, shown with
        // weekday 7.
        Stack(1, 3.072020);
        calc.Key4316();
        EXPECT_EQ(calc.dspLine, "03,08,2020 7");
    }
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Each number must come back from DateValue bit for bit. Numbers that name no date in the current
// format, such as 12.252020 read as D.MY with month 25, are skipped. bError is reset first so a
// refusal of the previous number does not skip this one.
TEST_F(DateTest, DateValueIsTheNearestDoubleToItsDigits) {
    for (const char* fmt : {"M.DY", "D.MY", "Y.MD"}) {
        S.fDate = fmt;
        for (double n : {12.252020, 25.122020, 2020.1225, 1.012021, 9999.1231, 10.151582}) {
            G.bError = false;
            const DateBrain d(core, n);
            if (G.bError) continue;
            EXPECT_EQ(d.DateValue(), n) << fmt;
        }
    }
}

// A move that lands past the end of a short month ends on its last day, and the cut day does not
// come back: 8.31 minus 6 months gives 2.28, then minus 6 more gives 8.28. −6.9 acts as −6, so
// 8.31.2020 lands on leap day 2.29.2020.
TEST_F(DateTest, MonthStepsEndOnTheLastDayOfAShortMonth) {
    S.fDate = "M.DY";
    DateBrain d(core, 8.312021);
    d.AddMonths(-6);
    EXPECT_EQ(d.DateValue(), 2.282021);
    d.AddMonths(-6);
    EXPECT_EQ(d.DateValue(), 8.282020);
    DateBrain leap(core, 8.312020);
    leap.AddMonths(-6.9);
    EXPECT_EQ(leap.DateValue(), 2.292020);
    leap.AddMonths(12);
    EXPECT_EQ(leap.DateValue(), 2.282021);
    DateBrain year(core, 1.312021);
    year.AddMonths(13);
    EXPECT_EQ(year.DateValue(), 2.282022);
}

// The pending chain 5 + 2 is finished to 7 before DATE reads X, so 12.252020 moves 7 days.
TEST_F(DateTest, DateStackInAlgebraicModeAfterTheChain) {
    S.bALG = true;
    // 12.252020, then a chain 5 + 2 in X: DATE finishes it and moves 7 days.
    calc.Stk = {0, 2, 12.252020, 3, 4};
    calc.OpStack = {"5", "+"};
    calc.bPending = true;
    calc.Key4316();
    ASSERT_FALSE(G.bError);
    EXPECT_EQ(calc.Stk[1], 1.012021);
    EXPECT_EQ(calc.Stk[0], 0);  // last X is not touched in ALG
    EXPECT_FALSE(calc.bPending);
}

// Both keys run through one member-pointer loop. The chain 5 ÷ 0 fails first, so neither key
// touches the stack and the error title is the division one.
TEST_F(DateTest, AFailingChainStopsDateAndDeltaDays) {
    S.bALG = true;
    for (auto key : {&Calculator::Key4316, &Calculator::Key4326}) {
        calc.Stk = {0, 0, 12.252020, 3, 4};
        calc.OpStack = {"5", "÷"};
        calc.bPending = true;
        (calc.*key)();
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(G.errTitle, "ERROR: Division Operation");
        EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 0, 12.252020, 3, 4}));
        G.bError = false;
    }
}

// Date numbers that name no date, under every format.
struct BadDate {
    const char* fmt;
    double number;
    const char* detail;
};
// kNoDate is for fields that form no date. kRange is for a real month and day whose date falls
// outside the calendar, as year 0 in 12.25 or 0.0101.
constexpr const char* kNoDate = "The date number names no calendar date";
constexpr const char* kRange = "Dates run from 1582-10-15 to 9999-12-31";
const BadDate kBadDates[] = {
    {"M.DY", 0, kNoDate},          {"M.DY", 13.012020, kNoDate},   {"M.DY", 2.302020, kNoDate},
    {"M.DY", 2.292021, kNoDate},   {"M.DY", 1.002020, kNoDate},    {"M.DY", 4.312020, kNoDate},
    {"M.DY", -12.252020, kNoDate}, {"M.DY", 0.252020, kNoDate},    {"M.DY", 12.25, kRange},
    {"M.DY", 10.141582, kRange},   {"M.DY", 1.011000, kRange},     {"M.DY", 123456.0, kNoDate},
    {"D.MY", 30.022020, kNoDate},  {"D.MY", 12.132020, kNoDate},   {"D.MY", 0.122020, kNoDate},
    {"D.MY", 32.012020, kNoDate},  {"D.MY", 14.101582, kRange},    {"Y.MD", 2020.1301, kNoDate},
    {"Y.MD", 2021.0229, kNoDate},  {"Y.MD", 2020.01, kNoDate},     {"Y.MD", 1582.1014, kRange},
    {"Y.MD", 10000.0101, kRange},  {"Y.MD", 1e99, kRange},         {"Y.MD", 0.0101, kRange},
};

// A refused number sets bError and errMsg, and leaves the DateBrain with no date.
TEST_F(DateTest, DateNumbersThatNameNoDateAreRefused) {
    for (const BadDate& b : kBadDates) {
        SCOPED_TRACE(std::string(b.fmt) + " " + std::to_string(b.number));
        S.fDate = b.fmt;
        G.bError = false;
        const DateBrain d(core, b.number);
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(G.errMsg, b.detail);
        EXPECT_FALSE(d.HasDate());
    }
}

// typed spells the X keystrokes. Key48 is the point, Key26 EEX, Key16 CHS and Key0_9 a digit.
// "3074323-" takes 12.252020 back to before 1582, hence kRange.
TEST_F(DateTest, RefusedDatesChangeNothingAndKeepTheEntry) {
    struct Case {
        void (Calculator::*key)();
        double y;
        const char* typed;  // X as typed: digits, "." , "E" for EEX, "-" for CHS at the end
        const char* title;
        const char* detail;
    };
    const Case cases[] = {
        {&Calculator::Key4316, 2.302020, "5", "ERROR: 'DATE' calculation", kNoDate},
        {&Calculator::Key4316, 12.252020, "3074323-", "ERROR: 'DATE' calculation", kRange},
        {&Calculator::Key4316, 12.312020, "1E99", "ERROR: 'DATE' calculation", kRange},
        {&Calculator::Key4326, 0, "5.012020", "ERROR: '∆DYS' calculation", kNoDate},
        {&Calculator::Key4326, 5.012020, "13.01202", "ERROR: '∆DYS' calculation", kNoDate},
    };
    G.bPrint = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        out.tape.clear();
        calc.Stk = {9, c.y, 2, 3, 4};
        // With bLift set, the first typed digit pushes Y up instead of overwriting it.
        calc.bLift = true;
        for (const char* p = c.typed; *p; ++p) {
            if (*p == '.') calc.Key48();
            else if (*p == 'E') calc.Key26();
            else if (*p == '-') calc.Key16();
            else calc.Key0_9(*p - '0');
        }
        // The entry must still be open, so the check below shows that a refusal neither closes it
        // nor lifts the stack.
        ASSERT_TRUE(calc.bEdit);
        const auto before = calc.Stk;
        (calc.*c.key)();
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(G.errTitle, c.title);
        EXPECT_EQ(G.errMsg, c.detail);
        EXPECT_EQ(calc.Stk, before);
        EXPECT_TRUE(calc.bEdit);
        // The refused key adds no tape line. EndOfEditing closes the entry so the next case starts
        // clean.
        EXPECT_EQ(out.tape.size(), 1u);  // only the typed number
        G.bError = false;
        calc.EndOfEditing();
    }
}

// Key434 and Key435 switch the date format to D.MY and M.DY and print one tape line each, leaving
// every stack value as it was.
TEST_F(DateTest, DateFormatKeysSwitchReadingOnly) {
    G.bPrint = true;
    calc.Stk = {1, 12.252020, 2, 3, 4};
    calc.Key434();
    EXPECT_EQ(S.fDate, "D.MY");
    calc.Key435();
    EXPECT_EQ(S.fDate, "M.DY");
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{1, 12.252020, 2, 3, 4}));
    ASSERT_EQ(out.tape.size(), 2u);
    EXPECT_EQ(out.tape[0], (std::pair<std::string, std::string>{"Set [ DMY ] ", "DD.MMYYYY"}));
    EXPECT_EQ(out.tape[1], (std::pair<std::string, std::string>{"Set [ MDY ] ", "MM.DDYYYY"}));
}

// The typed 7 prints its own line. ∆DYS prints two lines, the 30/360 count first, then the actual
// count.
TEST_F(DateTest, TapeLinesOfDateAndDeltaDays) {
    G.bPrint = true;
    calc.Stk = {0, 12.252020, 0, 0, 0};
    calc.bLift = true;
    calc.Key0_9(7);
    calc.Key4316();
    calc.Stk = {0, 3.312021, 2.282021, 0, 0};
    calc.Key4326();
    using Line = std::pair<std::string, std::string>;
    EXPECT_EQ(out.tape, (std::vector<Line>{{"", " 7.00"},
                                           {"[ DATE ] =", "01,01,2021 5"},
                                           {"[ ∆DYS ]₃₆₀ =", " 33.00"},
                                           {"[ ∆DYS ]₃₆₅ =", " 31.00"}}));
}

// Through the keyboard: a refused date shows its report once, after the key.
TEST_F(DispatchTest, ARefusedDateIsShownOnceAndTheStackStays) {
    calc.Stk = {0, 0, 0, 0, 0};
    // The keys type 2.302020, enter it, type 5 and press g DATE, where 43 is g as in the cash-flow
    // keys. The date names no day, so the stack stays with 5 over 2.30202.
    Keys({2, 48, 3, 0, 2, 0, 2, 0, 36, 5, 43, 16});
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{0, 5, 2.30202, 0, 0}));
    int shown = 0;
    for (const auto& c : out.calls) shown += c == "error ERROR: 'DATE' calculation|The date number names no calendar date";
    EXPECT_EQ(shown, 1);
    // The refusal also clears the g prefix, so the next key is read on its own.
    EXPECT_EQ(calc.LastFn, "");  // no g left pending
    Keys({35, 7, 43, 16});
    EXPECT_EQ(calc.Stk[1], 7);  // still refused, nothing moved
    Keys({35, 43, 5});
    EXPECT_EQ(S.fDate, "M.DY");
    // After the format is set to M.DY, 12.252020 plus 7 succeeds and gives 1.012021.
    Keys({35, 1, 2, 48, 2, 5, 2, 0, 2, 0, 36, 7, 43, 16});
    EXPECT_EQ(calc.Stk[1], 1.012021);
    EXPECT_EQ(calc.dspLine, "01,01,2021 5");
    // Switching to D.MY keeps the result but redraws the display in the new order, so the line
    // begins " 1.01 ".
    Keys({43, 4});
    EXPECT_EQ(S.fDate, "D.MY");
    EXPECT_EQ(calc.dspLine.rfind(" 1.01 ", 0), 0u);
}

}  // namespace
