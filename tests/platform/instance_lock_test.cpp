// What a lock file holds, and who holds the lock on a data folder: only a
// calculator of the user's own counts as one, and only one that holds the
// lock itself; not a script of the user's that locks the folder, nor
// another user's process, nor a process given the pid of a taker that
// ended, nor a lock on a file of another file system; another user's is
// told apart. A lock file others may hold open is marked so, and one put in
// its place is new, private and held.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/CaseName.h"
#include "common/FileFixture.h"
#include "common/HeldLock.h"
#include "common/OwnMounts.h"
#include "platform/InstanceLock.h"

namespace k7q::InstanceLock {
void PrintTo(Holder h, std::ostream* os) {
    *os << (h == Holder::Calculator ? "Calculator"
            : h == Holder::Stranger ? "Stranger"
            : h == Holder::Other    ? "Other"
                                    : "Unknown");
}
} // namespace k7q::InstanceLock

namespace IL = k7q::InstanceLock;
namespace PW = k7q::PathWalk;

namespace {

// A test with a folder of its own (`dir`).
struct InstanceLock : k7q::testing::TempFolder {};

// A lock file ".lock" in a new folder.
struct LockFile : k7q::testing::TempFolder {
    PW::Fd fd;
    void SetUp() override {
        TempFolder::SetUp();
        const PW::Fd folder{::open(dir.string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        fd = IL::OpenLockFile(folder.fd, ".lock", true);
        ASSERT_GE(fd.fd, 0);
    }
    void put(const std::string& text) {
        ASSERT_EQ(::ftruncate(fd.fd, 0), 0);
        ASSERT_EQ(::pwrite(fd.fd, text.data(), text.size(), 0), ssize_t(text.size()));
    }
};

TEST_F(LockFile, TheRecordReadsBackAndItsStateChangesInPlace) {
    const std::string name = IL::RandomName();
    EXPECT_TRUE(IL::WellFormed(name));
    EXPECT_NE(name, IL::RandomName());
    // One length for every record: each is written over the one before.
    EXPECT_EQ(IL::RecordText(name, false, 1).size(), IL::RecordText(name, true, 2147483647).size());
    EXPECT_EQ(IL::WriteRecord(fd.fd, "an older text, longer than any record\n" + std::string(500, 'x') + "\n"), 0);
    EXPECT_EQ(IL::WriteRecord(fd.fd, IL::RecordText(name, false, 4321)), 0);
    IL::Record r = IL::ReadRecord(fd.fd);
    EXPECT_EQ(r.name, name);
    EXPECT_FALSE(r.leaving);
    EXPECT_EQ(r.pid, 4321);
    struct stat st {};
    ASSERT_EQ(::fstat(fd.fd, &st), 0);
    EXPECT_EQ(st.st_size, off_t(IL::RecordText(name, false, 4321).size()));
    EXPECT_EQ(IL::WriteRecord(fd.fd, IL::RecordText(name, true, 4321)), 0);
    EXPECT_TRUE(IL::ReadRecord(fd.fd).leaving);
    EXPECT_EQ(IL::WriteRecord(fd.fd, IL::RecordText("corvane-not-a-name", false, 1)), 0);
    EXPECT_EQ(IL::ReadRecord(fd.fd).name, "");
}

// What a reader may find while a record is written: its three lines cut
// short anywhere, or its state read half from each word. None is a record.
// A whole record with what a longer, older text left after it is one.
TEST_F(LockFile, ARecordIsReadOnlyWhole) {
    const std::string name = IL::RandomName();
    const std::string running = IL::RecordText(name, false, 77), leaving = IL::RecordText(name, true, 77);
    const std::size_t lines = running.find("\n77\n") + 4;
    for (std::size_t cut = 0; cut < lines; ++cut) {
        put(running.substr(0, cut));
        EXPECT_EQ(IL::ReadRecord(fd.fd).name, "") << "cut after " << cut << " bytes";
    }
    const std::size_t state = name.size() + 1;
    put(leaving.substr(0, state + 3) + running.substr(state + 3));
    EXPECT_EQ(IL::ReadRecord(fd.fd).name, "") << "a torn state";
    put(running + "older text\n");
    const IL::Record r = IL::ReadRecord(fd.fd);
    EXPECT_EQ(r.name, name);
    EXPECT_EQ(r.pid, 77);
}

// A record the file cannot take (here a file size limit, as a full disk
// refuses room): the write says so, and the file holds no record, not even
// an earlier owner's. Over the owner's own record, the one there stays.
TEST_F(LockFile, ARecordThatCannotBeWrittenLeavesNone) {
    const std::string name = IL::RandomName();
    ASSERT_EQ(IL::WriteRecord(fd.fd, IL::RecordText(name, false, 12)), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        int wrong = 0;
        if (IL::WriteRecord(fd.fd, IL::RecordText(name, true, 12), true) != EFBIG) wrong |= 1;
        if (IL::ReadRecord(fd.fd).name != name || IL::ReadRecord(fd.fd).leaving) wrong |= 2;
        if (IL::WriteRecord(fd.fd, IL::RecordText(IL::RandomName(), false, 34)) != EFBIG) wrong |= 1;
        ::_exit(wrong);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a failed write was not reported; 2: the owner's own record was lost";
    EXPECT_EQ(IL::ReadRecord(fd.fd).name, "");
}

// A lock file with a second link (to a file of someone else's, where the
// system lets a user link to it, or a backup's copy) is not the user's
// alone: it is opened to read only, where a reader of lock files asks for
// it, and nothing truncates, writes or makes private the file it shares.
TEST_F(InstanceLock, ALockFileWithASecondLinkIsOnlyRead) {
    const std::string other = dir.string() + "/other", lock = dir.string() + "/.lock";
    const int made = ::open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(made, "theirs\n", 7), 7);
    ::close(made);
    ASSERT_EQ(::link(other.c_str(), lock.c_str()), 0);
    const PW::Fd folder{::open(dir.string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    EXPECT_EQ(IL::OpenLockFile(folder.fd, ".lock", true).fd, -1);
    bool shared = false;
    std::string why;
    const PW::Fd read = IL::OpenLockFile(folder.fd, ".lock", true, &shared, &why);
    ASSERT_GE(read.fd, 0) << why;
    EXPECT_TRUE(shared);
    EXPECT_EQ(::fcntl(read.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    struct stat st {};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 7);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A lock file found open to group or others is made private, and marked as
// one that others may hold open; a private one of one name is not.
TEST_F(InstanceLock, ALockFileFoundOpenToOthersIsMarkedShared) {
    const std::string lock = dir.string() + "/.lock";
    const PW::Fd folder{::open(dir.string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (const mode_t mode : {0644u, 0640u, 0604u, 0600u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::close(::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)), 0);
        ASSERT_EQ(::chmod(lock.c_str(), mode), 0);
        bool shared = mode == 0600;
        const PW::Fd fd = IL::OpenLockFile(folder.fd, ".lock", false, &shared);
        ASSERT_GE(fd.fd, 0);
        EXPECT_EQ(shared, mode != 0600);
        struct stat st {};
        ASSERT_EQ(::stat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// A new lock file takes the name, private, of one name and locked by this
// process; a descriptor someone kept on the old one, and the old one's
// other name, keep the old file, and no temporary is left.
TEST_F(InstanceLock, AReplacedLockFileIsNewPrivateAndHeld) {
    const std::string lock = dir.string() + "/.lock", backup = dir.string() + "/backup";
    const int old = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(old, 0);
    ASSERT_EQ(::fchmod(old, 0644), 0);
    ASSERT_EQ(::write(old, "old\n", 4), 4);
    ASSERT_EQ(::flock(old, LOCK_SH), 0);
    ASSERT_EQ(::link(lock.c_str(), backup.c_str()), 0);
    const PW::Fd folder{::open(dir.string().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    EXPECT_FALSE(IL::NoLongerNamed(folder.fd, ".lock", old));
    const PW::Fd fresh = IL::ReplaceLockFile(folder.fd, ".lock");
    ASSERT_GE(fresh.fd, 0);
    EXPECT_TRUE(IL::NoLongerNamed(folder.fd, ".lock", old));
    EXPECT_FALSE(IL::NoLongerNamed(folder.fd, ".lock", fresh.fd));
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_size, 0);
    const PW::Fd probe{::open(lock.c_str(), O_RDONLY | O_CLOEXEC)};
    EXPECT_NE(::flock(probe.fd, LOCK_EX | LOCK_NB), 0) << "the new file is not held";
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2) << "a temporary was left";
    ::close(old);
}

// An abstract socket of that name, listening; none where it cannot be had.
PW::Fd Listening(const std::string& name) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    PW::Fd s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (s.fd < 0 || ::bind(s.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(s.fd, 1) != 0)
        return PW::Fd();
    return s;
}

// A process that locks `folder` as `uid`, listening on an abstract socket
// of `socketName` where one is given, until it is killed.
pid_t LocksItself(const std::string& folder, uid_t uid, const std::string& socketName) {
    return k7q::testing::HoldUntilKilled([&] {
        bool ok = uid == ::geteuid() || (::setgid(uid) == 0 && ::setuid(uid) == 0);
        if (ok && !socketName.empty()) ok = Listening(socketName).release() >= 0;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        return ok && fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
}

// This process, a calculator that listens and has the folder open, takes a
// shared lock on it and hands the descriptor to a process that keeps it:
// the lock is listed with this process's pid, as with the pid of a taker
// that ended and was given to a start.
pid_t KeptByAnother(const std::string& folder) {
    const PW::Fd fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY)};
    if (fd.fd < 0 || ::flock(fd.fd, LOCK_SH | LOCK_NB) != 0) return -1;
    return k7q::testing::HoldUntilKilled([] { return true; });
}

// A taker that ends at once; the process that made it keeps the descriptor.
pid_t TakerEnded(const std::string& folder) {
    return k7q::testing::HoldUntilKilled([&] {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        const pid_t taker = ::fork();
        if (taker == 0) ::_exit(::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 0 : 1);
        int status = -1;
        return fd >= 0 && taker > 0 && ::waitpid(taker, &status, 0) == taker && status == 0;
    });
}

struct HolderCase {
    const char* name;
    bool asRoot;  // the holder is another user's
    // Sets the holder up for `folder`: the process to end afterwards.
    std::function<pid_t(const std::string& folder)> hold;
    IL::Holder expected;
};
void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

const HolderCase kHolderCases[] = {
    {"a calculator of the user's", false,
     [](const std::string& f) { return LocksItself(f, ::geteuid(), IL::RandomName()); }, IL::Holder::Calculator},
    {"a script of the user's (a backup running flock)", false,
     [](const std::string& f) { return LocksItself(f, ::geteuid(), ""); }, IL::Holder::Other},
    {"a program of the user's listening under another name", false,
     [](const std::string& f) { return LocksItself(f, ::geteuid(), "backup-" + std::string(32, '0')); },
     IL::Holder::Other},
    {"another user's calculator", true,
     [](const std::string& f) { return LocksItself(f, k7q::testing::kOther, IL::RandomName()); },
     IL::Holder::Stranger},
    {"another user's script", true, [](const std::string& f) { return LocksItself(f, k7q::testing::kOther, ""); },
     IL::Holder::Stranger},
    {"the start's own pid listed, the lock kept by another process", false, KeptByAnother, IL::Holder::Other},
    {"a taker that ended, the lock kept by the process that made it", false, TakerEnded, IL::Holder::Other},
};

struct FolderHolder : k7q::testing::TempFolder, ::testing::WithParamInterface<HolderCase> {};

// Asked from a process that is itself a calculator with the folder open,
// as a start is.
TEST_P(FolderHolder, OnlyACalculatorOfTheUsersOwnThatHoldsTheLockCounts) {
    const HolderCase& c = GetParam();
    if (c.asRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can lock as another user";
    ASSERT_EQ(::chmod(dir.string().c_str(), 0755), 0);
    const pid_t holder = c.hold(dir.string());
    ASSERT_GT(holder, 0);
    // Made after the holder, which would have its descriptor too.
    const PW::Fd listening = Listening(IL::RandomName());
    ASSERT_GE(listening.fd, 0);
    const PW::Fd fd{::open(dir.string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    EXPECT_EQ(IL::LockHolder(fd.fd), c.expected);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(IL::LockHolder(fd.fd), IL::Holder::Unknown);  // nobody holds it now
}
INSTANTIATE_TEST_SUITE_P(Cases, FolderHolder, ::testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return k7q::testing::CaseName(info.param.name); });

// Two file systems that number their files alike (two new tmpfs, each root
// folder numbered 1): a calculator's lock on the one is no lock on the other.
TEST_F(InstanceLock, ALockOnAnotherFileSystemWithTheSameNumberIsNone) {
    const std::string a = dir.string() + "/a", b = dir.string() + "/b";
    ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
    const int rc = k7q::testing::InOwnMounts([&] {
        struct stat sa {}, sb {};
        if (::mount("none", a.c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::mount("none", b.c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0 || sa.st_ino != sb.st_ino)
            return k7q::testing::kCannotShow;
        const PW::Fd listening = Listening(IL::RandomName());
        const PW::Fd held{::open(a.c_str(), O_RDONLY | O_DIRECTORY)}, other{::open(b.c_str(), O_RDONLY | O_DIRECTORY)};
        if (listening.fd < 0 || ::flock(held.fd, LOCK_EX) != 0) return 2;
        if (IL::LockHolder(held.fd) != IL::Holder::Calculator) return 3;
        return IL::LockHolder(other.fd) == IL::Holder::Unknown ? 0 : 1;
    });
    if (rc == k7q::testing::kCannotShow) GTEST_SKIP() << "no file system of its own can be mounted here";
    EXPECT_EQ(rc, 0) << "1: the other file system's folder counted as held; 2, 3: the lock was not set up or seen";
}

} // namespace
