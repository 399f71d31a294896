#include "face/qt/CalcFace.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "dispatch/HelpTags.h"
#include "engine/Core.h"
#include "face/DisplayMenu.h"
#include "face/FaceView.h"
#include "face/LcdCells.h"
#include "face/qt/FaceArt.h"

using namespace k7q;
namespace FL = k7q::FaceLayout;

// A picture made ahead of its first drawing by a worker thread, for what
// the face will draw if nothing changes before. Whichever comes first makes
// it: a paint that finds it not begun makes it there, so nothing ever waits
// on a thread that was not made or has not begun.
class AheadPicture {
public:
    AheadPicture(std::function<QImage()> make, qint64 art, QSize pixels, qreal dpr, int digits = 0)
        : art(art), pixels(pixels), dpr(dpr), digits(digits), make_(std::move(make)) {}
    // On the worker: makes it unless that has begun. A worker that fails
    // (out of memory) leaves it to the paint.
    void offer() {
        std::unique_lock lock(m_);
        if (begun_) return;
        begun_ = true;
        lock.unlock();
        QImage made;
        try {
            made = make_();
        } catch (const std::exception&) {
            lock.lock();
            begun_ = false;
            done_.notify_all();
            return;
        }
        lock.lock();
        picture_ = std::move(made);
        made_ = true;
        done_.notify_all();
    }
    // Where it is drawn, once: made here unless begun elsewhere, then
    // waited for. The picture is handed over, not shared, so setting its
    // pixel ratio there copies nothing.
    QImage take() {
        std::unique_lock lock(m_);
        done_.wait(lock, [this] { return made_ || !begun_; });
        if (made_) return std::move(picture_);
        begun_ = true;
        lock.unlock();
        return make_();
    }
    bool fits(qint64 a, const QSize& p, qreal r, int n = 0) const {
        return a == art && p == pixels && r == dpr && n == digits;
    }

    const qint64 art;
    const QSize pixels;
    const qreal dpr;
    const int digits;

private:
    std::function<QImage()> make_;
    std::mutex m_;
    std::condition_variable done_;
    bool begun_ = false, made_ = false;
    QImage picture_;
};

namespace {

QColor toQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

void setRect(QWidget* w, const DesignRect& r) { w->setGeometry(r.x, r.y, r.w, r.h); }

// A picture scaled to a widget's size in device pixels, area-averaged
// (sharper than a bilinear stretch at the face's usual third of the design
// size) and kept until the picture, the size or the pixel ratio changes.
class Stretched {
public:
    const QImage& of(const QImage& src, const QSize& size, qreal dpr) {
        const QSize pixels = (QSizeF(size) * dpr).toSize();
        if (src.cacheKey() != key_ || pixels != img_.size() || dpr != img_.devicePixelRatio()) {
            key_ = src.cacheKey();
            img_ = (src.isNull() || pixels.isEmpty()) ? QImage()
                   : src.size() == pixels          ? src
                                                   : FaceArt::scaled(src, pixels);
            img_.setDevicePixelRatio(dpr);
        }
        return img_;
    }

private:
    qint64 key_ = -1;
    QImage img_;
};

void drawStretched(QPainter& p, const QRect& target, const QImage& img, Stretched& cache) {
    if (img.isNull()) return;
    p.drawImage(target.topLeft(), cache.of(img, target.size(), p.device()->devicePixelRatioF()));
}

} // namespace

namespace facewidgets {

// Base of every canvas of the face: no focus, no background of its own.
class Canvas : public QWidget {
public:
    Canvas(CalcFace* face, QWidget* parent) : QWidget(parent), face_(face) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground, true);
    }

protected:
    QColor lcdColour() const { return toQColor(face_->core().Globals.colorDsp); }
    CalcFace* face_;
};

// The bezel: the frame art cut into slices so the window fits the digits.
// The slices are composed straight at display size, and only that picture
// is kept; it is made again when the digits, the size or the art change.
class Bezel : public Canvas {
public:
    using Canvas::Canvas;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), lcdColour());
        const int digits = face_->core().Settings.Digits();
        const QImage& art = FaceArt::picture("DspFrm");
        const qreal dpr = p.device()->devicePixelRatioF();
        if (digits != digits_ || art.cacheKey() != art_ || size() != size_ || dpr != dpr_) {
            shown_ = face_->bezelPicture(digits, (QSizeF(size()) * dpr).toSize(), dpr);
            digits_ = digits;
            art_ = art.cacheKey();
            size_ = size();
            dpr_ = dpr;
        }
        if (!shown_.isNull()) p.drawImage(rect().topLeft(), shown_);
    }

