#pragma once
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

#include "platform/FileProblem.h"

namespace k7q {

// How the calculator reaches every path it reads, writes, makes or locks:
// one part at a time, each opened relative to the folder before it, a link
// followed only where MayFollow allows (at every link of a chain), and a
// file opened once and judged by what was opened, never opened by name
// again after a check. POSIX calls with Linux's O_PATH and /proc/self/fd,
// no Qt, so every part can use it. Where /proc is missing, a file is opened
// by its name again only in a folder that no other user can change;
// elsewhere the open fails (NeedsProc). What went wrong is said as a
// FileProblem; FileReasons.h words it.
namespace PathWalk {

// An open descriptor, closed when it goes out of scope.
struct Fd {
    int fd;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    // The descriptor held until now is closed, not handed to `other`.
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            const Fd old(std::exchange(fd, std::exchange(other.fd, -1)));
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int release() { return std::exchange(fd, -1); }
};

enum class Status {
    Ok,
    Missing,     // no such file or folder: nothing there (ENOENT)
    NotRegular,  // a folder, a pipe or a device where a file was asked for: never opened
    Refused,     // another user's link, file or folder, a file of two names
    Failed,      // the system refused (errno kept), or /proc was needed
};

// The name and home folder the system gives `uid`; false where it knows
// none.
bool UserEntry(uid_t uid, std::string& name, std::string& home);

// Whether a file, link or folder of `uid` is the user's own (whoever runs
// the program).
bool IsOwn(uid_t uid);

// Whether a link of `link` in the open folder `folder` is followed: the
// user's own, or one whose owner also owns the folder, where that is root
// (the kernel's rule for sticky folders, applied to every folder), or
// root's in a folder of the user's own that neither group nor others may
// write in (only root or the user can have put it there). Where root runs,
// its links are judged as root's: none is followed in another user's
// folder. The owner of a folder can move or replace any link in it, and a
// relative target changes meaning with its place.
bool MayFollow(uid_t link, int folder);

// Whether `a` and `b` are one file, whatever names it has.
bool SameFile(const struct stat& a, const struct stat& b);

// Opens the folder `path` names (relative: from the working folder), part
// by part. The descriptor is O_PATH: reopen it (ReopenFolder) to list,
// lock or sync it. `shown` is the folder as a report names it. Missing
// where a part is not there; Refused (ForeignLink) at a link not followed.
Status OpenFolder(const std::string& path, Fd& folder, std::string& shown, FileProblem& why);

// As OpenFolder, making each missing folder on the way with `mode` (less
// the umask). Nothing is made inside a folder that belongs to another user
// (root's folders count as the system's): Refused (ForeignFolder). A
// folder someone else makes at the same moment is taken as found.
Status MakeFolder(const std::string& path, mode_t mode, Fd& folder, std::string& shown, FileProblem& why);

// Whether the open folder `folder` may be written in: Refused
// (ForeignFolder) where it belongs to another user (root's is the system's).
Status MayWriteIn(int folder, const std::string& shown, FileProblem& why);

// The folder an O_PATH descriptor stands for, opened to read, list, lock
// or sync; -1 with errno on failure.
Fd ReopenFolder(int folder);

// How long an open waits, at most, for a file of the user's own that
// another program (a file server) holds under a lease: its first try asks
// the holder to let go, and the system itself would wait up to its
// lease-break time (45 s).
inline constexpr std::chrono::milliseconds kLeaseWait{2000};

// While one is alive, the opens of this thread share one kLeaseWait of
// waiting for leases, so a start's reads are held up no longer than that in
// all; elsewhere each open has kLeaseWait of its own.
// One made while another is alive adds nothing.
class SharedLeaseWait {
public:
    SharedLeaseWait();
    ~SharedLeaseWait();
    SharedLeaseWait(const SharedLeaseWait&) = delete;
    SharedLeaseWait& operator=(const SharedLeaseWait&) = delete;

private:
    std::chrono::steady_clock::duration left_;
    bool shared_;  // the one in force
};

// Opens `name` in the open folder `folder` (`folderShown` as a report names
// it). `flags`: O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT to make a new
// file of `mode` where none is (never O_TRUNC: truncate the descriptor
// once it is checked). A link at the name is never followed (Refused where
// MayFollow would not follow it either, else Failed with ELOOP). What is
// opened is a regular file, else NotRegular and nothing is opened; with
// write access also the user's own (Refused), of one name only (Refused: no
// hard link to another file is truncated), in a folder that is not another
// user's (Refused). A file another program holds under a lease is tried
// again until it is let go, for at most kLeaseWait (SharedLeaseWait), and
// only where `flags` lack O_NONBLOCK and the file is the user's own; never
// with an open that blocks. One still held is Failed (Leased). `st` holds
// what was opened.
Status OpenFile(int folder, const std::string& folderShown, const std::string& name, int flags, mode_t mode, Fd& file,
                struct stat& st, FileProblem& why);

// Opens the regular file `path` names to read, through the links MayFollow
// allows only, at most once: what the last part holds is judged unopened
// (a pipe or a device is NotRegular and never opened), and only a regular
// file is then opened, the very one judged. A leased file of the user's own
// is waited for as OpenFile waits. `st` holds what was opened.
Status OpenToRead(const std::string& path, Fd& file, struct stat& st, FileProblem& why);

// Where a save of a path puts its file: a folder held open, so nothing can
// move it aside meanwhile, and a name in it.
struct Place {
    Fd dir;
    std::string name, shown;   // `shown`: the path as a report names it
    bool throughLink = false;  // reached through a link
};

// Finds what a save of `path` replaces. A link is written through only when
// it leads to a regular file, and followed only where MayFollow allows, at
// every link of its chain; any other link is Refused (ForeignLink). A link
// to anything else is itself replaced where it stands. Missing where the
// folder is not there; the file itself may be missing.
Status Locate(const std::string& path, Place& place, FileProblem& why);

} // namespace PathWalk
} // namespace k7q
