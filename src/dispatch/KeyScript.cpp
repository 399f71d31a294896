/*
 * Drives the calculator from text commands. Run splits a line into words and dispatches reset,
 * set, save/open or tape, and treats anything else as key codes. Each command prints exactly one
 * state line or one error line. Key codes are turned into face indexes and pressed and released
 * through the face. After each release, LetProgramRun ticks the run and pause timers that the
 * ScriptOutside callbacks switch on and off. Errors the calculator reports come back through
 * NoteError into lastError, which Run clears at the start of each command and StateLine prints.
 */
#include "dispatch/KeyScript.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <sstream>
#include <vector>

#include "engine/Core.h"
#include "memfiles/MemoryFile.h"

namespace k7q {

namespace {

// Whitespace-separated words; a blank line gives an empty vector.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Turns line breaks and tabs into spaces so an error message stays on the one output line a
// command prints.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

}  // namespace

// Re-applies the tape flag to bPrint after the core reset. It also drops both timer flags, so a
// run left going before the reset is not ticked by later key presses.
void KeyScript::Reset() {
    C.Reset();
    C.Globals.bPrint = tapeOn;
    runTimerOn = pauseTimerOn = false;
}

std::string KeyScript::StateLine() const {
    const auto& s = C.Calc.Stk;
    char nums[200];
    // %.17g prints enough digits to read the same double back, so 0.1 shows as
    // 0.10000000000000001. Stack slots 1 to 4 print as X to T, and slot 0 prints as LX.
    std::snprintf(nums, sizeof nums, " X=%.17g Y=%.17g Z=%.17g T=%.17g LX=%.17g | ", s[1], s[2], s[3], s[4], s[0]);
    // "-" means no error was reported since this command began.
    return "[" + C.Calc.dspLine + "]" + nums + (lastError.empty() ? "-" : lastError);
}

void KeyScript::NoteTape(const std::string& key, const std::string& value) {
    if (tapeOn) out("tape: " + key + "\t" + value);
}

void KeyScript::NoteError(const std::string& title, const std::string& detail) {
    lastError = OneLine(title) + " / " + OneLine(detail);
}

void KeyScript::Run(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    // Words never holds an empty string, since >> skips whitespace, so words[0] has a first
    // character to test. A first word starting with '#' makes the line a comment.
    if (words.empty() || words[0][0] == '#') return;
    // Cleared first so the state line shows only an error raised by this command.
    lastError.clear();
    std::string error;
    bool ok = true;
    try {
        const std::string& cmd = words[0];
        // "reset" followed by more words falls through to RunKeys, which rejects it as "unknown
        // command 'reset'".
        if (cmd == "reset" && words.size() == 1) {
            Reset();
        } else if (cmd == "set") {
            if (words.size() != 3) {
                ok = false;
                error = "usage: set NAME VALUE";
            } else {
                ok = Set(words[1], words[2], error);
                // X is redrawn outside program mode so the display text in the state line reflects
                // the new setting.
                if (ok && !C.Calc.bPrgMode) C.Calc.DisplayX();
            }
        } else if (cmd == "save" || cmd == "open") {
            ok = FileCommand(words, error);
        } else if (cmd == "tape") {
            if (words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
                tapeOn = words[1] == "on";
                C.Globals.bPrint = tapeOn;
            } else {
                ok = false;
                error = "usage: tape on|off";
            }
        } else {
            ok = RunKeys(line, error);
        }
    } catch (const std::exception& e) {
        ok = false;
        error = std::string("failure: ") + e.what();
    }
    out(ok ? StateLine() : "error: " + OneLine(error));
}

bool KeyScript::FileCommand(const std::vector<std::string>& words, std::string& error) {
    namespace MF = MemoryFile;
    if (words[0] == "open") {
        if (words.size() != 2) {
            error = "usage: open FILE";
            return false;
        }
        MF::Open(C, words[1]);
        return true;
    }
    MF::Sections sections;
    // Naming sections starts from none ticked: "save f STK REG" ticks just those two, while "save
    // f" keeps the Sections defaults.
    if (words.size() > 2) sections = {false, false, false, false, false};
    bool named = words.size() >= 2;
    // named stays true only if a file is given and TickSection accepts every later word. One
    // unknown section name gives the usage error, and nothing is saved.
    for (std::size_t i = 2; i < words.size(); ++i) named = named && MF::TickSection(words[i], sections);
    if (!named) {
        error = "usage: save FILE [STK FIN REG PRG SETT]";
        return false;
    }
    MF::Save(C, words[1], sections);
    return true;
}

bool KeyScript::RunKeys(const std::string& line, std::string& error) {
    std::vector<std::string> words = Words(line);
    // A trailing "down" leaves the last key pressed, not released. It needs a word before it, so
    // "down" alone is an unknown command.
    const bool hold = words.size() > 1 && words.back() == "down";
    if (hold) words.pop_back();
    std::vector<int> indexes;
    // Every word is checked before any key is pressed, so a bad word anywhere leaves the
    // calculator untouched.
    for (const std::string& w : words) {
        int code = -1;
        if (!Calculator::ReadInt(w, code)) {
            const bool numeric = w.find_first_not_of("+-0123456789") == std::string::npos;
            // A non-numeric first word reads as a mistyped command; later words and
            // numeric-looking ones are reported as key codes. Example: "foo" gives "unknown
            // command 'foo'", while "36 foo" gives "unknown key code 'foo'".
            error = (indexes.empty() && !numeric ? "unknown command '" : "unknown key code '") + w + "'";
            return false;
        }
        const int index = CalcContainer::IndexOf(code);
        if (index < 0) {
            error = "unknown key code '" + w + "'";
            return false;
        }
        indexes.push_back(index);
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        C.Face.kbdDown(indexes[i]);
        // Each key except a held last one is released and then given time to run. A program
        // started by one key therefore runs before the next key is pressed.
        if (!(hold && i + 1 == indexes.size())) {
            C.Face.kbdUp(indexes[i]);
            LetProgramRun();
        }
    }
    return true;
}

// Stops at whichever comes first: 200000 ticks, two seconds of wall time, or the run timer
// switched off by StopRunTimer during a tick.
void KeyScript::LetProgramRun() {
    // An endless program is left running; the next key press stops it.
    constexpr int kMaxTicks = 200000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int tick = 0; tick < kMaxTicks && runTimerOn && std::chrono::steady_clock::now() < deadline; ++tick) {
        if (pauseTimerOn) {  // the pause's two seconds have passed
            pauseTimerOn = false;
            C.Face.PauseTimer_Action();
        }
        C.Face.RSTimer_Action();
        C.Face.ShowRunReport();  // the tick is over: a stop's report opens
    }
}

