/*
 * Loads the DejaVu faces from a fixed folder into a file-wide family name that legendFont reads,
 * so loadFonts must run before any legend is built. Legend text becomes a painter path
 * (legendPath), is placed and squeezed by centredPath, and is filled by fillCentred. glowOf tints
 * an image's alpha and softens it with boxBlur. save writes each picture twice: as a PNG, and as a
 * raw copy decoded back from that PNG. Every failure ends the process through fail.
 */
#include "art_common.h"

#include "face/qt/RawPicture.h"

#include <QDir>
#include <QSaveFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace art {

namespace {

const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Empty until loadFonts sets it; legendFont builds every font from it.
QString gFamily;

void checkFace(const QString& file, const QStringList& texts) {
  QRawFont raw(QString::fromLatin1(kFontDir) + file, 48);
  if (!raw.isValid()) fail("cannot read the font " + file + " (install fonts-dejavu-core)");
  for (const QString& t : texts) {
    for (char32_t c : t.toUcs4()) {
      // The two marks and the space are skipped because they are never drawn as glyphs.
      if (c == U'^' || c == U'_' || c == U' ') continue;
      if (!raw.supportsCharacter(c))
        fail(QString("the font %1 has no glyph U+%2 needed by \"%3\"")
                 .arg(file).arg(uint(c), 4, 16, QChar('0')).arg(t));
    }
  }
}

}  // namespace

void fail(const QString& why) {
  std::fprintf(stderr, "artgen: %s\n", qPrintable(why));
  std::exit(1);
}

void loadFonts(const QStringList& texts) {
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    const QString path = QString::fromLatin1(kFontDir) + file;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) fail("cannot load the font " + path + " (install fonts-dejavu-core)");
    // Holds the family of the last file loaded; the check below requires it to be DejaVu Sans.
    gFamily = QFontDatabase::applicationFontFamilies(id).value(0);
    checkFace(file, texts);
  }
  if (gFamily != "DejaVu Sans") fail("unexpected font family " + gFamily);
  // Confirms that a font built by legendFont really matches the loaded family and weight, so no
  // substitute face draws a legend.
  for (bool bold : {false, true}) {
    const QFontInfo info(legendFont(40, bold));
    if (info.family() != gFamily || info.bold() != bold)
      fail("DejaVu Sans does not resolve to itself: got " + info.family());
  }
}

QFont legendFont(double pixelSize, bool bold) {
  QFont f(gFamily);
  f.setPixelSize(qMax(1, qRound(pixelSize)));
  f.setBold(bold);
  // NoFontMerging stops Qt from taking missing glyphs from another font.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QPainterPath legendPath(const QString& legend, const QFont& font) {
  QPainterPath path;
  double x = 0;
  QFont runFont = font;
  double rise = 0;
  QString run;
  // Adds the pending text at pen position x, lifted by rise (negative y is up), then advances x by
  // the run's width.
  auto flush = [&] {
    if (run.isEmpty()) return;
    path.addText(QPointF(x, -rise), runFont, run);
    x += QFontMetricsF(runFont).horizontalAdvance(run);
    run.clear();
  };
  const double size = font.pixelSize();
  for (QChar c : legend) {
    if (c == '^' || c == '_') {
      flush();
      // Once a mark is seen, all later text stays small. For size 50, the text is 32 px and raised
      // 20 after "^", or lowered 8 after "_", with a 1.5 gap.
      runFont.setPixelSize(qRound(size * 0.64));
      rise = c == '^' ? size * 0.40 : -size * 0.16;
      x += size * 0.03;
      continue;
    }
    run += c;
  }
  flush();
  return path;
}

QPainterPath centredPath(const QPainterPath& path, QPointF centre, double maxWidth,
                         double capHeight) {
  const QRectF box = path.boundingRect();
  // The path only ever shrinks. For an ink width of 300 and a maxWidth of 226, sx is about 0.753.
  const double sx = box.width() > maxWidth ? maxWidth / box.width() : 1.0;
  QTransform t;
  // The steps apply to points last-first: the ink centre moves to x 0, is scaled, then moves to
  // centre. The baseline lands half a cap height below centre.y, so capitals straddle it.
  t.translate(centre.x(), centre.y() + capHeight / 2);
  t.scale(sx, 1.0);
  t.translate(-box.center().x(), 0);
  return t.map(path);
}

