// DspFrm.png, the upper body of the instrument (2400 x 440). The face cuts it
// into five full-height slices so the display window can widen with the
// digit count; everything in the stretched strips (x 130..150 and 1400..1420)
// therefore varies only downwards, and the window's right edge lives in the
// unstretched slice at x 1220..1350. The window is transparent over the LCD
// and the annunciator row, so the display colour painted behind shows there.
#include "art_pictures.h"

#include "art_common.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace art {

namespace {

// Window edges: 26 units outside the LCD canvas (x 90, y 120 and, for the
// right edge, 40 units into the right frame slice), 23 below the annunciators.
const QRectF kWindow(64, 96, 1286 - 64, 368 - 96);
const QRectF kWell(34, 64, 1316 - 34, 402 - 64);

void paintBody(QPainter& p) {
  QLinearGradient body(0, 0, 0, kBezelH);
  body.setColorAt(0.0, QColor(66, 66, 71));
  body.setColorAt(0.02, QColor(52, 52, 57));
  body.setColorAt(0.6, QColor(40, 40, 44));
  body.setColorAt(1.0, QColor(33, 33, 36));
  p.fillRect(QRect(0, 0, kBezelW, kBezelH), body);
  brushStreaks(p, kBezelW, kBezelH, 2);
  p.fillRect(QRect(0, 0, kBezelW, 2), QColor(110, 110, 116));
  // A champagne trim line where the upper body meets the keyboard plate.
  QLinearGradient trim(0, 425, 0, 433);
  trim.setColorAt(0, QColor(226, 204, 160));
  trim.setColorAt(1, QColor(128, 104, 66));
  p.fillRect(QRect(0, 425, kBezelW, 8), trim);
  p.fillRect(QRect(0, 433, kBezelW, 7), QColor(24, 24, 26));
}

void paintWell(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath well;
  well.addRoundedRect(kWell, 30, 30);
  // Lip: lit from above, so the recess shows a light lower edge.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(92, 92, 98));
  p.drawPath(well.translated(0, 3));
  p.setBrush(QColor(12, 12, 14));
  p.drawPath(well.translated(0, -2));
  QLinearGradient floor(0, kWell.top(), 0, kWell.bottom());
  floor.setColorAt(0, QColor(17, 17, 19));
  floor.setColorAt(1, QColor(27, 27, 30));
  p.setBrush(floor);
  p.drawPath(well);
  // The glass seat around the window.
  QPainterPath seat;
  seat.addRoundedRect(kWindow.adjusted(-7, -7, 7, 7), 20, 20);
  p.setBrush(QColor(8, 8, 9));
  p.drawPath(seat);
}

void cutWindow(QPainter& p) {
  QPainterPath window;
  window.addRoundedRect(kWindow, 14, 14);
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillPath(window, Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The frame's shadow on the glass: a few units of soft darkening at the edge.
  p.save();
  p.setClipPath(window);
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 8; ++i) {
    const double a = 1.0 - i / 8.0;
    p.setPen(QPen(QColor(0, 0, 0, int(100 * a * a)), 1.0));
    p.drawRoundedRect(kWindow.adjusted(i + 0.5, i + 0.5, -i - 0.5, -i - 0.5), 14 - i, 14 - i);
  }
  p.restore();
}

void paintSolarCell(QPainter& p) {
  const QRectF frame(2010, 92, 340, 150);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(14, 14, 16));
  p.drawRoundedRect(frame.adjusted(-8, -8, 8, 8), 14, 14);
  p.setBrush(QColor(84, 84, 90));
  p.drawRoundedRect(frame.adjusted(-8, -5, 8, 11), 14, 14);
  p.setBrush(QColor(14, 14, 16));
  p.drawRoundedRect(frame.adjusted(-8, -8, 8, 8), 14, 14);
  const int cells = 4;
  const double gap = 6, w = (frame.width() - gap * (cells - 1)) / cells;
  for (int i = 0; i < cells; ++i) {
    const QRectF c(frame.left() + i * (w + gap), frame.top(), w, frame.height());
    QLinearGradient g(c.topLeft(), c.bottomRight());
    g.setColorAt(0, QColor(62, 40, 44));
    g.setColorAt(0.45, QColor(44, 27, 31));
    g.setColorAt(1, QColor(30, 18, 22));
    p.setBrush(g);
    p.drawRect(c);
    p.setPen(QPen(QColor(86, 60, 62, 120), 1.2));
    for (double y = c.top() + 15; y < c.bottom(); y += 15) p.drawLine(QPointF(c.left(), y), QPointF(c.right(), y));
    p.setPen(Qt::NoPen);
  }
  // A sheen across the glass.
  QLinearGradient sheen(frame.topLeft(), frame.bottomLeft());
  sheen.setColorAt(0, QColor(255, 255, 255, 34));
  sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
  p.setBrush(sheen);
  p.drawRect(frame);
}

void paintBrand(QPainter& p) {
  QFont name = legendFont(44, true);
  name.setLetterSpacing(QFont::AbsoluteSpacing, 9);
  p.setFont(name);
  p.setPen(QColor(196, 196, 202));
  p.drawText(QRectF(1990, 270, 380, 60), Qt::AlignCenter, bezelTexts().at(0));
  QFont model = legendFont(28, true);
  model.setLetterSpacing(QFont::AbsoluteSpacing, 5);
  p.setFont(model);
  p.setPen(QColor(214, 180, 112));
  p.drawText(QRectF(1990, 332, 380, 44), Qt::AlignCenter, bezelTexts().at(1));
}

}  // namespace

QStringList bezelTexts() { return {"VANTREL", "K7Q \u00B7 CORVANE"}; }

QImage bezel() {
  QImage img = newImage(kBezelW, kBezelH);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintBody(p);
  paintWell(p);
  cutWindow(p);
  paintSolarCell(p);
  paintBrand(p);
  return img;
}

}  // namespace art
