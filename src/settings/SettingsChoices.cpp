#include "settings/SettingsChoices.h"

#include "engine/Core.h"

namespace k7q::SettingsChoices {

namespace {

std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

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
        setting = items.front();
        i = 0;
    }
    return i;
}

void SpeakIfOn(Core& c, const std::string& text) {
    if (c.Settings.bSpeak) c.Out.Speak(text);
}

// The display line rebuilt under the new number settings and drawn. In
// program mode the line shows the program step, as every other redraw does.
void Redisplay(Core& c) {
    if (c.Calc.bPrgMode) c.Calc.DisplayPrg();
    else c.Calc.DisplayX();
    c.Out.DspNumber(c.Calc.dspLine);
}

}  // namespace

const std::array<Row, kPopups>& Rows() {
    static const std::array<Row, kPopups> rows{{
        {"ppNumFormat", "lblNumFormat", "Number Format", {"FIX", "SCI", "ENG", "ALL"}, 0,
         "Select the display number format"},
        {"ppNdecs", "lblNdecs", "Number of Decimals", Numbers(0, 9), 2, "Select the number of decimals to show"},
        {"ppDecSep", "lblDecSep", "Decimal Separator", {"Dot", "Comma"}, 0,
         "Select comma or period for decimal separation"},
        {"ppNdigits", "lblNdigits", "Number of Digits", Numbers(10, 16), 0,
         "Select the number of digits to show in the display"},
        {"ppDates", "lblDates", "Dates Format", {"M.DY", "D.MY", "Y.MD"}, 0, "Select the date format"},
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
    auto onOff = [](bool b) { return b ? 0 : 1; };
    switch (p) {
        case ppClkSound: return onOff(s.bClickSnd);
        case ppClkVol: return Settings_Vars::kVolume.Clamp(s.iClickVol) / 10;
        case ppEffSound: return onOff(s.bEffSnd);
        case ppEffVol: return Settings_Vars::kVolume.Clamp(s.iEffVol) / 10;
        case ppSpoken: return onOff(s.bSpeak);
        case ppNumFormat: return TextIndex(s.fixMode, p);
        case ppNdecs: return s.Decs();
        case ppDecSep: return s.decSep == "." ? 0 : 1;
        case ppNdigits: return s.Digits() - Settings_Vars::kDigits.lo;
        case ppDates: return TextIndex(s.fDate, p);
        case ppDspBrght: return Settings_Vars::kBrightness.Clamp(s.iDspBrth) - 1;
        case ppHighLight: return onOff(s.bHilight);
        case ppInsPrgm: return onOff(s.bPrgIns);
        case ppExecPrgm: return s.bFast ? 1 : 0;
        case ppClx: return onOff(s.bDelDigit);
        case ppOnKey: return s.bOnKeyQuit ? 1 : 0;
        case kPopups: break;
    }
    return -1;
}

void Apply(Core& c, Popup p, int index) {
    if (p < 0 || p >= kPopups) return;
    const auto& items = Rows()[p].items;
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    Settings_Vars& s = c.Settings;
    const std::string& text = items[index];
    switch (p) {
        case ppNumFormat:
            s.fixMode = text;
            SpeakIfOn(c, "Display format set to " + s.fixMode);
            Redisplay(c);
            break;
        case ppNdecs:
            s.nDecs = index;
            SpeakIfOn(c, "Number of decimals set to " + std::to_string(s.nDecs));
            Redisplay(c);
            break;
        case ppDecSep:
            s.decSep = index == 0 ? "." : ",";
            s.thSep = Settings_Vars::ThSepFor(s.decSep);
            Redisplay(c);
            break;
        case ppNdigits:
            s.nDigits = index + Settings_Vars::kDigits.lo;
            SpeakIfOn(c, "Number of digits set to " + std::to_string(s.nDigits));
            c.Out.RepaintBezel();  // the display window takes its new width first
            Redisplay(c);
            break;
        case ppDates:
            s.fDate = text;
            SpeakIfOn(c, "Dates format set to " + s.fDate);
            c.Out.UpdateDisplay();
            break;
        case ppClkSound:
            s.bClickSnd = index == 0;
            c.Methods.PlaySound(kSoundRelease);
            break;
        case ppClkVol:
            s.iClickVol = 10 * index;
            c.Methods.PlaySound(kSoundRelease);
            break;
        case ppEffSound:
            s.bEffSnd = index == 0;
            c.Methods.PlaySound(kSoundPreview);
            break;
        case ppEffVol:
            s.iEffVol = 10 * index;
            c.Methods.PlaySound(kSoundPreview);
            break;
        case ppSpoken:
            s.bSpeak = index == 0;
            SpeakIfOn(c, "Spoken Feedback Enabled");
            break;
        case ppDspBrght:
            s.iDspBrth = index + 1;
            c.Globals.colorDsp = Global_Variables::DisplayColour(s.iDspBrth);
            c.Out.RepaintBezel();
            break;
        case ppHighLight: s.bHilight = index == 0; break;
        case ppInsPrgm:
            s.bPrgIns = index == 0;
            SpeakIfOn(c, "Program Insert line mode");
            break;
        case ppExecPrgm:
            s.bFast = index == 1;
            SpeakIfOn(c, s.bFast ? "Program execution speed set to fast" : "Program execution speed set to normal");
            break;
        case ppClx:
            s.bDelDigit = index == 0;
            c.Out.UpdKeyImgs();
            c.Out.UpdateDisplay();
            break;
        case ppOnKey: s.bOnKeyQuit = index == 1; break;
        case kPopups: break;
    }
}

void Defaults(Core& c) {
    Global_Variables& g = c.Globals;
    // The panels stay where they are: nothing lays the window out here.
    const bool tape = g.bWinTape, mem = g.bWinMem;
    c.Settings.InitSettings();
    g.bWinTape = tape;
    g.bWinMem = mem;
    // Key pictures, display colour, width and line follow the new settings now,
    // not at the next start or key.
    c.Out.UpdKeyImgs();
    g.colorDsp = Global_Variables::DisplayColour(c.Settings.iDspBrth);
    c.Out.RepaintBezel();
    Redisplay(c);
    c.Out.UpdateDisplay();
}

}  // namespace k7q::SettingsChoices