private:
    QImage shown_;
    int digits_ = 0;
    qint64 art_ = -1;
    QSize size_;
    qreal dpr_ = 0;
};

// The liquid-crystal display; a press opens its menu.
class LcdCanvas : public Canvas {
public:
    LcdCanvas(CalcFace* face, QWidget* parent) : Canvas(face, parent) { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (face_->dspPic_.isNull()) return;
        QPainter p(this);
        p.fillRect(rect(), lcdColour());
        drawStretched(p, rect(), face_->dspPic_, cache_);
    }
    void mousePressEvent(QMouseEvent* e) override { face_->openDisplayMenu(e->globalPosition().toPoint()); }

private:
    Stretched cache_;
};

// An annunciator: a transparent centred label. A text wider than its place
// ("GTO .12_") is narrowed to fit rather than cut at both ends.
class Annunciator : public QLabel {
public:
    Annunciator(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        // Centred by its advance, the ink reaches from (w - adv) / 2 + left
        // to (w - adv) / 2 + right; keep it a pixel inside both edges.
        const QFontMetricsF fm(font());
        const double adv = fm.horizontalAdvance(text());
        const QRectF ink = fm.boundingRect(text());
        const double need = std::max(adv - 2 * ink.left(), 2 * ink.right() - adv);
        const double room = width() - 2.0;
        if (need <= room || room <= 0) {
            QLabel::paintEvent(e);
            return;
        }
        const double k = room / need;
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.translate(1.0, 0);
        p.scale(k, 1.0);
        p.drawText(QRectF(0, 0, room / k, height()), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

class UndoMark : public Canvas {
public:
    UndoMark(CalcFace* face, QWidget* parent) : Canvas(face, parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), lcdColour());
        drawStretched(p, rect(), FaceArt::picture("Undo"), cache_);
    }

private:
    Stretched cache_;
};

class Keyboard : public Canvas {
public:
    Keyboard(CalcFace* face, QWidget* parent, QString pictureName)
        : Canvas(face, parent), name_(std::move(pictureName)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QImage& sheet = face_->sheet(name_, p.device()->devicePixelRatioF());
        if (!sheet.isNull()) p.drawImage(QPoint(0, 0), sheet);
    }

private:
    QString name_;
};

// One calculator key: its own part of a keyboard picture, lit by a pending
// prefix, darkened while pressed. The part is cut from the picture as the
// keyboard shows it, so the keyboard is scaled once for all its keys.
class Key : public Canvas {
public:
    Key(CalcFace* face, QWidget* parent, int index) : Canvas(face, parent), index_(index) {
        setCursor(Qt::PointingHandCursor);
    }
    QString sheetNor, sheetSel;

protected:
    void paintEvent(QPaintEvent*) override {
        const Core& core = face_->core();
        const int code = CalcContainer::Code(index_);
        const FaceState::KeyLook look = FaceState::LookFor(code, core.Calc.LastFn);
        QPainter p(this);
        if (look.lit) drawPart(p, sheetSel);
        else drawPart(p, sheetNor);
        if (look.litOver) drawPart(p, sheetSel);
        if (core.Face.down[index_]) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 55));
            p.drawRoundedRect(QRectF(rect()), 25, 25, Qt::RelativeSize);
        }
    }
    // Only the first button of a press counts; the release comes when the
    // last button goes up, wherever the pointer is then.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->buttons() != e->button()) return;
        face_->keyPressed(index_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->buttons() != Qt::NoButton) return;
        face_->keyReleased(index_);
    }

private:
    void drawPart(QPainter& p, const QString& name) {
        const qreal dpr = p.device()->devicePixelRatioF();
        const QImage& sheet = face_->sheet(name, dpr);
        if (sheet.isNull()) return;
        const QPointF at = QPointF(pos() - face_->keyboard()->pos()) * dpr;
        p.drawImage(QPointF(0, 0), sheet, QRectF(at, QSizeF(size()) * dpr));
    }
    int index_;
};

} // namespace facewidgets

