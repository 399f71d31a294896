#pragma once
#include <QHash>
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
    // A quit asked in the window whose saves failed asks here, once, whether
    // to stay (true) or quit anyway (tests replace it).
    std::function<bool(const QString&)> askToStay;
    // Told when a quit begins to save (true), and when the user stays after
    // all (false).
    std::function<void(bool)> quitBegins;
    // The box a report is shown in: the text, Ok, and no larger than the
    // parent's screen (the caller owns it).
    static QDialog* ReportBox(QWidget* parent, const QString& text);
    // The same with "Quit anyway" (accepts) and "Cancel" (rejects, also
    // on Escape).
    static QDialog* StayOrQuitBox(QWidget* parent, const QString& text);

    // Start-up: folder, defaults, saved files, first display, main window.
    void Event_Open();
    // Writes the saved-state files and the tape at a quit. True cancels the
    // quit: saving failed and the user, asked where `mayStay` (a quit of
    // ours, not the platform ending the program), chose to stay. Once a quit
    // went on, it does nothing.
    bool Event_CancelClose(bool mayStay);
    // The normal quit: saves, then leaves the event loop, whenever it is
    // asked (also before the loop runs, and from inside a modal box). A quit
    // asked in the window whose saves fail may be cancelled by the user.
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
    // A write that fails sets `previousKept` where the file that was there
    // is there as it was.
    QString ReadSettingsFile();
    QString ReadMemoryFile();
    QString WriteSettingsFile(bool* previousKept = nullptr);
    QString WriteMemoryFile(bool* previousKept = nullptr);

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
    // Makes the data folder where it is missing: why not, empty when it is there.
    static QString MakeDataFolder(const QString& folder);
    QString readFile(const char* name, bool memory);
    QString writeFile(const char* name, const std::string& text, bool* previousKept);
    // Saves settings, memory and tape: what could not be saved, and why.
    QStringList saveAll();
    // A report of the files: kept for the event loop during start-up,
    // written to standard error during a quit by signal, else a box.
    void report(const QString& text);
    QStringList startupReports;
    // Damaged saved files that could not be copied aside, never written
    // over, and why no copy could be made, as the start said it.
    QHash<QString, QString> keptFiles;
    bool starting = false;
    bool quitting = false;
    bool saved = false;
    bool asking = false;         // the box asks whether to stay
    bool quitBySignal = false;
    bool clipboardHasText = false;
    bool clipboardStale = true;  // changed while the calculator was off
    QuitSignals* quitSignals = nullptr;
};
