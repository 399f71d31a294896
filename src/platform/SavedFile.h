#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/FileProblem.h"
#include "platform/FileReasons.h"

namespace k7q {

// Reading and writing the files the program keeps: the saved state, the
// tape and the user's memory files, each reached through the path walk
// (PathWalk.h). No Qt, so every part can use it. What went wrong is said
// as a FileProblem; FileReasons.h words it.
namespace SavedFile {

enum class ReadOutcome {
    Ok,
    Missing,     // no such file (a dangling link included)
    NotRegular,  // a folder, a pipe or a device: never read, it could block
    TooLarge,    // more than the limit: not read at all
    Failed,      // the system refused, or memory ran short
};

// The reason given when a saved file was too large for the memory left.
inline constexpr const char* kNotEnoughMemory = FileReasons::kNotEnoughMemory;

// The largest saved file read whole: far beyond any settings or memory file;
// a longer tape opens with its newest lines (ReadTail).
inline constexpr std::size_t kMaxSize = 64u << 20;

// Reads a regular file of at most `maxSize` bytes whole, through the links
// PathWalk::MayFollow allows only (any other link: Failed, naming it); a pipe or device
// is never opened. The memory taken follows the file's own size, never the
// limit. Missing only where there is no such file. `why` says what kept it
// from Ok.
ReadOutcome Read(const std::string& path, std::size_t maxSize, std::string& text, FileProblem& why);

// Reads the last `size` bytes of a regular file of any size, or all of it
// when it is shorter; `fromStart` tells which. Never TooLarge.
ReadOutcome ReadTail(const std::string& path, std::size_t size, std::string& text, FileProblem& why,
                     bool& fromStart);

// Where a save may go: the program's own files (saved state, tape, copies
// set aside) never into another user's folder; a file the user chose (a
// memory file) into any folder the user may write in.
enum class Folder { Kept, Chosen };

// Writes `text` to a new file beside the target and renames it over the
// target, so a failed write leaves the previous file whole; the folder is
// synced after the rename (a sync that fails, where the file system can
// sync folders, fails the save: the rename may not survive a crash). A
// symbolic link is written through only when it leads to a regular file; a
// link to anything else (a device, a pipe, a folder, nothing) is itself
// replaced by a regular file and what it pointed at is never touched. A link
// is followed only where PathWalk::MayFollow allows (the user's own, root's
// in root's own folder), at every link of its chain. A file or link that
// belongs to another user is never replaced, whoever runs the program, not
// even when it takes the target's place during the save: false, naming it.
// Unless `where` is Chosen, nothing is written in a folder that belongs to
// another user (root's are the system's): false, saying whose it is. The
// save is done only when the name holds the file it wrote; otherwise it is
// undone. A file that cannot be looked at (other than a missing one) is
// never written over. Temporaries that a killed save left in the folder
// (older than any save takes, and locked by none) are removed first; a save
// whose own temporary cannot be locked fails, unless the file system takes
// no locks at all. False with `why` on failure; `previousKept` then says
// whether a file was at the name and is still there as it was.
bool WriteAtomically(const std::string& path, const std::string& text, FileProblem& why,
                     Folder where = Folder::Kept, bool* previousKept = nullptr);

// As WriteAtomically, for a text made piece by piece: `produce` hands each
// piece to `put` in order, so a large text is never held whole. `put`
// returns false once writing failed; `produce` may stop then.
using PutPiece = std::function<bool(std::string_view piece)>;
bool WriteAtomically(const std::string& path, const std::function<void(const PutPiece& put)>& produce,
                     FileProblem& why, Folder where = Folder::Kept, bool* previousKept = nullptr);

enum class AsideOutcome {
    Copied,         // `path` + ".bad" now holds the file's bytes
    NothingToKeep,  // no data there: an older ".bad" is left alone
    Failed,         // no copy could be made: the file must not be written over
};

// Keeps a saved file that could not be read in full: copies it byte for byte
// to its name + ".bad", replacing an older copy, with the same care as
// WriteAtomically. Something that holds no data (a folder, a pipe, a device,
// a link to one, nothing at all, an empty or blank file) is not copied and
// never replaces an older copy. The copy is never more readable than the
// file, and is made of what the walk read (as Read reads it): a file behind
// another user's link, or one that is there but cannot be read, is Failed,
// so it is never saved over. `bad` is the copy's name; `why` says why it
// failed.
AsideOutcome SetAside(const std::string& path, std::string& bad, FileProblem& why);

// Writes all of `data` to `fd`, where the file stands or, where `at` is
// given, from there on: false where a write fails, with errno (EIO where
// the system took nothing); `done` is how much went.
bool WriteAll(int fd, const char* data, std::size_t size, std::size_t& done, off_t at = -1);

// A write past the file-size limit (ulimit -f) then fails (EFBIG) as any
// failed write does, and is reported, instead of ending the program: the
// signal it raises is caught and does nothing. A program started later
// gets the default back.
void FailWritesPastTheSizeLimit();

// Text of blanks alone (spaces, tabs, line and page breaks), or none: a
// saved file that holds nothing.
bool IsBlank(std::string_view text);

// The name of a temporary file the writers make, as it stands in a folder.
bool IsTemporaryName(const std::string& name);

} // namespace SavedFile
} // namespace k7q
