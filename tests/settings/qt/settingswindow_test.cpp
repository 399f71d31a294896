/*
 * Qt tests of the settings dialog over a live face whose outside records sounds, speech and error
 * boxes. The dialog opens modal and fixed-size and shows the current settings silently. On a short
 * screen its form scrolls while Close and Defaults stay below it, and Tab walks the popups,
 * buttons and key-equivalence fields in form order. Choices apply at once and show on the face,
 * closing keeps them, and Defaults resets silently. Key fields bind only after a click and refuse
 * some keys through boxes over the dialog. The Opening fixture drives a full App to open the
 * dialog from its menu and keys.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "face/qt/FaceTestSupport.h"
#include "settings/qt/KeyEquivContainer.h"
#include "settings/qt/SettingsWindow.h"
#include "shell/qt/App.h"
#include "shell/qt/MainMenuBar.h"
#include "shell/qt/MainWindow.h"

namespace {

namespace SC = k7q::SettingsChoices;

// Dispatches pending DeferredDelete events, so a dialog that closed itself is destroyed before a
// test checks that Existing() is null.
void ProcessDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The dialog over a face whose outside records sounds, speech and error boxes.
struct Dialog : facetest::FaceTest {
    // Last dialog opened; TearDown deletes through Existing() instead, since a test may already
    // have closed and destroyed this one.
    SettingsWindow* dlg = nullptr;
    QStringList plainBoxes;

    void open() {
        // Show either creates the dialog or returns the open one; the editor's box is then swapped
        // for a recorder, and events are processed so showing finishes before checks.
        dlg = SettingsWindow::Show(*core);
        dlg->kbdEquiv()->messageBox = [this](const QString& t) { plainBoxes << t; };
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // A dialog still open is deleted before the face is torn down; when the test already
        // closed it, Existing() is null and the delete does nothing.
        delete SettingsWindow::Existing();
        facetest::FaceTest::TearDown();
    }
    QComboBox* pp(SC::Popup p) { return dlg->popup(p); }
    KeyEquivField* field(int i) { return dlg->kbdEquiv()->efT(i); }
    QString shown(SC::Popup p) { return pp(p)->currentText(); }
    // The user picks an item with the keyboard: arrow keys on the closed popup.
    void choose(SC::Popup p, int index) {
        while (pp(p)->currentIndex() < index) QTest::keyClick(pp(p), Qt::Key_Down);
        while (pp(p)->currentIndex() > index) QTest::keyClick(pp(p), Qt::Key_Up);
    }
    // Face key that PC key code is bound to in the core's table, or -1 when unbound.
    int tableAt(int code) {
        const auto& t = core->Settings.keyAsciiEquiv;
        auto it = t.find(code);
        return it == t.end() ? -1 : it->second;
    }
};

TEST_F(Dialog, OpensSilentlyShowingTheSettings) {
    // Values are set before opening: nDecs 5 shows "5", iEffVol 55 shows item "5", iDspBrth 0
    // selects no item, and fixMode "odd" is shown and stored as "FIX", while iEffVol stays 55
    // because filling a popup does not apply it.
    auto& s = core->Settings;
    s.bSpeak = true;
    s.nDecs = 5;
    s.iEffVol = 55;
    s.iDspBrth = 0;
    s.fixMode = "odd";
    open();
    EXPECT_TRUE(out->sounds.empty());
    EXPECT_TRUE(out->spoken.empty());
    for (int p = 0; p < SC::kPopups; ++p) EXPECT_TRUE(pp(SC::Popup(p))->isEnabled()) << p;
    EXPECT_EQ(shown(SC::ppNdecs), "5");
    EXPECT_EQ(shown(SC::ppEffVol), "5");
    EXPECT_EQ(pp(SC::ppDspBrght)->currentIndex(), -1);
    EXPECT_EQ(shown(SC::ppNumFormat), "FIX");
    EXPECT_EQ(s.fixMode, "FIX");
    EXPECT_EQ(shown(SC::ppSpoken), "ON");
    EXPECT_EQ(s.iEffVol, 55);
    EXPECT_EQ(field(30)->text(), QString::fromUtf8("\u2B90"));
    EXPECT_EQ(field(28)->text(), "TAB");
    EXPECT_EQ(dlg->windowTitle(), "Calculator Settings");
    EXPECT_TRUE(dlg->isModal());
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
}

TEST_F(Dialog, TheFormAsDesigned) {
    open();
    const double k = dlg->scale();
    // The form is designed at 640 x 690 and scaled by the dialog's factor k with rounding; at k =
    // 1.5 it would be 960 x 1035.
    EXPECT_EQ(dlg->size(), QSize(qRound(640 * k), qRound(690 * k)));
    EXPECT_EQ(dlg->findChild<QGroupBox*>("gKeyboard")->title(), "Keyboard Shortcuts");
    EXPECT_EQ(dlg->label(SC::ppClx)->text(), "CLX Key Function ");
    EXPECT_EQ(dlg->label(SC::ppOnKey)->text(), "ON Key Function ");
    EXPECT_EQ(dlg->label(SC::ppClkSound)->toolTip(), "Key click feedback sound ON or OFF");
    EXPECT_EQ(pp(SC::ppHighLight)->toolTip(), "Enable \"f\" and \"g\" functions highlight");
    EXPECT_EQ(dlg->buOk()->text(), "Close");
    EXPECT_TRUE(dlg->buOk()->isDefault());
    // Because Defaults is not auto-default, Return while it has focus goes to the default Close
    // button, which ReturnCloses relies on.
    EXPECT_FALSE(dlg->buDefault()->autoDefault());
    EXPECT_EQ(dlg->kbdEquiv()->ClrClear()->toolTip(), "Clears the selected key equivalence");
    EXPECT_EQ(dlg->kbdEquiv()->size(), QSize(qRound(600 * k), qRound(280 * k)));
    // Exact rectangles are checked only at scale 1: field 11 sits at the grid's first column and
    // row, and field 30 at (306, 210), both 46 x 20.
    if (k == 1.0) {
        EXPECT_EQ(field(11)->geometry(), QRect(12, 37, 46, 20));
        EXPECT_EQ(field(30)->geometry(), QRect(306, 210, 46, 20));
    }
    // Every popup and label lies inside its group box.
    for (int p = 0; p < SC::kPopups; ++p) {
        QWidget* box = pp(SC::Popup(p))->parentWidget();
        EXPECT_TRUE(box->rect().contains(pp(SC::Popup(p))->geometry())) << p;
        EXPECT_TRUE(box->rect().contains(dlg->label(SC::Popup(p))->geometry())) << p;
    }
}

TEST(SettingsFit, TheDialogStaysInsideTheArea) {
    facetest::EnsureApp();
    // Width that a vertical scroll bar takes in the current style, added to the form's width when
    // the form must scroll.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize form(640, 690);
    const QMargins frame(1, 20, 1, 1);
    struct Case {
        QRect area;
        QSize size;
    };
    // The frame adds 2 to the width and 21 to the height. So 642 x 711 holds 640 x 690 exactly; in
    // 1024 x 600 the height becomes 600 - 21 = 579 and the width gains the bar; in 500 x 400 the
    // size is 498 x 379.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, form},                        // room to spare
        {{0, 0, 642, 711}, form},                          // just room
        {{0, 0, 1024, 600}, {640 + bar, 600 - 21}},       // short: the form scrolls beside a bar
        {{0, 0, 960, 540}, {640 + bar, 540 - 21}},        // 1920 x 1080 at 200 %
        {{0, 0, 500, 400}, {500 - 2, 400 - 21}},          // narrow as well
        {{100, 50, 1024, 600}, {640 + bar, 600 - 21}},    // the area's place does not matter
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsWindow::FitSize(form, c.area, frame), c.size) << c.area.width() << "x" << c.area.height();
}

TEST_F(Dialog, OnAShortScreenTheFormScrollsAndTheButtonsStay) {
    open();
    const QRect area(0, 0, 760, 560);  // within the test screen, or the dialog fits itself to that
    const QMargins frame(1, 20, 1, 1);
    // 760 x 560 is shorter than 690 + 21 = 711, so fitTo must shrink the dialog and let the form
    // scroll.
    dlg->fitTo(area, frame);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(QRect(dlg->pos(), dlg->size().grownBy(frame))));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    // Defaults and Close lie wholly inside the dialog, below the scrolling form.
    for (QPushButton* bu : {dlg->buOk(), dlg->buDefault()}) {
        EXPECT_TRUE(dlg->rect().contains(bu->geometry())) << bu->text().toStdString();
        // Each button starts at or below the scroll area's bottom, so scrolling never covers it.
        EXPECT_GE(bu->geometry().top(), dlg->scrollArea()->geometry().bottom()) << bu->text().toStdString();
        EXPECT_TRUE(bu->isVisible());
    }
    QScrollBar* down = dlg->scrollArea()->verticalScrollBar();
    EXPECT_TRUE(down->isVisible());
    EXPECT_EQ(down->value(), 0);
    // Tab to a field low in the form scrolls it into view.
    dlg->activateWindow();
    // The window is activated so that focus moves take effect; Tab from Defaults must land on
    // field 30, the editor's first in the chain, and reaching it must scroll the form until the
    // field shows whole.
    dlg->buDefault()->setFocus();
    QTest::keyClick(dlg->buDefault(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field(30));
    EXPECT_GT(down->value(), 0);
    const QRect seen = dlg->scrollArea()->viewport()->rect();
    EXPECT_TRUE(seen.contains(QRect(field(30)->mapTo(dlg->scrollArea()->viewport(), QPoint(0, 0)), field(30)->size())));
    // Close still closes.
    dlg->buOk()->click();
    ProcessDeletes();
    EXPECT_EQ(SettingsWindow::Existing(), nullptr);
}

TEST_F(Dialog, TabOrderFollowsTheForm) {
    open();
    const QList<QWidget*> chain = dlg->tabChain();
    // 14 popups, Close and Defaults, 40 editor widgets (39 fields and Clear Key), then the 2
    // popups after the editor.
    ASSERT_EQ(chain.size(), 14 + 2 + 40 + 2);
    EXPECT_EQ(chain[0], pp(SC::ppNumFormat));
    EXPECT_EQ(chain[10], pp(SC::ppClx));
    EXPECT_EQ(chain[14], dlg->buOk());
    // The editor's part of the chain starts at field 30, then Clear Key, then field 28, not at
    // field 0.
    EXPECT_EQ(chain[16], field(30));
    EXPECT_EQ(chain[17], dlg->kbdEquiv()->ClrClear());
    EXPECT_EQ(chain[18], field(28));
    EXPECT_EQ(chain.last(), pp(SC::ppHighLight));
    // Tab walks the popups and buttons as listed, into the editor.
    dlg->activateWindow();
    chain[0]->setFocus();
    for (int i = 1; i <= 16; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), chain[i]) << i;
    }
    EXPECT_EQ(dlg->kbdEquiv()->model.keyIdx, 30);  // reached from the keyboard: selected
    // Ctrl+Tab leaves a field; the last field leads on to the Interface group.
    QTest::keyClick(field(30), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg->kbdEquiv()->ClrClear());
    // Ctrl+Tab from field 38, the editor's last, leaves for the brightness popup, the first widget
    // after the editor.
    field(38)->setFocus();
    QTest::keyClick(field(38), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), pp(SC::ppDspBrght));
}

TEST_F(Dialog, ChoicesApplyAtOnceAndShowOnTheFace) {
    open();
    core->Settings.bSpeak = true;  // as if chosen earlier
    const int lcd10 = face->display()->width();
    // Decimals item 4 stores 4, redraws the line as " 0.0000 " and, with speech on, speaks the
    // change.
    choose(SC::ppNdecs, 4);
    EXPECT_EQ(core->Settings.nDecs, 4);
    EXPECT_EQ(core->Calc.dspLine.substr(0, 8), " 0.0000 ");
    EXPECT_EQ(out->spoken.back(), "Number of decimals set to 4");
    // Digits item 6 is 16, the items running from 10, so the display widens and its picture takes
    // the width for 16 cells.
    choose(SC::ppNdigits, 6);
    EXPECT_EQ(core->Settings.nDigits, 16);
    EXPECT_GT(face->display()->width(), lcd10);  // the bezel re-laid for 16 cells
    EXPECT_EQ(face->displayPicture().width(), k7q::Lcd::PictureWidth(16));
    choose(SC::ppDspBrght, 0);
    EXPECT_EQ(core->Globals.colorDsp, (k7q::Rgb{116, 127, 100}));
    choose(SC::ppDates, 2);
    EXPECT_EQ(face->annunciator(k7q::FaceLayout::MDY)->text(), "Y.MD");
    // Effects volume stores ten per item, item 3 giving 30, and sound 4 is played.
    choose(SC::ppEffVol, 3);
    EXPECT_EQ(core->Settings.iEffVol, 30);
    EXPECT_EQ(out->sounds.back(), 4);
    // Closing keeps every choice.
    dlg->buOk()->click();
    ProcessDeletes();
    EXPECT_EQ(SettingsWindow::Existing(), nullptr);
    EXPECT_EQ(core->Settings.nDecs, 4);
    EXPECT_EQ(core->Settings.iDspBrth, 1);
}

TEST_F(Dialog, TheClxChoiceChangesTheKeyPictures) {
    open();
    // Code 35 is mapped through IndexOf to its face key; choosing CLX item 0 sets bDelDigit and
    // redraws that key, so its centre changes from sheet colour KxCxN to KxDxN.
    QWidget* clx = face->key(k7q::CalcContainer::IndexOf(35));
    auto centre = [&] { return CentreOf(clx); };
    EXPECT_EQ(centre(), facetest::SheetColour("KxCxN"));
    choose(SC::ppClx, 0);
    EXPECT_TRUE(core->Settings.bDelDigit);
    EXPECT_EQ(centre(), facetest::SheetColour("KxDxN"));
}

TEST_F(Dialog, EscapeClosesAndNeverResets) {
    open();
    choose(SC::ppNdecs, 6);
    // Escape in the popup closes the dialog, and the 6 decimals applied before remain.
    QTest::keyClick(pp(SC::ppNdecs), Qt::Key_Escape);
    ProcessDeletes();
    EXPECT_EQ(SettingsWindow::Existing(), nullptr);
    EXPECT_EQ(core->Settings.nDecs, 6);
}

TEST_F(Dialog, ReturnCloses) {
    open();
    dlg->buDefault()->setFocus();
    QTest::keyClick(dlg->buDefault(), Qt::Key_Return);
    ProcessDeletes();
    EXPECT_EQ(SettingsWindow::Existing(), nullptr);
}

TEST_F(Dialog, OneDialogAtATimeEachOpeningFresh) {
    open();
    SettingsWindow* first = dlg;
    EXPECT_EQ(SettingsWindow::Show(*core), first);
    dlg->close();
    ProcessDeletes();
    core->Settings.nDecs = 8;  // changed while closed
    // A new dialog reads the settings afresh, so the 8 set while no dialog was open is shown.
    open();
    EXPECT_EQ(shown(SC::ppNdecs), "8");
}

TEST_F(Dialog, DefaultsResetsAndShowsTheDefaultsSilently) {
    auto& s = core->Settings;
    s.bSpeak = true;
    s.nDecs = 7;
    s.keyAsciiEquiv = {{'k', 7}};
    open();
    EXPECT_EQ(field(7)->text(), "k");
    // Defaults refills the popups and fields without sound or speech: face key 7 gets "7" back
    // from "k", the face tooltips follow, and the dialog stays open.
    dlg->buDefault()->click();
    EXPECT_TRUE(out->sounds.empty());
    EXPECT_TRUE(out->spoken.empty());
    EXPECT_EQ(shown(SC::ppNdecs), "2");
    EXPECT_EQ(shown(SC::ppSpoken), "OFF");
    EXPECT_EQ(field(7)->text(), "7");
    EXPECT_EQ(face->key(7)->toolTip(), "7");
    EXPECT_EQ(face->key(28)->toolTip(), "TAB");
    EXPECT_NE(SettingsWindow::Existing(), nullptr);
}

TEST_F(Dialog, ClickingAFieldFramesIt) {
    open();
    KeyEquivContainer* ed = dlg->kbdEquiv();
    EXPECT_TRUE(ed->keySelect()->isHidden());
    QTest::mouseClick(field(12), Qt::LeftButton);
    EXPECT_EQ(ed->model.keyIdx, 12);
    EXPECT_TRUE(ed->keySelect()->isVisible());
    // The frame's margin is twice the scale and at least 2 pixels: 3 at scale 1.5, 2 at scale 1.
    const int m = std::max(2, qRound(2 * dlg->scale()));
    EXPECT_EQ(ed->keySelect()->geometry(), field(12)->geometry().adjusted(-m, -m, m, m));
    EXPECT_EQ(QApplication::focusWidget(), field(12));
    QTest::mouseClick(field(20), Qt::LeftButton);
    EXPECT_EQ(ed->model.keyIdx, 20);
    EXPECT_EQ(ed->keySelect()->geometry().center(), field(20)->geometry().center());
    // The frame lies under the field: the field's own pixels show its text colour.
    EXPECT_EQ(ed->grab().toImage().pixelColor(field(20)->geometry().center() + QPoint(20, 0)),
              QColor(255, 255, 169));
}

TEST_F(Dialog, TypingInAFieldBindsThatKey) {
    open();
    QTest::mouseClick(field(5), Qt::LeftButton);
    QTest::keyClick(field(5), Qt::Key_K, Qt::NoModifier);
    // Plain K types 'k', which binds to face key 5, unbinds '5' and sets key 5's tooltip.
    EXPECT_EQ(field(5)->text(), "k");
    EXPECT_EQ(tableAt('k'), 5);
    EXPECT_EQ(tableAt('5'), -1);
    EXPECT_EQ(face->key(5)->toolTip(), "k");

    // A Shift chord binds the shifted character once; the Shift key alone binds nothing.
    QTest::mouseClick(field(5), Qt::LeftButton);
    // The Shift press alone must not use up the field's one key per click, or the '%' chord after
    // it would bind nothing.
    QTest::keyPress(field(5), Qt::Key_Shift);
    QTest::keyClick(field(5), Qt::Key_Percent, Qt::ShiftModifier);
    QTest::keyRelease(field(5), Qt::Key_Shift);
    EXPECT_EQ(field(5)->text(), "%");
    EXPECT_EQ(field(22)->text(), "");  // % left the % key
    EXPECT_EQ(tableAt('%'), 5);
    EXPECT_EQ(tableAt('k'), -1);

    // In a clicked field Return, Escape, Tab and Backspace are keys to bind;
    // the dialog stays open.
    const std::pair<int, Qt::Key> keys[] = {
        {3, Qt::Key_Return}, {4, Qt::Key_Escape}, {6, Qt::Key_Tab}, {9, Qt::Key_Backspace}};
    // Each field is clicked first because a field takes one key per click; keys that would
    // otherwise close the dialog or move focus are bound instead.
    for (const auto& [i, key] : keys) {
        QTest::mouseClick(field(i), Qt::LeftButton);
        QTest::keyClick(field(i), key);
    }
    EXPECT_EQ(field(3)->text(), QString::fromUtf8("\u2B90"));
    EXPECT_EQ(field(4)->text(), "ESC");
    EXPECT_EQ(field(6)->text(), "TAB");
    EXPECT_EQ(field(9)->text(), QString::fromUtf8("\u2190"));
    // Return left field 30 and Tab left face key 28, so both now show nothing.
    EXPECT_EQ(field(30)->text(), "");
    EXPECT_EQ(face->key(28)->toolTip(), "");
    EXPECT_TRUE(SettingsWindow::Existing() && SettingsWindow::Existing()->isVisible());
    EXPECT_EQ(tableAt(27), 4);
}

// Moving through the dialog with the keyboard binds nothing: Tab into
// ENTER's field and on, Shift+Tab back, Escape to leave.
TEST_F(Dialog, TabAndEscapeMoveWithoutBinding) {
    open();
    const auto before = core->Settings.keyAsciiEquiv;
    KeyEquivContainer* ed = dlg->kbdEquiv();
    const QString idle = ed->hint()->text();
    EXPECT_TRUE(idle.contains("Click a field")) << idle.toStdString();
    EXPECT_TRUE(idle.contains("Shift+Tab")) << idle.toStdString();
    dlg->activateWindow();
    dlg->buDefault()->setFocus();
    // Tab from Defaults enters field 30, then goes on to Clear Key and field 28, and Shift+Tab
    // retraces these steps; none of the moves binds a key.
    QTest::keyClick(dlg->buDefault(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field(30));
    QTest::keyClick(field(30), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ed->ClrClear());
    QTest::keyClick(ed->ClrClear(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), field(28));
    QTest::keyClick(field(28), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), ed->ClrClear());
    QTest::keyClick(ed->ClrClear(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), field(30));
    QTest::keyClick(field(30), Qt::Key_K);  // not chosen: typing binds nothing
    EXPECT_EQ(core->Settings.keyAsciiEquiv, before);
    EXPECT_EQ(ed->hint()->text(), idle);

    // A click chooses a field; Shift+Tab leaves it unchanged.
    QTest::mouseClick(field(30), Qt::LeftButton);
    EXPECT_NE(ed->hint()->text(), idle);
    // Shift+Tab from a chosen field goes back to Defaults without binding Backtab, unchooses the
    // field and restores the idle hint.
    QTest::keyClick(field(30), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg->buDefault());
    EXPECT_EQ(ed->hint()->text(), idle);
    // After a binding the field takes no further key: Escape closes the dialog.
    QTest::mouseClick(field(5), Qt::LeftButton);
    QTest::keyClick(field(5), Qt::Key_K);
    // The field's one key was K, so Escape reaches the dialog and closes it.
    QTest::keyClick(field(5), Qt::Key_Escape);
    ProcessDeletes();
    EXPECT_EQ(SettingsWindow::Existing(), nullptr);
    EXPECT_EQ(tableAt('k'), 5);
    // Escape stayed unbound, and Tab and Return keep their default face keys 28 and 30.
    EXPECT_EQ(tableAt(27), -1);
    EXPECT_EQ(tableAt(9), 28);
    EXPECT_EQ(tableAt(13), 30);
}

TEST_F(Dialog, CapsLockDoesNotChangeTheBoundLetter) {
    open();
    QTest::mouseClick(field(5), Qt::LeftButton);
    // The events are built by hand so that their text disagrees with key and modifiers: Caps Lock
    // gives "K" without Shift, and Caps Lock with Shift gives "k". The binding follows the Shift
    // modifier, not the text.
    QKeyEvent capsK(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "K");
    QApplication::sendEvent(field(5), &capsK);
    EXPECT_EQ(tableAt('k'), 5);
    QTest::mouseClick(field(6), Qt::LeftButton);
    QKeyEvent shiftK(QEvent::KeyPress, Qt::Key_K, Qt::ShiftModifier, "k");  // Caps Lock and Shift
    QApplication::sendEvent(field(6), &shiftK);
    EXPECT_EQ(tableAt('K'), 6);
}

TEST_F(Dialog, KeysThatCannotBeBound) {
    open();
    const auto before = core->Settings.keyAsciiEquiv;
    QTest::mouseClick(field(5), Qt::LeftButton);
    QTest::keyClick(field(5), Qt::Key_Space);
    ASSERT_EQ(out->errors.size(), 1u);
    EXPECT_EQ(out->errors[0].first, "The Space Key is not allowed.");
    QTest::keyClick(field(5), Qt::Key_Eacute, Qt::NoModifier);  // é: no label
    QTest::keyClick(field(5), Qt::Key_Left);                     // no character
    QTest::keyClick(field(5), Qt::Key_K, Qt::ControlModifier);   // a chord
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m", true);
    QApplication::sendEvent(field(5), &repeat);
    // Only one plain box appears among é, Left, Ctrl+K and the repeat, so the other three are
    // refused without a box.
    EXPECT_EQ(plainBoxes, QStringList{"Key not allowed "});
    EXPECT_EQ(core->Settings.keyAsciiEquiv, before);
    EXPECT_EQ(field(5)->text(), "5");
}

// Both refusals open their box centred on the dialog, not on the calculator.
TEST_F(Dialog, RefusalBoxesOpenOverTheDialog) {
    // With real boxes, each refusal opens a modal box: the error report's for Space and the
    // editor's for é.
    out->realBoxes = true;
    face->move(0, 0);
    dlg = SettingsWindow::Show(*core);  // with the editor's own "Key not allowed " box
    QCoreApplication::processEvents();
    // Shifting the dialog by (150, 40) would give a large offset to any box centred on the
    // calculator instead.
    dlg->move(dlg->x() + 150, dlg->y() + 40);
    QList<QPoint> offsets;
    QList<QWidget*> owners;
    // Each modal box runs its own event loop, so a zero timer set before the key click fires
    // inside it, records the box's parent and centre offset, then closes the box so the click
    // returns.
    auto answer = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_TRUE(box && box != dlg);
            owners << box->parentWidget();
            offsets << box->frameGeometry().center() - dlg->frameGeometry().center();
            box->close();
        });
    };
    QTest::mouseClick(field(5), Qt::LeftButton);
    answer();
    QTest::keyClick(field(5), Qt::Key_Space);
    answer();
    QTest::keyClick(field(5), Qt::Key_Eacute, Qt::NoModifier);
    ASSERT_EQ(owners.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(owners[i], dlg) << i;
        // Up to 4 pixels of offset is allowed for rounding in centring.
        EXPECT_LE(offsets[i].manhattanLength(), 4) << i << ": " << offsets[i].x() << ", " << offsets[i].y();
    }
}

TEST_F(Dialog, ClearKeyUnbindsTheSelectedField) {
    open();
    dlg->kbdEquiv()->ClrClear()->click();  // nothing selected: nothing happens
    EXPECT_EQ(core->Settings.keyAsciiEquiv.size(), 39u);
    QTest::mouseClick(field(20), Qt::LeftButton);
    // With field 20 selected by the click, Clear Key empties it, drops 't' from the table and
    // clears face key 20's tooltip.
    dlg->kbdEquiv()->ClrClear()->click();
    EXPECT_EQ(field(20)->text(), "");
    EXPECT_EQ(tableAt('t'), -1);
    EXPECT_EQ(face->key(20)->toolTip(), "");
}

// The shell opens the dialog from File > Settings... and from g ON.
struct Opening : ::testing::Test {
    // Empty temporary directory set as XDG_DATA_HOME before the App is made, so its data paths
    // resolve there.
    QTemporaryDir home;
    std::unique_ptr<App> app;
    void SetUp() override {
        facetest::EnsureApp();
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        app = std::make_unique<App>();
        app->messageBox = [](const QString&) {};
        app->Event_Open();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        delete SettingsWindow::Existing();
        app.reset();
    }
    // Presses and releases the face key for a calculator key code, as a click on it would.
    void press(int code) {
        const int i = k7q::CalcContainer::IndexOf(code);
        app->core.Face.kbdDown(i);
        app->core.Face.kbdUp(i);
    }
};

TEST_F(Opening, FileSettingsEndsTheEntryAndOpensTheDialog) {
    // Pressing 5 starts a number entry; opening settings from the enabled menu item must end it.
    press(5);
    app->EnableMenuItems();
    ASSERT_TRUE(app->bar->mFileSettings->isEnabled());
    app->bar->mFileSettings->trigger();
    ASSERT_NE(SettingsWindow::Existing(), nullptr);
    EXPECT_TRUE(SettingsWindow::Existing()->isVisible());
    EXPECT_FALSE(app->core.Calc.bEdit);
}

TEST_F(Opening, GOnOpensTheDialogWithNoKeyLeftDown) {
    // After press(43), the key-down on code 41 opens the dialog at once; the key must not be left
    // down and no pending function may stay in LastFn.
    press(43);
    const int on = k7q::CalcContainer::IndexOf(41);
    app->core.Face.kbdDown(on);
    ASSERT_NE(SettingsWindow::Existing(), nullptr);
    EXPECT_TRUE(SettingsWindow::Existing()->isVisible());
    EXPECT_FALSE(app->core.Face.down[on]);
    EXPECT_TRUE(app->core.Calc.LastFn.empty());
}

TEST_F(Opening, SettingsIsDisabledWhileTheCalculatorIsOff) {
    // After press(41) the menu item is disabled, and calling its action directly also opens
    // nothing.
    press(41);
    app->EnableMenuItems();
    EXPECT_FALSE(app->bar->mFileSettings->isEnabled());
    app->_mFileSettings_Action();
    EXPECT_EQ(SettingsWindow::Existing(), nullptr);
}

}  // namespace
