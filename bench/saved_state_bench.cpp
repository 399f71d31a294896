// Reading a damaged "Memory.txt" at start-up: 1.3 MB of 100,000 members of
// the wrong type, each skipped and counted, none of them named past the
// first few.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Core.h"
#include "shell/SavedState.h"

namespace {

void BM_DamagedMemoryTxt(benchmark::State& state) {
    std::string text = "{";
    for (int k = 0; k < 100000; ++k) text += "\"REG-" + std::to_string(k % 100) + "\":\"xxx\",";
    text += "\"Stk-X\":5}";
    k7q::Outside outside;
    k7q::Core core{outside};
    for (auto _ : state) {
        core.Calc.InitMemory();
        k7q::SavedState::ReadResult r = k7q::SavedState::ApplyMemoryText(core, text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DamagedMemoryTxt)->Unit(benchmark::kMillisecond);

} // namespace
