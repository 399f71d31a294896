#include "memfiles/MemoryFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "dispatch/KeyTable.h"
#include "engine/Core.h"
#include "platform/FileReasons.h"
#include "platform/SavedFile.h"
#include "shell/Json.h"
#include "shell/SavedState.h"

namespace k7q::MemoryFile {

namespace {

using Kind = JsonValue::Kind;
namespace fs = std::filesystem;

// The stack members and the stack entries they hold, in the writer's order.
struct StackMember {
    const char* name;
    int entry;
};
constexpr StackMember kStack[] = {{"X", 1}, {"Y", 2}, {"Z", 3}, {"T", 4}, {"LX", 0}};

// The settings a file carries in "SETT", in the writer's order.
constexpr const char* kSettings[] = {"ALGM", "NXX", "DATE", "FIXM", "DECS", "NDIG"};


std::string Digits(int n, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, n);
    return buf;
}

// A text from the file as a report quotes it: short, on one line.
std::string Quoted(const std::string& t) {
    constexpr std::size_t kMax = 24;
    std::string s = t.size() > kMax ? t.substr(0, kMax) + "..." : t;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + s + "\"";
}

// Everything a file will change, gathered while it is checked; nothing
// reaches the calculator until the whole file has passed.
struct Staged {
    std::optional<bool> logicAlg;
    std::array<std::optional<double>, 5> stk;
    std::optional<double> n, i, pv, pmt, fv;
    std::optional<bool> begin, odd;
    std::optional<int> group;
    bool regs = false;
    std::array<double, 100> reg{};
    std::array<int, 100> nj{};
    bool prg = false;
    std::vector<std::string> lines;
    std::optional<bool> alg, decPer;
    std::optional<std::string> date, fixMode;
    std::optional<int> decs, digits;
};

// Checks the members of one object of the file; the first fault found is
// kept as the report's text, and every value brought into range is named.
class Checker {
public:
    std::string error;
    SavedState::ReadResult changed;  // its "skipped" members are the values changed

    bool ok() const { return error.empty(); }

    // The name "Memory.txt" gives a member of a section, so that both files'
    // reports call it the same: "REG-05" for "R05" of "REG"; "" for none.
    static std::string SavedName(const std::string& section, const std::string& name) {
        if (section == "STK") return "Stk-" + name;
        if (section == "FIN") return "Fin-" + name;
        if (section == "REG" && RegisterIndex(name) >= 0) return (name[0] == 'R' ? "REG-" : "Nj-") + name.substr(1);
        if (section == "PRG" && LineIndex(name) >= 0) return "PRG-" + name;
        if (section == "SETT") return name;
        return "";
    }

    // A member as the calculator and its memory panel call it, after its
    // place in the file: "R05 of REG, R5"; a setting the file carries as
    // the settings dialog names it; any other "The member "X" of "STK"" (or
    // of the file itself when section is null).
    static std::string Member(const char* section, const std::string& name) {
        if (section && std::string(section) == "SETT" &&
            std::find(std::begin(kSettings), std::end(kSettings), name) != std::end(kSettings))
            return SavedState::SettingName(name);
        if (section)
            if (const std::string label = SavedState::MemberLabel(SavedName(section, name)); !label.empty())
                return name + " of " + section + ", " + label;
        std::string s = "The member " + Quoted(name);
        if (section) s += std::string(" of \"") + section + "\"";
        return s;
    }

    bool Fail(const std::string& text) {
        if (error.empty()) error = text;
        return false;
    }

    // A name that appears twice would leave it to chance which value counts.
    bool Unique(const JsonValue& obj, const char* section) {
        std::vector<const std::string*> names;
        names.reserve(obj.members.size());
        for (const auto& m : obj.members) names.push_back(&m.first);
        std::sort(names.begin(), names.end(), [](auto a, auto b) { return *a < *b; });
        auto twin = std::adjacent_find(names.begin(), names.end(), [](auto a, auto b) { return *a == *b; });
        if (twin == names.end()) return true;
        return Fail(Member(section, **twin) + " appears more than once.");
    }

