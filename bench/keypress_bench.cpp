// Key presses through the dispatcher, each pressed and released, with the
// display line rebuilt by the routines it reaches.
#include <benchmark/benchmark.h>

#include <iterator>

#include "engine/Core.h"

namespace {

// Digits, a point, ENTER, arithmetic, f FIX, g LSTx, CLx, and a cancelled f and g.
constexpr int kMix[] = {1, 2, 48, 5, 36, 3, 40, 42, 4, 7, 20, 9, 10, 43, 40, 42, 2, 6, 30, 42, 42, 43, 43, 35};

void BM_KeyPress(benchmark::State& state) {
    k7q::Outside outside;
    k7q::Core core(outside);
    core.Settings.InitSettings();
    core.Calc.InitMemory();
    core.Calc.EndOfEditing();
    int indexes[std::size(kMix)];
    for (std::size_t i = 0; i < std::size(kMix); ++i) indexes[i] = k7q::CalcContainer::IndexOf(kMix[i]);
    for (auto _ : state) {
        for (int index : indexes) {
            core.Face.kbdDown(index);
            core.Face.kbdUp(index);
        }
        benchmark::DoNotOptimize(core.Calc.dspLine.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kMix)));
}
BENCHMARK(BM_KeyPress);

}  // namespace
