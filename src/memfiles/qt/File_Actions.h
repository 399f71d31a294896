#pragma once
#include <QString>
#include <functional>
#include <string>

class QWidget;
namespace k7q {
class Core;
}

// The memory-file commands' dialogs: choosing a file to open or a name to
// save under. The checks, the applying and the file's text are the core's
// (memfiles/MemoryFile.h).
namespace File_Actions {

// How a file is chosen; an empty text is a cancelled dialog. Tests replace
// them; the real ones show a file dialog filtered on memory files.
extern std::function<QString(QWidget* parent)> chooseOpenFile;
extern std::function<QString(QWidget* parent, const QString& defaultName)> chooseSaveFile;

// File > Open... and the memory panel's Load File...: asks for a file and
// applies it. A cancelled dialog applies nothing and says nothing; the key
// action is ended and the face refreshed unless the file failed.
void MemoryLoad(QWidget* parent, k7q::Core& core);

enum class SaveResult { Written, Cancelled, Failed };

// Asks for a name, offering "Memory.k7q", and writes the text there whole
// or not at all. A cancelled dialog writes nothing and says nothing; a
// failed write is reported at once.
SaveResult FileSave(QWidget* parent, k7q::Core& core, const std::string& text);

} // namespace File_Actions
