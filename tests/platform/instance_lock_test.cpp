// What a lock file holds, and who holds the lock on a data folder: only a
// calculator of the user's own counts as one, not a script of the user's
// that locks the folder, nor another user's process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/HeldLock.h"
#include "platform/InstanceLock.h"

namespace IL = k7q::InstanceLock;

namespace {

struct TempFolder {
    std::string path;
    TempFolder() {
        char tmpl[] = "/tmp/instance-lock-XXXXXX";
        path = ::mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempFolder() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

TEST(InstanceLock, TheRecordReadsBackAndItsStateChangesInPlace) {
    TempFolder dir;
    const int folder = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = IL::OpenLockFile(folder, ".lock", true);
    ASSERT_GE(fd, 0);
    const std::string name = IL::RandomName();
    EXPECT_TRUE(IL::WellFormed(name));
    EXPECT_NE(name, IL::RandomName());
    IL::WriteRecord(fd, "an older and much longer text than any record\n");
    IL::WriteRecord(fd, IL::RecordText(name, false, 4321));
    IL::Record r = IL::ReadRecord(fd);
    EXPECT_EQ(r.name, name);
    EXPECT_FALSE(r.leaving);
    EXPECT_EQ(r.pid, 4321);
    IL::WriteRecord(fd, IL::RecordText(name, true, 4321));
    EXPECT_TRUE(IL::ReadRecord(fd).leaving);
    IL::WriteRecord(fd, IL::RecordText("corvane-not-a-name", false, 1));
    EXPECT_EQ(IL::ReadRecord(fd).name, "");
    ::close(fd);
    ::close(folder);
}

// A lock file with a second link (to a file of someone else's, where the
// system lets a user link to it) is not the user's alone: it is not opened,
// so nothing truncates or writes the file it shares.
TEST(InstanceLock, ALockFileWithASecondLinkIsNotOpened) {
    TempFolder dir;
    const std::string other = dir.path + "/other", lock = dir.path + "/.lock";
    const int made = ::open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(made, "theirs\n", 7), 7);
    ::close(made);
    ASSERT_EQ(::link(other.c_str(), lock.c_str()), 0);
    const int folder = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(IL::OpenLockFile(folder, ".lock", true), -1);
    ::close(folder);
    struct stat st {};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 7);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A process that locks `folder` as `uid`, listening on an abstract socket
// of `socketName` where one is given, until it is killed.
pid_t Holder(const std::string& folder, uid_t uid, const std::string& socketName) {
    return k7q::testing::HoldUntilKilled([&] {
        bool ok = uid == ::geteuid() || (::setgid(uid) == 0 && ::setuid(uid) == 0);
        if (ok && !socketName.empty()) {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path + 1, socketName.data(), socketName.size());
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + socketName.size());
            ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(s, 1) == 0;
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        return ok && fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
}

TEST(InstanceLock, OnlyACalculatorOfTheUsersOwnHoldsTheFolder) {
    struct Case {
        const char* what;
        bool otherUser;
        std::string socket;
        IL::Holder expected;
    };
    const Case cases[] = {
        {"a calculator of the user's", false, IL::RandomName(), IL::Holder::Calculator},
        {"a script of the user's (a backup running flock)", false, "", IL::Holder::Other},
        {"a program of the user's listening under another name", false, "backup-" + std::string(32, '0'),
         IL::Holder::Other},
        {"another user's calculator", true, IL::RandomName(), IL::Holder::Other},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && ::geteuid() != 0) {
            skipped = true;
            continue;
        }
        TempFolder dir;
        ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
        const pid_t holder = Holder(dir.path, c.otherUser ? 65534 : ::geteuid(), c.socket);
        ASSERT_GT(holder, 0);
        const int fd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(IL::FolderHolder(fd), c.expected);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        EXPECT_EQ(IL::FolderHolder(fd), IL::Holder::Unknown);  // nobody holds it now
        ::close(fd);
    }
    if (skipped) {
        GTEST_SKIP() << "only root can lock as another user: that row did not run";
    }
}

} // namespace
