// The tape panel's tool-button faces: a black and a green key cap, 60 x 60,
// in three 20-pixel slices (left cap, middle, right cap). The middle slice
// varies only downwards, so it stretches sideways without a seam; the button
// draws the picture at half size, so every edge is two pixels wide here.
#include "art_common.h"
#include "art_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace art {

namespace {

struct CapColours {
  QColor top, middle, bottom;  // body gradient
  QColor rim;                  // outer edge
};

QPainterPath rounded(const QRectF& r, double radius) {
  QPainterPath p;
  p.addRoundedRect(r, radius, radius);
  return p;
}

QImage toolButton(const CapColours& c) {
  constexpr int kSize = 60;
  QImage img = newImage(kSize, kSize);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  // Rim: a dark edge that separates the cap from the grey panel.
  p.fillPath(rounded(QRectF(0, 0, kSize, kSize), 13), c.rim);

  // Body: lit from above, falling off towards the bottom edge.
  const QRectF body(2, 2, kSize - 4, kSize - 5);
  QLinearGradient g(0, body.top(), 0, body.bottom());
  g.setColorAt(0.0, c.top);
  g.setColorAt(0.48, c.middle);
  g.setColorAt(1.0, c.bottom);
  p.fillPath(rounded(body, 11), g);

  // Gloss over the upper half.
  const QRectF gloss(5, 4, kSize - 10, 24);
  QLinearGradient s(0, gloss.top(), 0, gloss.bottom());
  s.setColorAt(0.0, QColor(255, 255, 255, 75));
  s.setColorAt(1.0, QColor(255, 255, 255, 8));
  p.fillPath(rounded(gloss, 8), s);

  // A bright top edge and a shaded bottom edge give the cap its thickness.
  QLinearGradient edge(0, body.top(), 0, body.bottom());
  edge.setColorAt(0.0, QColor(255, 255, 255, 110));
  edge.setColorAt(0.25, QColor(255, 255, 255, 0));
  edge.setColorAt(0.8, QColor(0, 0, 0, 0));
  edge.setColorAt(1.0, QColor(0, 0, 0, 120));
  p.setPen(QPen(QBrush(edge), 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(rounded(body.adjusted(1, 1, -1, -1), 10));
  p.end();
  return img;
}

}  // namespace

QImage toolButtonFace(bool green) {
  if (green) return toolButton({QColor(96, 214, 110), QColor(40, 158, 62), QColor(18, 96, 36), QColor(8, 40, 14)});
  return toolButton({QColor(84, 84, 88), QColor(38, 38, 41), QColor(14, 14, 16), QColor(4, 4, 5)});
}

void makeToolButtons(const QString& dir) {
  save(toolButtonFace(false), dir, "buBlack.png");
  save(toolButtonFace(true), dir, "buGreen.png");
}

}  // namespace art
