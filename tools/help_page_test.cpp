// The help page: its sections, the default PC keys, where to change them,
// and worked examples whose results are the calculator's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dispatch/KeyScript.h"
#include "engine/Core.h"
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
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"Arithmetic in RPN", {"35.00"}},
        {"The same in ALG", {"0.00", "35.00"}},
        {"Percent", {"30.00"}},
        {"A loan payment", {"0.00", "-1,199.10"}},
        // interest, principal and balance of the first 12 payments
        {"Amortization", {"0.00", "-1,199.10", "-11,933.19", "-2,456.01", "197,543.99"}},
        // -10000 + 3000 (1/1.1 + 1/1.1^2 + 1/1.1^3) + 4000/1.1^4; the one rate giving 0
        {"Cash flows: NPV and IRR", {"0.00", "-10,000.00", "3.00", "4,000.00", "192.61", "10.85"}},
        // price and accrued interest at 4.75 %, then the yield at a price of 110
        {"A bond's price and yield", {"6.75", "120.38", "2.69", "5.71"}},
        // 9500 / 5; 9500 x 4 / 15; (10000 - 4000) x 40 %
        {"Depreciation", {"200.00", "1,900.00", "2,533.33", "2,400.00"}},
        {"Days between two dates", {"205.00", "202.00"}},
        {"A date some days later", {"0.00", "04,04,2027 7"}},
        // means 2.5 and 6.125, s of x, y on the line at x = 5
        {"Statistics", {"4.00", "2.50", "1.29", "11.25"}},
        {"A small program", {"+000", "+000", "+003,     40", "0.00", "10.00"}},
    };
    const auto examples = help::Examples();
    ASSERT_EQ(examples.size(), expected.size());
    const std::string page = help::Page();
    for (std::size_t i = 0; i < examples.size(); ++i) {
        EXPECT_EQ(examples[i].title, expected[i].first);
        EXPECT_EQ(examples[i].shown, expected[i].second) << examples[i].title;
        EXPECT_TRUE(Has(page, "<h3>" + examples[i].title + "</h3>")) << examples[i].title;
        for (const std::string& shown : expected[i].second)
            EXPECT_TRUE(Has(page, "<span class=\"display\">" + shown + "</span>")) << shown;
    }
    EXPECT_TRUE(Has(page, "<kbd>200000</kbd> <kbd>PV</kbd>"));
    EXPECT_TRUE(Has(page, "<kbd class=\"g\">g</kbd> <kbd>n</kbd> <span class=\"g\">(12×)</span>"));
}

// A newcomer learns from the page how to key each financial function and
// what its results mean.
TEST(HelpPage, SaysHowTheFinancialKeysAreWorked) {
    const std::string page = help::Page();
    for (const char* text : {"AMORT", "n counts the payments amortized", "g Nj", "NPV", "IRR",
                             "settlement date in Y and the maturity date in X", "coupon in PMT",
                             "PRICE and YTM use the TVM registers", "f SL", "f SOYD", "f DB",
                             "month, the point, then two digits of day and four of year",
                             "day, the point, then two digits of month", "actual days in X",
                             "30/360 calendar in Y", "Σ+", "standard deviation"})
        EXPECT_TRUE(Has(page, text)) << text;
}

// ON is a PC key like the others; the tape waits for Trace.
TEST(HelpPage, SaysWhichKeyIsOnAndWhenTheTapePrints) {
    const std::string page = help::Page();
    EXPECT_TRUE(Has(page, "for ON is the <kbd>q</kbd> key"));
    EXPECT_TRUE(Has(page, "It prints only after its <b>Trace</b> button is pressed"));
    EXPECT_TRUE(Has(page, "in program mode only"));
}

// The program example clears program memory where that works, so it gives
// its result whatever program was there before.
TEST(HelpPage, TheProgramExampleWorksOverAnOldProgram) {
    help::Example program;
    for (const help::Example& e : help::Examples())
        if (e.title == "A small program") program = e;
    ASSERT_FALSE(program.steps.empty());
    k7q::ScriptOutside outside;
    k7q::Core core(outside);
    k7q::KeyScript script(core, [](const std::string&) {});
    outside.script = &script;
    for (const char* old : {"42 31 2 20 9 40 5 10 7 20 42 31", "42 31 2 20 9 40 5 10 42 31 43 33 0 0 2"}) {
        SCOPED_TRACE(old);
        script.Reset();
        script.Run(old);
        EXPECT_EQ(help::Keyed(core, script, program.steps).back(), "10.00");
    }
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
