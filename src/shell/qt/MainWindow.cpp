#include "shell/qt/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "engine/Core.h"
#include "face/qt/CalcFace.h"
#include "face/qt/PcKeys.h"
#include "shell/WindowRules.h"
#include "shell/qt/MainMenuBar.h"

namespace WR = k7q::WindowRules;

bool KeyField::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Plain keys are the calculator's; chords are the menu's shortcuts.
        if (PcKeys::IsChord(static_cast<QKeyEvent*>(e))) {
            e->ignore();
            return false;
        }
        e->accept();
        return true;
    case QEvent::KeyPress:
        if (onKeyDown) onKeyDown(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::KeyRelease:
        if (onKeyUp) onKeyUp(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::FocusOut:
        if (onFocusOut) onFocusOut();
        return QLineEdit::event(e);
    default:
        return QLineEdit::event(e);
    }
}

MainWindow::MainWindow(k7q::Core& core, MainMenuBar* bar) : C(core) {
    setMenuBar(bar);
    setWindowTitle(QString::fromStdString(C.Globals.appName));
    content = new QWidget(this);
    content->setObjectName("content");
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, QColor(50, 50, 50));
    content->setPalette(pal);
    content->setMinimumSize(600, 338);
    content->setMaximumSize(4800, 2700);
    setCentralWidget(content);

    efKeyInput = new KeyField(content);
    efKeyInput->setObjectName("efKeyInput");
    efKeyInput->setGeometry(0, -50, 80, 22);
    efKeyInput->setFocusPolicy(Qt::StrongFocus);
    // Keys, not composed text: an input method would swallow the presses.
    efKeyInput->setAttribute(Qt::WA_InputMethodEnabled, false);
    bar->setKeyField(efKeyInput);
    efKeyInput->onKeyDown = [this](QKeyEvent* e) { efKeyInput_KeyDown(e); };
    efKeyInput->onKeyUp = [this](QKeyEvent* e) { efKeyInput_KeyUp(e); };
    // The focus leaves inside another widget's event code (a menu opening):
    // no box may open there.
    efKeyInput->onFocusOut = [this] { deferringReports([this] { releaseHeldKeys(); }); };
    releaseTimer = new QTimer(this);
    releaseTimer->setSingleShot(true);
    releaseTimer->setInterval(kReleaseWaitMs);
    connect(releaseTimer, &QTimer::timeout, this, &MainWindow::finishPendingReleases);
    frameWatch = new QTimer(this);
    frameWatch->setInterval(50);
    connect(frameWatch, &QTimer::timeout, this, &MainWindow::fitToFrame);
    resize(1200, 675);
}

// The key field outlives this object's members while Qt tears the window
// down; it must not call back into them.
MainWindow::~MainWindow() {
    efKeyInput->onKeyDown = nullptr;
    efKeyInput->onKeyUp = nullptr;
    efKeyInput->onFocusOut = nullptr;
}

void MainWindow::setPanels(QWidget* t, QWidget* m) {
    tape = t;
    mem = m;
    for (QWidget* w : {tape, mem})
        if (w) w->setParent(content);
}

// ------------------------------------------------------------------ keys

namespace {
// Identifies the physical key, so its release is known whatever Shift did.
quint64 KeyId(const QKeyEvent* e) {
    return e->nativeScanCode() ? e->nativeScanCode() : (quint64(1) << 40) | quint64(e->key());
}
} // namespace

void MainWindow::efKeyInput_KeyDown(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    // A release and a press of one key at the same instant are the window
    // system's repeat of a held key, even when it did not flag them so: the
    // held-back release is dropped and the key stays down.
    const quint64 id = KeyId(e);
    if (e->timestamp() != 0) {
        auto it = pendingRelease.find(id);
        if (it != pendingRelease.end() && it.value() == e->timestamp()) {
            pendingRelease.erase(it);
            return;
        }
    }
    finishPendingReleases();  // keys work in the order they were used
    if (PcKeys::IsChord(e)) return;
    if (id == lastRelease.first && e->timestamp() == lastRelease.second && e->timestamp() != 0) return;
    const QList<uint> text = e->text().toUcs4();
    if (text.isEmpty()) return;  // Shift, arrows, function keys
    int index = WR::KeyIndexFor(C.Settings.keyAsciiEquiv, PcKeys::CapsLockFree(text.first(), e->modifiers()));
    held.insert(KeyId(e), index);
    if (index == WR::kSpeakX) C.Out.Speak(C.Methods.Display(C.Calc.Stk[1]));
    else if (index == WR::kUnbound) C.Methods.PlaySound(k7q::kSoundError);
    else C.Face.kbdDown(index);
}

