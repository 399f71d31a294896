#pragma once
#include <array>

#include "engine/SettingsPopups.h"

namespace k7q {

class Core;

// The settings dialog's sixteen popup menus apart from any window system:
// what a choice writes and how the calculator shows it at once. Their items
// and the item that shows each setting are in SettingsPopups.
namespace SettingsChoices {

using namespace SettingsPopups;

// The order in which the dialog fills its popups from the settings.
constexpr std::array<Popup, kPopups> kFillOrder{
    ppClkSound, ppClkVol, ppEffSound, ppEffVol, ppSpoken, ppNumFormat, ppNdecs, ppDecSep,
    ppNdigits, ppDates, ppDspBrght, ppHighLight, ppInsPrgm, ppExecPrgm, ppClx, ppOnKey};

// A choice made by the user: writes its setting, then speaks, plays, or
// redraws the face as the choice needs. An index outside the items does nothing.
void Apply(Core& core, Popup p, int index);

// "Defaults": factory settings (the panels stay as they are) and the face
// redrawn under them, silently.
void Defaults(Core& core);

} // namespace SettingsChoices
} // namespace k7q
