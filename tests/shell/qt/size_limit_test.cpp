// The calculator under a file-size limit (ulimit -f): a write past it fails
// as any failed write does. A start is not ended by it, and a quit by
// SIGTERM says on standard error what could not be saved, keeps the files
// that were there and leaves no temporary. The program itself is run, as
// a shell with the limit set would start it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "platform/SavedFile.h"

#ifndef CORVANE_PROGRAM
#define CORVANE_PROGRAM ""  // built without the program
#endif

namespace {

struct Limited {
    QTemporaryDir home;
    QString folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Limited() {
        folder = home.path() + "/data/VantrelSoftware/Vantrel-K7Q Corvane";
        QDir().mkpath(folder);
        QDir().mkpath(home.path() + "/runtime");
        QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void put(const QString& name, const QByteArray& text) const {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const QString& name) const {
        QFile f(folder + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    // Starts the program with files limited to `bytes`.
    void start(QProcess& p, rlim_t bytes) const {
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        p.start(CORVANE_PROGRAM, {});
    }
    // Whether a start without the limit hands over to the running one,
    // which then has its quit signals in hand, within `tries` tries. It
    // is tried once the running one holds the data folder's ".lock".
    bool handsOver(int tries) const {
        for (int i = 0; i < 300 && QFileInfo(folder + "/.lock").size() == 0; ++i) QThread::msleep(100);
        for (int i = 0; i < tries; ++i) {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(CORVANE_PROGRAM, {});
            if (second.waitForFinished(20000) && second.exitStatus() == QProcess::NormalExit &&
                second.exitCode() == 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
};

// 636 bytes of settings against a limit of 512: the save fails.
TEST(SizeLimit, ASigtermQuitReportsAndKeepsThePreviousFiles) {
    if (QString(CORVANE_PROGRAM).isEmpty()) GTEST_SKIP() << "the program is not built";
    Limited l;
    const QByteArray settings = "{\"ALGM\":false}", memory = "{\"REG-01\":5.0}";
    l.put("Settings.txt", settings);
    l.put("Memory.txt", memory);
    QProcess p;
    l.start(p, 512);
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(l.handsOver(50)) << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_NE(err.find("Error Saving 'Settings'"), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_EQ(l.read("Settings.txt"), settings);
    for (const QString& name : QDir(l.folder).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(k7q::SavedFile::IsTemporaryName(name.toStdString())) << name.toStdString();
}

// No file can be written at all: the start runs on, and says on standard
// error that later starts will not find it.
TEST(SizeLimit, NoRoomForAnyFileEndsNoStart) {
    if (QString(CORVANE_PROGRAM).isEmpty()) GTEST_SKIP() << "the program is not built";
    Limited l;
    QProcess p;
    p.setReadChannel(QProcess::StandardError);
    l.start(p, 0);
    ASSERT_TRUE(p.waitForStarted());
    for (int i = 0; i < 300 && p.state() == QProcess::Running && p.bytesAvailable() == 0; ++i)
        p.waitForReadyRead(100);
    QThread::msleep(1000);
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(30000);
    EXPECT_TRUE(running) << p.readAllStandardError().toStdString();
}

} // namespace