// Looks the name up in turn among booleans, bounded integers and choice texts, writing through a
// member pointer; the first name match decides. A rejected value leaves the setting unchanged and
// puts the accepted values in the error.
bool KeyScript::Set(const std::string& name, const std::string& value, std::string& error) {
    Settings_Vars& S = C.Settings;
    struct Flag {
        const char* name;
        bool Settings_Vars::*field;
    };
    static const Flag flags[] = {
        {"bALG", &Settings_Vars::bALG},         {"bClickSnd", &Settings_Vars::bClickSnd},
        {"bDecPer", &Settings_Vars::bDecPer},   {"bDelDigit", &Settings_Vars::bDelDigit},
        {"bEffSnd", &Settings_Vars::bEffSnd},   {"bFast", &Settings_Vars::bFast},
        {"bHilight", &Settings_Vars::bHilight}, {"bOnKeyQuit", &Settings_Vars::bOnKeyQuit},
        {"bPrgIns", &Settings_Vars::bPrgIns},   {"bSpeak", &Settings_Vars::bSpeak},
        {"bTrace", &Settings_Vars::bTrace}};
    struct Number {
        const char* name;
        int Settings_Vars::*field;
        Settings_Vars::Range range;
    };
    static const Number numbers[] = {
        {"iClickVol", &Settings_Vars::iClickVol, Settings_Vars::kVolume},
        {"iEffVol", &Settings_Vars::iEffVol, Settings_Vars::kVolume},
        {"iDspBrth", &Settings_Vars::iDspBrth, Settings_Vars::kBrightness},
        {"nDecs", &Settings_Vars::nDecs, Settings_Vars::kDecimals},
        {"nDigits", &Settings_Vars::nDigits, Settings_Vars::kDigits}};

    for (const Flag& f : flags) {
        if (name != f.name) continue;
        if (value != "true" && value != "false") {
            error = name + " takes true or false, not '" + value + "'";
            return false;
        }
        S.*f.field = value == "true";
        return true;
    }
    for (const Number& n : numbers) {
        if (name != n.name) continue;
        int v = 0;
        if (!Calculator::ReadInt(value, v) || !n.range.Holds(v)) {
            error = name + " takes a whole number from " + std::to_string(n.range.lo) + " to " +
                    std::to_string(n.range.hi) +
                    ", not '" + value + "'";
            return false;
        }
        S.*n.field = v;
        // Brightness has a derived display colour on the globals, kept in step here just as the
        // dispatcher's f-key brightness steps do.
        if (n.field == &Settings_Vars::iDspBrth) C.Globals.colorDsp = Global_Variables::DisplayColour(v);
        return true;
    }
    if (name == "fixMode" || name == "fDate" || name == "decSep") {
        const std::vector<std::string>& texts = name == "fixMode" ? Settings_Vars::FixModes()
                                                : name == "fDate"  ? Settings_Vars::DateFormats()
                                                                   : Settings_Vars::DecSeps();
        if (!Settings_Vars::Holds(texts, value)) {
            error = name + " takes ";
            for (std::size_t k = 0; k < texts.size(); ++k)
                error += (k == 0 ? "" : k + 1 == texts.size() ? " or " : ", ") + texts[k];
            error += ", not '" + value + "'";
            return false;
        }
        if (name == "fixMode") S.fixMode = value;
        else if (name == "fDate") S.fDate = value;
        else {
            S.decSep = value;
            // thSep is derived from decSep here, which is why "set thSep" is refused below.
            S.thSep = Settings_Vars::ThSepFor(value);
        }
        return true;
    }
    if (name == "thSep") {
        error = "thSep follows decSep";
        return false;
    }
    if (name == "keyAsciiEquiv") {
        error = "keyAsciiEquiv is a table, not one value";
        return false;
    }
    error = "unknown setting '" + name + "'";
    return false;
}

}  // namespace k7q
