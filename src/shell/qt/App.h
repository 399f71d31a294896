#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "engine/Core.h"
#include "shell/qt/AppOutside.h"

class CalcFace;
class MainMenuBar;
class MainWindow;
class MemoryContainer;
class TapeContainer;
class QAction;
class QDialog;
class QuitSignals;
class QWidget;

// The application: start-up, shut-down, the saved-state files and the menu
// commands. One exists for the run (tests make one per case).
class App : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kVersion = "4.0.2";
    static constexpr const char* kMaker = "VantrelSoftware";

    App();
    ~App() override;

    AppOutside out;
    k7q::Core core{out};
    CalcFace* face;             // owned by the window once embedded
    MainMenuBar* bar;           // owned by the window
    std::unique_ptr<MainWindow> window;
    TapeContainer* tape;        // the panels, owned by the window
    MemoryContainer* mem;

    // Message boxes go through here so tests can watch them.
    std::function<void(const QString&)> messageBox;
    // The box a report is shown in: the text, Ok, and no larger than the
    // parent's screen (the caller owns it).
    static QDialog* ReportBox(QWidget* parent, const QString& text);

    // Start-up: folder, defaults, saved files, first display, main window.
    void Event_Open();
    // Writes both saved-state files (runs once per quit).
    void Event_CancelClose();
    // The normal quit: saves, then leaves the event loop, whenever it is
    // asked (also before the loop runs, and from inside a modal box).
    void Quit();
    // True once a quit began: the program ends without running (on).
    bool Quitting() const { return quitting; }
    QString AppFolder() const { return QString::fromStdString(core.Globals.AppFolder); }
    // The program's folder in the user's data folder (needs no App).
    static QString DataFolder();
    // A later start asked this one to come forward: its window is shown,
    // raised and activated.
    void ComeForward();

    // The saved-state files; each returns an error text, empty on success.
    QString ReadSettingsFile();
    QString ReadMemoryFile();
    QString WriteSettingsFile();
    QString WriteMemoryFile();

    // Sets the menu items' enabled states and check marks. The clipboard is
    // asked only when askClipboard is set (a menu opens, the clipboard
    // changed): a key release keeps its last answer, since a slow clipboard
    // owner would stall every key.
    void EnableMenuItems(bool askClipboard = true);
    // The clipboard's text as the enabling asks it (tests replace it).
    std::function<QString()> clipboardText;

    // Menu commands.
    void _mFileAbout_Action();
    void _mFileLoad_Action();
    void _mFileSave_Action();
    void _mFileSettings_Action();
    // Shows the settings dialog (File > Settings... and g ON).
    void ShowSettings();
    void _mEditUndo_Action();
    void _mEditCopy_Action();
    void _mEditPaste_Action();
    void _mEditReset_Action();
    void _mViewTape_Action();
    void _mViewMem_Action();
    void _mViewScale_Action(double scale);  // Minimum, Medium, Large Size
    void _mViewFull_Action();
    void _mViewPlus5_Action();
    void _mViewMinus5_Action();

    // SIGTERM, SIGINT and SIGHUP quit through Quit().
    void InstallSignalHandlers();

    // The pasted text as a number: locale-free first, then the user's locale.

private:
    void attachCommands();
    void refreshFace();
    void connectPanels();
    void togglePanel(bool& flag, QWidget* panel, QAction* item);
    QString readFile(const char* name, bool memory);
    QString writeFile(const char* name, const std::string& text);
    // A report of the files: kept for the event loop during start-up,
    // written to standard error during a quit by signal, else a box.
    void report(const QString& text);
    QStringList startupReports;
    // Damaged saved files that could not be copied aside: never written over.
    QStringList keptFiles;
    bool starting = false;
    bool quitting = false;
    bool tapeReportsMuted = false;
    bool saved = false;
    bool quitBySignal = false;
    bool clipboardHasText = false;
    bool clipboardStale = true;  // changed while the calculator was off
    QuitSignals* quitSignals = nullptr;
};
