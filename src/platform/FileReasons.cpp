/*
 * Turns a FileProblem into the words a report shows. Brief gives a short clause to stand inside a
 * sentence, and Why gives a sentence or two for each kind, quoting the path and naming an owner
 * through UserName, which looks the user up via PathWalk. AsideSentence builds on Why to report a
 * set-aside copy. No function keeps state, so each may be called in any order.
 */
#include "platform/FileReasons.h"

#include <cerrno>
#include <cstring>

#include "platform/PathWalk.h"
#include "platform/SavedFile.h"

namespace k7q::FileReasons {

namespace {

// An err of 0 is worded as EIO, so a problem that carries no error number still reads as an
// input/output error rather than as the text for 0.
std::string System(int err) { return std::strerror(err ? err : EIO); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

} // namespace

std::string UserName(uid_t uid) {
    std::string name, home;
    const std::string number = std::to_string(uid);
    // The name is shown only where an entry is found and its name is not empty. For example, uid
    // 65534 with no entry gives "user 65534".
    if (PathWalk::UserEntry(uid, name, home) && !name.empty()) return "user " + name + " (" + number + ")";
    return "user " + number;
}

std::string Brief(const FileProblem& p) {
    using Kind = FileProblem::Kind;
    // An empty path is worded "the folder": a ForeignFolder with no path reads "the folder belongs
    // to user ...". Kinds not listed below, such as TooLarge or Replaced, fall to the system's
    // error text.
    const std::string it = p.path.empty() ? std::string("the folder") : Quoted(p.path);
    switch (p.kind) {
    case Kind::ForeignLink: return it + " is a link of " + UserName(p.owner) + ", not followed";
    case Kind::ForeignFile:
    case Kind::ForeignFolder: return it + " belongs to " + UserName(p.owner);
    case Kind::HardLinked: return it + " has more than one name";
    case Kind::NotRegular: return it + " is not a regular file";
    case Kind::NeedsProc: return "/proc is needed to open " + it;
    default: return System(p.err);
    }
}

std::string Why(const FileProblem& p) {
    using Kind = FileProblem::Kind;
    const std::string named = Quoted(p.path);
    switch (p.kind) {
    // None yields an empty string, so there is nothing to add to a report.
    case Kind::None: return {};
    case Kind::System: return System(p.err) + ".";
    case Kind::NotRegular: return "It is not a regular file.";
    case Kind::TooLarge:
        // Shifting by 20 gives whole MiB, rounded down: a size of 100663296 bytes reads "96 MiB".
        return "It is larger than " + std::to_string(p.size >> 20) + " MiB, more than the calculator reads.";
    case Kind::NoMemory: return kNotEnoughMemory;
    case Kind::ForeignLink:
        // Refused where it stands, or, followed to no regular file, as one a
        // save would replace. What frees it is what the user may do: no one
        // but root gives a link away.
        if (p.owner == 0)
            return named + " is a link of root, and the calculator follows root's links only in root's own folders "
                           "and in folders of yours that no other user may write in, and never replaces one. If its "
                           "folder is yours, let no other user write in it (chmod go-w) or remove the link; "
                           "otherwise choose another folder.";
        return named + " is a link of " + UserName(p.owner) +
               ", and the calculator never follows or replaces another user's link. Remove it if its folder lets "
               "you, or ask its owner to; otherwise choose another folder.";
    case Kind::ForeignFile:
        return named + " belongs to " + UserName(p.owner) +
               ", and the calculator never writes over another user's file. Remove it if its folder lets you, or ask "
               "its owner to; otherwise choose another folder.";
    case Kind::ForeignFolder:
        return "The folder " + named + " belongs to " + UserName(p.owner) +
               ", and the calculator writes nothing in another user's folder.";
    case Kind::HardLinked:
        return named + " has more than one name (a hard link), and the calculator writes only to a file of one "
                       "name. Remove it to go on.";
    case Kind::NeedsProc:
        return named + " was not opened: in a folder that other users can change, the calculator opens a file only "
                       "through /proc, and /proc/self/fd is not available here.";
    case Kind::Replaced: return named + " was replaced while it was opened.";
    case Kind::Leased:
        // For a file that is not the user's own, no wait time is given. Otherwise the time is
        // kLeaseWait's count divided by 1000, so a count of 5000 reads "5 seconds".
        if (!PathWalk::IsOwn(p.owner))
            return named + " is held by another program (a lease), and the calculator does not wait for another "
                           "user's file.";
        return named + " is held by another program (a lease), and was not let go within " +
               std::to_string(PathWalk::kLeaseWait.count() / 1000) + " seconds.";
    case Kind::ReplacedInSave: return named + " was replaced while it was saved, and was left as it is.";
    case Kind::TemporaryMoved:
        return "The file written for " + named + " was moved away before it took the name, and another came in its "
               "place; the save was undone.";
    case Kind::IsFolder: return "It is a folder.";
    case Kind::NoFileName: return "It names no file.";
    case Kind::NotLocked: return "Its temporary file could not be locked: " + System(p.err) + ".";
    case Kind::NotWritten: return System(p.err) + " (" + std::to_string(p.size) + " bytes written).";
    case Kind::NotSynced:
        return "It was written, but its folder could not be synced (" + System(p.err) +
               "), so the save may not survive a crash.";
    }
    // Reached only for a value outside the listed kinds, since every listed kind returns inside
    // the switch.
    return System(p.err) + ".";
}

std::string AsideSentence(SavedFile::AsideOutcome outcome, const std::string& bad, const FileProblem& why) {
    switch (outcome) {
    case SavedFile::AsideOutcome::Copied: return "The file was copied to " + Quoted(bad) + ".";
    case SavedFile::AsideOutcome::Failed:
        // A newline puts the warning that the file will not be saved over on a line of its own,
        // after Why's sentence.
        return "A copy could not be kept as " + Quoted(bad) + ": " + Why(why) + "\nThe file will not be saved over.";
    case SavedFile::AsideOutcome::NothingToKeep: break;
    }
    // NothingToKeep, or any unlisted outcome, gives an empty string, so a report adds nothing.
    return {};
}

} // namespace k7q::FileReasons
