#include "shell/qt/App.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <utility>
#include <unistd.h>

#include "face/DisplayMenu.h"
#include "face/qt/CalcFace.h"
#include "memfiles/qt/File_Actions.h"
#include "memfiles/qt/WFileData.h"
#include "panels/qt/MemoryContainer.h"
#include "panels/qt/TapeContainer.h"
#include "settings/qt/SettingsWindow.h"
#include "dispatch/HelpPage.h"
#include "platform/FileReasons.h"
#include "platform/PathWalk.h"
#include "platform/SavedFile.h"
#include "shell/SavedState.h"
#include "shell/WindowRules.h"
#include "shell/qt/MainMenuBar.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/QuitSignals.h"
#include "shell/qt/WAbout.h"

namespace SF = k7q::SavedFile;
namespace SS = k7q::SavedState;
namespace WR = k7q::WindowRules;

App::App() {
    QCoreApplication::setApplicationVersion(kVersion);
    // The application's name, not a display name: the platform appends a
    // display name to every window title, and the dialogs' titles are their own.
    QCoreApplication::setApplicationName(QString::fromStdString(core.Globals.appName));
    bar = new MainMenuBar;
    window = std::make_unique<MainWindow>(core, bar);
    face = new CalcFace(core);
    tape = new TapeContainer(core);
    mem = new MemoryContainer(core);
    window->setPanels(tape, mem);
    connectPanels();
    out.attach(face);
    out.setApp(this);
    window->onClose = [this] {
        Quit();
        return quitting;
    };
    window->deferringReports = [this](const std::function<void()>& work) { out.deferringBoxes(work); };
    clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    messageBox = [this](const QString& text) {
        std::unique_ptr<QDialog> box(ReportBox(window.get(), text));
        box->exec();
    };
    askToStay = [this](const QString& text) {
        std::unique_ptr<QDialog> box(StayOrQuitBox(window.get(), text));
        return box->exec() != QDialog::Accepted;
    };
    attachCommands();
    // Ended by the platform without a quit of ours: saved all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Event_CancelClose(false); });
}

App::~App() {
    out.shutDown();
    delete quitSignals;  // puts back what the handlers replaced
    if (!face->parent()) delete face;
}

namespace {
// A box no larger than the parent's screen: a long text scrolls and the
// buttons stay in reach.
QDialog* FittedBox(QWidget* parent, const QString& text, QDialogButtonBox* buttons) {
    auto* box = new QDialog(parent);
    box->setWindowTitle(QString::fromStdString(k7q::Global_Variables{}.appName));
    box->setModal(true);
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);  // file names and members are never markup
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMargin(8);
    auto* scroll = new QScrollArea;
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * 0.9 : QSize(800, 600);
    const int width = std::min(room.width(), std::max(420, label->sizeHint().width() + 40));
    const int height = label->heightForWidth(width - 40) + buttons->sizeHint().height() + 40;
    box->resize(width, std::min(room.height(), height));
    box->setMaximumSize(room);
    return box;
}
} // namespace

QDialog* App::ReportBox(QWidget* parent, const QString& text) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    return FittedBox(parent, text, buttons);
}

QDialog* App::StayOrQuitBox(QWidget* parent, const QString& text) {
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Quit anyway", QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    // Staying loses nothing: it is what Return and Escape do.
    cancel->setDefault(true);
    QDialog* box = FittedBox(parent, text, buttons);
    cancel->setFocus();
    return box;
}

