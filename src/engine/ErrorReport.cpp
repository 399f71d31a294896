#include "engine/Core.h"

namespace k7q {

void Global_Methods::PlaySound(int index) { C.Out.PlaySound(index); }

void Global_Methods::ShowErrorMessage() {
    Global_Variables& G = C.Globals;
    // The flag goes down before the box opens: anything that sets it while
    // the box waits (a run started by the key) is a report of its own.
    G.bError = false;
    ShowErrorMessage(std::string(G.errTitle), std::string(G.errMsg));
}

void Global_Methods::ShowErrorMessage(const std::string& title, const std::string& detail) {
    if (C.Globals.bPrint) C.Out.PrintKey("*" + title + "*", "");
    if (C.Settings.bSpeak) C.Out.Speak(title + "\n" + detail);
    C.Out.ShowErrorBox(title, detail);
}

} // namespace k7q
