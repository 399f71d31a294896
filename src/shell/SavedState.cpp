#include "shell/SavedState.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/Core.h"
#include "engine/SettingsPopups.h"
#include "panels/MemoryRows.h"
#include "shell/Json.h"
#include "shell/WindowRules.h"
#include "platform/SavedFile.h"

namespace k7q::SavedState {

namespace {

using Kind = JsonValue::Kind;

// A whole decimal number as a binding text holds it ("48", "-3"); false
// for anything else, a fraction or a number beyond int.
bool ReadWhole(const std::string& t, int& out) {
    double d = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || std::trunc(d) != d) return false;
    if (d < INT_MIN || d > INT_MAX) return false;
    out = static_cast<int>(d);
    return true;
}

// The settings in the order the writer adds them; f is called with the
// member name and the property (const for the writer).
template <class CoreT, class F>
void ForEachSetting(CoreT& c, F&& f) {
    auto& s = c.Settings;
    f("ALGM", s.bALG);
    f("BCLK", s.bClickSnd);
    f("N.XX", s.bDecPer);
    f("CLXM", s.bDelDigit);
    f("BEFX", s.bEffSnd);
    f("FAST", s.bFast);
    f("HIGH", s.bHilight);
    f("ONKEY", s.bOnKeyQuit);
    f("PRGIN", s.bPrgIns);
    f("SPEAK", s.bSpeak);
    f("TRACE", s.bTrace);
    f("DSEP", s.decSep);
    f("DATE", s.fDate);
    f("FIXM", s.fixMode);
    f("VCLK", s.iClickVol);
    f("BRGH", s.iDspBrth);
    f("VEFX", s.iEffVol);
    f("DECS", s.nDecs);
    f("NDIG", s.nDigits);
    f("WScale", c.Globals.scrScale);
    f("WTape", c.Globals.bWinTape);
    f("WStkFin", c.Globals.bWinMem);
}

// The stack members of "Memory.txt" by stack entry, and the financial
// registers' in the memory panel's order.
constexpr const char* kStkMembers[5] = {"Stk-LX", "Stk-X", "Stk-Y", "Stk-Z", "Stk-T"};
constexpr const char* kFinMembers[5] = {"Fin-N", "Fin-I", "Fin-PV", "Fin-PMT", "Fin-FV"};

// The stack and financial members of "Memory.txt" in the order the writer
// adds them, as ForEachSetting.
template <class CoreT, class F>
void ForEachRegister(CoreT& c, F&& f) {
    auto& calc = c.Calc;
    auto& fin = calc.Fin;
    for (int k = 0; k < 5; ++k) f(kStkMembers[k], calc.Stk[k]);
    f(kFinMembers[0], fin.N);
    f(kFinMembers[1], fin.xI);
    f(kFinMembers[2], fin.PV);
    f(kFinMembers[3], fin.PMT);
    f(kFinMembers[4], fin.FV);
    f("Fin-BEG", fin.Begin);
    f("Fin-ODD", fin.Odd);
    f("Fin-GRP", fin.Group);
}

Kind KindOf(bool) { return Kind::Bool; }
Kind KindOf(const std::string&) { return Kind::String; }
Kind KindOf(int) { return Kind::Number; }
Kind KindOf(double) { return Kind::Number; }

void Assign(bool& p, const JsonValue& v) { p = v.boolean; }
void Assign(std::string& p, const JsonValue& v) { p = v.text; }
void Assign(int& p, const JsonValue& v) { p = static_cast<int>(v.number); }  // checked by Fits first
void Assign(double& p, const JsonValue& v) { p = v.number; }

// A setting as read. A window size above full size is full size, as the
// window would open it: the face, laid out before the window opens, never
// meets a size beyond its pixels' range.
template <class T>
void AssignSetting(const std::string& name, T& p, const JsonValue& v) {
    Assign(p, v);
    if constexpr (std::is_same_v<T, double>)
        if (name == "WScale") p = WindowRules::ClampScale(p);
}

JsonValue ToJson(bool p) { return JsonValue::Bool(p); }
JsonValue ToJson(const std::string& p) { return JsonValue::String(p); }
JsonValue ToJson(int p) { return JsonValue::Int(p); }
JsonValue ToJson(double p) { return JsonValue::Double(p); }

const char* KindName(Kind k) {
    switch (k) {
    case Kind::Bool: return "a flag";
    case Kind::String: return "a text";
    case Kind::Number: return "a number";
    default: return "a value";
    }
}

// A member's name as a report quotes it: a hand-edited file may hold any
// length of name.
std::string Quoted(const std::string& name) {
    constexpr size_t kMax = 40;
    return "\"" + (name.size() > kMax ? name.substr(0, kMax) + "\u2026" : name) + "\"";
}

// The faults below are phrases that follow the member's name.
std::string WrongKind(Kind want) { return std::string("is not ") + KindName(want); }

// A value well written that cannot be held: skipped, never changed.
std::string Damaged(JsonValue::Damage damage) {
    if (damage == JsonValue::Damage::LoneSurrogate) return "holds a text with half a character pair";
    return "is beyond the range of numbers";
}

std::string OutOfRange(const std::string& value) { return "holds " + value + ", out of range"; }

bool IsVolume(const std::string& name) { return name == "VCLK" || name == "VEFX"; }

// A number read from the file as a report gives it: a volume as the
// dialog's tens with the file's value following, "15 (150)", as a volume
// it stays at is given.
std::string Held(const std::string& name, double v) {
    if (!IsVolume(name)) return Shown(v);
    return Shown(v / Settings_Vars::kVolumeStep) + " (" + Shown(v) + ")";
}

// The values an integer member may hold. A repeat count is 0..99 as the Nj
// key takes it: a larger one would stall the cash-flow loops; an
// amortization group outside 1..99 would make every f AMORT fail.
Settings_Vars::Range IntRange(const std::string& name) {
    if (IsVolume(name)) return Settings_Vars::kVolume;
    if (name == "BRGH") return Settings_Vars::kBrightness;
    if (name == "DECS") return Settings_Vars::kDecimals;
    if (name == "NDIG") return Settings_Vars::kDigits;
    if (name.rfind("Nj-", 0) == 0) return {0, 99};
    if (name == "Fin-GRP") return {1, 99};
    return {INT_MIN, INT_MAX};
}

// Texts as a report lists them: "A", "B" or "C".
std::string OneOf(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k)
        out += (k == 0 ? "" : k + 1 == items.size() ? " or " : ", ") + items[k];
    return out;
}

