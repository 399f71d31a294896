#pragma once
#include "engine/Calculator.h"
#include "engine/Global_Methods.h"
#include "engine/Global_Variables.h"
#include "engine/Outside.h"
#include "engine/Settings_Vars.h"
#include "face/CalcContainer.h"

namespace k7q {

// The one object that owns the calculator: settings, globals, engine state
// and the link to the outside. Every test starts from a fresh Core.
class Core {
public:
    explicit Core(Outside& outside);
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // A freshly started calculator: factory settings, empty memory, no
    // pending key, prefix, error or run, the calculator on. The constructor,
    // start-up, the key driver and the tests all start from here.
    void Reset();

    Outside& Out;
    Global_Variables Globals;
    Settings_Vars Settings;
    Global_Methods Methods;
    Calculator Calc;
    CalcContainer Face;
};

} // namespace k7q
