/*
 * Converts the calculator's date numbers to calendar dates and back, in the digit order the date
 * setting picks, and runs the date keys on them. A DateBrain is built from one number. When the
 * number is refused, it sets the error flag and detail in the core's globals and holds no date.
 * Each key therefore checks the flag after every step and, on error, clears the pending prefix and
 * leaves the stack as it was. Day counts come from sys_days, so a difference of two counts is a
 * whole number of days.
 */
#include "finance/DateBrain.h"

#include <cmath>
#include <cstdio>

#include "engine/Core.h"
#include "engine/format_digits.h"

namespace k7q {

using namespace std::chrono;

namespace {

constexpr const char* kNoDate = "The date number names no calendar date";
constexpr const char* kOutOfRange = "Dates run from 1582-10-15 to 9999-12-31";

// Reads count ASCII digits as one decimal number, so "2020" gives 2020; there is no sign and no
// check of the characters.
int Field(const char* digits, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) v = v * 10 + (digits[i] - '0');
    return v;
}

bool InRange(const year_month_day& d) { return d >= DateBrain::kFirst && d <= DateBrain::kLast; }

}  // namespace

// Any setting but "D.MY" or "Y.MD" reads as month first, so "M.DY" and an unset setting both give
// MDY.
DateBrain::Order DateBrain::Format() const {
    const std::string& f = C.Settings.fDate;
    if (f == "D.MY") return Order::DMY;
    if (f == "Y.MD") return Order::YMD;
    return Order::MDY;
}

void DateBrain::Refuse(const char* detail) {
    C.Globals.bError = true;
    C.Globals.errMsg = detail;
}

