/*
 * Checks the prgcode helpers that parse stored program text. FieldNumber reads the number a field
 * begins with, Split cuts a code at each '|' and keeps empty fields, and LineNumber turns a target
 * into a line number.
 */
#include <gtest/gtest.h>

#include "programming/ProgramCode.h"

using namespace k7q;

// Lines can come from files in any shape; a field's number is the number
// its text starts with.
TEST(ProgramCode, FieldNumber) {
    // Sign and exponent are accepted and the value truncates toward zero, so "2E-1" is 0.2 and
    // gives 0; oversized values cap at 10^15.
    const std::pair<const char*, long long> cases[] = {
        {"012", 12}, {"7", 7},   {"", 0},      {"abc", 0},   {" 7x", 7},  {"-3", -3},   {"+5", 5},
        {"1.9", 1},  {"-1.9", -1}, {".5", 0},  {".", 0},     {"1e2", 100}, {"2E-1", 0}, {"3e", 3},
        {"inf", 0},  {"0x1A", 0}, {"99999999999999999999", 1000000000000000}, {"1e400", 1000000000000000},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(prgcode::FieldNumber(text), number) << text;
}

TEST(ProgramCode, SplitKeepsEmptyFields) {
    EXPECT_EQ(prgcode::Split("43|33|012"), (std::vector<std::string>{"43", "33", "012"}));
    EXPECT_EQ(prgcode::Split("5"), (std::vector<std::string>{"5"}));
    EXPECT_EQ(prgcode::Split("44|"), (std::vector<std::string>{"44", ""}));
}

TEST(ProgramCode, LineNumberStaysOutOfRangeWithoutOverflow) {
    EXPECT_EQ(prgcode::LineNumber("007"), 7);
    EXPECT_EQ(prgcode::LineNumber("999"), 999);
    // Values beyond int land just outside 000 to 999: 1000 above, -1 below.
    EXPECT_EQ(prgcode::LineNumber("5000000000"), 1000);
    EXPECT_EQ(prgcode::LineNumber("-5000000000"), -1);
}
