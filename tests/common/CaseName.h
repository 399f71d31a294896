#pragma once
// A row's own words as the name of a parameterised test: letters and digits
// kept, everything else an underscore.
#include <cctype>
#include <string>

namespace k7q::testing {

inline std::string CaseName(const std::string& words) {
    std::string name;
    for (const char c : words) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace k7q::testing
