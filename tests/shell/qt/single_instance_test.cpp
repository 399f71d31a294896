// One owner per data folder, however the folder is spelled, also where it is
// read-only; the lock files are private to their user and another user's
// file is left alone; a holder that never answers is named and one that
// ended does not block; a socket bound by someone else is no answer; a start
// made while the owner quits waits for it and then owns the folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/AppFixture.h"
#include "shell/qt/SingleInstance.h"

namespace {

using k7q::testing::EnsureQApp;
using namespace std::chrono_literals;

struct Start {
    bool owner;
    QString refusal;
};

std::future<Start> StartLater(const QString& folder) {
    return std::async(std::launch::async, [folder] {
        SingleInstance s(folder);
        return Start{s.owner(), s.refusal()};
    });
}

bool Pending(std::future<Start>& f) { return f.wait_for(0ms) != std::future_status::ready; }

// An abstract socket of that name, listening.
int Listening(const QByteArray& name) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0) return -1;
    return fd;
}

// The mode bits of a file, not following a link; -1 where there is none.
int Mode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

struct Instance : ::testing::Test {
    QTemporaryDir dir;
    QTemporaryDir runtime;  // the user's runtime folder, private as a new one is
    QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    int requests = 0;

    void SetUp() override {
        EnsureQApp();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override {
        setRuntime(oldRuntime);
        // The locks the folders left in the user's own folder under /tmp.
        for (const QString& path : {folder(), dir.path() + "/other"}) {
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) == 0)
                QFile::remove(QString("/tmp/corvane-%1/corvane-%2-%3.lock")
                                  .arg(::geteuid()).arg(qulonglong(st.st_dev), 0, 16).arg(qulonglong(st.st_ino), 0, 16));
        }
    }
    static void setRuntime(const QByteArray& path) {
        if (path.isNull()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", path);
    }

    QString folder() const { return dir.path() + "/data/VantrelSoftware/Vantrel-K7Q Corvane"; }
    // A later start, made on another thread while this one's event loop
    // answers as a running calculator's does.
    static Start later(const QString& folder) {
        auto start = StartLater(folder);
        while (Pending(start)) QTest::qWait(5);
        return start.get();
    }
    std::unique_ptr<SingleInstance> first(const QString& folder) {
        auto s = std::make_unique<SingleInstance>(folder);
        EXPECT_TRUE(s->owner());
        s->listen([this] { ++requests; });
        return s;
    }
    void waitForRequests(int n) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return requests >= n; }, 2000));
        EXPECT_EQ(requests, n);
    }
    // Holds the folder's lock as an owner would, with `record` in the file.
    int holdLock(const QByteArray& record) {
        QDir().mkpath(folder());
        const int fd = ::open(QFile::encodeName(SingleInstance::LockFile(folder())).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(::ftruncate(fd, 0), 0);
        EXPECT_EQ(::write(fd, record.constData(), size_t(record.size())), record.size());
        return fd;
    }
    // The lock files a start left in the runtime folder.
    QStringList runtimeLocks() const {
        QStringList paths;
        for (const QString& name : QDir(runtime.path()).entryList({"corvane-*.lock"}, QDir::Files | QDir::Hidden))
            paths << runtime.path() + "/" + name;
        return paths;
    }
};

TEST_F(Instance, OneOwnerHoweverTheFolderIsSpelled) {
    QDir().mkpath(folder());
    ASSERT_TRUE(QFile::link(dir.path() + "/data", dir.path() + "/link"));
    auto owner = first(folder());
    const QString spellings[] = {
        dir.path() + "/link/VantrelSoftware/Vantrel-K7Q Corvane",
        dir.path() + "/data/VantrelSoftware/../VantrelSoftware/Vantrel-K7Q Corvane/",
        "link/VantrelSoftware/Vantrel-K7Q Corvane",  // relative to the working folder
    };
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    int asked = 0;
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        const Start s = later(spelling);
        EXPECT_FALSE(s.owner);
        EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
        waitForRequests(++asked);
    }
    QDir::setCurrent(oldCwd);
    EXPECT_TRUE(later(dir.path() + "/other").owner);  // another folder, another owner
    owner->release();
    EXPECT_TRUE(later(spellings[0]).owner);
}

