// The panels under load, drawn offscreen: the memory panel's refresh after a
// key with a full program and registers, a tape line added to a long tape,
// and a long tape file read when the tape opens.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "engine/Core.h"
#include "panels/TapeLines.h"
#include "panels/qt/MemoryContainer.h"
#include "panels/qt/PanelList.h"
#include "panels/qt/TapeContainer.h"

namespace {

// A calculator with every program line and register in use.
struct FullCore {
    k7q::Outside outside;
    k7q::Core core{outside};
    FullCore() {
        core.Settings.InitSettings();
        core.Calc.InitMemory();
        const char* codes[] = {"1", "40", "43|33|012", "44|10|11", "42|11", "45|48|3", "36", "43|31", "20", "44|1"};
        for (int j = 1; j < 1000; ++j) core.Calc.PrgLst[j] = codes[j % 10];
        for (int r = 0; r < 100; ++r) core.Calc.StoReg[r] = r * 1234.567;
        core.Calc.EndOfEditing();
    }
};

// Drawing happens when the event loop runs; it is part of the cost.
void Draw() { QCoreApplication::processEvents(); }

void Open(MemoryContainer& mem) {
    mem.resize(850, 300);
    mem.show();
    mem.Event_Open();
    Draw();
}

// One key's worth of change: X, the lift flag, one register, the current line.
void BM_MemoryPanelRefresh(benchmark::State& state) {
    FullCore f;
    MemoryContainer mem(f.core);
    Open(mem);
    int i = 0;
    for (auto _ : state) {
        ++i;
        f.core.Calc.Stk[1] = i;
        f.core.Calc.bLift = i % 2;
        f.core.Calc.StoReg[i % 10] = i;
        f.core.Calc.prgLine = i % 10;
        mem.UpdValues();
        Draw();
    }
}
BENCHMARK(BM_MemoryPanelRefresh)->Unit(benchmark::kMicrosecond);

// Every text changes: the number format and the logic mode switch each time.
void BM_MemoryPanelRefreshAll(benchmark::State& state) {
    FullCore f;
    MemoryContainer mem(f.core);
    Open(mem);
    for (auto _ : state) {
        f.core.Settings.nDecs = f.core.Settings.nDecs == 2 ? 4 : 2;
        f.core.Settings.bALG = !f.core.Settings.bALG;
        mem.UpdValues();
        Draw();
    }
}
BENCHMARK(BM_MemoryPanelRefreshAll)->Unit(benchmark::kMicrosecond);

// Every cell drawn again at the narrowest panel, with 16 digits: each
// register's text has to be narrowed or made smaller to fit its cell.
void BM_MemoryPanelRepaintNarrow(benchmark::State& state) {
    FullCore f;
    f.core.Settings.nDigits = 16;
    f.core.Settings.nDecs = 9;
    for (int r = 0; r < 100; ++r) f.core.Calc.StoReg[r] = -9.99e99 + r * 1e97;
    MemoryContainer mem(f.core);
    Open(mem);
    mem.resize(600, 300);
    Draw();
    for (auto _ : state)
        for (PanelList* l : {mem.lbPrg, mem.lbStk, mem.lbFin, mem.lbReg}) l->viewport()->repaint();
}
BENCHMARK(BM_MemoryPanelRepaintNarrow)->Unit(benchmark::kMicrosecond);

// A tape line: stored, sounded, scrolled into view, its row queued for
// drawing. Drawn shows the same with the window system's drawing done too.
void TapeAppend(benchmark::State& state, bool drawn) {
    FullCore f;
    TapeContainer tape(f.core);
    tape.resize(250, 720);
    tape.show();
    for (int i = 0; i < 100000; ++i) tape.PrintKey("[ + ] =", " " + std::to_string(i) + ".00");
    Draw();
    for (auto _ : state) {
        tape.PrintKey("[ ENTER ]", " 1,234.57");
        if (drawn) Draw();
    }
    Draw();
}
void BM_TapeAppend(benchmark::State& state) { TapeAppend(state, false); }
void BM_TapeAppendDrawn(benchmark::State& state) { TapeAppend(state, true); }
BENCHMARK(BM_TapeAppend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapeAppendDrawn)->Unit(benchmark::kMicrosecond);

void BM_TapeLoad100k(benchmark::State& state) {
    QTemporaryDir dir;
    FullCore f;
    f.core.Globals.AppFolder = dir.path().toStdString();
    {
        k7q::TapeLines lines;
        for (int i = 0; i < 100000; ++i) lines.Append(i % 3 ? "[ + ] =" : "", " " + std::to_string(i * 7) + ".25");
        std::string why;
        lines.Save(dir.filePath(k7q::TapeLines::kFileName).toStdString(), why);
    }
    TapeContainer tape(f.core);
    tape.resize(250, 720);
    tape.show();
    for (auto _ : state) {
        tape.Event_Open();
        Draw();
    }
}
BENCHMARK(BM_TapeLoad100k)->Unit(benchmark::kMillisecond);

}  // namespace