    bool Number(const char* section, const std::string& name, const JsonValue& v, double& out) {
        if (v.kind != Kind::Number) return Fail(Member(section, name) + " is not a number.");
        out = v.number;
        return true;
    }

    bool Flag(const char* section, const std::string& name, const JsonValue& v, bool& out) {
        if (v.kind != Kind::Bool)
            return Fail(Member(section, name) + " is not " + SavedState::FlagRule(SavedName(section, name)) + ".");
        out = v.boolean;
        return true;
    }

    bool Text(const char* section, const std::string& name, const JsonValue& v, std::string& out) {
        if (v.kind != Kind::String) return Fail(Member(section, name) + " is not a text.");
        out = v.text;
        return true;
    }

    // A whole number (2.0 counts as whole, 2.5 does not), brought into
    // lo..hi: a count or a setting out of range takes the nearer bound.
    bool Whole(const char* section, const std::string& name, const JsonValue& v, int lo, int hi, int& out) {
        if (v.kind != Kind::Number || std::trunc(v.number) != v.number)
            return Fail(Member(section, name) + " is not a whole number.");
        out = static_cast<int>(std::clamp(v.number, static_cast<double>(lo), static_cast<double>(hi)));
        if (out != v.number) Changed(section, name, SavedState::Shown(v.number), std::to_string(out));
        return true;
    }

    // A text out of a fixed set of values; any other text gives the first.
    bool OneOf(const char* section, const std::string& name, const JsonValue& v,
               const std::vector<std::string>& texts, std::string& out) {
        if (!Text(section, name, v, out)) return false;
        if (!Settings_Vars::Holds(texts, out)) {
            Changed(section, name, Quoted(out), Quoted(texts.front()));
            out = texts.front();
        }
        return true;
    }

    void Changed(const char* section, const std::string& name, const std::string& was, const std::string& now) {
        changed.Skip(Member(section, name) + " holds " + was + ", read as " + now + ".");
    }

    // A section member: absent (null), an object, or a fault.
    const JsonValue* Section(const JsonValue& top, const char* name) {
        const JsonValue* v = top.find(name);
        if (!v) return nullptr;
        if (v->kind != Kind::Object) {
            Fail(Member(nullptr, name) + " is not an object.");
            return nullptr;
        }
        return Unique(*v, name) ? v : nullptr;
    }

    void Stack(const JsonValue& obj, Staged& st) {
        for (const auto& [name, v] : obj.members)
            for (const StackMember& m : kStack)
                if (name == m.name) {
                    double d = 0;
                    if (Number("STK", name, v, d)) st.stk[m.entry] = d;
                }
    }

    void Financial(const JsonValue& obj, Staged& st) {
        for (const auto& [name, v] : obj.members) {
            double d = 0;
            bool b = false;
            int k = 0;
            if (name == "N" && Number("FIN", name, v, d)) st.n = d;
            else if (name == "I" && Number("FIN", name, v, d)) st.i = d;
            else if (name == "PV" && Number("FIN", name, v, d)) st.pv = d;
            else if (name == "PMT" && Number("FIN", name, v, d)) st.pmt = d;
            else if (name == "FV" && Number("FIN", name, v, d)) st.fv = d;
            else if (name == "BEG" && Flag("FIN", name, v, b)) st.begin = b;
            else if (name == "ODD" && Flag("FIN", name, v, b)) st.odd = b;
            // Outside 1..99 every f AMORT would fail, and only f FIN mends it.
            else if (name == "GRP" && Whole("FIN", name, v, 1, 99, k)) st.group = k;
        }
    }

    // "R" or "N" and two digits give the register index; other names are
    // ignored.
    static int RegisterIndex(const std::string& name) {
        if (name.size() != 3 || (name[0] != 'R' && name[0] != 'N')) return -1;
        if (name[1] < '0' || name[1] > '9' || name[2] < '0' || name[2] > '9') return -1;
        return (name[1] - '0') * 10 + (name[2] - '0');
    }

