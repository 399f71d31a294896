// Number texts: every shown or printed number goes through Display, so it
// must stay well under a microsecond per text.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "engine/Core.h"

using namespace k7q;

namespace {

// Everyday amounts, fractions, tiny and huge values, negatives and exact ties.
constexpr std::array<double, 16> kValues = {
    0,         1234.567,     -1234.567,     2.675,  1.0 / 3,  0.005,   123456789.123, 1234567890,
    -0.000123, 12345678901., 999999999.96,  1e100,  -1e-100,  0.125,   1234568.5,     -98765.4321,
};

void Run(benchmark::State& state, const char* mode) {
    Outside out;
    Core core{out};
    core.Settings.InitSettings();
    core.Settings.fixMode = mode;
    std::size_t i = 0;
    for (auto _ : state) {
        std::string s = core.Methods.Display(kValues[i++ % kValues.size()]);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DisplayFIX(benchmark::State& s) { Run(s, "FIX"); }
void BM_DisplaySCI(benchmark::State& s) { Run(s, "SCI"); }
void BM_DisplayENG(benchmark::State& s) { Run(s, "ENG"); }
void BM_DisplayALL(benchmark::State& s) { Run(s, "ALL"); }
BENCHMARK(BM_DisplayFIX);
BENCHMARK(BM_DisplaySCI);
BENCHMARK(BM_DisplayENG);
BENCHMARK(BM_DisplayALL);

// The four formats in turn, with the comma decimal mark and 16 digits.
void BM_DisplayMixed(benchmark::State& state) {
    Outside out;
    Core core{out};
    core.Settings.InitSettings();
    core.Settings.decSep = ",";
    core.Settings.thSep = ".";
    core.Settings.nDigits = 16;
    static const std::array<const char*, 4> modes = {"FIX", "SCI", "ENG", "ALL"};
    std::size_t i = 0;
    for (auto _ : state) {
        core.Settings.fixMode = modes[(i / kValues.size()) % modes.size()];
        std::string s = core.Methods.Display(kValues[i++ % kValues.size()]);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayMixed);

}  // namespace
