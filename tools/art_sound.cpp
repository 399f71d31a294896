// The eight sound effects, synthesised: 16-bit PCM, mono, 44.1 kHz. Every
// sound has its mean removed and short fades at both ends, so it starts and
// stops at silence without a click, and peaks well below full scale.
#include "art_pictures.h"

#include "art_common.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace art {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2 * std::numbers::pi;

using Samples = std::vector<double>;

Samples silence(double seconds) { return Samples(size_t(seconds * kRate), 0.0); }

// Deterministic white noise, so every build writes the same files.
class Noise {
 public:
  double next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state_ >> 11) / double(1ULL << 53) * 2.0 - 1.0;
  }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// Band-pass biquad (constant peak gain).
class BandPass {
 public:
  BandPass(double centre, double q) { set(centre, q); }
  void set(double centre, double q) {
    const double w = kTau * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Adds fn(t) for t from `at` on, for `length` seconds.
void mix(Samples& s, double at, double length, const std::function<double(double)>& fn) {
  const size_t from = size_t(at * kRate);
  const size_t to = std::min(s.size(), from + size_t(length * kRate));
  for (size_t i = from; i < to; ++i) s[i] += fn(double(i - from) / kRate);
}

// A decaying sine partial with a soft attack.
void partial(Samples& s, double at, double freq, double amp, double decay, double attack = 0.001) {
  mix(s, at, decay * 9, [=](double t) {
    const double env = (1 - std::exp(-t / attack)) * std::exp(-t / decay);
    return amp * env * std::sin(kTau * freq * t);
  });
}

// A burst of band-passed noise: the body of every mechanical tick.
void tick(Samples& s, Noise& noise, double at, double centre, double q, double amp, double decay) {
  BandPass bp(centre, q);
  mix(s, at, decay * 8, [&, amp, decay](double t) {
    return amp * std::exp(-t / decay) * bp(noise.next());
  });
}

// Zero mean, fades at both ends, then scaled to the given peak.
std::vector<int16_t> finish(Samples s, double peak, double fadeIn, double fadeOut) {
  double mean = 0;
  for (double v : s) mean += v;
  mean /= double(s.size());
  for (double& v : s) v -= mean;
  const size_t in = size_t(fadeIn * kRate), out = size_t(fadeOut * kRate);
  for (size_t i = 0; i < in && i < s.size(); ++i) s[i] *= std::sin(0.5 * std::numbers::pi * double(i) / double(in));
  for (size_t i = 0; i < out && i < s.size(); ++i)
    s[s.size() - 1 - i] *= std::sin(0.5 * std::numbers::pi * double(i) / double(out));
  double top = 0;
  for (double v : s) top = std::max(top, std::abs(v));
  std::vector<int16_t> pcm(s.size());
  for (size_t i = 0; i < s.size(); ++i) pcm[i] = int16_t(std::lround(s[i] / top * peak * 32767));
  return pcm;
}

void put32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void put16(QByteArray& b, uint16_t v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}

void writeWav(const QString& dir, const QString& name, const std::vector<int16_t>& pcm) {
  QByteArray b;
  const uint32_t dataBytes = uint32_t(pcm.size() * 2);
  b.append("RIFF");
  put32(b, 36 + dataBytes);
  b.append("WAVEfmt ");
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, 1);  // mono
  put32(b, kRate);
  put32(b, kRate * 2);
  put16(b, 2);
  put16(b, 16);
  b.append("data");
  put32(b, dataBytes);
  for (int16_t v : pcm) put16(b, uint16_t(v));
  QFile f(QDir(dir).filePath(name));
  if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) fail("cannot write " + f.fileName());
}

// A key tick: band-passed noise, a short ring of the key top and a low thud
// of the body.
struct KeyTick {
  double length, noiseCentre, noiseQ, noiseDecay, ring, ringAmp, ringDecay, thud, thudAmp,
      thudDecay, peak, fadeOut;
};

std::vector<int16_t> keyTick(const KeyTick& k) {
  Noise n;
  Samples s = silence(k.length);
  tick(s, n, 0.0005, k.noiseCentre, k.noiseQ, 1.0, k.noiseDecay);
  partial(s, 0.0005, k.ring, k.ringAmp, k.ringDecay, 0.0002);
  partial(s, 0.0005, k.thud, k.thudAmp, k.thudDecay, 0.0006);
  return finish(s, k.peak, 0.0004, k.fadeOut);
}

// Key press: a hard plastic tick over a short low thud.
std::vector<int16_t> click() {
  return keyTick({0.040, 3600, 1.6, 0.0016, 2300, 0.35, 0.0035, 190, 0.30, 0.0060, 0.62, 0.006});
}

