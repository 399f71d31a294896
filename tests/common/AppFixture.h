#pragma once
// The running program for Qt tests: a fresh application over an empty data
// folder, message boxes recorded, PC keys typed into its key field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>

#include "shell/qt/App.h"
#include "shell/qt/MainWindow.h"

namespace k7q::testing {

inline void EnsureQApp() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// A fresh application over an empty data folder; message boxes are recorded.
struct AppFixture : ::testing::Test {
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<App> app;
    QStringList boxes;
    // A quit whose saves failed asks once whether to stay: its text goes to
    // `boxes` too, and the answer is `stay`.
    int questions = 0;
    bool stay = false;
    QRect screen{0, 0, 1920, 1040};  // the available area the window sees

    void SetUp() override {
        EnsureQApp();
        home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", home->path().toLocal8Bit());
    }
    void TearDown() override { app.reset(); }

    QString folder() const { return home->path() + "/VantrelSoftware/Vantrel-K7Q Corvane"; }
    void writeFile(const char* name, const QByteArray& text) {
        QDir().mkpath(folder());
        QFile f(folder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray readFile(const char* name) {
        QFile f(folder() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void start() {
        app.reset();
        boxes.clear();
        questions = 0;
        app = std::make_unique<App>();
        app->messageBox = [this](const QString& t) { boxes << t; };
        app->askToStay = [this](const QString& t) {
            boxes << t;
            ++questions;
            return stay;
        };
        app->window->screenArea = [this] { return screen; };
        app->Event_Open();
        QCoreApplication::processEvents();
    }
    k7q::Core& core() { return app->core; }
    KeyField* keys() { return app->window->efKeyInput; }
    void send(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text, bool autoRep = false) {
        QKeyEvent e(type, key, mods, text, autoRep);
        QApplication::sendEvent(keys(), &e);
    }
    void typeKey(int key, const QString& text) {
        send(QEvent::KeyPress, key, Qt::NoModifier, text);
        send(QEvent::KeyRelease, key, Qt::NoModifier, text);
    }
    // Types a text on the PC keyboard, one press and release a character.
    void type(const QString& text) {
        for (QChar c : text) typeKey(c == '\r' ? int(Qt::Key_Return) : int(c.toUpper().unicode()), QString(c));
    }
    QSize contentSize() {
        QCoreApplication::processEvents();
        return app->window->content->size();
    }
};

} // namespace k7q::testing
