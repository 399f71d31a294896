#pragma once
#include <array>
#include <string>
#include <vector>

namespace k7q {

class Settings_Vars;

// The settings as the settings dialog shows them: its sixteen popup menus
// with their labels and items, and the item that shows each setting. Kept
// with the settings model so that whatever reports a setting names it and
// its values as the dialog does.
namespace SettingsPopups {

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

// The item that shows a setting (-1: none, for a brightness of 0). A number
// or date format that is none of the items is first set to the first item.
int FillIndex(Settings_Vars& s, Popup p);

} // namespace SettingsPopups
} // namespace k7q
