#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace k7q {

// What kept the path walk or a saved file from doing what was asked, as the
// platform saw it: what happened, where, whose, and the system's error. It
// holds no words; FileReasons.h words it, for every report alike.
struct FileProblem {
    enum class Kind {
        None,
        System,          // the system refused: `err`
        NotRegular,      // `path` is a folder, a pipe or a device: never opened
        TooLarge,        // larger than `size` bytes: not read
        NoMemory,        // too large for the memory left
        ForeignLink,     // `path` is a link of `owner` that is not followed
        ForeignFile,     // `path` is `owner`'s file: never written over
        ForeignFolder,   // the folder `path` is `owner`'s: nothing made or written in it
        HardLinked,      // `path` has more than one name: never written to
        NeedsProc,       // `path` stands where other users can change it, and /proc is missing
        Replaced,        // `path` held another file when it was opened
        Leased,          // `path` of `owner` is held under a lease by another program, not let go in time
        ReplacedInSave,  // `path` held another file when the save put its own in place
        TemporaryMoved,  // the file written for `path` was moved away before it took the name
        IsFolder,        // the path to save names a folder
        NoFileName,      // the path to save names no file
        NotLocked,       // the save's temporary could not be locked: `err`
        NotWritten,      // writing failed (`err`) after `size` bytes
        NotSynced,       // in place, but its folder was not synced (`err`)
    };
    Kind kind = Kind::None;
    std::string path{};  // as a report names it
    uid_t owner = 0;
    int err = 0;
    std::size_t size = 0;
};

} // namespace k7q
