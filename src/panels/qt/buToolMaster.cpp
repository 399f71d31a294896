/*
 * Paints a picture button and reports presses to its owner. The picture is cut into three slices
 * that stretch to any width, with the title centred over it and a dark shade while down is set. A
 * left press calls onPress and remembers in taken whether it was handled; only then does the
 * release play a sound and clear down. down is set by the owner, as the tape panel's pressed does,
 * and is cleared again on release or when the pointer leaves.
 */
#include "panels/qt/buToolMaster.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "engine/Core.h"

buToolMaster::buToolMaster(k7q::Core& core, QWidget* parent) : QWidget(parent), C(core) {
    setFocusPolicy(Qt::NoFocus);
    resize(100, 30);
}

void buToolMaster::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), frameColor);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QImage& pic = bSelect ? pSelected : pNormal;
    const QString& title = bSelect ? TitleSelected : TitleNormal;
    if (!pic.isNull()) {
        // The left and right slices become fixed caps of kCap at each end, and the middle slice
        // stretches between them, so the rounded ends never distort.
        p.drawImage(QRect(0, 0, kCap, kBand), pic, QRect(0, 0, kSlice, kPicture));
        p.drawImage(QRect(W - kCap, 0, kCap, kBand), pic, QRect(2 * kSlice, 0, kSlice, kPicture));
        p.drawImage(QRect(kCap, 0, W - 2 * kCap, kBand), pic, QRect(kSlice, 0, kSlice, kPicture));
    } else {
        // No picture file: a plain dark face keeps the button usable.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 30, 30));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0.5, 0.5, W - 1, kBand - 1), 5, 5);
    }

    QFont f = QApplication::font();
    p.setFont(f);
    p.setPen(bSelect ? TitleColorSelected : TitleColorNormal);
    const int w = static_cast<int>(p.fontMetrics().horizontalAdvance(title));
    // The title is centred by its measured width, with its baseline at 60% of the height: for H =
    // 30, y = 18.
    p.drawText((W - w) / 2, static_cast<int>(H * 0.6), title);

    if (isEnabled() && down) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 105));
        p.drawRoundedRect(QRectF(0, 0, W, H), 5, 5);
    }
}

void buToolMaster::enterEvent(QEnterEvent* e) {
    setCursor(Qt::PointingHandCursor);
    QWidget::enterEvent(e);
}

void buToolMaster::leaveEvent(QEvent* e) {
    unsetCursor();
    down = false;
    update();
    QWidget::leaveEvent(e);
}

void buToolMaster::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // taken is true only when a handler exists and returns true.
    taken = onPress && onPress(this, e->position().toPoint());
}

void buToolMaster::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !taken) return;
    taken = false;
    C.Methods.PlaySound(1);
    down = false;
    update();
}
