// Shared helpers of the artwork generator: fonts, text, glow, file output.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>

class QPainter;

namespace art {

// Aborts the generator with a message: the build must fail rather than ship
// a half-made picture or a legend drawn with a fallback glyph.
[[noreturn]] void fail(const QString& why);

// Loads DejaVu Sans (regular and bold) from fonts-dejavu-core and checks that
// every character of every legend is in both faces.
void loadFonts(const QStringList& texts);
QFont legendFont(double pixelSize, bool bold = true);

// A legend is plain text with two marks: "^" raises the rest of the text as
// a superscript and "_" lowers it as a subscript ("y^x", "CF_o").
QPainterPath legendPath(const QString& legend, const QFont& font);

// Places a legend path (baseline at y 0) so that its ink is centred across
// the point and its capitals are centred down; squeezed horizontally when it
// is wider than maxWidth.
QPainterPath centredPath(const QPainterPath& path, QPointF centre, double maxWidth,
                         double capHeight);
void fillCentred(QPainter& p, const QString& legend, const QFont& font, QPointF centre,
                 double maxWidth, const QColor& colour);

// Soft glow: the blurred alpha of an image, tinted.
QImage glowOf(const QImage& src, int radius, const QColor& tint);
void boxBlur(QImage& img, int radius);

// Fine horizontal streaks of a brushed finish. They vary only downwards, so
// the body stays seamless wherever the face stretches it sideways.
void brushStreaks(QPainter& p, int w, int h, unsigned seed);

QImage newImage(int w, int h);  // ARGB, fully transparent
void save(const QImage& img, const QString& dir, const QString& name);

}  // namespace art