void App::attachCommands() {
    auto on = [this](QAction* a, auto fn) { connect(a, &QAction::triggered, this, fn); };
    on(bar->mFileAbout, &App::_mFileAbout_Action);
    on(bar->mFileLoad, &App::_mFileLoad_Action);
    on(bar->mFileSave, &App::_mFileSave_Action);
    on(bar->mFileSettings, &App::_mFileSettings_Action);
    on(bar->mFileQuit, &App::Quit);
    on(bar->mEditUndo, &App::_mEditUndo_Action);
    on(bar->mEditCopy, &App::_mEditCopy_Action);
    on(bar->mEditPaste, &App::_mEditPaste_Action);
    on(bar->mEditReset, &App::_mEditReset_Action);
    on(bar->mViewTape, &App::_mViewTape_Action);
    on(bar->mViewMem, &App::_mViewMem_Action);
    connect(bar->mViewSmall, &QAction::triggered, this, [this] { _mViewScale_Action(0.25); });
    connect(bar->mViewMedium, &QAction::triggered, this, [this] { _mViewScale_Action(0.4); });
    connect(bar->mViewLarge, &QAction::triggered, this, [this] { _mViewScale_Action(0.5); });
    on(bar->mViewFull, &App::_mViewFull_Action);
    on(bar->mViewPlus5, &App::_mViewPlus5_Action);
    on(bar->mViewMinus5, &App::_mViewMinus5_Action);
    for (QMenu* m : {bar->MenuFile, bar->MenuEdit, bar->MenuView})
        connect(m, &QMenu::aboutToShow, this, [this] { EnableMenuItems(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        clipboardStale = true;
        EnableMenuItems();
    });
}

// ------------------------------------------------------------ start-up

QString App::DataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + kMaker + "/" +
           QString::fromStdString(k7q::Global_Variables{}.appName);
}

void App::ComeForward() {
    if (quitting) return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void App::Event_Open() {
    QGuiApplication::setQuitOnLastWindowClosed(true);
    auto& g = core.Globals;
    const QString folder = DataFolder();
    g.AppFolder = folder.toStdString();
    // Our help page lies beside the program; f ON opens it as a local file.
    k7q::HelpPage::Place(g, QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).filePath(
                                                  k7q::HelpPage::kFileName)).toStdString());
    // Reports made during start-up wait for the event loop: a box opened
    // here would run before the window, and a quit asked meanwhile would
    // find no loop to end.
    starting = true;
    // A file server's lease on the files read now holds up the start no
    // longer than one open would.
    const k7q::PathWalk::SharedLeaseWait reads;
    if (const QString why = MakeDataFolder(folder); !why.isEmpty()) startupReports << "The folder " + why;

    core.Reset();
    for (const QString& p : {ReadSettingsFile(), ReadMemoryFile()})
        if (!p.isEmpty()) startupReports << p;

    face->UpdHelpTagKeyEq();
    face->UpdKeyImgs();  // the CLx and g - pictures follow the delete-digit setting just read
    g.colorBkgnd = {70, 70, 70};
    g.colorFrm = {150, 150, 150};

    // The refresh sets the display colour and draws the new line.
    core.Calc.DisplayX();
    face->UpdateDisplay();

    tape->Event_Open();
    mem->Event_Open();
    window->Event_Open(face, window->availableArea());
    window->show();
    window->activateWindow();
    g.bPrint = core.Settings.bTrace && g.bWinTape;
    EnableMenuItems();
    starting = false;

    // Damaged files are reported once; the calculator runs on its defaults.
    if (!startupReports.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            const QString text = std::exchange(startupReports, {}).join("\n\n");
            if (!quitting) messageBox(text);
        });
    }
}

QString App::MakeDataFolder(const QString& folder) {
    // Through the user's own links only, and nothing made inside another
    // user's folder.
    k7q::PathWalk::Fd made;
    std::string shown;
    k7q::FileProblem why;
    if (k7q::PathWalk::MakeFolder(QFile::encodeName(folder).toStdString(), 0777, made, shown, why) ==
        k7q::PathWalk::Status::Ok)
        return {};
    // Said after "the folder": another user's link on the way may lead to a
    // folder that is there.
    const char* failed = why.kind == k7q::FileProblem::Kind::ForeignLink ? "reached" : "created";
    return QString("\"%1\" could not be %2.\n\n%3")
        .arg(folder, failed, QString::fromStdString(k7q::FileReasons::Why(why)));
}

