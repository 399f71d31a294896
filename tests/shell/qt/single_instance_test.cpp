// One owner per data folder, however the folder is spelled, also where it is
// read-only, whatever another user makes first and whatever the runtime and
// cache folders; the lock files are private to their user and another
// user's file is left alone; another user's lock on the folder, or a
// script's of the user's own, keeps no start from running; a start with no
// lock at all says so, and only it; a holder that never answers is named
// and one that ended does not block; a socket bound by someone else is no
// answer, nor is a full queue of one that never accepts; a start made while
// the owner quits waits for it and then owns the folder; a record that the
// folder cannot take goes outside it, or the start says so and why; a
// process given a taker's pid holds nothing; another user's lock on a
// ".lock" once open to others stops no start, a ".lock" with a second name
// keeps hand-over working, and a holder out of sight is taken for a
// calculator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/AppFixture.h"
#include "common/FileFixture.h"
#include "common/ForeignLink.h"
#include "common/HeldLock.h"
#include "common/OwnMounts.h"
#include "platform/InstanceLock.h"
#include "platform/PathWalk.h"
#include "shell/qt/FileSizeLimit.h"
#include "shell/qt/SingleInstance.h"

namespace {

using k7q::testing::kOther;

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

// The address of an abstract socket of that name.
socklen_t Address(const QByteArray& name, sockaddr_un& addr) {
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// An abstract socket of that name, listening.
int Listening(const QByteArray& name) {
    sockaddr_un addr{};
    const socklen_t len = Address(name, addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0) return -1;
    return fd;
}

// The mode bits of a file, not following a link; -1 where there is none.
int Mode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Runs this test again in a program of its own under `program` (given its
// arguments `args`, then the test program's), with `env` added, doing
// `meanwhile` once it has started; its exit status, or -1 where `program`
// cannot run the tests here.
int RunSelfUnder(const QString& program, const QStringList& args, const QStringList& env,
                 const std::function<void()>& meanwhile = {}) {
    const QString self = QCoreApplication::applicationFilePath();
    if (QProcess::execute(program, args + QStringList{"test", "-x", self}) != 0) return -1;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : env) e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    other.setProcessEnvironment(e);
    other.setWorkingDirectory("/");
    other.start(program, args + QStringList{self, QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (meanwhile && other.waitForStarted()) meanwhile();
    // This test's event loop runs meanwhile: a calculator here answers.
    if (!QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 120000)) {
        other.kill();
        other.waitForFinished();
    }
    return other.exitStatus() == QProcess::NormalExit ? other.exitCode() : 1;
}

// Runs this test again as user `uid` (root ignores file modes), with `env`
// added; its exit status, or -1 where that user cannot run the tests here.
int RunSelfAs(uid_t uid, const QStringList& env) {
    const QString id = QString::number(uid);
    // A runtime folder of that user's own, so that nothing makes one in /tmp.
    QTemporaryDir runtime;
    if (::chown(QFile::encodeName(runtime.path()).constData(), uid, uid) != 0) return -1;
    return RunSelfUnder("setpriv", {"--reuid=" + id, "--regid=" + id, "--clear-groups"},
                        QStringList{"XDG_RUNTIME_DIR=" + runtime.path()} + env);
}

// A process of another user that holds `path`'s lock until it is killed.
// `open`: it opens the file itself, as that user (the file must be open to
// it), and takes a shared lock, as a reader does.
pid_t HoldAsOther(const QString& path, bool open = false) {
    return k7q::testing::HoldUntilKilled([&] {
        const QByteArray name = QFile::encodeName(path);
        int fd = open ? -1 : ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) return false;
        if (open) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, (open ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
    });
}

void EndProcess(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

struct Instance : ::testing::Test {
    QTemporaryDir dir;
    QTemporaryDir runtime;  // the user's runtime folder, private as a new one is
    QTemporaryDir cache;    // the user's cache folder
    QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    int requests = 0;

    void SetUp() override {
        EnsureQApp();
        setEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        setEnv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    }
    void TearDown() override {
        setEnv("XDG_RUNTIME_DIR", oldRuntime);
        setEnv("XDG_CACHE_HOME", oldCache);
    }
    static void setEnv(const char* name, const QByteArray& value) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    static void setRuntime(const QByteArray& path) { setEnv("XDG_RUNTIME_DIR", path); }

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
    // A later start on `spelling` brings the owner forward and ends; the
    // owner has then been asked `asked` times.
    void handsOver(const QString& spelling, int asked) {
        const Start s = later(spelling);
        EXPECT_FALSE(s.owner);
        EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
        waitForRequests(asked);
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
    // The lock files in the runtime and cache folders.
    QStringList outsideLocks() const {
        QStringList paths;
        for (const QTemporaryDir* d : {&runtime, &cache})
            for (const QString& name : QDir(d->path()).entryList({"corvane-*.lock"}, QDir::Files | QDir::Hidden))
                paths << d->path() + "/" + name;
        return paths;
    }
    // The name of the files outside the folder that hold its owner's name.
    QString outsideName() const {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
        return QString("corvane-%1-%2.lock").arg(qulonglong(st.st_dev), 0, 16).arg(qulonglong(st.st_ino), 0, 16);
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
        handsOver(spelling, ++asked);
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

// A start on a folder that takes files makes none outside it. A lock file
// found readable by others (left so by an earlier version or by hand) is
// made private before anything is written into it, by the start that owns
// the folder and by one that finds it owned.
TEST_F(Instance, TheLockFilesArePrivateWhateverModeTheyWereFoundWith) {
    const QString lock = SingleInstance::LockFile(folder());
    {
        SCOPED_TRACE("left behind");
        first(folder())->release();
        EXPECT_EQ(outsideLocks(), QStringList());
        const QStringList files = {lock, runtime.path() + "/" + outsideName(), cache.path() + "/" + outsideName()};
        for (const QString& path : files) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }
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

// `n` starts on `folder` at once, each kept until all have ended: how many
// own the folder.
int OwnersAtOnce(const QString& folder, int n) {
    std::atomic<int> ended{0}, owners{0};
    std::vector<std::thread> starts;
    for (int i = 0; i < n; ++i)
        starts.emplace_back([&] {
            SingleInstance s(folder);
            owners += s.owner() ? 1 : 0;
            ++ended;
            while (ended < n) std::this_thread::sleep_for(5ms);
        });
    for (std::thread& t : starts) t.join();
    return owners;
}

struct stat Stat(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// Another user holds a lock on ".lock", opened while the file was open to
// others (the user's own chmod -R a+rX, or a restore that set modes): no
// start waits for it. The start puts a fresh private ".lock" in its place
// and is the owner a later start finds, whatever the old file says (the
// last run quit, or was killed) and also where an earlier start made it
// private again. Many starts at once leave one owner.
TEST_F(Instance, ALockFileAnotherUserHoldsStopsNoStart) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can lock as another user";
    }
    const QString lock = SingleInstance::LockFile(folder());
    QDir().mkpath(folder());
    ASSERT_EQ(QProcess::execute("chmod", {"-R", "a+rX", dir.path()}), 0);
    struct Row {
        const char* what;
        bool quit;
        bool privateAgain;
    };
    const Row rows[] = {{"the last run quit", true, false},
                        {"the last run was killed", false, false},
                        {"made private again since", true, true}};
    int asked = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        {
            auto last = first(folder());
            if (r.quit) last->leaving(true);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
        const pid_t other = HoldAsOther(lock, true);
        ASSERT_GT(other, 0);
        const ino_t held = Stat(lock).st_ino;
        if (r.privateAgain) {
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0600), 0);
        }
        QElapsedTimer clock;
        clock.start();
        {
            auto owner = first(folder());
            EXPECT_LT(clock.elapsed(), 1000);
            EXPECT_TRUE(owner->guarded());
            EXPECT_EQ(Mode(lock), 0600);
            EXPECT_NE(Stat(lock).st_ino, held);
            handsOver(folder(), ++asked);
        }
        EndProcess(other);
    }
    {
        SCOPED_TRACE("many starts at once");
        ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
        const pid_t other = HoldAsOther(lock, true);
        ASSERT_GT(other, 0);
        EXPECT_EQ(OwnersAtOnce(folder(), 6), 1);
        EndProcess(other);
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{".lock"}) << "a temporary was left";
}

// ".lock" with a second name (a backup that links unchanged files, cp -al,
// ln): a plain start brings the running calculator forward, and a start
// after it quit owns the folder with a fresh ".lock" of its own, leaving the
// other name's file as it was. Many starts at once leave one owner.
TEST_F(Instance, AHardLinkedLockFileKeepsHandOver) {
    const QString lock = SingleInstance::LockFile(folder()), backup = dir.path() + "/backup.lock";
    {
        auto owner = first(folder());
        ASSERT_EQ(::link(QFile::encodeName(lock).constData(), QFile::encodeName(backup).constData()), 0);
        handsOver(folder(), 1);
    }
    QFile kept(backup);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray text = kept.readAll();
    kept.close();
    {
        auto owner = first(folder());
        EXPECT_TRUE(owner->guarded());
        EXPECT_EQ(Stat(lock).st_nlink, 1u);
        EXPECT_NE(Stat(lock).st_ino, Stat(backup).st_ino);
        handsOver(folder(), 2);
    }
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), text);
    EXPECT_EQ(Mode(backup), 0600);
    ASSERT_EQ(::unlink(QFile::encodeName(lock).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(backup).constData(), QFile::encodeName(lock).constData()), 0);
    EXPECT_EQ(OwnersAtOnce(folder(), 6), 1);
}

// A ".lock" with a second name that the owner could not replace (a script
// of the user's held the folder) keeps an earlier run's "leaving" record:
// a later start asks the owner by its record outside, and waits for no one.
TEST_F(Instance, AnEarlierRunsRecordInAKeptLockFileSendsNoStartToWait) {
    QDir().mkpath(folder());
    const QString lock = SingleInstance::LockFile(folder()), backup = dir.path() + "/backup.lock";
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(k7q::InstanceLock::RecordText(k7q::InstanceLock::RandomName(), true, 1)));
    }
    ASSERT_EQ(::link(QFile::encodeName(lock).constData(), QFile::encodeName(backup).constData()), 0);
    const QByteArray data = QFile::encodeName(folder());
    const pid_t script = k7q::testing::HoldUntilKilled([&] {
        const int fd = ::open(data.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_GT(script, 0);
    {
        auto owner = first(folder());
        EXPECT_TRUE(owner->guarded());
        handsOver(folder(), 1);
    }
    EndProcess(script);
}

// A lock file that is a link, or another user's file: it is neither changed
// nor given the name, and the files outside the folder keep one owner.
struct ForeignLockFile : Instance, ::testing::WithParamInterface<bool> {};

TEST_P(ForeignLockFile, IsLeftAloneAndOneOwnerStays) {
    const bool link = GetParam();
    const uid_t uid = link ? ::geteuid() : kOther;
    if (!link && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can make another user's file";
    }
    const QString lock = SingleInstance::LockFile(folder());
    const QString elsewhere = dir.path() + "/elsewhere";
    const QByteArray text = "someone's own text\n";
    QDir().mkpath(folder());
    QFile f(link ? elsewhere : lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const QByteArray path = QFile::encodeName(f.fileName());
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    ASSERT_EQ(::chown(path.constData(), uid, uid), 0);
    if (link) {
        ASSERT_TRUE(QFile::link(elsewhere, lock));
    }
    auto owner = first(folder());
    EXPECT_TRUE(owner->guarded());
    handsOver(folder(), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
    f.close();
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, uid);
}

INSTANTIATE_TEST_SUITE_P(Instance, ForeignLockFile, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "ALink" : "AnotherUsersFile"); });

// A folder that takes no file: one owner all the same, found however the
// folder is spelled and whatever the runtime folder, also after the folder
// becomes writable while it runs.
// Root ignores modes, so as root the test runs again as another user.
TEST_F(Instance, OneOwnerOnAReadOnlyFolder) {
    if (::geteuid() == 0) {
        const int status = RunSelfAs(kOther, {});
        if (status < 0) {
            GTEST_SKIP() << "no other user can run the tests here";
        }
        EXPECT_EQ(status, 0);
        return;
    }
    QDir().mkpath(folder());
    ASSERT_TRUE(QFile::link(dir.path() + "/data", dir.path() + "/link"));
    const QByteArray path = QFile::encodeName(folder());
    ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    auto owner = first(folder());
    EXPECT_TRUE(owner->guarded());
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
        handsOver(c.spelling, ++asked);
    }
    setRuntime(QFile::encodeName(runtime.path()));
    ASSERT_EQ(::chmod(path.constData(), 0755), 0);
    handsOver(folder(), ++asked);
    owner->release();
    EXPECT_TRUE(later(folder()).owner);
}

// A read-only folder, whatever runtime folder each start has (none, an open
// one of the user's, another user's, one made between the starts) and
// whether the cache folder is the user's: two starts, one owner. Where a
// folder of the user's own holds the name for both starts, the second
// brings the first forward; elsewhere it ends saying that the first did not
// answer. Nothing is made at the user's name under /tmp.
TEST_F(Instance, OneOwnerOnAReadOnlyFolderWhateverTheRuntimeAndCacheFolders) {
    if (::geteuid() == 0) {
        // Root ignores modes: the starts run as a user of their own, whose
        // name under /tmp no other test meets.
        const uid_t user = 65520;
        const QString tmp = "/tmp/corvane-" + QString::number(user);
        auto clear = [&] {
            // Never through a link: a link there is removed, not followed.
            struct stat st {};
            if (::lstat(QFile::encodeName(tmp).constData(), &st) != 0) return;
            if (S_ISDIR(st.st_mode)) QDir(tmp).removeRecursively();
            else ::unlink(QFile::encodeName(tmp).constData());
        };
        clear();
        const int status = RunSelfAs(user, {});
        clear();
        if (status < 0) {
            GTEST_SKIP() << "no other user can run the tests here";
        }
        EXPECT_EQ(status, 0);
        return;
    }
    const QByteArray tmp = "/tmp/corvane-" + QByteArray::number(::getuid());
    struct stat st {};
    const bool tmpFree = ::lstat(tmp.constData(), &st) != 0;
    QDir().mkpath(folder());
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0555), 0);
    enum Runtime { Unset, Open, Theirs, MadeLater };
    const char* const runtimes[] = {"none", "an open one of the user's", "another user's", "one made between the starts"};
    int asked = 0, row = 0;
    for (const Runtime rt : {Unset, Open, Theirs, MadeLater}) {
        for (const bool ownCache : {true, false}) {
            ++row;
            SCOPED_TRACE(QString("runtime folder: %1; cache folder the user's: %2").arg(runtimes[rt]).arg(ownCache).toStdString());
            const QString rtPath = dir.path() + QString("/runtime-%1").arg(row);
            if (rt == Open) {
                ASSERT_TRUE(QDir().mkpath(rtPath));
                ASSERT_EQ(::chmod(QFile::encodeName(rtPath).constData(), 0755), 0);
            }
            setRuntime(rt == Unset ? QByteArray() : rt == Theirs ? QByteArray("/") : QFile::encodeName(rtPath));
            setEnv("XDG_CACHE_HOME", ownCache ? QFile::encodeName(dir.path() + QString("/cache-%1").arg(row)) : "/");
            auto owner = first(folder());
            EXPECT_TRUE(owner->guarded());
            if (rt == MadeLater) {
                ASSERT_EQ(::mkdir(QFile::encodeName(rtPath).constData(), 0700), 0);
            }
            if (ownCache || rt == Open) {
                handsOver(folder(), ++asked);
            } else {
                const Start s = later(folder());
                EXPECT_FALSE(s.owner);
                EXPECT_TRUE(s.refusal.contains("did not answer")) << s.refusal.toStdString();
            }
        }
    }
    if (tmpFree) {
        EXPECT_NE(::lstat(tmp.constData(), &st), 0) << "something was made at " << tmp.constData();
    }
}

