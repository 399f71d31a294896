// Keystroke programs: lines run per second in fast mode, and the texts of
// one program line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "RunPrograms.h"
#include "engine/Core.h"

namespace {

void Start(k7q::Core& core) {
    core.Settings.InitSettings();
    core.Calc.InitMemory();
    core.Calc.EndOfEditing();
}

// A fast run of a loaded program, going on at line 001.
void StartFastRun(k7q::Core& core, void (*load)(k7q::Calculator&)) {
    Start(core);
    core.Settings.bFast = true;
    load(core.Calc);
    core.Calc.prgLine = 1;
    core.Calc.bPrgRun = true;
}

void BM_FastRun(benchmark::State& state) {
    k7q::Outside outside;
    k7q::Core core(outside);
    StartFastRun(core, runbench::LoadCountLoop);
    for (auto _ : state) core.Face.RSTimer_Action();  // one timer tick: a slice of the run
    if (!core.Calc.bPrgRun || core.Globals.bError) state.SkipWithError("the loop stopped");
    state.SetItemsProcessed(static_cast<int64_t>(core.Calc.StoReg[1]) * runbench::kLinesPerPass);
}
BENCHMARK(BM_FastRun)->Unit(benchmark::kMillisecond);

// Lines that take long each. The figure that matters is the longest slice, the time the window is
// left without handling input.
void BM_FastRunSlowLines(benchmark::State& state) {
    k7q::Outside outside;
    k7q::Core core(outside);
    StartFastRun(core, runbench::LoadSlowLines);
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        core.Face.RSTimer_Action();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!core.Calc.bPrgRun || core.Globals.bError) state.SkipWithError("the loop stopped");
    state.counters["worst_slice_ms"] = worst;
}
BENCHMARK(BM_FastRunSlowLines)->Iterations(20)->Unit(benchmark::kMillisecond);

// One line of each shape: its display line and its key sequence text.
constexpr const char* kLines[] = {"5",        "36",        "42|11",       "43|34", "44|1", "45|43|14",
                                  "44|10|11", "43|33|012", "44|48|5",     "42|2",  "49",   "1|2|3|4"};

void BM_ProgramLineText(benchmark::State& state) {
    k7q::Outside outside;
    k7q::Core core(outside);
    Start(core);
    for (std::size_t i = 0; i < std::size(kLines); ++i) core.Calc.PrgLst[i + 1] = kLines[i];
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size(kLines); ++i) {
            core.Calc.prgLine = static_cast<int>(i + 1);
            core.Calc.DisplayPrg();
            benchmark::DoNotOptimize(core.Calc.CodeToKeySeq(core.Calc.PrgLst[i + 1]));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kLines)));
}
BENCHMARK(BM_ProgramLineText);

}  // namespace
