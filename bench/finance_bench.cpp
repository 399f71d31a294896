// The financial solvers through their key routines: the rate of a 30-year
// loan, the internal rate of 99 flows each repeated 99 times (also searched
// for over the whole range), of flows with many rates, of flows with a
// close complex pair and a negative one, an amortization of 99,999
// payments, and the last year of a 999-year declining balance.
#include <benchmark/benchmark.h>

#include <initializer_list>

#include "engine/Core.h"

namespace {

struct Calc {
    k7q::Outside outside;
    k7q::Core core{outside};
    k7q::Calculator& calc = core.Calc;
    Calc() {
        core.Settings.InitSettings();
        calc.InitMemory();
        calc.EndOfEditing();
    }
};

void BM_SolveI(benchmark::State& state) {
    Calc c;
    k7q::TvmBrain& fin = c.calc.Fin;
    fin.N = 360, fin.PV = 100000, fin.PMT = -599.55, fin.FV = 0;
    for (auto _ : state) {
        fin.xI = 0;
        c.calc.LastFn = "TVM";
        c.calc.Key12();
        benchmark::DoNotOptimize(fin.xI);
    }
    if (c.core.Globals.bError || fin.xI < 0.49 || fin.xI > 0.51) state.SkipWithError("no rate");
}
BENCHMARK(BM_SolveI);

// -2,500,000, then 99 flows rising from 307 by 7, each repeated 99 times.
void Flows99x99(Calc& c) {
    c.calc.StoReg[0] = -2500000;
    for (int j = 1; j <= 99; ++j) {
        c.calc.StoReg[j] = 300 + 7 * j;
        c.calc.Nj[j] = 99;
    }
    c.calc.Fin.N = 99;
}

// Flows CF0, CF1, .. each once.
void Enter(Calc& c, std::initializer_list<double> flows) {
    int j = 0;
    for (double a : flows) c.calc.StoReg[j++] = a;
    c.calc.Fin.N = j - 1;
}

// f IRR over and over; the rate it gives must lie in [lo, hi].
void KeyIrr(benchmark::State& state, Calc& c, double lo, double hi) {
    for (auto _ : state) {
        c.calc.Key4215();
        benchmark::DoNotOptimize(c.calc.Fin.xI);
    }
    if (c.core.Globals.bError || c.calc.Fin.xI < lo || c.calc.Fin.xI > hi) state.SkipWithError("no rate");
}

// The rate from a seed the steps cannot leave: every rate is looked for
// over the whole range, and the one in [lo, hi] nearest the seed given.
void ScanIrr(benchmark::State& state, Calc& c, double lo, double hi) {
    k7q::Global_Methods::RateEnd end{};
    double r = 0;
    for (auto _ : state) {
        r = c.core.Methods.cfloRateFor(1e17, end);
        benchmark::DoNotOptimize(r);
    }
    if (end != k7q::Global_Methods::RateEnd::Solved || r < lo || r > hi) state.SkipWithError("no rate");
}

void BM_Irr99x99(benchmark::State& state) {
    Calc c;
    Flows99x99(c);
    KeyIrr(state, c, 0.018, 0.019);
}
BENCHMARK(BM_Irr99x99)->Unit(benchmark::kMicrosecond);

void BM_IrrScan99x99(benchmark::State& state) {
    Calc c;
    Flows99x99(c);
    ScanIrr(state, c, 0.018, 0.019);
}
BENCHMARK(BM_IrrScan99x99)->Unit(benchmark::kMicrosecond);

// Eight rates between -9 % and 361 %, the highest nearest the seed: the
// scan settles every step between them, where the value is a small
// difference of large terms.
void BM_IrrManyRates(benchmark::State& state) {
    Calc c;
    Enter(c, {9607, -234262.3979, 2451712.245, -14358662.55, 51341193, -114335822.7, 153947104, -113445216.5,
              34399398.85});
    ScanIrr(state, c, 360.49, 360.5);
}
BENCHMARK(BM_IrrManyRates)->Unit(benchmark::kMicrosecond);

// One rate beside two pairs of complex rates close to the real axis.
void BM_IrrClosePair(benchmark::State& state) {
    Calc c;
    Enter(c, {50.683, -544.5525496, 2340.330828, -5029.035478, 5403.337984, -2322.199589});
    KeyIrr(state, c, 111.7194, 111.7195);
}
BENCHMARK(BM_IrrClosePair)->Unit(benchmark::kMicrosecond);

void BM_IrrNegative(benchmark::State& state) {
    Calc c;
    c.calc.StoReg[0] = -1000;
    c.calc.StoReg[1] = 100;
    c.calc.Nj[1] = 3;
    c.calc.Fin.N = 1;
    for (auto _ : state) {
        c.calc.Key4215();
        benchmark::DoNotOptimize(c.calc.Fin.xI);
    }
    if (c.core.Globals.bError || c.calc.Fin.xI > -42) state.SkipWithError("no negative rate");
}
BENCHMARK(BM_IrrNegative)->Unit(benchmark::kMicrosecond);

void BM_Db999Years(benchmark::State& state) {
    Calc c;
    k7q::TvmBrain& fin = c.calc.Fin;
    fin.PV = 1000, fin.FV = 100, fin.N = 999, fin.xI = 150;
    for (auto _ : state) {
        c.calc.Stk[1] = 999;
        c.calc.Key4225();
        benchmark::DoNotOptimize(c.calc.Stk[1]);
    }
    if (c.core.Globals.bError) state.SkipWithError(c.core.Globals.errMsg.c_str());
}
BENCHMARK(BM_Db999Years)->Unit(benchmark::kMicrosecond);

void BM_Amort99999(benchmark::State& state) {
    Calc c;
    k7q::TvmBrain& fin = c.calc.Fin;
    fin.xI = 0.001;
    fin.PMT = -15;
    for (auto _ : state) {
        fin.N = 0;
        fin.PV = 1000000;
        c.calc.Stk[1] = 99999;
        c.calc.Key4211();
        benchmark::DoNotOptimize(fin.PV);
    }
    if (c.core.Globals.bError || fin.N != 99999) state.SkipWithError("no amortization");
}
BENCHMARK(BM_Amort99999)->Unit(benchmark::kMillisecond);

}  // namespace