// The texts a text setting may hold.
std::vector<std::string> TextChoices(const std::string& name) {
    if (name == "DSEP") return Settings_Vars::DecSeps();
    if (name == "DATE") return Settings_Vars::DateFormats();
    if (name == "FIXM") return Settings_Vars::FixModes();
    return {};
}

// Why a value of the right kind cannot be held as it is written, or "": a
// value is never changed to fit, so a fraction or one out of range is
// skipped.
std::string Fits(const std::string& name, const JsonValue& v, int) {
    if (std::trunc(v.number) != v.number) return "holds " + Held(name, v.number) + ", not a whole number";
    const Settings_Vars::Range r = IntRange(name);
    if (v.number < r.lo || v.number > r.hi) return OutOfRange(Held(name, v.number));
    return "";
}
std::string Fits(const std::string& name, const JsonValue& v, const std::string&) {
    const std::vector<std::string> items = TextChoices(name);
    const bool valid = items.empty() || Settings_Vars::Holds(items, v.text);
    return valid ? "" : OutOfRange(Quoted(v.text));
}
std::string Fits(const std::string&, const JsonValue&, bool) { return ""; }
// A window size below the smallest is named. One above full size is taken:
// earlier releases saved one after Maximum Size on a large screen, and the
// window opens at full size.
std::string Fits(const std::string& name, const JsonValue& v, double) {
    if (name != "WScale" || v.number >= WindowRules::kMinScale) return "";
    return OutOfRange(Shown(v.number));
}

std::string Unknown(const std::string& name) { return "The member " + Quoted(name) + " is unknown."; }

std::string Padded(int n, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, n);
    return buf;
}

