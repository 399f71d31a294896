#pragma once
#include <string>

namespace k7q {

// A kind of file the file dialogs offer: its display name and extension.
struct FileType {
    std::string DisplayName;
    std::string Extension;  // with its leading dot
    // The dialogs' filter text, "Memory (*.k7q)".
    std::string Filter() const { return DisplayName + " (*" + Extension + ")"; }
};

namespace Ftypes {
// Memory files: the only filter of both memory-file dialogs; built once and
// shared for the whole run.
const FileType& MemType();
} // namespace Ftypes

} // namespace k7q
