#include "settings/qt/KeyEquivContainer.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>

#include "engine/Core.h"
#include "face/qt/FaceArt.h"
#include "face/qt/PcKeys.h"

namespace {

constexpr int kW = 600, kH = 280, kPicW = 600, kPicH = 240;
constexpr int kFieldH = 20;

// The keyboard picture, stretched to the canvas with area averaging and kept
// until the canvas size changes.
class KeyboardCanvas : public QWidget {
public:
    explicit KeyboardCanvas(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QImage& art = FaceArt::picture("KxCxN");
        if (art.isNull()) return;  // the editor's grey shows through
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        if (scaled_.size() != pixels || key_ != art.cacheKey()) {
            scaled_ = FaceArt::scaled(art, pixels);
            scaled_.setDevicePixelRatio(dpr);
            key_ = art.cacheKey();
        }
        p.drawImage(QPoint(0, 0), scaled_);
    }

private:
    QImage scaled_;
    qint64 key_ = -1;
};

const char* const kHintIdle = "Click a field, then press its PC key. Tab and Shift+Tab only move.";
const char* const kHintChosen = "Press the PC key for this field (Tab and Esc too); Shift+Tab leaves it.";

}  // namespace

// ----------------------------------------------------------------- field

KeyEquivField::KeyEquivField(KeyEquivContainer* editor, int index, QWidget* parent)
    : QLineEdit(parent), editor_(editor), index_(index) {
    setObjectName(QString("efT%1").arg(index));
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    // The text is the editor's alone: nothing typed, pasted or dropped lands in it.
    setReadOnly(true);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 169));
    pal.setColor(QPalette::Text, QColor(1, 1, 1));
    setPalette(pal);
}

bool KeyEquivField::event(QEvent* e) {
    const bool chosen = editor_->model.chosen == index_;
    switch (e->type()) {
        case QEvent::ShortcutOverride: {
            // Plain keys are the chosen field's, so no shortcut takes them.
            auto* k = static_cast<QKeyEvent*>(e);
            if (!chosen || PcKeys::IsChord(k)) return QLineEdit::event(e);
            e->accept();
            return true;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            // Ctrl+Tab and Shift+Tab always move; a chosen field gives up its key.
            const bool backtab = k->key() == Qt::Key_Backtab ||
                                 (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
            if ((k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
                focusNextPrevChild(!backtab);
                return true;
            }
            if (backtab) {
                editor_->efT_Left(index_);
                focusNextPrevChild(false);
                return true;
            }
            if (!chosen) return QLineEdit::event(e);  // an ordinary stop: Tab, Return and Escape act on the dialog
            editor_->efT_KeyDown(index_, k);
            return true;
        }
        case QEvent::KeyRelease:
            if (!chosen) return QLineEdit::event(e);
            return true;
        default: return QLineEdit::event(e);
    }
}

void KeyEquivField::mousePressEvent(QMouseEvent* e) {
    editor_->efT_MouseDown(index_);
    QLineEdit::mousePressEvent(e);
    selectAll();
}

// Reaching a field from the keyboard selects it for "Clear Key", so that
// works without the mouse; only a click lets the field take a key.
void KeyEquivField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) editor_->efT_Reached(index_);
}

// A box opened over the dialog (a refused key) takes the focus for a while;
// the field keeps waiting for its key. Any other move ends the wait.
void KeyEquivField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) editor_->efT_Left(index_);
}

