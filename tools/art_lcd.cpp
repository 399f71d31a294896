// Display glyphs: seven-segment cells (80 x 120), the decimal point and comma
// marks (20 x 36) and the undo mark (90 x 50). The glyphs are dark liquid
// crystal on a transparent ground, so the display colour shows around them,
// with the faint shadow the segments cast on the reflector behind the glass.
#include "art_pictures.h"

#include "art_common.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace art {

namespace {

const QColor kInk(22, 27, 30, 236);
const QColor kShadow(0, 0, 0, 46);
const QPointF kShadowOffset(3.0, 3.5);
constexpr double kSlant = 0.08;   // x shift per unit of height, upward to the right
constexpr double kSlantCentre = 59;

// Segment box inside the 80 x 120 cell, before slanting.
constexpr double L = 13, R = 66, T = 8, B = 110, Th = 14, Gap = 1.8;

QTransform slant(double centreY) {
  QTransform t;
  t.translate(0, centreY);
  t.shear(-kSlant, 0);
  t.translate(0, -centreY);
  return t;
}

QPolygonF horizontalSegment(double x0, double x1, double y) {
  const double h = Th / 2;
  return QPolygonF({{x0, y}, {x0 + h, y - h}, {x1 - h, y - h}, {x1, y}, {x1 - h, y + h}, {x0 + h, y + h}});
}

QPolygonF verticalSegment(double x, double y0, double y1) {
  const double h = Th / 2;
  return QPolygonF({{x, y0}, {x + h, y0 + h}, {x + h, y1 - h}, {x, y1}, {x - h, y1 - h}, {x - h, y0 + h}});
}

// Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom
// left), f (top left), g (middle).
QPainterPath segmentsPath(const char* segs) {
  const double xl = L + Th / 2, xr = R - Th / 2;
  const double yt = T + Th / 2, yb = B - Th / 2, ym = (yt + yb) / 2;
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const char* s = segs; *s; ++s) {
    switch (*s) {
      case 'a': path.addPolygon(horizontalSegment(xl + Gap, xr - Gap, yt)); break;
      case 'b': path.addPolygon(verticalSegment(xr, yt + Gap, ym - Gap)); break;
      case 'c': path.addPolygon(verticalSegment(xr, ym + Gap, yb - Gap)); break;
      case 'd': path.addPolygon(horizontalSegment(xl + Gap, xr - Gap, yb)); break;
      case 'e': path.addPolygon(verticalSegment(xl, ym + Gap, yb - Gap)); break;
      case 'f': path.addPolygon(verticalSegment(xl, yt + Gap, ym - Gap)); break;
      case 'g': path.addPolygon(horizontalSegment(xl + Gap, xr - Gap, ym)); break;
      case 'k': {  // the leg of an R, from the middle bar down to the right
        const double xm = (xl + xr) / 2, top = ym + Th / 2 + Gap, w = Th * 0.6;
        path.addPolygon(QPolygonF({{xm - w, top}, {xm + w, top}, {xr + Th / 2, B - 1}, {xr + Th / 2 - 2 * w, B - 1}}));
        break;
      }
    }
    path.closeSubpath();
  }
  return path;
}

void paintInk(QImage& img, const QPainterPath& path) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kShadow);
  p.drawPath(path.translated(kShadowOffset));
  p.setBrush(kInk);
  p.drawPath(path);
}

QImage cell(const char* segs) {
  QImage img = newImage(kCellW, kCellH);
  paintInk(img, slant(kSlantCentre).map(segmentsPath(segs)));
  return img;
}

// A mark's own frame lies at y 92 of the cell row: the dot sits on the
// digits' baseline, slanted like them.
QImage mark(bool comma) {
  QImage img = newImage(kMarkW, kMarkH);
  QPainterPath path;
  const double s = 11.5, x = 5.5, y = B - k7q::Lcd::kMarkY - s - 1;
  path.addRect(QRectF(x, y, s, s));
  if (comma) {
    QPainterPath tail;
    tail.moveTo(x + s * 0.35, y + s - 0.5);
    tail.lineTo(x + s, y + s - 0.5);
    tail.lineTo(x + 1.0, kMarkH - 5.0);
    tail.lineTo(x - 2.5, kMarkH - 5.0);
    tail.closeSubpath();
    path = path.united(tail);
  }
  paintInk(img, slant(kSlantCentre - k7q::Lcd::kMarkY).map(path));
  return img;
}

QImage undoMark() {
  QImage img = newImage(kUndoW, kUndoH);
  QPainterPath arrow;
  // A hooked arrow turning back to the left: the way back.
  const QRectF arc(26, 12, 44, 28);
  arrow.arcMoveTo(arc, -90);
  arrow.arcTo(arc, -90, 180);
  arrow.lineTo(34, 12);
  QPainterPathStroker stroker;
  stroker.setWidth(6.5);
  stroker.setCapStyle(Qt::FlatCap);
  stroker.setJoinStyle(Qt::MiterJoin);
  QPainterPath shape = stroker.createStroke(arrow);
  QPainterPath head;
  head.moveTo(16, 12);
  head.lineTo(36, 1.5);
  head.lineTo(36, 22.5);
  head.closeSubpath();
  shape = shape.united(head);
  paintInk(img, slant(kUndoH / 2.0).map(shape));
  return img;
}

struct CellGlyph {
  const char* name;
  const char* segments;
};

// Digits in the calculator's style (6 and 9 with their tails, 7 with three
// segments); "I" uses the left bar so it does not read as the digit 1; "R"
// is a "P" with a slanting leg, so it differs from "P" and from "r".
constexpr std::array<CellGlyph, 20> kCells{{
    {"d00", "abcdef"}, {"d01", "bc"},    {"d02", "abdeg"},  {"d03", "abcdg"},
    {"d04", "bcfg"},   {"d05", "acdfg"}, {"d06", "acdefg"}, {"d07", "abc"},
    {"d08", "abcdefg"}, {"d09", "abcdfg"}, {"dminus", "g"},  {"cE", "adefg"},
    {"ciu", "ef"},     {"cnu", "abcef"}, {"cod", "cdeg"},   {"cP", "abefg"},
    {"crd", "eg"},     {"cru", "abefgk"}, {"cuu", "bcdef"},  {"cBlank", ""},
}};

}  // namespace

void makeLcd(const QString& dir) {
  for (const CellGlyph& g : kCells) save(cell(g.segments), dir, QString(g.name) + ".png");
  save(mark(false), dir, "dpoint.png");
  save(mark(true), dir, "dcoma.png");
  save(undoMark(), dir, "Undo.png");
}

QImage lcdGlyph(const QString& name) {
  for (const CellGlyph& g : kCells)
    if (name == g.name) return cell(g.segments);
  if (name == "dpoint") return mark(false);
  if (name == "dcoma") return mark(true);
  return undoMark();
}

}  // namespace art
