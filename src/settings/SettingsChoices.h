#pragma once
#include <array>
#include <string>
#include <vector>

namespace k7q {

class Core;
class Settings_Vars;

// The settings dialog's sixteen popup menus apart from any window system:
// their items, the index that shows each setting, and what a choice writes
// and how the calculator shows it at once.
namespace SettingsChoices {

enum Popup {
    ppNumFormat, ppNdecs, ppDecSep, ppNdigits, ppDates,
    ppClkSound, ppClkVol, ppEffSound, ppEffVol, ppSpoken,
    ppDspBrght, ppHighLight,
    ppInsPrgm, ppExecPrgm, ppClx, ppOnKey,
    kPopups
};

struct Row {
    const char* name;       // the popup's name
    const char* labelName;  // its label's name
    const char* label;      // the label's text
    std::vector<std::string> items;
    int design;             // selection as built
    const char* tip;        // the popup's tooltip
};

// The title of the dialog's key-equivalents editor.
inline constexpr const char* kKeyboardTitle = "Keyboard Shortcuts";

// Every popup, indexed by Popup.
const std::array<Row, kPopups>& Rows();

// The order in which the dialog fills its popups from the settings.
constexpr std::array<Popup, kPopups> kFillOrder{
    ppClkSound, ppClkVol, ppEffSound, ppEffVol, ppSpoken, ppNumFormat, ppNdecs, ppDecSep,
    ppNdigits, ppDates, ppDspBrght, ppHighLight, ppInsPrgm, ppExecPrgm, ppClx, ppOnKey};

// The item that shows a setting (-1: none, for a brightness of 0). A number
// or date format that is none of the items is first set to the first item.
int FillIndex(Settings_Vars& s, Popup p);

// A choice made by the user: writes its setting, then speaks, plays, or
// redraws the face as the choice needs. An index outside the items does nothing.
void Apply(Core& core, Popup p, int index);

// "Defaults": factory settings (the panels stay as they are) and the face
// redrawn under them, silently.
void Defaults(Core& core);

} // namespace SettingsChoices
} // namespace k7q
