#include <gtest/gtest.h>

#include "common/CoreFixture.h"

namespace k7q {
namespace {

using PrgmDisplayTest = testing::CoreFixture;

// The memory panel's code column: nine characters, the codes aligned.
TEST_F(PrgmDisplayTest, CodesStandInTheirColumns) {
    const std::pair<const char*, const char*> cases[] = {
        {"36", "       36"},        {"5", "        5"},        {"42|11", "   42  11"}, {"44|1", "   44   1"},
        {"43|33|012", "43,33,012"}, {"44|10|11", "44,10, 11"}, {"44|48|1", "44,48   1"}, {"4|10|11", "       11"},
        {"", ""},                   {"1|2|3|4", ""},           {"123|1|2", ""},         {"1|2345", ""},
        {"44|", ""},
    };
    for (const auto& [code, text] : cases) {
        calc.PrgLst[7] = code;
        EXPECT_EQ(M.PrgmDisplay(7), text) << code;
    }
    calc.PrgLst[0] = "42|16";
    EXPECT_EQ(M.PrgmDisplay(1000), "   42  16");  // out of range reads line 000
}

}  // namespace
}  // namespace k7q