CalcFace::CalcFace(Core& core, QWidget* parent) : QWidget(parent), core_(core) {
    using namespace facewidgets;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground, true);

    backFrame_ = new Bezel(this, this);
    imgUndo_ = new UndoMark(this, backFrame_);
    static const char* const placeholders[FL::kAnnunciators] = {"RPN", "F", "G", "( )", "BEGIN", "M.DY", "STO+_", "C", "PRGM"};
    // Created in the design's order: sequence, RPN, PRGM, ( ), C, M.DY, G, F, BEGIN.
    static const FL::Annunciator creation[FL::kAnnunciators] = {FL::Sequence, FL::RPN, FL::Prgm, FL::Pending, FL::Odd,
                                                                 FL::MDY, FL::G, FL::F, FL::Beg};
    for (FL::Annunciator a : creation) {
        auto* l = new Annunciator(QString::fromUtf8(placeholders[a]), backFrame_);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        l->setFocusPolicy(Qt::NoFocus);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(1, 1, 1));
        l->setPalette(pal);
        QFont font("Helvetica");
        font.setStyleHint(QFont::SansSerif);
        font.setBold(true);  // its size comes with the scale (applyScale)
        l->setFont(font);
        labels_[a] = l;
    }
    display_ = new LcdCanvas(this, backFrame_);
    kbdNormal_ = new Keyboard(this, this, "KxCxN");
    kbdFon_ = new Keyboard(this, this, "KxCxF");
    kbdFon_->hide();
    kbdFon_->setEnabled(false);
    for (int i = 0; i < CalcContainer::kKeys; ++i) keys_[i] = new Key(this, this, i);

    pseTimer_.setInterval(2000);
    pseTimer_.setSingleShot(true);
    rsTimer_.setInterval(100);
    connect(&rsTimer_, &QTimer::timeout, this, [this] { core_.Face.RSTimer_Action(); });
    connect(&pseTimer_, &QTimer::timeout, this, [this] { core_.Face.PauseTimer_Action(); });
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, [this] { core_.Face.RunSlice(); });
    reportTimer_.setSingleShot(true);
    connect(&reportTimer_, &QTimer::timeout, this, [this] {
        // A box or a menu waits in an event loop of its own, inside the
        // handling of the event that opened it: the report follows once it
        // is closed, and never opens over a menu.
        if (QThread::currentThread()->loopLevel() > 1 || QApplication::activePopupWidget()) {
            reportTimer_.start(50);
            return;
        }
        core_.Face.ShowRunReport();
    });

    applyScale();
    UpdKeyImgs();
    DspNumber(core_.Calc.dspLine);
    UpdateDisplay();
}

CalcFace::~CalcFace() = default;

void CalcFace::applyScale() {
    const double s = core_.Globals.scrScale;
    setFixedSize(FL::FacePixelW(s), FL::FacePixelH(s));
    setRect(backFrame_, FL::Scaled(FL::kBezel, s));
    setRect(display_, FL::Scaled(FL::kDisplay, s));
    syncLcdWidth();
    setRect(imgUndo_, FL::Scaled(FL::kUndo, s));
    for (int a = 0; a < FL::kAnnunciators; ++a) {
        setRect(labels_[a], FL::Scaled(FL::kLabels[a], s));
        QFont font = labels_[a]->font();
        // Fractional pixel sizes go through points at the screen's resolution.
        const double dpi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
        font.setPointSizeF(FL::LabelPixelSize(s) * 72.0 / dpi);
        labels_[a]->setFont(font);
    }
    for (int i = 0; i < CalcContainer::kKeys; ++i) setRect(keys_[i], FL::Scaled(FL::KeyRect(i), s));
    setRect(kbdFon_, FL::Scaled(FL::kKeyboard, s));
    setRect(kbdNormal_, FL::Scaled(FL::kKeyboard, s));
    update();
    prepareAhead();
}

void CalcFace::syncLcdWidth() {
    const int w = FL::LcdPixelWidth(core_.Settings.Digits(), core_.Globals.scrScale);
    if (display_->width() != w) display_->resize(w, display_->height());
}

void CalcFace::DspNumber(const std::string& line) {
    renderLine(line);
    syncLcdWidth();
    display_->repaint();
}