// The socket's name is in the lock file, for its user alone, and a new one
// at every start.
TEST_F(Instance, TheNameIsTheOwnersOwnAndNewAtEveryStart) {
    QByteArray names[2];
    for (QByteArray& name : names) {
        auto owner = first(folder());
        QFile lock(SingleInstance::LockFile(folder()));
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        name = lock.readLine().trimmed();
        EXPECT_EQ(lock.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        EXPECT_EQ(Listening(name), -1);  // bound by the owner
    }
    EXPECT_TRUE(names[0].startsWith("corvane-"));
    EXPECT_GE(names[0].size(), 8 + 32);
    EXPECT_NE(names[0], names[1]);
}

// A lock file found readable by others (left so by an earlier version or by
// hand) is made private before anything is written into it, by the start
// that owns the folder and by one that finds it owned.
TEST_F(Instance, TheLockFilesArePrivateWhateverModeTheyWereFoundWith) {
    const QString lock = SingleInstance::LockFile(folder());
    {
        SCOPED_TRACE("left behind");
        QDir().mkpath(folder());
        // The runtime folder's file as it will be named: one start makes it.
        first(folder())->release();
        const QStringList files = QStringList{lock} + runtimeLocks();
        EXPECT_EQ(files.size(), 2);
        for (const QString& path : files) ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        auto owner = first(folder());
        for (const QString& path : files) EXPECT_EQ(Mode(path), 0600) << path.toStdString();
    }
    {
        SCOPED_TRACE("held by an owner that left it readable");
        const int held = holdLock("corvane-" + QByteArray(32, 'b') + "\nrunning\n1\n");
        ASSERT_EQ(::fchmod(held, 0644), 0);
        EXPECT_FALSE(later(folder()).owner);
        EXPECT_EQ(Mode(lock), 0600);
        ::close(held);
    }
}

// A lock file that is a link, or another user's file: it is neither changed
// nor given the name, and the lock in the runtime folder keeps one owner.
TEST_F(Instance, ALockFileNotTheUsersOwnIsLeftAloneAndOneOwnerStays) {
    struct Case { const char* name; bool link; uid_t owner; };
    const Case cases[] = {
        {"a link to a file elsewhere", true, ::geteuid()},
        {"another user's file", false, 65534},
    };
    const QString lock = SingleInstance::LockFile(folder());
    const QString elsewhere = dir.path() + "/elsewhere";
    const QByteArray text = "someone's own text\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != ::geteuid() && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can make another user's file\n", c.name);
            continue;
        }
        QDir().mkpath(folder());
        QFile::remove(lock);
        QFile::remove(elsewhere);
        QFile f(c.link ? elsewhere : lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        const QByteArray path = QFile::encodeName(f.fileName());
        ASSERT_EQ(::chmod(path.constData(), 0644), 0);
        ASSERT_EQ(::chown(path.constData(), c.owner, c.owner), 0);
        if (c.link) {
            ASSERT_TRUE(QFile::link(elsewhere, lock));
        }
        requests = 0;
        auto owner = first(folder());
        const Start s = later(folder());
        EXPECT_FALSE(s.owner);
        EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
        waitForRequests(1);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), text);
        f.close();
        struct stat st {};
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, c.owner);
    }
}

// A folder that takes no file: one owner all the same, found however the
// folder is spelled and whatever the runtime folder, also after the folder
// becomes writable while it runs.
// Root ignores modes, so as root the test runs again as another user.
TEST_F(Instance, OneOwnerOnAReadOnlyFolder) {
    if (::geteuid() == 0) {
        const QStringList asOther = {"--reuid=65534", "--regid=65534", "--clear-groups"};
        const QString self = QCoreApplication::applicationFilePath();
        if (QProcess::execute("setpriv", asOther + QStringList{"test", "-x", self}) != 0) {
            std::printf("skipped: no other user can run %s here\n", qPrintable(self));
            return;
        }
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");  // this user's: the test makes its own
        other.setProcessEnvironment(env);
        other.setWorkingDirectory("/");
        other.start("setpriv", asOther + QStringList{self, "--gtest_filter=Instance.OneOwnerOnAReadOnlyFolder"});
        ASSERT_TRUE(other.waitForFinished(60000));
        EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(other.exitCode(), 0);
        return;
    }
    QDir().mkpath(folder());
    ASSERT_TRUE(QFile::link(dir.path() + "/data", dir.path() + "/link"));
    const QByteArray path = QFile::encodeName(folder());
    ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    auto owner = first(folder());
    EXPECT_FALSE(QFile::exists(SingleInstance::LockFile(folder())));
    QTemporaryDir otherRuntime;
    struct Case { QString spelling; QByteArray runtime; };
    const Case cases[] = {
        {folder(), QFile::encodeName(runtime.path())},
        {dir.path() + "/link/VantrelSoftware/Vantrel-K7Q Corvane", QFile::encodeName(runtime.path())},
        {folder(), QFile::encodeName(otherRuntime.path())},
        {folder(), QByteArray()},  // none
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.spelling + " with the runtime folder " + c.runtime).toStdString());
        setRuntime(c.runtime);
        const Start s = later(c.spelling);
        EXPECT_FALSE(s.owner);
        EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
        waitForRequests(++asked);
    }
    setRuntime(QFile::encodeName(runtime.path()));
    ASSERT_EQ(::chmod(path.constData(), 0755), 0);
    EXPECT_FALSE(later(folder()).owner);
    waitForRequests(++asked);
    owner->release();
    EXPECT_TRUE(later(folder()).owner);
}

