#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QTimer>
#include <QTest>
#include <QWheelEvent>
#include <QScreen>
#include <memory>
#include <sys/stat.h>

#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "panels/qt/MemoryContainer.h"
#include "panels/qt/PanelList.h"
#include "panels/qt/TapeContainer.h"
#include "panels/qt/buToolMaster.h"
#include "shell/qt/App.h"
#include "shell/qt/MainMenuBar.h"
#include "shell/qt/MainWindow.h"
#include "common/AppFixture.h"
#include "memfiles/qt/File_Actions.h"
#include "memfiles/qt/WFileData.h"
#include "settings/SettingsChoices.h"
#include <QCheckBox>

namespace {

using List = k7q::MemoryRows::List;

using k7q::testing::EnsureQApp;

// The running program with its panels shown or hidden as saved.
struct Panels : k7q::testing::AppFixture {
    static constexpr const char* kTape = "PaperData.txt";
    void start(bool tape = true, bool mem = true, bool trace = true) {
        auto flag = [](bool on) { return on ? "true" : "false"; };
        writeFile("Settings.txt",
                  QString(R"({"WTape":%1,"WStkFin":%2,"TRACE":%3})").arg(flag(tape), flag(mem), flag(trace)).toUtf8());
        AppFixture::start();
    }
    void quit() {
        app->Quit();
        app.reset();
    }
    QString tapeFile() const { return folder() + "/" + kTape; }
    TapeContainer* tape() { return app->tape; }
    MemoryContainer* mem() { return app->mem; }
    std::vector<k7q::TapeLine> tapeLines() { return tape()->lines().Lines(); }
    QString cell(PanelList* l, int row, int column) { return l->text(row, column); }
};

const std::vector<k7q::TapeLine> kTwoPlusThree{{"[ ENTER ]", " 2.00"}, {"", " 3.00"}, {"[ + ] =", " 5.00"}};

TEST_F(Panels, EveryKeysLineLandsOnTheTapeNewestInView) {
    start();
    EXPECT_TRUE(core().Globals.bPrint);
    EXPECT_TRUE(tape()->buTrace->bSelect);
    type("2\r3+");
    EXPECT_EQ(tapeLines(), kTwoPlusThree);
    for (int i = 0; i < 40; ++i) type("1+");
    QCoreApplication::processEvents();
    PanelList* list = tape()->lbList;
    const int rows = list->rowCount();
    EXPECT_EQ(rows, 3 + 80);
    EXPECT_EQ(list->topRow() + list->visibleRows(), rows);  // the newest line shows at the bottom
    EXPECT_EQ(cell(list, rows - 1, 0), "[ + ] =");
}

TEST_F(Panels, TapeShowsItsNewestLineAfterAResize) {
    start();
    for (int i = 0; i < 40; ++i) type("1\r");
    PanelList* list = tape()->lbList;
    list->setTopRow(5);  // scrolled back to look at older lines
    const int rows = list->rowCount();
    for (int height : {400, 900, 350}) {
        SCOPED_TRACE(height);
        tape()->resize(250, height);
        QCoreApplication::processEvents();
        EXPECT_EQ(list->topRow() + list->visibleRows(), rows);
    }
}

TEST_F(Panels, TapeFileSurvivesARestart) {
    start();
    type("2\r3+");
    quit();
    EXPECT_EQ(readFile(kTape), "[ ENTER ]\t 2.00\r\n\t 3.00\r\n[ + ] =\t 5.00\r\n");
    start();
    EXPECT_EQ(tapeLines(), kTwoPlusThree);
    EXPECT_EQ(tape()->lbList->topRow(), 0);  // a loaded tape shows its oldest lines
    // Cleared and quit: an empty file, and an empty tape at the next start.
    tape()->buClear_MouseDown(tape()->buClear);
    EXPECT_TRUE(tapeLines().empty());
    quit();
    EXPECT_EQ(readFile(kTape), "");
    start();
    EXPECT_TRUE(tapeLines().empty());
}

TEST_F(Panels, DamagedTapeFilesLoadWithoutHarm) {
    const QByteArray megabyteLine = QByteArray(1 << 20, 'x') + "\tend\r\n";
    const std::pair<QByteArray, size_t> files[] = {
        {"no tabs at all\r\nsecond\r\n", 2}, {"a\t1\rb\t2\r", 2}, {megabyteLine, 1}};
    for (const auto& [bytes, lines] : files) {
        writeFile(kTape, bytes);
        start();
        EXPECT_EQ(tapeLines().size(), lines);
        EXPECT_TRUE(boxes.isEmpty());
        tape()->lbList->grab();  // paints without stalling on a long text
        quit();
    }
    EXPECT_EQ(readFile(kTape).size(), megabyteLine.size());
}

TEST_F(Panels, UnreadableTapeFileIsReportedAndKeptAside) {
    QDir().mkpath(folder());
    writeFile("PaperData.txt.bad", "an older copy");
    ASSERT_EQ(::mkfifo(tapeFile().toLocal8Bit().constData(), 0600), 0);
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("not a regular file")) << boxes[0].toStdString();
    ASSERT_TRUE(QFileInfo(tapeFile() + ".bad").isFile());
    EXPECT_EQ(readFile("PaperData.txt.bad"), "an older copy");  // a pipe holds nothing worth a copy
    EXPECT_TRUE(core().Globals.bPrint);  // the panel opened all the same
    type("7\r");
    quit();
    EXPECT_EQ(readFile(kTape), "[ ENTER ]\t 7.00\r\n");

