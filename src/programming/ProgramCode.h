#pragma once
#include <string>
#include <vector>

namespace k7q {

// Helpers over the program-code text ("43|33|012"). Program lines may come
// from files in any shape, so none of these assumes a well-formed code.
namespace prgcode {

// What the display shows while a program runs.
inline constexpr const char* kRunningText = "  RUNNIN9  ";

// Fields of a code split at "|" ("a|" gives two fields, the second empty).
std::vector<std::string> Split(const std::string& code);

// The number a field's text starts with (sign, digits, decimals, exponent),
// 0 when it starts with none, truncated toward zero and kept far inside
// the integer range.
long long FieldNumber(const std::string& text);

// Whether a field's text starts with a number at all ("12", "-3", ".5").
bool HasNumber(const std::string& text);

// A field's number as a program line; anything outside 000-999 comes back
// as -1 or 1000, so it stays out of range without overflowing an int.
int LineNumber(const std::string& text);

// Number of characters (UTF-8 code points) of a text.
std::size_t CharCount(const std::string& text);

// n with at least three digits ("007", "1000").
std::string ThreeDigits(long long n);

}  // namespace prgcode
}  // namespace k7q
