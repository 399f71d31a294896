#pragma once
#include <cstddef>
#include <string>

namespace k7q {

class Core;

// The user's memory files (".k7q"): one JSON object with optional sections
// for the stack, the financial registers, the storage registers, the program
// and six settings. The dialogs and the key driver share everything here;
// they only add how the file name is chosen and, for the dialogs, how the
// file is written.
namespace MemoryFile {

inline constexpr const char* kDefaultName = "Memory.k7q";
// A full memory is some 30 KB; anything much larger is no memory file, and
// reading it whole could exhaust memory.
inline constexpr std::size_t kMaxSize = 1 << 20;

// The sections a file carries, as the save-selection dialog ticks them.
struct Sections {
    bool Stk = true, Fin = true, Regs = true, Prgm = true, Pref = true;
    bool Any() const { return Stk || Fin || Regs || Prgm || Pref; }
};

// Ticks the section of a name as the key driver gives it: "STK", "FIN",
// "REG", "PRG" or "SETT". False for any other name.
bool TickSection(const std::string& name, Sections& sections);

// The file's compact JSON text for the ticked sections, from the engine and
// the settings as they stand; changes nothing.
std::string Text(const Core& core, const Sections& sections);

enum class Outcome {
    Applied,  // checked and applied whole (an empty file applies nothing)
    Refused,  // another calculator's or another kind of file
    Failed,   // unreadable, malformed, or a value of the wrong type or range
};

// Checks a whole memory-file text, then applies all of it. A file that is
// refused or fails changes nothing; its report is shown at once, naming
// the file as `name`, as is the list of values an applied file had
// brought into range.
Outcome Apply(Core& core, const std::string& text, const std::string& name);

// Reads at most kMaxSize bytes of a regular file; false with the reason.
bool ReadText(const std::string& path, std::string& text, std::string& reason);

// What every opening command does once a file is chosen: reads, checks and
// applies it; then, unless it failed, ends the key action and refreshes the
// display, as after a refused file too.
Outcome Open(Core& core, const std::string& path);

// Writes the ticked sections to `path`; a failure is reported at once.
bool Save(Core& core, const std::string& path, const Sections& sections);

// The report of a file that could not be written.
void ReportSaveFailure(Core& core, const std::string& name, const std::string& reason);

// The last part of a path, as reports name a file.
std::string FileName(const std::string& path);

} // namespace MemoryFile
} // namespace k7q
