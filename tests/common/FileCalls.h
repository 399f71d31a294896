#pragma once
// Every open, openat, renameat2, flock and fsync of the core test program passes
// through FileCalls.cpp, so a test can act in the moment before one (as
// another program might in the middle of a save) or see what was done.
#include <functional>
#include <string>
#include <vector>

namespace k7q::testing {

// Before an open that may create a file, given its whole path; true once
// it has acted, which ends the hook.
extern std::function<bool(const char* path)> beforeCreate;

// Before the next open but one for the path only (O_PATH), once, given
// its path as it was asked for.
extern std::function<void(const char* path)> beforeOpen;

// After each open but one for the path only (O_PATH), given the descriptor
// it made, or -1; it may be called from any thread.
extern std::function<void(int fd)> afterOpen;

// Counts in `count` each open that reaches anything but a regular file or
// a folder (a pipe, a device), through afterOpen.
void CountDeviceOpens(int& count);

// Before the next renameat2, once; `from` is in the folder `at`.
extern std::function<void(int at, const char* from)> beforeRename;

// Opens of /proc/self/fd fail (ENOENT), as where /proc is not mounted.
extern bool procFdMissing;

// Renames with flags fail, as on a file system that takes none.
extern bool renameFlagsRefused;

// While not 0, each flock fails with this errno.
extern int flockError;

// While not 0, each fsync of a folder fails with this errno.
extern int folderSyncError;

// While set, each fsync adds the path of what it synced to `synced`.
extern bool recordSyncs;
extern std::vector<std::string> synced;

} // namespace k7q::testing
