#include "settings/qt/SettingsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

#include "engine/Core.h"
#include "settings/qt/KeyEquivContainer.h"

namespace SC = k7q::SettingsChoices;

QPointer<SettingsWindow> SettingsWindow::instance_;

namespace {

struct Box {
    int x, y, w, h;
};

constexpr int kWinW = 640, kWinH = 690;
// The form (the five groups) above, the two buttons in a strip below it.
constexpr int kFormH = 640, kStripH = kWinH - kFormH;
// A popup may grow to this height before the whole form has to grow.
constexpr int kRowRoom = 24;

enum Group { gNumbers, gSounds, gInterface, gBehavior, gKeyboard, kGroups };
struct GroupDesign {
    const char* name;
    const char* caption;
    Box box;
};
constexpr GroupDesign kGroupDesign[kGroups] = {
    {"gNumbers", "Numbers", {20, 5, 290, 155}},
    {"gSounds", "Sounds", {330, 5, 290, 155}},
    {"gInterface", "Interface", {20, 165, 600, 55}},
    {"gBehavior", "Behavior", {20, 225, 600, 80}},
    {"gKeyboard", SC::kKeyboardTitle, {10, 310, 620, 330}},
};

// Each setting's label and popup, in window coordinates, and its group.
struct RowDesign {
    Group group;
    Box label, popup;
};
constexpr RowDesign kRowDesign[SC::kPopups] = {
    {gNumbers, {30, 30, 150, 20}, {190, 30, 80, 20}},     // ppNumFormat
    {gNumbers, {30, 55, 150, 20}, {190, 55, 80, 20}},     // ppNdecs
    {gNumbers, {30, 80, 150, 20}, {190, 80, 80, 20}},     // ppDecSep
    {gNumbers, {30, 105, 150, 20}, {190, 105, 80, 20}},   // ppNdigits
    {gNumbers, {30, 130, 110, 20}, {190, 130, 80, 20}},   // ppDates
    {gSounds, {340, 30, 150, 20}, {500, 30, 80, 20}},     // ppClkSound
    {gSounds, {340, 55, 150, 20}, {500, 55, 80, 20}},     // ppClkVol
    {gSounds, {340, 80, 150, 20}, {500, 80, 80, 20}},     // ppEffSound
    {gSounds, {340, 105, 150, 20}, {500, 105, 80, 20}},   // ppEffVol
    {gSounds, {340, 130, 150, 20}, {500, 130, 80, 20}},   // ppSpoken
    {gInterface, {30, 190, 150, 20}, {190, 190, 80, 20}}, // ppDspBrght
    {gInterface, {340, 190, 150, 20}, {500, 190, 80, 20}},// ppHighLight
    {gBehavior, {30, 250, 130, 20}, {160, 250, 110, 20}}, // ppInsPrgm
    {gBehavior, {30, 275, 130, 20}, {160, 275, 110, 20}}, // ppExecPrgm
    {gBehavior, {310, 250, 130, 20}, {440, 250, 140, 20}},// ppClx
    {gBehavior, {310, 275, 130, 20}, {440, 275, 140, 20}},// ppOnKey
};
constexpr Box kEditor{20, 340, 600, 280};
constexpr Box kHint{20, 620, 600, 18};  // the editor's hint, in the group's last strip
constexpr Box kDefault{90, 650, 80, 20}, kClose{470, 650, 80, 20};

}  // namespace

SettingsWindow* SettingsWindow::Existing() { return instance_.data(); }

SettingsWindow* SettingsWindow::Instance(k7q::Core& core, QWidget* parent) {
    if (!instance_) instance_ = new SettingsWindow(core, parent);
    return instance_;
}

SettingsWindow* SettingsWindow::Show(k7q::Core& core, QWidget* parent) {
    const bool fresh = !instance_;
    SettingsWindow* w = Instance(core, parent);
    if (fresh) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) w->fitTo(screen->availableGeometry(), w->frameGuess());
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

QSize SettingsWindow::FitSize(QSize form, const QRect& area, const QMargins& frame) {
    const int roomW = area.width() - frame.left() - frame.right();
    const int roomH = area.height() - frame.top() - frame.bottom();
    int w = std::min(form.width(), roomW), h = std::min(form.height(), roomH);
    // A scroll bar needs room of its own beside the form, where there is any.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (h < form.height()) w = std::min(form.width() + bar, roomW);
    if (w < form.width()) h = std::min(form.height() + bar, roomH);
    return {std::max(w, 1), std::max(h, 1)};
}