// Key release: lighter and higher than the press.
std::vector<int16_t> clickUp() {
  return keyTick({0.030, 5200, 1.8, 0.0012, 3100, 0.30, 0.0025, 260, 0.20, 0.0050, 0.42, 0.005});
}

// Program stop: a soft two-note glass chime, rising a fourth.
std::vector<int16_t> glass() {
  Samples s = silence(1.10);
  for (auto [at, f0, amp] : {std::tuple{0.0, 784.0, 0.8}, std::tuple{0.13, 1046.5, 1.0}}) {
    partial(s, at, f0, amp, 0.34, 0.004);
    partial(s, at, f0 * 2.76, amp * 0.22, 0.14, 0.003);
    partial(s, at, f0 * 5.40, amp * 0.07, 0.05, 0.002);
  }
  return finish(s, 0.50, 0.002, 0.12);
}

// Run stop: two falling tones.
std::vector<int16_t> runStop() {
  Samples s = silence(0.32);
  auto tone = [&](double at, double len, double f) {
    mix(s, at, len, [=](double t) {
      const double env = std::sin(std::numbers::pi * t / len);
      return env * (std::sin(kTau * f * t) + 0.25 * std::sin(kTau * 2 * f * t));
    });
  };
  tone(0.0, 0.10, 880);
  tone(0.11, 0.20, 587.3);
  return finish(s, 0.45, 0.002, 0.01);
}

// Stapler: a heavy clunk and the small ring of the metal.
std::vector<int16_t> staplerDown() {
  Noise n;
  Samples s = silence(0.20);
  tick(s, n, 0.001, 900, 0.9, 1.0, 0.006);
  partial(s, 0.001, 118, 0.9, 0.020, 0.001);
  partial(s, 0.001, 310, 0.5, 0.012, 0.0008);
  tick(s, n, 0.030, 2600, 2.0, 0.7, 0.003);
  partial(s, 0.030, 4230, 0.10, 0.030, 0.0005);
  partial(s, 0.030, 6120, 0.05, 0.020, 0.0005);
  return finish(s, 0.70, 0.0006, 0.02);
}

// Swift: a rising whoosh of air.
std::vector<int16_t> swift() {
  Noise n;
  const double len = 0.36;
  Samples s = silence(len);
  BandPass bp(600, 1.4);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate, u = t / len;
    bp.set(600 * std::pow(4200.0 / 600.0, u), 1.4);
    s[i] = std::pow(std::sin(std::numbers::pi * u), 2) * bp(n.next());
  }
  return finish(s, 0.50, 0.004, 0.02);
}

// Tape line: a typebar strike, the carriage ratchet and a closing catch.
std::vector<int16_t> typeReturn() {
  Noise n;
  Samples s = silence(0.26);
  tick(s, n, 0.001, 2400, 1.2, 1.0, 0.004);
  partial(s, 0.001, 820, 0.35, 0.010, 0.0005);
  partial(s, 0.001, 150, 0.40, 0.015, 0.0008);
  for (int i = 0; i < 7; ++i) tick(s, n, 0.060 + 0.017 * i, 4300, 2.5, 0.28, 0.0012);
  tick(s, n, 0.200, 1900, 1.4, 0.6, 0.0035);
  partial(s, 0.200, 640, 0.2, 0.010, 0.0005);
  return finish(s, 0.60, 0.0006, 0.012);
}

// Error: two short low buzzes, band-limited so they are rough but not harsh.
std::vector<int16_t> error() {
  Samples s = silence(0.30);
  auto buzz = [&](double at, double len, double f) {
    mix(s, at, len, [=](double t) {
      const double env = std::min(1.0, t / 0.006) * std::min(1.0, (len - t) / 0.012);
      double v = 0;
      for (int h = 1; h <= 14; h += 1) v += std::sin(kTau * h * f * t) / h * (h % 2 ? 1.0 : 0.45);
      return env * v;
    });
  };
  buzz(0.0, 0.11, 164.8);
  buzz(0.15, 0.13, 155.6);
  return finish(s, 0.45, 0.002, 0.01);
}

struct SoundDef {
  const char* file;
  std::vector<int16_t> (*make)();
};

const SoundDef kSounds[] = {
    {"Click.wav", click},          {"ClickUp.wav", clickUp},     {"Glass.wav", glass},
    {"RunStop.wav", runStop},      {"StaplerDown.wav", staplerDown}, {"Swift.wav", swift},
    {"TypeReturn.wav", typeReturn}, {"Error.wav", error},
};

}  // namespace

void makeSounds(const QString& dir) {
  for (const SoundDef& d : kSounds) writeWav(dir, d.file, d.make());
}

}  // namespace art
