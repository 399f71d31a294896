#pragma once
#include <cmath>

#include "engine/Global_Methods.h"

namespace k7q {

// Global_Methods::roundTo at a fixed number of decimals, fast for the
// amounts an amortization loop rounds once per period. The result is the
// same double: a scaled value that lies clear of a tie and well inside the
// exact integer range is rounded directly; anything else goes through the
// exact decimal rounding.
class MoneyRound {
public:
    MoneyRound(Global_Methods& methods, int decs) : M(methods), decs(decs), scale(std::pow(10.0, decs)) {}

    double operator()(double x) const {
        const double y = std::fabs(x) * scale;
        if (y < 1e9) {
            const double fl = std::floor(y);
            const double frac = y - fl;
            // The product's rounding error is far below this margin.
            if (std::fabs(frac - 0.5) > 1e-6) {
                const double r = (frac > 0.5 ? fl + 1 : fl) / scale;
                return (x < 0 && r != 0) ? -r : r;
            }
        }
        return M.roundTo(x, decs);
    }

private:
    Global_Methods& M;
    int decs;
    double scale;
};

}  // namespace k7q
