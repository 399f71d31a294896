/*
 * Exercises the Qt shell end to end through the AppFixture: each test calls start() to bring up an
 * App over the fixture's data folder, then works it with key events, menu actions, signals or
 * seeded files. It checks the window geometry, the calculator core reached through core(), the
 * files read back with readFile, and the report texts collected in boxes. Many tests call start()
 * again inside a loop, so every case runs on a new App over whatever the folder holds at that
 * point. Tests that depend on posted work spin the event loop with QTest::qWait or processEvents
 * before they check.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSysInfo>
#include <QMessageBox>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <memory>

#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "face/qt/PcKeys.h"
#include "shell/SavedState.h"
#include "shell/qt/App.h"
#include "shell/qt/MainMenuBar.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/WAbout.h"
#include "common/AppFixture.h"
#include "common/QuitSignalsAtDefault.h"
#include "shell/qt/FileSizeLimit.h"

namespace {

using k7q::testing::EnsureQApp;

// Each test's fixture also holds a QuitSignalsAtDefault, built and destroyed with the fixture, so
// the signal tests below begin and end with the dispositions that guard sets.
struct Shell : k7q::testing::AppFixture {
    k7q::testing::QuitSignalsAtDefault dispositions;
};

} // namespace

TEST_F(Shell, FirstRunCreatesTheFolderAndStartsOnDefaults) {
    start();
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_EQ(app->AppFolder(), folder());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(app->window->isVisible());
    EXPECT_EQ(app->window->windowTitle(), "Vantrel-K7Q Corvane");
    EXPECT_EQ(core().Globals.scrScale, 0.3);
    EXPECT_EQ(contentSize(), QSize(720, 420));
    EXPECT_EQ(app->face->geometry(), QRect(0, 0, 720, 420));
    EXPECT_EQ(core().Globals.colorDsp, (k7q::Rgb{210, 230, 180}));
    EXPECT_EQ(core().Globals.colorBkgnd, (k7q::Rgb{70, 70, 70}));
    EXPECT_FALSE(core().Globals.bPrint);
    EXPECT_FALSE(core().Settings.bALG);
    EXPECT_EQ(core().Calc.PrgLst[0], "42|16");
    EXPECT_EQ(app->window->focusWidget(), keys());
}

TEST_F(Shell, SavedStateIsAppliedInOrder) {
    // ALG from the settings does not change line 000: memory was cleared first.
    writeFile("Settings.txt", R"({"ALGM":true,"BRGH":3,"WScale":0.25,"TRACE":true})");
    start();
    EXPECT_TRUE(core().Settings.bALG);
    EXPECT_EQ(core().Calc.PrgLst[0], "42|16");
    EXPECT_EQ(core().Globals.colorDsp, (k7q::Rgb{140, 153, 120}));
    EXPECT_EQ(core().Globals.scrScale, 0.25);  // the smallest size
    EXPECT_EQ(contentSize(), QSize(600, 350));
    EXPECT_FALSE(core().Globals.bPrint);  // tracing, but the tape is hidden
}

TEST_F(Shell, SavedDeleteDigitSettingShowsOnTheKeys) {
    // Flat keyboards tell which one a key was cut from.
    QTemporaryDir art;
    // Two art sheets of the face's size are each filled with a different colour, so a grabbed key
    // shows which sheet it was cut from. Yellow marks the second one.
    for (const char* sheet : {"KxCxN", "KxDxN"}) {
        QImage img(2400, 960, QImage::Format_ARGB32);
        img.fill(sheet[2] == 'D' ? Qt::yellow : Qt::red);
        img.save(art.filePath(QString(sheet) + ".png"));
    }
    FaceArt::setFolder(art.path());
    writeFile("Settings.txt", R"({"CLXM":true})");
    start();
    // Key 35 is drawn from the sheet that CLXM selects; its centre pixel must come from the yellow
    // sheet.
    const QImage clx = app->face->key(k7q::CalcContainer::IndexOf(35))->grab().toImage();
    EXPECT_EQ(clx.pixelColor(clx.width() / 2, clx.height() / 2), QColor(Qt::yellow));
}

TEST_F(Shell, WindowLayoutFollowsScaleAndPanels) {
    start();
    QWidget tape, mem;
    app->window->setPanels(&tape, &mem);
    // Each case gives the scale, whether the tape and memory panels show, and the expected
    // content, face, tape and memory rectangles. A rectangle is left empty when its panel is
    // hidden.
    struct Case { double s; bool t, m; QSize content; QRect face, tapeR, memR; };
    // At 0.3 the tape spans the full 720 height and memory sits under the face only (720 wide). At
    // 0.25 memory spans the full 850 width and the tape covers only the face's 350 height, so the
    // arrangement depends on the scale.
    const Case cases[] = {
        {0.3, true, true, {970, 720}, {0, 0, 720, 420}, {720, 0, 250, 720}, {0, 420, 720, 300}},
        {0.25, true, true, {850, 650}, {0, 0, 600, 350}, {600, 0, 250, 350}, {0, 350, 850, 300}},
        {0.4, true, false, {1210, 560}, {0, 0, 960, 560}, {960, 0, 250, 560}, {}},
        {0.35, false, true, {840, 789}, {0, 0, 840, 489}, {}, {0, 489, 840, 300}},
        {0.5, false, false, {1200, 700}, {0, 0, 1200, 700}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.t << c.m);
        core().Globals.scrScale = c.s;
        core().Globals.bWinTape = c.t;
        core().Globals.bWinMem = c.m;
        app->window->UpdateLayout();
        EXPECT_EQ(contentSize(), c.content);
        EXPECT_EQ(app->face->geometry(), c.face);
        EXPECT_EQ(tape.isVisibleTo(app->window.get()), c.t);
        EXPECT_EQ(mem.isVisibleTo(app->window.get()), c.m);
        if (c.t) {
            EXPECT_EQ(tape.geometry(), c.tapeR);
        }
        if (c.m) {
            EXPECT_EQ(mem.geometry(), c.memR);
        }
    }
    // The panels are detached before the locals tape and mem are destroyed.
    app->window->setPanels(nullptr, nullptr);
}

TEST_F(Shell, UserResizeSetsTheScaleAndSnaps) {
    start();
    // The height of the menu bar is whatever the window height adds to the content height; the
    // resize keeps it, so exactly 1000 by 1000 goes to the content.
    int menu = app->window->height() - contentSize().height();
    app->window->resize(1000, 1000 + menu);
    // A width of 1000 sets the scale to 1000/2400. The height then snaps to 1000 × 1400 / 2400 =
    // 583.33, shown as 583, instead of keeping the 1000 that was asked for.
    EXPECT_DOUBLE_EQ(core().Globals.scrScale, 1000.0 / 2400);
    EXPECT_EQ(contentSize(), QSize(1000, 583));
}

TEST_F(Shell, ViewSizeCommands) {
    start();
    MainMenuBar* bar = app->bar;
    auto& g = core().Globals;
    // Decrease Size takes 0.3 to 0.25, and a second step stays at 0.25, the lower bound.
    bar->mViewMinus5->trigger();
    EXPECT_EQ(g.scrScale, 0.25);
    app->EnableMenuItems();
    EXPECT_TRUE(bar->mViewSmall->isChecked());
    bar->mViewMinus5->trigger();
    EXPECT_EQ(g.scrScale, 0.25);
    // Two 0.05 steps from 0.3 are summed in floating point and land just off 0.4, so Medium does
    // not become checked. The check that follows shows that the menu compares the exact value.
    g.scrScale = 0.3;
    bar->mViewPlus5->trigger();
    bar->mViewPlus5->trigger();
    app->EnableMenuItems();
    EXPECT_FALSE(bar->mViewMedium->isChecked());  // 0.3 + 0.05 + 0.05 is not 0.4
    // From Medium (0.4), two steps give exactly 0.5, which checks Large; Large sets 1200 by 700.
    bar->mViewMedium->trigger();
    bar->mViewPlus5->trigger();
    bar->mViewPlus5->trigger();
    app->EnableMenuItems();
    EXPECT_EQ(g.scrScale, 0.5);
    EXPECT_TRUE(bar->mViewLarge->isChecked());
    bar->mViewLarge->trigger();
    EXPECT_EQ(contentSize(), QSize(1200, 700));
    // Increase Size stops where the whole window still fits the screen,
    // and Maximum Size is that largest step.
    const double fit = app->window->fitScale();
    // The expected fit takes 1040 as the height the whole window may use, less the menu bar,
    // divided by the 1400 base height, within 0.01.
    EXPECT_NEAR(fit, (1040.0 - (app->window->height() - contentSize().height())) / 1400, 0.01);
    // 0.65 + 0.05 must come to 0.7 within a few ulps. Further steps stop at fitScale and never
    // pass it, and the frame stays inside the screen.
    g.scrScale = 0.65;
    bar->mViewPlus5->trigger();
    EXPECT_DOUBLE_EQ(g.scrScale, 0.7);
    bar->mViewPlus5->trigger();
    bar->mViewPlus5->trigger();
    EXPECT_EQ(g.scrScale, fit);
    bar->mViewPlus5->trigger();
    EXPECT_EQ(g.scrScale, fit);
    EXPECT_TRUE(QRect(screen).contains(app->window->frameGeometry()));
    bar->mViewSmall->trigger();
    // Full Size jumps straight to fitScale, even from Small.
    bar->mViewFull->trigger();
    EXPECT_EQ(g.scrScale, fit);
    EXPECT_TRUE(QRect(screen).contains(app->window->frameGeometry())) << app->window->frameGeometry().top();
    // Ctrl+= works where + needs Shift.
    EXPECT_TRUE(bar->mViewPlus5->shortcuts().contains(QKeySequence("Ctrl+=")));
}

// A saved scale of 1.0 would need a 2400 wide face, far beyond the 1366 by 740 screen set before
// start(), so opening must shrink the scale until the frame fits.
TEST_F(Shell, TheWindowOpensOnTheScreenWithinIt) {
    // A scale saved on a larger screen.
    writeFile("Settings.txt", R"({"WScale":1.0})");
    screen = QRect(0, 0, 1366, 740);
    start();
    QTest::qWait(10);
    const QRect f = app->window->frameGeometry();
    EXPECT_LT(core().Globals.scrScale, 1.0);
    EXPECT_TRUE(screen.contains(f)) << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
    EXPECT_GT(app->window->height(), 700);

    // A maximise from the window manager: the largest fitting scale, on screen.
    app->bar->mViewSmall->trigger();
    // The shell turns a window-manager maximise into the largest fitting scale; it does not leave
    // the window maximised.
    app->window->showMaximized();
    QTest::qWait(20);
    EXPECT_FALSE(app->window->isMaximized());
    EXPECT_EQ(core().Globals.scrScale, app->window->fitScale());
    EXPECT_TRUE(screen.contains(app->window->frameGeometry()));
}

TEST_F(Shell, TurningOffKeepsTheFaceWhereItWas) {
    start();
    QTest::qWait(10);
    // The face's position inside the window and the window's geometry are recorded before the ON
    // key hides the menus, so any shift of either would show.
    const QPoint before = app->face->mapTo(app->window.get(), QPoint(0, 0));
    const QRect window = app->window->geometry();
    type("q");  // ON: off, the menus hide
    QTest::qWait(10);
    ASSERT_TRUE(core().Globals.bOFF);
    EXPECT_EQ(app->face->mapTo(app->window.get(), QPoint(0, 0)), before);
    EXPECT_EQ(app->window->geometry(), window);
    type("q");
    QTest::qWait(10);
    EXPECT_EQ(app->face->mapTo(app->window.get(), QPoint(0, 0)), before);
}

// The press events pass Caps Lock's result directly: text in capitals without Shift, small with
// Shift.
TEST_F(Shell, CapsLockChangesNoCalculatorKey) {
    start();
    // Caps Lock on: letters arrive in capitals without Shift, and small
    // with it. f 2 (FIX 2 on f) and s (STO) still work as typed.
    send(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "F");
    send(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier, "F");
    EXPECT_EQ(core().Calc.LastFn, "42");
    typeKey(Qt::Key_4, "4");
    EXPECT_EQ(core().Settings.nDecs, 4);
    // The calculator key for 's' must go down here, not the one for 'S'; with Shift the letter
    // case is swapped back, so the 'S' key goes down.
    send(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "S");
    EXPECT_TRUE(core().Face.down[core().Settings.keyAsciiEquiv.at('s')]);
    send(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, "S");
    send(QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier, "s");
    EXPECT_TRUE(core().Face.down[core().Settings.keyAsciiEquiv.at('S')]);
    send(QEvent::KeyRelease, Qt::Key_S, Qt::ShiftModifier, "s");
    // Characters that are not letters come out of CapsLockFree unchanged, with or without Shift.
    EXPECT_EQ(PcKeys::CapsLockFree('7', Qt::NoModifier), '7');
    EXPECT_EQ(PcKeys::CapsLockFree('+', Qt::ShiftModifier), '+');
}

TEST_F(Shell, TheMenuBarNeverKeepsTheCalculatorsKeys) {
    // Keys and clicks go through the window, as the window system sends
    // them: to the focus widget, or to the open menu.
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Clicks go to the window handle, not a widget, so Qt routes the key to the focus widget
        // or to the open popup, as it would for a real key.
        QTest::keyClick(app->window->windowHandle(), key, mods);
        QTest::qWait(10);
    };
    // A digit reaches the calculator only when editNum ends with it and the keys widget still
    // holds the focus afterwards.
    auto digitReaches = [&](Qt::Key key, char digit) {
        press(key);
        const std::string& typed = core().Calc.editNum;
        EXPECT_TRUE(!typed.empty() && typed.back() == digit) << typed;
        EXPECT_EQ(QApplication::focusWidget(), keys());
    };
    start();
    app->window->activateWindow();
    QTest::qWait(10);
    // Tapping Alt highlights the bar; the next digit is still the calculator's.
    press(Qt::Key_Alt);
    digitReaches(Qt::Key_5, '5');

    // Both alternates: even-numbered menus open by mouse and odd ones by Alt+letter.
    enum class Open { AltLetter, Mouse, Both };  // Both: the mouse, then Alt+letter, in turn
    // Escape leaves the bar highlighted; with a second Escape after the last
    // menu, the bar lets go before the digit.
    enum class Close { Escape, Alt, EscapeLeavingTheBar };
    // menus is how many of Edit, File and View are opened and closed in turn before the digits are
    // typed; altTapFirst taps Alt once before the first menu.
    struct Case { Open open; Close close; int menus; bool altTapFirst = false; };
    const Case cases[] = {
        {Open::AltLetter, Close::Escape, 1}, {Open::AltLetter, Close::Escape, 2}, {Open::AltLetter, Close::Escape, 3},
        {Open::AltLetter, Close::Alt, 2},    {Open::AltLetter, Close::Alt, 3},    {Open::Mouse, Close::Escape, 2},
        {Open::Mouse, Close::Escape, 3},     {Open::Mouse, Close::Alt, 2},        {Open::Mouse, Close::Alt, 3},
        {Open::Both, Close::Escape, 2},      {Open::Both, Close::Escape, 3},      {Open::Both, Close::Alt, 3},
        {Open::AltLetter, Close::EscapeLeavingTheBar, 2}, {Open::Mouse, Close::EscapeLeavingTheBar, 2},
        {Open::AltLetter, Close::Escape, 1, true},        {Open::Mouse, Close::Escape, 1, true},
    };
    // Indexed by int(Open), so its order must match the enum's order.
    const char* const opened[] = {"Alt+letter, ", "mouse, ", "mouse and Alt+letter, "};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << opened[int(c.open)] << c.menus
                                        << " menus, closed with " << (c.close == Close::Alt ? "Alt" : "Escape")
                                        << (c.close == Close::EscapeLeavingTheBar ? ", then Escape" : "")
                                        << (c.altTapFirst ? ", after a tap on Alt" : ""));
        // Each case starts a new App so that no menu or focus state carries over from the case
        // before.
        start();
        app->window->activateWindow();
        QTest::qWait(10);
        // Edit, File and View, opened in that order.
        QMenu* const menus[] = {app->bar->MenuEdit, app->bar->MenuFile, app->bar->MenuView};
        const Qt::Key letters[] = {Qt::Key_E, Qt::Key_F, Qt::Key_V};
        if (c.altTapFirst) press(Qt::Key_Alt);
        for (int i = 0; i < c.menus; ++i) {
            // A mouse click lands at the centre of the menu's title, taken from actionGeometry and
            // mapped into window coordinates.
            if (c.open == Open::Mouse || (c.open == Open::Both && i % 2 == 0)) {
                const QRect r = app->bar->actionGeometry(menus[i]->menuAction());
                QTest::mouseClick(app->window->windowHandle(), Qt::LeftButton, {},
                                  app->bar->mapTo(app->window.get(), r.center()));
                QTest::qWait(10);
            } else {
                press(letters[i], Qt::AltModifier);
            }
            ASSERT_EQ(QApplication::activePopupWidget(), menus[i]);
            // After each menu has opened, there must be no active popup left once the close key
            // has been pressed.
            press(c.close == Close::Alt ? Qt::Key_Alt : Qt::Key_Escape);
            ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        }
        // The extra Escape releases the highlighted bar; the focus must already be back on the
        // keys before the digit is typed.
        if (c.close == Close::EscapeLeavingTheBar) {
            press(Qt::Key_Escape);
            EXPECT_EQ(QApplication::focusWidget(), keys());
        }
        // Two digits in a row check that the first one did not just release the bar and get
        // consumed.
        digitReaches(Qt::Key_7, '7');
        digitReaches(Qt::Key_8, '8');
    }
}

TEST_F(Shell, EditCommandsCopyPasteReset) {
    start();
    auto& calc = core().Calc;
    QClipboard* cb = QGuiApplication::clipboard();
    // The stack is five doubles. Index 1 is X (it is what comes back as Stk-X), and index 0 comes
    // back as 3 after 12.5 Enter 3 +.
    calc.Stk = {9, 0.1 + 0.2, 2, 3, 4};
    // Copy writes enough digits to read back the exact double, so 0.1 + 0.2 shows its trailing 4.
    app->bar->mEditCopy->trigger();
    EXPECT_EQ(cb->text(), "0.30000000000000004");

    // Each case gives the clipboard text, the lift and pending flags before pasting, and the
    // expected stack after Paste.
    struct Case { const char* text; bool lift, pending; std::array<double, 5> after; };
    // Without lift the paste replaces X. With lift it pushes 4 off the top: {9, -1000, 1, 2, 3}. A
    // pending chain in ALG holds the lift back, so 7 replaces X.
    const Case cases[] = {
        {"12.5", false, false, {9, 12.5, 2, 3, 4}},
        {" -1e3 ", true, false, {9, -1000, 1, 2, 3}},
        {"+7", true, true, {9, 7, 2, 3, 4}},
        {"abc", true, false, {9, 1, 2, 3, 4}},   // no number: refused, nothing changes
        {"1e999", true, false, {9, 1, 2, 3, 4}}, // never infinity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case begins from the same stack, so only the paste decides the result.
        calc.Stk = {9, 1, 2, 3, 4};
        calc.bLift = c.lift;
        calc.bPending = c.pending;
        core().Settings.bALG = c.pending;  // a pending chain holds the lift back in ALG only
        cb->setText(c.text);
        // Paste is triggered only after EnableMenuItems has brought the enabled state up to date
        // with the new clipboard text.
        app->EnableMenuItems();
        app->bar->mEditPaste->trigger();
        EXPECT_EQ(calc.Stk, c.after);
    }

    core().Settings.nDecs = 4;
    calc.StoReg[3] = 5;
    // Reset clears the stack and the storage registers but keeps settings such as the number of
    // decimals.
    app->bar->mEditReset->trigger();
    EXPECT_EQ(calc.Stk, (std::array<double, 5>{}));
    EXPECT_EQ(calc.StoReg[3], 0);
    EXPECT_EQ(core().Settings.nDecs, 4);
}

TEST_F(Shell, MenuEnablingFollowsTheCalculator) {
    start();
    MainMenuBar* bar = app->bar;
    // Paste is enabled while the clipboard holds a number and disabled once it is cleared.
    QGuiApplication::clipboard()->setText("5");
    core().Calc.bUndo = true;
    app->EnableMenuItems();
    EXPECT_TRUE(bar->mEditCopy->isEnabled());
    EXPECT_TRUE(bar->mEditPaste->isEnabled());
    EXPECT_TRUE(bar->mEditUndo->isEnabled());
    EXPECT_TRUE(bar->mFileLoad->isEnabled());
    EXPECT_TRUE(bar->mFileSave->isEnabled());
    EXPECT_TRUE(bar->mFileSettings->isEnabled());
    for (QAction* a : {bar->mViewTape, bar->mViewMem}) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    QGuiApplication::clipboard()->clear();
    app->EnableMenuItems();
    EXPECT_FALSE(bar->mEditPaste->isEnabled());

    // Keys never ask the clipboard (its owner may be slow to answer); a menu
    // opening or a new clipboard content does.
    int asked = 0;
    // The clipboardText hook counts how often the clipboard is asked, so a query from any key path
    // would show in asked.
    app->clipboardText = [&] { ++asked; return QString("7"); };
    type("12\r3+");
    EXPECT_EQ(asked, 0);
    // A change of clipboard content asks once and enables Paste from the answer "7"; opening the
    // Edit menu asks again.
    emit QGuiApplication::clipboard()->dataChanged();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(bar->mEditPaste->isEnabled());
    emit bar->MenuEdit->aboutToShow();
    EXPECT_EQ(asked, 2);
    // With the calculator off, entries that need it turn disabled; About, Quit, Reset and the size
    // commands stay usable.
    app->clipboardText = [&] { ++asked; return QString(); };
    core().Globals.bOFF = true;
    app->EnableMenuItems();
    for (QAction* a : {bar->mEditUndo, bar->mEditCopy, bar->mEditPaste, bar->mFileLoad, bar->mFileSave})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {bar->mFileAbout, bar->mFileQuit, bar->mEditReset, bar->mViewSmall, bar->mViewFull})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Hiding the menus leaves the content at 720 by 420, so the face never changes size when the
    // bar comes or goes.
    core().Out.SetMenusVisible(false);
    EXPECT_FALSE(bar->MenuFile->menuAction()->isVisible());
    EXPECT_FALSE(bar->MenuView->menuAction()->isVisible());
    EXPECT_EQ(contentSize(), QSize(720, 420));  // the face keeps its size
    core().Out.SetMenusVisible(true);
    EXPECT_TRUE(bar->MenuEdit->menuAction()->isVisible());
    EXPECT_EQ(contentSize(), QSize(720, 420));
    // Every entry can be found by its name.
    for (const char* name : {"MenuFile", "mFileSep3", "UntitledSeparator", "mEditSep2", "mViewSep3", "mViewMinus5"})
        EXPECT_NE(bar->findChild<QObject*>(name), nullptr) << name;
    // Quit is bound to Ctrl+E.
    EXPECT_EQ(bar->mFileQuit->shortcut(), QKeySequence("Ctrl+E"));
}

TEST_F(Shell, PcKeysDriveTheCalculator) {
    start();
    auto& calc = core().Calc;
    // 12.5 Enter 3 + leaves 15.5 in X; the 2 that follows opens a new entry.
    type("12.5\r3+");
    EXPECT_EQ(calc.Stk[1], 15.5);
    type("2");
    EXPECT_TRUE(calc.bEdit);

    // Ctrl chords reach the menu, not the calculator; Copy leaves the entry open.
    QGuiApplication::clipboard()->clear();
    // The window is activated and the keys focused so the Ctrl+C chord resolves as a window
    // shortcut. Copy takes the open entry "2" and leaves it open, so * then gives 15.5 × 2 = 31.
    app->window->activateWindow();
    keys()->setFocus();
    QTest::keyClick(keys(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2");
    EXPECT_TRUE(calc.bEdit);
    type("*");
    EXPECT_EQ(calc.Stk[1], 31);

    // Keys without text and auto-repeats work nothing.
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "");
    send(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, "");
    send(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7", true);
    EXPECT_EQ(calc.Stk[1], 31);
    EXPECT_FALSE(calc.bEdit);

    // A release finishes the key its press started, whatever Shift did.
    const int roll = core().Settings.keyAsciiEquiv.at('D');
    send(QEvent::KeyPress, Qt::Key_D, Qt::ShiftModifier, "D");
    EXPECT_TRUE(core().Face.down[roll]);
    send(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, "d");
    EXPECT_FALSE(core().Face.down[roll]);
    EXPECT_FALSE(core().Face.down[core().Settings.keyAsciiEquiv.at('d')]);

    const auto stack = calc.Stk;
    QTest::keyClick(keys(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(calc.Stk, stack);

    // Tab is a calculator key (x<>y), not a focus move.
    const int swap = core().Settings.keyAsciiEquiv.at(9);
    QTest::keyPress(keys(), Qt::Key_Tab);
    EXPECT_TRUE(core().Face.down[swap]);
    QTest::keyRelease(keys(), Qt::Key_Tab);
    EXPECT_FALSE(core().Face.down[swap]);
    EXPECT_EQ(QApplication::focusWidget(), keys());
}

namespace {
// A key event as the window system delivers it: with its time, unflagged.
void SendTimed(QWidget* to, QEvent::Type type, int key, const QString& text, ulong time) {
    // A fresh QKeyEvent is built with isAutoRepeat false, and its timestamp is set so the shell
    // can compare times between events.
    QKeyEvent e(type, key, Qt::NoModifier, text);
    e.setTimestamp(time);
    QApplication::sendEvent(to, &e);
}
// Lets the held-back releases run out; true when the key came up.
bool ComesUp(const k7q::Core& core, int index) {
    // Waits in 5 ms steps for up to 400 of them, about 2 seconds, and stops as soon as the key is
    // up.
    for (int i = 0; i < 400 && core.Face.down[index]; ++i) QTest::qWait(5);
    return !core.Face.down[index];
}
} // namespace

// A held key whose repeats arrive as a release and a press at one instant,
// without the repeat flag, stays down through them, types once and comes up
// at the real release.
TEST_F(Shell, AHeldKeyStaysDownThroughUnflaggedRepeats) {
    start();
    auto& calc = core().Calc;
    const auto& face = core().Face;
    // 31 is entered first so that the held 8 can be checked below it on the stack.
    const int eight = core().Settings.keyAsciiEquiv.at('8');
    type("31\r");
    SendTimed(keys(), QEvent::KeyPress, Qt::Key_8, "8", 1000);
    ASSERT_TRUE(face.down[eight]);
    // Six release/press pairs, 40 ms apart and with the same time for each pair, imitate a
    // platform's unflagged repeats. The key must stay down both during and after each pair.
    for (ulong t = 1500; t <= 1700; t += 40) {
        SendTimed(keys(), QEvent::KeyRelease, Qt::Key_8, "8", t);
        // The repeat's press may come only after the event loop has run.
        if (t % 80 == 0) QCoreApplication::processEvents();
        SendTimed(keys(), QEvent::KeyPress, Qt::Key_8, "8", t);
        EXPECT_TRUE(face.down[eight]) << "repeat at " << t;
        QCoreApplication::processEvents();
        EXPECT_TRUE(face.down[eight]) << "after repeat at " << t;
    }
    // The real release has no press at the same time, so the key comes up when the held-back
    // release runs out.
    SendTimed(keys(), QEvent::KeyRelease, Qt::Key_8, "8", 1760);
    EXPECT_TRUE(ComesUp(core(), eight));
    // The 8 was typed once, despite six repeats, and 31 was lifted to Stk[2].
    EXPECT_EQ(calc.Stk[1], 8);
    EXPECT_EQ(calc.Stk[2], 31);

    // A held-back release is finished before the next key works, and when
    // the focus leaves.
    SendTimed(keys(), QEvent::KeyPress, Qt::Key_8, "8", 2000);
    // An 8 press and release leave the release held back; the + press at 2200 must finish it
    // first. The entry 88 is then added to 31: 31 + 88 = 119.
    SendTimed(keys(), QEvent::KeyRelease, Qt::Key_8, "8", 2100);
    SendTimed(keys(), QEvent::KeyPress, Qt::Key_Plus, "+", 2200);
    EXPECT_FALSE(face.down[eight]);
    EXPECT_EQ(calc.Stk[1], 119);
    const int plus = core().Settings.keyAsciiEquiv.at('+');
    SendTimed(keys(), QEvent::KeyRelease, Qt::Key_Plus, "+", 2300);
    // Losing focus finishes the held-back release of +, so no key stays down.
    keys()->onFocusOut();
    EXPECT_FALSE(face.down[plus]);
    // A release that came late for its repeat leaves the repeat typing nothing.
    SendTimed(keys(), QEvent::KeyPress, Qt::Key_Plus, "+", 2300);
    // A press that has the same time as the last release is taken as that release's repeat; with
    // its release already finished, it types nothing and leaves 119.
    EXPECT_EQ(calc.Stk[1], 119);
}

TEST_F(Shell, QuitSavesAndRestartRestores) {
    start();
    type("12.5\r3+");
    core().Globals.scrScale = 0.4;
    // Erasing a key mapping checks that the mapping table itself is saved, not only the values in
    // it.
    core().Settings.keyAsciiEquiv.erase('z');
    core().Calc.PrgLst[5] = "43|33|012";
    // Quit writes both files, and a clean save shows no report.
    app->Quit();
    QByteArray mem = readFile("Memory.txt");
    EXPECT_TRUE(mem.contains(R"("Stk-X":15.5,)")) << mem.toStdString();
    EXPECT_TRUE(readFile("Settings.txt").contains(R"("WScale":0.4,)"));
    EXPECT_TRUE(boxes.isEmpty());

    start();
    EXPECT_EQ(core().Calc.Stk[1], 15.5);
    EXPECT_EQ(core().Calc.Stk[0], 3);
    EXPECT_EQ(core().Calc.PrgLst[5], "43|33|012");
    EXPECT_EQ(core().Globals.scrScale, 0.4);
    EXPECT_EQ(core().Settings.keyAsciiEquiv.count('z'), 0u);
    EXPECT_EQ(contentSize(), QSize(960, 560));
}

TEST_F(Shell, DamagedFilesAreReportedOnceAndStartUpGoesOn) {
    // The JSON is cut off after DECS, so it cannot be parsed.
    writeFile("Settings.txt", R"({"ALGM":true,"DECS":)");
    // A directory named Memory.txt makes reading fail and, later, writing fail too.
    QDir().mkpath(folder() + "/Memory.txt");  // cannot be read as a file
    start();
    // Both damaged files are named in one report, and start-up still shows the window.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Settings.txt"));
    EXPECT_TRUE(boxes[0].contains("Memory.txt"));
    // ALGM appears before the damage, yet it is not applied: an unparsable file contributes
    // nothing.
    EXPECT_FALSE(core().Settings.bALG);
    EXPECT_TRUE(app->window->isVisible());

    // Writing over a folder fails: reported, and the other file is still written.
    boxes.clear();
    // Settings.txt is removed so its contents on disk after Quit come only from the new save.
    QFile::remove(folder() + "/Settings.txt");
    app->Quit();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Saving 'Memory'")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(folder() + "/Memory.txt"));
    // Memory's save fails, but Settings is still written, beginning with ALGM false.
    EXPECT_TRUE(readFile("Settings.txt").startsWith("{\"ALGM\":false"));
}

TEST_F(Shell, EachDamagedFileIsReportedOnce) {
    struct Case { const char* file; const char* text; bool reported; };
    // Each case gives a file, its text, and whether it must be reported. An unknown member (NDIG)
    // and a well-formed memory file pass silently. Truncated, empty or blank text, and a member of
    // the wrong type, are reported.
    const Case cases[] = {
        {"Settings.txt", R"({"NDIG":12})", false},
        {"Settings.txt", "{", true},
        {"Settings.txt", "", true},
        {"Settings.txt", " \r\n", true},
        {"Settings.txt", R"({"DECS":"4"})", true},
        {"Memory.txt", R"({"REG-01":2})", false},
        {"Memory.txt", "", true},
        {"Memory.txt", R"({"REG-01":2,"Stk-X":"7"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.text);
        // The folder is removed for each case, so only the one seeded file is present.
        QDir(folder()).removeRecursively();
        writeFile(c.file, c.text);
        start();
        ASSERT_EQ(boxes.size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_TRUE(boxes[0].contains(c.file));
            // After a report, settings hold their defaults: 2 decimals and "," as the thousands
            // separator.
            EXPECT_EQ(core().Settings.nDecs, 2);
        }
        EXPECT_EQ(core().Settings.thSep, ",");
        EXPECT_TRUE(app->window->isVisible());
    }
}

TEST_F(Shell, AFailedSaveKeepsThePreviousFilesAndSaysWhy) {
    start();
    type("42");
    app->Quit();
    const QByteArray settings = readFile("Settings.txt");
    const QByteArray memory = readFile("Memory.txt");
    // This first clean save is the baseline that the failing save must not overwrite.
    ASSERT_TRUE(memory.contains(R"("Stk-X":42.0,)"));

    start();
    type("7");
    {
        // While the guard lives, writing the files fails with "File too large"; its destructor
        // lifts the limit before the file checks below.
        const k7q::testing::FileSizeLimit full(100);
        app->Quit();
    }
    // The failed save leaves both earlier files byte for byte.
    EXPECT_EQ(readFile("Settings.txt"), settings);
    EXPECT_EQ(readFile("Memory.txt"), memory);
    // One box names every file that failed, and why.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Saving 'Settings'"));
    EXPECT_TRUE(boxes[0].contains(folder() + "/Settings.txt"));
    EXPECT_TRUE(boxes[0].contains("Error Saving 'Memory'"));
    EXPECT_TRUE(boxes[0].contains(folder() + "/Memory.txt"));
    EXPECT_EQ(boxes[0].count("File too large", Qt::CaseInsensitive), 2) << boxes[0].toStdString();
    // Only the three data files remain in the folder afterwards, so the failed save leaves no
    // other file behind.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), (QStringList{"Memory.txt", "PaperData.txt", "Settings.txt"}));
}

TEST_F(Shell, AQuitBySignalNeverWaitsForAPerson) {
    // The directory in Memory.txt's place makes the save triggered by the signal fail, so the test
    // can see where that failure gets reported.
    QDir().mkpath(folder() + "/Memory.txt");  // a folder in the way: the save fails
    start();
    boxes.clear();
    // Any startup report is dropped first, so boxes counts only what the quit produces.
    app->InstallSignalHandlers();
    QTemporaryFile err;
    ASSERT_TRUE(err.open());
    // stderr is flushed, then descriptor 2 is pointed at a temporary file, so whatever the quit
    // prints can be read back; the original descriptor is restored afterwards.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(err.handle(), 2);
    ::raise(SIGTERM);
    // The quit runs from the event loop after the signal, so the test waits up to 10 seconds for
    // the window to hide.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->window->isVisible(); }, 10000));
    QCoreApplication::processEvents();  // a box put off to the next event would show now
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // No box may appear, even after the extra event pass. The error goes to stderr instead, and
    // Settings is still saved.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(app->window->isVisible());
    err.seek(0);
    const QByteArray said = err.readAll();
    EXPECT_TRUE(said.contains("Error Saving 'Memory'")) << said.toStdString();
    EXPECT_TRUE(said.contains((folder() + "/Memory.txt").toUtf8()));
    EXPECT_TRUE(readFile("Settings.txt").startsWith("{\"ALGM\""));
}

TEST_F(Shell, RefusedFilesAreKeptAsideBeforeTheNextSave) {
    struct Case { const char* file; QByteArray text; bool readPartly; };
    // Each case gives the file, refused text that is either malformed or holds bad values, and
    // whether members before the fault were still applied.
    const Case cases[] = {
        {"Settings.txt", R"({"ALGM":true,"DECS":"5"})", true},
        {"Settings.txt", R"({"ALGM":true,"DECS":1e400})", true},
        {"Memory.txt", R"({"REG-01":5,"REG-02":NaN})", false},
        {"Memory.txt", QByteArray("\xFF\xFE{\0}\0", 6), false},
        {"Memory.txt", R"({"REG-01":5,"Stk-X":"7"})", true},
        {"Memory.txt", R"({"REG-01":5,"Stk)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.text.toStdString());
        QDir(folder()).removeRecursively();
        writeFile(c.file, "old copy");
        // An older .bad copy is already in place, so the case checks that it is replaced by the
        // newly refused text.
        QFile::rename(folder() + "/" + c.file, folder() + "/" + c.file + ".bad");
        writeFile(c.file, c.text);
        start();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(folder() + "/" + c.file + ".bad")) << boxes[0].toStdString();
        EXPECT_EQ(readFile((std::string(c.file) + ".bad").c_str()), c.text);
        // Where reading went partly through, ALGM or register 1 = 5 took effect.
        if (c.readPartly) {
            EXPECT_TRUE(core().Settings.bALG || core().Calc.StoReg[1] == 5);
        }
        // The next save writes a fresh file over the refused one, while the .bad copy keeps the
        // refused text.
        app->Quit();
        EXPECT_NE(readFile(c.file), c.text);
        EXPECT_EQ(readFile((std::string(c.file) + ".bad").c_str()), c.text);
    }
}

TEST_F(Shell, FilesThatAreNoSavedStateAreNotRead) {
    QDir().mkpath(folder());
    // A named pipe at Memory.txt would block a plain read; start() must refuse it without opening
    // it for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder() + "/Memory.txt").constData(), 0600), 0);
    {
        QFile big(folder() + "/Settings.txt");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over 64 MiB, the size the report names as too large.
        ASSERT_TRUE(big.resize(64 * 1024 * 1024 + 1));
    }
    start();  // must not block on the pipe
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Memory.txt"));
    EXPECT_TRUE(boxes[0].contains("not a regular file"));
    EXPECT_TRUE(boxes[0].contains("larger than 64 MiB"));
    // The oversized file is moved aside whole as Settings.txt.bad.
    EXPECT_EQ(QFileInfo(folder() + "/Settings.txt.bad").size(), 64 * 1024 * 1024 + 1);
    EXPECT_TRUE(app->window->isVisible());
}

TEST_F(Shell, EveryQuitRouteSaves) {
    struct Route { const char* name; std::function<void(App&)> quit; };
    // Each route gives a name and a way to quit: three signals, the window's close box, and File >
    // Exit.
    const Route routes[] = {
        {"SIGTERM", [](App&) { ::raise(SIGTERM); }},
        {"SIGINT", [](App&) { ::raise(SIGINT); }},
        {"SIGHUP", [](App&) { ::raise(SIGHUP); }},
        {"close box", [](App& a) { a.window->close(); }},
        {"File > Exit", [](App& a) { a.bar->mFileQuit->trigger(); }},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        // Memory.txt is removed first so the check after quitting sees only this route's save.
        QFile::remove(folder() + "/Memory.txt");
        start();
        // Handlers are installed anew on every App, because each start() makes a new one.
        app->InstallSignalHandlers();
        type("42");
        r.quit(*app);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app->window->isVisible(); }, 10000));
        EXPECT_TRUE(readFile("Memory.txt").contains(R"("Stk-X":42.0,)"));
        EXPECT_FALSE(app->window->isVisible());
    }
    // After the App is destroyed, SIGTERM's disposition must be the default again.
    app.reset();
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);  // handlers are gone with the app
}

TEST_F(Shell, AboutWindow) {
    start();
    app->bar->mFileAbout->trigger();
    // instance() returns the About window that the menu opened, so the test can inspect it.
    WAbout* about = WAbout::instance(nullptr, core().Globals);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->isModal());
    EXPECT_EQ(about->size(), QSize(450, 310));
    EXPECT_EQ(about->lbTitle->text(), "Vantrel-K7Q Corvane v4.0.2");
    EXPECT_EQ(about->windowTitle(), "");
    EXPECT_EQ(about->buClose->geometry(), QRect(350, 275, 80, 25));
    EXPECT_EQ(about->urlHome2->geometry(), QRect(10, 116, 390, 25));
    QStringList opened;
    QList<int> sounds;
    // The hooks replace opening links and playing sounds, so the clicks are only recorded.
    about->openUrl = [&](const QString& u) { opened << u; };
    about->playSound = [&](int i) { sounds << i; };
    QTest::mouseClick(about->urlHome2, Qt::LeftButton);
    QTest::mouseClick(about->MailSupport, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{QString::fromStdString(core().Globals.appWebPage),
                                   QString("mailto:") + WAbout::kSupportMail}));
    // The two clicks record the sounds 0, 1, 0, 1, and the window stays open after them.
    EXPECT_EQ(sounds, (QList<int>{0, 1, 0, 1}));
    EXPECT_TRUE(about->isVisible());
    // Space, Tab and a letter must not close the window.
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Tab, Qt::Key_A}) {
        QTest::keyClick(about, k);
        EXPECT_TRUE(about->isVisible()) << k;
    }
    // Escape, Return and Enter close it as Close does.
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        about->show();
        QTest::keyClick(about, k);
        EXPECT_FALSE(about->isVisible()) << k;
    }
    about->show();
    QTest::mouseClick(about->buClose, Qt::LeftButton);
    // Close deletes the window later; delivering DeferredDelete here finishes that deletion, so
    // the next instance() builds a new window, hidden, which the test deletes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WAbout* again = WAbout::instance(nullptr, core().Globals);
    EXPECT_FALSE(again->isVisible());
    delete again;
}

TEST_F(Shell, OnKeyHidesTheMenusOrQuits) {
    start();
    MainMenuBar* bar = app->bar;
    type("q");  // ON: off
    EXPECT_TRUE(core().Globals.bOFF);
    EXPECT_FALSE(bar->MenuFile->menuAction()->isVisible());
    EXPECT_FALSE(bar->mEditCopy->isEnabled());
    type("q");  // ON: on again
    EXPECT_FALSE(core().Globals.bOFF);
    EXPECT_TRUE(bar->MenuEdit->menuAction()->isVisible());
    EXPECT_TRUE(bar->mEditCopy->isEnabled());
    // Turning off and on again saves nothing, so Memory.txt stays empty.
    EXPECT_TRUE(readFile("Memory.txt").isEmpty());

    // With bOnKeyQuit set, ON quits and saves both files.
    core().Settings.bOnKeyQuit = true;
    type("7q");
    EXPECT_TRUE(readFile("Memory.txt").contains(R"("Stk-X":7.0,)"));
    EXPECT_TRUE(readFile("Settings.txt").contains(R"("ONKEY":true,)"));
}

TEST_F(Shell, EditUndoRunsTheCalculatorsUndo) {
    start();
    type("5\r");
    // Backspace is CLx; undoing it brings back 5, and then Undo turns disabled because there is
    // nothing left to undo.
    typeKey(Qt::Key_Backspace, "\b");  // CLx
    EXPECT_EQ(core().Calc.Stk[1], 0);
    app->EnableMenuItems();
    ASSERT_TRUE(app->bar->mEditUndo->isEnabled());
    app->bar->mEditUndo->trigger();
    EXPECT_EQ(core().Calc.Stk[1], 5);
    app->EnableMenuItems();
    EXPECT_FALSE(app->bar->mEditUndo->isEnabled());
}

namespace {
// Accepts every message box as it opens and notes its text, and whether it
// opened while `inside` was set.
struct BoxCloser {
    // Text of every box accepted, in order.
    QStringList shown;
    // openedInside latches to true once any box appears while inside is set.
    bool inside = false, openedInside = false;
    // A box is looked for every 5 ms, so it is seen only once the event loop is running.
    QTimer timer;
    BoxCloser() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                openedInside = openedInside || inside;
                // done(0) ends the box's modal loop, letting the code that opened it go on.
                box->done(0);
            }
        });
        timer.start();
    }
};
} // namespace

TEST_F(Shell, AKeyFinishedOnFocusOutReportsOnlyAfterTheFocusChange) {
    start();
    // Two keys that raise errors, the second pressed while the first is down.
    send(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t");
    // The second key goes down while the first is still down, so focus-out has two keys to finish.
    send(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d");
    ASSERT_TRUE(core().Globals.bError);
    BoxCloser boxes;
    boxes.inside = true;
    // Focus-out finishes the held keys; no box may open during this call.
    keys()->onFocusOut();  // a menu opening takes the focus
    boxes.inside = false;
    EXPECT_FALSE(boxes.openedInside);
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The report must come later, from the event loop, within about a second, and afterwards the
    // error flag is cleared.
    for (int k = 0; k < 100 && boxes.shown.isEmpty(); ++k) QTest::qWait(10);
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_FALSE(core().Globals.bError);
}

TEST_F(Shell, StartUpReportsWaitForTheEventLoop) {
    struct Case { const char* name; std::function<void(const QString&)> make; };
    // Each case makes PaperData.txt unreadable in a different way: a directory, a named pipe, or a
    // file without read permission.
    const Case cases[] = {
        {"a folder", [](const QString& p) { QDir().mkpath(p); }},
        {"a pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"no read permission",
         [](const QString& p) {
             QFile f(p);
             if (f.open(QIODevice::WriteOnly)) f.write("x\t1\n");
             f.setPermissions(QFileDevice::WriteOwner);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        // Memory.txt gets a wrong-type member, so two files fail and the test can check that they
        // share one report.
        c.make(folder() + "/PaperData.txt");
        writeFile("Memory.txt", R"({"Stk-X":"x"})");
        // The App is built by hand rather than through start(), so the messageBox hook can see
        // whether the window is already visible when the report is shown.
        app.reset();
        app = std::make_unique<App>();
        boxes.clear();
        bool shownBeforeTheWindow = false;
        app->messageBox = [&](const QString& t) {
            shownBeforeTheWindow = shownBeforeTheWindow || !app->window->isVisible();
            boxes << t;
        };
        app->window->screenArea = [this] { return screen; };
        app->Event_Open();
        // Event_Open shows nothing by itself; the report waits for the event loop.
        EXPECT_TRUE(boxes.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_FALSE(shownBeforeTheWindow);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains("Memory.txt"));
        // The euid check skips the permission case for root, who can read the file regardless.
        if (QString(c.name) != "no read permission" || ::geteuid() != 0) {
            EXPECT_TRUE(boxes[0].contains("PaperData.txt")) << boxes[0].toStdString();
        }
        // Read permission is restored so that removeRecursively in the next case can clean up.
        QFile(folder() + "/PaperData.txt").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(Shell, ASignalEndsTheProgramWhileABoxIsOpen) {
    // A directory named PaperData.txt causes a report at start-up, which opens the real modal box.
    QDir().mkpath(folder() + "/PaperData.txt");  // reported at start-up
    app = std::make_unique<App>();
    app->window->screenArea = [this] { return screen; };
    // The real box, so that a modal loop runs when the signal comes.
    bool boxOpen = false;
    app->messageBox = [&](const QString& t) {
        boxOpen = true;
        QMessageBox box(QMessageBox::Information, QString(), t);
        // The box accepts itself after 3 seconds if nothing else ends it.
        QTimer::singleShot(3000, &box, &QMessageBox::accept);  // nobody at the screen
        box.exec();
    };
    app->InstallSignalHandlers();
    app->Event_Open();
    ASSERT_FALSE(app->Quitting());
    // The single-shot timers have this object as their context, so they are cancelled when it goes
    // out of scope.
    QObject timers;  // they end with the test, as in a later one they would end its boxes
    // SIGTERM arrives 200 ms in, while the box's modal loop is running; exit(7) after 5 seconds
    // would mark the signal as ignored.
    QTimer::singleShot(200, &timers, [] { ::raise(SIGTERM); });
    QTimer::singleShot(5000, &timers, [] { QCoreApplication::exit(7); });  // the quit was ignored
    QElapsedTimer clock;
    clock.start();
    // The exit code must be 0 and the run must end before the 3-second self-accept, so it was the
    // signal that ended the program, and Memory was saved.
    EXPECT_EQ(qApp->exec(), 0);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(boxOpen);
    EXPECT_TRUE(app->Quitting());
    EXPECT_TRUE(readFile("Memory.txt").startsWith("{\"TYPE\":\"MEMORY\""));
}

TEST_F(Shell, AHundredThousandSkippedMembersMakeAShortReport) {
    QByteArray text = "{";
    // Each member is "x" where a number is needed, and the keys repeat every 100, so 100000
    // members are refused.
    for (int k = 0; k < 100000; ++k) text += "\"REG-" + QByteArray::number(k % 100) + "\":\"x\",";
    text += "\"Stk-X\":5}";
    writeFile("Memory.txt", text);
    start();
    ASSERT_EQ(boxes.size(), 1);
    // The report stays under 20 lines, ends with a count of what it leaves out, and the valid
    // Stk-X at the end is still read.
    EXPECT_LT(boxes[0].count('\n'), 20) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("\u2026 and 100085 more.")));
    EXPECT_EQ(core().Calc.Stk[1], 5);
}

TEST_F(Shell, SavedFilesReplaceALinkToAPipeAndWriteThroughALinkToAFile) {
    start();
    QTemporaryDir elsewhere;
    const QString pipe = elsewhere.path() + "/pipe";
    // The pipe and the damaged file sit outside the data folder, and the data files are symlinks
    // to them.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString kept = elsewhere.path() + "/kept.txt";
    {
        QFile damaged(kept);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{damaged");
    }
    // Memory.txt links to a pipe, Settings.txt to a damaged file, and Settings.txt.bad to the
    // pipe.
    ASSERT_TRUE(QFile::link(pipe, folder() + "/Memory.txt"));
    ASSERT_TRUE(QFile::link(kept, folder() + "/Settings.txt"));
    ASSERT_TRUE(QFile::link(pipe, folder() + "/Settings.txt.bad"));
    start();  // the pipe is refused, not read; the damaged file is kept aside
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Settings.txt.bad")) << boxes[0].toStdString();
    // Keeping the damaged settings aside replaces the .bad link with a regular file rather than
    // writing into the pipe.
    EXPECT_FALSE(QFileInfo(folder() + "/Settings.txt.bad").isSymLink());
    EXPECT_TRUE(QFileInfo(folder() + "/Settings.txt.bad").isFile());
    type("42");
    app->Quit();
    // The save adds no report.
    EXPECT_EQ(boxes.size(), 1);
    // Saving replaces the link to the pipe with a regular file and leaves the pipe itself a FIFO.
    EXPECT_FALSE(QFileInfo(folder() + "/Memory.txt").isSymLink());
    EXPECT_TRUE(readFile("Memory.txt").contains(R"("Stk-X":42.0,)"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The link to a regular file is kept, and the save writes through it, so the target file gets
    // the new settings.
    EXPECT_TRUE(QFileInfo(folder() + "/Settings.txt").isSymLink());
    QFile k(kept);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_TRUE(k.readAll().startsWith("{\"ALGM\""));
}

TEST_F(Shell, AFolderThatCannotBeCreatedIsReportedOnceAtQuit) {
    // The data folder's place is taken by a file.
    QFile blocker(home->path() + "/VantrelSoftware");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("could not be created"));
    boxes.clear();
    app->Quit();
    // At quit, one report names both files and the folder, and it does not say the files were left
    // unchanged.
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n---\n").toStdString();
    EXPECT_TRUE(boxes[0].startsWith("Error Saving 'Settings' and 'Memory'"));
    EXPECT_TRUE(boxes[0].contains(folder()));
    EXPECT_FALSE(boxes[0].contains("unchanged"));
}

TEST_F(Shell, AReportBoxFitsTheScreenAndKeepsOkInReach) {
    EnsureQApp();
    // Uses the primary screen's available area directly, not the fixture's screen, because
    // ReportBox is built without an App.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case { const char* name; QString text; };
    const Case cases[] = {
        {"short", "The file \"Memory.txt\" could not be read in full."},
        {"tall", QString("A line of a long report.\n").repeated(400)},
        {"wide", QString("x").repeated(20000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gives a name and a report text: one short line, 400 lines, or a single
        // 20000-character line.
        std::unique_ptr<QDialog> box(App::ReportBox(nullptr, c.text));
        box->show();
        QCoreApplication::processEvents();
        EXPECT_LE(box->width(), room.width());
        EXPECT_LE(box->height(), room.height());
        auto* ok = box->findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "Ok");
        // The Ok button's rectangle, mapped into the box, must lie entirely inside the box, so it
        // can be reached even for the tall and wide texts.
        EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box.get(), QPoint(0, 0)), ok->size())));
        // A short text keeps the box small, under 300 pixels high.
        if (QString(c.name) == "short") {
            EXPECT_LT(box->height(), 300);
        }
        box->close();
    }
}