void SettingsWindow::fitTo(const QRect& area, const QMargins& frame) {
    auto px = [this](int v) { return static_cast<int>(std::lround(v * k_)); };
    const QSize size = FitSize(QSize(px(kWinW), px(kWinH)), area, frame);
    setFixedSize(size);
    const int strip = std::min(px(kStripH), size.height());
    scroll_->setGeometry(0, 0, size.width(), size.height() - strip);
    // The buttons keep their design places, spread over a narrower dialog.
    const double across = double(size.width()) / px(kWinW);
    for (QPushButton* bu : {buDefault_, buOk_}) {
        const QPoint design = bu->property("designCentre").toPoint();
        bu->move(int(design.x() * across) - bu->width() / 2, size.height() - strip + design.y() - bu->height() / 2);
    }
    // Centred, and never above or left of the area: the title bar stays reachable.
    const QSize outer = size.grownBy(frame);
    const int x = area.left() + std::max(0, (area.width() - outer.width()) / 2);
    const int y = area.top() + std::max(0, (area.height() - outer.height()) / 2);
    move(x, y);
}

// The window manager's frame around a window, as margins.
QMargins SettingsWindow::FrameOf(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The frame the window manager will draw, before the dialog has one: the
// calculator window's, else a title bar's worth.
QMargins SettingsWindow::frameGuess() const {
    if (QGuiApplication::platformName() == "offscreen") return {};
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr; owner && owner->isVisible()) {
        const QMargins m = FrameOf(owner);
        if (!m.isNull()) return m;
    }
    return {4, 32, 4, 4};
}

void SettingsWindow::keepOnScreen() {
    if (fitting_ || settled_ || !isVisible()) return;
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // Once framed, the dialog is the person's to move, off the edge too.
    settled_ = frameGeometry() != geometry();
    if (area.contains(frameGeometry())) return;
    fitting_ = true;
    fitTo(area, FrameOf(this));
    fitting_ = false;
}

bool SettingsWindow::event(QEvent* e) {
    const bool done = QDialog::event(e);
    if (e->type() == QEvent::Move || e->type() == QEvent::Show) keepOnScreen();
    return done;
}

SettingsWindow::SettingsWindow(k7q::Core& core, QWidget* parent) : QDialog(parent), C(core) {
    setObjectName("SettingsWindow");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setSizeGripEnabled(false);
    setWindowTitle("Calculator Settings");
    k_ = fitScale();
    build();
    UpdItems();  // the open step: the popups show the settings, nothing applied
}

SettingsWindow::~SettingsWindow() = default;

// The design is laid out for a standard font; a larger system font enlarges
// the whole form evenly, as far as the screen allows.
double SettingsWindow::fitScale() const {
    const QFontMetrics fm(font());
    double k = 1.0;
    for (int p = 0; p < SC::kPopups; ++p) {
        const auto& row = SC::Rows()[p];
        const RowDesign& d = kRowDesign[p];
        k = std::max(k, (fm.horizontalAdvance(QString::fromUtf8(row.label).trimmed()) + 4.0) / d.label.w);
        QComboBox probe;
        for (const auto& item : row.items) probe.addItem(QString::fromStdString(item));
        const QSize hint = probe.sizeHint();
        k = std::max({k, double(hint.width()) / d.popup.w, double(hint.height()) / kRowRoom});
    }
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const double room = (s->availableGeometry().height() - 60.0) / kWinH;
        k = std::min(k, std::max(1.0, room));
    }
    return std::ceil(k * 20.0 - 1e-9) / 20.0;
}