// Why a member cannot be stored in a property like `p` as it is written,
// as a phrase that follows the member's name, or "".
template <class T>
std::string Unfit(const std::string& name, const JsonValue& v, const T& p) {
    if (v.kind != KindOf(p)) return WrongKind(KindOf(p));
    if (v.damage != JsonValue::Damage::None) return Damaged(v.damage);
    return Fits(name, v, p);
}

// The settings with their factory values, to say when a setting holds its
// default and to find how the dialog would show a value.
struct Factory {
    Global_Variables Globals;
    Settings_Vars Settings{Globals};
};

// A setting's value as the file writes it.
template <class T>
std::string Written(const T& p) {
    return SerializeJson(ToJson(p));
}

// A value as a report gives it.
std::string Value(bool p) { return p ? "true" : "false"; }
std::string Value(int p) { return std::to_string(p); }
std::string Value(double p) { return Shown(p); }
std::string Value(const std::string& p) { return p.empty() ? "empty" : Quoted(p); }

// The popup that shows a setting in the dialog, if it has one.
std::optional<SettingsPopups::Popup> PopupOf(const std::string& code) {
    using namespace SettingsPopups;
    static const std::map<std::string, Popup> inDialog{
        {"BCLK", ppClkSound}, {"CLXM", ppClx},      {"BEFX", ppEffSound}, {"FAST", ppExecPrgm},
        {"HIGH", ppHighLight}, {"ONKEY", ppOnKey},  {"PRGIN", ppInsPrgm}, {"SPEAK", ppSpoken},
        {"DSEP", ppDecSep},    {"DATE", ppDates},   {"FIXM", ppNumFormat}, {"VCLK", ppClkVol},
        {"BRGH", ppDspBrght},  {"VEFX", ppEffVol},  {"DECS", ppNdecs},    {"NDIG", ppNdigits}};
    if (const auto it = inDialog.find(code); it != inDialog.end()) return it->second;
    return std::nullopt;
}

// The words the face shows for a flag that has them: what true shows, then
// what false shows.
std::optional<std::pair<const char*, const char*>> FaceWords(const std::string& name) {
    if (name == "ALGM") return std::pair{"ALG", "RPN"};
    if (name == "Fin-BEG") return std::pair{"BEGIN", "END"};
    return std::nullopt;
}

// The dialog's item that shows the setting `name` holding `p`, or the
// face's word for a flag; "" where neither shows it (a brightness of 0).
template <class T>
std::string Item(const std::string& name, const T& p) {
    if constexpr (std::is_same_v<T, bool>)
        if (const auto words = FaceWords(name)) return p ? words->first : words->second;
    const auto popup = PopupOf(name);
    if (!popup) return "";
    Factory scratch;
    ForEachSetting(scratch, [&](const char* n, auto& d) {
        if constexpr (std::is_same_v<std::decay_t<decltype(d)>, T>)
            if (name == n) d = p;
    });
    const int index = SettingsPopups::FillIndex(scratch.Settings, *popup);
    const auto& items = SettingsPopups::Rows()[*popup].items;
    return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : "";
}

// A value as the dialog shows it, the file's value following in brackets
// where it differs: "10 (100)", "\"ON\" (true)".
template <class T>
std::string InDialog(const std::string& name, const T& p) {
    std::string item = Item(name, p);
    if (item.empty()) return Value(p);
    if constexpr (!std::is_same_v<T, int>) item = Quoted(item);
    return item == Value(p) ? item : item + " (" + Value(p) + ")";
}

