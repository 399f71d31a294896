#pragma once
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/PathWalk.h"

namespace k7q {

// The files and locks by which one calculator owns a data folder, and what
// the system tells of who holds them. Plain POSIX (and Linux's /proc): the
// socket the owner listens on and its notifier live in the shell.
namespace InstanceLock {

// What a lock file holds, a line each: the owner's socket name, "running"
// or "leaving", and its process number.
struct Record {
    std::string name;  // empty where there is no whole record
    bool leaving = false;
    long pid = 0;
};

// Every record has one length, so the owner only ever writes over its own
// bytes: where a file once took a record, it takes the next one on a full
// disk too.
std::string RecordText(const std::string& name, bool leaving, long pid);
// A record is read only whole: a file cut short, or read while a state is
// written over the other, holds none.
Record ReadRecord(int fd);
// Writes `text` at the start of `fd`, cutting what an older, longer text
// left after it: 0, or the errno of the failed write, after which the file
// holds no record (an earlier owner's would send later starts to a name
// nobody answers on). Where `overOwn` says the file holds the writer's own
// record, a failed write leaves it as it is: most often still whole, and
// naming a socket that answers.
int WriteRecord(int fd, const std::string& text, bool overOwn = false);

// A socket name nobody can work out from outside the folder: "corvane-"
// and 32 random hex digits; empty where no randomness could be had.
std::string RandomName();
bool WellFormed(std::string_view name);

// The user's own lock file `name` in the open folder `folderFd` (which may
// be O_PATH), never through a link: a regular file of the user's, in a
// folder that is not another user's, made private to the user before
// anything is written in it. `create` false opens only one that is there.
// None where there is none such, and `whyNot` (where given) says why.
// Where `shared` is given, a file that others may hold open is opened too
// and marked so: one found open to group or others (made private now, but
// a descriptor opened before stays open), or one with a second name, which
// is opened to read only and left as it is. Its lock and record show only
// whether a calculator holds it; it is replaced before it is used.
// Without `shared`, a file with a second name is none.
PathWalk::Fd OpenLockFile(int folderFd, const char* name, bool create, bool* shared = nullptr,
                          std::string* whyNot = nullptr);

// Puts a new lock file, private to the user and locked by this process, at
// `name` in the open folder `folderFd` in place of whatever is there: its
// descriptor, or none (and nothing changed). Whoever held the old file
// keeps a file nobody else finds. Only while nothing else can replace it
// (the folder's lock held): two at once would each hold a file of its own.
PathWalk::Fd ReplaceLockFile(int folderFd, const char* name);

// Whether `name` in the open folder `folderFd` is no longer the file `fd`
// is open on (replaced or removed).
bool NoLongerNamed(int folderFd, const char* name, int fd);

// Lock files of the user's own outside the data folder, for where the folder
// takes no file of its own (read-only) or no record: in the user's runtime
// folder and in the user's cache folder, each used only where it is the
// user's own, writable by nobody else and reached through no other user's
// link at any part of its path. They are made only when `create` is set
// (the cache folder too, never inside another user's folder such as the
// home root was started with), and opened wherever they are, so a start on
// a folder made writable meanwhile still finds an owner that started on it
// read-only. `fds` gets the runtime's, then the cache's; `whyNot` (where
// given) says, for each that is none, which folder it is and why.
void OpenOutsideLocks(const struct stat& data, bool create, PathWalk::Fd fds[2], std::string whyNot[2] = nullptr);

// Closes every descriptor of `fds` open on a file another one before it is
// open on: one process locking one file twice would keep itself from owning.
void CloseTwins(PathWalk::Fd* fds, int n);

// Who holds the lock on the folder or file `fd` is open on. A process
// listed as its taker counts only where one of its own descriptors holds
// that lock: the pid of a taker that ended (its descriptor kept by another
// process) may be anyone's by now, the start's own too.
enum class Holder {
    Calculator,  // a calculator of this user
    Stranger,    // only processes of other users
    Other,       // a process of this user's that is no calculator, or a taker that ended
    Unknown,     // no holder can be seen (another pid namespace), or none is left
};
Holder LockHolder(int fd);

} // namespace InstanceLock
} // namespace k7q
