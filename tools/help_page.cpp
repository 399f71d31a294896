/*
 * Produces the program's help page as one HTML string with its style sheet inline. Page writes the
 * sections in order: prose on the keys, registers, modes, undo, programs, formats and panels; a
 * table of every key with its shifted functions and default PC key; then the worked examples. The
 * displays quoted in the page are not typed by hand. They come from running key codes on a real
 * Core through a KeyScript (Keyboard, After, StoredLine, Formatted, Keyed), and OnTheFace then
 * reduces each one to the cells the face can draw. Keys, KeyWithPc and WithPcKeys turn key codes
 * into kbd elements and put beside each calculator key its default PC key, read once from a reset
 * Core.
 */
#include "help_page.h"

#include <array>
#include <cctype>
#include <map>
#include <sstream>

#include "dispatch/KeyScript.h"
#include "dispatch/SpokenNames.h"
#include "engine/Core.h"
#include "face/LcdCells.h"
#include "key_legends.h"
#include "memfiles/Ftypes.h"
#include "panels/TapeLines.h"
#include "settings/KeyEquiv.h"
#include "settings/SettingsChoices.h"
#include "shell/SavedState.h"

namespace help {

namespace {

using k7q::CalcContainer;

// The keyboard as it lies on the face, row by row (ENTER spans rows 3 and 4).
constexpr std::array<std::array<int, 10>, 4> kRows{{
    {11, 12, 13, 14, 15, 16, 7, 8, 9, 10},
    {21, 22, 23, 24, 25, 26, 4, 5, 6, 20},
    {31, 32, 33, 34, 35, 36, 1, 2, 3, 30},
    {41, 42, 43, 44, 45, 36, 0, 48, 49, 40},
}};

// Replaces the four characters HTML gives a meaning to (&, <, > and the double quote) with their
// entities and copies every other byte unchanged, so UTF-8 text such as × or ÷ passes through
// whole. Each input byte is looked at once and the entities written are never rescanned, so the &
// of an entity is not escaped a second time.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A key legend with its "^" superscript or "_" subscript as HTML.
std::string Legend(const char* text) {
    // Only the first ^ or _ counts. Everything before it is the base, and everything after it, any
    // later ^ or _ included, goes into the one sup or sub element. A legend with neither is only
    // escaped. For example "y^x" becomes y<sup>x</sup>, the form the prose below writes by hand so
    // that WithPcKeys can match it against this output.
    const std::string s = text;
    const auto mark = s.find_first_of("^_");
    if (mark == std::string::npos) return Escape(s);
    const char* tag = s[mark] == '^' ? "sup" : "sub";
    return Escape(s.substr(0, mark)) + "<" + tag + ">" + Escape(s.substr(mark + 1)) + "</" + tag + ">";
}

// Legends are stored by key index, not by key code. IndexOf maps the code (11 for the first key of
// kRows, 36 for ENTER) to that index, so code must be one of the codes in kRows.
const art::KeyLegend& LegendOf(int code) { return art::kKeyLegends[CalcContainer::IndexOf(code)]; }

// Upper-cases the first byte only. The cast to unsigned char keeps a byte at or above 0x80 from
// reaching std::toupper as a negative value, which it does not accept. An empty string comes back
// empty.
std::string Capitalised(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// What a key does plainly, after f and after g: the name the calculator
// speaks for it, where it has one.
std::string Meaning(const k7q::Settings_Vars& rpn, const k7q::Settings_Vars& alg, int code, const char* prefix) {
    // Meanings written here take the place of the spoken name. Each entry is keyed by the key code
    // and the prefix as text: "" for the key alone, "42" after f, "43" after g. An entry with an
    // empty meaning leaves its table cell blank, as for g g and g ENTER. The map is static, so it
    // is built once.
    static const std::map<std::pair<int, std::string>, std::string> own{
        {{41, ""}, "Switches the calculator off and on (or quits, when the settings say so)"},
        {{41, "42"}, "Opens this help page"},
        {{41, "43"}, "Opens the settings dialog"},
        {{42, ""}, "Prefix: the next key does its gold function, printed above it"},
        {{43, ""}, "Prefix: the next key does its blue function, printed on its front"},
        {{44, "43"}, "Open parenthesis (ALG)"},
        {{45, "43"}, "Close parenthesis (ALG)"},
        {{43, "43"}, ""},
        {{9, "43"}, "Program memory left"},
        {{6, "43"}, "Weighted mean"},
        {{36, "43"}, ""},
    };
    // The table is looked up before the digit rules below, so it also overrides them, as for g 9
    // and g 6.
    if (auto it = own.find({code, prefix}); it != own.end()) return it->second;
    // Codes 0 to 9 are the digit keys, so a digit key's code is its digit: code 7 types 7. After
    // g, a digit falls through to the spoken name.
    if (code <= 9 && !*prefix) return "Types the digit " + std::to_string(code);
    // f and a digit sets the number of decimals: code 4 with prefix "42" gives "Display with 4
    // decimals (FIX)".
    if (code <= 9 && std::string(prefix) == "42") return "Display with " + std::to_string(code) + " decimals (FIX)";
    // Codes 44 and 45 (STO and RCL, whose g functions are ALG's parentheses) are spoken with the
    // ALG settings copy. Every other key uses the RPN copy. Page takes both copies from one core.
    const bool algOnly = code == 44 || code == 45;
    // The spoken name gets its first letter raised, so it reads as a sentence like the table's own
    // entries.
    return Capitalised(k7q::Speech(code, prefix, algOnly ? alg : rpn, false));
}

// A PC key as a person names it: the keys that print nothing by their
// names, a capital letter with the Shift it needs, any other by its sign.
std::string PcName(int code) {
    // Codes are ASCII values. The keys that print nothing or a blank get their key names, because
    // their sign would not show.
    switch (code) {
        case 8: return "Backspace";
        case 9: return "Tab";
        case 13: return "Return";
        case 27: return "Esc";
        case 32: return "Space";
        case 127: return "Delete";
        default: break;
    }
    // Letter keys tell case apart, so an upper-case code stands for Shift and its letter: 82 gives
    // "Shift+R", while 114 gives "r".
    if (code >= 'A' && code <= 'Z') return std::string("Shift+") + static_cast<char>(code);
    // Every other printable ASCII sign, 33 to 126, stands for itself. It is escaped because '<',
    // '>', '&' and the double quote are among them.
    if (code > 32 && code < 127) return Escape(std::string(1, static_cast<char>(code)));
    // Other control codes, and codes above 127, have no name here.
    return "?";
}

// The default PC key of each calculator key, by key index (-1: none).
std::array<int, CalcContainer::kKeys> DefaultPcKeys() {
    // Builds a throwaway Core with its own ScriptOutside and resets it, so the keys read are the
    // defaults and not whatever the user has saved. keyAsciiEquiv pairs a PC code with a key
    // index. Indices outside the keyboard are skipped. When two PC codes name the same key, the
    // one met later in the container is kept. Keys with no PC code stay -1.
    k7q::ScriptOutside outside;
    k7q::Core core(outside);
    core.Reset();
    std::array<int, CalcContainer::kKeys> pc;
    pc.fill(-1);
    for (const auto& [code, index] : core.Settings.keyAsciiEquiv)
        if (index >= 0 && index < CalcContainer::kKeys) pc[index] = code;
    return pc;
}

// The default PC key of a calculator key, as shown beside it.
std::string PcOf(int code) {
    // The array is static, so the Core is built once, on the first call, and every later call
    // reads the same array.
    static const auto pc = DefaultPcKeys();
    const int c = pc[CalcContainer::IndexOf(code)];
    // A key without a default PC key shows an em dash instead of an empty kbd element.
    return c < 0 ? std::string("—") : "<kbd class=\"pc\">" + PcName(c) + "</kbd>";
}

// A calculator key's element with its default PC key beside it: the pair
// never breaks across lines.
std::string PairedWithPc(const std::string& key, int code) {
    // The span.key rule in kStyle sets white-space: nowrap, which keeps the calculator key and its
    // PC key on one line.
    return "<span class=\"key\">" + key + PcOf(code) + "</span>";
}

// A calculator key with its default PC key beside it.
std::string KeyWithPc(int code, const char* cls = nullptr) {
    // cls picks the kbd.f or kbd.g colour rule of kStyle; without it the key gets the plain dark
    // kbd look. Only the main legend is shown, never the f or g one.
    const std::string open = cls ? std::string("<kbd class=\"") + cls + "\">" : std::string("<kbd>");
    return PairedWithPc(open + Legend(LegendOf(code).main) + "</kbd>", code);
}

// How the key-equivalents editor writes the PC keys that print nothing.
std::string EditorSigns() {
    // Looks at Return, Backspace and Tab only. Label gives no value for a code it has no sign for,
    // and value_or then gives PcName, which compares equal and adds nothing. So only the codes the
    // editor writes differently from their names are listed, joined with commas. When none differs
    // the result is empty, and the sentence in Page reads on without the parenthesis.
    std::string out;
    for (int code : {13, 8, 9}) {
        const std::string label = k7q::KeyEquivEditor::Label(code).value_or(PcName(code));
        if (label != PcName(code)) out += (out.empty() ? "" : ", ") + PcName(code) + " as " + Escape(label);
    }
    return out.empty() ? out : " (it writes " + out + ")";
}

// Prose with the PC key put beside every calculator key it names.
std::string WithPcKeys(const std::string& html) {
    // Copies the prose. For each kbd element it looks for the keys whose main legend, as Legend
    // renders it, equals the element's inner HTML exactly, and each match wraps the element with
    // that key's PC key through PairedWithPc. So the prose must write a legend exactly as Legend
    // does (y<sup>x</sup>, not y^x), and every <kbd needs a > and a later </kbd>. The class
    // attribute plays no part in the match. An element whose text is no key's main legend is
    // copied unchanged.
    std::string out;
    std::size_t at = 0;
    for (std::size_t open; (open = html.find("<kbd", at)) != std::string::npos;) {
        // inner is the first byte after the opening tag's >, which skips attributes such as class.
        const std::size_t inner = html.find('>', open) + 1;
        const std::size_t close = html.find("</kbd>", inner);
        // end lies just past "</kbd>", which is six characters long.
        const std::size_t end = close + 6;
        out += html.substr(at, open - at);
        std::string element = html.substr(open, end - open);
        // Scanning resumes in the input after the element, so the PC key appended to out is never
        // scanned again.
        at = end;
        const std::string legend = html.substr(inner, close - inner);
        for (int index = 0; index < CalcContainer::kKeys; ++index)
            if (Legend(art::kKeyLegends[index].main) == legend)
                element = PairedWithPc(element, CalcContainer::Code(index));
        out += element;
    }
    // Appends the text after the last element, or the whole input when it has no element.
    return out + html.substr(at);
}

// One step of an example, a line of key codes, as the keys a person presses:
// digits run together into the number they type (the same keys on the PC
// keyboard), every other key has its PC key beside it, and a shifted
// function shows its name.
std::string Keys(const std::string& line) {
    // Reads whitespace-separated integers. A token that is not a number stops the reading, and the
    // rest of the line is dropped.
    std::istringstream in(line);
    std::vector<int> codes;
    for (int c; in >> c;) codes.push_back(c);
    std::string out, number;
    // add puts one space between items and none before the first.
    auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    // flush turns the digits gathered so far into one plain kbd element with no PC key, since the
    // same digits and point are typed on the PC keyboard.
    auto flush = [&] {
        if (number.empty()) return;
        add("<kbd>" + number + "</kbd>");
        number.clear();
    };
    // 42 is f and 43 is g.
    auto prefix = [](int c) { return c == 42 || c == 43; };
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int c = codes[i];
        // A digit code (0 to 9) or the point (48) joins the number being gathered, unless a prefix
        // stands right before it; there it is a shifted function. "2 0 0 36" gives the number 200
        // and then ENTER, while "42 2" is f 2, not the digit 2.
        if ((c <= 9 || c == 48) && (i == 0 || !prefix(codes[i - 1]))) {
            // Code 48 is the point key, written as ".".
            number += c == 48 ? std::string(".") : std::to_string(c);
            continue;
        }
        // Any key that does not join the number ends it, so the number is shown before that key.
        flush();
        // A prefix followed by a prefix stands alone: the next one replaces
        // it, or the same one again cancels both.
        if (prefix(c) && i + 1 < codes.size() && codes[i + 1] == c) {
            // Both presses are shown, coloured as the prefix and with no function name, since
            // nothing is worked: "42 42 20" shows f f and then × alone.
            add(KeyWithPc(c, c == 42 ? "f" : "g") + " " + KeyWithPc(c, c == 42 ? "f" : "g"));
            // Skips the second prefix, which is already shown.
            ++i;
            continue;
        }
        // A prefix and the key after it are shown as one step, with the shifted legend in
        // parentheses in the prefix's colour. A prefix followed by the other prefix fails this
        // test and the one before. It is then shown alone in the plain look, and the second prefix
        // pairs with the key after it. A prefix at the end of the line is also shown alone.
        if (prefix(c) && i + 1 < codes.size() && !prefix(codes[i + 1])) {
            // The next key is consumed here, so the loop does not show it again.
            const int next = codes[++i];
            const art::KeyLegend& k = LegendOf(next);
            const char* cls = c == 42 ? "f" : "g";
            add(KeyWithPc(c, cls) + " " + KeyWithPc(next) + " <span class=\"" + cls + "\">(" +
                Legend(c == 42 ? k.f : k.g) + ")</span>");
            continue;
        }
        // Any other key is shown with its main legend and PC key.
        add(KeyWithPc(c));
    }
    // A number at the end of the line has not been flushed yet.
    flush();
    return out;
}

// The display as the face draws it: a character without a glyph (the "+"
// of a program line, say) is a blank cell.
std::string OnTheFace(const std::string& line) {
    // Works byte by byte on UTF-8. Bytes 0x80 to 0xBF continue a character and are skipped, so a
    // multi-byte character yields one cell from its lead byte. That cell is always blank, because
    // only ASCII is looked up. An ASCII character for which PictureOf gives an empty name is also
    // shown as a space.
    std::string shown;
    for (unsigned char c : line) {
        if (c >= 0x80 && c < 0xC0) continue;  // inside a UTF-8 sequence: one cell already
        const std::string ch(1, static_cast<char>(c));
        shown += c < 0x80 && !k7q::Lcd::PictureOf(ch).empty() ? ch : std::string(" ");
    }
    // Leading and trailing blanks are cut, since the face shows nothing in those cells. A line of
    // blanks only, or an empty one, gives an empty string. Spaces inside the text stay, so a blank
    // cell in the middle keeps its width.
    const auto a = shown.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return shown.substr(a, shown.find_last_not_of(' ') - a + 1);
}

// The key a line of key codes ends with, when that key shows something else
// while it is held (SST itself, not f SST or g SST; g MEM); else -1.
int HeldKey(const std::string& line) {
    // Reads the codes the same way Keys does. 32 is SST, and 43 9 is g MEM.
    std::istringstream in(line);
    std::vector<int> codes;
    for (int c; in >> c;) codes.push_back(c);
    const std::size_t n = codes.size();
    // before is -1 for a line of one code, which matches no prefix.
    const int before = n > 1 ? codes[n - 2] : -1;
    // SST held alone shows the line. After 42 or 43 the code means f SST or g SST (BST), which
    // show nothing different while held, so the result is -1.
    if (n > 0 && codes[n - 1] == 32 && before != 42 && before != 43) return 32;
    // 9 after 43 is g MEM, unless that 43 itself follows a 43: g g cancels, and the 9 is then a
    // plain digit. "43 9" gives 9, "43 43 9" gives -1, and "1 43 9" gives 9.
    if (n > 1 && codes[n - 1] == 9 && before == 43 && (n == 2 || codes[n - 3] != 43)) return 9;
    return -1;
}

// The face's undo mark as the face draws it: a hooked arrow turning back to
// the left, slanted as the display's glyphs are.
const char* const kUndoMark =
    "<span class=\"undo\" title=\"undo mark\"><svg viewBox=\"0 0 90 50\" role=\"img\" aria-label=\"undo mark\">"
    "<g transform=\"translate(6 0) skewX(-8)\"><path d=\"M48 40 A22 14 0 0 0 48 12 L34 12\" fill=\"none\" "
    "stroke=\"currentColor\" stroke-width=\"6.5\"/><path d=\"M16 12 L36 1.5 L36 22.5 Z\" fill=\"currentColor\"/>"
    "</g></svg></span>";

// The page's only style sheet, inlined into the head. Its classes are the ones the helpers write:
// kbd.f and kbd.g from KeyWithPc's cls, kbd.pc from PcOf, span.key from PairedWithPc, span.f and
// span.g from Keys, td.f and td.g from the key table, .display from Display, and span.undo from
// kUndoMark. Renaming a class on one side needs the same change on the other.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Verdana, sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.45; color: #1a1a1a; }
h1 { font-size: 1.6em; border-bottom: 2px solid #c07818; padding-bottom: .2em; }
h2 { font-size: 1.25em; margin-top: 1.8em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: .6em 0; }
th, td { border: 1px solid #ccc; padding: .2em .5em; text-align: left; vertical-align: top; }
th { background: #eee; }
kbd { display: inline-block; min-width: 1.2em; padding: 0 .35em; border: 1px solid #888; border-radius: 3px; background: #3a3a3e; color: #fff; font-family: inherit; text-align: center; }
kbd.f { background: #e09a30; color: #1a1a1a; }
kbd.g { background: #4b9be0; color: #10203a; }
span.key { white-space: nowrap; }
kbd.pc { background: #fff; color: #1a1a1a; border-color: #aaa; margin-left: .15em; font-size: .85em; min-width: 1em; }
span.f { color: #a0600c; }
span.g { color: #1c5fa0; }
td.f { color: #a0600c; }
td.g { color: #1c5fa0; }
table.steps td:last-child { white-space: nowrap; }
.display { font-family: "DejaVu Sans Mono", monospace; white-space: pre; background: #c8dcb0; padding: 0 .4em; border: 1px solid #8a9a78; }
span.undo { display: inline-block; background: #c8dcb0; border: 1px solid #8a9a78; padding: 0 .2em; color: #1a1a1a; line-height: 1; vertical-align: middle; }
span.undo svg { width: 1.8em; height: 1em; display: block; }
nav ul { columns: 2; }
)";

// Drops trailing spaces only. For a string of spaces only, find_last_not_of gives npos, and npos +
// 1 wraps to 0, so everything is erased and the result is empty. Used on the settings dialog's
// labels before they are quoted in bold.
std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// What PREFIX shows while held, with 2 ÷ 3 in X, as the face draws it.
std::string HeldPrefixOfTwoThirds() {
    // Keys 2 ENTER 3 ÷ and then f ENTER. The "down" leaves the ENTER held, so Shown reads what
    // PREFIX shows and not the display after release. The Keyboard is local to this call, so
    // nothing keyed here reaches the other displays.
    Keyboard k;
    k.script.Run("2 36 3 10 42 36 down");
    return k.Shown();
}

// What SST shows while held once the last line of a program of three lines has run.
std::string PastTheLastLine() {
    Keyboard k;
    k.script.Run("42 31 42 33 43 20 1 40 42 31 3 31 32 32 32 32 32 down");
    return k.Shown();
}

// The items of a popup of the settings dialog, as a list in words.
std::string Items(k7q::SettingsChoices::Popup p) {
    // Joins the popup's items in words: three items give "a, b and c", two give "a and b", one
    // gives it alone, and none gives an empty string.
    const std::vector<std::string>& items = k7q::SettingsChoices::Rows()[p].items;
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + Escape(items[i]);
    return out;
}

// What the face shows after the keys, with items of the settings dialog chosen first.
std::string Formatted(const std::vector<std::pair<k7q::SettingsChoices::Popup, std::string>>& chosen,
                      const std::string& keys) {
    // Each chosen item is applied by its index in the popup's own list, in the order given, before
    // any key is run. A text that matches no item applies nothing, and the setting keeps its
    // default. So the item texts passed in must equal the dialog's items exactly. The Keyboard is
    // local, so the settings reach only this one display.
    Keyboard k;
    for (const auto& [p, item] : chosen) {
        const std::vector<std::string>& items = k7q::SettingsChoices::Rows()[p].items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == item) k7q::SettingsChoices::Apply(k.core, p, static_cast<int>(i));
    }
    k.script.Run(keys);
    return k.Shown();
}
// One setting only, for the common case.
std::string Formatted(k7q::SettingsChoices::Popup p, const std::string& item, const std::string& keys) {
    return Formatted({{p, item}}, keys);
}

// What program mode shows after the keys are stored, from line 000 of an
// empty program.
std::string StoredLine(const std::string& keys) {
    Keyboard k;
    k.script.Run("42 31 42 33 " + keys);
    return k.Shown();
}

// What the face shows after the keys on a fresh calculator; with "down" at
// the end, while the last key is held.
std::string After(const std::string& keys) {
    // Nothing is chosen or entered first, so the keys start from the state a new Keyboard has.
    Keyboard k;
    k.script.Run(keys);
    return k.Shown();
}

// The text is escaped here, so callers pass plain display text.
std::string Display(const std::string& shown) { return "<span class=\"display\">" + Escape(shown) + "</span>"; }

}  // namespace

// Reads the core's display line as the face would draw it. The result is trimmed at both ends, so
// leading blanks are lost.
std::string Keyboard::Shown() const { return OnTheFace(core.Calc.dspLine); }

// The tape line of a TVM key that solved for its value.
const char* const kSolvedLine = "[ PMT ]* =";

// Each example holds a title, its prose, and steps: lines of key codes read both by Keys and by
// Keyed. The displays are left empty in the list and filled below.
std::vector<Example> Examples() {
    std::vector<Example> list{
        {"Arithmetic in RPN", "(3 + 4) × 5: the operands first, then the operation.", {"3 36 4 40 5 20"}, {}},
        {"A prefix changed or cancelled", "g pressed after f takes its place (and f after g): 3 ENTER 4 f g x² "
                                          "squares the 4. Only the same prefix pressed again cancels it: f f × is "
                                          "× alone, and multiplies the 3 by 16.",
         {"3 36 4 42 43 20", "42 42 20"}, {}},
        {"The same in ALG", "Switch to ALG with f ALG and type the chain as written; it is worked from left to right, "
                            "without precedence. f RPN switches back.",
         {"42 26", "3 40 4 20 5 36", "42 16"}, {}},
        {"Parentheses in ALG", "g STO and g RCL are the parentheses. A closing parenthesis leaves its group "
                               "open, so the operation keyed after it is worked inside the group: the first three "
                               "give 2 × (3 + 4 + 1), 2 + (3 × 4 × 5) and 7 + ((2 + 3) × 4). A group of a lone "
                               "number drops the operation before it: 10 − ( 2 ) × 3 = is worked as 2 × 3. = right "
                               "after a group closes it, and the operation before it takes up its value; a second "
                               "closing parenthesis does not, it drops the 2 ×.",
         {"42 26", "2 20 43 44 3 40 4 43 45 40 1 36", "2 40 43 44 3 20 4 43 45 20 5 36",
          "7 40 43 44 2 40 3 43 45 20 4 36", "1 0 30 43 44 2 43 45 20 3 36", "2 20 43 44 3 40 4 43 45 36 40 1 36",
          "2 20 43 44 3 40 4 43 45 43 45 36", "42 16"},
         {}},
        {"Percent", "15 % of 200.", {"2 0 0 36 1 5 25"}, {}},
        {"Percent change and percent of total", "Δ% gives the change from the number in Y to the number in X, "
                                                "in percent of Y: from 80 to 100 is 25 % more. %T gives X as a "
                                                "percent of the total in Y: 50 of 400 is 12.5 %. Both leave Y as "
                                                "it is.",
         {"8 0 36 1 0 0 24", "4 0 0 36 5 0 23"}, {}},
        {"Percent change and percent of total in ALG", "In ALG too, Δ% and %T work at once on two numbers: "
                                                       "the one ended before and the one typed. So end the first "
                                                       "number with = (ENTER), type the second, then press the "
                                                       "key: 80 = 100 Δ% gives 25, and 400 = 50 %T gives 12.5. "
                                                       "Keyed as 80 Δ% 100 =, Δ% works on the 80 at once, from "
                                                       "whatever number was ended before it (on a fresh "
                                                       "calculator 0, so it shows the error Division by 0). f "
                                                       "RPN switches back.",
         {"42 26", "8 0 36 1 0 0 24", "4 0 0 36 5 0 23", "42 16"}, {}},
        {"Register arithmetic", "7 STO 5 stores 7 in R5; 3 STO + 5 adds X to R5, which then holds 10, and X keeps "
                                "its 3. RCL + 5 works on X instead. Keyed while 2 is being typed, the point goes "
                                "into the 2 and the 5 still names R5: 2 RCL + .5 gives 2 + 10. After ENTER no "
                                "number is being typed, so the point starts the number 0.5 and RCL + is dropped.",
         {"7 44 5", "3 44 40 5", "45 5", "2 45 40 48 5", "36 45 40 48 5"}, {}},
        {"A loan payment", "The monthly payment of a 200,000 loan over 30 years at 6 % a year: f FIN clears the "
                           "financial registers, g 12× makes 360 months, "
                           "g 12÷ makes 0.5 % a month; the payment is negative, money paid out.",
         {"42 34", "3 0 43 11 6 43 12 2 0 0 0 0 0 13 0 15 14"}, {}},
        {"Amortization", "The first year of the same loan. f AMORT works on the TVM registers: i, PV and PMT as "
                         "they are, and n counts the payments amortized so far, so set n to 0 first. 12 f AMORT "
                         "amortizes 12 payments: X holds the interest paid, Y the principal repaid, and PV becomes "
                         "the balance left; n becomes 12. Press 12 f AMORT again for the second year. Each month's interest "
                         "and principal are rounded to the decimals the display shows, as a lender's schedule "
                         "rounds them to the cent, so the balance may differ by a few cents from one worked "
                         "without rounding.",
         {"42 34", "3 0 43 11 6 43 12 2 0 0 0 0 0 13 0 15 14", "0 11 1 2 42 11", "34", "45 13"}, {}},
        {"Amortization to more decimals", "The same first year with four decimals shown (f 4): f AMORT now "
                                          "rounds each amount to four decimals, and the balance differs from the "
                                          "one above. Choose the decimals before f AMORT. f 2 then brings back "
                                          "two decimals for the examples that follow; the balance keeps its four "
                                          "and is only shown rounded.",
         {"42 4 42 34", "3 0 43 11 6 43 12 2 0 0 0 0 0 13 0 15 14", "0 11 1 2 42 11", "45 13", "42 2"}, {}},
        {"The rate of a loan", "A loan of 20,000 repaid with 48 monthly payments of 480: what rate does it "
                               "charge? With n, PV and PMT stored (the payment negative, paid out; f FIN left FV "
                               "at 0), i solves for the rate a month, and 12 × makes it the nominal annual rate: "
                               "the monthly rate times 12, without compounding.",
         {"42 34 4 8 11 2 0 0 0 0 13 4 8 0 16 14", "12", "1 2 20"}, {}},
        {"Payments at the start of each period", "Saving 100 at the start of every month for 10 years at 5 % "
                                                 "a year: what is there at the end? g BEG makes the payments come "
                                                 "at the start of each period (BEGIN shows on the display), and "
                                                 "FV solves for the sum. g END brings back payments at the end of "
                                                 "each period, the starting mode; FV solved again gives less, "
                                                 "for each payment earns a month less interest.",
         {"42 34 43 7", "1 2 0 11 5 43 12 1 0 0 16 14", "15", "43 8 15"}, {}},
        {"Cash flows: NPV and IRR", "10,000 paid out now, then 3,000 received at the end of each of the next three "
                                    "years and 4,000 in the fourth. f REG clears the registers; g CFo enters "
                                    "the first cash flow, g CFj each next one, and g Nj after a cash "
                                    "flow says how many times in a row it comes. With 10 % in i, f NPV gives the "
                                    "net present value; f IRR gives the internal rate of return in percent per "
                                    "period, and stores it in i.",
         {"42 35", "1 0 0 0 0 16 43 13", "3 0 0 0 43 14 3 43 15", "4 0 0 0 43 14", "1 0 12 42 13", "42 15"}, {}},
        {"Days between two dates", "From 3 June 2026 to 25 December 2026. In M.DY (g 5, the starting format) a "
                                   "date is typed as its month, the point, then two digits of day and four of "
                                   "year: 6.032026 is 3 June 2026. g ΔDYS takes the earlier date from Y and "
                                   "the later from X; it leaves the actual days in X and the days by a 30/360 "
                                   "calendar in Y (x⇄y shows them). Keyed the other way round, the later date "
                                   "in Y, the count is negative.",
         {"6 48 0 3 2 0 2 6 36 1 2 48 2 5 2 0 2 6 43 26", "34", "1 2 48 2 5 2 0 2 6 36 6 48 0 3 2 0 2 6 43 26"},
         {}},
        {"A date some days later", "In D.MY (g 4) a date is typed as its day, the point, then two digits of month "
                                   "and four of year: 25.122026 is 25 December 2026. g DATE adds the days "
                                   "in X to the date in Y and shows the new date with its day of the week, 1 for "
                                   "Monday to 7 for Sunday: 4 April 2027, a Sunday. g 5 (M.DY) brings back the starting "
                                   "format for the examples that follow.",
         {"43 4", "2 5 48 1 2 2 0 2 6 36 1 0 0 43 16", "43 5"}, {}},
        {"A date the calculator refuses", "In M.DY 13.452026 names no date, for there is no month 13: g DATE "
                                          "shows an error and changes nothing. The number being typed, 5, stays "
                                          "open, so a digit keyed next joins it and 7 makes it 57: clear it with "
                                          "CLx before typing another. g ΔDYS does the same.",
         {"1 3 48 4 5 2 0 2 6 36 5 43 16", "7"}, {}},
        {"A bond's price and yield", "A bond paying a 6.75 % coupon, bought on 28 April 2004 (settlement) and "
                                     "redeemed at 100 on 4 June 2018 (maturity); the dates are typed in M.DY, as "
                                     "in the date examples above: 4.282004 is 28 April 2004. The coupon is paid "
                                     "twice a year, half of it each time: at maturity, and on the dates found "
                                     "going back six months at a time from it (here 4 June and 4 December; the "
                                     "next example shows a maturity at a month's end), and the coupon periods "
                                     "are counted in actual days. PRICE and YTM use the TVM registers: "
                                     "the yield in percent a year in i, the yearly coupon in PMT and the price in "
                                     "PV, with the settlement date in Y and the maturity date in X. At a yield of "
                                     "4.75 % f PRICE gives the price per 100 in X, without the interest accrued "
                                     "since the last coupon, and that interest in Y (x⇄y shows it): 3.375, half the "
                                     "coupon, × 146 / 183: the days since the last coupon, 4 December 2003, of "
                                     "the 183 days of its period. The two added are "
                                     "what the buyer pays. PRICE also leaves the price in PV, in n the part of "
                                     "the coupon period still to run (37 days of 183) and in FV the redemption "
                                     "with the last coupon, 100 + 3.375. At a price of 110, f YTM gives the yield "
                                     "in X and in i, and sets n and FV the same way.",
         {"42 34 4 48 7 5 12 6 48 7 5 14", "4 48 2 8 2 0 0 4 36 6 48 0 4 2 0 1 8 42 21", "34", "40", "45 11",
          "45 15", "1 1 0 13 4 48 2 8 2 0 0 4 36 6 48 0 4 2 0 1 8 42 22"},
         {}},
        {"A bond maturing at a month's end", "A bond paying a 6 % coupon that matures on 31 August 2030, priced "
                                             "at a yield of 5 %. Each coupon date lies six months before the "
                                             "next one, found from that one, not from the maturity. A day that "
                                             "the month lacks becomes the month's last day, and the dates "
                                             "before it go on from that earlier day: the coupons fall on 31 "
                                             "August 2030, 28 February 2030, then 28 August 2029, 28 February "
                                             "2029 and so on back, on the 28th in the leap year 2028 too. A bond "
                                             "maturing on 31 August 2028 has its coupons on 29 February 2028, "
                                             "29 August 2027, then 28 February 2027; one maturing on 31 March "
                                             "2030 on 30 September 2029, then 30 March 2029. Bought on 15 March "
                                             "2026, the bond is 15 days into the coupon period from 28 February "
                                             "to 28 August 2026, of 181 days: the interest accrued, in Y, is "
                                             "half the coupon, 3, × 15 / 181. Bought on 28 August 2025, a coupon "
                                             "date, nothing has accrued.",
         {"42 34 6 14 5 12", "3 48 1 5 2 0 2 6 36 8 48 3 1 2 0 3 0 42 21", "34",
          "8 48 2 8 2 0 2 5 36 8 48 3 1 2 0 3 0 42 21", "34"},
         {}},
        {"A bond keyed the wrong way round", "The dates of the first bond keyed the wrong way round, the "
                                             "maturity first: f PRICE shows an error (the settlement date must "
                                             "come before the maturity) and changes nothing. The number being "
                                             "typed, 4.282004, stays open, so a digit keyed next joins it: a 6 "
                                             "makes it 4.2820046, which a date key reads as 28 April 2005 (in "
                                             "M.DY a date has six decimals, and the rest rounds). Keying the "
                                             "dates again straight away would so change the first of them. Press "
                                             "CLx first, which clears the number; then the dates keyed again, "
                                             "the settlement first, give the price. f YTM does the same.",
         {"42 34 6 48 7 5 14 4 48 7 5 12", "6 48 0 4 2 0 1 8 36 4 48 2 8 2 0 0 4 42 21", "6", "35",
          "4 48 2 8 2 0 0 4 36 6 48 0 4 2 0 1 8 42 21"},
         {}},
        {"Depreciation", "A machine that cost 10,000 (PV), worth 500 at the end (FV), used for 5 years (n), with "
                         "the declining-balance factor 200 % (i, twice the straight-line rate). The year wanted is "
                         "typed before the key; each key leaves that year's depreciation in X and the value still "
                         "to depreciate in Y. Year 2 by straight line (f SL), by the sum of the years' digits (f SOYD) "
                         "and by declining balance (f DB). The year in which the life ends takes all that is "
                         "left to depreciate: year 5 by declining balance gives what the first four years left "
                         "of the 9,500, not 40 % of the book value of 1,296.",
         {"42 34 1 0 0 0 0 13 5 0 0 15 5 11 2 0 0 12", "2 42 23", "2 42 24", "2 42 25", "5 42 25"}, {}},
        {"Depreciation amounts are rounded", "1,000 written off by straight line over 3 years, no salvage "
                                             "value. Each year's amount is rounded to the decimals the display "
                                             "shows when the key is pressed, as f AMORT rounds its amounts. "
                                             "Worked with two decimals shown, year 1 is 333.33, and f 4 then "
                                             "shows it as 333.3300: the amount itself was rounded. With f 4 "
                                             "pressed before the key, year 1 is 333.3333. So choose the decimals "
                                             "first. The last year takes what is left, so the three years add up "
                                             "to 1,000: with two decimals, year 3 is 333.34.",
         {"42 34 1 0 0 0 13 3 11", "1 42 23", "42 4", "1 42 23", "42 2", "3 42 23"}, {}},
        {"Statistics", "Four pairs of values (x, y): (1, 3), (2, 5), (3, 7.5), (4, 9). f Σ clears the sums; for "
                       "each pair type y, ENTER, x, then Σ+, which shows how many pairs are in. g x̄ gives the mean "
                       "of x in X and of y in Y; g s gives the standard deviations the same way; a value of x "
                       "then g ŷ,r gives the y estimated for it on the straight line through the data, with the "
                       "correlation coefficient r in Y.",
         {"42 32 3 36 1 49 5 36 2 49 7 48 5 36 3 49 9 36 4 49", "43 0", "43 48", "5 43 2"}, {}},
        {"A weighted mean", "Three purchases, 20 at 1.50, 30 at 1.80 and 50 at 1.60: the mean price, weighted "
                            "by the quantities. f Σ clears the sums; for each purchase type the price, ENTER, "
                            "the quantity, then Σ+ (the value in Y, its weight in X). g x̄w divides the sum of "
                            "price × quantity by the sum of the quantities.",
         {"42 32 1 48 5 36 2 0 49 1 48 8 36 3 0 49 1 48 6 36 5 0 49", "43 6"}, {}},
        {"A small program", "x² + 1: f P/R enters program mode, where f PRGM clears program memory (in run mode it "
                            "clears nothing); the keys are then stored as lines, each shown with its number and "
                            "its key codes. g MEM, held, shows that 996 lines are left; f P/R leaves program mode, "
                            "and 3 R/S runs the program on 3. SST then runs it a line at a time: held, it shows "
                            "the line; released, it runs it and shows X. The first SST runs line 000, which "
                            "only ends the number typed. After the last line SST shows the empty line after "
                            "it and goes back to line 000, so the SST after that runs line 001 again and "
                            "squares the 10.",
         {"42 31", "42 33", "43 20", "1", "40", "43 9", "42 31", "3 31", "3", "32", "32", "32", "32", "32", "32"}, {}},
    };
    // All examples are keyed in list order on one Keyboard, so each starts from the state the one
    // before it left. That is why the examples that switch ALG, the decimals or the date format
    // end with a step that switches back. Removing such a step, or reordering the list, changes
    // the displays of the examples after it.
    Keyboard k;
    // Keyed returns one Shown per step, so e.shown lines up with e.steps by index; Page relies on
    // this.
    for (Example& e : list) e.shown = Keyed(k.core, k.script, e.steps);
    return list;
}

// Runs each step on the given core through the script. For each step it records the trimmed
// display, the undo flag and, when HeldKey finds a held key, the display while that key was held.
// The core and script keep their state from step to step and from call to call.
std::vector<Shown> Keyed(k7q::Core& core, k7q::KeyScript& script, const std::vector<std::string>& steps) {
    std::vector<Shown> shown;
    for (const std::string& step : steps) {
        std::string held;
        // For a held key, "down" makes the script leave the last key pressed. The display is read
        // in that state, and then the key is released through the face by its key index. The
        // display read afterwards is therefore the one shown once the key has acted on release.
        if (const int key = HeldKey(step); key >= 0) {
            script.Run(step + " down");
            held = OnTheFace(core.Calc.dspLine);
            core.Face.kbdUp(CalcContainer::IndexOf(key));
        } else {
            script.Run(step);
        }
        // held stays empty for a step without a held key, and Page then shows only the one
        // display.
        shown.push_back({OnTheFace(core.Calc.dspLine), core.Calc.bUndo, held});
    }
    return shown;
}

// Builds its own Core, separate from the Keyboards the examples use. The settings are copied
// twice, once right after Reset and once with bALG set, so that Meaning can speak STO and RCL as
// in ALG. The core is then reset again before the application name is read.
std::string Page() {
    k7q::ScriptOutside outside;
    k7q::Core core(outside);
    core.Reset();
    const k7q::Settings_Vars rpn = core.Settings;
    // Only bALG differs between the two copies.
    core.Settings.bALG = true;
    const k7q::Settings_Vars alg = core.Settings;
    core.Reset();
    const std::string app = core.Globals.appName;

    std::ostringstream h;
    // The title and the heading both take the escaped application name.
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << Escape(app)
      << " — Help</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n";
    h << "<h1>" << Escape(app) << " — Help</h1>\n";
    // KeyWithPc(42, "f") and KeyWithPc(41) print f ON with their PC keys, the keys that open this
    // page.
    h << "<p>A financial calculator worked with the mouse or the PC keyboard. It computes in RPN or in an algebraic "
         "chain (ALG), with time value of money, cash flows, bonds, depreciation, dates, statistics and keystroke "
         "programs. Beside each calculator key this page gives, in white, the PC key that works it. The page opens "
         "with "
      << KeyWithPc(42, "f") << " " << KeyWithPc(41) << "; " << KeyWithPc(41)
      << " alone switches the calculator off and on.</p>\n";
    // Each link target must match the id of an h2 written further down.
    h << "<nav><ul>\n<li><a href=\"#keys\">The keys and their shifted functions</a></li>\n"
         "<li><a href=\"#pc-keys\">The PC keyboard</a></li>\n<li><a href=\"#registers\">Registers</a></li>\n"
         "<li><a href=\"#rpn-alg\">RPN and ALG</a></li>\n<li><a href=\"#undo\">Clearing and undo</a></li>\n<li><a href=\"#programs\">Programs</a></li>\n<li><a href=\"#formats\">Number and date formats</a></li>\n"
         "<li><a href=\"#panels-files\">The panels and files</a></li>\n"
         "<li><a href=\"#examples\">Worked examples</a></li>\n</ul></nav>\n";

    // ---- keys
    h << "<h2 id=\"keys\">The keys and their shifted functions</h2>\n"
      << WithPcKeys("<p>Each key has up to three functions: its own, printed on it; a gold one, printed above it, reached with "
         "<kbd class=\"f\">f</kbd> first; and a blue one, printed on its front, reached with <kbd class=\"g\">g</kbd> "
         "first. Pressed after f, g takes its place, and f after g; only the same prefix pressed again cancels it (the "
         "worked example <i>A prefix changed or cancelled</i> keys both). <kbd>STO</kbd> and <kbd>RCL</kbd> store and recall the "
         "registers (see <a href=\"#registers\">Registers</a>).</p>\n"
         "<p><kbd class=\"f\">f</kbd> <kbd>ENTER</kbd> (PREFIX) shows, while it is held, the digits of X without "
         "its sign and point, as many as the display holds (the setting <b>" +
                  Escape(Trimmed(k7q::SettingsChoices::Rows()[k7q::SettingsChoices::ppNdigits].label)) +
                  "</b>): with 2 ÷ 3 in X it shows " + HeldPrefixOfTwoThirds() +
                  ". The display comes back when the key is released.</p>\n");
    // Seven columns: the key, its PC key and its own meaning, then a legend and meaning pair for f
    // and another for g.
    h << "<table class=\"keys\">\n<tr><th>Key</th><th>PC key</th><th>Does</th><th colspan=\"2\">f (gold)</th>"
         "<th colspan=\"2\">g (blue)</th></tr>\n";
    // Walks kRows in face order, so the table reads row by row as the keyboard does.
    for (const auto& row : kRows) {
        for (std::size_t col = 0; col < row.size(); ++col) {
            const int code = row[col];
            // ENTER appears in the last two rows of kRows because it spans them. Comparing the
            // row's address with the last row's skips the second copy, so ENTER gets a single row
            // in the table.
            if (code == 36 && &row == &kRows[3]) continue;  // ENTER's lower half
            const art::KeyLegend& k = LegendOf(code);
            h << "<tr><td><kbd>" << Legend(k.main) << "</kbd></td><td>" << PcOf(code) << "</td><td>"
              << Escape(Meaning(rpn, alg, code, "")) << "</td>";
            for (const char* prefix : {"42", "43"}) {
                // The second character tells "42" (f) from "43" (g).
                const char* legend = prefix[1] == '2' ? k.f : k.g;
                const char* cls = prefix[1] == '2' ? "f" : "g";
                // A key with no f or g legend gets empty cells, and Meaning is not called for it.
                const std::string meaning = *legend ? Meaning(rpn, alg, code, prefix) : std::string();
                h << "<td class=\"" << cls << "\">" << Legend(legend) << "</td><td>" << Escape(meaning) << "</td>";
            }
            h << "</tr>\n";
        }
    }
    h << "</table>\n";

    // ---- PC keys
    h << "<h2 id=\"pc-keys\">The PC keyboard</h2>\n"
         "<p>Every calculator key can be worked from one PC key. The default keys are in the table above and here in "
         "the order of the calculator's rows:</p>\n<table class=\"bindings\">\n";
    // The same grid of four rows of ten, with an empty cell where ENTER's lower half lies so the
    // columns stay in line.
    for (const auto& row : kRows) {
        h << "<tr>";
        for (std::size_t col = 0; col < row.size(); ++col) {
            if (row[col] == 36 && &row == &kRows[3]) {
                h << "<td></td>";
                continue;
            }
            h << "<td>" << KeyWithPc(row[col]) << "</td>";
        }
        h << "</tr>\n";
    }
    // The prose goes through WithPcKeys, so its kbd elements get PC keys; EditorSigns adds the
    // signs the editor shows for the keys that print nothing.
    h << "</table>\n"
      << WithPcKeys("<p>Change them in <b>File &gt; Settings...</b> (or <kbd class=\"g\">g</kbd> <kbd>ON</kbd>): the "
         "dialog's <b>Keyboard Shortcuts</b> editor shows the calculator's keys with the PC key of each" +
                  EditorSigns() + ". Click a "
         "key's field, then press the PC key for it (Tab, Esc and Return bind too); a PC key works one calculator "
         "key only, so it leaves the key that had it. Tab and Shift+Tab only move through the dialog, and Shift+Tab "
         "leaves a clicked field unchanged. <b>Clear Key</b> removes the PC key of the field clicked last, and "
         "<b>Defaults</b> brings back every default setting and these keys. The space bar cannot be bound: it is "
         "used for spoken feedback.</p>\n"
         "<p>A letter works its key whether Caps Lock is on or not; Shift makes it another key (Shift+R is not "
         "r). Keys held with Ctrl belong to the menus: Ctrl+O and Ctrl+S open and save memory files, "
         "Ctrl+E exits, Ctrl+Z undoes, Ctrl+C and Ctrl+V copy and paste the number in X, Ctrl+T and Ctrl+M show the "
         "paper tape and the memory panel, Ctrl+1, Ctrl+2, Ctrl+3, Ctrl++ and Ctrl+− size the window.</p>\n");

    // ---- registers
    h << "<h2 id=\"registers\">Registers</h2>\n"
      << WithPcKeys("<p><kbd>STO</kbd> and <kbd>RCL</kbd> followed by a digit (or . and a digit) store and recall "
         "the registers R0 to R9 and R.0 to R.9; followed by <kbd>n</kbd>, <kbd>i</kbd>, <kbd>PV</kbd>, "
         "<kbd>PMT</kbd> or <kbd>FV</kbd>, the financial registers. R.0 to R.9 are the registers 10 to 19: the "
         "memory panel lists them as its rows 10 to 19, and the paper tape prints <kbd>STO</kbd> . 5 as "
         "\"[ STO ] 15\".</p>\n"
         "<p><b>Register arithmetic.</b> <kbd>STO</kbd>, then <kbd>÷</kbd>, <kbd>×</kbd>, <kbd>y<sup>x</sup></kbd>, "
         "<kbd>−</kbd> or <kbd>+</kbd>, then a register works on the register: <kbd>STO</kbd> <kbd>+</kbd> 5 adds "
         "X to R5, <kbd>STO</kbd> <kbd>−</kbd> <kbd>PV</kbd> takes X from PV, and X stays as it is. "
         "<kbd>RCL</kbd> followed by the same keys works on X and leaves the register: <kbd>RCL</kbd> "
         "<kbd>×</kbd> 3 multiplies X by R3. The register is one of R0 to R9 (a digit) or n, i, PV, PMT and FV; "
         "R.0 to R.9 take no register arithmetic. A point keyed after the operation goes into the number being "
         "typed, if there is one, and the digit after it still names R0 to R9: 2 <kbd>RCL</kbd> <kbd>+</kbd> . 5 "
         "gives 2 + R5. With no number being typed, the point starts a new number and the register arithmetic "
         "is dropped. The worked example <i>Register arithmetic</i> keys both.</p>\n"
         "<p><b>What the keys write in the registers.</b> <kbd>Σ+</kbd> and ")
      << Keys("43 49")
      << " keep the statistics sums in R1 to R6: the count in R1, Σx in R2, Σx² in R3, Σy in R4, Σy² in R5 and "
         "Σxy in R6. They add to what those registers hold, so a number kept there changes and spoils the sums: "
         "clear them with "
      << Keys("42 32") << " first, and keep other numbers in R0, R7 to R9 and R.0 to R.9. " << Keys("43 13")
      << " sets n to 0 and puts the first cash flow in R0; each " << Keys("43 14")
      << " adds 1 to n and puts its flow in the register of that number: R1 to R9, R.0 to R.9 for the flows 10 "
         "to 19, and rows 20 to 99 of the memory panel's storage list for the flows 20 to 99. What n and those "
         "registers held is replaced. So after g CFo, g CFj takes up to 99 cash flows; a 100th shows an error "
         "and changes nothing. "
      << Keys("43 15")
      << " takes a whole count from 0 to 99.</p>\n";

    // ---- RPN and ALG
    h << "<h2 id=\"rpn-alg\">RPN and ALG</h2>\n"
      << WithPcKeys("<p><b>RPN</b> (<kbd class=\"f\">f</kbd> <kbd>CHS</kbd>), the starting mode: numbers wait on a stack of four "
         "levels, X (shown), Y, Z and T. <kbd>ENTER</kbd> ends a number and copies it up into Y; an operation takes "
         "its operands from Y and X and leaves the result in X. <kbd>x⇄y</kbd> swaps X and Y, <kbd>R↓</kbd> rolls "
         "the stack down, <kbd class=\"g\">g</kbd> <kbd>+</kbd> (LSTx) recalls the X before the last operation.</p>\n"
         "<p><b>ALG</b> (<kbd class=\"f\">f</kbd> <kbd>EEX</kbd>): type the calculation as written and finish with "
         "<kbd>ENTER</kbd>, which acts as =. The chain is worked from left to right as it is typed, without "
         "precedence: 3 + 4 × 5 = gives 35. While an operation waits for its second number, the mark ( ) shows "
         "under the display. <kbd class=\"g\">g</kbd> <kbd>STO</kbd> and <kbd class=\"g\">g</kbd> "
         "<kbd>RCL</kbd> are the parentheses, and a group closes in a way of its own (the worked example "
         "<i>Parentheses in ALG</i> keys each case below):</p>\n<ul>\n"
         "<li>A closing parenthesis works out what waits inside its group and shows the group's value, but it "
         "leaves the group open: an operation keyed right after it goes on inside the group, and the operation "
         "before the group waits for =. So 2 × ( 3 + 4 ) + 1 = gives 16, worked as 2 × (3 + 4 + 1); "
         "2 + ( 3 × 4 ) × 5 = gives 62, worked as 2 + (3 × 4 × 5); 7 + ( 2 + 3 ) × 4 = gives 27.</li>\n"
         "<li>A group that holds a lone number, with nothing left to work out inside it, is taken away by its "
         "closing parenthesis, and where it stands inside no other group the operation waiting before it goes "
         "too: 10 − ( 2 ) × 3 = gives 6, for the 10 − is gone.</li>\n"
         "<li>To have the operation before the group take up the group's value, press = right after the closing "
         "parenthesis: 2 × ( 3 + 4 ) = + 1 = gives 15. A second closing parenthesis is no way out: "
         "2 × ( 3 + 4 ) ) = gives 7, for the group, now a lone number, takes the 2 × with it.</li>\n</ul>\n"
         "<p>In both modes <kbd>CLx</kbd> clears X (or deletes the last digit typed, as the settings choose), "
         "<kbd class=\"g\">g</kbd> <kbd>÷</kbd> (UNDO) brings back what the last clearing removed, and an error "
         "shows a box that names it; the stack is left as it was.</p>\n")
      << "<p id=\"refused\">Most keys end the number being typed even when they show an error, so the next "
         "digit starts a new number. Seven keys leave it open after an error: "
      << Keys("21") << ", " << Keys("42 13") << ", " << Keys("42 15") << ", " << Keys("42 21") << ", "
      << Keys("42 22") << ", " << Keys("43 16") << " and " << Keys("43 26")
      << ". After their error a digit keyed next joins the number still being typed, and numbers keyed again "
         "straight away would change it: press "
      << Keys("35") << " first, which clears it (or " << Keys("43 30")
      << ", where the settings make CLx delete a digit). The worked examples <i>A date the calculator "
         "refuses</i> and <i>A bond keyed the wrong way round</i> key this.</p>\n";

    // ---- clearing and undo
    h << "<h2 id=\"undo\">Clearing and undo</h2>\n<p>" << Keys("42 32")
      << " clears the statistics sums and the stack; " << Keys("42 34")
      << " clears the financial registers n, i, PV, PMT and FV; " << Keys("42 35")
      << " clears every register, the financial ones and the stack; " << Keys("42 33")
      << " clears the program, in program mode only. " << Keys("35") << " clears X.</p>\n"
      << "<p>Right after such a clearing the undo mark " << kUndoMark
      << " shows under the display, at its left end: what was cleared can still be brought back. While it shows, "
      << Keys("43 10")
      << ", or <b>Edit &gt; Undo</b> (Ctrl+Z), brings it back. The next operation puts the mark out (typing a "
         "number does not), and from then on what was cleared stays cleared. Pressed twice in a row, f Σ, f FIN "
         "and f REG can bring back only the zeros the first press left, and a second CLx puts the mark out. The "
         "mark also shows after "
      << Keys("43 30") << " deletes a digit of the number being typed: UNDO then brings the digit back.</p>\n";

    // ---- programs
    h << "<h2 id=\"programs\">Programs</h2>\n"
      << WithPcKeys("<p><kbd class=\"f\">f</kbd> <kbd>R/S</kbd> (P/R) switches program mode on and off. In program mode keys "
         "are not worked but stored, one function a line, on the lines 001 to 999; a key stored after line 999 "
         "shows an error and is not stored. The display shows the line number and the stored key codes: each "
         "key by its row and column on the keyboard (36 is ENTER, 43 20 is g ×), a digit by itself. So 1 "
         "stored on line 2 shows as " + Display(StoredLine("43 20 1")) + ", and g GTO 009 stored on line 4 as " +
                  Display(StoredLine("43 20 1 40 43 33 0 0 9")) + ". Line 000 stands before the first line and "
         "shows as " + Display(StoredLine("")) + ": it holds the mode, RPN or ALG, that the calculator was in "
         "when the program's first line was stored (the memory panel's program list names it), and running it "
         "sets that mode.</p>\n"
         "<p>A key stored goes on the line after the one shown and writes over what that line held: no line "
         "moves. To make room, right-click a line of the memory panel's program list and choose <b>Insert "
         "Line</b>. The settings dialog's <b>" +
                  Escape(Trimmed(k7q::SettingsChoices::Rows()[k7q::SettingsChoices::ppInsPrgm].label)) +
                  "</b> is kept with the settings but changes nothing here.</p>\n<ul>\n"
         "<li><kbd>R/S</kbd> runs the program from the current line and stops it; any key stops a running "
         "program.</li>\n"
         "<li><kbd>SST</kbd> and <kbd class=\"g\">g</kbd> <kbd>SST</kbd> (BST) step forward and back. In run "
         "mode <kbd>SST</kbd> shows the current line while it is held and runs that line when it is released, "
         "then stands on the next one. It starts from line 000, the line of the mode, after <kbd "
         "class=\"f\">f</kbd> <kbd>R/S</kbd> (P/R) and after a program has run to its end, or from the line a GTO "
         "chose. After the last line it shows the empty line that follows (" + Display(PastTheLastLine()) + " after a "
         "program of three lines) and goes back to line 000, running it, so the SST after that runs line 001 "
         "again.</li>\n"
         "<li><kbd class=\"g\">g</kbd> <kbd>R↓</kbd> (GTO) and three digits go to a line in run mode, or jump "
         "there inside a program. In program mode they are stored as a line, as g GTO 009 is above. To go to a "
         "line in program mode, key g GTO . and the three digits, the point between: in the program of the "
         "example <i>A small program</i>, g GTO . 002 shows line 002 as " +
                  Display(StoredLine("43 20 1 40 43 33 48 0 0 2")) + ", and the next key stored goes on line 003, "
         "writing over what it held. g GTO . goes to a line in run mode too.</li>\n"
         "<li><kbd class=\"g\">g</kbd> <kbd>x⇄y</kbd> (x≤y) and <kbd class=\"g\">g</kbd> <kbd>CLx</kbd> (x=0) "
         "test: when the test fails the next line is skipped.</li>\n"
         "<li><kbd class=\"g\">g</kbd> <kbd>R/S</kbd> (PSE) pauses a running program to show X.</li>\n"
         "<li><kbd class=\"g\">g</kbd> <kbd>9</kbd> (MEM) shows, while it is held, how much program memory is "
         "left: " + Display(After("43 9 down")) + " on a fresh calculator, where P counts the program lines still "
         "free, of 999, and r the 20 storage registers that STO and RCL reach (R0 to R9 and R.0 to R.9). The "
         "display comes back when the key is released. "
         "<kbd class=\"f\">f</kbd> <kbd>R↓</kbd> (PRGM) clears the whole program, in program mode only: in run "
         "mode it leaves the program as it is.</li>\n</ul>\n"
         "<p>The settings also offer a fast execution, which runs many lines at each step of the run.</p>\n");

    // ---- number and date formats
    {
        namespace SC = k7q::SettingsChoices;
        // A dialog label, trimmed and escaped, for quoting in bold.
        auto label = [](SC::Popup p) { return Escape(Trimmed(SC::Rows()[p].label)); };
        // Each Formatted call keys its own Keyboard with the setting applied, so each quoted
        // display comes from the calculator's own formatting. The item texts passed ("ENG", "ALL",
        // "0", "Y.MD") must match the popup items, or the default format shows instead.
        h << "<h2 id=\"formats\">Number and date formats</h2>\n<p>" << KeyWithPc(42, "f")
          << " and a digit show that many decimals (FIX); " << Keys("42 48")
          << " shows numbers with an exponent. The settings dialog's <b>" << label(SC::ppNumFormat) << "</b> offers "
          << Items(SC::ppNumFormat) << ". ENG shows an exponent that is a multiple of three: 12,345.678 shows as "
          << Display(Formatted(SC::ppNumFormat, "ENG", "1 2 3 4 5 48 6 7 8 36"))
          << ". It shows six digits (with the 10 of <b>" << label(SC::ppNdigits)
          << "</b> the calculator starts with; more digits show more), whatever <b>" << label(SC::ppNdecs)
          << "</b> says: with 0 decimals chosen, or 9, the same number still shows as "
          << Display(Formatted({{SC::ppNumFormat, "ENG"}, {SC::ppNdecs, "0"}}, "1 2 3 4 5 48 6 7 8 36"))
          << ". ALL shows at most the decimals of <b>" << label(SC::ppNdecs)
          << "</b>, leaving out the zeros at the end: 2.5 shows as "
          << Display(Formatted(SC::ppNumFormat, "ALL", "2 48 5 36")) << " and a third as "
          << Display(Formatted(SC::ppNumFormat, "ALL", "1 36 3 10"))
          << ". Only the dialog chooses ENG and ALL; f and a digit, or f ., bring back FIX or SCI.</p>\n"
          << "<p>A date is a number whose digits spell it in the order of the date format shown under the "
             "display. M.DY, which "
          << Keys("43 5") << " sets and the calculator starts with, takes 12.252026 for 25 December 2026; D.MY, "
             "which " << Keys("43 4") << " sets, takes 25.122026; Y.MD takes 2026.1225: the year, the point, two digits of month and two of day. "
             "Only the settings dialog's <b>"
          << label(SC::ppDates) << "</b> chooses Y.MD. The calculator takes the dates from 15 October 1582 to 31 "
             "December 9999 (10.151582 to 12.319999 in M.DY); a date outside them, or a "
          << Keys("43 16") << " that would go beyond them, shows an error and changes nothing. " << Keys("43 16")
          << " shows a date in the order of the format too: in Y.MD, 100 days after 25 December 2026 shows as "
          << Display(Formatted(SC::ppDates, "Y.MD", "2 0 2 6 48 1 2 2 5 36 1 0 0 43 16")) << ".</p>\n<p>"
          << Keys("43 26") << " takes the earlier date in Y and the later in X; with the later date in Y the count "
             "is negative. A number that names no date in the format (13.452026 in M.DY: there is no month 13) "
             "makes " << Keys("43 16") << " and " << Keys("43 26") << " show an error and change nothing, and the "
             "number being typed stays open: a digit keyed next joins it. The worked examples <i>Days between "
             "two dates</i> and <i>A date the calculator refuses</i> key both.</p>\n";
    }

    // ---- panels and files
    h << "<h2 id=\"panels-files\">The panels and files</h2>\n<ul>\n"
         "<li><b>View &gt; Paper Tape</b> shows the paper tape beside the calculator. It prints only after its "
         "<b>Trace</b> button is pressed (pressed again, it stops): from then on every key with its result, "
         "kept between runs in \""
      << k7q::TapeLines::kFileName
      << "\". A \"*\" after a key, as in \"" << kSolvedLine
      << "\", marks a value the key solved for, where the key without it stored X.</li>\n"
         "<li><b>View &gt; Memory Content</b> shows the stack, the financial registers, the storage registers and "
         "the program; right-click a list for its commands. In the stack, Lst is the last X (the X before the last "
         "operation, brought back by g LSTx); X reads X↑ while the next number typed lifts the stack, pushing X up "
         "into Y, and X alone while it takes the place of X (after ENTER, say). The storage registers show each "
         "register's value and, in the third column, its Nj count: how many times in a row the cash flow held in "
         "it comes (1 until g Nj sets it). R.0 to R.9 are rows 10 to 19 of that list.</li>\n"
         "<li><b>File &gt; Save...</b> and <b>File &gt; Open...</b> write and read memory files ("
      << k7q::Ftypes::MemType().Extension
      << "), with the parts ticked in the save dialog: stack, financial registers, storage registers, program and "
         "settings. A memory file is opened whole or not at all. A count or a setting out of range (a cash "
         "flow's count over 99, say) is brought into range, and a box names each value so changed. A value of "
         "the wrong kind (a text where a number belongs, a fraction where a whole number does, a program line "
         "the calculator cannot run) or a name given twice refuses the file: a box says why, and nothing is "
         "loaded. A file of another calculator or of another kind is refused too. An empty file loads "
         "nothing.</li>\n"
         "<li>The settings and the whole calculator are saved when the program quits, in \""
      << k7q::SavedState::kSettingsFile << "\" and \"" << k7q::SavedState::kMemoryFile
      << "\", and read again at the next start. They lie in the data folder, "
         "<code>~/.local/share/VantrelSoftware/" << Escape(app)
      << "/</code> (or under <code>$XDG_DATA_HOME</code>). A file that cannot be read in full is reported at the "
         "start and copied aside with \".bad\" added to its name. Only the members that cannot be read start "
         "from their defaults; the others are read. A file that cannot be read at all (empty, or no whole JSON "
         "object, as a file cut short is not) starts every value from its default.</li>\n"
         "<li>The View menu also sizes the window; the window never grows beyond the screen.</li>\n</ul>\n";

    // ---- examples
    h << "<h2 id=\"examples\">Worked examples</h2>\n<p id=\"fresh\">The examples assume a fresh calculator: "
         "two decimals (FIX 2), RPN and the M.DY date format, with nothing stored, as the calculator is when it "
         "first starts. To make one later, <b>Edit &gt; Reset Calculator</b> clears the stack, every register, the "
         "financial registers and the program, and brings back END; it keeps the settings, the paper tape and the "
         "panels as they are. The decimals, RPN and the date format are settings, so then press "
      << Keys("42 2") << " for two decimals, " << Keys("42 16") << " for RPN and " << Keys("43 5")
      << " for M.DY: the indicators under the display read RPN, END and M.DY. (<b>Defaults</b> in <b>File &gt; "
         "Settings...</b> brings back every setting at once, the PC keys too.)</p>\n"
      << "<p>Reset Calculator leaves program mode as it is: when PRGM shows under the display, " << Keys("42 31")
      << " leaves it first. An example that changes the decimals, the mode or the date format sets them back at "
         "its end, so the examples can be keyed one after another down the page, as the displays below show them, "
         "or any one alone on a fresh calculator, to the same result: only a line that shows what X held before "
         "the example then shows 0.</p>\n"
         "<p>The keys are shown as pressed, a line at a time, each beside what the calculator displays after it, "
         "with the undo mark "
      << kUndoMark
      << " where the face shows it (see <a href=\"#undo\">Clearing and undo</a>). Numbers are typed with the same "
         "digits and point on the PC keyboard; every other key has its PC key beside it, in white. Money paid out "
         "is negative, money received positive; rates are in percent per period.</p>\n";
    // Examples is called here, so every example is keyed afresh each time Page runs.
    for (const Example& e : Examples()) {
        h << "<h3>" << Escape(e.title) << "</h3>\n<p>" << Escape(e.text) << "</p>\n<table class=\"steps\">\n"
          << "<tr><th>Keys</th><th>Display</th></tr>\n";
        for (std::size_t i = 0; i < e.steps.size(); ++i) {
            // shown has one entry per step, in the same order.
            const Shown& shown = e.shown[i];
            h << "<tr><td>" << Keys(e.steps[i]) << "</td><td>";
            // A held key's display comes first, then the display after release.
            if (!shown.held.empty()) h << Display(shown.held) << " while held, then ";
            // The undo mark follows the display only for steps after which bUndo was set.
            h << Display(shown.display) << (shown.undo ? std::string(" ") + kUndoMark : "") << "</td></tr>\n";
        }
        h << "</table>\n";
    }
    h << "</body>\n</html>\n";
    // The whole page is returned as one string; nothing is written to a file here.
    return h.str();
}

}  // namespace help