    // A damaged one that cannot be copied aside is not written over at quit.
    const QByteArray damaged("k\tv\r\n\xFF\xFE", 7);
    writeFile(kTape, damaged);
    QFile::remove(tapeFile() + ".bad");
    QDir().mkpath(tapeFile() + ".bad/older");
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("will not be saved over")) << boxes[0].toStdString();
    type("7\r");
    boxes.clear();
    quit();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Saving Paper Tape content"));
    EXPECT_EQ(readFile(kTape), damaged);
    EXPECT_TRUE(QFileInfo(tapeFile() + ".bad/older").isDir());
}

// A tape file that is not text is copied aside whole, byte for byte, and
// reported; the tape starts empty.
TEST_F(Panels, TapeFilesNotReadAreCopiedAsideWhole) {
    const QByteArray bytes("\xFF\xFEk\0\t\0" "1\0\r\0\n\0", 12);
    writeFile(kTape, bytes);
    writeFile("PaperData.txt.bad", "an older copy");
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("not UTF-8 text")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("copied to \"" + tapeFile() + ".bad\"")) << boxes[0].toStdString();
    EXPECT_TRUE(tapeLines().empty());
    EXPECT_TRUE(readFile("PaperData.txt.bad") == bytes);
    type("7\r");
    quit();
    EXPECT_EQ(readFile(kTape), "[ ENTER ]\t 7.00\r\n");
    EXPECT_TRUE(readFile("PaperData.txt.bad") == bytes);
}

// A tape too long to read whole is copied aside byte for byte, and opens
// with its newest lines that fit, as the report says; the quit saves those
// lines and what was added.
TEST_F(Panels, ALongTapeIsKeptAsideAndOpensWithItsNewestLines) {
    const QByteArray line = "[ GTO 001 ]\t 1,234,567.89\r\n";
    const int fit = 64 * 1024 * 1024 / line.size();
    QByteArray bytes = "oldest\t1\r\n";
    bytes.reserve(bytes.size() + (fit + 10) * line.size());
    for (int i = 0; i < fit + 10; ++i) bytes += line;
    writeFile(kTape, bytes);
    writeFile("PaperData.txt.bad", "an older copy");
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("larger than 64 MiB")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString("newest %1 lines").arg(fit))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("copied to \"" + tapeFile() + ".bad\"")) << boxes[0].toStdString();
    ASSERT_EQ(tape()->lines().Size(), std::size_t(fit));
    EXPECT_EQ(tape()->lines()[0], (k7q::TapeLine{"[ GTO 001 ]", " 1,234,567.89"}));
    EXPECT_TRUE(readFile("PaperData.txt.bad") == bytes);
    type("7\r");
    quit();
    const QByteArray saved = readFile(kTape);
    EXPECT_EQ(saved.size(), fit * line.size() + QByteArray("[ ENTER ]\t 7.00\r\n").size());
    EXPECT_TRUE(saved.endsWith(line + "[ ENTER ]\t 7.00\r\n"));
    EXPECT_TRUE(readFile("PaperData.txt.bad") == bytes);
}