// What a member must hold, in a report's words: as the dialog offers it
// where the dialog shows the setting, a flag in the face's words where it
// has them.
std::string Rule(const std::string& name, bool) {
    if (!PopupOf(name) && !FaceWords(name)) return "true or false";
    return InDialog(name, true) + " or " + InDialog(name, false);
}
std::string Rule(const std::string& name, int) {
    const Settings_Vars::Range r = IntRange(name);
    const std::string whole = "a whole number from " + std::to_string(r.lo) + " to " + std::to_string(r.hi);
    const std::string lo = Item(name, r.lo), hi = Item(name, r.hi);
    if (!PopupOf(name) || (lo == std::to_string(r.lo) && hi == std::to_string(r.hi))) return whole;
    // f − dims the display one step below the dialog's lowest.
    if (lo.empty()) return "a whole number from " + Item(name, r.lo + 1) + " to " + hi + ", or " + std::to_string(r.lo) +
                           " for the dimmest display (as dim as when the calculator is off), which only f \u2212 sets";
    return "from " + lo + " to " + hi + " (" + whole + " in the file)";
}
std::string Rule(const std::string& name, const std::string&) {
    std::vector<std::string> shown = TextChoices(name);
    if (shown.empty()) return "a text";
    for (std::string& t : shown) t = InDialog(name, t);
    return OneOf(shown);
}
std::string Rule(const std::string& name, double) {
    if (name != "WScale") return "a number";
    return "a number from " + Shown(WindowRules::kMinScale) + " to " + Shown(WindowRules::kMaxScale) +
           " (a larger one opens at full size)";
}

// What a setting holds now: "10 (100), its default".
template <class T>
std::string Now(const char* name, const T& p) {
    static const Factory factory;
    bool isDefault = false;
    ForEachSetting(factory, [&](const char* n, const auto& d) {
        if (std::string(n) == name) isDefault = Written(d) == Written(p);
    });
    return InDialog(name, p) + (isDefault ? ", its default" : "");
}

// A member that was not read: its name, why, what it must hold and what it
// is now ("" for a value too long to give).
std::string Skipped(const std::string& named, const std::string& fault, const std::string& rule,
                    const std::string& now) {
    return named + " " + fault + ": it must be " + rule + ". It stays " + (now.empty() ? "as it was" : now) + ".";
}

// How often a name is given in a file, and how far the reader has got
// with it. The program writes each name once; a name given more than once
// comes from a hand edit.
struct Given {
    int times = 0;         // in the whole file
    int seen = 0;          // read so far
    bool fitted = false;   // one of those read so far fits
};
using Tally = std::map<std::string, Given>;

// Says what one member read does to the report, `fault` being "" when it
// fits; `named`, `rule` and `now` give texts only when they are needed.
// Of a name given more than once the last member that fits holds (a good
// value is never dropped for a damaged one): each member skipped is named,
// and the last one says which of them holds and what the value is.
template <class Named, class RuleF, class NowF>
void Tell(ReadResult& res, Given& g, Named named, const std::string& fault, RuleF rule, NowF now) {
    ++g.seen;
    if (g.times <= 1) {
        if (!fault.empty()) res.Skip(Skipped(named(), fault, rule(), now()));
        return;
    }
    if (!fault.empty()) res.Skip(named() + " " + fault + ": it must be " + rule() + ".");
    const bool anyFits = g.fitted || fault.empty();
    g.fitted = anyFits;
    if (g.seen < g.times) return;
    const std::string value = now();
    std::string line = named() + " is given " + (g.times == 2 ? std::string("twice") : std::to_string(g.times) + " times");
    if (!anyFits) line += ", and none of them fits. It stays " + (value.empty() ? "as it was" : value) + ".";
    else line += std::string(fault.empty() ? ": the last is read." : ": the last that fits is read.") +
                 (value.empty() ? "" : " It is " + value + ".");
    res.Skip(line);
}

// The index of a name written as `prefix` and `width` digits, as the writer
// writes it ("REG-07"); -1 for any other name, however alike ("REG-7").
int IndexOf(const std::string& name, const char* prefix, int width) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    if (name.size() != n + width || name.compare(0, n, prefix) != 0) return -1;
    int index = 0;
    for (std::size_t k = n; k < name.size(); ++k) {
        if (name[k] < '0' || name[k] > '9') return -1;
        index = index * 10 + (name[k] - '0');
    }
    return index;
}

// Stores a "Memory.txt" member that fits its property, and tells the report.
template <class T>
void Take(const std::string& name, const JsonValue& v, T& p, Given& g, ReadResult& res) {
    const std::string e = Unfit(name, v, p);
    if (e.empty()) Assign(p, v);
    Tell(res, g, [&] { return MemberName(name); }, e, [&] { return Rule(name, p); }, [&] { return InDialog(name, p); });
}