void MainWindow::efKeyInput_KeyUp(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    const quint64 id = KeyId(e);
    if (!held.contains(id)) {  // its press worked nothing
        lastRelease = {id, e->timestamp()};
        return;
    }
    finishPendingReleases();
    if (e->timestamp() == 0) {  // no window system time: no repeat to wait for
        finishRelease(id, 0);
        return;
    }
    // The window system may not have delivered the press of a repeat yet;
    // the release waits briefly for it.
    pendingRelease.insert(id, e->timestamp());
    releaseTimer->start();
}

void MainWindow::finishPendingReleases() {
    releaseTimer->stop();
    const auto pending = std::exchange(pendingRelease, {});
    for (auto it = pending.begin(); it != pending.end(); ++it) finishRelease(it.key(), it.value());
}

void MainWindow::finishRelease(quint64 id, quint64 time) {
    lastRelease = {id, time};
    auto it = held.find(id);
    if (it == held.end()) return;
    int index = it.value();
    held.erase(it);
    C.Methods.PlaySound(k7q::kSoundRelease);
    if (index == WR::kUnbound) C.Methods.PlaySound(k7q::kSoundError);
    else if (index != WR::kSpeakX) C.Face.kbdUp(index);
}

// A key whose release will never reach us (the focus went elsewhere) is
// finished now, so no calculator key stays down.
void MainWindow::releaseHeldKeys() {
    finishPendingReleases();
    const auto keys = held;
    held.clear();
    for (int index : keys)
        if (index >= 0) C.Face.kbdUp(index);
}

// ---------------------------------------------------------------- layout

int MainWindow::menuHeight() const {
    QMenuBar* bar = menuBar();
    if (!bar || bar->isHidden()) return 0;
    // The bar collapses while its menus are hidden (calculator off).
    return bar->sizeHint().height();
}

QRect MainWindow::availableArea() const {
    if (screenArea) return screenArea();
    QScreen* s = screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1920, 1040);
}