void CalcFace::renderLine(const std::string& line) {
    // Drawn afresh in the picture it replaces while the size holds, so a key
    // takes no new memory (a copy held elsewhere keeps what it showed).
    const QSize size(Lcd::PictureWidth(core_.Settings.Digits()), Lcd::kPictureH);
    if (dspPic_.size() != size) dspPic_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    dspPic_.fill(Qt::transparent);
    QPainter p(&dspPic_);
    for (const Lcd::Glyph& g : Lcd::Layout(line)) {
        const QImage& art = FaceArt::picture(QString::fromStdString(g.picture));
        if (!art.isNull()) p.drawImage(QRect(g.x, g.y, g.w, g.h), art, QRect(0, 0, g.w, g.h));
    }
}

void CalcFace::UpdateDisplay() {
    const FaceView v = FaceState::Compute(core_);
    core_.Globals.colorDsp = v.colour;
    syncLcdWidth();
    backFrame_->update();
    display_->setVisible(v.lcd);
    labels_[FL::Beg]->setVisible(v.steady);
    labels_[FL::MDY]->setVisible(v.steady);
    labels_[FL::Sequence]->setVisible(v.steady);
    labels_[FL::RPN]->setVisible(v.steady);
    imgUndo_->setVisible(v.undo);
    labels_[FL::F]->setVisible(v.f);
    labels_[FL::G]->setVisible(v.g);
    kbdFon_->setVisible(v.fOverlay);
    labels_[FL::Pending]->setVisible(v.pending);
    labels_[FL::Odd]->setVisible(v.odd);
    labels_[FL::Prgm]->setVisible(v.prgm);
    if (!v.on) return;
    for (auto* k : keys_) k->update();
    labels_[FL::RPN]->setText(QString::fromStdString(v.rpn));
    labels_[FL::Beg]->setText(QString::fromStdString(v.beg));
    labels_[FL::MDY]->setText(QString::fromStdString(v.mdy));
    labels_[FL::Sequence]->setText(QString::fromStdString(v.sequence));
    // The bezel's update above repaints the LCD inside it as well.
    if (v.renderLine) renderLine(core_.Calc.dspLine);
}

void CalcFace::UpdKeyImgs() {
    for (int i = 0; i < CalcContainer::kKeys; ++i) {
        const FaceState::KeySheets sheets = FaceState::SheetsFor(CalcContainer::Code(i), core_.Settings.bDelDigit);
        keys_[i]->sheetNor = QString::fromStdString(sheets.normal);
        keys_[i]->sheetSel = QString::fromStdString(sheets.lit);
    }
}

const QImage& CalcFace::sheet(const QString& name, qreal dpr) {
    const QSize pixels = (QSizeF(kbdNormal_->size()) * dpr).toSize();
    if (pixels != sheetPixels_ || dpr != sheetRatio_) {
        sheets_.clear();
        sheetPixels_ = pixels;
        sheetRatio_ = dpr;
    }
    const QImage& art = FaceArt::picture(name);
    Sheet& s = sheets_[name];
    if (s.art != art.cacheKey()) {
        s.art = art.cacheKey();
        if (name == QLatin1String("KxCxN") && sheetAhead_ && sheetAhead_->fits(art.cacheKey(), pixels, dpr))
            s.shown = sheetAhead_->take();
        else s.shown = FaceArt::scaled(art, pixels);
        s.shown.setDevicePixelRatio(dpr);
    }
    if (name == QLatin1String("KxCxN")) sheetAhead_.reset();
    return s.shown;
}

namespace {

QImage ComposedBezel(const QImage& art, int n, const QSize& pixels) {
    std::vector<FaceArt::Strip> strips;
    for (const Lcd::Slice& sl : Lcd::BezelSlices(n)) strips.push_back({sl.srcX, sl.srcW, sl.dstX, sl.dstW});
    return FaceArt::composed(art, strips, Lcd::kBezelW, pixels);
}

} // namespace

QImage CalcFace::bezelPicture(int n, const QSize& pixels, qreal dpr) {
    const QImage& art = FaceArt::picture("DspFrm");
    std::shared_ptr<AheadPicture> ahead = std::exchange(bezelAhead_, nullptr);
    QImage pic = ahead && ahead->fits(art.cacheKey(), pixels, dpr, n) ? ahead->take() : ComposedBezel(art, n, pixels);
    pic.setDevicePixelRatio(dpr);
    return pic;
}

