// The five keyboard pictures (2400 x 960, one pixel per design unit, top-left
// at the face's design point (0, 440)). All five share one layout, so a key's
// design rectangle moved up by 440 cuts the same key out of each. A key shows
// its main legend on the lit top face and its g legend on the darker front
// face, both inside its rectangle; its f legend is printed on the plate above
// it, outside the rectangle, where the f overlay shows it.
#include "art_pictures.h"

#include "art_common.h"
#include "key_legends.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <array>

#include "face/CalcContainer.h"

namespace art {

namespace {

using k7q::CalcContainer;

struct KeyDef {
  QString main, f, g;
};

// The shared legends as the painter's texts.
const std::array<KeyDef, CalcContainer::kKeys>& keyTable() {
  static const std::array<KeyDef, CalcContainer::kKeys> keys = [] {
    std::array<KeyDef, CalcContainer::kKeys> t;
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = {QString::fromUtf8(kKeyLegends[i].main), QString::fromUtf8(kKeyLegends[i].f),
              QString::fromUtf8(kKeyLegends[i].g)};
    return t;
  }();
  return keys;
}

// The delete-digit keyboards swap the roles of CLx and g -.
const QString kDeleteDigit = "\u2190";
const QString kClearX = "CLx";
const QString kClearWord = "CLEAR";
const QString kSun = "\u263C";  // the display-brightness keys

// The face's rectangle of a key (by code) in keyboard-picture coordinates.
QRect keyRect(int code) {
  const k7q::DesignRect r = k7q::FaceLayout::KeyRect(CalcContainer::IndexOf(code));
  return QRect(r.x, r.y - kKeyboardTop, r.w, r.h);
}

enum class Tint { Dark, Gold, Blue };

struct KeyColours {
  QColor skirtTop, skirtBottom, faceTop, faceBottom, rim, legend;
};

KeyColours coloursOf(Tint tint, bool lit) {
  switch (tint) {
    case Tint::Gold:
      if (lit) return {{214, 138, 40}, {164, 96, 18}, {255, 214, 128}, {250, 168, 60}, {255, 240, 200}, {46, 26, 6}};
      return {{176, 108, 28}, {122, 70, 12}, {242, 178, 82}, {212, 134, 40}, {255, 214, 150}, {40, 24, 8}};
    case Tint::Blue:
      if (lit) return {{54, 128, 204}, {28, 86, 150}, {150, 212, 255}, {84, 160, 236}, {214, 240, 255}, {8, 24, 44}};
      return {{38, 96, 160}, {20, 60, 108}, {104, 172, 234}, {54, 126, 200}, {170, 214, 250}, {8, 22, 40}};
    case Tint::Dark:
      break;
  }
  return {{40, 40, 44}, {22, 22, 24}, {92, 92, 99}, {56, 56, 61}, {140, 140, 150}, {240, 240, 240}};
}

constexpr double kFront = 44;  // height of the front face below the top face

QRectF topFace(const QRect& r) {
  return QRectF(r.x() + 10, r.y() + 5, r.width() - 20, r.height() - 5 - kFront);
}

void paintKeyBody(QPainter& p, const QRect& r, const KeyColours& c) {
  const QRectF outer = QRectF(r).adjusted(1.5, 1, -1.5, -1.5);
  QLinearGradient skirt(outer.topLeft(), outer.bottomLeft());
  skirt.setColorAt(0, c.skirtTop);
  skirt.setColorAt(1, c.skirtBottom);
  p.setPen(QPen(QColor(0, 0, 0, 200), 1.5));
  p.setBrush(skirt);
  p.drawRoundedRect(outer, 22, 22);
  const QRectF top = topFace(r);
  // The top face's own shadow on the front face, then the top face.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawRoundedRect(top.translated(0, 4).adjusted(-1, 0, 1, 0), 16, 16);
  QLinearGradient face(top.topLeft(), top.bottomLeft());
  face.setColorAt(0, c.faceTop);
  face.setColorAt(1, c.faceBottom);
  p.setBrush(face);
  p.drawRoundedRect(top, 16, 16);
  // A thin highlight where the top face meets the light.
  p.setBrush(Qt::NoBrush);
  QLinearGradient rim(top.topLeft(), top.bottomLeft());
  QColor rimColour = c.rim;
  rimColour.setAlpha(150);
  rim.setColorAt(0, rimColour);
  rimColour.setAlpha(0);
  rim.setColorAt(0.35, rimColour);
  p.setPen(QPen(QBrush(rim), 2.0));
  p.drawRoundedRect(top.adjusted(1, 1, -1, -1), 15, 15);
  // Soft sheen on the upper half of the top face.
  QLinearGradient sheen(top.topLeft(), top.bottomLeft());
  sheen.setColorAt(0, QColor(255, 255, 255, 26));
  sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sheen);
  p.drawRoundedRect(top.adjusted(3, 3, -3, -top.height() / 2), 12, 12);
}

void paintMainLegend(QPainter& p, const QRect& r, const QString& legend, const QColor& colour) {
  const QRectF top = topFace(r);
  if (legend == "ENTER") {  // the tall key carries its name upright, letter by letter
    const QFont font = legendFont(46);
    const double step = 58, y0 = top.center().y() - step * 2;
    for (int i = 0; i < legend.size(); ++i)
      fillCentred(p, legend.mid(i, 1), font, QPointF(top.center().x(), y0 + step * i), top.width(), colour);
    return;
  }
  double size = 50;
  if (legend.size() == 1 && legend[0].isDigit()) size = 62;
  else if (legend == "." ) size = 80;
  else if (legend.size() == 1) size = 64;
  else if (legend.size() >= 3 && !legend.contains('^')) size = 44;
  fillCentred(p, legend, legendFont(size), top.center() - QPointF(0, 2), top.width() - 22, colour);
}

QPointF frontCentre(const QRect& r) {
  return QPointF(r.center().x() + 0.5, r.bottom() + 1 - kFront / 2 - 2);
}

QPointF fCentre(const QRect& r) { return QPointF(r.center().x() + 0.5, r.top() - 28); }

// The bracket that gathers the four CLEAR functions of the third row.
void paintClearBracket(QPainter& p, const QColor& colour) {
  const QRect first = keyRect(32), last = keyRect(35);
  const double y = first.top() - 64, left = first.left() + 8, right = last.right() - 8;
  const QFont font = legendFont(26);
  const QPainterPath word = centredPath(legendPath(kClearWord, font),
                                        QPointF((left + right) / 2, y), 400, 19);
  const double half = word.boundingRect().width() / 2 + 14, mid = (left + right) / 2;
  p.setPen(QPen(colour, 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({{left, y + 12}, {left, y}, {mid - half, y}}));
  p.drawPolyline(QPolygonF({{mid + half, y}, {right, y}, {right, y + 12}}));
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(word);
}

void paintPlate(QPainter& p) {
  QLinearGradient plate(0, 0, 0, kKeyboardH);
  plate.setColorAt(0, QColor(42, 42, 46));
  plate.setColorAt(1, QColor(27, 27, 30));
  p.fillRect(QRect(0, 0, kKeyboardW, kKeyboardH), plate);
  brushStreaks(p, kKeyboardW, kKeyboardH, 1);
  p.fillRect(QRect(0, 0, kKeyboardW, 2), QColor(78, 78, 84));
  // A fine engraved border round the key field.
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, 150), 2));
  p.drawRoundedRect(QRectF(16, 8, kKeyboardW - 32, kKeyboardH - 24), 26, 26);
  p.setPen(QPen(QColor(255, 255, 255, 26), 2));
  p.drawRoundedRect(QRectF(17, 10, kKeyboardW - 34, kKeyboardH - 26), 26, 26);
}

