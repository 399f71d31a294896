#pragma once
// A process that holds a write lease on a file, as another program (or
// another user's) may: a blocking open of that file by someone else waits
// until the holder lets go or the system breaks the lease (45 s by
// default); a non-blocking one fails, and asks the holder to let go all
// the same. Plain POSIX, for the core and the Qt tests alike.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace k7q::testing {

struct HeldLease {
    pid_t pid = -1;
    int end = -1;  // closed to end the holder

    static constexpr int kNever = -1;

    // Starts a process of `uid` that takes a write lease on `path` (a file
    // of that user's, which nobody else may have open): false where no
    // lease can be had here. Asked to let go (someone opened the file), it
    // does so `letGoMs` later, or never (kNever) until it is ended.
    bool Take(const std::string& path, uid_t uid, int letGoMs = kNever) {
        int ready[2], stop[2];
        if (::pipe(ready) != 0) return false;
        if (::pipe(stop) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return false;
        }
        pid = ::fork();
        if (pid == 0) {
            // Only its own pipes: a stop end of another holder kept here
            // would keep that one from ever seeing its end.
            const unsigned lo = std::min(ready[1], stop[0]), hi = std::max(ready[1], stop[0]);
            if (lo > 3) ::close_range(3, lo - 1, 0);
            if (hi > lo + 1) ::close_range(lo + 1, hi - 1, 0);
            ::close_range(hi + 1, ~0U, 0);
            if (uid != ::geteuid() &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
                ::_exit(100);
            // A lease that someone's open breaks is said with SIGIO. It is
            // let through only while the holder waits, so none is missed.
            static volatile sig_atomic_t broken = 0;
            struct sigaction act {};
            act.sa_handler = [](int) { broken = 1; };
            ::sigaction(SIGIO, &act, nullptr);
            sigset_t io, waiting;
            sigemptyset(&io);
            sigaddset(&io, SIGIO);
            ::sigprocmask(SIG_BLOCK, &io, &waiting);
            sigdelset(&waiting, SIGIO);
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const bool held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], held ? "y" : "n", 1);
            bool timing = false, letGo = false;
            timespec asked {};
            for (;;) {
                timespec left {};
                const bool timed = broken && !letGo && letGoMs >= 0;
                if (timed) {
                    timespec now {};
                    ::clock_gettime(CLOCK_MONOTONIC, &now);
                    if (!timing) asked = now;
                    timing = true;
                    const long long ns = (asked.tv_sec - now.tv_sec) * 1000000000LL + (asked.tv_nsec - now.tv_nsec) +
                                         letGoMs * 1000000LL;
                    if (ns <= 0) {
                        ::fcntl(fd, F_SETLEASE, F_UNLCK);
                        letGo = true;
                        continue;
                    }
                    left = {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
                }
                pollfd p{stop[0], POLLIN, 0};
                if (::ppoll(&p, 1, timed ? &left : nullptr, &waiting) > 0) break;  // the pipe closed: the end
            }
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
