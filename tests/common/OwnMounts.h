#pragma once
// Runs a piece of a test where it may mount file systems of its own (a
// small tmpfs that fills up, two that number their files alike): a child
// process in a mount namespace of its own, inside a user namespace where
// the user is not root. Plain POSIX and Linux, for the core and Qt tests.
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace k7q::testing {

// What a piece returns where what it shows cannot be shown here.
constexpr int kCannotShow = 77;

// The child's exit code: what `body` returned; kCannotShow where no such
// namespace can be made here.
inline int InOwnMounts(const std::function<int()>& body) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        auto put = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        const bool made = ::unshare(CLONE_NEWNS | (uid != 0 ? CLONE_NEWUSER : 0)) == 0 &&
                          (uid == 0 || (put("/proc/self/setgroups", "deny") &&
                                        put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                                        put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) &&
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        ::_exit(made ? body() : kCannotShow);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return kCannotShow;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace k7q::testing
