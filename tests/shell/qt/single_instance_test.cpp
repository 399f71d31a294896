// One owner per data folder: however the folder is spelled, whatever the
// runtime folder, however long the paths; a lock whose holder is gone, or
// that names a live process of another program, does not block.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <unistd.h>

#include "common/AppFixture.h"
#include "shell/qt/SingleInstance.h"

namespace {

using k7q::testing::EnsureQApp;

struct Start {
    bool owner;
    QString refusal;
};

struct Instance : ::testing::Test {
    QTemporaryDir dir;
    QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    int requests = 0;

    void SetUp() override { EnsureQApp(); }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", oldRuntime); }

    QString folder() const { return dir.path() + "/data/VantrelSoftware/Vantrel-K7Q Corvane"; }
    void runtime(const QString& path) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    // A later start, made on another thread while this one's event loop
    // answers as a running calculator's does.
    static Start later(const QString& folder) {
        auto start = std::async(std::launch::async, [folder] {
            SingleInstance s(folder);
            return Start{s.owner(), s.refusal()};
        });
        while (start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(5);
        return start.get();
    }
    std::unique_ptr<SingleInstance> first(const QString& folder) {
        auto s = std::make_unique<SingleInstance>(folder);
        EXPECT_TRUE(s->owner());
        s->listen([this] { ++requests; });
        return s;
    }
    void waitForRequests(int n) {
        for (int k = 0; k < 200 && requests < n; ++k) QTest::qWait(10);
        EXPECT_EQ(requests, n);
    }
};

TEST_F(Instance, OneOwnerHoweverTheFolderIsSpelledAndWhateverTheRuntimeFolder) {
    runtime(dir.path() + "/run1");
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
        for (const char* run : {"run2", ""}) {
            SCOPED_TRACE((spelling + " runtime " + run).toStdString());
            if (*run) runtime(dir.path() + "/" + run);
            else qunsetenv("XDG_RUNTIME_DIR");
            const Start s = later(spelling);
            EXPECT_FALSE(s.owner);
            EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
            waitForRequests(++asked);
        }
    }
    QDir::setCurrent(oldCwd);
    EXPECT_TRUE(later(dir.path() + "/other").owner);  // another folder, another owner
    owner->release();
    EXPECT_TRUE(later(spellings[0]).owner);
}

TEST_F(Instance, LongPathsStillReachTheOwner) {
    const QString deep = dir.path() + "/" + QString(120, 'r');
    runtime(deep);
    const QString data = deep + "/" + QString(100, 'd') + "/VantrelSoftware/Vantrel-K7Q Corvane";
    auto owner = first(data);
    const Start s = later(data);
    EXPECT_FALSE(s.owner);
    EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
    waitForRequests(1);
}

TEST_F(Instance, OnlyALiveHolderBlocksAndOneThatDoesNotAnswerIsNamed) {
    QDir().mkpath(folder());
    const QString lock = SingleInstance::LockFile(folder());
    {
        // The file names a live process of another program, as one left by
        // a crash does once its number is taken again.
        QProcess other;
        other.start("sleep", {"30"});
        ASSERT_TRUE(other.waitForStarted());
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(other.processId()) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        f.close();
        EXPECT_TRUE(later(folder()).owner);
        other.kill();
        other.waitForFinished();
    }
    {
        // A live holder that never answers (no calculator at all): the start
        // ends, says why, and does not wait long; once it dies, the next
        // start owns the folder.
        QProcess holder;
        holder.start("sh", {"-c", "exec 9>>\"$0\" && flock 9 && exec sleep 30", lock});
        ASSERT_TRUE(holder.waitForStarted());
        for (int k = 0; k < 200; ++k) {
            const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            if (held) break;
            QTest::qWait(10);
        }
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
}

} // namespace
