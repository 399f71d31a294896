#include <cmath>
#include <string>

#include "engine/Core.h"
#include "engine/format_digits.h"

namespace k7q {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int CountDigits(const std::string& s) {
    int n = 0;
    for (char c : s)
        if (IsDigit(c)) ++n;
    return n;
}

}  // namespace

void Calculator::EndOfEditing() {
    bEdit = false;
    bUndo = false;
    parVal.clear();
    bLift = true;
    LastFn.clear();
    if (bPrgMode)
        DisplayPrg();
    else if (!(bPrgRun && S.bFast))  // nobody sees X during a fast run; its stop shows it
        DisplayX();
}

void Calculator::DisplayX() {
    // The number text never carries more than two exponent digits: a value
    // that rounds up to 1E+100 is already the overflow value.
    const std::string d = M.Display(Stk[1]);
    const std::size_t e = d.find('E');
    const std::string mantissa = d.substr(0, e);
    const std::string exponent = e == std::string::npos ? std::string() : d.substr(e + 1);

    const std::size_t p = mantissa.find(S.decSep);
    const std::string intText = mantissa.substr(0, p);
    const std::string decimals = p == std::string::npos ? std::string() : mantissa.substr(p + S.decSep.size());

    const int cells = CountDigits(intText) + CountDigits(decimals);
    const int room = exponent.empty() ? S.Digits() : S.Digits() - 3;
    dspLine = intText + S.decSep + decimals + std::string(room > cells ? room - cells : 0, ' ') + exponent;
}

void Calculator::Key4209() {
    int n = 0;
    if (!parVal.empty() && IsDigit(parVal[0])) n = parVal[0] - '0';
    S.nDecs = n;
    S.fixMode = "FIX";
    PrintX(" [ FIX ] " + std::to_string(n));
    EndOfEditing();
}

void Calculator::Key4248() {
    S.nDecs = 6;
    S.fixMode = "SCI";
    EndOfEditing();
    PrintX("[ FIX ] SCI");
}

void Calculator::Key4236() {
    EndOfEditing();
    // nDigits significant digits of |X|, rounded the way every number text
    // is rounded, whatever the format.
    const fmt::SigDigits s = fmt::RoundSig(std::fabs(Stk[1]), S.Digits());
    dspLine.assign(s.d, static_cast<std::size_t>(s.n));
    Print("[ PREFIX ]", dspLine);
}

}  // namespace k7q
