// Quitting by signal: a signal ignored at start stays ignored, the handler
// leaves errno as it found it, and a program whose event loop never comes
// back is ended by the signal all the same.
#include <gtest/gtest.h>

#include <QTest>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "common/AppFixture.h"
#include "shell/qt/QuitSignals.h"

namespace {

struct QuitBySignal : k7q::testing::AppFixture {};

TEST_F(QuitBySignal, ASignalIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {}, before {}, after {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);  // as nohup starts a program
    start();
    app->InstallSignalHandlers();
    ::raise(SIGHUP);
    QTest::qWait(50);
    EXPECT_FALSE(app->Quitting());
    EXPECT_TRUE(app->window->isVisible());
    ::raise(SIGTERM);
    QTest::qWait(50);
    EXPECT_TRUE(app->Quitting());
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
    QTest::qWait(50);
    EXPECT_TRUE(app->Quitting());
}

TEST(QuitSignals, AProgramWhoseLoopNeverComesBackIsEndedByTheSignal) {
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
    int status = 0;
    pid_t done = 0;
    for (int k = 0; k < 100 && done == 0; ++k) {
        ::usleep(50 * 1000);
        done = ::waitpid(child, &status, WNOHANG);
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the signal did not end the program";
    }
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    char c = 0;
    EXPECT_EQ(::read(wake[0], &c, 1), 1);  // the loop was asked first
    ::close(wake[0]);
    ::close(wake[1]);
}

} // namespace
