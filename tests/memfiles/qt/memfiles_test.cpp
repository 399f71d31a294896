/*
 * Tests the memory-file dialogs: the selection dialog that writes the ticked parts of the
 * calculator's memory to a file, the open path that loads a file back, and the File menu items
 * that reach both in the running window. The fixture replaces File_Actions' static open and save
 * choosers with lambdas that answer from its fields and record each question, and TearDown puts
 * the real ones back, so no modal file chooser blocks a test. The dialog is deleted later, so
 * tests flush posted DeferredDelete events and then check a QPointer to see whether it closed.
 * Errors show up in `out.calls`, and message-box texts are collected in `messages`.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "common/CoreFixture.h"
#include "common/FileFixture.h"
#include "face/qt/FaceTestSupport.h"
#include "memfiles/MemoryFile.h"
#include "memfiles/qt/File_Actions.h"
#include "memfiles/qt/WFileData.h"
#include "shell/qt/App.h"
#include "shell/qt/MainMenuBar.h"
#include "shell/qt/MainWindow.h"

namespace MF = k7q::MemoryFile;

namespace {

// Every flag is false, so a copy with one flag set asks for a single section; an empty `{}`
// behaves differently and opens with all boxes ticked.
constexpr MF::Sections kNone{false, false, false, false, false};

// The dialogs over a core whose outside records: file choices are answered
// from `openAnswer` and `saveAnswer`, and the questions are counted.
struct MemDialogs : k7q::testing::CoreFixture {
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    QString openAnswer, saveAnswer;
    // The suggested file name handed to each save chooser call, in call order.
    QStringList saveOffers;
    // How many times the open chooser was called.
    int openAsked = 0;
    // The texts the dialog would have shown in a message box.
    QStringList messages;

    // The real choosers, put back after every test.
    const std::function<QString(QWidget*)> realOpen = File_Actions::chooseOpenFile;
    const std::function<QString(QWidget*, const QString&)> realSave = File_Actions::chooseSaveFile;

    // The application must exist before CoreFixture::SetUp and before any QWidget is created,
    // because Qt widgets need a QApplication.
    void SetUp() override {
        facetest::EnsureApp();
        CoreFixture::SetUp();
        window = std::make_unique<QWidget>();
        File_Actions::chooseOpenFile = [this](QWidget*) {
            ++openAsked;
            return openAnswer;
        };
        File_Actions::chooseSaveFile = [this](QWidget*, const QString& name) {
            saveOffers << name;
            return saveAnswer;
        };
    }
    // Resetting the window first destroys any dialog parented to it. The choosers are then
    // restored so that later tests, including those that use the real choosers, do not call
    // lambdas that capture a dead fixture.
    void TearDown() override {
        window.reset();
        File_Actions::chooseOpenFile = realOpen;
        File_Actions::chooseSaveFile = realSave;
    }
    QString path(const char* name) const { return dir.filePath(name); }
    QByteArray read(const char* name) const {
        QFile f(path(name));
        // A file that cannot be opened reads as an empty array, so a missing file compares equal
        // to "".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const char* name, const QByteArray& text) {
        QFile f(path(name));
        // A fatal assertion inside a void helper only leaves the helper, not the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    WFileData* open(const MF::Sections& ticked) {
        WFileData* d = WFileData::Open(window.get(), core, ticked);
        // Replaced on every opening, so the texts are captured instead of showing a modal box.
        d->messageBox = [this](const QString& t) { messages << t; };
        return d;
    }
    // True once the dialog has closed and been destroyed.
    static bool Gone(QPointer<WFileData> d) {
        // The closed dialog was only scheduled for deletion; without this flush the QPointer would
        // stay set and a closed dialog would still look alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.isNull();
    }
};

}  // namespace

TEST_F(MemDialogs, SelectionDialogFollowsItsDesign) {
    // Unlike kNone, a default Sections opens with every box ticked, as the loop below checks.
    WFileData* d = open({});
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowTitle(), "Untitled");
    EXPECT_EQ(d->size(), QSize(200, 270));
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    EXPECT_EQ(d->lblTitle->text(), "Select the data to Save");
    EXPECT_EQ(d->lblTitle->geometry(), QRect(0, 0, 200, 30));
    EXPECT_EQ(d->lblTitle->font().pixelSize(), 16);
    const struct {
        QCheckBox* box;
        const char* caption;
        int top;
    } boxes[] = {{d->cbStk, "Stack Registers", 40},
                 {d->cbFin, "Financial Registers", 70},
                 {d->cbRegs, "Storage Registers", 100},
                 {d->cbPrgm, "Program Memory", 140},
                 {d->cbPref, "Settings Data", 180}};
    for (const auto& b : boxes) {
        EXPECT_EQ(b.box->text(), b.caption);
        EXPECT_EQ(b.box->geometry(), QRect(30, b.top, 150, 20)) << b.caption;
        EXPECT_EQ(b.box->font().pixelSize(), 14);
        EXPECT_TRUE(b.box->isChecked());
    }
    // Four one-pixel separators run the full 200-pixel width, at y 30, 130, 170 and 210.
    for (auto [line, top] : {std::pair{d->Line4, 30}, {d->Line1, 130}, {d->Line2, 170}, {d->Line3, 210}})
        EXPECT_EQ(line->geometry(), QRect(0, top, 200, 1));
    EXPECT_EQ(d->buCancel->geometry(), QRect(10, 230, 80, 20));
    EXPECT_EQ(d->buOk->geometry(), QRect(110, 230, 80, 20));
    EXPECT_TRUE(d->buOk->isDefault());
    // The keyboard order is the boxes' own, not the order on screen.
    QList<QWidget*> order{d->cbRegs};
    // Starts after cbRegs and walks the focus chain until it wraps back, keeping only widgets that
    // accept Tab focus.
    for (QWidget* w = d->cbRegs->nextInFocusChain(); w != d->cbRegs; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) order << w;
    EXPECT_EQ(order, (QList<QWidget*>{d->cbRegs, d->cbPrgm, d->cbStk, d->cbFin, d->cbPref, d->buOk, d->buCancel}));

    // One dialog at most; a second opening sets the boxes anew.
    MF::Sections prg = kNone;
    prg.Prgm = true;
    // A second opening returns the same dialog object rather than a new one, and applies the new
    // ticks to its boxes.
    EXPECT_EQ(open(prg), d);
    EXPECT_EQ(d->ticked().Prgm, true);
    EXPECT_FALSE(d->cbStk->isChecked() || d->cbFin->isChecked() || d->cbRegs->isChecked() || d->cbPref->isChecked());
}

TEST_F(MemDialogs, OkWritesExactlyTheTickedSectionsAndCloses) {
    MF::Sections prg = kNone;
    prg.Prgm = true;
    QPointer<WFileData> d = open(prg);
    d->cbStk->setChecked(true);  // the user may tick more
    saveAnswer = path("mine.k7q");
    // Gives the stack section a value that is not the default, so the comparison with MF::Text
    // shows that the stack was really written.
    calc.Stk[1] = 42;
    d->buOk->click();
    // The suggested name is "Memory.k7q" even though the file is then saved as mine.k7q.
    EXPECT_EQ(saveOffers, QStringList{"Memory.k7q"});
    MF::Sections both = prg;
    both.Stk = true;
    EXPECT_EQ(read("mine.k7q").toStdString(), MF::Text(core, both));
    EXPECT_TRUE(Gone(d));
    // No error was reported.
    EXPECT_TRUE(out.calls.empty());

    // A fresh dialog starts from the design again, and offers the same name.
    d = open({});
    EXPECT_TRUE(d->cbPref->isChecked());
    d->buOk->click();
    EXPECT_EQ(saveOffers.back(), "Memory.k7q");
    EXPECT_EQ(read("mine.k7q").toStdString(), MF::Text(core, {}));
}

TEST_F(MemDialogs, NothingTickedAsksForOneAndStaysOpen) {
    QPointer<WFileData> d = open(kNone);
    saveAnswer = path("m.k7q");
    d->buOk->click();
    EXPECT_EQ(messages, QStringList{"At least One data type should be selected"});
    EXPECT_TRUE(saveOffers.isEmpty());
    // The dialog stays open after the refusal, so the user can tick a box and press Ok again.
    EXPECT_FALSE(Gone(d));
    EXPECT_FALSE(d->ticked().Any());
    d->cbFin->setChecked(true);
    d->buOk->click();
    EXPECT_TRUE(Gone(d));
    // Once a box is ticked, the same dialog saves, and the financial section's key appears in the
    // file.
    EXPECT_NE(read("m.k7q").indexOf("\"FIN\""), -1);
}

TEST_F(MemDialogs, CancelEscapeAndCloseBoxWriteNothing) {
    // way 0 presses Cancel, way 1 presses Escape and way 2 closes the window. None of them may ask
    // for a file or report anything.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        QPointer<WFileData> d = open({});
        if (way == 0) d->buCancel->click();
        else if (way == 1) QTest::keyClick(d, Qt::Key_Escape);
        else d->close();
        EXPECT_TRUE(Gone(d));
    }
    EXPECT_TRUE(saveOffers.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(out.calls.empty());
}

TEST_F(MemDialogs, ReturnPressesOk) {
    QPointer<WFileData> d = open({});
    saveAnswer = path("m.k7q");
    // With focus on a check box, Return still reaches the default Ok button.
    d->cbRegs->setFocus();
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(saveOffers.size(), 1);
    EXPECT_TRUE(Gone(d));
}

TEST_F(MemDialogs, CancelledSaveDialogIsNoError) {
    QPointer<WFileData> d = open({});
    // An empty answer stands for a cancelled chooser: the dialog closes, nothing is reported and
    // the folder stays empty.
    saveAnswer.clear();
    d->buOk->click();
    EXPECT_EQ(saveOffers.size(), 1);
    EXPECT_TRUE(Gone(d));
    EXPECT_TRUE(out.calls.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(MemDialogs, FailedWriteIsReportedKeepsTheOldFileAndTheDialog) {
    write("m.k7q", "old");
    // Makes the folder read-only so the write fails.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A write that succeeds here means the process ignores permissions. In that case the save goes
    // into a folder that does not exist, so it fails either way.
    const bool readOnly = !QFile(path("probe")).open(QIODevice::WriteOnly);  // root writes anyway
    QPointer<WFileData> d = open({});
    saveAnswer = readOnly ? path("m.k7q") : path("missing/m.k7q");
    d->cbFin->setChecked(false);
    d->buOk->click();
    // Write permission is restored before the assertions, so a failing ASSERT does not leave a
    // folder the temporary directory cannot remove.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(out.calls.size(), 1u);
    // rfind at position 0 returning 0 means the recorded call starts with this prefix.
    EXPECT_EQ(out.calls[0].rfind("error File Error|Can't save the 'm.k7q' file. ", 0), 0u) << out.calls[0];
    EXPECT_EQ(read("m.k7q"), "old");
    EXPECT_FALSE(Gone(d));
    // The dialog kept the box the user unticked, ready for another try.
    EXPECT_FALSE(d->cbFin->isChecked());
}

TEST_F(MemDialogs, AnotherUsersFileIsNeverSavedOver) {
    write("theirs.k7q", "their text");
    const QByteArray local = QFile::encodeName(path("theirs.k7q"));
    // A change of owner to oneself gives nothing away.
    if (!k7q::testing::GiveAway(local.constData())) GTEST_SKIP() << k7q::testing::kAsRoot;
    saveAnswer = path("theirs.k7q");
    QPointer<WFileData> d = open({});
    d->buOk->click();
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_NE(out.calls[0].find("belongs to user"), std::string::npos) << out.calls[0];
    EXPECT_EQ(read("theirs.k7q"), "their text");
    struct stat st {};
    ASSERT_EQ(::stat(local.constData(), &st), 0);
    // The file still belongs to the other user after the refused save.
    EXPECT_EQ(st.st_uid, k7q::testing::kOther);
    EXPECT_FALSE(Gone(d));
}

TEST_F(MemDialogs, SavingDuringEntryKeepsTheEntry) {
    // Typing 1 and 2 leaves an entry of 12 in progress.
    calc.Key0_9(1);
    calc.Key0_9(2);
    saveAnswer = path("m.k7q");
    open({})->buOk->click();
    EXPECT_NE(read("m.k7q").indexOf("\"X\":12.0"), -1);
    calc.Key0_9(3);
    // A third digit extends the entry to 123, which shows the save did not end it.
    EXPECT_EQ(calc.Stk[1], 123);
}

TEST_F(MemDialogs, OpeningAppliesRefusesOrCancels) {
    // A file this calculator accepts, one whose ID names another calculator, and one cut off in
    // the middle of its JSON.
    write("seven.k7q", R"({"STK":{"X":7}})");
    write("other.k7q", R"({"ID":"XQ-9","STK":{"X":8}})");
    write("broken.k7q", R"({"STK":{"X":)");

    // Cancelled: nothing applied or said, but the entry has ended.
    calc.Key0_9(1);
    calc.Key0_9(2);
    openAnswer.clear();
    // The open chooser answers empty, as if cancelled.
    File_Actions::MemoryLoad(window.get(), core);
    EXPECT_EQ(openAsked, 1);
    EXPECT_FALSE(calc.bEdit);
    EXPECT_EQ(out.updates, 1);
    EXPECT_TRUE(out.Saw("update"));

    openAnswer = path("other.k7q");
    File_Actions::MemoryLoad(window.get(), core);
    // The foreign file is refused and X keeps the 12 the cancelled load left in it.
    EXPECT_TRUE(out.Saw("error Wrong calculator File.|Not for K7Q calculator."));
    EXPECT_EQ(calc.Stk[1], 12);

    // The earlier load ended the entry, so this digit starts a new one.
    calc.Key0_9(5);
    openAnswer = path("broken.k7q");
    File_Actions::MemoryLoad(window.get(), core);
    EXPECT_TRUE(calc.bEdit);  // a failed file changes nothing, the entry included
    EXPECT_EQ(out.updates, 2);

    openAnswer = path("seven.k7q");
    File_Actions::MemoryLoad(window.get(), core);
    // The accepted file sets X to 7.
    EXPECT_EQ(calc.Stk[1], 7);
    EXPECT_EQ(out.updates, 3);
}

TEST_F(MemDialogs, FileDialogsOfferMemoryFilesOnly) {
    // The real choosers, answered from inside their dialogs.
    struct Seen {
        QStringList filters;
        bool native = true;
        QString name, suffix;
    } seen;
    // Queues a zero-delay timer. It fires inside the chooser's own modal event loop, records what
    // the QFileDialog offers, types the given name and accepts.
    auto answer = [&](const QString& typed) {
        QTimer::singleShot(0, [&seen, typed] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen.filters = dialog->nameFilters();
            seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            seen.suffix = dialog->defaultSuffix();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            seen.name = edit->text();
            edit->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answer(path("mine"));
    // The typed name "mine" has no suffix and comes back as mine.k7q through the default suffix.
    EXPECT_EQ(realSave(window.get(), "Memory.k7q"), path("mine.k7q"));
    EXPECT_EQ(seen.filters, QStringList{"Memory (*.k7q)"});
    EXPECT_FALSE(seen.native);
    EXPECT_EQ(seen.name, "Memory.k7q");
    EXPECT_EQ(seen.suffix, "k7q");

    write("a.k7q", "{}");
    answer(path("a.k7q"));
    EXPECT_EQ(realOpen(window.get()), path("a.k7q"));
    EXPECT_EQ(seen.filters, QStringList{"Memory (*.k7q)"});
    EXPECT_FALSE(seen.native);
}

TEST(MemMenus, FileOpenAndSaveWorkTheRealWindow) {
    facetest::EnsureApp();
    QTemporaryDir home;
    // Anything the App keeps under the XDG data home then goes to the temporary folder.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const auto realOpen = File_Actions::chooseOpenFile;
    const auto realSave = File_Actions::chooseSaveFile;
    const QString file = home.filePath("m.k7q");
    File_Actions::chooseOpenFile = [&](QWidget*) { return file; };
    File_Actions::chooseSaveFile = [&](QWidget*, const QString&) { return file; };
    {
        App app;
        app.messageBox = [](const QString&) {};
        app.Event_Open();
        app.EnableMenuItems(false);
        EXPECT_TRUE(app.bar->mFileLoad->isEnabled());
        EXPECT_TRUE(app.bar->mFileSave->isEnabled());

        // Save... ticks all five boxes, also after a one-box opening was cancelled.
        MF::Sections one = kNone;
        one.Regs = true;
        // A dialog opened with one box and then cancelled. The flush below deletes it, so
        // findChild can only find the dialog that Save... opens.
        WFileData::Open(app.window.get(), app.core, one)->buCancel->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Sets X to 34 and Y to 12.
        app.core.Calc.Stk = {0, 34, 12, 0, 0};
        app.bar->mFileSave->trigger();
        auto* d = app.window->findChild<WFileData*>();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->cbStk->isChecked() && d->cbFin->isChecked() && d->cbRegs->isChecked() &&
                    d->cbPrgm->isChecked() && d->cbPref->isChecked());
        d->buOk->click();
        ASSERT_TRUE(QFile::exists(file));

        // Resetting clears X, so the load below shows that both values come back from the file.
        app.bar->mEditReset->trigger();
        EXPECT_EQ(app.core.Calc.Stk[1], 0);
        app.bar->mFileLoad->trigger();
        EXPECT_EQ(app.core.Calc.Stk[1], 34);
        EXPECT_EQ(app.core.Calc.Stk[2], 12);
        EXPECT_NE(app.core.Calc.dspLine.find("34.00"), std::string::npos);

        app.core.Globals.bOFF = true;
        app.EnableMenuItems(false);
        EXPECT_FALSE(app.bar->mFileLoad->isEnabled());
        EXPECT_FALSE(app.bar->mFileSave->isEnabled());
    }
    File_Actions::chooseOpenFile = realOpen;
    File_Actions::chooseSaveFile = realSave;
}