    void Registers(const JsonValue& obj, Staged& st) {
        st.regs = true;
        st.reg.fill(0.0);
        st.nj.fill(1);
        for (const auto& [name, v] : obj.members) {
            const int index = RegisterIndex(name);
            if (index < 0) continue;
            // A count is 0..99 as the Nj key takes it: the cash-flow loops
            // run as many times as it says.
            if (name[0] == 'R') Number("REG", name, v, st.reg[index]);
            else Whole("REG", name, v, 0, 99, st.nj[index]);
        }
    }

    static int LineIndex(const std::string& name) {
        if (name.size() != 3) return -1;
        int n = 0;
        for (char c : name) {
            if (c < '0' || c > '9') return -1;
            n = n * 10 + (c - '0');
        }
        return n;
    }

    // Every line must be one the interpreter runs: a file never leaves a line
    // in program memory that would stop a run as unknown.
    void Program(const JsonValue& obj, Staged& st) {
        st.prg = true;
        st.lines.assign(1000, std::string());
        for (const auto& [name, v] : obj.members) {
            const int line = LineIndex(name);
            if (line < 0 || !Text("PRG", name, v, st.lines[line]) || st.lines[line].empty()) continue;
            if (!keytable::Runnable(keytable::Decode(st.lines[line])))
                Fail(Member("PRG", name) + " holds " + Quoted(st.lines[line]) + ", which the calculator can't run.");
        }
    }

    void Settings(const JsonValue& obj, Staged& st) {
        for (const auto& [name, v] : obj.members) {
            bool b = false;
            int k = 0;
            std::string t;
            if (name == "ALGM" && Flag("SETT", name, v, b)) st.alg = b;
            else if (name == "NXX" && Flag("SETT", name, v, b)) st.decPer = b;
            else if (name == "DATE" && OneOf("SETT", name, v, Settings_Vars::DateFormats(), t)) st.date = t;
            else if (name == "FIXM" && OneOf("SETT", name, v, Settings_Vars::FixModes(), t)) st.fixMode = t;
            else if (name == "DECS" &&
                     Whole("SETT", name, v, Settings_Vars::kDecimals.lo, Settings_Vars::kDecimals.hi, k))
                st.decs = k;
            else if (name == "NDIG" && Whole("SETT", name, v, Settings_Vars::kDigits.lo, Settings_Vars::kDigits.hi, k))
                st.digits = k;
        }
    }
};

// Checks every section of the file into `st`; false with the fault's text,
// else `changed` names the values brought into range.
bool Check(const JsonValue& top, Staged& st, std::string& error, SavedState::ReadResult& changed) {
    Checker c;
    if (const JsonValue* logic = top.find("LOGIC")) {
        std::string t;
        if (c.OneOf(nullptr, "LOGIC", *logic, {"RPN", "ALG"}, t))
            st.logicAlg = t == "ALG";
    }
    if (const JsonValue* s = c.ok() ? c.Section(top, "STK") : nullptr) c.Stack(*s, st);
    if (const JsonValue* s = c.ok() ? c.Section(top, "FIN") : nullptr) c.Financial(*s, st);
    if (const JsonValue* s = c.ok() ? c.Section(top, "REG") : nullptr) c.Registers(*s, st);
    if (const JsonValue* s = c.ok() ? c.Section(top, "PRG") : nullptr) c.Program(*s, st);
    if (const JsonValue* s = c.ok() ? c.Section(top, "SETT") : nullptr) c.Settings(*s, st);
    error = c.error;
    changed = c.changed;
    return c.ok();
}

template <class T>
void Put(const std::optional<T>& v, T& target) {
    if (v) target = *v;
}

// Applies a checked file in the order the mode, the stack, the financial
// registers, the storage registers, the program and the settings: "ALGM"
// comes after "LOGIC" and so decides the mode.
void Commit(Core& core, Staged& st) {
    Calculator& calc = core.Calc;
    Settings_Vars& S = core.Settings;
    Put(st.logicAlg, S.bALG);
    for (int k = 0; k < 5; ++k) Put(st.stk[k], calc.Stk[k]);
    Put(st.n, calc.Fin.N);
    Put(st.i, calc.Fin.xI);
    Put(st.pv, calc.Fin.PV);
    Put(st.pmt, calc.Fin.PMT);
    Put(st.fv, calc.Fin.FV);
    Put(st.begin, calc.Fin.Begin);
    Put(st.odd, calc.Fin.Odd);
    Put(st.group, calc.Fin.Group);
    if (st.regs) {
        calc.StoReg = st.reg;
        calc.Nj = st.nj;
    }
    if (st.prg) {
        for (std::size_t j = 0; j < calc.PrgLst.size(); ++j) calc.PrgLst[j] = std::move(st.lines[j]);
        calc.prgLine = 0;
    }
    Put(st.alg, S.bALG);
    Put(st.decPer, S.bDecPer);
    Put(st.date, S.fDate);
    Put(st.fixMode, S.fixMode);
    Put(st.decs, S.nDecs);
    Put(st.digits, S.nDigits);
}

Outcome Report(Core& core, Outcome outcome, const std::string& title, const std::string& detail) {
    core.Globals.SetError(title, detail);
    core.Methods.ShowErrorMessage();
    return outcome;
}

Outcome OpenFailure(Core& core, const std::string& name, const std::string& why) {
    return Report(core, Outcome::Failed, "File Error", "Can't open the '" + name + "' file. " + why);
}

std::string TooLarge() { return "It is larger than 1 MB, too large for a memory file."; }

} // namespace

