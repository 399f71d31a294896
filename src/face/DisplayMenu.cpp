/*
 * Carries out the display menu's Copy, Paste and Clear on X, the engine's Stk[1], and each one
 * ends with EndOfEditing so the command closes the key action as a key would.
 */
#include "face/DisplayMenu.h"

#include <cctype>

#include "engine/Core.h"

namespace k7q::DisplayMenu {

// Trims blanks at both ends with isspace, then leaves the reading to Calculator::ReadNumber; text
// of blanks alone reaches it as an empty string.
std::optional<double> ParseLocaleFree(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    double v = 0;
    if (!Calculator::ReadNumber(text.substr(b, e - b), v)) return std::nullopt;
    return v;
}

std::string Copy(Core& core) {
    std::string text = Global_Methods::ExactText(core.Calc.Stk[1]);
    core.Calc.EndOfEditing();
    return text;
}

bool Paste(Core& core, std::optional<double> value) {
    Calculator& calc = core.Calc;
    if (!value) {
        core.Methods.PlaySound(kSoundError);
        return false;
    }
    // A paste during typing keeps the typed number: the entry ends first.
    if (calc.bEdit) calc.EndOfEditing();
    // Lifts only when the stack is set to lift and no chain blocks it; otherwise the pasted value
    // overwrites X.
    if (calc.bLift && !calc.ChainBlocksLift()) calc.LiftStack();
    calc.Stk[1] = *value;
    calc.PrintX("Paste");
    calc.EndOfEditing();
    return true;
}

void Clear(Core& core) {
    core.Calc.Key35();
    core.Calc.EndOfEditing();
}

} // namespace k7q::DisplayMenu