// Stores one "Memory.txt" member and tells the report; `tally` holds every
// name the calculator reads.
void MemoryMember(Core& c, const std::string& name, const JsonValue& v, Tally& tally, ReadResult& res) {
    auto& calc = c.Calc;
    if (name == "TYPE") return;  // always "MEMORY": never read
    const auto it = tally.find(name);
    if (it == tally.end()) return res.Skip(Unknown(name));
    Given& g = it->second;
    if (const int k = IndexOf(name, "REG-", 2); k >= 0) return Take(name, v, calc.StoReg[k], g, res);
    if (const int k = IndexOf(name, "Nj-", 2); k >= 0) return Take(name, v, calc.Nj[k], g, res);
    if (const int k = IndexOf(name, "PRG-", 3); k >= 0) return Take(name, v, calc.PrgLst[k], g, res);
    ForEachRegister(c, [&](const char* n, auto& p) {
        if (name == n) Take(name, v, p, g, res);
    });
}

// What a memory text sets, kept so that a read that runs out of memory
// half-way can be undone whole.
struct MemorySnapshot {
    Calculator& calc;
    decltype(Calculator::Stk) stk;
    decltype(Calculator::StoReg) reg;
    decltype(Calculator::Nj) nj;
    decltype(Calculator::PrgLst) prg;
    double n, i, pv, pmt, fv;
    bool begin, odd;
    int group;
    explicit MemorySnapshot(Core& c)
        : calc(c.Calc), stk(calc.Stk), reg(calc.StoReg), nj(calc.Nj), prg(calc.PrgLst), n(calc.Fin.N),
          i(calc.Fin.xI), pv(calc.Fin.PV), pmt(calc.Fin.PMT), fv(calc.Fin.FV), begin(calc.Fin.Begin),
          odd(calc.Fin.Odd), group(calc.Fin.Group) {}
    void Restore() {
        calc.Stk = stk;
        calc.StoReg = reg;
        calc.Nj = nj;
        for (std::size_t k = 0; k < prg.size(); ++k) calc.PrgLst[k].swap(prg[k]);
        calc.Fin.N = n;
        calc.Fin.xI = i;
        calc.Fin.PV = pv;
        calc.Fin.PMT = pmt;
        calc.Fin.FV = fv;
        calc.Fin.Begin = begin;
        calc.Fin.Odd = odd;
        calc.Fin.Group = group;
    }
};

} // namespace

