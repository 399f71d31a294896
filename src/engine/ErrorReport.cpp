#include "engine/Core.h"

namespace k7q {

void Global_Methods::PlaySound(int index) { C.Out.PlaySound(index); }

void Global_Methods::ShowErrorMessage() {
    Global_Variables& G = C.Globals;
    if (G.bPrint) C.Out.PrintKey("*" + G.errTitle + "*", "");
    if (C.Settings.bSpeak) C.Out.Speak(G.errTitle + "\n" + G.errMsg);
    C.Out.ShowErrorBox(G.errTitle, G.errMsg);
    G.bError = false;
}

} // namespace k7q
