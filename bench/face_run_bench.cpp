// A fast program run as the window runs it: the face's own run timer under
// an offscreen application, for a fixed time. Reports the lines run per
// second of wall time, and the longest the event loop waited between two
// turns (what a key press pressed meanwhile waits for).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "RunPrograms.h"
#include "engine/Core.h"
#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "face/qt/FaceOutside.h"
#include "panels/qt/TapeContainer.h"

namespace {

// The window's outside without sounds: the machine that runs the
// benchmark may have no sound server.
struct QuietOutside : FaceOutside {
    void PlaySound(int) override {}
    // With a tape beside the face, as the window has it.
    TapeContainer* tape = nullptr;
    void PrintKey(const std::string& key, const std::string& value) override {
        if (tape) tape->PrintKey(key, value);
    }
    // Set, every reading of the clock is kept.
    std::vector<std::chrono::steady_clock::time_point>* reads = nullptr;
    std::chrono::steady_clock::time_point Now() override {
        const auto t = FaceOutside::Now();
        if (reads) reads->push_back(t);
        return t;
    }
};

struct Window {
    QuietOutside out;
    k7q::Core core{out};
    CalcFace face{core};
    Window() {
        FaceArt::setFolder(QStringLiteral(CORVANE_ART_DIR));  // the pictures the program ships
        out.attach(&face);
        core.Settings.bFast = true;
        face.show();
        // The first drawing loads the pictures: done before any timing.
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ~Window() { out.attach(nullptr); }

    // Runs from line 001 for `ms` of wall time through the event loop; gives
    // the seconds it took and the longest wait of a 1 ms probe timer.
    double Run(int ms, double& worstWaitMs) {
        Start();
        const double seconds = GoOn(ms, worstWaitMs);
        Stop();
        return seconds;
    }

    void Start() {
        core.Calc.prgLine = 1;
        core.Calc.Key31();
    }

    // A key press ends the run; its stop follows at the next tick.
    void Stop() {
        core.Calc.bPrgRun = false;
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Lets the run go on for `ms` of wall time, as Run does.
    double GoOn(int ms, double& worstWaitMs) {
        QEventLoop loop;
        QElapsedTimer clock, sinceProbe;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        worstWaitMs = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            worstWaitMs = std::max(worstWaitMs, sinceProbe.nsecsElapsed() / 1e6);
            sinceProbe.start();
        });
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        clock.start();
        sinceProbe.start();
        probe.start();
        loop.exec();
        return clock.nsecsElapsed() / 1e9;
    }
};

void BM_WindowFastRun(benchmark::State& state) {
    Window w;
    runbench::LoadCountLoop(w.core.Calc);
    double lines = 0, seconds = 0, worst = 0;
    for (auto _ : state) {
        w.core.Calc.StoReg[1] = 0;
        double wait = 0;
        const double s = w.Run(1000, wait);
        seconds += s;
        lines += w.core.Calc.StoReg[1] * runbench::kLinesPerPass;
        worst = std::max(worst, wait);
        state.SetIterationTime(s);
    }
    state.counters["lines_per_s"] = lines / seconds;
    state.counters["worst_wait_ms"] = worst;
}
BENCHMARK(BM_WindowFastRun)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowSlowLines(benchmark::State& state) {
    Window w;
    double worst = 0;
    for (auto _ : state) {
        runbench::LoadSlowLines(w.core.Calc);
        double wait = 0;
        state.SetIterationTime(w.Run(3000, wait));
        worst = std::max(worst, wait);
    }
    state.counters["worst_wait_ms"] = worst;
}
BENCHMARK(BM_WindowSlowLines)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first of `reads` that ends a slice begun at the first: how long, in
// ms, that slice held the window; 0 if none did.
double FirstSliceMs(const std::vector<std::chrono::steady_clock::time_point>& reads) {
    if (reads.empty()) return 0;
    const auto end = std::find_if(reads.begin(), reads.end(),
                                  [&](auto t) { return t - reads.front() >= std::chrono::milliseconds(50); });
    return end == reads.end() ? 0 : std::chrono::duration<double, std::milli>(*end - reads.front()).count();
}

// Traced lines (every line printed on the tape) right after a long untraced
// run: a new run started by R/S (`midRun` 0), or Trace turned on while the
// run goes on (1). Gives how long the first traced slice holds the window
// (from its first reading of the clock to the one that ends it), and the
// longest the window waits in all.
void BM_WindowTracedAfterFast(benchmark::State& state) {
    const bool midRun = state.range(0) != 0;
    Window w;
    TapeContainer tape(w.core);
    tape.resize(250, 720);
    tape.show();
    w.out.tape = &tape;
    runbench::LoadCountLoop(w.core.Calc);
    double worst = 0, firstSlice = 0;
    std::vector<std::chrono::steady_clock::time_point> reads;
    for (auto _ : state) {
        w.core.Globals.bPrint = false;
        double wait = 0;
        if (midRun) {
            w.Start();
            w.GoOn(1000, wait);
        } else {
            w.Run(1000, wait);
        }
        w.core.Globals.bPrint = true;
        reads.clear();
        w.out.reads = &reads;
        if (midRun) {
            state.SetIterationTime(w.GoOn(500, wait));
            w.Stop();
        } else {
            state.SetIterationTime(w.Run(500, wait));
        }
        w.out.reads = nullptr;
        worst = std::max(worst, wait);
        firstSlice = std::max(firstSlice, FirstSliceMs(reads));
    }
    w.out.tape = nullptr;
    state.counters["first_slice_ms"] = firstSlice;
    state.counters["worst_wait_ms"] = worst;
}
BENCHMARK(BM_WindowTracedAfterFast)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("mid_run")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
