// A composed view of the face, drawn the way the face draws it (bezel slices,
// display cells and marks, annunciators, keyboard and key cut-outs), for
// judging the artwork as a whole.
#include "art_common.h"
#include "art_pictures.h"

#include <QPainter>

#include "engine/Global_Variables.h"
#include "face/CalcContainer.h"

namespace art {

namespace {

namespace FL = k7q::FaceLayout;
namespace Lcd = k7q::Lcd;

// The display at full brightness.
const k7q::Rgb kFull = k7q::Global_Variables::DisplayColour(9);
const QColor kDisplayColour(kFull.r, kFull.g, kFull.b);

QRect rectOf(const k7q::DesignRect& r) { return QRect(r.x, r.y, r.w, r.h); }

// The bezel as the face composes it for n display digits.
QImage composedBezel(const QImage& frame, int n) {
  QImage out = newImage(kBezelW, kBezelH);
  QPainter p(&out);
  p.fillRect(out.rect(), kDisplayColour);
  QImage slices = newImage(kBezelW, kBezelH);
  {
    QPainter s(&slices);
    for (const Lcd::Slice& sl : Lcd::BezelSlices(n))
      s.drawImage(QRect(sl.dstX, 0, sl.dstW, kBezelH), frame, QRect(sl.srcX, 0, sl.srcW, kBezelH));
  }
  p.drawImage(0, 0, slices);
  return out;
}

// The display text drawn cell by cell, as the display renders it.
QImage displayLine(const QString& text, int n) {
  QImage pic = newImage(Lcd::PictureWidth(n), Lcd::kPictureH);
  QPainter p(&pic);
  for (const Lcd::Glyph& g : Lcd::Layout(text.toStdString()))
    p.drawImage(QRect(g.x, g.y, g.w, g.h), lcdGlyph(QString::fromStdString(g.picture)));
  return pic;
}

void annunciator(QPainter& p, FL::Annunciator which, const QString& text) {
  QFont f = legendFont(FL::kLabelFontSize, true);
  p.setFont(f);
  p.setPen(QColor(1, 1, 1));
  p.drawText(rectOf(FL::kLabels[which]), Qt::AlignCenter, text);
}

QImage face(const QImage& frame, const QImage& kbd, const QImage& keys, int n, const QString& text,
           const QImage* fKey = nullptr) {
  QImage out(FL::kFaceW, FL::kFaceH, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(0, 0, composedBezel(frame, n));
  const QRect lcd(FL::kDisplay.x, FL::kDisplay.y, FL::LcdDesignWidth(n), FL::kDisplay.h);
  p.fillRect(lcd, kDisplayColour);
  p.drawImage(lcd, displayLine(text, n));
  p.fillRect(rectOf(FL::kUndo), kDisplayColour);
  p.drawImage(rectOf(FL::kUndo), lcdGlyph("Undo"));
  annunciator(p, FL::RPN, "RPN");
  annunciator(p, FL::F, "F");
  annunciator(p, FL::Beg, "BEGIN");
  annunciator(p, FL::MDY, "M.DY");
  annunciator(p, FL::Prgm, "PRGM");
  p.drawImage(0, kKeyboardTop, kbd);
  // The keys in front, cut from their own picture as the face cuts them.
  auto drawKey = [&](int index, const QImage& from) {
    const QRect r = rectOf(FL::KeyRect(index));
    p.drawImage(r.topLeft(), from, r.translated(0, -kKeyboardTop));
  };
  for (int i = 0; i < k7q::CalcContainer::kKeys; ++i) drawKey(i, keys);
  if (fKey) drawKey(k7q::CalcContainer::IndexOf(42), *fKey);
  return out;
}

}  // namespace

void writePreview(const QString& file) {
  const QImage frame = bezel();
  const QImage normal = keyboard(Lit::None, false);
  const QImage top = face(frame, normal, normal, 10, "-12,345.6789");
  const QImage fKeyboard = keyboard(Lit::F, false);
  const QImage fLit = face(frame, fKeyboard, normal, 12, " Error 5", &fKeyboard);
  const QImage gLit = face(frame, normal, keyboard(Lit::G, true), 16, "  RUNNIN9  P-0.1");
  // Half size, as a large window shows it, and the default scale of 0.3.
  QString base = file;
  base.chop(4);
  save(top.scaled(1200, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), ".", file);
  save(fLit.scaled(1200, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), ".", base + "-f.png");
  save(gLit.scaled(1200, 700, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), ".", base + "-g.png");
  save(top.scaled(720, 420, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), ".", base + "-small.png");
  save(top.copy(0, 0, 1300, 800), ".", base + "-detail.png");
  save(gLit.copy(900, 800, 1300, 600), ".", base + "-detail-g.png");
  save(fLit.copy(0, 860, 1300, 540), ".", base + "-detail-f.png");
  save(gLit.copy(0, 60, 1300, 340), ".", base + "-detail-lcd.png");
  save(gLit.copy(1100, 0, 1300, 600), ".", base + "-detail-bezel.png");
}

}  // namespace art