// A live holder that never answers (no calculator at all): the start ends,
// says why, and does not wait long; once it dies, the next start owns the
// folder.
TEST_F(Instance, AHolderThatNeverAnswersIsNamedAndOneThatEndedDoesNotBlock) {
    QDir().mkpath(folder());
    const QString lock = SingleInstance::LockFile(folder());
    QProcess holder;
    holder.start("sh", {"-c", "exec 9>>\"$0\" && flock 9 && exec sleep 30", lock});
    ASSERT_TRUE(holder.waitForStarted());
    const bool held = QTest::qWaitFor([&] {
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    }, 2000);
    ASSERT_TRUE(held);
    QElapsedTimer clock;
    clock.start();
    const Start s = later(folder());
    EXPECT_FALSE(s.owner);
    EXPECT_TRUE(s.refusal.contains(folder())) << s.refusal.toStdString();
    EXPECT_LT(clock.elapsed(), 8000);
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(later(folder()).owner);
}

// The name in the lock file answers, but not as an owner does: the start
// says so at once instead of waiting for an answer.
TEST_F(Instance, ANameBoundBySomeoneElseIsNoAnswer) {
    const QByteArray name = "corvane-" + QByteArray(32, 'a');
    struct Case { const char* name; uid_t uid; char reply; };
    const Case cases[] = {
        {"another user", 65534, 'K'},
        {"another program", ::getuid(), 'X'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.uid != ::getuid() && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can listen as another user\n", c.name);
            continue;
        }
        const int lockFd = holdLock(name + "\nrunning\n1\n");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t other = ::fork();
        if (other == 0) {
            if (c.uid != ::getuid() && (::setgid(c.uid) != 0 || ::setuid(c.uid) != 0)) ::_exit(1);
            const int fd = Listening(name);
            [[maybe_unused]] ssize_t n = ::write(ready[1], fd >= 0 ? "y" : "n", 1);
            for (;;) {
                const int conn = ::accept(fd, nullptr, nullptr);
                n = ::send(conn, &c.reply, 1, MSG_NOSIGNAL);
                ::close(conn);
            }
        }
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ASSERT_EQ(ok, 'y');
        QElapsedTimer clock;
        clock.start();
        const Start s = later(folder());
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(lockFd);
        EXPECT_FALSE(s.owner);
        EXPECT_TRUE(s.refusal.contains("did not answer")) << s.refusal.toStdString();
        EXPECT_LT(clock.elapsed(), 1000);  // not the wait for an owner that is starting
    }
}

// A start while the owner quits waits for it and then owns the folder, also
// when the owner was too busy to answer when asked; an owner that stays after
// all is asked to come forward.
TEST_F(Instance, AStartDuringTheOwnersQuitWaitsAndThenOwns) {
    {
        SCOPED_TRACE("already quitting");
        auto owner = first(folder());
        owner->leaving(true);
        auto start = StartLater(folder());
        QTest::qWait(300);
        ASSERT_TRUE(Pending(start));
        owner->release();
        EXPECT_TRUE(start.get().owner);
    }
    {
        SCOPED_TRACE("busy when asked, quitting then");
        auto owner = first(folder());
        auto start = StartLater(folder());
        ::usleep(200 * 1000);  // no event loop here: the request waits unanswered
        owner->leaving(true);
        ::usleep(300 * 1000);
        ASSERT_TRUE(Pending(start));
        owner->release();
        const Start s = start.get();
        EXPECT_TRUE(s.owner) << s.refusal.toStdString();
    }
    {
        SCOPED_TRACE("staying after all");
        requests = 0;
        auto owner = first(folder());
        owner->leaving(true);
        auto start = StartLater(folder());
        QTest::qWait(300);
        ASSERT_TRUE(Pending(start));
        owner->leaving(false);
        while (Pending(start)) QTest::qWait(5);
        const Start s = start.get();
        EXPECT_FALSE(s.owner);
        EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
        waitForRequests(1);
    }
}

} // namespace