DateBrain::DateBrain(Core& core, double dateNumber) : C(core) {
    // Negative numbers, the number 0 and anything not finite name no date.
    if (!std::isfinite(dateNumber) || dateNumber <= 0) {
        Refuse(kNoDate);
        return;
    }
    const Order order = Format();
    // YYYY.MMDD has four decimals, while MM.DDYYYY and DD.MMYYYY have six. Rounding to them makes
    // a double such as 12.2520199999 still yield the digits 12.252020.
    const int decs = order == Order::YMD ? 4 : 6;
    fmt::FixedDigits f;
    fmt::RoundFixed(dateNumber, decs, f);
    // Five integer digits already lie beyond every date there is.
    if (f.nInt > 5) {
        Refuse(order == Order::YMD ? kOutOfRange : kNoDate);
        return;
    }
    // In MDY, 12.25202 gives first 12, then 25 and 2020 from the decimals 252020.
    const int first = Field(f.d, f.nInt);
    const char* dec = f.d + f.nInt;
    const int second = Field(dec, 2);
    const int third = order == Order::YMD ? Field(dec + 2, 2) : Field(dec + 2, 4);
    int y = 0, m = 0, d = 0;
    switch (order) {
        case Order::MDY: m = first, d = second, y = third; break;
        case Order::DMY: d = first, m = second, y = third; break;
        case Order::YMD: y = first, m = second, d = third; break;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // The range test guards ok(): month and day hold unspecified values past 255, so a field such
    // as month 300 from a five-digit integer part could otherwise pass as a real month.
    if (m < 1 || m > 12 || d < 1 || d > 31 || !ymd.ok()) {
        Refuse(kNoDate);
        return;
    }
    if (!InRange(ymd)) {
        Refuse(kOutOfRange);
        return;
    }
    date = ymd;
    valid = true;
}

double DateBrain::DateValue() const {
    const double y = static_cast<int>(date.year());
    const double m = static_cast<unsigned>(date.month());
    const double d = static_cast<unsigned>(date.day());
    // One division of a whole number: the nearest double to the digits.
    switch (Format()) {
        case Order::DMY: return (d * 1e6 + m * 1e4 + y) / 1e6;
        case Order::YMD: return (y * 1e4 + m * 100 + d) / 1e4;
        case Order::MDY: break;
    }
    // 25 December 2020 in MDY gives 12252020 / 1e6 = 12.25202.
    return (m * 1e6 + d * 1e4 + y) / 1e6;
}

double DateBrain::DaysTotal(const std::string&) const {
    // The basis is ignored. Later minus earlier gives the actual days between two dates.
    return static_cast<double>(sys_days(date).time_since_epoch().count());
}

std::string DateBrain::DateText() const {
    const int y = static_cast<int>(date.year());
    const unsigned m = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    // ISO weekday, from 1 for Monday to 7 for Sunday; 25 December 2020 gives 5.
    const unsigned w = weekday(sys_days(date)).iso_encoding();
    char buf[40];
    switch (Format()) {
        case Order::DMY: std::snprintf(buf, sizeof buf, "%02u,%02u,%04d %u", d, m, y, w); break;
        case Order::YMD: std::snprintf(buf, sizeof buf, "%04d,%02u,%02u %u", y, m, d, w); break;
        case Order::MDY: std::snprintf(buf, sizeof buf, "%02u,%02u,%04d %u", m, d, y, w); break;
    }
    return buf;
}

std::string DateBrain::AddDays(double days) {
    // Truncated toward zero, so 2.9 moves two days and -2.9 moves back two. A NaN fails the test
    // below, and the bound keeps the cast to long in range.
    const double n = std::trunc(days);
    // The whole calendar spans fewer than four million days.
    if (!valid || !(std::fabs(n) < 4e6)) {
        // On refusal the stored date stays unchanged.
        Refuse(valid ? kOutOfRange : kNoDate);
        return {};
    }
    const year_month_day moved{sys_days(date) + std::chrono::days{static_cast<long>(n)}};
    if (!InRange(moved)) {
        Refuse(kOutOfRange);
        return {};
    }
    date = moved;
    return DateText();
}

void DateBrain::AddMonths(double months) {
    const double n = std::trunc(months);
    // Refused input returns with the date unchanged and no error set.
    if (!valid || !(std::fabs(n) < 120000)) return;
    year_month_day moved = date + std::chrono::months{static_cast<int>(n)};
    // 31 January plus one month is 31 February, which is not ok, so it becomes the last day of
    // February.
    if (!moved.ok()) moved = year_month_day_last{moved.year(), month_day_last{moved.month()}};
    date = moved;
}

double DateBrain::DeltaDays360(const DateBrain& earlier) const {
    const int y1 = static_cast<int>(earlier.date.year()), y2 = static_cast<int>(date.year());
    const int m1 = static_cast<int>(static_cast<unsigned>(earlier.date.month()));
    const int m2 = static_cast<int>(static_cast<unsigned>(date.month()));
    const int d1 = static_cast<int>(static_cast<unsigned>(earlier.date.day()));
    const int d2 = static_cast<int>(static_cast<unsigned>(date.day()));
    // With 30/360, a 31st counts as 30; the later date's 31st counts as 30 only when the earlier
    // day is 30 or 31. So 31 Jan to 31 Mar gives 60, and 15 Jan to 31 Mar gives 76.
    const int d1x = d1 == 31 ? 30 : d1;
    const int d2x = (d2 == 31 && d1 >= 30) ? 30 : d2;
    return 360.0 * (y2 - y1) + 30.0 * (m2 - m1) + (d2x - d1x);
}

// ---- Keys

namespace {

// A refused date leaves the stack and the number entry as they were, but no
// prefix pending for the next key.
void Refused(std::string& lastFn) { lastFn.clear(); }

}  // namespace

void Calculator::Key434() {
    PrintEntry();
    S.fDate = "D.MY";
    EndOfEditing();
    Print("Set [ DMY ] ", "DD.MMYYYY");
}

void Calculator::Key435() {
    PrintEntry();
    S.fDate = "M.DY";
    EndOfEditing();
    Print("Set [ MDY ] ", "MM.DDYYYY");
}

void Calculator::Key4316() {
    PrintEntry();
    G.errTitle = "ERROR: 'DATE' calculation";
    // In algebraic mode CalcPrevious runs first, and an error it sets stops the key as well.
    if (S.bALG) CalcPrevious(true);
    if (G.bError) return Refused(LastFn);
    // Stk[2] holds the start date and Stk[1] the days to add.
    DateBrain date(C, Stk[2]);
    if (G.bError) return Refused(LastFn);
    const std::string text = date.AddDays(Stk[1]);
    if (G.bError) return Refused(LastFn);
    // Outside algebraic mode the day count is also kept in Stk[0].
    if (!S.bALG) Stk[0] = Stk[1];
    // The moved date replaces the start date before the stack drops.
    Stk[2] = date.DateValue();
    DropStack();
    EndOfEditing();
    dspLine = text;
    Print("[ DATE ] =", text);
}

void Calculator::Key4326() {
    PrintEntry();
    G.errTitle = "ERROR: '∆DYS' calculation";
    if (S.bALG) CalcPrevious(true);
    if (G.bError) return Refused(LastFn);
    const DateBrain first(C, Stk[2]);
    if (G.bError) return Refused(LastFn);
    const DateBrain second(C, Stk[1]);
    if (G.bError) return Refused(LastFn);
    if (!S.bALG) Stk[0] = Stk[1];
    // Stk[1] gets the actual days from the first date to the second, and Stk[2] the 30/360 count.
    // Both are negative when the second date is earlier.
    Stk[1] = second.DaysTotal("ACT") - first.DaysTotal("ACT");
    Stk[2] = second.DeltaDays360(first);
    EndOfEditing();
    if (G.bPrint) Print("[ ∆DYS ]₃₆₀ =", M.Display(Stk[2]));
    PrintX("[ ∆DYS ]₃₆₅ =");
}

} // namespace k7q
