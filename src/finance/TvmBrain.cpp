#include "finance/TvmBrain.h"
#include "engine/Core.h"

namespace k7q {

void TvmBrain::ClearTvmData() {
    N = xI = PV = PMT = FV = 0;
    Group = 1;
    C.Globals.bError = false;
}

void TvmBrain::ClearTvmMode() {
    Begin = false;
    Odd = false;
}

} // namespace k7q