void SettingsWindow::build() {
    auto px = [this](int v) { return static_cast<int>(std::lround(v * k_)); };
    auto rect = [&](const Box& b) { return QRect(px(b.x), px(b.y), px(b.w), px(b.h)); };
    setFixedSize(px(kWinW), px(kWinH));
    // The groups lie on a page in design coordinates; the page scrolls
    // only when the screen is too small for the whole dialog.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("scrollForm");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(false);
    scroll_->setGeometry(0, 0, px(kWinW), px(kFormH));
    page_ = new QWidget;
    page_->setObjectName("form");
    page_->setFixedSize(px(kWinW), px(kFormH));
    scroll_->setWidget(page_);
    scroll_->viewport()->setAutoFillBackground(false);
    page_->setAutoFillBackground(false);
    // Whatever takes the focus, from the buttons below the form too, is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && page_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 0, 0);
    });

    QGroupBox* groups[kGroups];
    auto makeGroup = [&](Group g) {
        auto* box = new QGroupBox(kGroupDesign[g].caption, page_);
        box->setObjectName(kGroupDesign[g].name);
        box->setGeometry(rect(kGroupDesign[g].box));
        box->setFocusPolicy(Qt::NoFocus);
        groups[g] = box;
    };
    // Window coordinates into a group box's own.
    auto inGroup = [&](Group g, const Box& b) { return rect(b).translated(-rect(kGroupDesign[g].box).topLeft()); };

    makeGroup(gKeyboard);
    kbdEquiv_ = new KeyEquivContainer(C, k_, groups[gKeyboard]);
    kbdEquiv_->move(inGroup(gKeyboard, kEditor).topLeft());
    kbdEquiv_->placeHint(inGroup(gKeyboard, kHint));

    auto makeRow = [&](Popup p) {
        const auto& row = SC::Rows()[p];
        const RowDesign& d = kRowDesign[p];
        auto* pp = new QComboBox(groups[d.group]);
        pp->setObjectName(row.name);
        for (const auto& item : row.items) pp->addItem(QString::fromStdString(item));
        pp->setCurrentIndex(row.design);
        pp->setEnabled(false);
        pp->setToolTip(QString::fromUtf8(row.tip));
        pp->setMaxVisibleItems(12);
        // Centred on its row, as tall as the font needs within the row.
        QRect r = inGroup(d.group, d.popup);
        const int h = std::clamp(pp->sizeHint().height(), r.height(), px(kRowRoom));
        r.setTop(r.center().y() - h / 2);
        r.setHeight(h);
        pp->setGeometry(r);
        auto* lbl = new QLabel(QString::fromUtf8(row.label), groups[d.group]);
        lbl->setObjectName(row.labelName);
        lbl->setGeometry(inGroup(d.group, d.label).adjusted(0, -2, 0, 2));
        lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lbl->setTextFormat(Qt::PlainText);
        lbl->setFocusPolicy(Qt::NoFocus);
        popups_[p] = pp;
        labels_[p] = lbl;
        connect(pp, &QComboBox::activated, this, [this, p](int index) { change(p, index); });
    };

    makeGroup(gNumbers);
    for (Popup p : {SC::ppNumFormat, SC::ppNdecs, SC::ppDecSep, SC::ppNdigits, SC::ppDates}) makeRow(p);
    makeGroup(gSounds);
    for (Popup p : {SC::ppClkSound, SC::ppClkVol, SC::ppEffSound, SC::ppEffVol, SC::ppSpoken}) makeRow(p);
    makeGroup(gBehavior);
    for (Popup p : {SC::ppClx, SC::ppInsPrgm, SC::ppExecPrgm, SC::ppOnKey}) makeRow(p);
    labels_[SC::ppClkSound]->setToolTip("Key click feedback sound ON or OFF");

    auto makeButton = [&](const char* name, const char* caption, const char* tip, const Box& b) {
        auto* bu = new QPushButton(caption, this);
        bu->setObjectName(name);
        bu->setToolTip(tip);
        QRect r = rect(b);
        const QSize hint = bu->sizeHint();
        const int h = std::clamp(hint.height(), r.height(), px(28));
        const int w = std::max(r.width(), hint.width());
        bu->setGeometry(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
        // Its centre across the dialog and down from the top of the button strip.
        bu->setProperty("designCentre", QPoint(r.center().x(), r.center().y() - px(kFormH)));
        return bu;
    };
    buOk_ = makeButton("buOk", "Close", "Close the settings window", kClose);
    buOk_->setDefault(true);
    buDefault_ = makeButton("buDefault", "Defaults", "Set default factory settings", kDefault);
    buDefault_->setAutoDefault(false);  // Return closes; it never resets
    connect(buOk_, &QPushButton::clicked, this, &SettingsWindow::buOk_Action);
    connect(buDefault_, &QPushButton::clicked, this, &SettingsWindow::buDefault_Action);

    makeGroup(gInterface);
    for (Popup p : {SC::ppDspBrght, SC::ppHighLight}) makeRow(p);

    const QList<QWidget*> chain = tabChain();
    for (int i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    popups_[SC::ppNumFormat]->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> SettingsWindow::tabChain() const {
    QList<QWidget*> chain;
    for (Popup p : {SC::ppNumFormat, SC::ppNdecs, SC::ppDecSep, SC::ppNdigits, SC::ppDates, SC::ppClkSound, SC::ppClkVol,
                    SC::ppEffSound, SC::ppEffVol, SC::ppSpoken, SC::ppClx, SC::ppInsPrgm, SC::ppExecPrgm, SC::ppOnKey})
        chain << popups_[p];
    chain << buOk_ << buDefault_ << kbdEquiv_->tabChain() << popups_[SC::ppDspBrght] << popups_[SC::ppHighLight];
    return chain;
}

void SettingsWindow::UpdItems() {
    for (Popup p : SC::kFillOrder) {
        QComboBox* pp = popups_[p];
        pp->setEnabled(false);
        pp->setCurrentIndex(SC::FillIndex(C.Settings, p));
        pp->setEnabled(true);
    }
    kbdEquiv_->BuildCurrentEquiv();
}

// A disabled popup is being set by the dialog itself: nothing to apply.
void SettingsWindow::change(Popup p, int index) {
    if (!popups_[p]->isEnabled()) {
        popups_[p]->setEnabled(true);
        return;
    }
    SC::Apply(C, p, index);
}

void SettingsWindow::buDefault_Action() {
    SC::Defaults(C);
    UpdItems();
    kbdEquiv_->model.TagFace();  // the face's tooltips name the default keys at once
}

void SettingsWindow::buOk_Action() { close(); }

// The calculator takes the keyboard back at once, also where no window
// manager hands it over.
void SettingsWindow::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    if (QWidget* owner = parentWidget()) owner->window()->activateWindow();
}