QImage keyShadows() {
  QImage layer = newImage(kKeyboardW, kKeyboardH);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 190));
    for (int code : CalcContainer::kCodes)
      p.drawRoundedRect(QRectF(keyRect(code)).translated(0, 7).adjusted(2, 0, -2, 0), 22, 22);
  }
  boxBlur(layer, 4);
  return layer;
}

// Draws a layer of legends, with a glow under it when lit.
void drawLegendLayer(QPainter& p, const QImage& layer, bool lit, const QColor& glow) {
  if (lit) {
    const QImage halo = glowOf(layer, 5, glow);
    p.drawImage(0, 0, halo);
    p.drawImage(0, 0, halo);
  }
  p.drawImage(0, 0, layer);
}

}  // namespace

QStringList keyboardLegends() {
  QStringList texts{kDeleteDigit, kClearX, kClearWord};
  for (const KeyDef& k : keyTable()) texts << k.main << k.f << k.g;
  return texts;
}

QImage keyboard(Lit lit, bool deleteDigit) {
  const QColor fNormal(214, 162, 66), fLit(255, 214, 110), fGlow(255, 150, 20);
  const QColor gNormal(96, 164, 230), gLit(168, 226, 255), gGlow(40, 150, 255);
  const bool litF = lit == Lit::F, litG = lit == Lit::G;

  QImage img = newImage(kKeyboardW, kKeyboardH);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  paintPlate(p);
  p.drawImage(0, 0, keyShadows());

  QImage fLayer = newImage(kKeyboardW, kKeyboardH), gLayer = newImage(kKeyboardW, kKeyboardH);
  QPainter fp(&fLayer), gp(&gLayer);
  fp.setRenderHint(QPainter::Antialiasing);
  const QColor fColour = litF ? fLit : fNormal, gColour = litG ? gLit : gNormal;

  for (int i = 0; i < CalcContainer::kKeys; ++i) {
    const KeyDef& k = keyTable()[i];
    const int code = CalcContainer::Code(i);
    const QRect r = keyRect(code);
    QString main = k.main, g = k.g;
    if (deleteDigit && code == 35) main = kDeleteDigit;
    if (deleteDigit && code == 30) g = kClearX;
    const Tint tint = code == 42 ? Tint::Gold : code == 43 ? Tint::Blue : Tint::Dark;
    const bool keyLit = (code == 42 && litF) || (code == 43 && litG);
    const KeyColours c = coloursOf(tint, keyLit);
    paintKeyBody(p, r, c);
    QColor mainColour = c.legend;
    if (litG && tint == Tint::Dark) mainColour = QColor(206, 206, 206);
    paintMainLegend(p, r, main, mainColour);
    if (!g.isEmpty())
      fillCentred(gp, g, legendFont(g == kDeleteDigit ? 42 : 34), frontCentre(r), r.width() - 26, gColour);
    if (k.f.startsWith(kSun))
      fillCentred(fp, k.f, legendFont(50), fCentre(r), 226, fColour);
    else if (!k.f.isEmpty())
      fillCentred(fp, k.f, legendFont(k.f.startsWith("FIX") ? 28 : k.f.size() == 1 ? 40 : 32), fCentre(r), 226,
                  fColour);
  }
  paintClearBracket(fp, fColour);
  fp.end();
  gp.end();
  drawLegendLayer(p, fLayer, litF, fGlow);
  // The g glow stays on the keys: it is only ever seen in their cut-outs.
  QRegion keys;
  for (int code : CalcContainer::kCodes) keys += keyRect(code);
  p.setClipRegion(keys);
  drawLegendLayer(p, gLayer, litG, gGlow);
  return img;
}

void makeKeyboards(const QString& dir) {
  save(keyboard(Lit::None, false), dir, "KxCxN.png");
  save(keyboard(Lit::F, false), dir, "KxCxF.png");
  save(keyboard(Lit::G, false), dir, "KxCxG.png");
  save(keyboard(Lit::None, true), dir, "KxDxN.png");
  save(keyboard(Lit::G, true), dir, "KxDxG.png");
}

}  // namespace art