// Another user who locks the folder first (any folder that user can read)
// keeps no start from running and splits nothing: the files that hold the
// name keep one owner. Where none of those can be had either, the start
// knows it runs unguarded.
TEST_F(Instance, AnotherUsersLockOnTheFolderKeepsNoStartFromRunning) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can lock as another user";
    }
    QDir().mkpath(folder());
    const pid_t other = HoldAsOther(folder());
    ASSERT_GT(other, 0);
    {
        auto owner = first(folder());
        EXPECT_TRUE(owner->guarded());
        handsOver(folder(), 1);
    }
    {
        SCOPED_TRACE("and no file of the user's own to lock");
        const QString theirs = dir.path() + "/theirs";
        ASSERT_TRUE(QDir().mkpath(theirs));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOther, kOther), 0);
        const QByteArray lock = QFile::encodeName(SingleInstance::LockFile(folder()));
        ASSERT_EQ(::chown(lock.constData(), kOther, kOther), 0);
        setRuntime(QFile::encodeName(theirs));
        setEnv("XDG_CACHE_HOME", QFile::encodeName(theirs));
        SingleInstance alone(folder());
        EXPECT_TRUE(alone.owner());
        EXPECT_FALSE(alone.guarded());
    }
    EndProcess(other);
}

// A script of the user's own that locks the folder (a backup, a sync) is no
// calculator: the start runs at once and is the owner a later start finds,
// also where the lock file still names this very process from an earlier
// run (a pid given again).
TEST_F(Instance, AScriptOfTheUsersThatLocksTheFolderIsNoCalculator) {
    QDir().mkpath(folder());
    const QByteArray stale = "corvane-" + QByteArray(32, 'c') + "\nrunning\n" + QByteArray::number(::getpid()) + "\n";
    QFile lock(SingleInstance::LockFile(folder()));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(stale);
    lock.close();
    ASSERT_EQ(::chmod(QFile::encodeName(lock.fileName()).constData(), 0600), 0);
    QProcess script;
    script.start("flock", {folder(), "sleep", "30"});
    ASSERT_TRUE(script.waitForStarted());
    const bool held = QTest::qWaitFor([&] {
        const int fd = ::open(QFile::encodeName(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    }, 2000);
    ASSERT_TRUE(held);
    {
        auto owner = first(folder());
        EXPECT_TRUE(owner->guarded());
        handsOver(folder(), 1);
    }
    script.kill();
    script.waitForFinished();
}

// Where the folder's lock is held by a process this start cannot see
// (another pid namespace), the holder is taken for a calculator: a start
// that finds no record of it ends saying that it did not answer, with its
// own lock file or with none; one that finds the running calculator's
// record (in a ".lock" with a second name) brings it forward. Never a
// second calculator. Another user's lock on ".lock", out of sight too,
// keeps no start waiting where the folder's own lock is free. Run as root
// in a pid namespace of its own.
TEST_F(Instance, AHolderOutOfSightIsTakenForACalculator) {
    const char* const role = "CORVANE_TEST_OUT_OF_SIGHT";
    if (qEnvironmentVariableIsSet(role)) {
        const QStringList want = qEnvironmentVariable(role).split('|');
        setRuntime(QFile::encodeName(want[2]));
        setEnv("XDG_CACHE_HOME", QFile::encodeName(want[2]));
        QElapsedTimer clock;
        clock.start();
        SingleInstance s(want[0]);
        if (want[1] == "owns") {
            EXPECT_TRUE(s.owner()) << s.refusal().toStdString();
            EXPECT_LT(clock.elapsed(), 1000);
            return;
        }
        EXPECT_FALSE(s.owner()) << "a second calculator";
        EXPECT_EQ(s.refusal().contains("did not answer"), want[1] == "refused") << s.refusal().toStdString();
        return;
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a pid namespace";
    }
    QDir().mkpath(folder());
    const QString theirs = dir.path() + "/theirs";  // a folder that is not root's own
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOther, kOther), 0);
    const QString lock = SingleInstance::LockFile(folder());
    auto inOwnPidNamespace = [&](const char* outcome, const std::function<void()>& meanwhile = {}) {
        const QStringList env = {QString(role) + "=" + folder() + "|" + outcome + "|" + theirs};
        return RunSelfUnder("unshare", {"--pid", "--fork", "--mount-proc"}, env, meanwhile);
    };
    {
        SCOPED_TRACE("a calculator, its .lock with a second name");
        auto owner = first(folder());
        ASSERT_EQ(::link(QFile::encodeName(lock).constData(), QFile::encodeName(dir.path() + "/backup-lock").constData()), 0);
        const int status = inOwnPidNamespace("answered");
        if (status < 0) {
            GTEST_SKIP() << "no pid namespace can be made here";
        }
        EXPECT_EQ(status, 0);
        waitForRequests(1);
    }
    {
        SCOPED_TRACE("no calculator, another user's lock on .lock once open to others, the last run quit");
        first(folder())->leaving(true);
        ASSERT_EQ(QProcess::execute("chmod", {"-R", "a+rX", dir.path()}), 0);
        const pid_t other = HoldAsOther(lock, true);
        ASSERT_GT(other, 0);
        EXPECT_EQ(inOwnPidNamespace("owns"), 0);
        EndProcess(other);
    }
    const int held = ::open(QFile::encodeName(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    {
        SCOPED_TRACE("waiting on such a .lock, while a calculator puts a fresh one in its place");
        ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
        const pid_t other = HoldAsOther(lock, true);
        ASSERT_GT(other, 0);
        // A calculator that answers every request.
        const QByteArray name = QByteArray::fromStdString(k7q::InstanceLock::RandomName());
        const int listening = Listening(name);
        ASSERT_GE(listening, 0);
        std::atomic<bool> stop{false};
        std::thread answers([&] {
            while (!stop) {
                pollfd p{listening, POLLIN, 0};
                if (::poll(&p, 1, 20) != 1) continue;
                const int conn = ::accept(listening, nullptr, nullptr);
                [[maybe_unused]] const ssize_t n = ::send(conn, "K", 1, MSG_NOSIGNAL);
                ::close(conn);
            }
        });
        k7q::PathWalk::Fd fresh;  // held until the start has ended
        const int status = inOwnPidNamespace("answered", [&] {
            QTest::qWait(1500);  // the start waits on the old .lock by now
            const k7q::PathWalk::Fd in{::open(QFile::encodeName(folder()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
            fresh = k7q::InstanceLock::ReplaceLockFile(in.fd, ".lock");
            ASSERT_GE(fresh.fd, 0);
            ASSERT_EQ(k7q::InstanceLock::WriteRecord(fresh.fd, k7q::InstanceLock::RecordText(name.toStdString(), false, 1)), 0);
        });
        EXPECT_EQ(status, 0);
        stop = true;
        answers.join();
        ::close(listening);
        EndProcess(other);
    }
    for (const bool ownLockFile : {true, false}) {
        SCOPED_TRACE(ownLockFile ? "no record, with its lock file" : "no record, with no file to lock");
        if (!ownLockFile) {
            ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), kOther, kOther), 0);
        }
        EXPECT_EQ(inOwnPidNamespace("refused"), 0);
    }
    ::close(held);
}

// A folder or file exactly as it was: its entries, and each file's owner,
// mode and text.
std::vector<std::string> Snapshot(const QString& path) {
    std::vector<std::string> seen;
    for (const QFileInfo& f : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(f.filePath());
        const QByteArray text = f.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        seen.push_back(QString("%1 %2 %3 %4").arg(f.fileName()).arg(f.ownerId()).arg(Mode(f.filePath()), 0, 8).arg(QString(text)).toStdString());
    }
    return seen;
}

// Whether a lock on `path` can be had now (nobody holds one).
bool Unlocked(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

// Another user's link on the way to the data folder, wherever it stands:
// root makes nothing through it, and neither changes nor locks what it
// leads to (a folder of root's own, with a lock file of root's).
TEST_F(Instance, NothingIsMadeOrLockedThroughAnotherUsersLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make another user's link";
    }
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(k7q::testing::kForeignLinkRows[row]);
        QString target, dataHome, data, link;
        ASSERT_TRUE(k7q::testing::LinkOnTheWay(dir.path() + QString("/row-%1").arg(row), row, target, dataHome, data, link));
        QFile lock(target + "/.lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("root's own text\n");
        lock.close();
        ASSERT_EQ(::chmod(QFile::encodeName(lock.fileName()).constData(), 0644), 0);
        const auto before = Snapshot(target);
        {
            SingleInstance s(data);
            EXPECT_TRUE(s.owner());
            EXPECT_TRUE(Unlocked(target));
            EXPECT_TRUE(Unlocked(target + "/.lock"));
        }
        EXPECT_EQ(Snapshot(target), before);
        EXPECT_TRUE(outsideLocks().isEmpty());
    }
}

// Root started with another user's home (as sudo -E starts it) on that
// user's data folder: the folder is as a read-only one. Nothing is made,
// changed or locked by file in it or in that home (no cache folder), and
// the calculator runs: guarded by a runtime folder of root's own, or by
// the folder's own lock; where the user's calculator holds that and no
// folder of root's serves, unguarded, as it says.
TEST_F(Instance, AnotherUsersDataFolderIsAsAReadOnlyOne) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start on another user's folder";
    }
    const QString home = dir.path() + "/home";
    const QString data = home + "/.local/share/VantrelSoftware/Vantrel-K7Q Corvane";
    ASSERT_TRUE(QDir().mkpath(data));
    QFile lock(data + "/.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("corvane-" + QByteArray(32, 'd') + "\nrunning\n1\n");
    lock.close();
    ASSERT_EQ(::chmod(QFile::encodeName(lock.fileName()).constData(), 0600), 0);
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(kOther), home}), 0);
    const QByteArray oldHome = qgetenv("HOME");
    setEnv("HOME", QFile::encodeName(home));
    setEnv("XDG_CACHE_HOME", QByteArray());
    const auto before = Snapshot(data), homeBefore = Snapshot(home);
    struct Row {
        const char* what;
        bool runtime;
        bool userHolds;
        bool guarded;
    };
    const Row rows[] = {
        {"a runtime folder of root's own", true, false, true},
        {"no runtime folder", false, false, true},
        {"no runtime folder, the user's calculator holding the folder", false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        setRuntime(r.runtime ? QFile::encodeName(runtime.path()) : QByteArray());
        const pid_t user = r.userHolds ? HoldAsOther(data) : 0;
        ASSERT_GE(user, 0);
        {
            SingleInstance s(data);
            EXPECT_TRUE(s.owner()) << s.refusal().toStdString();
            EXPECT_EQ(s.guarded(), r.guarded);
            EXPECT_TRUE(Unlocked(data + "/.lock"));
        }
        if (user > 0) EndProcess(user);
        EXPECT_EQ(Snapshot(data), before);
        EXPECT_EQ(Snapshot(home), homeBefore);  // no .cache made
    }
    setEnv("HOME", oldHome);
}