// A tape just under the limit whose save would pass it (its LF line ends
// become CR LF) is reported and kept aside at once, and what the quit saves
// opens whole again, every line and no report.
TEST_F(Panels, ATapeThatOpensWholeOpensWholeAgain) {
    const QByteArray line = "[ GTO 001 ]\t 1,234,567.89\n";
    const int size = 64 * 1024 * 1024 - 1;
    QByteArray bytes;
    bytes.reserve(size + line.size());
    while (bytes.size() < size) bytes += line;
    bytes.truncate(size);  // the last line unfinished
    writeFile(kTape, bytes);
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("larger than 64 MiB")) << boxes[0].toStdString();
    EXPECT_TRUE(readFile("PaperData.txt.bad") == bytes);
    const std::size_t lines = tape()->lines().Size();
    const k7q::TapeLine newest = tape()->lines()[lines - 1];
    quit();
    EXPECT_LE(readFile(kTape).size(), 64 * 1024 * 1024);
    start();
    EXPECT_TRUE(boxes.empty()) << boxes.join("\n").toStdString();
    ASSERT_EQ(tape()->lines().Size(), lines);
    EXPECT_EQ(tape()->lines()[lines - 1], newest);
    EXPECT_TRUE(readFile("PaperData.txt.bad") == bytes);
}

TEST_F(Panels, ToolButtons) {
    start(true, false, false);
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(core().Globals.bPrint);
    type("2\r");
    EXPECT_TRUE(tapeLines().empty());  // printing is off

    // Print prints X whatever the flag, and ends the entry.
    type("45");
    tape()->buPrintDsp_MouseDown(tape()->buPrintDsp);
    EXPECT_TRUE(tape()->buPrintDsp->down);
    EXPECT_FALSE(core().Calc.bEdit);
    EXPECT_EQ(tapeLines().back(), (k7q::TapeLine{"X =  45.00", "L"}));

    tape()->buTrace_MouseDown(tape()->buTrace);
    EXPECT_TRUE(core().Settings.bTrace);
    EXPECT_TRUE(core().Globals.bPrint);
    EXPECT_TRUE(tape()->buTrace->bSelect);
    type("+");
    EXPECT_EQ(tapeLines().back(), (k7q::TapeLine{"[ + ] =", " 47.00"}));

    tape()->buCopy_MouseDown(tape()->buCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "X =  45.00\tL\r[ + ] =\t 47.00");

    tape()->buTrace_MouseDown(tape()->buTrace);
    EXPECT_FALSE(core().Settings.bTrace);
    EXPECT_FALSE(core().Globals.bPrint);
    EXPECT_FALSE(tape()->buTrace->bSelect);
}

TEST_F(Panels, ViewMenuShowsAndHidesThePanels) {
    start(false, false, true);
    MainMenuBar* bar = app->bar;
    EXPECT_FALSE(tape()->isVisibleTo(app->window.get()));
    bar->mViewTape->trigger();
    EXPECT_TRUE(tape()->isVisibleTo(app->window.get()));
    EXPECT_TRUE(bar->mViewTape->isChecked());
    EXPECT_FALSE(core().Globals.bPrint);  // showing the tape does not start printing
    bar->mViewMem->trigger();
    EXPECT_TRUE(mem()->isVisibleTo(app->window.get()));
    EXPECT_TRUE(bar->mViewMem->isChecked());
    EXPECT_EQ(mem()->geometry(), QRect(0, 420, 720, 300));
    EXPECT_EQ(tape()->geometry(), QRect(720, 0, 250, 720));
    bar->mViewMem->trigger();
    bar->mViewTape->trigger();
    EXPECT_FALSE(mem()->isVisibleTo(app->window.get()));
    EXPECT_FALSE(tape()->isVisibleTo(app->window.get()));
    EXPECT_FALSE(bar->mViewTape->isChecked());
}

