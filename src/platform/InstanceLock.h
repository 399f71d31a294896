#pragma once
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace k7q {

// The files and locks by which one calculator owns a data folder, and what
// the system tells of who holds them. Plain POSIX (and Linux's /proc): the
// socket the owner listens on and its notifier live in the shell.
namespace InstanceLock {

// What a lock file holds, a line each: the owner's socket name, "running"
// or "leaving", and its process number.
struct Record {
    std::string name;  // empty where it is not well formed
    bool leaving = false;
    long pid = 0;
};

std::string RecordText(const std::string& name, bool leaving, long pid);
Record ReadRecord(int fd);
// Writes `text` at the start of `fd`, cutting the file only where its size
// differs: only the state changes after the first write, so a reader never
// finds the file empty.
void WriteRecord(int fd, const std::string& text);

// A socket name nobody can work out from outside the folder: "corvane-"
// and 32 random hex digits; empty where no randomness could be had.
std::string RandomName();
bool WellFormed(std::string_view name);

// The user's own lock file `name` in the open folder `folderFd` (which may
// be O_PATH), never through a link: a regular file of the user's with one
// name, in a folder that is not another user's, made private to the user
// before anything is written in it. `create` false opens only one that is
// there. -1 where there is none such.
int OpenLockFile(int folderFd, const char* name, bool create);

// Lock files of the user's own outside the data folder, for where the folder
// takes no file of its own (read-only): in the user's runtime folder and in
// the user's cache folder, each used only where it is the user's own,
// writable by nobody else and reached through no other user's link at any
// part of its path. They are made only when `create` is set (the cache
// folder too, never inside another user's folder such as the home root was
// started with), and opened wherever they are, so a start on a folder made
// writable meanwhile still finds an owner that started on it read-only. `fds` gets the runtime's, then the cache's, -1 for none.
void OpenOutsideLocks(const struct stat& data, bool create, int fds[2]);

// Closes every descriptor of `fds` open on a file another one before it is
// open on: one process locking one file twice would keep itself from owning.
void CloseTwins(int* fds, int n);

// Who holds the lock on the folder `fd` is open on.
enum class Holder {
    Calculator,  // a calculator of this user
    Other,       // another user's process, or one of this user's that is no calculator
    Unknown,     // no holder can be seen (another pid namespace), or none is left
};
Holder FolderHolder(int fd);

} // namespace InstanceLock
} // namespace k7q
