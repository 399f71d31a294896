#pragma once
#include <map>
#include <string>

namespace k7q {

class Core;
class Settings_Vars;

// The two saved-state files, "Settings.txt" and "Memory.txt", as texts. The
// Qt shell reads and writes the files themselves; everything about their
// content lives here so it can be tested without a window.
namespace SavedState {

inline constexpr const char* kSettingsFile = "Settings.txt";
inline constexpr const char* kMemoryFile = "Memory.txt";

// Both files are read member by member: a member of the wrong kind, out of
// range or of a name the writer never writes is skipped and named, and the
// others apply. No value is changed to fit. Of a name given more than once
// the last member that fits holds, and the report says so. The report
// names the first few skipped members and counts the rest, so it stays
// readable whatever the file holds.
struct ReadResult {
    static constexpr int kNamed = 5;
    bool ok = true;       // every member applied
    bool parsed = true;   // false: not readable at all, nothing applied
    std::string error;    // why: the parse error or the first skipped members
    int skipped = 0;
    std::string note = {};  // said after the members named
    void Skip(const std::string& why);
    // The error, with "… and N more." when more members were skipped.
    std::string Report() const;
};

// A settings member as a report names it: its code with the label the
// settings dialog gives it ("BRGH, Display Brightness"), or the name of
// what shows it where the dialog does not ("WTape, Paper Tape Panel"); any
// other name quoted.
std::string SettingName(const std::string& code);
// A number as a report shows it: the shortest text that reads back.
std::string Shown(double v);
// A "Memory.txt" member as the calculator and its memory panel call it
// ("R.5" for "REG-15", "Repeat Count of Cash Flow 1" for "Nj-01"), or ""
// for a name the calculator does not read.
std::string MemberLabel(const std::string& name);
// A "Memory.txt" member as a report names it: "REG-15, R.5"; any other
// name quoted.
std::string MemberName(const std::string& name);
// What a flag setting or member must hold, in the words that show it:
// "ALG" (true) or "RPN" (false), else true or false.
std::string FlagRule(const std::string& name);
// A file that is no JSON object, as a report says it, from the reader's
// error: "It cannot be read as a JSON object: ... (at character 1)."
std::string Unreadable(const std::string& error);

// The settings, the window scale, the panel flags and the key bindings.
std::string SettingsText(const Core& core);
// Applies a settings text member by member. Whatever happens, the range
// checks run afterwards.
ReadResult ApplySettingsText(Core& core, const std::string& text);

// The stack, the financial registers, the storage registers with their
// repeat counts and the non-empty program lines.
std::string MemoryText(const Core& core);
ReadResult ApplyMemoryText(Core& core, const std::string& text);

// Brings every setting read from any file into its allowed range and derives
// the group separator from the decimal separator.
void CheckSettings(Settings_Vars& s);

// The key-equivalents text: "code=index" items joined by "//", in the
// table's order. Reading leaves out, and names in `skipped`, every item
// that is not two whole numbers with a key index in 0..38.
std::string KeyEquivText(const std::map<int, int>& table);
std::map<int, int> ParseKeyEquiv(const std::string& text, ReadResult& skipped);

} // namespace SavedState
} // namespace k7q
