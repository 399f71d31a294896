#pragma once
#include <string>

namespace k7q {

class Core;

// Shared routines: number texts, numeric functions, sounds and the error box.
class Global_Methods {
public:
    explicit Global_Methods(Core& core) : C(core) {}

    // --- Number display formatting
    std::string Display(double x);      // number text under the current settings
    std::string FormatFIX(double x);
    std::string FormatSCI(double x);
    std::string FormatENG(double x);
    std::string FormatALL(double x);
    std::string ToString(double x);     // locale-free full-precision text
    // Locale-free shortest text that reads back to the same double ("12.5",
    // "1e+20"): clipboard, undo records.
    static std::string ExactText(double x);

    // What a result beyond the double range becomes; the display shows it
    // as its overflow text.
    static constexpr double kOverflow = 9.999999999e99;
    // +-infinity -> +-kOverflow; anything else unchanged.
    static double ClampRange(double v);

    // --- Numeric functions (a on error, error report set)
    double divideBy(double a, double b);
    double raiseTo(double a, double b);
    // Why a^b is refused, or null: the chain (alg) computes 0^0 as 1 and
    // words its details its own way.
    static const char* PowerRefusal(double a, double b, bool alg);
    // Rounded to `digits` significant digits before the integer part is
    // taken, so values a hair below a whole number count as that number.
    double intPart(double x, int digits = 11);
    double fracPart(double x, int digits = 11);
    double logFn(double x, const std::string& name);
    double roundTo(double x, int n);
    double factorial(double x, bool integerOnly);

    // --- Cash flows (src/finance/)
    // Net present value of CF0..CFn at rate percent per period; 0 with the
    // error report set when n or the rate allow none.
    double cfloNPV(double rate);
    // How a rate search ended: Solved, Estimate (the error report is set and
    // the rate is still to be stored and shown) or Failed (the error report
    // is set and the rate is not to be used).
    enum class RateEnd { Solved, Estimate, Failed };
    // The rate percent at which cfloNPV is nil, searched from guess.
    double cfloRateFor(double guess, RateEnd& end);
    // Terms the rate search may look at while it settles the steps of its
    // scan; past them it answers with its best estimate. Tests lower it.
    long rateWorkLimit = 10000000;

    // --- Program texts
    // Nine-character column text of program line n (memory panel).
    std::string PrgmDisplay(long long n);

    // --- Outside services
    void PlaySound(int index);
    // Shows the pending error report and clears the flag.
    void ShowErrorMessage();
    // Shows this report; the flag is left alone.
    void ShowErrorMessage(const std::string& title, const std::string& detail);

private:
    Core& C;
};

} // namespace k7q