bool TickSection(const std::string& name, Sections& s) {
    bool* box = name == "STK"    ? &s.Stk
                : name == "FIN"  ? &s.Fin
                : name == "REG"  ? &s.Regs
                : name == "PRG"  ? &s.Prgm
                : name == "SETT" ? &s.Pref
                                 : nullptr;
    if (box) *box = true;
    return box != nullptr;
}

std::string Text(const Core& core, const Sections& s) {
    const Calculator& calc = core.Calc;
    const TvmBrain& fin = calc.Fin;
    const Settings_Vars& S = core.Settings;
    JsonValue obj = JsonValue::Object();
    obj.add("ID", JsonValue::String("K7Q"));
    obj.add("TYPE", JsonValue::String("MEMORY"));
    // The mode recorded in line 000, not the current setting ("ALGM").
    obj.add("LOGIC", JsonValue::String(calc.PrgLst[0] == "42|26" ? "ALG" : "RPN"));
    if (s.Stk) {
        JsonValue o = JsonValue::Object();
        for (const StackMember& m : kStack) o.add(m.name, JsonValue::ExactDouble(calc.Stk[m.entry]));
        obj.add("STK", std::move(o));
    }
    if (s.Fin) {
        JsonValue o = JsonValue::Object();
        o.add("N", JsonValue::ExactDouble(fin.N));
        o.add("I", JsonValue::ExactDouble(fin.xI));
        o.add("PV", JsonValue::ExactDouble(fin.PV));
        o.add("PMT", JsonValue::ExactDouble(fin.PMT));
        o.add("FV", JsonValue::ExactDouble(fin.FV));
        o.add("BEG", JsonValue::Bool(fin.Begin));
        o.add("ODD", JsonValue::Bool(fin.Odd));
        o.add("GRP", JsonValue::Int(fin.Group));
        obj.add("FIN", std::move(o));
    }
    if (s.Regs) {
        JsonValue o = JsonValue::Object();
        o.members.reserve(200);
        for (int i = 0; i < 100; ++i) {
            const std::string nn = Digits(i, 2);
            o.add("R" + nn, JsonValue::ExactDouble(calc.StoReg[i]));
            o.add("N" + nn, JsonValue::Int(calc.Nj[i]));
        }
        obj.add("REG", std::move(o));
    }
    if (s.Prgm) {
        JsonValue o = JsonValue::Object();
        for (int j = 0; j < static_cast<int>(calc.PrgLst.size()); ++j)
            if (!calc.PrgLst[j].empty()) o.add(Digits(j, 3), JsonValue::String(calc.PrgLst[j]));
        obj.add("PRG", std::move(o));
    }
    if (s.Pref) {
        JsonValue o = JsonValue::Object();
        o.add("ALGM", JsonValue::Bool(S.bALG));
        o.add("NXX", JsonValue::Bool(S.bDecPer));
        o.add("DATE", JsonValue::String(S.fDate));
        o.add("FIXM", JsonValue::String(S.fixMode));
        o.add("DECS", JsonValue::Int(S.nDecs));
        o.add("NDIG", JsonValue::Int(S.nDigits));
        obj.add("SETT", std::move(o));
    }
    return SerializeJson(obj);
}

