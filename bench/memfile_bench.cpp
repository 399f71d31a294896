// Saving and opening a memory file that carries everything: the stack, the
// financial registers, all 100 registers, 999 program lines and the settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/Core.h"
#include "memfiles/MemoryFile.h"

namespace {

namespace fs = std::filesystem;
namespace MF = k7q::MemoryFile;

// Fills every part of one core with values unlike a fresh memory and times a memory file made from
// it being saved and opened. The stack holds square roots scaled by 1e5, registers hold 1/(i+3),
// and the settings switch to SCI. The save benchmark writes that core to one temporary path over
// and over. The open benchmark saves once and then applies that file to a second core at every
// iteration.
struct LoadedCore {
    k7q::Outside outside;
    k7q::Core core{outside};
    LoadedCore() {
        core.Settings.InitSettings();
        core.Calc.InitMemory();
        auto& c = core.Calc;
        for (int k = 0; k < 5; ++k) c.Stk[k] = std::sqrt(k + 2.0) * 1e5;
        c.Fin.N = 360;
        c.Fin.xI = 0.5416666666666666;
        c.Fin.PV = -250000;
        c.Fin.PMT = 1580.17;
        for (int i = 0; i < 100; ++i) c.StoReg[i] = 1.0 / (i + 3);
        const char* codes[] = {"1", "36", "40", "43|36", "42|4", "34", "33", "20", "10", "48"};
        for (int j = 1; j <= 999; ++j) c.PrgLst[j] = codes[j % 10];
        core.Settings.fixMode = "SCI";
    }
};

std::string TempFile(const char* name) { return (fs::temp_directory_path() / name).string(); }

void BM_MemFileSave(benchmark::State& state) {
    LoadedCore loaded;
    const std::string path = TempFile("memfile_bench_save.k7q");
    // Every iteration writes to the same path, so the size read after the loop is that of the last
    // save.
    for (auto _ : state) benchmark::DoNotOptimize(MF::Save(loaded.core, path, {}));
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_MemFileSave)->Unit(benchmark::kMicrosecond);

void BM_MemFileOpen(benchmark::State& state) {
    LoadedCore loaded;
    const std::string path = TempFile("memfile_bench_open.k7q");
    MF::Save(loaded.core, path, {});
    // The target is built the same way as the source, so each open replaces values with equal ones
    // rather than filling a blank memory.
    LoadedCore target;
    for (auto _ : state) {
        if (MF::Open(target.core, path) != MF::Outcome::Applied) state.SkipWithError("the file was not applied");
    }
    fs::remove(path);
}
BENCHMARK(BM_MemFileOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