// Return's label is a character few fonts carry; without one the field
// draws the arrow itself rather than an empty box.
void KeyEquivField::paintEvent(QPaintEvent* e) {
    static const QString kReturn = QString::fromUtf8("\u2B90");
    if (text() != kReturn || QFontMetrics(font()).inFontUcs4(0x2B90)) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    const double u = font().pixelSize() > 0 ? font().pixelSize() / 14.0 : 1.0;
    const QRectF glyph(width() / 2.0 - 6 * u, height() / 2.0 - 5 * u, 12 * u, 10 * u);
    QColor ink = pal.color(QPalette::Text);
    if (hasSelectedText()) {
        p.fillRect(glyph.adjusted(-2 * u, -2 * u, 2 * u, 2 * u), pal.color(QPalette::Highlight));
        ink = pal.color(QPalette::HighlightedText);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(ink, 2 * u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    // Down from the top right, then left to the arrow head.
    QPainterPath stem;
    stem.moveTo(glyph.right() - u, glyph.top());
    stem.lineTo(glyph.right() - u, glyph.bottom() - 3 * u);
    stem.lineTo(glyph.left() + 3 * u, glyph.bottom() - 3 * u);
    p.drawPath(stem);
    QPainterPath head;
    head.moveTo(glyph.left(), glyph.bottom() - 3 * u);
    head.lineTo(glyph.left() + 4.5 * u, glyph.bottom() - 7 * u);
    head.lineTo(glyph.left() + 4.5 * u, glyph.bottom() + u);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(head);
}

// ---------------------------------------------------------------- editor

KeyEquivContainer::KeyEquivContainer(k7q::Core& core, double scale, QWidget* parent)
    : QWidget(parent), model(core), C(core), k(scale) {
    setObjectName("kbdEquiv");
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(70, 70, 70));
    setPalette(pal);
    setFixedSize(px(kW), px(kH));

    keyboard_ = new KeyboardCanvas(this);
    keyboard_->setObjectName("keyboard");
    keyboard_->setGeometry(0, 0, px(kPicW), px(kPicH));

    keySelect_ = new QWidget(this);
    keySelect_->setObjectName("keySelect");
    keySelect_->setAutoFillBackground(true);
    QPalette red = keySelect_->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    keySelect_->setPalette(red);
    keySelect_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    keySelect_->setGeometry(px(8), px(8), px(49), px(22));
    keySelect_->hide();

    QFont fieldFont = font();
    fieldFont.setPixelSize(px(14));
    fieldFont.setBold(true);
    auto makeField = [&](int i) {
        auto* f = new KeyEquivField(this, i, this);
        f->setFont(fieldFont);
        // Design places on the keyboard grid; the open step puts each on its key.
        f->setGeometry(px(10), px(50), px(45), px(kFieldH));
        fields_[i] = f;
    };
    makeField(30);
    clrClear_ = new QPushButton("Clear Key", this);
    clrClear_->setObjectName("ClrClear");
    clrClear_->setToolTip("Clears the selected key equivalence");
    clrClear_->setAutoDefault(false);
    QFont buttonFont("Verdana");
    buttonFont.setStyleHint(QFont::SansSerif);
    buttonFont.setPixelSize(px(12));
    clrClear_->setFont(buttonFont);
    clrClear_->setGeometry(px(250), px(250), px(100), px(20));
    connect(clrClear_, &QPushButton::clicked, this, &KeyEquivContainer::ClrClear_Action);
    for (int i = 0; i < k7q::kKeyCount; ++i)
        if (i != 30) makeField(i);

    hint_ = new QLabel(parent);
    hint_->setObjectName("lblHint");
    hint_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setFocusPolicy(Qt::NoFocus);
    hint_->setWordWrap(false);
    showHint();

    messageBox = [this](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, window());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    Event_Open();
}

int KeyEquivContainer::px(double v) const { return static_cast<int>(std::lround(v * k)); }

QList<QWidget*> KeyEquivContainer::tabChain() const {
    QList<QWidget*> chain{fields_[30], clrClear_, fields_[28]};
    for (int i = 0; i < k7q::kKeyCount; ++i)
        if (i != 30 && i != 28) chain << fields_[i];
    return chain;
}

void KeyEquivContainer::Event_Open() {
    for (int i = 0; i < k7q::kKeyCount; ++i) {
        const auto place = k7q::KeyEquivEditor::FieldPlace(i);
        fields_[i]->setGeometry(px(place.left), px(place.top), px(place.width), px(kFieldH));
    }
    model.Open();
    showTexts();
}

void KeyEquivContainer::BuildCurrentEquiv() {
    model.BuildCurrentEquiv();
    showTexts();
}

void KeyEquivContainer::showTexts() {
    for (int i = 0; i < k7q::kKeyCount; ++i) {
        const QString text = QString::fromStdString(model.fieldText[i]);
        if (fields_[i]->text() != text) fields_[i]->setText(text);
    }
}

bool KeyEquivContainer::efT_KeyDown(int i, QKeyEvent* e) {
    if (model.chosen != i) return false;
    // Modifier keys, arrows and function keys bring no character; a held key
    // binds once; chords belong to the window.
    if (e->isAutoRepeat() || PcKeys::IsChord(e)) return true;
    const QList<uint> text = e->text().toUcs4();
    if (text.isEmpty()) return true;
    // Bound as the main window will look it up: a letter's case from Shift, not Caps Lock.
    const auto result = model.Typed(i, PcKeys::CapsLockFree(text.first(), e->modifiers()));
    if (result == k7q::KeyEquivEditor::KeyResult::NotAllowed) messageBox("Key not allowed ");
    showTexts();
    showHint();
    return true;
}

void KeyEquivContainer::efT_MouseDown(int i) {
    model.Choose(i);
    fields_[i]->setFocus(Qt::MouseFocusReason);
    fields_[i]->selectAll();
    frame(i);
    showHint();
}

void KeyEquivContainer::efT_Reached(int i) {
    model.Select(i);
    model.Unchoose();
    frame(i);
    showHint();
}

void KeyEquivContainer::efT_Left(int i) {
    if (model.chosen != i) return;
    model.Unchoose();
    fields_[i]->deselect();
    showHint();
}

// One line always: a large system font is made smaller here rather than cut.
void KeyEquivContainer::showHint() {
    const QString text = model.chosen >= 0 ? kHintChosen : kHintIdle;
    QFont f = font();
    const qreal full = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
    f.setPointSizeF(full);
    for (qreal pt = full; pt > 6 && QFontMetrics(f).horizontalAdvance(text) > hint_->width() - 4; pt -= 0.5)
        f.setPointSizeF(pt - 0.5);
    hint_->setFont(f);
    hint_->setText(text);
}

void KeyEquivContainer::placeHint(const QRect& r) {
    hint_->setGeometry(r);
    showHint();
}

void KeyEquivContainer::frame(int i) {
    const int m = std::max(2, px(2));
    keySelect_->setGeometry(fields_[i]->geometry().adjusted(-m, -m, m, m));
    keySelect_->show();
}

void KeyEquivContainer::ClrClear_Action() {
    model.ClearKey();
    showTexts();
}