// The runtime and cache folders serve only where their whole path passes
// no other user's link, not where only their last part is no link.
TEST_F(Instance, NoLockFileGoesWhereAnotherUsersLinkLeads) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make another user's link";
    }
    const QString real = dir.path() + "/real";
    ASSERT_TRUE(QDir().mkpath(real + "/runtime"));
    ASSERT_TRUE(QDir().mkpath(real + "/cache"));
    for (const char* sub : {"/runtime", "/cache"}) ASSERT_EQ(::chmod(QFile::encodeName(real + sub).constData(), 0700), 0);
    const QString via = dir.path() + "/via";
    ASSERT_TRUE(QFile::link(real, via));
    ASSERT_EQ(::lchown(QFile::encodeName(via).constData(), kOther, kOther), 0);
    setRuntime(QFile::encodeName(via + "/runtime"));
    setEnv("XDG_CACHE_HOME", QFile::encodeName(via + "/cache"));
    // No lock file of the user's own in the folder: one of the user's links.
    QDir().mkpath(folder());
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", SingleInstance::LockFile(folder())));
    {
        SingleInstance s(folder());
        EXPECT_TRUE(s.owner());
        EXPECT_TRUE(s.guarded());  // by the folder's own lock
    }
    for (const char* sub : {"/runtime", "/cache"})
        EXPECT_EQ(QDir(real + sub).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "") << sub;
}

