#pragma once

namespace k7q {

class Core;

// The financial registers. Only what the rest of the core needs so far:
// the registers, the modes and their clearing.
class TvmBrain {
public:
    explicit TvmBrain(Core& core) : C(core) {}

    double N = 0, xI = 0, PV = 0, PMT = 0, FV = 0;
    bool Begin = false;
    bool Odd = false;
    int Group = 1;

    void ClearTvmData();  // N, I, PV, PMT, FV to 0, group 1, clears the error flag
    void ClearTvmMode();  // END mode, odd period off

private:
    Core& C;
};

} // namespace k7q