TEST_F(Panels, MemoryPanelLayoutFollowsItsWidth) {
    start(false, true);
    struct Case { int w; int c; };
    for (const Case& k : {Case{600, 204}, Case{720, 245}, Case{850, 290}, Case{1000, 341}}) {
        SCOPED_TRACE(k.w);
        mem()->resize(k.w, 300);
        const int mid = k.w - 2 * k.c;
        EXPECT_EQ(mem()->lbPrg->geometry(), QRect(10, 20, k.c - 20, 270));
        EXPECT_EQ(mem()->stxPrgMem->geometry(), QRect(10, 0, k.c - 20, 20));
        EXPECT_EQ(mem()->lbStk->geometry(), QRect(k.c + 10, 20, mid - 20, 125));
        EXPECT_EQ(mem()->stxFinancial->geometry(), QRect(k.c + 10, 145, mid - 20, 20));
        EXPECT_EQ(mem()->lbFin->geometry(), QRect(k.c + 10, 165, mid - 20, 125));
        EXPECT_EQ(mem()->lbReg->geometry(), QRect(k.w - k.c + 10, 20, k.c - 20, 270));
        // The fixed columns keep their widths; the rest takes the change,
        // beside the scroll bar of the hundred registers.
        EXPECT_EQ(mem()->lbReg->cellRect(0, 0).width(), 30);
        EXPECT_EQ(mem()->lbReg->cellRect(0, 1).width(), mem()->lbReg->viewport()->width() - 60);
    }
    // Both panels at the smallest face: the memory panel runs under the tape.
    core().Globals.scrScale = 0.25;
    app->bar->mViewTape->trigger();
    EXPECT_EQ(mem()->geometry(), QRect(0, 350, 850, 300));
    EXPECT_EQ(mem()->lbStk->geometry(), QRect(300, 20, 250, 125));
}

TEST_F(Panels, MemoryPanelFollowsEveryKey) {
    start(false, true, false);
    type("2\r");
    EXPECT_EQ(cell(mem()->lbStk, 3, 0), "X");
    EXPECT_EQ(cell(mem()->lbStk, 2, 1), " 2.00");
    type("3+");
    EXPECT_EQ(cell(mem()->lbStk, 3, 0), "X↑");
    EXPECT_EQ(cell(mem()->lbStk, 3, 1), " 5.00");
    EXPECT_EQ(cell(mem()->lbStk, 4, 1), " 3.00");
    // Keys pressed while it was hidden show as soon as it is shown again.
    app->bar->mViewMem->trigger();
    type("123\r456+");
    app->bar->mViewMem->trigger();
    EXPECT_EQ(cell(mem()->lbStk, 3, 1), " 579.00");
    EXPECT_EQ(cell(mem()->lbStk, 4, 1), " 456.00");
    type("9\r");
    EXPECT_EQ(cell(mem()->lbStk, 3, 1), " 9.00");
    // The cells take the display's colour, and the current line is blue.
    EXPECT_EQ(mem()->lbReg->background(4), QColor(210, 230, 180));
    EXPECT_EQ(mem()->lbPrg->background(0), QColor(0, 0, 200));
    EXPECT_EQ(mem()->lbPrg->foreground(0), QColor(255, 255, 255));
}

TEST_F(Panels, SwitchedOffTheListsKeepTheColourTheyShow) {
    start(false, true, false);
    PanelList* regs = mem()->lbReg;
    const QColor lit = regs->background(0);
    type("q");  // ON: the display dims
    ASSERT_TRUE(core().Globals.bOFF);
    mem()->popup = [](const QStringList&, const QStringList&, QPoint) { return QString(); };
    // Rows repainted for a selection change match the rows beside them.
    mem()->lbReg_CellClick(3);
    mem()->lbReg_CellClick(6);
    for (int row : {0, 3, 5, 7}) EXPECT_EQ(regs->background(row), lit) << row;
    EXPECT_EQ(regs->background(6), QColor(0, 0, 200));
    const QImage shown = regs->grab().toImage();
    EXPECT_EQ(shown.pixelColor(3, 3 * 25 + 12), lit);
    EXPECT_EQ(shown.pixelColor(3, 0 * 25 + 12), lit);
    // Hidden and shown again while off: still the same colour.
    app->bar->mViewMem->trigger();
    app->bar->mViewMem->trigger();
    EXPECT_EQ(mem()->lbStk->background(0), lit);
    type("q");  // on again
    EXPECT_EQ(regs->background(3), lit);
    // A brightness chosen in the settings colours every row at once.
    k7q::SettingsChoices::Apply(core(), k7q::SettingsChoices::ppDspBrght, 1);
    EXPECT_NE(core().Globals.colorDsp, (k7q::Rgb{210, 230, 180}));
    EXPECT_EQ(regs->background(3), ToQColor(core().Globals.colorDsp));
}

