// Bond yield through its key routine: the worked bond of 29 coupons, and the
// longest bond the calendar holds.
#include <benchmark/benchmark.h>

#include "engine/Core.h"

namespace {

void Yield(benchmark::State& state, double settlement, double maturity) {
    k7q::Outside out;
    k7q::Core core(out);
    k7q::Calculator& calc = core.Calc;
    for (auto _ : state) {
        calc.Stk = {0, maturity, settlement, 0, 0};
        calc.Fin.PMT = 6.75;
        calc.Fin.PV = 120.379565;
        calc.Fin.xI = 0;
        calc.Key4222();
        benchmark::DoNotOptimize(calc.Stk[1]);
    }
    if (core.Globals.bError) state.SkipWithError(core.Globals.errMsg.c_str());
}

void BM_Ytm(benchmark::State& state) { Yield(state, 4.282004, 6.042018); }
void BM_YtmLongest(benchmark::State& state) { Yield(state, 10.151582, 12.319999); }

}  // namespace

BENCHMARK(BM_Ytm);
BENCHMARK(BM_YtmLongest);
