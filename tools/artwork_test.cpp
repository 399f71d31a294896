// Checks the generated pictures and sounds beside the program: every file the
// face loads exists with the size it cuts from it, the display art is
// transparent where the display colour must show, the keyboards agree
// outside the keys whose legends differ, and the sounds are clean PCM.
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "face/qt/RawPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

QString artPath(const char* name) { return QString(ART_DIR "/") + name; }

QImage load(const char* name) {
  QImage img(artPath(name));
  EXPECT_FALSE(img.isNull()) << name;
  return img;
}

struct Sized {
  const char* name;
  int w, h;
};

const Sized kPictures[] = {
      {"d00.png", 80, 120},   {"d01.png", 80, 120},    {"d02.png", 80, 120}, {"d03.png", 80, 120},
      {"d04.png", 80, 120},   {"d05.png", 80, 120},    {"d06.png", 80, 120}, {"d07.png", 80, 120},
      {"d08.png", 80, 120},   {"d09.png", 80, 120},    {"dminus.png", 80, 120}, {"cE.png", 80, 120},
      {"ciu.png", 80, 120},   {"cnu.png", 80, 120},    {"cod.png", 80, 120}, {"cP.png", 80, 120},
      {"crd.png", 80, 120},   {"cru.png", 80, 120},    {"cuu.png", 80, 120}, {"cBlank.png", 80, 120},
      {"dpoint.png", 20, 36}, {"dcoma.png", 20, 36},   {"Undo.png", 90, 50}, {"DspFrm.png", 2400, 440},
      {"KxCxN.png", 2400, 960}, {"KxCxF.png", 2400, 960}, {"KxCxG.png", 2400, 960},
      {"KxDxN.png", 2400, 960}, {"KxDxG.png", 2400, 960},
      {"buBlack.png", 60, 60}, {"buGreen.png", 60, 60},
};

TEST(Artwork, PicturesHaveTheirSizes) {
  for (const Sized& s : kPictures) {
    const QImage img = load(s.name);
    EXPECT_EQ(img.size(), QSize(s.w, s.h)) << s.name;
  }
}

// The uncompressed form beside each PNG holds exactly the pixels the face
// draws from the PNG: decoded, then converted to premultiplied ARGB.
TEST(Artwork, ReadyToDrawFilesHoldThePngPixels) {
  for (const Sized& s : kPictures) {
    QFile raw(artPath(RawPicture::FileFor(s.name).toLatin1().constData()));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly)) << s.name;
    const QByteArray bytes = raw.readAll();
    RawPicture::Header h{};
    ASSERT_GE(bytes.size(), qsizetype(sizeof h)) << s.name;
    std::memcpy(&h, bytes.constData(), sizeof h);
    ASSERT_TRUE(RawPicture::Valid(h, bytes.size())) << s.name;
    EXPECT_EQ(bytes, RawPicture::Encode(load(s.name).convertToFormat(RawPicture::kFormat))) << s.name;
  }
}

int inkPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 128;
  return n;
}

TEST(Artwork, GlyphsAreInkOnTransparentGround) {
  const char* cells[] = {"d00.png", "d01.png", "d02.png", "d03.png", "d04.png", "d05.png", "d06.png",
                         "d07.png", "d08.png", "d09.png", "dminus.png", "cE.png", "ciu.png", "cnu.png",
                         "cod.png", "cP.png", "crd.png", "cru.png", "cuu.png", "dpoint.png", "dcoma.png",
                         "Undo.png"};
  std::vector<std::vector<QRgb>> seen;
  for (const char* name : cells) {
    const QImage img = load(name).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << name;
    EXPECT_GT(inkPixels(img), 20) << name;
    std::vector<QRgb> px(reinterpret_cast<const QRgb*>(img.constBits()),
                         reinterpret_cast<const QRgb*>(img.constBits()) + img.width() * img.height());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), px), 0) << name << " looks like another glyph";
    seen.push_back(px);
  }
  EXPECT_EQ(inkPixels(load("cBlank.png")), 0);
  // The 8 has every segment: it holds more ink than any other digit.
  const int eight = inkPixels(load("d08.png"));
  for (const char* d : {"d00.png", "d06.png", "d09.png"}) EXPECT_LT(inkPixels(load(d)), eight) << d;
}

TEST(Artwork, BezelIsClearOverDisplayAndAnnunciators) {
  const QImage frame = load("DspFrm.png").convertToFormat(QImage::Format_ARGB32);
  // LCD canvas (x 90.., y 120..280) and annunciator row (y 295..345), in the
  // three slices that hold them: left edge, stretched strip, right edge.
  for (int y : {120, 200, 279, 295, 320, 344}) {
    for (int x : {90, 110, 129, 130, 140, 149, 1220, 1240, 1259})
      EXPECT_EQ(qAlpha(frame.pixel(x, y)), 0) << x << "," << y;
  }
  // Body around it is opaque, and the stretched strips vary only downwards.
  for (QPoint pt : {QPoint(10, 10), QPoint(140, 20), QPoint(140, 420), QPoint(1300, 420),
                    QPoint(1410, 200), QPoint(2390, 430)})
    EXPECT_EQ(qAlpha(frame.pixel(pt)), 255) << pt.x() << "," << pt.y();
  for (int strip : {130, 1400})
    for (int y = 0; y < 440; ++y)
      for (int x = strip + 1; x < strip + 20; ++x)
        ASSERT_EQ(frame.pixel(x, y), frame.pixel(strip, y)) << x << "," << y;
}

