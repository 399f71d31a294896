#pragma once
// Programs that the run benchmarks time, in the core and in the window.
#include <iterator>

#include "engine/Calculator.h"

namespace runbench {

// A counting loop that never ends: RCL, a digit, +, STO, RCL, a test, GTO.
// R1 counts the passes.
constexpr const char* kCountLoop[] = {"45|1", "1", "40", "44|1", "45|2", "43|34", "31", "43|33|001"};
constexpr int kLinesPerPass = 7;  // the test always skips the R/S

inline void LoadCountLoop(k7q::Calculator& k) {
    for (std::size_t i = 0; i < std::size(kCountLoop); ++i) k.PrgLst[i + 1] = kCountLoop[i];
    k.StoReg[1] = 0;
    k.StoReg[2] = 1e15;
}

// Lines that take long each: sixteen times RCL 0 (99,999) and f AMORT,
// then GTO.
inline void LoadSlowLines(k7q::Calculator& k) {
    int line = 1;
    for (int i = 0; i < 16; ++i) {
        k.PrgLst[line++] = "45|0";
        k.PrgLst[line++] = "42|11";
    }
    k.PrgLst[line] = "43|33|001";
    k.StoReg[0] = 99999;
    k.Fin.xI = 0.5;
    k.Fin.PV = 100000;
    k.Fin.PMT = -500;
}

}  // namespace runbench