QString App::readFile(const char* name, bool memory) {
    const QString path = AppFolder() + "/" + name;
    std::string text;
    k7q::FileProblem problem;
    QString why;
    bool partly = false;  // some members were read
    switch (SF::Read(path.toStdString(), SF::kMaxSize, text, problem)) {
    case SF::ReadOutcome::Missing: return {};
    default: why = QString::fromStdString(k7q::FileReasons::Why(problem)); break;
    case SF::ReadOutcome::Ok:
        if (SF::IsBlank(text)) {
            // The program never writes an empty file: one is a damaged one.
            why = "The file is empty.";
            break;
        }
        SS::ReadResult r = memory ? SS::ApplyMemoryText(core, text) : SS::ApplySettingsText(core, text);
        std::string().swap(text);
        if (!r.ok) {
            why = QString::fromStdString(r.Report());
            partly = r.parsed;
            // Each line says itself what the member holds now.
            if (partly) why += "\nThe other members were read.";
        }
        break;
    }
    if (why.isEmpty()) return {};
    QString report = partly ? QString("The file \"%1\" could not be read in full.\n\n%2").arg(name, why)
                            : QString("The file \"%1\" could not be read. Nothing in it was read: its values keep their "
                                      "defaults.\n\n%2")
                                  .arg(name, why);
    // Kept before anything can write over it; a file that cannot be kept is
    // never written over.
    std::string bad;
    const SF::AsideOutcome kept = SF::SetAside(path.toStdString(), bad, problem);
    if (kept == SF::AsideOutcome::Failed)
        keptFiles[name] =
            QString::fromStdString("a copy could not be kept as \"" + bad + "\": " + k7q::FileReasons::Why(problem));
    if (kept != SF::AsideOutcome::NothingToKeep)
        report += "\n\n" + QString::fromStdString(k7q::FileReasons::AsideSentence(kept, bad, problem));
    return report;
}

QString App::ReadSettingsFile() { return readFile(SS::kSettingsFile, false); }
QString App::ReadMemoryFile() { return readFile(SS::kMemoryFile, true); }

// ------------------------------------------------------------ shut-down

QString App::writeFile(const char* name, const std::string& text, bool* previousKept) {
    if (previousKept) *previousKept = false;
    if (const auto kept = keptFiles.constFind(name); kept != keptFiles.cend())
        return "The file is kept as it was found at start-up: " + *kept;
    k7q::FileProblem why;
    if (SF::WriteAtomically((AppFolder() + "/" + name).toStdString(), text, why, SF::Folder::Kept, previousKept))
        return {};
    return QString::fromStdString(k7q::FileReasons::Why(why));
}

QString App::WriteSettingsFile(bool* previousKept) {
    return writeFile(SS::kSettingsFile, SS::SettingsText(core), previousKept);
}
QString App::WriteMemoryFile(bool* previousKept) {
    return writeFile(SS::kMemoryFile, SS::MemoryText(core), previousKept);
}

QStringList App::saveAll() {
    // A quit signal's back-stop waits while the files are being written.
    struct Saving {
        Saving() { QuitSignals::Saving(true); }
        ~Saving() { QuitSignals::Saving(false); }
    } saving;
    const QString folder = AppFolder();
    if (const QString why = MakeDataFolder(folder); !why.isEmpty()) {
        // No folder: nothing can be saved, and one report says so.
        return {QString("Error Saving 'Settings' and 'Memory': the folder %1\n\n"
                        "The settings, the memory and the paper tape were not saved.")
                    .arg(why)};
    }
    struct Saved {
        const char* name;
        const char* what;  // as the report names it
        std::function<QString(bool* previousKept)> write;
    };
    const Saved files[] = {{SS::kSettingsFile, "'Settings'", [this](bool* kept) { return WriteSettingsFile(kept); }},
                           {SS::kMemoryFile, "'Memory'", [this](bool* kept) { return WriteMemoryFile(kept); }},
                           {k7q::TapeLines::kFileName, "Paper Tape content", [this](bool* kept) { return tape->Save(kept); }}};
    QStringList failed;
    for (const Saved& file : files) {
        const QString path = folder + "/" + file.name;
        bool previousKept = false;
        const QString why = file.write(&previousKept);
        if (why.isEmpty()) continue;
        QString text = QString("Error Saving %1: \"%2\" could not be saved.\n\n%3").arg(file.what, path, why);
        if (previousKept) text += "\n\nThe previous file is unchanged.";
        failed << text;
    }
    return failed;
}

