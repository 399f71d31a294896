// Preparing the face's pictures, drawn offscreen: reading the pictures the
// face shows at start, opening a face up to its first complete drawing, a
// key's refresh of the whole face, and the scaling of the keyboard and the
// bezel on their own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "engine/Core.h"
#include "face/qt/CalcFace.h"
#include "face/LcdCells.h"
#include "face/qt/FaceArt.h"

namespace {

// Forgets every picture read so far, so the next use reads its file again.
void ForgetPictures() {
    FaceArt::setFolder(QString());
    FaceArt::setFolder(QStringLiteral(ART_DIR));
}

struct FreshCore {
    k7q::Outside outside;
    k7q::Core core{outside};
    explicit FreshCore(double scale) {
        core.Settings.InitSettings();
        core.Calc.InitMemory();
        core.Globals.scrScale = scale;
    }
};

void BM_FacePicturesRead(benchmark::State& state) {
    const char* names[] = {"KxCxN", "KxCxF", "KxCxG", "DspFrm", "Undo", "d00", "d01", "d05", "dpoint", "cBlank"};
    for (auto _ : state) {
        ForgetPictures();
        for (const char* n : names) benchmark::DoNotOptimize(FaceArt::picture(QString::fromLatin1(n)).constBits());
    }
}
BENCHMARK(BM_FacePicturesRead)->Unit(benchmark::kMillisecond);

// The face as the program opens it: pictures read, bezel and keyboard made
// for the scale, first drawing.
void BM_FaceOpenToFirstDrawing(benchmark::State& state) {
    FreshCore f(state.range(0) / 100.0);
    for (auto _ : state) {
        ForgetPictures();
        CalcFace face(f.core);
        benchmark::DoNotOptimize(face.grab().cacheKey());
    }
}
BENCHMARK(BM_FaceOpenToFirstDrawing)->Arg(30)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// After a key: the whole face refreshed and drawn again, pictures at hand,
// into one picture kept from key to key as the window's own is.
void BM_FaceRefresh(benchmark::State& state) {
    FreshCore f(0.3);
    ForgetPictures();
    CalcFace face(f.core);
    QImage drawn(face.size(), QImage::Format_ARGB32_Premultiplied);
    face.render(&drawn);
    for (auto _ : state) {
        face.UpdateDisplay();
        face.render(&drawn);
        benchmark::DoNotOptimize(drawn.constBits());
    }
}
BENCHMARK(BM_FaceRefresh)->Unit(benchmark::kMicrosecond);

// The keyboard picture stretched to its size at a scale, by the face's own
// scaler and, for comparison, by Qt's smooth scaling.
void BM_KeyboardScaled(benchmark::State& state) {
    ForgetPictures();
    const QImage& art = FaceArt::picture("KxCxN");
    const QSize to(2400 * state.range(0) / 100, 960 * state.range(0) / 100);
    for (auto _ : state) benchmark::DoNotOptimize(FaceArt::scaled(art, to).constBits());
}
BENCHMARK(BM_KeyboardScaled)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeyboardScaledByQt(benchmark::State& state) {
    ForgetPictures();
    const QImage& art = FaceArt::picture("KxCxN");
    const QSize to(2400 * state.range(0) / 100, 960 * state.range(0) / 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(art.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).constBits());
}
BENCHMARK(BM_KeyboardScaledByQt)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bezel's slices composed at their size on the face at a scale.
void BM_BezelComposed(benchmark::State& state) {
    ForgetPictures();
    const QImage& art = FaceArt::picture("DspFrm");
    std::vector<FaceArt::Strip> strips;
    for (const k7q::Lcd::Slice& sl : k7q::Lcd::BezelSlices(10)) strips.push_back({sl.srcX, sl.srcW, sl.dstX, sl.dstW});
    const QSize to(2400 * state.range(0) / 100, 440 * state.range(0) / 100);
    for (auto _ : state) benchmark::DoNotOptimize(FaceArt::composed(art, strips, 2400, to).constBits());
}
BENCHMARK(BM_BezelComposed)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
