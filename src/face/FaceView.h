#pragma once
#include <string>

#include "engine/Global_Variables.h"

namespace k7q {

class Core;
class Settings_Vars;

// What the face shows for the current engine state, computed without any
// drawing so it can be checked without a window.
struct FaceView {
    bool on = true;
    Rgb colour;               // display colour, also written to Globals.colorDsp
    bool lcd = true;          // LCD canvas shown (off, or the dark phase of a blink: hidden)
    bool undo = false;        // undo mark
    bool f = false;           // "F"
    bool g = false;           // "G"
    bool pending = false;     // "( )"
    bool odd = false;         // "C"
    bool prgm = false;        // "PRGM"
    bool fOverlay = false;    // keyboard with the f legends lit
    bool steady = false;      // RPN, BEGIN/END, date format and sequence labels shown
    std::string rpn;          // "RPN" or "ALG"
    std::string beg;          // "BEGIN" or "END"
    std::string mdy;          // date format
    std::string sequence;     // pending key-sequence text
    bool renderLine = false;  // draw Calc.dspLine (not while a program runs)
};

namespace FaceState {

// The display refresh's view of the state. Off: everything hidden, dim colour.
FaceView Compute(const Core& core);

// Keyboard picture files ("KxCxN" ...) a key's normal and lit pictures are cut from.
struct KeySheets {
    std::string normal;
    std::string lit;
    bool operator==(const KeySheets&) const = default;
};
KeySheets SheetsFor(int code, bool bDelDigit);

// Which of its two pictures a key paints for a pending prefix.
struct KeyLook {
    bool lit = false;         // paint the lit picture instead of the normal one
    bool litOver = false;     // paint the lit picture over the normal one (f key, f pending)
    bool operator==(const KeyLook&) const = default;
};
KeyLook LookFor(int code, const std::string& lastFn);

// Sound to play for a sound index under the current settings.
struct SoundChoice {
    bool play = false;
    int slot = 0;             // 0..6, 7 for the error sound
    const char* file = "";
    int volume = 0;           // 0..100
};
SoundChoice ChooseSound(int index, const Settings_Vars& settings);

} // namespace FaceState
} // namespace k7q
