// Keystroke programs: lines run per second in fast mode, and the texts of
// one program line.
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

#include "engine/Core.h"

namespace {

void Start(k7q::Core& core) {
    core.Settings.InitSettings();
    core.Calc.InitMemory();
    core.Calc.EndOfEditing();
}

// A counting loop that never ends: RCL, a digit, +, STO, RCL, a test, GTO.
constexpr const char* kLoop[] = {"45|1", "1", "40", "44|1", "45|2", "43|34", "31", "43|33|001"};
constexpr int kLinesPerPass = 7;  // the test always skips the R/S

void BM_FastRun(benchmark::State& state) {
    k7q::Outside outside;
    k7q::Core core(outside);
    Start(core);
    core.Settings.bFast = true;
    for (std::size_t i = 0; i < std::size(kLoop); ++i) core.Calc.PrgLst[i + 1] = kLoop[i];
    core.Calc.StoReg[2] = 1e15;
    core.Calc.prgLine = 1;
    core.Calc.bPrgRun = true;
    for (auto _ : state) core.Face.RSTimer_Action();  // one timer tick: a slice of the run
    if (!core.Calc.bPrgRun || core.Globals.bError) state.SkipWithError("the loop stopped");
    state.SetItemsProcessed(static_cast<int64_t>(core.Calc.StoReg[1]) * kLinesPerPass);
}
BENCHMARK(BM_FastRun)->Unit(benchmark::kMillisecond);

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
