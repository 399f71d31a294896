#pragma once

namespace k7q {

class Core;

// One year of an asset's depreciation by straight line, sum of the years'
// digits or declining balance, walked year by year from the first.
class DprcBrain {
public:
    explicit DprcBrain(Core& core) : C(core) {}

    double xBasis = 0;  // depreciable cost
    double xSalv = 0;   // salvage value
    double iLife = 0;   // useful life in years, may have a fraction
    double iYear = 0;   // the year asked for
    double xFact = 0;   // declining-balance factor, percent of the straight-line rate

    double dRDV = 0;  // remaining depreciable value after iYear
    double dRBV = 0;  // remaining book value after iYear
    double dDEP = 0;  // depreciation of iYear

    // True when the data are refused; the error report then says why.
    bool CheckData();
    void Cal_SL();
    void Cal_SOYD();
    void Cal_DB();

private:
    enum class Method { SL, SOYD, DB };
    void Walk(Method method);

    Core& C;
};

} // namespace k7q