void CalcFace::prepareAhead() {
    if (isVisible()) return;  // a face on screen draws at once
    const qreal dpr = devicePixelRatioF();
    const int n = core_.Settings.Digits();
    const QSize bezel = (QSizeF(backFrame_->size()) * dpr).toSize();
    const QSize keyboard = (QSizeF(kbdNormal_->size()) * dpr).toSize();
    const QImage frame = FaceArt::picture("DspFrm"), keys = FaceArt::picture("KxCxN");
    if (bezelAhead_ && bezelAhead_->fits(frame.cacheKey(), bezel, dpr, n) && sheetAhead_ &&
        sheetAhead_->fits(keys.cacheKey(), keyboard, dpr))
        return;  // already in the making
    bezelAhead_ = std::make_shared<AheadPicture>([frame, n, bezel] { return ComposedBezel(frame, n, bezel); },
                                                 frame.cacheKey(), bezel, dpr, n);
    sheetAhead_ = std::make_shared<AheadPicture>([keys, keyboard] { return FaceArt::scaled(keys, keyboard); },
                                                 keys.cacheKey(), keyboard, dpr);
    try {
        // One the face has let go of meanwhile (a new layout) is skipped.
        std::thread([b = bezelAhead_, k = sheetAhead_] {
            if (b.use_count() > 1) b->offer();
            if (k.use_count() > 1) k->offer();
        }).detach();
    } catch (const std::exception&) {
        // No thread to be had: the first paint makes them.
    }
}

void CalcFace::UpdHelpTagKeyEq() {
    for (const auto& [index, label] : HelpTags::Assignments(core_.Settings.keyAsciiEquiv))
        keys_[index]->setToolTip(QString::fromStdString(label));
}

void CalcFace::RepaintKey(int index) {
    if (index >= 0 && index < CalcContainer::kKeys) keys_[index]->repaint();
}

void CalcFace::RepaintBezel() {
    syncLcdWidth();
    backFrame_->repaint();
}

void CalcFace::startRunTimer() { rsTimer_.start(); }
void CalcFace::stopRunTimer() {
    sliceTimer_.stop();
    rsTimer_.stop();
}
void CalcFace::scheduleRunSlice() { sliceTimer_.start(); }
void CalcFace::scheduleRunReport() { reportTimer_.start(0); }
void CalcFace::startPauseTimer() { pseTimer_.start(); }
void CalcFace::setDisplayShown(bool shown) { display_->setVisible(shown); }
bool CalcFace::displayShown() const { return !display_->isHidden(); }

void CalcFace::openDisplayMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QAction* copy = menu.addAction("Copy");
    QAction* paste = menu.addAction("Paste");
    menu.addSeparator();
    QAction* clear = menu.addAction("Clear");
    QAction* chosen = menu.exec(globalPos);
    if (chosen == copy) displayMenuCommand(MenuCommand::Copy);
    else if (chosen == paste) displayMenuCommand(MenuCommand::Paste);
    else if (chosen == clear) displayMenuCommand(MenuCommand::Clear);
}

std::optional<double> CalcFace::PastedNumber(const QString& text) {
    if (std::optional<double> value = DisplayMenu::ParseLocaleFree(text.toStdString())) return value;
    bool ok = false;
    const double v = QLocale::system().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(v)) return v;
    return std::nullopt;
}

void CalcFace::displayMenuCommand(MenuCommand command) {
    switch (command) {
        case MenuCommand::Copy:
            QGuiApplication::clipboard()->setText(QString::fromStdString(DisplayMenu::Copy(core_)));
            break;
        case MenuCommand::Paste: {
            if (!DisplayMenu::Paste(core_, PastedNumber(QGuiApplication::clipboard()->text()))) return;
            break;
        }
        case MenuCommand::Clear:
            DisplayMenu::Clear(core_);
            break;
    }
    core_.Out.UpdateDisplay();
}

void CalcFace::keyPressed(int index) { core_.Face.kbdDown(index); }
void CalcFace::keyReleased(int index) { core_.Face.kbdUp(index); }

QWidget* CalcFace::key(int index) const {
    return (index >= 0 && index < CalcContainer::kKeys) ? keys_[index] : nullptr;
}
QWidget* CalcFace::bezel() const { return backFrame_; }
QWidget* CalcFace::display() const { return display_; }
QWidget* CalcFace::undoMark() const { return imgUndo_; }
QWidget* CalcFace::keyboard() const { return kbdNormal_; }
QWidget* CalcFace::fOverlay() const { return kbdFon_; }
QLabel* CalcFace::annunciator(FL::Annunciator which) const { return labels_[which]; }