std::string Shown(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string MemberLabel(const std::string& name) {
    if (const int k = IndexOf(name, "REG-", 2); k >= 0) return MemoryRows::RegisterName(k);
    if (const int j = IndexOf(name, "Nj-", 2); j >= 0) return "Repeat Count of Cash Flow " + std::to_string(j);
    if (const int line = IndexOf(name, "PRG-", 3); line >= 0) return "Program Line " + Padded(line, 3);
    if (name == "Fin-BEG") return "BEGIN Mode";
    if (name == "Fin-ODD") return "Compound Odd Period";
    if (name == "Fin-GRP") return "Amortization Group";
    for (int k = 0; k < 5; ++k) {
        if (name == kStkMembers[k]) return MemoryRows::RowName(MemoryRows::Stk, MemoryRows::StkRow(k));
        if (name == kFinMembers[k]) return MemoryRows::RowName(MemoryRows::Fin, k);
    }
    return "";
}

std::string MemberName(const std::string& name) {
    const std::string label = MemberLabel(name);
    return label.empty() ? Quoted(name) : name + ", " + label;
}

std::string FlagRule(const std::string& name) { return Rule(name, false); }

std::string Unreadable(const std::string& error) { return "It cannot be read as a JSON object: " + error + "."; }

void ReadResult::Skip(const std::string& why) {
    ok = false;
    if (skipped++ < kNamed) error += (error.empty() ? "" : "\n") + why;
}

std::string ReadResult::Report() const {
    std::string out = error;
    if (skipped > kNamed) out += "\n\u2026 and " + std::to_string(skipped - kNamed) + " more.";
    if (!note.empty()) out += "\n" + note;
    return out;
}

std::string SettingName(const std::string& code) {
    // The settings the dialog has no popup for, named after what shows them.
    static const std::map<std::string, std::string> elsewhere{
        {"ALGM", "ALG Mode"},           {"N.XX", "Fractional Periods"},  {"NXX", "Fractional Periods"},
        {"TRACE", "Paper Tape Trace"},  {"WScale", "Window Size"},       {"WTape", "Paper Tape Panel"},
        {"WStkFin", "Memory Content Panel"}, {"KEQU", SettingsPopups::kKeyboardTitle}};
    std::string label;
    if (const auto popup = PopupOf(code)) label = SettingsPopups::Rows()[*popup].label;
    else if (const auto other = elsewhere.find(code); other != elsewhere.end()) label = other->second;
    else return Quoted(code);
    label.erase(label.find_last_not_of(' ') + 1);
    return code + ", " + label;
}

void CheckSettings(Settings_Vars& s) {
    auto orFirst = [](const std::vector<std::string>& texts, std::string& t) {
        if (!Settings_Vars::Holds(texts, t)) t = texts.front();
    };
    orFirst(Settings_Vars::DecSeps(), s.decSep);
    s.thSep = Settings_Vars::ThSepFor(s.decSep);
    orFirst(Settings_Vars::DateFormats(), s.fDate);
    orFirst(Settings_Vars::FixModes(), s.fixMode);
    s.iClickVol = Settings_Vars::kVolume.Clamp(s.iClickVol);
    s.iEffVol = Settings_Vars::kVolume.Clamp(s.iEffVol);
    s.iDspBrth = Settings_Vars::kBrightness.Clamp(s.iDspBrth);
    s.nDecs = Settings_Vars::kDecimals.Clamp(s.nDecs);
    s.nDigits = Settings_Vars::kDigits.Clamp(s.nDigits);
}

std::string KeyEquivText(const std::map<int, int>& table) {
    std::string out;
    for (auto [code, index] : table) {
        if (!out.empty()) out += "//";
        out += std::to_string(code) + "=" + std::to_string(index);
    }
    return out;
}

std::map<int, int> ParseKeyEquiv(const std::string& text, ReadResult& skipped) {
    std::map<int, int> table;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find("//", pos);
        std::string item = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        const size_t eq = item.find('=');
        int code = 0, index = 0;
        if (eq != std::string::npos && ReadWhole(item.substr(0, eq), code) && ReadWhole(item.substr(eq + 1), index) &&
            index >= 0 && index < kKeyCount)
            table[code] = index;
        else if (!item.empty())  // an empty item (the text of an empty table) holds nothing to lose
            skipped.Skip("The item " + Quoted(item) + " of " + SettingName("KEQU") + " binds no key and is left out.");
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    return table;
}

std::string SettingsText(const Core& core) {
    JsonValue obj = JsonValue::Object();
    ForEachSetting(core, [&](const char* name, const auto& p) {
        // The window size (the one number) is written as the next start
        // opens it: Maximum Size may leave one beyond, and a size read back
        // must be one the reader takes without a word.
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, double>) obj.add(name, ToJson(WindowRules::ClampScale(p)));
        else obj.add(name, ToJson(p));
    });
    obj.add("KEQU", JsonValue::String(KeyEquivText(core.Settings.keyAsciiEquiv)));
    return SerializeJson(obj);
}

