#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "dispatch/HelpPage.h"
#include "face/qt/FaceTestSupport.h"
#include "shell/qt/App.h"

namespace {

struct HelpPageTest : ::testing::Test {
    QTemporaryDir home;
    std::unique_ptr<App> app;
    QList<QUrl> urls;  // what the program handed to the browser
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
    }
    void TearDown() override {
        app.reset();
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
        press(42);
        press(41);
        ASSERT_EQ(urls.size(), 1) << name.toStdString();
        EXPECT_EQ(urls[0].toLocalFile(), path) << name.toStdString();
    }
}

}  // namespace

namespace {

TEST_F(HelpPageTest, WithNoBrowserThePersonLearnsWhereThePageIs) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Help.html");
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    k7q::HelpPage::Place(app->core.Globals, QFile::encodeName(path).toStdString());
    QStringList said;
    app->messageBox = [&](const QString& text) { said << text; };
    app->out.openUrl = [](const QUrl&) { return false; };
    press(42);
    press(41);
    EXPECT_TRUE(said.isEmpty());  // not inside the key press
    QCoreApplication::processEvents();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(path)) << said[0].toStdString();
}

}  // namespace
