/*
 * Tests HelpTags, which names key codes (LabelTable, Label) and turns a map from codes to keys
 * into (key index, label) pairs, later shown as key tooltips.
 */
#include <gtest/gtest.h>

#include "dispatch/HelpTags.h"
#include "engine/Global_Variables.h"
#include "engine/Settings_Vars.h"

using namespace k7q;

TEST(HelpTags, LabelTable) {
    const auto table = HelpTags::LabelTable();
    // 102 is the 95 printable codes from 32 to 126 plus seven named control codes: 8, 9, 10, 12,
    // 13, 27 and 127.
    EXPECT_EQ(table.size(), 102u);
    EXPECT_EQ(table.at(8), "\u2190");
    EXPECT_EQ(table.at(9), "Tab");
    EXPECT_EQ(table.at(10), "LF");
    EXPECT_EQ(table.at(12), "FF");
    EXPECT_EQ(table.at(13), "\u2B90");
    EXPECT_EQ(table.at(27), "ESC");
    EXPECT_EQ(table.at(32), "space");
    EXPECT_EQ(table.at(34), "\"");
    EXPECT_EQ(table.at(92), "\\");
    EXPECT_EQ(table.at(124), "|");
    EXPECT_EQ(table.at(126), "~");
    EXPECT_EQ(table.at(127), "DEL");
    for (int code : {0, 1, 7, 11, 14, 26, 28, 31, 128, 200, -1}) EXPECT_FALSE(HelpTags::Label(code)) << code;
}

TEST(HelpTags, DefaultBindings) {
    Global_Variables g;
    Settings_Vars s(g);
    s.InitSettings();
    std::map<int, std::string> tags;
    for (const auto& [index, label] : HelpTags::Assignments(s.keyAsciiEquiv)) tags[index] = label;
    // The defaults give a tag to all 39 keys, and each digit key is tagged with its own digit.
    EXPECT_EQ(tags.size(), 39u);
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(tags[d], std::to_string(d));
    EXPECT_EQ(tags[10], "/");
    EXPECT_EQ(tags[17], "*");
    EXPECT_EQ(tags[24], "-");
    EXPECT_EQ(tags[31], "+");
    EXPECT_EQ(tags[37], ".");
    EXPECT_EQ(tags[29], "\u2190");
    EXPECT_EQ(tags[28], "Tab");
    EXPECT_EQ(tags[30], "\u2B90");
}

TEST(HelpTags, UnusualBindings) {
    // Unlabelled codes and out-of-range keys set nothing; a key bound twice
    // gets the label that comes last in the table's order.
    const std::map<int, int> table{{11, 3}, {200, 4}, {32, 5}, {34, 6}, {65, 7}, {66, 7}, {67, 39}, {68, -1}};
    const auto out = HelpTags::Assignments(table);
    // Code 11 has no label, code 200 is past the table, and 67 and 68 point at keys outside 0–38,
    // so none of them produces a pair. Both A and B reach key 7 in map order, so a caller that
    // applies the pairs in turn ends with B.
    const std::vector<std::pair<int, std::string>> expected{{5, "space"}, {6, "\""}, {7, "A"}, {7, "B"}};
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(HelpTags::Assignments({}).empty());
}
