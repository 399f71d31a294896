#pragma once
#include <cstddef>
#include <string>

namespace k7q {

// Reading and writing the files the program keeps: the saved state, the
// tape and the user's memory files. Plain POSIX, so every part can use it.
namespace SavedFile {

enum class ReadOutcome {
    Ok,
    Missing,     // no such file (a dangling link included)
    NotRegular,  // a folder, a pipe or a device: never read, it could block
    TooLarge,    // more than the limit: not read at all
    Failed,      // the system refused; `reason` says why
};

// Reads a regular file of at most `maxSize` bytes whole. The memory taken
// follows the file's own size, never the limit.
ReadOutcome Read(const std::string& path, std::size_t maxSize, std::string& text, std::string& reason);

// Writes `text` to a new file beside the target and renames it over the
// target, so a failed write leaves the previous file whole. A symbolic link
// is written through only when it leads to a regular file; a link to
// anything else (a device, a pipe, a folder, nothing) is itself replaced by
// a regular file and what it pointed at is never touched. False with the
// reason on failure.
bool WriteAtomically(const std::string& path, const std::string& text, std::string& reason);

// Removes `path` when it is a symbolic link that leads to anything but a
// regular file, so that a writer that follows links makes a regular file
// there instead. True when nothing is left in the way.
bool DropLinkToNonRegular(const std::string& path);

} // namespace SavedFile
} // namespace k7q