bool App::Event_CancelClose(bool mayStay) {
    if (saved) return false;
    if (quitBegins) quitBegins(true);
    const QStringList failed = saveAll();
    if (!failed.isEmpty()) {
        const QString text = failed.join("\n\n");
        // Someone at the window may fix the folder, or save a memory file
        // elsewhere, before anything is lost.
        if (mayStay && !quitBySignal && !starting) {
            if (quitBegins) quitBegins(false);
            asking = true;
            const bool stay = askToStay(text + "\n\nCancel keeps the calculator running with everything as it was. "
                                               "Quit anyway loses what could not be saved.");
            asking = false;
            if (saved) return false;  // a quit signal came meanwhile and ended it
            if (stay) return true;
            if (quitBegins) quitBegins(true);
        } else {
            report(text);
        }
    }
    saved = true;
    // Closing the window closes the panels.
    tape->Event_Close();
    mem->Event_Close();
    return false;
}

void App::report(const QString& text) {
    // A quit by signal may have no one at the screen: it never waits.
    if (quitBySignal) std::fprintf(stderr, "%s\n", qPrintable(text));
    else if (starting) startupReports << text;
    else messageBox(text);
}

void App::connectPanels() {
    QClipboard* clip = QGuiApplication::clipboard();
    auto setClip = [clip](const QString& t) { clip->setText(t); };
    tape->report = [this](const QString& t) { report(t); };
    tape->setMenuCheck = [this](bool on) { bar->mViewTape->setChecked(on); };
    tape->setClipboard = setClip;
    mem->setMenuCheck = [this](bool on) { bar->mViewMem->setChecked(on); };
    mem->setClipboard = setClip;
    mem->clipboardText = [this] { return clipboardText(); };
    mem->focusKeys = [this] { window->efKeyInput->setFocus(); };
    // Load File... and Save File...: the memory-file commands, the save
    // dialog with only the list's own section ticked.
    mem->loadFile = [this] { File_Actions::MemoryLoad(window.get(), core); };
    mem->saveFile = [this](MemoryContainer::List list) {
        k7q::MemoryFile::Sections only{false, false, false, false, false};
        switch (list) {
            case MemoryContainer::List::Stk: only.Stk = true; break;
            case MemoryContainer::List::Fin: only.Fin = true; break;
            case MemoryContainer::List::Reg: only.Regs = true; break;
            case MemoryContainer::List::Prg: only.Prgm = true; break;
        }
        WFileData::Open(window.get(), core, only);
    };
    connect(&face->runTimer(), &QTimer::timeout, mem, [this] {
        if (core.Globals.bWinMem) mem->followProgramLine();
    });
}

void App::Quit() {
    // Once ending, or while the box asks about a failed save (it answers),
    // a further quit from the window adds nothing; a signal ends the program.
    if (quitting || (asking && !quitBySignal)) return;
    if (Event_CancelClose(true) || quitting) return;
    quitting = true;
    window->hide();
    out.shutDown();
    // Ends every event loop running now, a modal box's included. Before the
    // main loop runs this does nothing: main() then never starts it. A quit
    // that a window refused is made to happen: the files count as saved only
    // because the program ends.
    QCoreApplication::quit();
    QTimer::singleShot(0, this, [] {
        if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
    });
}

void App::InstallSignalHandlers() {
    if (quitSignals) return;
    quitSignals = new QuitSignals(
        [this] {
            quitBySignal = true;
            Quit();
        },
        this);
}

// ------------------------------------------------------------ menus

