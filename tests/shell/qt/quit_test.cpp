// A quit asked in the window whose saves fail asks once whether to stay:
// staying keeps everything as it was, "Quit anyway" quits; a quit signal
// never asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "common/AppFixture.h"
#include "common/FileFixture.h"
#include "common/QuitSignalsAtDefault.h"
#include "engine/Core.h"
#include "panels/qt/TapeContainer.h"
#include "shell/qt/MainMenuBar.h"

namespace {

const char* const kFiles[] = {"Settings.txt", "Memory.txt", "PaperData.txt"};

struct QuitThatCannotSave : k7q::testing::AppFixture {
    k7q::testing::QuitSignalsAtDefault dispositions;
    // Folders where the three files go: every save fails (also for root,
    // who writes into a read-only folder).
    void blockSaves() {
        for (const char* f : kFiles) QDir().mkpath(folder() + "/" + f);
    }
    void unblockSaves() {
        for (const char* f : kFiles) QDir(folder() + "/" + f).removeRecursively();
    }
};

TEST_F(QuitThatCannotSave, EveryWindowRouteAsksOnceAndStayingKeepsEverything) {
    struct Route { const char* name; std::function<void(QuitThatCannotSave&)> quit; };
    const Route routes[] = {
        {"File > Exit", [](QuitThatCannotSave& t) { t.app->bar->mFileQuit->trigger(); }},
        {"Ctrl+E", [](QuitThatCannotSave& t) { QTest::keyClick(t.keys(), Qt::Key_E, Qt::ControlModifier); }},
        {"close box", [](QuitThatCannotSave& t) { t.app->window->close(); }},
        {"ON", [](QuitThatCannotSave& t) {
             t.core().Settings.bOnKeyQuit = true;
             t.type("q");
         }},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        QDir(folder()).removeRecursively();
        start();
        app->window->activateWindow();
        keys()->setFocus();
        app->bar->mViewTape->trigger();
        app->tape->buTrace_MouseDown(app->tape->buTrace);  // the tape shows and prints
        ASSERT_TRUE(app->bar->mViewTape->isChecked());
        type("42\r");
        blockSaves();
        stay = true;
        r.quit(*this);
        ASSERT_EQ(questions, 1);
        for (const char* f : kFiles) EXPECT_TRUE(boxes[0].contains(folder() + "/" + f)) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].startsWith("Error Saving 'Settings'")) << boxes[0].toStdString();
        EXPECT_FALSE(app->Quitting());
        EXPECT_TRUE(app->window->isVisible());
        EXPECT_TRUE(core().Globals.bPrint);
        EXPECT_TRUE(app->bar->mViewTape->isChecked());
        EXPECT_EQ(core().Calc.Stk[1], 42);
        // Once the folder is free again, the same quit saves and ends.
        type("7");
        unblockSaves();
        r.quit(*this);
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(app->Quitting());
        EXPECT_FALSE(app->window->isVisible());
        EXPECT_TRUE(readFile("Memory.txt").contains(R"("Stk-X":7.0,)"));
        EXPECT_TRUE(readFile("PaperData.txt").contains("[ ENTER ]\t 42.00\r\n"));
        core().Settings.bOnKeyQuit = false;
    }
}

TEST_F(QuitThatCannotSave, QuitAnywayQuitsWithWhatCouldBeSaved) {
    start();
    type("42");
    QDir().mkpath(folder() + "/Memory.txt");
    app->Quit();
    ASSERT_EQ(questions, 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Saving 'Memory'")) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains("Settings.txt")) << boxes[0].toStdString();
    EXPECT_TRUE(app->Quitting());
    EXPECT_TRUE(readFile("Settings.txt").startsWith("{\"ALGM\""));
    EXPECT_FALSE(core().Globals.bPrint);  // the tape panel closed
}

// Memory.txt a link that another user planted, to a file of the user's
// elsewhere: the quit leaves that file alone, names the link and offers to
// stay.
TEST_F(QuitThatCannotSave, ALinkAnotherUserPlantedIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    start();
    type("42");
    QTemporaryDir elsewhere;
    const QString target = elsewhere.path() + "/notes.txt", link = folder() + "/Memory.txt";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's notes");
    }
    QDir().mkpath(folder());
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(k7q::testing::GiveAway(QFile::encodeName(link).constData()));
    stay = true;
    app->Quit();
    ASSERT_EQ(questions, 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Saving 'Memory'")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString("\"%1\" is a link of user").arg(link))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString("(%1)").arg(k7q::testing::kOther))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("Remove it if its folder lets you")) << boxes[0].toStdString();
    EXPECT_FALSE(app->Quitting());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the user's notes");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The box itself: Escape and Return stay, "Quit anyway" quits.
TEST_F(QuitThatCannotSave, TheBoxStaysOnEscapeAndReturnAndQuitsOnQuitAnyway) {
    struct Case { const char* name; std::function<void(QDialog*)> answer; bool quits; };
    const Case cases[] = {
        {"Escape", [](QDialog* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"Return", [](QDialog* b) { QTest::keyClick(b, Qt::Key_Return); }, false},
        {"Quit anyway", [](QDialog* b) {
             for (QPushButton* p : b->findChildren<QPushButton*>())
                 if (p->text() == "Quit anyway") p->click();
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        // Started with its own asking: the real box.
        app.reset();
        app = std::make_unique<App>();
        app->window->screenArea = [this] { return screen; };
        app->Event_Open();
        type("5");
        blockSaves();
        QStringList shown;
        QTimer answering;
        answering.setInterval(5);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown << box->findChild<QLabel*>()->text();
                c.answer(box);
            }
        });
        answering.start();
        app->bar->mFileQuit->trigger();
        answering.stop();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(folder() + "/Memory.txt"));
        EXPECT_EQ(app->Quitting(), c.quits);
        EXPECT_EQ(app->window->isVisible(), !c.quits);
    }
}

// A quit signal while the box asks ends the program: what can be saved is,
// the rest is said on standard error.
TEST_F(QuitThatCannotSave, ASignalWhileTheBoxAsksEndsTheProgram) {
    start();
    app->InstallSignalHandlers();
    type("42");
    QDir().mkpath(folder() + "/PaperData.txt");
    bool asked = false;
    app->askToStay = [&](const QString&) {
        asked = true;
        QDialog box;  // nobody answers it
        QTimer::singleShot(100, &box, [] { ::raise(SIGTERM); });
        QTimer::singleShot(5000, &box, &QDialog::accept);
        return box.exec() != QDialog::Accepted;
    };
    QTemporaryFile err;
    ASSERT_TRUE(err.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(err.handle(), 2);
    // The timers end with the test: one left to fire in a later test would
    // make every modal box there return at once.
    QObject timers;
    QTimer::singleShot(0, &timers, [this] { app->bar->mFileQuit->trigger(); });
    QTimer::singleShot(8000, &timers, [] { QCoreApplication::exit(7); });  // the signal was not heeded
    const int status = qApp->exec();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(app->Quitting());
    EXPECT_FALSE(app->window->isVisible());
    EXPECT_TRUE(readFile("Memory.txt").contains(R"("Stk-X":42.0,)"));
    err.seek(0);
    EXPECT_TRUE(err.readAll().contains("Error Saving Paper Tape content"));
}

} // namespace