// No file takes the record, and the line says why each place took none,
// never that a folder that is there is missing: root on another user's
// data folder, with the runtime folder another user's and the cache folder
// open to others.
TEST_F(Instance, TheRecordLineSaysWhyNoFileTookIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start on another user's folder";
    }
    QDir().mkpath(folder());
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(kOther), dir.path() + "/data"}), 0);
    const QString theirs = dir.path() + "/theirs", open = dir.path() + "/open";
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOther, kOther), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    setRuntime(QFile::encodeName(theirs));
    setEnv("XDG_CACHE_HOME", QFile::encodeName(open));
    SingleInstance s(folder());
    EXPECT_TRUE(s.owner());
    EXPECT_TRUE(s.guarded());  // by the folder's own lock
    const std::string line = s.unreachable().toStdString();
    EXPECT_EQ(line.find(std::strerror(ENOENT)), std::string::npos) << line;
    for (const QString& said : {QString("belongs to user nobody (65534)"), "\"" + theirs + "\" belongs to", "\"" + open + "\" can be written by other users"})
        EXPECT_TRUE(s.unreachable().contains(said)) << said.toStdString() << " in " << line;
}

// A data folder that cannot be made holds no lock: the start knows it.
TEST_F(Instance, AStartWithNoLockAtAllKnowsIt) {
    QFile file(dir.path() + "/data");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SingleInstance s(folder());
    EXPECT_TRUE(s.owner());
    EXPECT_FALSE(s.guarded());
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
struct BoundBySomeoneElse : Instance, ::testing::WithParamInterface<bool> {};

TEST_P(BoundBySomeoneElse, IsNoAnswer) {
    const bool otherUser = GetParam();
    const uid_t uid = otherUser ? kOther : ::getuid();
    const char reply = otherUser ? 'K' : 'X';
    if (otherUser && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can listen as another user";
    }
    // Random, as the rows may run side by side in programs of their own.
    const QByteArray name = QByteArray::fromStdString(k7q::InstanceLock::RandomName());
    const int lockFd = holdLock(name + "\nrunning\n1\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        if (uid != ::getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(1);
        const int fd = Listening(name);
        [[maybe_unused]] ssize_t n = ::write(ready[1], fd >= 0 ? "y" : "n", 1);
        if (fd < 0) ::_exit(1);
        for (;;) {
            const int conn = ::accept(fd, nullptr, nullptr);
            n = ::send(conn, &reply, 1, MSG_NOSIGNAL);
            ::close(conn);
        }
    }
    ::close(ready[1]);  // a child that could not run ends the read
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    QElapsedTimer clock;
    clock.start();
    const Start s = later(folder());
    EndProcess(other);
    ::close(ready[0]);
    ::close(lockFd);
    EXPECT_FALSE(s.owner);
    EXPECT_TRUE(s.refusal.contains("did not answer")) << s.refusal.toStdString();
    EXPECT_LT(clock.elapsed(), 1000);  // not the wait for an owner that is starting
}

INSTANTIATE_TEST_SUITE_P(Instance, BoundBySomeoneElse, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "AnotherUser" : "AnotherProgram"); });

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