void App::EnableMenuItems(bool askClipboard) {
    const auto& g = core.Globals;
    bool on = !g.bOFF;
    if (on && (askClipboard || clipboardStale)) {
        clipboardHasText = !clipboardText().isEmpty();
        clipboardStale = false;
    }
    bar->mFileLoad->setEnabled(on);
    bar->mFileSave->setEnabled(on);
    bar->mFileSettings->setEnabled(on);
    bar->mEditUndo->setEnabled(on && core.Calc.bUndo);
    bar->mEditCopy->setEnabled(on);
    bar->mEditPaste->setEnabled(on && clipboardHasText);
    bar->mViewTape->setEnabled(window->tapePanel() != nullptr);
    bar->mViewMem->setEnabled(window->memPanel() != nullptr);
    bar->mViewTape->setChecked(g.bWinTape);
    bar->mViewMem->setChecked(g.bWinMem);
    bar->mViewSmall->setChecked(g.scrScale == 0.25);
    bar->mViewMedium->setChecked(g.scrScale == 0.4);
    bar->mViewLarge->setChecked(g.scrScale == 0.5);
}

void App::refreshFace() { core.Out.UpdateDisplay(); }

void App::_mFileAbout_Action() {
    WAbout* about = WAbout::instance(window.get(), core.Globals);
    about->playSound = [this](int i) { core.Methods.PlaySound(i); };
    about->openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    about->show();
}

void App::_mFileLoad_Action() {
    if (!core.Globals.bOFF) File_Actions::MemoryLoad(window.get(), core);
}

// Number entry goes on: a number being typed is saved as X holds it.
void App::_mFileSave_Action() {
    if (!core.Globals.bOFF) WFileData::Open(window.get(), core, {});
}

void App::_mFileSettings_Action() {
    if (core.Globals.bOFF) return;
    core.Calc.EndOfEditing();
    refreshFace();
    ShowSettings();
}

void App::ShowSettings() { SettingsWindow::Show(core, window.get()); }

void App::_mEditUndo_Action() {
    if (core.Globals.bOFF || !core.Calc.bUndo) return;
    core.Calc.Key4310();
    refreshFace();
    if (core.Globals.bError) core.Methods.ShowErrorMessage();
}

void App::_mEditCopy_Action() {
    if (core.Globals.bOFF) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(WR::PlainNumberText(core.Calc.Stk[1])));
}

void App::_mEditPaste_Action() {
    if (core.Globals.bOFF) return;
    if (k7q::DisplayMenu::Paste(core, CalcFace::PastedNumber(QGuiApplication::clipboard()->text()))) refreshFace();
}

void App::_mEditReset_Action() {
    core.Calc.ResetMemory();
    refreshFace();
}

// Shows or hides a panel; the item's check mark follows its flag.
void App::togglePanel(bool& flag, QWidget* panel, QAction* item) {
    if (!panel) return;
    flag = !flag;
    window->fitPanels();
    item->setChecked(flag);
}

void App::_mViewTape_Action() { togglePanel(core.Globals.bWinTape, window->tapePanel(), bar->mViewTape); }
void App::_mViewMem_Action() { togglePanel(core.Globals.bWinMem, window->memPanel(), bar->mViewMem); }

void App::_mViewScale_Action(double scale) {
    core.Globals.scrScale = std::min(scale, std::max(WR::kMinScale, window->fitScale()));
    window->UpdateLayout();
    window->CentreOn(window->availableArea());
}

void App::_mViewFull_Action() {
    core.Globals.scrScale = window->fitScale();
    window->UpdateLayout();
    window->CentreOn(window->availableArea());
}

void App::_mViewPlus5_Action() {
    core.Globals.scrScale = WR::IncreasedScale(core.Globals.scrScale, window->fitScale());
    window->UpdateLayout();
    window->KeepOnScreen();
}

void App::_mViewMinus5_Action() {
    core.Globals.scrScale = std::max(core.Globals.scrScale - 0.05, 0.25);
    window->UpdateLayout();
}
