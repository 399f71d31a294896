#pragma once
#include <map>
#include <sstream>
#include <string>

#include "dispatch/DispatchFixture.h"

namespace k7q::registers_testing {

// Keys pressed by name through the dispatcher, as on the keyboard. A word
// that starts with a digit, "." or "-" is typed key by key ("-2.5" is 2 . 5
// CHS); names: STO RCL f g + - x / ^ ENTER CHS EEX CLX XY RDN RS SST S+ 1/x
// n i PV PMT FV.
struct RegistersTest : k7q::dispatch_testing::DispatchTest {
    void Run(const std::string& keys) {
        static const std::map<std::string, int> codes = {
            {"STO", 44}, {"RCL", 45}, {"f", 42},  {"g", 43},     {"+", 40},   {"x", 20},
            {"/", 10},   {"^", 21},   {"ENTER", 36}, {"CHS", 16}, {"EEX", 26}, {"CLX", 35},
            {"XY", 34},  {"RDN", 33}, {"RS", 31}, {"SST", 32},   {"S+", 49},  {"1/x", 22},
            {"n", 11},   {"i", 12},   {"PV", 13}, {"PMT", 14},   {"FV", 15},  {"%T", 23},
            {"D%", 24},  {"%", 25},   {"-", 30}};
        std::istringstream in(keys);
        for (std::string w; in >> w;) {
            if (const auto it = codes.find(w); it != codes.end()) {
                Key(it->second);
                continue;
            }
            const bool negative = w[0] == '-';
            for (char c : w.substr(negative ? 1 : 0)) {
                if (c == '.') Key(48);
                else if (c >= '0' && c <= '9') Key(c - '0');
                else ADD_FAILURE() << "unknown key word " << w;
            }
            if (negative) Key(16);
        }
    }
    void SetStack(double x, double y, double z, double t, double lastX = 0) {
        calc.Stk = {lastX, x, y, z, t};
    }
    double X() const { return calc.Stk[1]; }
    double Y() const { return calc.Stk[2]; }
    // The one error box shown since the last call, "" for none.
    std::string ErrorShown() {
        std::string shown;
        int boxes = 0;
        for (const std::string& c : out.calls)
            if (c.rfind("error ", 0) == 0) {
                shown = c.substr(6);
                ++boxes;
            }
        out.calls.clear();
        return boxes > 1 ? "several boxes" : shown;
    }
};

}  // namespace k7q::registers_testing
