/*
 * Builds the settings dialog's sixteen popup rows once, on first use, and maps each current
 * setting to the item that shows it. Rows supplies every popup's items, and FillIndex indexes into
 * those lists. FillIndex turns flags, clamped numbers and texts from Settings_Vars into item
 * indexes. For the number format and the date format it goes through TextIndex, which first
 * replaces a text that is none of the items with the first item.
 */
#include "engine/SettingsPopups.h"

#include "engine/Settings_Vars.h"

namespace k7q::SettingsPopups {

namespace {

// Gives item texts for every whole number from..to inclusive, so Numbers(0, 9) yields "0" to "9";
// the list is empty when from > to.
std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

// Gives the position of the first item equal to text, or -1 when nothing matches.
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return -1;
}

// Text settings outside their items show, and become, the first item.
int TextIndex(std::string& setting, Popup p) {
    const auto& items = Rows()[p].items;
    int i = IndexOf(items, setting);
    if (i < 0) {
        // items.front() needs a non-empty list; the two rows passed here have fixed, non-empty
        // item lists.
        setting = items.front();
        i = 0;
    }
    return i;
}

}  // namespace

// The static table is built on the first call and the same rows are returned afterwards; the
// initializers must stay in Popup order because callers index the array by Popup.
const std::array<Row, kPopups>& Rows() {
    static const std::array<Row, kPopups> rows{{
        {"ppNumFormat", "lblNumFormat", "Number Format", Settings_Vars::FixModes(), 0,
         "Select the display number format"},
        {"ppNdecs", "lblNdecs", "Number of Decimals", Numbers(0, 9), 2, "Select the number of decimals to show"},
        {"ppDecSep", "lblDecSep", "Decimal Separator", {"Dot", "Comma"}, 0,
         "Select comma or period for decimal separation"},
        {"ppNdigits", "lblNdigits", "Number of Digits", Numbers(10, 16), 0,
         "Select the number of digits to show in the display"},
        {"ppDates", "lblDates", "Dates Format", Settings_Vars::DateFormats(), 0, "Select the date format"},
        {"ppClkSound", "lblClkSound", "Click Sound", {"ON", "OFF"}, 0, "Enable Key click feedback sound"},
        {"ppClkVol", "lblClkVol", "Click Volume", Numbers(0, 10), 10, "Set the Key click volume"},
        {"ppEffSound", "lblEffSound", "Sound Effects", {"ON", "OFF"}, 0, "Enable other feedback sound"},
        {"ppEffVol", "lblEffVol", "Effects Volume", Numbers(0, 10), 10, "Set other sound effects volume"},
        {"ppSpoken", "lblSpoken", "Spoken Feedback", {"ON", "OFF"}, 0, "Enable key function spoken feedback"},
        {"ppDspBrght", "lblDspBrght", "Display Brightness", Numbers(1, 9), 8, "Set the display brightness"},
        {"ppHighLight", "lblHighLight", "Highlight 'f' and 'g'", {"ON", "OFF"}, 0,
         "Enable \"f\" and \"g\" functions highlight"},
        {"ppInsPrgm", "lblInsPrgm", "Insert Program Line", {"Insert", "Replace"}, 0,
         "Behavior for entering new key codes In PRGM mode."},
        {"ppExecPrgm", "lblPrgmExec", "Program Execution", {"Normal", "Fast"}, 0, "Select Program execution speed."},
        {"ppClx", "lblClx", "CLX Key Function ", {"Delete Digit", "Clear Display"}, 0, "Select CLX key behavior"},
        {"ppOnKey", "lblOPT", "ON Key Function ", {"Calculator OFF", "Quit Application"}, 0,
         "Select ON key behavior"},
    }};
    return rows;
}

int FillIndex(Settings_Vars& s, Popup p) {
    // On the ON/OFF-style popups the true choice is listed first, so true gives 0; bFast and
    // bOnKeyQuit have their true item second.
    auto onOff = [](bool b) { return b ? 0 : 1; };
    switch (p) {
        case ppClkSound: return onOff(s.bClickSnd);
        // Volumes are kept at 0..100 and offered in tens: 73 gives item 7, and 150 clamps to 100
        // and gives item 10.
        case ppClkVol: return Settings_Vars::kVolume.Clamp(s.iClickVol) / Settings_Vars::kVolumeStep;
        case ppEffSound: return onOff(s.bEffSnd);
        case ppEffVol: return Settings_Vars::kVolume.Clamp(s.iEffVol) / Settings_Vars::kVolumeStep;
        case ppSpoken: return onOff(s.bSpeak);
        case ppNumFormat: return TextIndex(s.fixMode, p);
        case ppNdecs: return s.Decs();
        // Any separator other than "." shows as Comma.
        case ppDecSep: return s.decSep == "." ? 0 : 1;
        // Item 0 is "10", so nDigits 12 gives index 2.
        case ppNdigits: return s.Digits() - Settings_Vars::kDigits.lo;
        case ppDates: return TextIndex(s.fDate, p);
        // The items start at "1": brightness 9 gives item 8, and 0 gives -1.
        case ppDspBrght: return Settings_Vars::kBrightness.Clamp(s.iDspBrth) - 1;
        case ppHighLight: return onOff(s.bHilight);
        case ppInsPrgm: return onOff(s.bPrgIns);
        case ppExecPrgm: return s.bFast ? 1 : 0;
        case ppClx: return onOff(s.bDelDigit);
        case ppOnKey: return s.bOnKeyQuit ? 1 : 0;
        // kPopups only counts the popups; it falls out of the switch to -1.
        case kPopups: break;
    }
    return -1;
}

}  // namespace k7q::SettingsPopups
