#include "face/DisplayMenu.h"

#include "engine/Core.h"

namespace k7q::DisplayMenu {

std::string Copy(Core& core) {
    std::string text = core.Methods.ToString(core.Calc.Stk[1]);
    core.Calc.EndOfEditing();
    return text;
}

bool Paste(Core& core, std::optional<double> value) {
    Calculator& calc = core.Calc;
    if (!value) {
        core.Methods.PlaySound(-1);
        return false;
    }
    // A paste during typing keeps the typed number: the entry ends first.
    if (calc.bEdit) calc.EndOfEditing();
    if (calc.bLift && !(core.Settings.bALG && calc.bPending)) calc.LiftStack();
    calc.Stk[1] = *value;
    if (core.Globals.bPrint) calc.Print("Paste", core.Methods.Display(calc.Stk[1]));
    calc.EndOfEditing();
    return true;
}

void Clear(Core& core) {
    core.Calc.Key35();
    core.Calc.EndOfEditing();
}

} // namespace k7q::DisplayMenu
