// Reading the saved files at start-up, and writing the tape at quit.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Core.h"
#include "panels/TapeLines.h"
#include "shell/SavedState.h"

namespace {

// Applies the text to a fresh memory at every iteration.
void ApplyMemoryText(benchmark::State& state, const std::string& text) {
    k7q::Outside outside;
    k7q::Core core{outside};
    for (auto _ : state) {
        core.Calc.InitMemory();
        k7q::SavedState::ReadResult r = k7q::SavedState::ApplyMemoryText(core, text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// A damaged "Memory.txt": 1.3 MB of 100,000 members of the wrong type, each
// skipped and counted, none of them named past the first few.
void BM_DamagedMemoryTxt(benchmark::State& state) {
    std::string text = "{";
    for (int k = 0; k < 100000; ++k) text += "\"REG-" + std::to_string(k % 100) + "\":\"xxx\",";
    text += "\"Stk-X\":5}";
    ApplyMemoryText(state, text);
}
BENCHMARK(BM_DamagedMemoryTxt)->Unit(benchmark::kMillisecond);

// A valid "Memory.txt" of 500,000 register members (6.6 MB): the members are
// applied as they are read, none of them kept.
void BM_LargeMemoryTxt(benchmark::State& state) {
    std::string text = "{";
    for (int k = 0; k < 500000; ++k) text += "\"REG-" + std::to_string(10 + k % 90) + "\":" + std::to_string(k) + ".25,";
    text += "\"Stk-X\":5}";
    ApplyMemoryText(state, text);
}
BENCHMARK(BM_LargeMemoryTxt)->Unit(benchmark::kMillisecond);

// A tape file of 4 MiB of line feeds: four million empty lines, held in
// the file's own bytes. The counter is the tape's memory over the file's size.
void BM_TapeOfEmptyLines(benchmark::State& state) {
    const std::string bytes(4u << 20, '\n');
    double ratio = 0;
    for (auto _ : state) {
        k7q::TapeLines tape;
        benchmark::DoNotOptimize(tape.Parse(bytes));
        ratio = static_cast<double>(tape.Footprint()) / static_cast<double>(bytes.size());
    }
    state.counters["memory_per_file_byte"] = ratio;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TapeOfEmptyLines)->Unit(benchmark::kMillisecond);

// The file text of a long traced loop: a million lines of a GTO and a value.
void BM_TapeFileText(benchmark::State& state) {
    k7q::TapeLines tape;
    for (int k = 0; k < 1000000; ++k) tape.Append(k % 2 ? "[ GTO 001 ]" : "", " 1,234,567.89");
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = tape.FileText();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_TapeFileText)->Unit(benchmark::kMillisecond);

} // namespace
