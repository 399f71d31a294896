#pragma once
// What the platform and shell tests of saved files share: another user to
// give files to, who owns what, and a run as another user.
#include <concepts>
#include <functional>
#include <ostream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileReasons.h"

namespace k7q::testing {

// Someone other than whoever runs the tests; only root can give files away.
inline constexpr uid_t kOther = 65534;
inline constexpr const char* kAsRoot = "only root can give a file to another user";

// Runs `body` in a child process as `uid` (its group the same number, no
// others); its exit code, or 100 and above where the child could not run.
inline int RunAs(uid_t uid, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 101;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

} // namespace k7q::testing

// A table row of a parameterised test shows as its name, not as its bytes.
template <class Row>
    requires requires(const Row& row) {
        { row.name } -> std::convertible_to<const char*>;
    }
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

namespace k7q {
// A problem in a failed expectation shows as the report words it.
inline std::ostream& operator<<(std::ostream& os, const FileProblem& p) { return os << FileReasons::Why(p); }
} // namespace k7q
