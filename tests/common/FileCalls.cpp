/*
 * Defines open, openat, renameat2, flock and fsync under the C library's own names, so each such
 * call in the test program runs here first. Each runs the hook or forced failure set in the
 * globals, then makes the real call through syscall so it does not call itself again. open hands
 * on to openat with AT_FDCWD, so hooks and failures apply to both alike.
 */
#include "common/FileCalls.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace k7q::testing {

std::function<bool(const char* path)> beforeCreate;
std::function<void(const char* path)> beforeOpen;
std::function<void(int fd)> afterOpen;
std::function<void(int at, const char* from)> beforeRename;
bool procFdMissing = false;
bool renameFlagsRefused = false;
int flockError = 0;
int folderSyncError = 0;
bool recordSyncs = false;
std::vector<std::string> synced;

void CountDeviceOpens(int& count) {
    afterOpen = [&count](int fd) {
        struct stat st {};
        // A failed open (-1) skips fstat, and only targets that are neither regular files nor
        // folders are counted.
        if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ++count;
    };
}

namespace {
// The path an open descriptor stands for; empty if none can be found.
std::string PathOf(int fd) {
    char path[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    // readlink does not end the text with a zero, so its length n is used; a failure (-1) gives
    // the empty string.
    return std::string(path, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The mode an open that may create a file is given.
mode_t CreateMode(int flags, std::va_list args) {
    // O_TMPFILE contains the O_DIRECTORY bit, so all its bits are compared; O_DIRECTORY alone
    // reads no mode.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}
} // namespace

} // namespace k7q::testing

using namespace k7q::testing;

extern "C" int openat(int at, const char* path, int flags, ...) {
    std::va_list args;
    va_start(args, flags);
    const mode_t mode = CreateMode(flags, args);
    va_end(args);
    if ((flags & O_CREAT) && beforeCreate) {
        std::string whole = path;
        // A relative path under a folder descriptor is joined to that folder's path; if that path
        // cannot be found, the bare path is passed.
        const std::string folder = at == AT_FDCWD || path[0] == '/' ? std::string() : PathOf(at);
        if (!folder.empty()) whole = folder + "/" + path;
        if (beforeCreate(whole.c_str())) beforeCreate = nullptr;
    }
    // std::exchange clears the hook before it runs, so an open made inside the hook does not run
    // it again.
    if (beforeOpen && !(flags & O_PATH)) std::exchange(beforeOpen, nullptr)(path);
    if (procFdMissing && std::string_view(path).starts_with("/proc/self/fd/")) {
        errno = ENOENT;
        return -1;
    }
    const int fd = static_cast<int>(::syscall(SYS_openat, at, path, flags, mode));
    if (afterOpen && !(flags & O_PATH)) {
        // errno is kept because the hook may change it, and the caller reads it after a failed
        // open.
        const int err = errno;
        afterOpen(fd);
        errno = err;
    }
    return fd;
}

extern "C" int open(const char* path, int flags, ...) {
    std::va_list args;
    va_start(args, flags);
    const mode_t mode = CreateMode(flags, args);
    va_end(args);
    return openat(AT_FDCWD, path, flags, mode);
}

extern "C" int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned flags) {
    if (beforeRename) std::exchange(beforeRename, nullptr)(fromAt, from);
    if (renameFlagsRefused && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromAt, from, toAt, to, flags));
}

extern "C" int flock(int fd, int operation) {
    if (flockError) {
        errno = flockError;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

extern "C" int fsync(int fd) {
    // The path is recorded before the sync, so a sync that then fails is listed too.
    if (recordSyncs) synced.push_back(PathOf(fd));
    struct stat st {};
    if (folderSyncError && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = folderSyncError;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