TEST(Artwork, KeyboardsShareOneLayout) {
  const QImage n = load("KxCxN.png"), f = load("KxCxF.png"), g = load("KxCxG.png");
  const QImage dn = load("KxDxN.png"), dg = load("KxDxG.png");
  for (const QImage* img : {&n, &f, &g, &dn, &dg})
    for (QPoint pt : {QPoint(0, 0), QPoint(2399, 959), QPoint(1200, 450)}) EXPECT_EQ(qAlpha(img->pixel(pt)), 255);
  // The delete-digit pictures differ from the plain ones only on CLx and -.
  const QRect clx(990, 530, 185, 140), minus(2165, 530, 185, 140);
  int outside = 0, inside = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 2400; ++x) {
      const bool differs = n.pixel(x, y) != dn.pixel(x, y) || g.pixel(x, y) != dg.pixel(x, y);
      if (clx.contains(x, y) || minus.contains(x, y)) inside += differs;
      else outside += differs;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 200);
  // The lit pictures change the legends, not where the keys are: the plate
  // between two keys of a row, away from any legend, is the same in all.
  for (QPoint pt : {QPoint(250, 140), QPoint(720, 370), QPoint(1420, 830)}) {
    EXPECT_EQ(n.pixel(pt), f.pixel(pt));
    EXPECT_EQ(n.pixel(pt), g.pixel(pt));
  }
  EXPECT_NE(n, f);
  EXPECT_NE(n, g);
}

struct Wav {
  int channels = 0, rate = 0, bits = 0, format = 0;
  std::vector<int16_t> samples;
};

Wav readWav(const char* name) {
  QFile file(artPath(name));
  Wav w;
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "missing " << name;
    return w;
  }
  const QByteArray b = file.readAll();
  auto u16 = [&](int at) { return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8; };
  auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") {
    ADD_FAILURE() << name << " is no RIFF WAVE file";
    return w;
  }
  for (int at = 12; at + 8 <= b.size();) {
    const QByteArray id = b.mid(at, 4);
    const int len = int(u32(at + 4));
    if (id == "fmt ") {
      w.format = u16(at + 8);
      w.channels = u16(at + 10);
      w.rate = int(u32(at + 12));
      w.bits = u16(at + 22);
    } else if (id == "data") {
      EXPECT_LE(at + 8 + len, b.size()) << name;
      w.samples.resize(size_t(len / 2));
      std::memcpy(w.samples.data(), b.constData() + at + 8, w.samples.size() * 2);
    }
    at += 8 + len + (len & 1);
  }
  return w;
}

TEST(Artwork, SoundsAreCleanShortPcm) {
  struct Limit {
    const char* name;
    double maxSeconds;
  };
  const Limit sounds[] = {{"Click.wav", 0.06},  {"ClickUp.wav", 0.06},     {"Glass.wav", 1.5},
                          {"RunStop.wav", 1.0}, {"StaplerDown.wav", 1.0}, {"Swift.wav", 1.0},
                          {"TypeReturn.wav", 1.0}, {"Error.wav", 1.0}};
  for (const Limit& s : sounds) {
    const Wav w = readWav(s.name);
    EXPECT_EQ(w.format, 1) << s.name;
    EXPECT_EQ(w.channels, 1) << s.name;
    EXPECT_EQ(w.bits, 16) << s.name;
    EXPECT_EQ(w.rate, 44100) << s.name;
    if (w.samples.empty()) {
      ADD_FAILURE() << s.name << " is empty";
      continue;
    }
    const double seconds = double(w.samples.size()) / w.rate;
    EXPECT_GT(seconds, 0.01) << s.name;
    EXPECT_LE(seconds, s.maxSeconds) << s.name;
    int peak = 0;
    double sum = 0;
    for (int16_t v : w.samples) {
      peak = std::max(peak, std::abs(int(v)));
      sum += v;
    }
    EXPECT_LT(peak, int(0.9 * 32767)) << s.name << " clips";
    EXPECT_GT(peak, int(0.2 * 32767)) << s.name << " is too quiet";
    EXPECT_LT(std::abs(sum / double(w.samples.size())), 0.002 * 32767) << s.name << " has a DC offset";
    EXPECT_LT(std::abs(int(w.samples.front())), 200) << s.name << " starts with a click";
    EXPECT_LT(std::abs(int(w.samples.back())), 200) << s.name << " ends with a click";
  }
}

}  // namespace

// The tool-button faces stretch their middle slice sideways: it must not
// change across, and the caps' outer corners are see-through.
TEST(Artwork, ToolButtonMiddleSliceStretchesWithoutSeam) {
  for (const char* name : {"buBlack.png", "buGreen.png"}) {
    const QImage img = load(name).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 60; ++y)
      for (int x = 21; x < 40; ++x) ASSERT_EQ(img.pixel(x, y), img.pixel(20, y)) << name << " " << x << "," << y;
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << name;
    EXPECT_EQ(qAlpha(img.pixel(59, 59)), 0) << name;
    EXPECT_EQ(qAlpha(img.pixel(30, 30)), 255) << name;
  }
  const QImage black = load("buBlack.png"), green = load("buGreen.png");
  EXPECT_GT(qGreen(green.pixel(30, 30)), qGreen(black.pixel(30, 30)) + 60);
}
