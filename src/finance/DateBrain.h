#pragma once
#include <chrono>
#include <string>

namespace k7q {

class Core;

// One calendar date read from and written to a date number in the date
// format of the settings. Day numbers come from the civil calendar alone,
// so no time zone or summer time can shift them.
class DateBrain {
public:
    // Reads the date number; one that names no date from 15 October 1582 to
    // 31 December 9999 (0 included) sets the error report's flag and detail.
    DateBrain(Core& core, double dateNumber);

    double DateValue() const;
    // Days since 1 January 1970; "ACT" is the only basis.
    double DaysTotal(const std::string& basis = "ACT") const;
    // Moves the date by the whole days of `days`; returns the date text
    // ("12,25,2020 5"), or "" with the error report set when the result
    // leaves the calendar's range (the date then stays).
    std::string AddDays(double days);
    // Whole months; a day the target month lacks becomes its last day.
    void AddMonths(double months);
    // 30/360 days from earlier's date to this one.
    double DeltaDays360(const DateBrain& earlier) const;

    bool HasDate() const { return valid; }
    std::chrono::year_month_day Ymd() const { return date; }
    std::string DateText() const;

    static constexpr std::chrono::year_month_day kFirst{std::chrono::year{1582}, std::chrono::October,
                                                        std::chrono::day{15}};
    static constexpr std::chrono::year_month_day kLast{std::chrono::year{9999}, std::chrono::December,
                                                       std::chrono::day{31}};

private:
    enum class Order { MDY, DMY, YMD };
    Order Format() const;
    void Refuse(const char* detail);

    Core& C;
    std::chrono::year_month_day date{};
    bool valid = false;
};

} // namespace k7q
