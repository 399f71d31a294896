#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <functional>
#include <utility>

namespace k7q { class Core; }
class CalcFace;
class MainMenuBar;
class QTimer;

// The hidden key field: every key reaches its handlers before any default
// handling (Tab, Backspace and Return included); Ctrl and Alt chords go on to
// the menu bar.
class KeyField : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyField(QWidget* parent) : QLineEdit(parent) {}
    std::function<void(QKeyEvent*)> onKeyDown, onKeyUp;
    std::function<void()> onFocusOut;

protected:
    bool event(QEvent* e) override;
};

// The main window: the face, with the tape panel at its right and the
// memory panel below it, sized from the scale; it captures the PC keyboard.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(k7q::Core& core, MainMenuBar* bar);
    ~MainWindow() override;

    KeyField* efKeyInput;
    QWidget* content;  // the window's area below the menu bar

    // The panels come with their own subsystems; until then they are absent.
    void setPanels(QWidget* tape, QWidget* mem);
    QWidget* tapePanel() const { return tape; }
    QWidget* memPanel() const { return mem; }

    // Clamps the scale, sizes and centres the window on the available area
    // and embeds the face.
    void Event_Open(CalcFace* face, const QRect& available);
    void UpdateLayout();
    void CentreOn(const QRect& available);
    // Moves the window as little as needed to lie within the available area.
    void KeepOnScreen();
    // The available area of the screen the window is on.
    QRect availableArea() const;
    // The largest scale at which the whole window, frame and menu bar
    // included, fits the available area with the panels shown now.
    double fitScale() const;
    // The scale no larger than fits, laid out and kept on the screen (after
    // a panel was shown or the frame's size changed).
    void fitPanels();
    // Tests stand in a screen of their own here.
    std::function<QRect()> screenArea;

    // Closing the window quits; false when the quit was cancelled and the
    // window stays.
    std::function<bool()> onClose;
    // Runs the finishing of held keys on focus-out: the shell has their
    // error reports wait until the focus change is over.
    std::function<void(const std::function<void()>&)> deferringReports = [](const std::function<void()>& f) { f(); };

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    void efKeyInput_KeyDown(QKeyEvent* e);
    void efKeyInput_KeyUp(QKeyEvent* e);
    void releaseHeldKeys();
    void finishPendingReleases();
    void finishRelease(quint64 id, quint64 time);
    int menuHeight() const;
    // The window's size beyond its content: the frame and the menu bar.
    QSize ownSize() const;
    // The size the window manager's frame adds, as last reported.
    QSize frameExtra() const;
    QRect frameRect() const;
    void placeFrameAt(const QPoint& p);
    // Fits the scale again and keeps the window on the screen when the
    // frame's size changed since last seen.
    void fitToFrame();

    k7q::Core& C;
    CalcFace* face = nullptr;
    QWidget* tape = nullptr;
    QWidget* mem = nullptr;
    QSize requested;     // the window size UpdateLayout last asked for
    bool laying = false;
    QHash<quint64, int> held;  // physical key -> what its press worked
    std::pair<quint64, quint64> lastRelease{0, 0};  // physical key, time
    // Releases held back until a repeat's press could follow: key -> time.
    QHash<quint64, quint64> pendingRelease;
    QTimer* releaseTimer = nullptr;
    QSize knownFrame{-1, -1};  // the frame's extra size last fitted to; -1: not shown yet
    QTimer* frameWatch = nullptr;
    QElapsedTimer frameWatchUntil;
    QElapsedTimer shownAt;
    // Watched this long after the frame last changed or the window was last
    // put back on the screen, and while no frame has come, up to the longer
    // time: a loaded window manager frames late.
    static constexpr int kFrameWatchMs = 3000;
    static constexpr int kNoFrameWatchMs = 30000;
    // Long enough for a loaded window system to deliver a repeat's press,
    // short enough that nobody sees a key come up late.
    static constexpr int kReleaseWaitMs = 25;
};
