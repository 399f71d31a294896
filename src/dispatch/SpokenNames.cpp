#include "dispatch/SpokenNames.h"

#include "engine/Settings_Vars.h"

namespace k7q {

namespace {

struct Names {
    int code;
    const char* plain;
    const char* afterF;
    const char* afterG;
};

// Keys 10..49 (ON and the keys whose texts depend on a mode are worked below).
constexpr Names kNames[] = {
    {10, "Divide", "Divide", "Undo"},
    {11, "Number of periods", "Amort", "12 times"},
    {12, "Interest rate", "Simple interest", "12 divide"},
    {13, "Present Value", "Net Present Value", "Initial Cash Flow"},
    {14, "Payment", "Round", "Cash Flow"},
    {15, "Future Value", "Internal Rate of Return", "Cash Flow Repetition"},
    {16, "Change sign", "Reverse Polish Notation Mode", "Date"},
    {20, "Times", "Times", "Square"},
    {21, "Power", "Bond Price", "Square root"},
    {22, "Reciprocal", "Bond Yield to Maturity", "Exponential"},
    {23, "Percent of Total", "Straight Line Depreciation", "Natural Logarithm"},
    {24, "Percent Change", "Sum of the years digits Depreciation", "Fractional part"},
    {25, "Percent", "Declining balance Depreciation", "Integer part"},
    {26, "Exponent", "Algebraic Mode", "Number of Days"},
    {30, "Minus", "Decrease display brightness", "Delete last digit"},
    {31, "Program Run", "Program mode", "Pause"},
    {32, "Program step Advance", "Clear Statistics", "Program step Back"},
    {33, "Roll down", "clear Program", "Go to"},
    {34, "Swap X by Y", "clear Financial registers", "X less than Y?"},
    {35, "Clear display", "clear Registers", "X equal 0?"},
    {36, "Enter", "PREFIX", "Enter"},
    {40, "Plus", "Increase display brightness", "Last X"},
    {41, "", "Show Help view", "Show The Calculator's settings"},
    {42, "F functions", "F functions", "F functions"},
    {43, "G functions", "G functions", "G functions"},
    {44, "Store", "Store", "Store"},
    {45, "Recall", "Recall", "Recall"},
    {48, "point", "Set Scientific format", "Standard deviation"},
    {49, "Sum", "Sum", "Sum minus"},
};

const char* const kGDigits[10] = {
    "Statistic mean", "X Estimation", "Y Estimation", "Factorial",
    "Date format, Day point Month year", "Date format, Month point Day year",
    "Weigthed mean", "Set Begin mode", "Set End mode", "Memory."};

}  // namespace

std::string Speech(int code, const std::string& lastFn, const Settings_Vars& s, bool prgMode) {
    const bool f = lastFn == "42";
    const bool g = lastFn == "43";
    if (code >= 0 && code <= 9) {
        if (f) return "Set Fix format to " + std::to_string(code) + " decimals";
        if (g) return kGDigits[code];
        return std::to_string(code);
    }
    const Names* n = nullptr;
    for (const Names& e : kNames)
        if (e.code == code) n = &e;
    if (!n) return "";
    if (f) return n->afterF;
    if (g) {
        if (code == 30 && s.bDelDigit) return "Clear Display";
        if (code == 36) return s.bALG ? "Equal" : "Enter";
        if (code == 44 && s.bALG) return "Open parenthesis";
        if (code == 45 && s.bALG) return "Close parenthesis";
        return n->afterG;
    }
    switch (code) {
        case 26:
            if (lastFn == "44") return "Odd Periods toggle";
            break;
        case 31:
            if (lastFn.rfind("45|43", 0) == 0) return "Internal rate of return seed";
            if (prgMode) return "Program Stop";
            break;
        case 35:
            if (!prgMode && s.bDelDigit) return "Delete digit";
            break;
        case 36:
            return s.bALG ? "Equal" : "Enter";
        default:
            break;
    }
    return n->plain;
}

}  // namespace k7q