QSize MainWindow::frameExtra() const {
    const QWindow* w = windowHandle();
    const QMargins m = w ? w->frameMargins() : QMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// The window's frame where the window system has it now, at the size last
// asked for. The widget's own copy of its place follows only the move events
// Qt sends, and Qt sends none when reports it folds together end where an
// earlier one was; the window's own size lags a resize until the window
// manager answers it.
QRect MainWindow::frameRect() const {
    const QWindow* w = windowHandle();
    if (!w) return frameGeometry();
    return QRect(w->position(), size()).marginsAdded(w->frameMargins());
}

// Puts the frame's top-left corner at p, at the widget's size. QWidget::move
// keeps the widget's own copy in step, but asks for nothing when that copy
// already says p, and converts with the frame size the widget last heard
// of: the window itself is then asked for whatever still differs.
void MainWindow::placeFrameAt(const QPoint& p) {
    move(p);
    QWindow* w = windowHandle();
    if (!w || !w->handle()) return;
    const QMargins m = w->frameMargins();
    const QRect want(p + QPoint(m.left(), m.top()), size());
    if (w->geometry() != want) w->setGeometry(want);
}

QSize MainWindow::ownSize() const { return frameExtra() + QSize(0, menuHeight()); }

double MainWindow::fitScale() const {
    const QRect a = availableArea();
    const QSize own = ownSize();
    return WR::FitScale(a.width(), a.height(), own.width(), own.height(), C.Globals.bWinTape, C.Globals.bWinMem);
}

void MainWindow::fitPanels() {
    C.Globals.scrScale = std::min(C.Globals.scrScale, std::max(WR::kMinScale, fitScale()));
    UpdateLayout();
    KeepOnScreen();
}

void MainWindow::Event_Open(CalcFace* f, const QRect& available) {
    auto& g = C.Globals;
    // A saved scale never makes a window larger than the screen.
    g.scrScale = WR::OpeningScale(g.scrScale, fitScale());
    const WR::Rect faceRect = WR::ComputeLayout(g.scrScale, false, false).face;
    resize(faceRect.width, faceRect.height + menuHeight());
    CentreOn(available);
    face = f;
    face->setParent(content);
    face->setFocusPolicy(Qt::NoFocus);
    face->show();
    for (QWidget* w : {tape, mem})
        if (w) w->lower();
    UpdateLayout();
}

void MainWindow::CentreOn(const QRect& a) {
    // The whole window, frame included, centred; its title bar and menus
    // never above or left of the area.
    const QSize f = frameRect().size();
    const int left = static_cast<int>(std::trunc(a.left() + (a.width() - f.width()) / 2.0));
    const int top = static_cast<int>(std::trunc(a.top() + (a.height() - f.height()) / 2.0));
    placeFrameAt({std::max(left, a.left()), std::max(top, a.top())});
}

void MainWindow::KeepOnScreen() {
    const QRect a = availableArea();
    const QRect f = frameRect();
    const int left = std::max(a.left(), std::min(f.left(), a.right() + 1 - f.width()));
    const int top = std::max(a.top(), std::min(f.top(), a.bottom() + 1 - f.height()));
    // The window system's copy may also hold an earlier size; once the
    // window exists, placeFrameAt asks for whatever differs.
    if (left != f.left() || top != f.top() || (windowHandle() && windowHandle()->handle())) placeFrameAt({left, top});
}

void MainWindow::UpdateLayout() {
    auto& g = C.Globals;
    const int memHeight =
        g.bWinMem ? WR::MemHeight(g.scrScale, availableArea().height(), ownSize().height()) : WR::kMemHeight;
    WR::Layout l = WR::ComputeLayout(g.scrScale, g.bWinTape, g.bWinMem, memHeight);
    auto place = [](QWidget* w, const WR::Rect& r) { w->setGeometry(r.left, r.top, r.width, r.height); };
    laying = true;
    if (tape && g.bWinTape) place(tape, l.tape);
    if (mem && g.bWinMem) place(mem, l.mem);
    requested = QSize(l.width, l.height + menuHeight());
    resize(requested);
    if (face) {
        place(face, l.face);
        face->applyScale();
    }
    if (tape) tape->setVisible(g.bWinTape);
    if (mem) mem->setVisible(g.bWinMem);
    laying = false;
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (knownFrame.width() >= 0 && frameExtra() != knownFrame) return fitToFrame();
    if (laying || size() == requested) return;
    // The user is resizing: the room decides the scale, and the window
    // snaps to the face's shape.
    auto& g = C.Globals;
    g.scrScale = std::min(WR::ScaleForRoom(width(), height() - menuHeight(), g.bWinTape, g.bWinMem),
                          std::max(WR::kMinScale, fitScale()));
    UpdateLayout();
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    efKeyInput->setFocus();
    // The menu bar's real height is known only once shown, and a window
    // manager's frame only some time later: the window is fitted and placed
    // again whenever the frame's size changes, watched for a while.
    knownFrame = QSize(-1, -1);
    QTimer::singleShot(0, this, &MainWindow::fitToFrame);
    frameWatch->start();
    frameWatchUntil.start();
    shownAt.start();
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    if (knownFrame.width() >= 0) fitToFrame();
}

void MainWindow::fitToFrame() {
    const bool framed = knownFrame.width() > 0 || knownFrame.height() > 0;
    const bool watching = frameWatchUntil.isValid() && (!frameWatchUntil.hasExpired(kFrameWatchMs) ||
                                                        (!framed && !frameWatchUntil.hasExpired(kNoFrameWatchMs)));
    if (!watching) frameWatch->stop();
    if (!isVisible()) return;
    const QSize frame = frameExtra();
    if (frame != knownFrame) {
        knownFrame = frame;
        if ((frame.width() > 0 || frame.height() > 0) && frameWatch->isActive()) frameWatchUntil.start();
        fitPanels();
        return;
    }
    // While the window manager still places the window, it is kept on the
    // screen as it settles; one that still moves it is watched on.
    if (!watching) return;
    const QRect seen = frameRect();
    KeepOnScreen();
    if (frameRect() != seen && !shownAt.hasExpired(kNoFrameWatchMs)) frameWatchUntil.start();
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) efKeyInput->setFocus();
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // The window keeps the face's shape: a maximise asks for the largest
        // scale that fits, placed on the screen.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            C.Globals.scrScale = std::max(WR::kMinScale, fitScale());
            UpdateLayout();
            CentreOn(availableArea());
        });
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (onClose && !onClose()) e->ignore();
    else e->accept();
}
