#pragma once
#include <optional>
#include <string>

namespace k7q {

class Core;

// The display's context menu: Copy, Paste and Clear on X. Each command
// ends the key action (a refused paste changes nothing); the caller then
// refreshes the face.
namespace DisplayMenu {

// Number in locale-free text ("." decimal point, no grouping, optional
// exponent, surrounding blanks allowed). Infinity and NaN are no numbers.
std::optional<double> ParseLocaleFree(const std::string& text);

// Copy: the text for the clipboard (X, locale-free).
std::string Copy(Core& core);

// Paste of an already converted value; with no value it refuses with the
// error sound and changes nothing. Returns whether X was written.
bool Paste(Core& core, std::optional<double> value);

// Clear: the CLx routine, whatever the CLx key is set to.
void Clear(Core& core);

} // namespace DisplayMenu
} // namespace k7q
