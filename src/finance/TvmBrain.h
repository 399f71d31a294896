#pragma once
#include <cstdint>

namespace k7q {

class Core;

// The financial registers n, i, PV, PMT, FV with their modes, and the
// time-value solvers over them. Rates are percent per period; money paid
// out is negative. A solver that fails sets the error report and leaves
// its register as it was.
class TvmBrain {
public:
    explicit TvmBrain(Core& core) : C(core) {}

    double N = 0, xI = 0, PV = 0, PMT = 0, FV = 0;
    bool Begin = false;
    bool Odd = false;
    int Group = 1;

    // Results of the last Amort.
    double xPrincipal = 0, xBalance = 0, xInterest = 0;

    void ClearTvmData();  // N, I, PV, PMT, FV to 0, group 1, clears the error flag
    void ClearTvmMode();  // END mode, odd period off

    // The present value at rate i (percent) with the other registers; 0 with
    // the error report set when it has none.
    double PVforRate(double i);
    void CalcPV();
    void CalcN();
    void CalcI();
    void CalcPMT();
    void CalcFV();

    // True (with the error report set) when PV, PMT and Group do not make a
    // loan that can be amortized.
    bool CheckData();
    // Sums the interest and principal of periods first..last, starting from
    // the current PV and PMT rounded to the display decimals.
    void Amort(std::int64_t first, std::int64_t last);

private:
    Core& C;
};

} // namespace k7q