Outcome Apply(Core& core, const std::string& text, const std::string& name) {
    if (text.size() > kMaxSize) return OpenFailure(core, name, TooLarge());
    JsonParseResult parsed = ParseJson(text);
    if (!parsed.ok) return OpenFailure(core, name, SavedState::Unreadable(parsed.error));
    const JsonValue& top = parsed.value;
    Checker c;
    if (!c.Unique(top, nullptr)) return OpenFailure(core, name, c.error);

    // Another calculator's file, or another kind of file: refused before
    // anything else is looked at.
    const JsonValue* id = top.find("ID");
    if (id && !(id->kind == Kind::String && id->text == "K7Q"))
        return Report(core, Outcome::Refused, "Wrong calculator File.", "Not for K7Q calculator.");
    const JsonValue* type = top.find("TYPE");
    if (type && !(type->kind == Kind::String && type->text == "MEMORY"))
        return Report(core, Outcome::Refused, "Wrong File Type", "The File is not a Memory file..");

    Staged st;
    std::string error;
    SavedState::ReadResult changed;
    if (!Check(top, st, error, changed)) return OpenFailure(core, name, error);
    Commit(core, st);
    // Applied whole, but nothing changed to fit goes without a word.
    if (changed.skipped)
        return Report(core, Outcome::Applied, "Values Changed",
                      "The '" + name + "' file is loaded with values brought into range.\n" + changed.Report());
    return Outcome::Applied;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

bool ReadText(const std::string& path, std::string& text, std::string& reason) {
    FileProblem why;
    switch (SavedFile::Read(path, kMaxSize, text, why)) {
    case SavedFile::ReadOutcome::Ok: return true;
    case SavedFile::ReadOutcome::Missing: reason = "It does not exist."; break;
    case SavedFile::ReadOutcome::TooLarge: reason = TooLarge(); break;  // a memory file's own limit
    // A device or a pipe could be endless or never answer.
    case SavedFile::ReadOutcome::NotRegular:
    case SavedFile::ReadOutcome::Failed: reason = FileReasons::Why(why); break;
    }
    return false;
}

Outcome Open(Core& core, const std::string& path) {
    std::string text, reason;
    const Outcome outcome =
        ReadText(path, text, reason) ? Apply(core, text, FileName(path)) : OpenFailure(core, FileName(path), reason);
    if (outcome != Outcome::Failed) {
        core.Calc.EndOfEditing();
        core.Out.UpdateDisplay();
    }
    return outcome;
}

void ReportSaveFailure(Core& core, const std::string& name, const std::string& reason) {
    core.Globals.SetError("File Error", "Can't save the '" + name + "' file. " + reason);
    core.Methods.ShowErrorMessage();
}

bool Save(Core& core, const std::string& path, const Sections& sections) {
    FileProblem why;
    if (SavedFile::WriteAtomically(path, Text(core, sections), why, SavedFile::Folder::Chosen)) return true;
    ReportSaveFailure(core, FileName(path), FileReasons::Why(why));
    return false;
}

} // namespace k7q::MemoryFile
