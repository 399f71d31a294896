#pragma once
// A process that holds a lock until it is killed, as another program (or
// another user's) would. Plain POSIX, for the core and the Qt tests alike.
#include <csignal>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace k7q::testing {

// Forks a process that runs `hold` (true once it holds its lock) and then
// waits to be killed: its pid, or -1 where `hold` failed (it is ended then).
inline pid_t HoldUntilKilled(const std::function<bool()>& hold) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = hold();
        [[maybe_unused]] ssize_t n = ::write(ready[1], ok ? "y" : "n", 1);
        for (;;) ::pause();
    }
    char ok = 0;
    const bool held = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
    if (!held && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return held ? pid : -1;
}

} // namespace k7q::testing
