/*
 * Turns a choice in one of the settings popups into the setting it names, and makes the calculator
 * show that setting at once; it also resets every setting to factory values. Apply checks the
 * popup and item index against Rows(), then writes either the item's text or a value derived from
 * its index into Core's Settings. It follows up with speech, a sound preview or a redraw, as each
 * setting needs. Defaults keeps the two panel flags across InitSettings and redraws without
 * speaking.
 */
#include "settings/SettingsChoices.h"

#include "engine/Core.h"

namespace k7q::SettingsChoices {

namespace {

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

void Apply(Core& c, Popup p, int index) {
    // An unknown popup or an item index outside its list returns with nothing changed.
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
            // The thousands separator is derived from the decimal separator, so the two are always
            // set together.
            s.thSep = Settings_Vars::ThSepFor(s.decSep);
            Redisplay(c);
            break;
        case ppNdigits:
            // Items count up from the smallest digit count, so item 3 gives kDigits.lo + 3.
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
            // Volume goes in steps of ten: item 5 gives 50.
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
            // bSpeak was just written, so this is heard only when speech was turned on.
            SpeakIfOn(c, "Spoken Feedback Enabled");
            break;
        case ppDspBrght:
            // Brightness counts from 1, so item 0 gives 1. The colour is recomputed from it before
            // the bezel repaints.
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
        // This case is already excluded by the range check above.
        case kPopups: break;
    }
}

void Defaults(Core& c) {
    Global_Variables& g = c.Globals;
    // The panels stay where they are: nothing lays the window out here.
    const bool tape = g.bWinTape, mem = g.bWinMem;
    // InitSettings resets the panel flags too, so the saved values are written back straight
    // after.
    c.Settings.InitSettings();
    g.bWinTape = tape;
    g.bWinMem = mem;
    // Key pictures, display colour, width and line follow the new settings now,
    // not at the next start or key.
    c.Out.UpdKeyImgs();
    // As in the ppDspBrght case, the colour follows the reset brightness before the repaint.
    g.colorDsp = Global_Variables::DisplayColour(c.Settings.iDspBrth);
    c.Out.RepaintBezel();
    Redisplay(c);
    c.Out.UpdateDisplay();
}

}  // namespace k7q::SettingsChoices
