#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace k7q {

// Tooltips of the face keys: the label of the PC key bound to each.
namespace HelpTags {

// Label of a PC character code, or none for codes without one.
std::optional<std::string> Label(int code);

// The 102 labelled codes and their labels.
std::map<int, std::string> LabelTable();

// (key index, label) pairs to apply in order for a key-equivalents table,
// so a key bound to several codes ends with the label of the last one.
// Bindings to an index outside 0..38 and codes without a label are skipped.
std::vector<std::pair<int, std::string>> Assignments(const std::map<int, int>& keyAsciiEquiv);

} // namespace HelpTags
} // namespace k7q
