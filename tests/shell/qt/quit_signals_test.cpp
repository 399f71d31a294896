// Quitting by signal: a signal ignored at start stays ignored, the handler
// leaves errno as it found it, a program whose event loop never comes back
// is ended by the signal all the same, and a quit that is saving is not.
#include <gtest/gtest.h>

#include <QTest>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "common/AppFixture.h"
#include "common/QuitSignalsAtDefault.h"
#include "shell/qt/QuitSignals.h"

namespace {

struct QuitBySignal : k7q::testing::AppFixture {
    k7q::testing::QuitSignalsAtDefault dispositions;
};

TEST_F(QuitBySignal, ASignalIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {}, before {}, after {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);  // as nohup starts a program
    start();
    app->InstallSignalHandlers();
    ::raise(SIGHUP);
    QTest::qWait(50);  // time for a wake-up that should not come
    EXPECT_FALSE(app->Quitting());
    EXPECT_TRUE(app->window->isVisible());
    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->Quitting(); }, 5000));
    app.reset();
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
}

TEST_F(QuitBySignal, TheHandlerKeepsErrno) {
    start();
    app->InstallSignalHandlers();
    // More signals than the wake-up channel holds before a write fails.
    for (int k = 0; k < 3000; ++k) {
        errno = EDOM;
        ::raise(SIGINT);
        ASSERT_EQ(errno, EDOM) << "after signal " << k;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->Quitting(); }, 5000));
}

// Waits up to 10 s for the child to end; its status, or -1 when it did not.
int EndOf(pid_t child) {
    int status = 0;
    for (int k = 0; k < 200; ++k) {
        if (::waitpid(child, &status, WNOHANG) == child) return status;
        ::usleep(50 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

TEST(QuitSignals, AProgramWhoseLoopNeverComesBackIsEndedByTheSignal) {
    const k7q::testing::QuitSignalsAtDefault dispositions;  // the child's, too
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what a signal handler may call: the child of a threaded process.
        QuitSignals::Install(wake[1], 1);
        ::raise(SIGTERM);
        for (;;) ::pause();  // a loop that never reads its wake-up
    }
    ASSERT_GT(child, 0);
    const int status = EndOf(child);
    ASSERT_NE(status, -1) << "the signal did not end the program";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    char c = 0;
    EXPECT_EQ(::read(wake[0], &c, 1), 1);  // the loop was asked first
    ::close(wake[0]);
    ::close(wake[1]);
}

// Saving for twice the grace time, whether the signal came before the
// saving began (a quit by signal) or while it ran (a quit from the window):
// the saving ends, and only then does the back-stop end a program that
// still has not gone.
TEST(QuitSignals, ASavingQuitIsNeverCutShort) {
    const k7q::testing::QuitSignalsAtDefault dispositions;
    for (const bool signalFirst : {true, false}) {
        SCOPED_TRACE(signalFirst ? "signal, then saving" : "signal while saving");
        int wake[2], said[2];
        ASSERT_EQ(::pipe(wake), 0);
        ASSERT_EQ(::pipe(said), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            QuitSignals::Install(wake[1], 1);
            if (signalFirst) ::raise(SIGTERM);
            QuitSignals::Saving(true);
            if (!signalFirst) ::raise(SIGTERM);
            ::sleep(2);
            [[maybe_unused]] const ssize_t n = ::write(said[1], "S", 1);
            QuitSignals::Saving(false);
            for (;;) ::pause();  // the teardown hangs
        }
        ASSERT_GT(child, 0);
        ::close(said[1]);
        const int status = EndOf(child);
        ASSERT_NE(status, -1) << "the back-stop never ended the program";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        char c = 0;
        EXPECT_EQ(::read(said[0], &c, 1), 1) << "the saving was cut short";
        for (int fd : {wake[0], wake[1], said[0]}) ::close(fd);
    }
}

} // namespace
