/*
 * Maps PC character codes to key tooltip labels. A few control codes, space and DEL get names, and
 * printable codes 33 to 126 get their own character. Assignments turns a code-to-key-index map
 * into label pairs in ascending code order.
 */
#include "dispatch/HelpTags.h"

#include "face/CalcContainer.h"

namespace k7q::HelpTags {

std::optional<std::string> Label(int code) {
    switch (code) {
        case 8: return "\u2190";
        case 9: return "Tab";
        case 10: return "LF";
        case 12: return "FF";
        case 13: return "\u2B90";
        case 27: return "ESC";
        case 32: return "space";
        case 127: return "DEL";
        default: break;
    }
    if (code >= 33 && code <= 126) return std::string(1, static_cast<char>(code));
    return std::nullopt;
}

std::map<int, std::string> LabelTable() {
    std::map<int, std::string> table;
    for (int code = 0; code <= 127; ++code)
        if (auto label = Label(code)) table.emplace(code, *label);
    return table;
}

std::vector<std::pair<int, std::string>> Assignments(const std::map<int, int>& keyAsciiEquiv) {
    std::vector<std::pair<int, std::string>> out;
    // std::map walks codes in ascending order, so when two codes are bound to one index, the
    // higher code's pair comes last and its label wins.
    for (const auto& [code, index] : keyAsciiEquiv) {
        if (index < 0 || index >= CalcContainer::kKeys) continue;
        if (auto label = Label(code)) out.emplace_back(index, *label);
    }
    return out;
}

} // namespace k7q::HelpTags