void fillCentred(QPainter& p, const QString& legend, const QFont& font, QPointF centre,
                 double maxWidth, const QColor& colour) {
  const QPainterPath path = centredPath(legendPath(legend, font), centre, maxWidth,
                                        QFontMetricsF(font).capHeight());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(path);
  p.restore();
}

void boxBlur(QImage& img, int radius) {
  if (radius < 1) return;
  img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = img.width(), h = img.height();
  // Four channel values for each pixel of the longest row or column.
  std::vector<int> line(size_t(qMax(w, h)) * 4);
  auto pass = [&](bool horizontal) {
    const int n = horizontal ? w : h, count = horizontal ? h : w;
    for (int k = 0; k < count; ++k) {
      auto px = [&](int i) -> QRgb& {
        return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(k))[i]
                          : reinterpret_cast<QRgb*>(img.scanLine(i))[k];
      };
      for (int i = 0; i < n; ++i) {
        const QRgb v = px(i);
        line[size_t(i) * 4 + 0] = qAlpha(v);
        line[size_t(i) * 4 + 1] = qRed(v);
        line[size_t(i) * 4 + 2] = qGreen(v);
        line[size_t(i) * 4 + 3] = qBlue(v);
      }
      int sum[4] = {0, 0, 0, 0};
      // The window sum starts at pixel 0, with out-of-range neighbours clamped to the end pixels.
      // Radius 4 averages 9 pixels.
      const int span = 2 * radius + 1;
      for (int i = -radius; i <= radius; ++i) {
        const int j = qBound(0, i, n - 1);
        for (int c = 0; c < 4; ++c) sum[c] += line[size_t(j) * 4 + c];
      }
      for (int i = 0; i < n; ++i) {
        px(i) = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
        // Slides the window one pixel: it drops the pixel at i-radius and adds the one at
        // i+radius+1.
        const int out = qBound(0, i - radius, n - 1), in = qBound(0, i + radius + 1, n - 1);
        for (int c = 0; c < 4; ++c) sum[c] += line[size_t(in) * 4 + c] - line[size_t(out) * 4 + c];
      }
    }
  };
  // Three box passes in each direction give a smooth, roughly Gaussian falloff.
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

QImage glowOf(const QImage& src, int radius, const QColor& tint) {
  QImage g = newImage(src.width(), src.height());
  {
    QPainter p(&g);
    p.drawImage(0, 0, src);
    // SourceIn keeps src's alpha but replaces its colour with tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(g.rect(), tint);
  }
  boxBlur(g, radius);
  return g;
}

void brushStreaks(QPainter& p, int w, int h, unsigned seed) {
  // A xorshift32 generator whose start depends only on seed, so the same seed always gives the
  // same streaks.
  uint32_t state = 2463534242u + seed;
  double level = 0;
  for (int y = 0; y < h; ++y) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Each row mixes 60% of the last level with 40% of a new value in [-0.5, 0.5), so neighbouring
    // rows correlate. Alpha stays at most 9; positive rows lighten, negative rows darken.
    level = 0.6 * level + 0.4 * (double(state % 1000) / 1000.0 - 0.5);
    const int a = int(std::abs(level) * 20);
    if (a > 0) p.fillRect(QRect(0, y, w, 1), QColor(level > 0 ? 255 : 0, level > 0 ? 255 : 0, level > 0 ? 255 : 0, a));
  }
}

QImage newImage(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

void save(const QImage& img, const QString& dir, const QString& name) {
  const QString path = QDir(dir).filePath(name);
  if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"))
    fail("cannot write " + path);
  // Beside it the same pixels ready to draw: read back from the PNG and
  // converted as the program converts it, so both forms draw alike.
  const QImage back(path);
  const QString raw = QDir(dir).filePath(RawPicture::FileFor(name));
  // QSaveFile replaces the raw file only when commit succeeds.
  QSaveFile out(raw);
  if (back.isNull() || !out.open(QIODevice::WriteOnly) || out.write(RawPicture::Encode(back)) < 0 || !out.commit())
    fail("cannot write " + raw);
}

}  // namespace art
