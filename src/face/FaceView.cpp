/*
 * Turns engine state into plain view values with nothing drawn: the annunciators and display
 * colour, the keyboard pictures each key is cut from, whether a pending prefix lights a key, and
 * which sound file plays at what volume for a sound index.
 */
#include "face/FaceView.h"

#include "engine/Core.h"
#include "engine/LastFn.h"

namespace k7q::FaceState {

FaceView Compute(const Core& core) {
    const Global_Variables& G = core.Globals;
    const Settings_Vars& S = core.Settings;
    const Calculator& calc = core.Calc;
    FaceView v;
    // Off returns before the label fields are set, so undo, steady and the other flags keep their
    // false defaults and every label stays hidden.
    if (G.bOFF) {
        v.on = false;
        v.lcd = false;
        v.colour = Global_Variables::DisplayColour(0);  // off: the dimmest
        return v;
    }
    v.colour = Global_Variables::DisplayColour(Settings_Vars::kBrightness.Clamp(S.iDspBrth));
    v.lcd = core.Face.dspVisible;  // a running program blinks it
    v.steady = true;
    v.undo = calc.bUndo;
    v.f = calc.LastFn == lastfn::kF;
    v.g = calc.LastFn == lastfn::kG;
    v.fOverlay = v.f && S.bHilight;
    v.rpn = S.bALG ? "ALG" : "RPN";
    v.beg = calc.Fin.Begin ? "BEGIN" : "END";
    v.mdy = S.fDate;
    v.pending = calc.bPending;
    v.sequence = calc.lblSeq;
    v.odd = calc.Fin.Odd;
    v.prgm = calc.bPrgMode;
    v.renderLine = !calc.bPrgRun;
    return v;
}

KeySheets SheetsFor(int code, bool bDelDigit) {
    // Codes 35 and 30 take the delete-digit pictures only while bDelDigit is set; key 42 takes the
    // f picture as its lit one, every other key the g picture.
    if ((code == 35 || code == 30) && bDelDigit) return {"KxDxN", "KxDxG"};
    if (code == 42) return {"KxCxN", "KxCxF"};
    return {"KxCxN", "KxCxG"};
}

KeyLook LookFor(int code, const std::string& lastFn) {
    KeyLook look;
    // Key 42 paints its lit picture over the normal one while f is pending; every other key swaps
    // to its lit picture while g is pending.
    if (code == 42) look.litOver = lastFn == lastfn::kF;
    else look.lit = lastFn == lastfn::kG;
    return look;
}

SoundChoice ChooseSound(int index, const Settings_Vars& S) {
    static const char* const files[] = {"Click.wav", "ClickUp.wav", "Glass.wav", "RunStop.wav",
                                        "StaplerDown.wav", "Swift.wav", "TypeReturn.wav", "Error.wav"};
    auto volume = [](int v) { return Settings_Vars::kVolume.Clamp(v); };
    if (index == 0 || index == 1)
        return {S.bClickSnd, index, files[index], volume(S.iClickVol)};
    if (index >= 2 && index <= 6)
        return {S.bEffSnd, index, files[index], volume(S.iEffVol)};
    // Any index outside 0..6 plays the error sound at the effects volume, whatever the sound
    // switches say.
    return {true, 7, files[7], volume(S.iEffVol)};
}

} // namespace k7q::FaceState