// Another process keeps a lock on the folder that this very process took,
// as when a taker ended at once and its pid was given to this start: the
// start holds nothing of it, has the folder open and listens as a
// calculator does, and still runs at once, as the owner a later start finds.
TEST_F(Instance, ATakersPidGivenToTheStartIsNoObstacle) {
    QDir().mkpath(folder());
    k7q::PathWalk::Fd taken{::open(QFile::encodeName(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_EQ(::flock(taken.fd, LOCK_SH | LOCK_NB), 0);
    const pid_t keeper = k7q::testing::HoldUntilKilled([] { return true; });
    ASSERT_GT(keeper, 0);
    taken = k7q::PathWalk::Fd();  // the keeper's copy is the one left
    QElapsedTimer clock;
    clock.start();
    auto owner = std::make_unique<SingleInstance>(folder());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(owner->owner()) << owner->refusal().toStdString();
    EXPECT_TRUE(owner->guarded());
    owner->listen([this] { ++requests; });
    handsOver(folder(), 1);
    EndProcess(keeper);
}

// The owner named in the lock file is stopped or stuck: its socket never
// accepts, and its queue is full (earlier starts, or anyone who connects to
// the name). A start does not wait in the queue: it ends within its
// patience, saying that the calculator did not answer.
TEST_F(Instance, AFullQueueOfAnOwnerThatNeverAcceptsIsNoAnswer) {
    const QByteArray name = QByteArray::fromStdString(k7q::InstanceLock::RandomName());
    const int lockFd = holdLock(name + "\nrunning\n1\n");
    const int listener = Listening(name);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    const socklen_t len = Address(name, addr);
    std::vector<k7q::PathWalk::Fd> queued;
    for (;;) {
        k7q::PathWalk::Fd c{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (::connect(c.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
        queued.push_back(std::move(c));
        ASSERT_LT(queued.size(), 1000u);
    }
    QElapsedTimer clock;
    clock.start();
    auto start = StartLater(folder());
    const bool ended = start.wait_for(10s) == std::future_status::ready;
    ::close(listener);  // ends a start still waiting in the queue
    const Start s = start.get();
    EXPECT_TRUE(ended) << "the start waited in the full queue";
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(s.owner);
    EXPECT_TRUE(s.refusal.contains("did not answer")) << s.refusal.toStdString();
    ::close(lockFd);
}

// A data folder on a full disk: ".lock" is made but takes no record. The
// record goes to a file outside the folder, where a later start finds it
// and brings the owner forward. Run in a mount namespace of its own, on a
// small tmpfs that is full.
TEST_F(Instance, ARecordTheFolderCannotTakeGoesOutside) {
    if (!qEnvironmentVariableIsSet("CORVANE_TEST_FULL_DISK")) {
        const int status = RunSelfUnder("unshare", {"--map-root-user", "--mount"}, {"CORVANE_TEST_FULL_DISK=1"});
        if (status < 0) {
            GTEST_SKIP() << "no file system of its own can be mounted here";
        }
        EXPECT_EQ(status, 0);
        return;
    }
    const QByteArray disk = QFile::encodeName(dir.path() + "/data");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/data"));
    ASSERT_EQ(::mount("none", disk.constData(), "tmpfs", 0, "size=4k"), 0) << std::strerror(errno);
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile fill(dir.path() + "/data/fill");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (fill.write(QByteArray(1024, 'x')) == 1024) {}
    }
    auto owner = first(folder());
    EXPECT_TRUE(owner->guarded());
    EXPECT_TRUE(owner->unreachable().isEmpty()) << owner->unreachable().toStdString();
    EXPECT_EQ(QFileInfo(SingleInstance::LockFile(folder())).size(), 0);
    EXPECT_FALSE(outsideLocks().isEmpty());
    handsOver(folder(), 1);
    owner.reset();
    ::umount2(disk.constData(), MNT_DETACH);
}

// No file at all takes the record (a file size limit refuses every write,
// as a full disk with no room outside would): the start says so at once,
// and a later start still does not run beside it.
TEST_F(Instance, AStartWhoseRecordCanGoNowhereSaysSo) {
    QDir().mkpath(folder());
    std::unique_ptr<SingleInstance> owner;
    {
        const k7q::testing::FileSizeLimit none(0);
        ASSERT_TRUE(none.set);
        owner = std::make_unique<SingleInstance>(folder());
    }
    EXPECT_TRUE(owner->owner());
    EXPECT_TRUE(owner->guarded());
    EXPECT_TRUE(owner->unreachable().contains(folder())) << owner->unreachable().toStdString();
    EXPECT_TRUE(owner->unreachable().contains(std::strerror(EFBIG))) << owner->unreachable().toStdString();
    const Start s = StartLater(folder()).get();
    EXPECT_FALSE(s.owner);
    EXPECT_TRUE(s.refusal.contains("did not answer")) << s.refusal.toStdString();
}

// The owner's own record cannot be written over (a full disk on a file
// system that copies on write, here a file size limit): it stays as it
// was, naming the socket, so later starts still reach the owner, before
// and after a quit the user stayed from.
TEST_F(Instance, AnOwnersRecordThatCannotBeRewrittenStays) {
    QDir().mkpath(folder());
    auto owner = first(folder());
    const QString lock = SingleInstance::LockFile(folder());
    const qint64 size = QFileInfo(lock).size();
    ASSERT_GT(size, 0);
    {
        const k7q::testing::FileSizeLimit none(0);
        ASSERT_TRUE(none.set);
        owner->leaving(true);
        owner->leaving(false);
    }
    EXPECT_EQ(QFileInfo(lock).size(), size);
    handsOver(folder(), 1);
}

} // namespace