ReadResult ApplySettingsText(Core& core, const std::string& text) {
    ReadResult res;
    try {
        // Every name read, counted first so that a name given more than
        // once is told as such; then the last fitting member of each name
        // is gathered, and applied only once the whole text is read.
        Tally tally{{"KEQU", {}}};
        ForEachSetting(core, [&](const char* name, auto&) { tally[name]; });
        std::map<std::string, JsonValue> found;
        std::string error;
        bool unknown = false;
        const bool parsed = ForEachMember(
            text, true,
            [&](const std::string& name, const JsonValue&) {
                if (const auto it = tally.find(name); it != tally.end()) ++it->second.times;
            },
            error);
        if (!parsed) {
            res = {false, false, Unreadable(error)};
        } else {
            ForEachMember(
                text, true,
                [&](const std::string& name, const JsonValue& v) {
                    const auto it = tally.find(name);
                    if (it == tally.end()) {
                        res.Skip(Unknown(name));
                        unknown = true;
                        return;
                    }
                    const auto named = [&] { return SettingName(name); };
                    if (name == "KEQU") {
                        const std::string e = Unfit(name, v, std::string());
                        if (e.empty()) found[name] = v;
                        Tell(res, it->second, named, e, [] { return std::string("a text of key bindings"); },
                             [] { return std::string(); });
                        return;
                    }
                    ForEachSetting(core, [&](const char* n, auto& p) {
                        if (name != n) return;
                        const std::string e = Unfit(name, v, p);
                        if (e.empty()) found[name] = v;
                        Tell(res, it->second, named, e, [&] { return Rule(name, p); }, [&] {
                            auto now = p;
                            if (const auto f = found.find(name); f != found.end()) AssignSetting(name, now, f->second);
                            return Now(n, now);
                        });
                    });
                },
                error);
            // A misspelt name leaves its own setting out: those not in the
            // file are named with what they are now.
            std::vector<std::string> missing;
            ForEachSetting(core, [&](const char* name, auto& p) {
                if (const auto it = found.find(name); it != found.end()) AssignSetting(name, p, it->second);
                else if (unknown && tally[name].times == 0) missing.push_back(SettingName(name) + " at " + Now(name, p));
            });
            if (const auto keq = found.find("KEQU"); keq != found.end())
                core.Settings.keyAsciiEquiv = ParseKeyEquiv(keq->second.text, res);
            else if (unknown && tally["KEQU"].times == 0)
                missing.push_back(SettingName("KEQU"));
            if (!missing.empty()) {
                constexpr std::size_t kListed = 3;
                res.note = "Not in the file, so each stays as it was: ";
                for (std::size_t k = 0; k < std::min(missing.size(), kListed); ++k)
                    res.note += (k ? "; " : "") + missing[k];
                if (missing.size() > kListed)
                    res.note += " \u2026 and " + std::to_string(missing.size() - kListed) + " more";
                res.note += ".";
            }
        }
    } catch (const std::bad_alloc&) {
        // Only the gathering allocates much, and nothing is applied before it ends.
        res = {false, false, SavedFile::kNotEnoughMemory};
    }
    CheckSettings(core.Settings);
    return res;
}

std::string MemoryText(const Core& core) {
    const Calculator& calc = core.Calc;
    JsonValue obj = JsonValue::Object();
    obj.add("TYPE", JsonValue::String("MEMORY"));
    ForEachRegister(core, [&](const char* name, const auto& p) { obj.add(name, ToJson(p)); });
    for (int n = 0; n < kRegisterCount; ++n) {
        obj.add("REG-" + Padded(n, 2), JsonValue::Double(calc.StoReg[n]));
        obj.add("Nj-" + Padded(n, 2), JsonValue::Int(calc.Nj[n]));
    }
    for (int n = 0; n < kProgramLines; ++n)
        if (!calc.PrgLst[n].empty()) obj.add("PRG-" + Padded(n, 3), JsonValue::String(calc.PrgLst[n]));
    return SerializeJson(obj);
}

ReadResult ApplyMemoryText(Core& core, const std::string& text) {
    ReadResult res;
    std::optional<MemorySnapshot> before;
    try {
        before.emplace(core);
        // The names the calculator reads, counted first as the settings are.
        Tally tally;
        std::string error;
        if (!ForEachMember(
                text, true,
                [&](const std::string& name, const JsonValue&) {
                    if (!MemberLabel(name).empty()) ++tally[name].times;
                },
                error))
            res = {false, false, Unreadable(error)};
        else
            ForEachMember(
                text, true, [&](const std::string& name, const JsonValue& v) { MemoryMember(core, name, v, tally, res); },
                error);
    } catch (const std::bad_alloc&) {
        if (before) before->Restore();
        res = {false, false, SavedFile::kNotEnoughMemory};
    }
    return res;
}

} // namespace k7q::SavedState
