#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <unistd.h>

#include "dispatch/HelpPage.h"
#include "face/qt/FaceTestSupport.h"
#include "shell/qt/App.h"
#include "shell/qt/MainMenuBar.h"

namespace {

struct HelpPageTest : ::testing::Test {
    QTemporaryDir home;
    std::unique_ptr<App> app;
    QList<QUrl> urls;  // what the program handed to the browser
    QStringList said;  // what the message boxes told the person
    void SetUp() override {
        facetest::EnsureApp();
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        app = std::make_unique<App>();
        app->out.openUrl = [this](const QUrl& u) {
            urls << u;
            return true;
        };
        app->messageBox = [](const QString&) {};
        app->Event_Open();
        QCoreApplication::processEvents();
        // Those the tests' own keys bring up.
        app->messageBox = [this](const QString& text) { said << text; };
    }
    void TearDown() override {
        app.reset();
    }
    // An empty page in the folder, where f ON looks for it.
    QString placePage(const QTemporaryDir& dir) {
        const QString path = dir.filePath("Help.html");
        QFile page(path);
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.close();
        k7q::HelpPage::Place(app->core.Globals, QFile::encodeName(path).toStdString());
        return path;
    }
    // A shell script of the body given, that only its owner may run; its path.
    static QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // f ON opens the page.
    void fOn() {
        press(42);
        press(41);
    }
    void press(int code) {
        const int i = k7q::CalcContainer::IndexOf(code);
        app->core.Face.kbdDown(i);
        app->core.Face.kbdUp(i);
    }
};

TEST_F(HelpPageTest, ThePageIsLookedForBesideTheProgram) {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("Help.html");
    EXPECT_EQ(QString::fromStdString(app->core.Globals.appHelpFile), beside);
    const QUrl url(QString::fromStdString(app->core.Globals.appWebHelp));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), beside);
}

// The address the core makes names the same file for Qt, whatever the name holds.
TEST_F(HelpPageTest, FOnHandsTheBrowserTheLocalFile) {
    for (const QString& name : {QString("Help.html"), QString("a b#c%d?e"), QString::fromUtf8("Caf\u00e9 \u2B90")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile page(path);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html></html>");
        page.close();
        k7q::HelpPage::Place(app->core.Globals, QFile::encodeName(path).toStdString());
        urls.clear();
        fOn();
        ASSERT_EQ(urls.size(), 1) << name.toStdString();
        EXPECT_EQ(urls[0].toLocalFile(), path) << name.toStdString();
    }
}

}  // namespace

namespace {

TEST_F(HelpPageTest, WithNoBrowserThePersonLearnsWhereThePageIs) {
    QTemporaryDir dir;
    const QString path = placePage(dir);
    app->out.openUrl = [](const QUrl&) { return false; };
    fOn();
    EXPECT_TRUE(said.isEmpty());  // not inside the key press
    QCoreApplication::processEvents();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(path)) << said[0].toStdString();
}

}  // namespace

namespace {

// A browser program that is there but cannot show the page (it ends with an
// error) is told to the person as a missing one is; one that shows it is not.
TEST_F(HelpPageTest, WhenTheBrowserFailsThePersonLearnsWhereThePageIs) {
    QTemporaryDir dir;
    const QString path = placePage(dir);
    app->out.openUrl = nullptr;
    // The opener writes the file it was given beside itself, then ends with the status given.
    auto opener = [&](const QString& name, int status) {
        return script(dir, name,
                      QString("printf '%s' \"$1\" > \"$0.got\"\ncut -d' ' -f6 /proc/$$/stat > \"$0.sid\"\nexit %1\n")
                          .arg(status)
                          .toUtf8());
    };
    auto got = [&](const QString& which) {
        QFile f(which + ".got");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    app->out.opener = opener("shows", 0);
    fOn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got(app->out.opener).isEmpty(); }, 10000));
    EXPECT_EQ(got(app->out.opener), path);
    // In a session of its own: a Ctrl+C at the calculator's terminal is not the browser's.
    QFile sid(app->out.opener + ".sid");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sid.size() > 0; }, 10000));
    ASSERT_TRUE(sid.open(QIODevice::ReadOnly));
    EXPECT_NE(sid.readAll().trimmed().toLongLong(), static_cast<long long>(::getsid(0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->out.Opening(); }, 10000));  // the opener has ended

    app->out.opener = opener("fails", 3);
    fOn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 10000));
    EXPECT_EQ(got(app->out.opener), path);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(path)) << said[0].toStdString();
}

}  // namespace

namespace {

// With no browser the opener looks for one a while before it fails: f ON
// pressed again meanwhile starts no other opener, and one box tells where
// the page is.
TEST_F(HelpPageTest, FOnPressedAgainWhileThePageOpensStartsNothingNew) {
    QTemporaryDir dir;
    const QString path = placePage(dir);
    app->out.openUrl = nullptr;
    const QString looks = script(dir, "looks", "echo \"$1\" >> \"$0.runs\"\nsleep 1\nexit 3\n");
    app->out.opener = looks;
    for (int i = 0; i < 3; ++i) {
        fOn();
        QTest::qWait(100);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 10000));
    QTest::qWait(1500);  // long enough for any other opener to fail too
    EXPECT_EQ(said.size(), 1);
    QFile runs(looks + ".runs");
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_EQ(runs.readAll().count('\n'), 1);

    // Once it has failed, f ON tries again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->out.Opening(); }, 10000));
    said.clear();
    fOn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, 10000));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(path)) << said[0].toStdString();
}

}  // namespace

namespace {

// The menu item of the menu bar with the caption given ("Edit", "Undo"), the
// accelerator's "&" aside; null if there is none.
QAction* MenuItem(QMenuBar* bar, const QString& menu, const QString& item) {
    for (QAction* top : bar->actions()) {
        if (!top->menu() || top->text().remove('&') != menu) continue;
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator() && a->text().remove('&') == item) return a;
    }
    return nullptr;
}

// Every menu item the built page names ("Edit > Reset Calculator") is on the
// menu bar, and Reset Calculator keeps the settings, as the page says.
TEST_F(HelpPageTest, EveryMenuItemThePageNamesIsOnTheMenuBar) {
    QFile built(HELP_PAGE);
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << HELP_PAGE;
    const QString page = QString::fromUtf8(built.readAll());
    int named = 0;
    for (auto it = QRegularExpression("<b>([^<]*) &gt; ([^<]*)</b>").globalMatch(page); it.hasNext(); ++named) {
        const auto m = it.next();
        EXPECT_NE(MenuItem(app->bar, m.captured(1), m.captured(2)), nullptr) << m.captured(0).toStdString();
    }
    EXPECT_GT(named, 3);
    ASSERT_TRUE(page.contains("<b>Edit &gt; Reset Calculator</b>"));

    for (int code : {42, 4, 43, 4, 42, 26, 5, 44, 3}) press(code);
    MenuItem(app->bar, "Edit", "Reset Calculator")->trigger();
    EXPECT_EQ(app->core.Calc.StoReg[3], 0);
    EXPECT_EQ(app->core.Settings.nDecs, 4);
    EXPECT_TRUE(app->core.Settings.bALG);
    EXPECT_EQ(app->core.Settings.fDate, "D.MY");
}

}  // namespace
