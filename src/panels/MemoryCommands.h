#pragma once
#include <optional>
#include <string>
#include <vector>

#include "panels/MemoryRows.h"

namespace k7q {

class Core;

// The memory panel's context commands. They write the engine state directly
// (no key routine, no undo record, no tape line) and end as a key does:
// the entry ends and the face refreshes.
namespace MemoryCommands {

using List = MemoryRows::List;

// The menu of a list, "-" for a separator. The program list offers its line
// commands only while the current line lies in 1..999.
std::vector<std::string> MenuItems(List list, int prgLine);

// What a chosen item asks of the window beyond the engine state.
struct Outcome {
    bool done = false;                   // the engine state was written
    std::optional<std::string> clipboard;  // Copy: the text for the clipboard
    bool loadFile = false;               // "Load File...": open a memory file
    bool saveFile = false;               // "Save File...": the save dialog, this list's box ticked
};

// Runs the item (recognised by its first two characters) on the row; for
// the program list the row is the line clicked, which a running program may
// since have left. `pasted` is the clipboard's text as a number, empty when
// it holds none (Paste then refuses with the error sound and changes
// nothing). Does not refresh the face.
Outcome Run(Core& core, List list, int row, const std::string& item, std::optional<double> pasted);

// A click on a program row that is not the current line: it becomes the
// current line (drawn at once in program mode) and the key action ends.
// Returns false when the row already was the current line.
bool ClickProgramLine(Core& core, int row);

// The closing step of every command: end of the key action, face refresh.
void Close(Core& core);

// The value a row of the stack, financial or register list stands for.
double& Value(Core& core, List list, int row);

} // namespace MemoryCommands
} // namespace k7q
