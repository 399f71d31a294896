#pragma once
#include <string>

namespace k7q::regfile {

// The register number a key's argument text names: its value plus offset,
// truncated toward zero; an empty text is 0. False for a text that is no
// number (a program line loaded from a file may hold anything).
bool Number(const std::string& text, int offset, long long& n);

// The detail of a refused register number, the number in plain digits
// (or the text itself when it is no number).
std::string InvalidIndex(bool numeric, long long n, const std::string& text);

// n with at least two digits ("05").
std::string TwoDigits(long long n);

}  // namespace k7q::regfile
