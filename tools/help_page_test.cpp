// The help page: its sections, the default PC keys, where to change them,
// and worked examples whose results are the calculator's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "help_page.h"

namespace {

bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

TEST(HelpPage, HasItsSections) {
    const std::string page = help::Page();
    for (const char* id : {"keys", "pc-keys", "rpn-alg", "programs", "panels-files", "examples"}) {
        EXPECT_TRUE(Has(page, std::string("<h2 id=\"") + id + "\">")) << id;
        EXPECT_TRUE(Has(page, std::string("<a href=\"#") + id + "\">")) << id;
    }
    EXPECT_TRUE(Has(page, "<meta charset=\"utf-8\">"));
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// Each key's row: its legend, its default PC key, its functions, f and g.
TEST(HelpPage, ListsTheKeysTheirShiftedFunctionsAndDefaultPcKeys) {
    const std::string page = help::Page();
    const char* rows[] = {
        "<tr><td><kbd>n</kbd></td><td><kbd>n</kbd></td><td>Number of periods</td><td class=\"f\">AMORT</td><td>Amort</td>"
        "<td class=\"g\">12×</td><td>12 times</td></tr>",
        "<tr><td><kbd>ENTER</kbd></td><td><kbd>\u2B90 (Return)</kbd></td><td>Enter</td><td class=\"f\">PREFIX</td>"
        "<td>PREFIX</td><td class=\"g\"></td><td></td></tr>",
        "<tr><td><kbd>x⇄y</kbd></td><td><kbd>TAB (Tab)</kbd></td>",
        "<tr><td><kbd>CLx</kbd></td><td><kbd>\u2190 (Backspace)</kbd></td>",
        "<td class=\"g\">CF<sub>o</sub></td><td>Initial Cash Flow</td>",
        "<td class=\"g\">e<sup>x</sup></td><td>Exponential</td>",
        "<tr><td><kbd>ON</kbd></td><td><kbd>q</kbd></td>",
        "<td class=\"f\">HELP</td><td>Opens this help page</td>",
        "<td class=\"g\">(</td><td>Open parenthesis (ALG)</td>",
        "<td class=\"f\">FIX 4</td><td>Display with 4 decimals (FIX)</td>",
        "<td class=\"g\">x̄<sub>w</sub></td><td>Weighted mean</td>",
    };
    for (const char* row : rows) EXPECT_TRUE(Has(page, row)) << row;
    // ENTER is listed once although it spans two rows.
    std::size_t n = 0;
    for (auto at = page.find("<tr><td><kbd>ENTER</kbd>"); at != std::string::npos;
         at = page.find("<tr><td><kbd>ENTER</kbd>", at + 1))
        ++n;
    EXPECT_EQ(n, 1u);
}

TEST(HelpPage, SaysWhereTheKeysChange) {
    const std::string page = help::Page();
    for (const char* text : {"File &gt; Settings...", "<kbd class=\"g\">g</kbd> <kbd>ON</kbd>", "Keyboard Shortcuts",
                             "Clear Key", "Defaults", "Shift+Tab", "Settings.txt", "Memory.txt", "PaperData.txt",
                             ".k7q"})
        EXPECT_TRUE(Has(page, text)) << text;
}

// The examples' results are the calculator's own; these are the values
// worked out by hand, so a page (or a core) that drifts is caught.
TEST(HelpPage, WorkedExamplesShowWhatTheCalculatorShows) {
    const std::vector<std::string> expected{"35.00", "35.00", "30.00", "-1,199.10", "8.90", "205.00", "10.00"};
    const auto examples = help::Examples();
    ASSERT_EQ(examples.size(), expected.size());
    const std::string page = help::Page();
    for (std::size_t i = 0; i < examples.size(); ++i) {
        EXPECT_EQ(examples[i].shown, expected[i]) << examples[i].title;
        EXPECT_TRUE(Has(page, "Display: <span class=\"display\">" + expected[i] + "</span>")) << examples[i].title;
    }
    EXPECT_TRUE(Has(page, "<kbd>200000</kbd> <kbd>PV</kbd>"));
    EXPECT_TRUE(Has(page, "<kbd class=\"g\">g</kbd> <kbd>n</kbd> <span class=\"g\">(12×)</span>"));
}

// The page built beside the program is the one the generator makes now.
TEST(HelpPage, TheBuiltPageIsCurrent) {
    std::ifstream in(HELP_PAGE, std::ios::binary);
    ASSERT_TRUE(in) << HELP_PAGE;
    std::ostringstream built;
    built << in.rdbuf();
    EXPECT_EQ(built.str(), help::Page());
}

}  // namespace
