#pragma once
// A process that holds a write lease on a file, as another program (or
// another user's) may: any open of that file by someone else waits until
// the holder lets go or the system breaks the lease (45 s by default).
// Plain POSIX, for the core and the Qt tests alike.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace k7q::testing {

struct HeldLease {
    pid_t pid = -1;
    int end = -1;  // closed to end the holder

    // Starts a process of `uid` that takes a write lease on `path` (a file
    // of that user's, which nobody else may have open): false where no
    // lease can be had here.
    bool Take(const std::string& path, uid_t uid) {
        int ready[2], stop[2];
        if (::pipe(ready) != 0) return false;
        if (::pipe(stop) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return false;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            if (uid != ::geteuid() &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
                ::_exit(100);
            // A lease that someone's open breaks is said with SIGIO.
            static volatile sig_atomic_t broken = 0;
            struct sigaction act {};
            act.sa_handler = [](int) { broken = 1; };
            ::sigaction(SIGIO, &act, nullptr);
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const bool held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], held ? "y" : "n", 1);
            char c;
            while (::read(stop[0], &c, 1) != 0 && errno == EINTR) {}
            ::_exit(broken ? 1 : 0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        end = stop[1];
        char ok = 0;
        const bool held = pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
        if (!held) Broken();
        return held;
    }

    // Ends the holder: whether anyone's open broke its lease meanwhile.
    bool Broken() {
        if (end >= 0) ::close(end);
        end = -1;
        int status = 0;
        const bool ended = pid > 0 && ::waitpid(pid, &status, 0) == pid;
        pid = -1;
        return !ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }

    ~HeldLease() {
        if (pid > 0) Broken();
    }
};

} // namespace k7q::testing