// A screen too short for the whole memory panel below the smallest face:
// the panels give way, the face keeps its size and everything stays on it.
TEST_F(Panels, OnAShortScreenThePanelsGiveWay) {
    for (const QRect area : {QRect(0, 0, 1024, 600), QRect(0, 0, 960, 540)}) {
        for (bool withTape : {false, true}) {
            SCOPED_TRACE(testing::Message() << area.width() << "x" << area.height() << " tape " << withTape);
            screen = area;
            start(withTape, true, false);
            QCoreApplication::processEvents();
            MainWindow* w = app->window.get();
            const int own = w->frameGeometry().height() - contentSize().height();  // frame and menu bar
            EXPECT_EQ(core().Globals.scrScale, 0.25);
            EXPECT_EQ(app->face->geometry(), QRect(0, 0, 600, 350));
            const int memHeight = area.height() - own - 350;
            EXPECT_EQ(mem()->geometry(), QRect(0, 350, withTape ? 850 : 600, memHeight));
            EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().height();
            if (withTape) {
                EXPECT_EQ(tape()->geometry(), QRect(600, 0, 250, 350));
            }
            // Every list lies within the panel, and the ones cut short scroll.
            for (QWidget* c : mem()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(mem()->rect().contains(c->geometry())) << c->objectName().toStdString();
            PanelList* stk = mem()->lbStk;
            EXPECT_LT(stk->visibleRows(), 5);
            EXPECT_GE(3, stk->topRow());  // X stays in view
            EXPECT_LT(3, stk->topRow() + stk->visibleRows());
            for (PanelList* l : {mem()->lbFin, mem()->lbReg}) {
                const int top = l->topRow();
                QWheelEvent wheel(QPointF(5, 5), l->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(l->viewport(), &wheel);
                EXPECT_GT(l->topRow(), top) << l->objectName().toStdString();
            }
            // Large Size and showing the panels again keep the window on the screen.
            app->bar->mViewLarge->trigger();
            app->bar->mViewMem->trigger();
            app->bar->mViewMem->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(core().Globals.scrScale, 0.25);
            EXPECT_TRUE(area.contains(w->frameGeometry()));
            EXPECT_EQ(mem()->height(), memHeight);
            quit();
        }
    }
}

// Shown on a screen where the window at its scale has no room for it, the
// memory panel brings the scale down to what fits.
TEST_F(Panels, ShowingAPanelKeepsTheWindowOnTheScreen) {
    screen = QRect(0, 0, 1366, 740);
    writeFile("Settings.txt", R"({"WScale":0.45})");
    AppFixture::start();
    MainWindow* w = app->window.get();
    EXPECT_EQ(core().Globals.scrScale, 0.45);
    app->bar->mViewMem->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(mem()->height(), 300);
    EXPECT_LT(core().Globals.scrScale, 0.45);
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().bottom();
    app->bar->mViewTape->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().right();
}

TEST_F(Panels, MemoryListClicksOpenTheirMenusOnTheRow) {
    start(false, true, false);
    QStringList shown;
    QString answer;
    mem()->popup = [&](const QStringList& items, const QStringList& disabled, QPoint) {
        shown = items;
        EXPECT_TRUE(disabled.isEmpty());
        return answer;
    };
    core().Calc.StoReg[4] = 8;
    type("6");
    answer = "Clear";
    mem()->lbReg_CellClick(4);
    EXPECT_EQ(mem()->selectedRow(List::Reg), 4);
    EXPECT_EQ(core().Calc.StoReg[4], 0);
    EXPECT_FALSE(core().Calc.bEdit);  // the command ended the entry
    EXPECT_EQ(cell(mem()->lbReg, 4, 1), " 0.00");  // and refreshed the lists
    EXPECT_EQ(mem()->lbReg->background(4), QColor(0, 0, 200));

    // The selected row again: deselected, no menu.
    shown.clear();
    mem()->lbReg_CellClick(4);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(mem()->selectedRow(List::Reg), -1);

    // A dismissed menu changes nothing; the row stays selected.
    answer.clear();
    core().Calc.Stk[2] = 3;
    mem()->lbStk_CellClick(2);
    EXPECT_EQ(mem()->selectedRow(List::Stk), 2);
    EXPECT_EQ(core().Calc.Stk[2], 3);

    // Paste reads the clipboard only for Paste.
    app->clipboardText = [] { return QString("1.5"); };
    answer = "Paste";
    mem()->lbStk_CellClick(1);
    EXPECT_EQ(core().Calc.Stk[3], 1.5);

    // The program list acts on the line clicked, which becomes current.
    core().Calc.PrgLst[3] = "36";
    answer = "Clear Line";
    mem()->lbPrg_CellClick(3);
    EXPECT_TRUE(shown.contains("Insert Line"));
    EXPECT_EQ(core().Calc.prgLine, 3);
    EXPECT_EQ(core().Calc.PrgLst[3], "");
    EXPECT_EQ(mem()->lbPrg->background(3), QColor(0, 0, 200));
    shown.clear();
    mem()->lbPrg_CellClick(3);  // the current line: nothing
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Panels, ProgramLineCommandsActOnTheLineClickedWhileARunMovesOn) {
    start(false, true, false);
    k7q::Calculator& c = core().Calc;
    for (int i = 1; i <= 6; ++i) c.PrgLst[i] = std::to_string(i);
    QStringList shown;
    mem()->popup = [&](const QStringList& items, const QStringList&, QPoint) {
        shown = items;
        c.prgLine = 0;  // the run reached the end meanwhile
        return QString("Clear Line");
    };
    mem()->lbPrg_CellClick(2);
    EXPECT_TRUE(shown.contains("Clear Line"));  // offered for the line clicked
    EXPECT_EQ(c.PrgLst[2], "");
    for (int i : {1, 3, 4, 5, 6}) EXPECT_EQ(c.PrgLst[i], std::to_string(i));
}

TEST_F(Panels, SwitchedOffThePanelsCommandsAreDisabled) {
    start(false, true, false);
    k7q::Calculator& c = core().Calc;
    c.StoReg[4] = 8;
    c.PrgLst[3] = "36";
    core().Globals.bOFF = true;
    QStringList shown, disabled;
    int menus = 0;
    mem()->popup = [&](const QStringList& items, const QStringList& off, QPoint) {
        ++menus;
        shown = items;
        disabled = off;
        return QString("Clear");
    };
    struct Case {
        List list;
        int row;
    };
    for (const Case& k : {Case{List::Reg, 4}, Case{List::Stk, 3}, Case{List::Fin, 0}, Case{List::Prg, 3}}) {
        SCOPED_TRACE(int(k.list));
        const int before = menus;
        switch (k.list) {
            case List::Reg: mem()->lbReg_CellClick(k.row); break;
            case List::Stk: mem()->lbStk_CellClick(k.row); break;
            case List::Fin: mem()->lbFin_CellClick(k.row); break;
            case List::Prg: mem()->lbPrg_CellClick(k.row); break;
        }
        ASSERT_EQ(menus, before + 1);
        EXPECT_TRUE(disabled.contains("Load File..."));
        EXPECT_TRUE(disabled.contains("Save File..."));
        for (const QString& item : shown) EXPECT_TRUE(item == "-" || disabled.contains(item)) << item.toStdString();
    }
    EXPECT_EQ(c.StoReg[4], 8);
    EXPECT_EQ(c.PrgLst[3], "36");
    EXPECT_EQ(c.prgLine, 0);  // the current line did not move either
    EXPECT_EQ(app->window->findChild<WFileData*>(), nullptr);
}

TEST_F(Panels, FileItemsOpenTheMemoryFileCommands) {
    start(false, true, false);
    QString answer = "Save File...";
    mem()->popup = [&](const QStringList&, const QStringList&, QPoint) { return answer; };
    core().Calc.Key0_9(4);
    mem()->lbFin_CellClick(1);
    WFileData* dialog = app->window->findChild<WFileData*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->cbFin->isChecked());
    for (QCheckBox* b : {dialog->cbStk, dialog->cbRegs, dialog->cbPrgm, dialog->cbPref}) EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(core().Calc.bEdit);  // the closing step runs once the dialog is up
    dialog->buCancel_Action();

    // Load File... asks for a file; a cancelled choice changes nothing.
    const auto choose = File_Actions::chooseOpenFile;
    int asked = 0;
    File_Actions::chooseOpenFile = [&](QWidget*) {
        ++asked;
        return QString();
    };
    answer = "Load File...";
    core().Calc.Stk[3] = 6;
    mem()->lbStk_CellClick(0);
    File_Actions::chooseOpenFile = choose;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(core().Calc.Stk[3], 6);
}

TEST_F(Panels, FileDialogsOpenInTheFolderLastUsed) {
    start(false, true, false);
    QTemporaryDir elsewhere;
    QString answer;
    mem()->popup = [&](const QStringList&, const QStringList&, QPoint) { return answer; };
    QStringList openedIn;
    // Answers the next file dialog: picks a file, or cancels.
    auto answerDialog = [&](const QString& pick) {
        QTimer::singleShot(0, [&openedIn, pick] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            openedIn << d->directory().absolutePath();
            if (pick.isEmpty()) {
                d->reject();
            } else {
                d->selectFile(pick);
                QMetaObject::invokeMethod(d, "accept");
            }
        });
    };
    answer = "Save File...";
    mem()->lbReg_CellClick(1);
    WFileData* dialog = app->window->findChild<WFileData*>();
    ASSERT_NE(dialog, nullptr);
    answerDialog(elsewhere.path() + "/registers");
    dialog->buOk_Action();
    ASSERT_EQ(openedIn.size(), 1);
    EXPECT_FALSE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());

    answer = "Load File...";
    answerDialog(QString());
    mem()->lbStk_CellClick(2);
    ASSERT_EQ(openedIn.size(), 2);
    EXPECT_EQ(openedIn[1], QDir(elsewhere.path()).absolutePath());
}

