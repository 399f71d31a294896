// A composed view of the face, drawn the way the face draws it (bezel slices,
// display cells and marks, annunciators, keyboard and key cut-outs), for
// judging the artwork as a whole.
#include "art_common.h"
#include "art_pictures.h"

#include <QPainter>

namespace art {

namespace {

const QColor kDisplayColour(210, 230, 180);

// The bezel as the face composes it for n display digits.
QImage composedBezel(const QImage& frame, int n) {
  QImage out = newImage(kBezelW, kBezelH);
  QPainter p(&out);
  p.fillRect(out.rect(), kDisplayColour);
  QImage slices = newImage(kBezelW, kBezelH);
  {
    QPainter s(&slices);
    const int w = 100 * n + 80;
    s.drawImage(QRect(0, 0, 130, 440), frame, QRect(0, 0, 130, 440));
    s.drawImage(QRect(130, 0, w, 440), frame, QRect(130, 0, 20, 440));
    s.drawImage(QRect(100 * n + 210, 0, 130, 440), frame, QRect(1220, 0, 130, 440));
    s.drawImage(QRect(100 * n + 340, 0, 1630 - 100 * n, 440), frame, QRect(1400, 0, 20, 440));
    s.drawImage(QRect(1970, 0, 430, 440), frame, QRect(1970, 0, 430, 440));
  }
  p.drawImage(0, 0, slices);
  return out;
}

// The display text drawn cell by cell, as the display renders it.
QImage displayLine(const QString& text, int n) {
  QImage pic = newImage(100 * n + 80, 138);
  QPainter p(&pic);
  int x = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '.' || c == ',') {
      p.drawImage(QRect(x - 20, 92, 20, 36), lcdGlyph(c == '.' ? "dpoint" : "dcoma"));
      continue;
    }
    QString name = "cBlank";
    if (c.isDigit()) name = QString("d0%1").arg(c);
    else if (c == '-') name = "dminus";
    else {
      const QString letters = "EINoPrRU";
      const char* names[] = {"cE", "ciu", "cnu", "cod", "cP", "crd", "cru", "cuu"};
      const int k = letters.indexOf(c);
      if (k >= 0) name = names[k];
    }
    p.drawImage(QRect(x, 0, 80, 120), lcdGlyph(name));
    x += (i == 0 && (name == "dminus" || name == "cBlank")) ? 80 : 100;
  }
  return pic;
}

void annunciator(QPainter& p, int x, int w, const QString& text) {
  QFont f = legendFont(40, true);
  p.setFont(f);
  p.setPen(QColor(1, 1, 1));
  p.drawText(QRect(x, 295, w, 50), Qt::AlignCenter, text);
}

QImage face(const QImage& frame, const QImage& kbd, const QImage& keys, int n, const QString& text,
           const QImage* fKey = nullptr) {
  QImage out(2400, 1400, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(0, 0, composedBezel(frame, n));
  p.fillRect(QRect(90, 120, 100 * n + 160, 160), kDisplayColour);
  p.drawImage(QRect(90, 120, 100 * n + 160, 160), displayLine(text, n));
  p.fillRect(QRect(90, 295, 90, 50), kDisplayColour);
  p.drawImage(QRect(90, 295, 90, 50), lcdGlyph("Undo"));
  annunciator(p, 190, 140, "RPN");
  annunciator(p, 320, 70, "F");
  annunciator(p, 530, 160, "BEGIN");
  annunciator(p, 700, 160, "M.DY");
  annunciator(p, 1090, 160, "PRGM");
  p.drawImage(0, kKeyboardTop, kbd);
  // The keys in front, cut from their own picture as the face cuts them.
  for (int x : {50, 285, 520, 755, 990, 1225, 1460, 1695, 1930, 2165})
    for (int y : {510, 740, 970, 1200}) {
      const QRect r(x, y - kKeyboardTop, 185, x == 1225 && y == 970 ? 370 : 140);
      if (x == 1225 && y == 1200) continue;
      p.drawImage(QPoint(x, y), keys, r);
    }
  if (fKey) p.drawImage(QPoint(285, 1200), *fKey, QRect(285, 760, 185, 140));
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
