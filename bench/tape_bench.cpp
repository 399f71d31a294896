// Opening a tape file at the read limit, from disk: CR LF lines, which open
// whole, and LF lines (the limit less a byte, the last line unfinished)
// whose save would pass the limit, so the tape opens with its newest lines
// that fit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "panels/TapeLines.h"
#include "platform/SavedFile.h"

namespace {

void BM_TapeLoadAtTheLimit(benchmark::State& state) {
    const bool lf = state.range(0) != 0;
    const std::size_t size = k7q::SavedFile::kMaxSize - (lf ? 1 : 0);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tape_bench_" + std::to_string(::getpid()) + ".txt");
    {
        std::string bytes;
        bytes.reserve(size + 32);
        for (std::size_t i = 0; bytes.size() < size; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "k%07zu\t%05zu%s", i, i % 100000, lf ? "\n" : "\r\n");
            bytes += line;
        }
        bytes.resize(size);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        k7q::TapeLines tape;
        std::string why;
        benchmark::DoNotOptimize(tape.Load(file.string(), why));
        lines = tape.Size();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    std::filesystem::remove(file);
}
BENCHMARK(BM_TapeLoadAtTheLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
