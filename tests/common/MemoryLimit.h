#pragma once
// Runs a piece of a test in a child process whose address space may grow by
// a given amount only, to show what a reader does when memory runs short.
#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define K7Q_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K7Q_ASAN 1
#endif
#endif

namespace k7q::testing {

// The child's exit code: what `body` returned, 99 for an exception that
// escaped, 100 for a child that did not exit.
inline int UnderMemoryLimit(std::size_t room, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        // Memory freed earlier in this process stays mapped and can be
        // taken again without growing: it counts against the room.
        const std::size_t reusable = std::min(mallinfo2().fordblks, room);
        const rlimit lim{now + room - reusable, now + room - reusable};
        ::setrlimit(RLIMIT_AS, &lim);
        int rc = 99;
        try {
            rc = body();
        } catch (...) {
        }
        ::_exit(rc);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 100;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

} // namespace k7q::testing
