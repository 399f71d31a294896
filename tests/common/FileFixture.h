#pragma once
// What the platform and shell tests of saved files share: a private
// temporary folder, another user to give files to, who owns what, and a
// run as another user. No Qt.
#include <gtest/gtest.h>

#include <concepts>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileReasons.h"

namespace k7q::testing {

// Someone other than whoever runs the tests; only root can give files away.
inline constexpr uid_t kOther = 65534;
inline constexpr const char* kAsRoot = "only root can give a file to another user";

// Gives the file, folder or link (not what it leads to) to kOther; false
// where that cannot be done (not root) or gives nothing away (run as kOther).
inline bool GiveAway(const std::filesystem::path& p) {
    return ::geteuid() != kOther && ::lchown(p.c_str(), kOther, kOther) == 0;
}

// Who owns the file, folder or link itself, and its permission bits.
inline uid_t Owner(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_uid;
}
inline int Mode(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return static_cast<int>(st.st_mode & 07777);
}

inline std::string Contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void Put(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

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

// A test with a private folder of its own under /tmp, `dir` (its path
// resolved), removed with all it holds afterwards.
struct TempFolder : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/file_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = std::filesystem::canonical(tmpl);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (ec) std::system(("rm -rf '" + dir.string() + "'").c_str());  // a path too long for remove_all
    }
};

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