// Where a cell's text left ink in a render of the list: the outer ink
// columns, and the height of the leftmost glyph (a minus sign is flat).
struct Ink {
    int left = -1, right = -1, firstHeight = 0;
};
Ink InkIn(PanelList* l, int row, int column) {
    const QImage img = l->viewport()->grab().toImage();
    const QRect cell = l->cellRect(row, column).adjusted(1, 1, -1, -2);  // inside the grid lines
    auto dark = [&](int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.red() + c.green() + c.blue() < 300;
    };
    auto inkAt = [&](int x) {
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (dark(x, y)) return true;
        return false;
    };
    Ink ink;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        if (!inkAt(x)) continue;
        if (ink.left < 0) ink.left = x;
        ink.right = x;
    }
    if (ink.left < 0) return ink;
    int top = cell.bottom(), bottom = cell.top();
    for (int x = ink.left; x <= cell.right() && inkAt(x); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (dark(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    ink.firstHeight = bottom - top + 1;
    return ink;
}

// The whole text lies inside the cell: neither end runs into its edges.
void ExpectWhole(PanelList* l, int row, int column, bool negative) {
    const QRect text = l->cellRect(row, column).adjusted(PanelList::kPad, 0, -PanelList::kPad, 0);
    ASSERT_LE(l->cellRect(row, column).right(), l->viewport()->width() - 1) << "cell under the scroll bar";
    const Ink ink = InkIn(l, row, column);
    SCOPED_TRACE(l->text(row, column).toStdString());
    EXPECT_GT(ink.left, text.left());
    EXPECT_LT(ink.right, text.right());
    if (negative) {
        EXPECT_LE(ink.firstHeight, 3) << "the minus sign is not the first thing drawn";
    }
}

TEST_F(Panels, CellsShowTheirTextsWholeAtTheSmallestWidth) {
    start(false, true, false);
    k7q::Settings_Vars& s = core().Settings;
    s.nDigits = 16;
    s.nDecs = 9;
    s.fixMode = "FIX";
    k7q::Calculator& c = core().Calc;
    c.Stk[1] = -1234567.1234567;  // X, drawn bold
    c.Stk[2] = -9.99e99;
    c.StoReg[0] = -1234567.1234567;
    c.StoReg[1] = -9.99e99;
    c.Fin.xI = -9.99e99;  // with "%" after it
    mem()->resize(600, 300);
    mem()->UpdValues();
    QCoreApplication::processEvents();
    ASSERT_EQ(mem()->lbReg->text(0, 1), "-1,234,567.123456700");
    ASSERT_EQ(mem()->lbStk->text(2, 1), "-9.990000000000E+99");
    struct Case {
        PanelList* list;
        int row;
    };
    for (const Case& k : {Case{mem()->lbStk, 3}, Case{mem()->lbStk, 2}, Case{mem()->lbReg, 0}, Case{mem()->lbReg, 1},
                          Case{mem()->lbFin, 1}})
        ExpectWhole(k.list, k.row, 1, true);
}

TEST_F(Panels, TapeColumnsShareTheWidthLeftOfTheScrollBar) {
    start(true, false, true);
    core().Settings.nDigits = 16;
    tape()->PrintKey("[ STO ] [ ÷ ] [ PMT ]", "-6.561000118135E-05");
    tape()->PrintKey("", " 1,234,567.123456700");
    QCoreApplication::processEvents();
    PanelList* l = tape()->lbList;
    for (auto [row, column] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}})
        ExpectWhole(l, row, column, row == 0 && column == 1);
    // The Display heading stands over its column.
    EXPECT_EQ(tape()->lblDisplay->x(), l->x() + l->viewport()->x() + l->cellRect(0, 1).x());
}

