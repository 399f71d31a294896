/*
 * Reads the bar-separated fields of program-code text: it splits a code, reads a field's leading
 * number with a hand-made scan so only plain decimal forms count, bounds that number as a program
 * line, counts UTF-8 characters and pads numbers to three digits. FieldNumber builds a locale-free
 * decimal string and converts it with from_chars; LineNumber sits on top of it.
 */
#include "programming/ProgramCode.h"

#include <cmath>
#include <charconv>
#include <string>

namespace k7q::prgcode {

// Each bar ends a field and whatever follows the last bar is the final field, so "" gives one
// empty field and "43|33|012" gives three.
std::vector<std::string> Split(const std::string& code) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = code.find('|', start);
        if (bar == std::string::npos) {
            fields.push_back(code.substr(start));
            return fields;
        }
        fields.push_back(code.substr(start, bar - start));
        start = bar + 1;
    }
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

long long FieldNumber(const std::string& text) {
    // Collect the leading number by hand: a plain conversion would also take
    // "inf", "nan" or hexadecimal.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string mantissa;
    while (i < text.size() && IsDigit(text[i])) mantissa += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += '.';
        while (i < text.size() && IsDigit(text[i])) mantissa += text[i++];
    }
    if (mantissa.empty() || mantissa == ".") return 0;
    int exponent = 0;
    // The exponent is read only when at least one character follows the 'e' and it (after an
    // optional sign) is a digit; otherwise the exponent stays 0, so "12e" and "3ex" read as 12 and
    // 3.
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNeg = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNeg = text[j++] == '-';
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                // Further digits are still consumed but not added, so a long exponent cannot
                // overflow the int.
                if (exponent < 10000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (expNeg) exponent = -exponent;
        }
    }
    const std::string number = mantissa + "e" + std::to_string(exponent);
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);  // locale-free
    (void)end;
    // A positive exponent out of range becomes 1e300, which the limit below cuts to 1e15; a
    // negative one gives 0.
    if (ec == std::errc::result_out_of_range) value = exponent > 0 ? 1e300 : 0.0;
    constexpr double kLimit = 1e15;
    if (!(value < kLimit)) value = kLimit;
    // Truncation is toward zero: "-7.9" reads 7.9, becomes 7, then -7.
    value = std::trunc(value);
    return static_cast<long long>(negative ? -value : value);
}

bool HasNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    return i < text.size() && IsDigit(text[i]);
}

int LineNumber(const std::string& text) {
    long long n = FieldNumber(text);
    return n < 0 ? -1 : (n > 999 ? 1000 : static_cast<int>(n));
}

std::size_t CharCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string ThreeDigits(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    // For -5 the digits "5" become "005", returned as "-005".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}

}  // namespace k7q::prgcode
