/*
 * Reads a number from locale-free text with std::from_chars, after trimming blanks and taking one
 * leading sign off by hand.
 */
#include <cctype>
#include <charconv>
#include <cmath>

#include "face/DisplayMenu.h"

namespace k7q::DisplayMenu {

std::optional<double> ParseLocaleFree(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) return std::nullopt;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    if (*first == '+' || *first == '-') ++first;  // from_chars takes no plus sign
    // A digit or a point must follow the sign, which keeps out words such as inf or nan and a
    // second sign.
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.')) return std::nullopt;
    const bool negative = text[b] == '-';
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // The whole trimmed text must be read and the value must be finite; an overflow shows up as an
    // error code.
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

} // namespace k7q::DisplayMenu