// What the screen holds after wheel turns: rows move, the border stays.
TEST(PanelListScroll, WheelLeavesNoBorderLinesInsideTheRows) {
    EnsureQApp();
    PanelList list;
    list.setColumns({{PanelList::kRest, Qt::AlignLeft}});
    list.rowCount = [] { return 1000; };
    list.background = [](int) { return QColor(210, 230, 180); };
    list.resize(200, 270);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (int turn : {-120, -360, 120, -240}) {
        QWheelEvent wheel(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, turn),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
        QCoreApplication::processEvents();
        SCOPED_TRACE(list.topRow());
        ASSERT_GT(list.topRow(), 0);
        const QImage shown = list.screen()->grabWindow(list.winId()).toImage();
        ASSERT_FALSE(shown.isNull());
        int black = 0;
        for (int y = 1; y < list.height() - 1; ++y)
            if (shown.pixelColor(100, y) == QColor(0, 0, 0)) ++black;
        EXPECT_EQ(black, 0);
        EXPECT_EQ(shown.pixelColor(100, 0), QColor(0, 0, 0));
        EXPECT_EQ(shown.pixelColor(100, list.height() - 1), QColor(0, 0, 0));
    }
}

// A face picture in three coloured slices shows where each lands.
TEST(ToolButton, DrawsCapsAndStretchedMiddleAtHalfSize) {
    EnsureQApp();
    k7q::Outside out;
    k7q::Core core(out);
    QImage pic(60, 60, QImage::Format_ARGB32);
    QPainter p(&pic);
    p.fillRect(0, 0, 20, 60, Qt::red);
    p.fillRect(20, 0, 20, 60, Qt::green);
    p.fillRect(40, 0, 20, 60, Qt::blue);
    p.end();
    buToolMaster b(core);
    b.resize(50, 30);
    b.pNormal = pic;
    b.pSelected = QImage();
    b.frameColor = QColor(150, 150, 150);
    auto at = [&](int x, int y) { return b.grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(at(1, 15), QColor(Qt::red));
    EXPECT_EQ(at(8, 15), QColor(Qt::red));
    EXPECT_EQ(at(11, 15), QColor(Qt::green));
    EXPECT_EQ(at(38, 15), QColor(Qt::green));
    EXPECT_EQ(at(41, 15), QColor(Qt::blue));
    EXPECT_EQ(at(48, 29), QColor(Qt::blue));
    b.down = true;
    EXPECT_LT(at(25, 15).green(), 200);  // darkened while pressed
    b.bSelect = true;  // selected look without a picture: the plain face
    b.down = false;
    EXPECT_NE(at(25, 15), QColor(Qt::green));
}

}  // namespace
