// The help page read as a newcomer reads it: the PC key named beside a
// calculator key must work that key, and the keys of the worked examples,
// keyed down the page into a fresh calculator, must give the displays the
// page shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "dispatch/KeyScript.h"
#include "engine/Core.h"
#include "face/LcdCells.h"
#include "help_page.h"
#include "key_legends.h"
#include "panels/MemoryRows.h"
#include "settings/SettingsChoices.h"
#include "shell/SavedState.h"

namespace {

using k7q::CalcContainer;

std::string BuiltPage() {
    std::ifstream in(HELP_PAGE, std::ios::binary);
    std::ostringstream built;
    built << in.rdbuf();
    return built.str();
}

// Text of an HTML fragment: tags dropped, entities read.
std::string Text(const std::string& html) {
    std::string out;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            i = html.find('>', i);
            continue;
        }
        if (html[i] == '&') {
            const std::size_t end = html.find(';', i);
            static const std::map<std::string, char> entities{{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}};
            out += entities.at(html.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        out += html[i];
    }
    return out;
}

// The key whose legend reads `text` on the face; -1 for none.
int KeyOfLegend(const std::string& text) {
    for (int index = 0; index < CalcContainer::kKeys; ++index) {
        std::string legend = art::kKeyLegends[index].main;
        std::erase_if(legend, [](char c) { return c == '^' || c == '_'; });
        if (legend == text) return CalcContainer::Code(index);
    }
    return -1;
}

// The character code of a PC key as the page names it; -1 for none.
int PcCode(const std::string& name) {
    static const std::map<std::string, int> named{{"Backspace", 8}, {"Tab", 9},    {"Return", 13},
                                                  {"Esc", 27},       {"Space", 32}, {"Delete", 127}};
    if (auto it = named.find(name); it != named.end()) return it->second;
    if (name.size() == 7 && name.starts_with("Shift+") && std::isupper(static_cast<unsigned char>(name[6])))
        return name[6];
    if (name.size() == 1 && name[0] > 32 && name[0] < 127) return name[0];
    return -1;
}

// The display's cells as the face lays them out, each glyph read back as the
// character it draws, a blank cell as a space; trimmed.
std::string OnTheFace(const std::string& line) {
    std::map<std::string, char> drawn{{"cBlank", ' '}};
    for (char c = 33; c < 127; ++c)
        if (const std::string pic = k7q::Lcd::PictureOf(std::string(1, c)); !pic.empty()) drawn[pic] = c;
    std::string shown;
    for (const k7q::Lcd::Glyph& g : k7q::Lcd::Layout(line)) shown += drawn.at(g.picture);
    const auto a = shown.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : shown.substr(a, shown.find_last_not_of(' ') - a + 1);
}

// The <kbd> and <span> elements of a fragment, in order.
struct Element {
    std::string cls;   // "", "f", "g", "pc"
    bool key = false;  // <kbd> (else a <span>)
    std::string text;
};
std::vector<Element> Elements(const std::string& html) {
    std::vector<Element> out;
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos;) {
        const bool kbd = html.compare(at, 4, "<kbd") == 0, span = html.compare(at, 5, "<span") == 0;
        if (!kbd && !span) {
            ++at;
            continue;
        }
        const std::size_t inner = html.find('>', at) + 1;
        const std::string open = html.substr(at, inner - at);
        const auto q = open.find("class=\"");
        const std::string cls = q == std::string::npos ? "" : open.substr(q + 7, open.find('"', q + 7) - q - 7);
        if (span && cls != "f" && cls != "g") {  // a wrapper: its elements count
            at = inner;
            continue;
        }
        const std::size_t close = html.find(kbd ? "</kbd>" : "</span>", inner);
        out.push_back({cls, kbd, Text(html.substr(inner, close - inner))});
        at = close;
    }
    return out;
}

// One example row's keys as key codes. The page types a number as its
// digits; every other key must have its PC key beside it, and a shifted
// function's name must be the one printed for it.
std::vector<int> KeyCodes(const std::string& keysHtml) {
    std::vector<int> codes;
    const std::vector<Element> els = Elements(keysHtml);
    for (std::size_t i = 0; i < els.size(); ++i) {
        const Element& e = els[i];
        if (!e.key) {
            const int prefix = codes.size() >= 2 ? codes[codes.size() - 2] : -1;
            const art::KeyLegend& k = art::kKeyLegends[CalcContainer::IndexOf(codes.back())];
            std::string legend = prefix == 42 ? k.f : prefix == 43 ? k.g : "";
            std::erase_if(legend, [](char c) { return c == '^' || c == '_'; });
            EXPECT_EQ(e.text, "(" + legend + ")") << keysHtml;
            continue;
        }
        EXPECT_NE(e.cls, "pc") << "a PC key beside no calculator key: " << keysHtml;
        const bool withPc = i + 1 < els.size() && els[i + 1].cls == "pc";
        if (withPc) {
            codes.push_back(KeyOfLegend(e.text));
            EXPECT_GE(codes.back(), 0) << e.text;
            ++i;
            continue;
        }
        EXPECT_EQ(e.text.find_first_not_of("0123456789."), std::string::npos) << "no PC key beside " << e.text;
        for (char c : e.text) codes.push_back(c == '.' ? 48 : c - '0');
    }
    return codes;
}

struct Row {
    std::string keys, display;  // HTML of the keys cell, text of the display
    bool undo = false;          // the undo mark shown beside it
    std::string held;           // the display while the last key is held, where the page shows one
};
struct Example {
    std::string title;
    std::vector<Row> rows;
};
std::vector<Example> ExamplesOn(const std::string& page) {
    std::vector<Example> list;
    for (std::size_t at = page.find("<h3>", page.find("id=\"examples\"")); at != std::string::npos;
         at = page.find("<h3>", at + 1)) {
        Example e;
        e.title = Text(page.substr(at + 4, page.find("</h3>", at) - at - 4));
        const std::size_t end = page.find("</table>", at);
        const std::string cell = "<tr><td>", display = "<span class=\"display\">";
        auto shown = [&page, &display](std::size_t d) {
            return Text(page.substr(d + display.size(), page.find("</span>", d) - d - display.size()));
        };
        for (std::size_t r = page.find(cell, at); r < end; r = page.find(cell, r + 1)) {
            const std::size_t k = r + cell.size(), rowEnd = page.find("</tr>", k);
            std::size_t d = page.find(display, k);
            std::string held;
            if (const std::size_t after = page.find(display, d + 1); after < rowEnd) {
                held = shown(d);
                d = after;
            }
            e.rows.push_back({page.substr(k, page.find("</td>", k) - k), shown(d),
                              page.substr(d, rowEnd - d).find("class=\"undo\"") != std::string::npos, held});
        }
        list.push_back(e);
    }
    return list;
}

// The keys of a fragment as a line of key codes.
std::string KeyLine(const std::string& html) {
    std::string line;
    for (int code : KeyCodes(html)) line += std::to_string(code) + " ";
    return line;
}

// A section of the page: from the element with the id to the next heading.
std::string Section(const std::string& page, const std::string& id) {
    const std::size_t at = page.find("id=\"" + id + "\"");
    if (at == std::string::npos) return {};
    return page.substr(at, page.find("<h", at + 1) - at);
}

// A calculator keyed as a reader keys it.
struct Keyboard : help::Keyboard {
    // Keys an example's rows: each display and undo mark must be the face's,
    // from the row given on.
    void Key(const Example& e, std::size_t from = 0) {
        SCOPED_TRACE(e.title);
        ASSERT_FALSE(e.rows.empty());
        for (std::size_t i = 0; i < e.rows.size(); ++i) {
            const Row& row = e.rows[i];
            if (row.held.empty()) {
                script.Run(KeyLine(row.keys));
            } else {  // held, read, then released
                const std::vector<int> codes = KeyCodes(row.keys);
                script.Run(KeyLine(row.keys) + "down");
                if (i >= from) {
                    EXPECT_EQ(row.held, OnTheFace(core.Calc.dspLine)) << row.keys;
                }
                core.Face.kbdUp(CalcContainer::IndexOf(codes.back()));
            }
            if (i < from) continue;
            EXPECT_EQ(row.display, OnTheFace(core.Calc.dspLine)) << row.keys;
            EXPECT_EQ(row.undo, core.Calc.bUndo) << row.keys;
        }
    }
};

// The page's examples keyed one after another down the page from a fresh
// calculator; and each alone on a fresh one to the same result (a line that
// shows X before the example sets it shows 0 there).
TEST(HelpPage, EveryDisplayShownIsTheCalculatorsForTheKeysShown) {
    const std::vector<Example> examples = ExamplesOn(BuiltPage());
    ASSERT_EQ(examples.size(), help::Examples().size());
    Keyboard inSequence;
    for (const Example& e : examples) inSequence.Key(e);
    for (const Example& e : examples) Keyboard().Key(e, e.rows.size() - 1);
}

// What the page says makes a fresh calculator makes one: Edit > Reset
// Calculator (which resets the memory and keeps the settings), then the keys
// it gives, after a calculator left with other decimals, ALG, D.MY, BEGIN, a
// program and registers.
TEST(HelpPage, TheFreshCalculatorThePageDescribesKeysEveryExample) {
    const std::string page = BuiltPage();
    const std::string fresh = Section(page, "fresh");
    ASSERT_FALSE(fresh.empty());
    EXPECT_NE(Text(fresh).find("Edit > Reset Calculator"), std::string::npos);
    Keyboard used;
    used.script.Run("42 31 2 20 42 31 5 44 3 1 2 11 43 7 43 4 42 4 42 48 42 26");
    ASSERT_TRUE(used.core.Settings.bALG);
    used.core.Calc.ResetMemory();
    used.script.Run(KeyLine(fresh.substr(0, fresh.find("</p>"))));
    for (const Example& e : ExamplesOn(page)) used.Key(e);
}

// The undo section names the clearings that light the undo mark and the key
// that brings back what they cleared; keyed, they do what it says.
TEST(HelpPage, TheUndoMarkIsExplainedWithTheKeysThatWorkIt) {
    const std::string undo = Section(BuiltPage(), "undo");
    ASSERT_FALSE(undo.empty());
    EXPECT_NE(undo.find("class=\"undo\""), std::string::npos);  // the mark itself, as drawn
    EXPECT_NE(Text(undo).find("Edit > Undo"), std::string::npos);
    const std::string named = " " + KeyLine(undo);
    const std::string undoKey = "43 10 ";
    EXPECT_NE(named.find(" " + undoKey), std::string::npos) << named;
    struct Case {
        std::string before, clear, after;  // keys: filled, cleared, left as it was
        std::function<bool(const k7q::Core&)> back;
    };
    const Case cases[] = {
        {"1 2 11", "42 34 ", "", [](const k7q::Core& c) { return c.Calc.Fin.N == 12; }},
        {"7 44 5", "42 35 ", "", [](const k7q::Core& c) { return c.Calc.StoReg[5] == 7; }},
        {"3 36 1 49", "42 32 ", "", [](const k7q::Core& c) { return c.Calc.StoReg[1] == 1; }},
        {"42 31 2", "42 33 ", "42 31", [](const k7q::Core& c) { return c.Calc.PrgLst[1] == "2"; }},
        {"7", "35 ", "", [](const k7q::Core& c) { return c.Calc.Stk[1] == 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clear);
        EXPECT_NE(named.find(" " + c.clear), std::string::npos) << named;
        Keyboard calc;
        calc.script.Run(c.before);
        calc.script.Run(c.clear);
        EXPECT_TRUE(calc.core.Calc.bUndo);
        EXPECT_FALSE(c.back(calc.core));
        calc.script.Run(undoKey + c.after);
        EXPECT_TRUE(c.back(calc.core));
    }
}

// Every PC key the page names beside a calculator key works that key with
// the default bindings; the key table names each key once; the digits and
// the point the examples type are the PC keys of the same name.
TEST(HelpPage, EveryPcKeyNamedWorksTheKeyBesideIt) {
    const std::string page = BuiltPage();
    k7q::ScriptOutside outside;
    k7q::Core core(outside);
    core.Reset();
    const std::map<int, int>& bound = core.Settings.keyAsciiEquiv;
    auto works = [&bound](const std::string& pc, int code) {
        const auto it = bound.find(PcCode(pc));
        return it != bound.end() && it->second == CalcContainer::IndexOf(code);
    };

    // Each PC key with the calculator key before it, across nothing but a
    // table cell's edge.
    const std::string pcOpen = "<kbd class=\"pc\">";
    int pairs = 0;
    for (std::size_t at = page.find(pcOpen); at != std::string::npos; at = page.find(pcOpen, at + 1)) {
        std::size_t keyEnd = at;
        if (page.compare(at - 9, 9, "</td><td>") == 0) keyEnd -= 9;
        ASSERT_EQ(page.compare(keyEnd - 6, 6, "</kbd>"), 0) << page.substr(at - 40, 80);
        const std::size_t keyStart = page.find('>', page.rfind("<kbd", keyEnd - 6)) + 1;
        const std::string key = Text(page.substr(keyStart, keyEnd - 6 - keyStart));
        const std::string pc = Text(page.substr(at + pcOpen.size(), page.find("</kbd>", at) - at - pcOpen.size()));
        const int code = KeyOfLegend(key);
        EXPECT_TRUE(code >= 0 && works(pc, code)) << key << " beside " << pc;
        ++pairs;
    }
    EXPECT_GT(pairs, 3 * CalcContainer::kKeys);

    const std::size_t table = page.find("<table class=\"keys\">");
    std::map<int, int> listed;
    for (const Element& e : Elements(page.substr(table, page.find("</table>", table) - table)))
        if (e.key && e.cls.empty()) ++listed[KeyOfLegend(e.text)];
    EXPECT_EQ(listed.size(), std::size_t(CalcContainer::kKeys));
    for (const auto& [code, times] : listed) EXPECT_EQ(times, 1) << code;

    for (const Example& e : ExamplesOn(page))
        for (const Row& row : e.rows)
            for (const Element& el : Elements(row.keys))
                if (el.key && el.cls.empty() && el.text.find_first_not_of("0123456789.") == std::string::npos) {
                    for (char c : el.text) EXPECT_TRUE(works(std::string(1, c), c == '.' ? 48 : c - '0')) << c;
                }
}

TEST(HelpPage, EveryLinkLeadsToASection) {
    const std::string page = BuiltPage();
    int links = 0;
    for (std::size_t at = page.find("href=\"#"); at != std::string::npos; at = page.find("href=\"#", at + 1), ++links) {
        const std::string id = page.substr(at + 7, page.find('"', at + 7) - at - 7);
        EXPECT_NE(page.find("id=\"" + id + "\""), std::string::npos) << id;
    }
    EXPECT_GT(links, 0);
}

// The examples' results worked out by hand from what their texts say, so an
// example whose keys do something other than its text is caught.
TEST(HelpPage, WorkedExamplesGiveTheResultsWorkedByHand) {
    const std::map<std::string, std::string> last{
        {"Arithmetic in RPN", "35.00"},
        // 3 × 4², g having taken f's place and f f cancelled
        {"A prefix changed or cancelled", "48.00"},
        {"The same in ALG", "35.00"},
        // 2 × (3 + 4) ) =: the lone group takes the 2 × with it
        {"Parentheses in ALG", "7.00"},
        {"Percent", "30.00"},
        // 50 / 400
        {"Percent change and percent of total", "12.50"},
        {"Percent change and percent of total in ALG", "12.50"},
        // 2 RCL + . 5 gave 2 + R5; after ENTER the point starts 0.5
        {"Register arithmetic", "0.5"},
        {"A loan payment", "-1,199.10"},
        // the balance of a schedule rounded to the cent, month by month
        {"Amortization", "197,543.99"},
        // the same rounded to four decimals
        {"Amortization to more decimals", "197,543.9759"},
        // 0.59298 % a month, times 12
        {"The rate of a loan", "7.12"},
        // 100 (1.0041667^120 - 1) / 0.0041667, a month's interest less for END
        {"Payments at the start of each period", "15,528.23"},
        // the one rate giving an NPV of 0
        {"Cash flows: NPV and IRR", "10.85"},
        // the yield at a price of 110
        {"A bond's price and yield", "5.71"},
        // settled on 28 August 2025, a coupon date
        {"A bond maturing at a month's end", "0.00"},
        // the first bond's price, once CLx cleared the number left open
        {"A bond keyed the wrong way round", "120.38"},
        // year 5 takes what 4000, 2400, 1440 and 864 left of 9500
        {"Depreciation", "796.00"},
        // 1000 less 333.33 twice
        {"Depreciation amounts are rounded", "333.34"},
        // the later date first: the actual days, negative
        {"Days between two dates", "-205.00"},
        {"A date some days later", "04,04,2027 7"},
        // the refused DATE left the 5 open
        {"A date the calculator refuses", "57."},
        // y on the line at x = 5
        {"Statistics", "11.25"},
        // (20 x 1.5 + 30 x 1.8 + 50 x 1.6) / 100
        {"A weighted mean", "1.64"},
        // SST past the end runs line 000, then squares the 10 again
        {"A small program", "100.00"},
    };
    // An example that changes a setting ends by setting it back; its result is the step before.
    const std::map<std::string, std::string> setBack{
        {"The same in ALG", "42 16"},
        {"Parentheses in ALG", "42 16"},
        {"Percent change and percent of total in ALG", "42 16"},
        {"Amortization to more decimals", "42 2"},
        {"A date some days later", "43 5"}};
    const auto examples = help::Examples();
    ASSERT_EQ(examples.size(), last.size());
    for (const help::Example& e : examples) {
        ASSERT_TRUE(last.contains(e.title)) << e.title;
        const bool sets = setBack.contains(e.title);
        if (sets) {
            EXPECT_EQ(e.steps.back(), setBack.at(e.title));
        }
        EXPECT_EQ(e.shown[e.shown.size() - (sets ? 2 : 1)].display, last.at(e.title)) << e.title;
    }
    for (const help::Example& e : examples) {
        if (e.title == "Payments at the start of each period") {
            EXPECT_EQ(e.shown[2].display, "15,592.93");  // 1.0041667 times the END sum
        }
        if (e.title == "Register arithmetic") {
            // R5 = 7 + 3, X kept; RCL 5; 2 + R5
            const char* const worked[] = {"7.00", "3.00", "10.00", "12.00"};
            for (std::size_t k = 0; k < std::size(worked); ++k) EXPECT_EQ(e.shown[k].display, worked[k]) << k;
        }
        if (e.title == "Depreciation") {
            EXPECT_EQ(e.shown[3].display, "2,400.00");  // (10000 - 4000) x 40 %
        }
        if (e.title == "Depreciation amounts are rounded") {
            EXPECT_EQ(e.shown[2].display, "333.3300");  // rounded to the two decimals shown when worked
            EXPECT_EQ(e.shown[3].display, "333.3333");  // worked with four
        }
        if (e.title == "A prefix changed or cancelled") {
            EXPECT_EQ(e.shown[0].display, "16.00");  // g x² of the 4
        }
        if (e.title == "Percent change and percent of total") {
            EXPECT_EQ(e.shown[0].display, "25.00");  // (100 - 80) / 80
        }
        if (e.title == "Percent change and percent of total in ALG") {
            EXPECT_EQ(e.shown[1].display, "25.00");
        }
        if (e.title == "A bond maturing at a month's end") {
            EXPECT_EQ(e.shown[2].display, "0.25");  // 3 x 15 / 181
        }
        if (e.title == "A bond keyed the wrong way round") {
            // the settlement date left open, a 6 joining it, CLx clearing it
            const char* const worked[] = {"4.282004", "4.2820046", "0.00"};
            for (std::size_t k = 0; k < std::size(worked); ++k) EXPECT_EQ(e.shown[k + 1].display, worked[k]) << k;
            EXPECT_TRUE(e.shown[3].undo);
        }
        if (e.title == "Days between two dates") {
            // 27 days of June, then July to November, then 25 of December; 30/360: 27 + 5 x 30 + 25
            EXPECT_EQ(e.shown[0].display, "205.00");
            EXPECT_EQ(e.shown[1].display, "202.00");
        }
        if (e.title == "A date the calculator refuses") {
            EXPECT_EQ(e.shown[0].display, "5.");
        }
        if (e.title == "A bond's price and yield") {
            // 3.375 x 146 / 183 accrued; the price and it added; 37 / 183 of the period to run; 100 + 3.375
            const char* const worked[] = {"2.69", "123.07", "0.20", "103.38"};
            for (std::size_t k = 0; k < std::size(worked); ++k) EXPECT_EQ(e.shown[k + 2].display, worked[k]) << k;
        }
        if (e.title == "A small program") {
            // Each line as stored; 996 of 999 lines free while MEM is held
            const char* const lines[] = {"001,  43 20", "002,      1", "003,     40"};
            for (std::size_t k = 0; k < std::size(lines); ++k) EXPECT_EQ(e.shown[k + 2].display, lines[k]) << k;
            EXPECT_EQ(e.shown[5].held, "P-996 r-20");
            EXPECT_EQ(e.shown[5].display, "003,     40");
            // 3² + 1 by R/S; then by SST: line 000 ends the 3, 3², 1, 9 + 1, past the end back to 000
            const char* const worked[] = {"10.00", "3.", "3.00", "9.00", "1.00", "10.00", "10.00"};
            for (std::size_t k = 0; k < std::size(worked); ++k) EXPECT_EQ(e.shown[k + 7].display, worked[k]) << k;
            EXPECT_EQ(e.shown[10].held, "001,  43 20");
            EXPECT_EQ(e.shown[12].held, "003,     40");
            EXPECT_EQ(e.shown[13].held, "004,");  // the empty line after the last
            EXPECT_EQ(e.shown[14].held, "001,  43 20");
        }
        if (e.title == "Parentheses in ALG") {
            // 2 × (3 + 4 + 1), 2 + (3 × 4 × 5), 7 + ((2 + 3) × 4), 2 × 3, 2 × 7 + 1, then the lone group
            const char* const worked[] = {"16.00", "62.00", "27.00", "6.00", "15.00", "7.00"};
            ASSERT_EQ(e.shown.size(), std::size(worked) + 2);
            for (std::size_t k = 0; k < std::size(worked); ++k) EXPECT_EQ(e.shown[k + 1].display, worked[k]) << k;
        }
    }
}

// The page explains the ALG group, the marks of the display and of the
// panels, and the labels and tape lines it quotes are the ones the memory
// panel draws and the keys print.
TEST(HelpPage, TheMarksAndTapeLinesThePageQuotesAreTheCalculators) {
    const std::string built = BuiltPage();
    const std::string page = Text(built);
    for (const char* said : {"the mark ( ) shows", "third column, its Nj count", "rows 10 to 19",
                             "leaves the group open", "holds a lone number", "shows the current line while it is held"})
        EXPECT_NE(page.find(said), std::string::npos) << said;

    using Rows = k7q::MemoryRows;
    Keyboard stack;
    Rows panel;
    stack.script.Run("1 36");  // after ENTER the next number takes X's place
    panel.Refresh(stack.core);
    const std::string plainX = panel.Text(Rows::Stk, Rows::kStkX, 0);
    stack.script.Run("2 40");  // after + it lifts
    panel.Refresh(stack.core);
    const std::string liftingX = panel.Text(Rows::Stk, Rows::kStkX, 0);
    const std::string lastX = panel.Text(Rows::Stk, Rows::kStkRows - 1, 0);  // the last row
    for (const std::string& said : {"In the stack, " + lastX + " is the last X",
                                    "X reads " + liftingX + " while the next number typed lifts the stack",
                                    "and " + plainX + " alone while it takes the place of X"})
        EXPECT_NE(page.find(said), std::string::npos) << said;

    // What SST shows past a program's end, as the worked example keys it.
    for (const Example& e : ExamplesOn(built))
        if (e.title == "A small program") {
            ASSERT_GT(e.rows.size(), 13u);
            EXPECT_NE(Text(Section(built, "programs")).find("shows the empty line that follows (" + e.rows[13].held +
                                                            " after a program of three lines)"),
                      std::string::npos);
        }

    std::vector<std::string> tape;
    k7q::ScriptOutside outside;
    k7q::Core core(outside);
    k7q::KeyScript script(core, [&tape](const std::string& line) {
        if (line.starts_with("tape: ")) tape.push_back(line.substr(6, line.find('\t') - 6));
    });
    outside.script = &script;
    script.Reset();
    script.Run("tape on");
    script.Run("5 44 48 5");
    EXPECT_NE(page.find("as \"" + tape.back() + "\""), std::string::npos) << tape.back();
    EXPECT_EQ(tape.back(), "[ STO ] 15");
    script.Run("42 34 3 0 43 11 6 43 12 2 0 0 0 0 0 13 0 15 14");
    EXPECT_EQ(tape.back(), help::kSolvedLine);
    EXPECT_NE(page.find(std::string("as in \"") + help::kSolvedLine + "\""), std::string::npos);
    script.Run("43 8 1 14");  // stored, not solved: no mark
    EXPECT_EQ(tape.back(), "[ PMT ] =");
}

// Where the page says the statistics and cash-flow keys keep their numbers,
// keyed: Σ+ adds into R1 to R6, g CFo sets n to 0 and fills R0, and the
// flows go on through R.0 to R.9 into the storage list's rows from 20.
TEST(HelpPage, TheRegistersThePageSaysTheKeysWriteAreTheOnesTheyWrite) {
    const std::string said = Text(Section(BuiltPage(), "registers"));
    for (const char* words : {"the count in R1, Σx in R2, Σx² in R3, Σy in R4, Σy² in R5 and Σxy in R6",
                              "They add to what those registers hold", "sets n to 0 and puts the first cash flow in R0",
                              "R.0 to R.9 for the flows 10 to 19, and rows 20 to 99 of the memory panel's storage "
                              "list for the flows 20 to 99"})
        EXPECT_NE(said.find(words), std::string::npos) << words;

    Keyboard sums;
    sums.script.Run("7 44 1 42 32");      // f Σ clears what R1 held
    sums.script.Run("9 44 1 3 36 2 49");  // Σ+ adds into the 9 in R1
    const auto& reg = sums.core.Calc.StoReg;
    const double expected[] = {10, 2, 4, 3, 9, 6};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(reg[k + 1], expected[k]) << "R" << k + 1;

    Keyboard flows;
    flows.script.Run("5 11 1 0 0 16 43 13");
    EXPECT_EQ(flows.core.Calc.Fin.N, 0);
    EXPECT_EQ(flows.core.Calc.StoReg[0], -100);
    for (int j = 1; j <= 21; ++j) flows.script.Run(std::to_string(j % 10) + " 43 14");
    EXPECT_EQ(flows.core.Calc.Fin.N, 21);
    flows.script.Run("45 48 5");  // R.5 is flow 15
    EXPECT_EQ(flows.core.Calc.Stk[1], 5);
    k7q::MemoryRows panel;
    panel.Refresh(flows.core);
    EXPECT_EQ(panel.Text(k7q::MemoryRows::Reg, 20, 1), flows.core.Methods.Display(0));  // flow 20
    EXPECT_EQ(panel.Text(k7q::MemoryRows::Reg, 21, 1), flows.core.Methods.Display(1));
}

// The number and date formats the settings dialog offers show as the page
// says: each display it quotes, keyed with the dialog's item chosen.
TEST(HelpPage, TheFormatsOnlyTheDialogOffersShowAsThePageSays) {
    const std::string formats = Section(BuiltPage(), "formats");
    namespace SC = k7q::SettingsChoices;
    struct Case {
        SC::Popup popup;
        std::string item, keys, shown;  // shown: worked by hand
        std::string decimals = {};      // Number of Decimals chosen too
    };
    const Case cases[] = {
        {SC::ppNumFormat, "ENG", "1 2 3 4 5 48 6 7 8 36", "12.3457  03"},  // 12.3457 E+03
        // six digits whatever the decimals
        {SC::ppNumFormat, "ENG", "1 2 3 4 5 48 6 7 8 36", "12.3457  03", "0"},
        {SC::ppNumFormat, "ENG", "1 2 3 4 5 48 6 7 8 36", "12.3457  03", "9"},
        {SC::ppNumFormat, "ALL", "2 48 5 36", "2.5"},
        {SC::ppNumFormat, "ALL", "1 36 3 10", "0.33"},
        {SC::ppDates, "Y.MD", "2 0 2 6 48 1 2 2 5 36 1 0 0 43 16", "2027,04,04 7"},  // a Sunday
    };
    auto choose = [](k7q::Core& core, SC::Popup popup, const std::string& item) {
        const auto& items = SC::Rows()[popup].items;
        const auto at = std::find(items.begin(), items.end(), item);
        ASSERT_NE(at, items.end()) << item;
        SC::Apply(core, popup, static_cast<int>(at - items.begin()));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " " + c.decimals);
        EXPECT_NE(Text(formats).find(c.item), std::string::npos);
        Keyboard k;
        choose(k.core, c.popup, c.item);
        if (!c.decimals.empty()) choose(k.core, SC::ppNdecs, c.decimals);
        k.script.Run(c.keys);
        EXPECT_EQ(OnTheFace(k.core.Calc.dspLine), c.shown);
        EXPECT_NE(formats.find("<span class=\"display\">" + c.shown + "</span>"), std::string::npos);
    }
    EXPECT_NE(Text(formats).find("Y.MD takes 2026.1225"), std::string::npos);
    EXPECT_NE(Text(formats).find("It shows six digits (with the 10 of Number of Digits the calculator starts with; "
                                 "more digits show more), whatever Number of Decimals says: with 0 decimals "
                                 "chosen, or 9, the same number still shows as 12.3457  03."),
              std::string::npos);
}

// A calculator keyed as a reader keys it, that counts the error boxes it shows.
struct Watched {
    k7q::ScriptOutside outside;
    k7q::Core core{outside};
    int errors = 0;
    std::string last;  // the last state line
    k7q::KeyScript script{core, [this](const std::string& line) {
                              if (!line.ends_with("| -")) ++errors;
                              last = line;
                          }};
    Watched() {
        outside.script = &script;
        script.Reset();
    }
};

// The limits the page gives, keyed to them and one past.
TEST(HelpPage, TheLimitsThePageGivesAreTheCalculators) {
    const std::string page = Text(BuiltPage());
    for (const char* said : {"So after g CFo, g CFj takes up to 99 cash flows; a 100th shows an error and changes "
                             "nothing.",
                             "(Nj) takes a whole count from 0 to 99.",
                             "on the lines 001 to 999; a key stored after line 999 shows an error and is not stored."})
        EXPECT_NE(page.find(said), std::string::npos) << said;

    Watched flows;
    flows.script.Run("1 16 43 13");
    for (int j = 1; j <= 99; ++j) flows.script.Run("5 43 14");
    EXPECT_EQ(flows.core.Calc.Fin.N, 99);
    EXPECT_EQ(flows.errors, 0);
    const auto regs = flows.core.Calc.StoReg;
    const auto stack = flows.core.Calc.Stk;
    flows.script.Run("5 43 14");
    EXPECT_EQ(flows.errors, 1);
    EXPECT_EQ(flows.core.Calc.Fin.N, 99);
    EXPECT_EQ(flows.core.Calc.StoReg, regs);
    EXPECT_EQ(flows.core.Calc.Stk, stack);

    struct Count {
        const char* keys;
        int held;  // the count flow 1 has after them
        bool refused;
    };
    const Count counts[] = {{"0", 0, false}, {"9 9", 99, false}, {"1 0 0", 99, true}, {"2 48 5", 99, true}};
    Watched nj;
    nj.script.Run("1 16 43 13 5 43 14");
    for (const Count& c : counts) {
        const int before = nj.errors;
        nj.script.Run(std::string(c.keys) + " 43 15");
        EXPECT_EQ(nj.core.Calc.Nj[1], c.held) << c.keys;
        EXPECT_EQ(nj.errors - before, c.refused ? 1 : 0) << c.keys;
    }

    Watched program;
    program.script.Run("42 31 42 33");
    for (int line = 1; line <= 999; ++line) program.script.Run("7");
    EXPECT_EQ(program.errors, 0);
    program.script.Run("8");
    EXPECT_EQ(program.errors, 1);
    EXPECT_EQ(program.core.Calc.PrgLst[999], "7");
    program.script.Run("43 9 down");
    EXPECT_EQ(program.core.Calc.dspLine, " P-000 r-20");

    for (const char* said : {"The calculator takes the dates from 15 October 1582 to 31 December 9999 (10.151582 "
                             "to 12.319999 in M.DY); a date outside them, or a ",
                             "(DATE) that would go beyond them, shows an error and changes nothing."})
        EXPECT_NE(page.find(said), std::string::npos) << said;
    struct Date {
        const char* keys;   // a date, ENTER, the days for g DATE
        const char* shown;  // "" where g DATE is refused
    };
    const Date dates[] = {
        {"1 0 48 1 5 1 5 8 2 36 0", "10,15,1582 5"},
        {"1 0 48 1 4 1 5 8 2 36 0", ""},
        {"1 0 48 1 5 1 5 8 2 36 1 16", ""},
        {"1 2 48 3 1 9 9 9 9 36 0", "12,31,9999 5"},
        {"1 2 48 3 1 9 9 9 9 36 1", ""},
        {"1 0 48 1 5 1 5 8 2 36 3 0 7 4 3 2 3", "12,31,9999 5"},  // the whole range
    };
    for (const Date& d : dates) {
        SCOPED_TRACE(d.keys);
        Watched w;
        w.script.Run(d.keys);
        const auto stack = w.core.Calc.Stk;
        w.script.Run("43 16");
        EXPECT_EQ(w.errors, *d.shown ? 0 : 1);
        if (*d.shown) {
            EXPECT_EQ(OnTheFace(w.core.Calc.dspLine), d.shown);
        } else {
            EXPECT_EQ(w.core.Calc.Stk, stack);
        }
    }
}

// What the page says beyond the displays of its examples: Δ% and %T keep Y,
// and a refused g ΔDYS, like g DATE, moves nothing and leaves the number
// being typed open.
TEST(HelpPage, ThePercentAndDateKeysKeepWhatThePageSays) {
    const std::string page = Text(BuiltPage());
    for (const char* said : {"Both leave Y as it is.",
                             "(ΔDYS) show an error and change nothing, and the number being typed stays open: a "
                             "digit keyed next joins it.",
                             "g ΔDYS does the same."})
        EXPECT_NE(page.find(said), std::string::npos) << said;

    for (const char* key : {"24", "23"}) {
        Keyboard k;
        k.script.Run(std::string("8 0 36 1 0 0 ") + key);
        EXPECT_EQ(k.core.Calc.Stk[2], 80) << key;
    }
    for (const char* key : {"43 16", "43 26"}) {
        SCOPED_TRACE(key);
        Watched k;
        k.script.Run(std::string("1 3 48 4 5 2 0 2 6 36 5 ") + key);
        EXPECT_EQ(k.errors, 1);
        EXPECT_EQ(k.core.Calc.Stk, (std::array<double, 5>{0, 5, 13.452026, 0, 0}));
        k.script.Run("7");
        EXPECT_EQ(k.core.Calc.Stk[1], 57);
    }
}

// The keys the page names as leaving the number being typed open after an
// error do, and the keys it gives clear that number; other keys that show
// an error end it.
TEST(HelpPage, TheKeysThatLeaveTheNumberOpenAfterAnErrorAreTheOnesNamed) {
    const std::string built = BuiltPage();
    const std::size_t at = built.find("<p id=\"refused\">");
    ASSERT_NE(at, std::string::npos);
    const std::string paragraph = built.substr(at, built.find("</p>", at) - at);
    // y^x, f NPV, f IRR, f PRICE, f YTM, g DATE, g ΔDYS; then CLx, and g − where CLx deletes a digit
    EXPECT_EQ(KeyLine(paragraph), "21 42 13 42 15 42 21 42 22 43 16 43 26 35 43 30 ");
    EXPECT_NE(Text(paragraph).find("Seven keys leave it open after an error"), std::string::npos);

    struct Refusal {
        const char* keys;  // ending with the key refused, a number being typed
        const char* next;  // the display once 7 is keyed after it
    };
    const Refusal refusals[] = {
        {"4 16 36 2 48 5 21", "2.57"},  // a negative number to a fraction
        {"42 35 5 42 13", "57."},       // no cash flows
        {"42 35 5 42 15", "57."},
        {"42 34 5 42 21", "57."},  // no settlement date
        {"42 34 5 42 22", "57."},
        {"1 3 48 4 5 2 0 2 6 36 5 43 16", "57."},  // no month 13
        {"1 3 48 4 5 2 0 2 6 36 5 43 26", "57."},
        // keys that end the number
        {"0 22", "7."},
        {"5 36 0 10", "7."},
        {"4 16 43 21", "7."},
        {"2 48 5 42 23", "7."},
        {"5 43 0", "7."},
        {"5 45 10 1", "7."},
        {"1 16 43 13 1 2 3 43 15", "7."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.keys);
        Watched w;
        w.script.Run(r.keys);
        EXPECT_EQ(w.errors, 1);
        w.script.Run("7");
        EXPECT_EQ(OnTheFace(w.core.Calc.dspLine), r.next);
        if (std::string(r.next) == "7.") continue;
        for (const char* clear : {"35", "set bDelDigit true|43 30"}) {
            SCOPED_TRACE(clear);
            Watched k;
            const std::string keys = clear;
            if (const auto bar = keys.find('|'); bar != std::string::npos) k.script.Run(keys.substr(0, bar));
            k.script.Run(r.keys);
            k.script.Run(keys.substr(keys.find('|') + 1));
            EXPECT_EQ(k.core.Calc.Stk[1], 0);
            k.script.Run("7");
            EXPECT_EQ(OnTheFace(k.core.Calc.dspLine), "7.");
        }
    }

    // Δ% keyed in ALG as a chain works at once, from the 0 before the 80.
    Watched alg;
    alg.script.Run("42 26 8 0 24");
    EXPECT_EQ(alg.errors, 1);
    EXPECT_NE(alg.last.find("Division by 0"), std::string::npos) << alg.last;
    EXPECT_NE(Text(built).find("Keyed as 80 Δ% 100 =, Δ% works on the 80 at once, from whatever number was "
                               "ended before it (on a fresh calculator 0, so it shows the error Division by 0)."),
              std::string::npos);

    // What the wrong-way bond example says the grown number is read as.
    Keyboard grown;
    grown.script.Run("4 48 2 8 2 0 0 4 6 36 0 43 16");
    EXPECT_EQ(grown.Shown(), "04,28,2005 4");
    EXPECT_NE(Text(built).find("a 6 makes it 4.2820046, which a date key reads as 28 April 2005"),
              std::string::npos);
}

// The coupon dates the page gives for bonds maturing at a month's end: a
// settlement on each of them accrues nothing, a day later it does.
TEST(HelpPage, TheCouponDatesOfAMonthEndMaturityAreThePages) {
    const std::string page = Text(BuiltPage());
    for (const char* said : {"the coupons fall on 31 August 2030, 28 February 2030, then 28 August 2029, 28 "
                             "February 2029 and so on back, on the 28th in the leap year 2028 too.",
                             "A bond maturing on 31 August 2028 has its coupons on 29 February 2028, 29 August "
                             "2027, then 28 February 2027; one maturing on 31 March 2030 on 30 September 2029, "
                             "then 30 March 2029."})
        EXPECT_NE(page.find(said), std::string::npos) << said;
    struct Coupon {
        const char* maturity;  // M.DY, as keyed
        const char* on;        // a coupon date the page names
        const char* after;     // the day after it
    };
    const Coupon coupons[] = {
        {"8 48 3 1 2 0 3 0", "2 48 2 8 2 0 3 0", "3 48 0 1 2 0 3 0"},
        {"8 48 3 1 2 0 3 0", "8 48 2 8 2 0 2 9", "8 48 2 9 2 0 2 9"},
        {"8 48 3 1 2 0 3 0", "2 48 2 8 2 0 2 9", "3 48 0 1 2 0 2 9"},
        {"8 48 3 1 2 0 3 0", "2 48 2 8 2 0 2 8", "2 48 2 9 2 0 2 8"},
        {"8 48 3 1 2 0 2 8", "2 48 2 9 2 0 2 8", "3 48 0 1 2 0 2 8"},
        {"8 48 3 1 2 0 2 8", "8 48 2 9 2 0 2 7", "8 48 3 0 2 0 2 7"},
        {"8 48 3 1 2 0 2 8", "2 48 2 8 2 0 2 7", "3 48 0 1 2 0 2 7"},
        {"3 48 3 1 2 0 3 0", "9 48 3 0 2 0 2 9", "1 0 48 0 1 2 0 2 9"},
        {"3 48 3 1 2 0 3 0", "3 48 3 0 2 0 2 9", "3 48 3 1 2 0 2 9"},
    };
    auto accrued = [](const std::string& settlement, const std::string& maturity) {
        Keyboard k;
        k.script.Run("42 34 6 14 5 12 " + settlement + " 36 " + maturity + " 42 21");
        return k.core.Calc.Stk[2];
    };
    for (const Coupon& c : coupons) {
        SCOPED_TRACE(std::string(c.on) + " of " + c.maturity);
        EXPECT_EQ(accrued(c.on, c.maturity), 0);
        EXPECT_GT(accrued(c.after, c.maturity), 0);
    }
}

// What program mode shows and what line 000 holds, keyed.
TEST(HelpPage, TheProgramLinesAreAsThePageSays) {
    const std::string programs = Text(Section(BuiltPage(), "programs"));
    // 1 on line 2; g GTO 009 on line 4, its three fields; line 000 alone
    for (const char* said : {"So 1 stored on line 2 shows as 002,      1, and g GTO 009 stored on line 4 as "
                             "004,43,33,009. Line 000 stands before the first line and shows as 000: it holds the "
                             "mode, RPN or ALG, that the calculator was in when the program's first line was stored",
                             "and running it sets that mode.", "changes nothing here.",
                             "left: P-999 r-20 on a fresh calculator, where P counts the program lines still free, "
                             "of 999, and r the 20 storage registers"})
        EXPECT_NE(programs.find(said), std::string::npos) << said;

    Keyboard lines;
    lines.script.Run("42 31 42 33");
    EXPECT_EQ(lines.Shown(), "000");
    lines.script.Run("43 20 1");
    EXPECT_EQ(lines.Shown(), "002,      1");
    lines.script.Run("40 43 33 0 0 9");
    EXPECT_EQ(lines.Shown(), "004,43,33,009");

    // g GTO . moves to a line, in program mode and in run mode; the next key
    // stored writes over the line after it.
    EXPECT_NE(programs.find("In program mode they are stored as a line, as g GTO 009 is above. To go to a line in "
                            "program mode, key g GTO . and the three digits, the point between: in the program of "
                            "the example A small program, g GTO . 002 shows line 002 as 002,      1, and the next "
                            "key stored goes on line 003, writing over what it held. g GTO . goes to a line in run "
                            "mode too."),
              std::string::npos);
    Keyboard moved;
    moved.script.Run("42 31 42 33 43 20 1 40 43 33 48 0 0 2");
    EXPECT_EQ(moved.Shown(), "002,      1");
    moved.script.Run("5");
    EXPECT_EQ(moved.core.Calc.PrgLst[3], "5");
    EXPECT_TRUE(moved.core.Calc.PrgLst[4].empty());
    moved.script.Run("42 31 43 33 48 0 0 2 32 down");
    EXPECT_EQ(moved.Shown(), "002,      1");

    Keyboard mem;
    mem.script.Run("43 9 down");
    EXPECT_EQ(mem.Shown(), "P-999 r-20");
    mem.core.Face.kbdUp(CalcContainer::IndexOf(9));
    EXPECT_EQ(mem.Shown(), "0.00");

    // Keyed in one mode, run in the other: line 000 brings back the first.
    for (const bool alg : {false, true}) {
        SCOPED_TRACE(alg);
        Keyboard k;
        k.script.Run(alg ? "42 26" : "42 16");
        k.script.Run("42 31 42 33 43 20 42 31");
        k7q::MemoryRows panel;
        panel.Refresh(k.core);
        EXPECT_EQ(panel.Text(k7q::MemoryRows::Prg, 0, 1), alg ? "ALG" : "RPN");
        k.script.Run(alg ? "42 16" : "42 26");
        k.script.Run("3 31");
        EXPECT_EQ(k.core.Settings.bALG, alg);
        EXPECT_EQ(k.Shown(), "9.00");
    }

    // A key stored writes over the next line, with either choice of the setting.
    namespace SC = k7q::SettingsChoices;
    for (int choice = 0; choice < 2; ++choice) {
        Keyboard k;
        SC::Apply(k.core, SC::ppInsPrgm, choice);
        k.script.Run("42 31 42 33 1 2 3 43 32 43 32 5");
        EXPECT_EQ(k.core.Calc.PrgLst[2], "5") << choice;
        EXPECT_EQ(k.core.Calc.PrgLst[3], "3") << choice;
        EXPECT_TRUE(k.core.Calc.PrgLst[4].empty()) << choice;
    }
}

// What the page says of damaged saved files and memory files, read and
// opened as the calculator does.
TEST(HelpPage, DamagedFilesAreReadAsThePageSays) {
    const std::string files = Text(Section(BuiltPage(), "panels-files"));
    for (const char* said :
         {"Only the members that cannot be read start from their defaults; the others are read. A file that cannot "
          "be read at all (empty, or no whole JSON object, as a file cut short is not) starts every value from its "
          "default.",
          "A memory file is opened whole or not at all. A count or a setting out of range (a cash flow's count over "
          "99, say) is brought into range, and a box names each value so changed. A value of the wrong kind (a text "
          "where a number belongs, a fraction where a whole number does, a program line the calculator cannot run) "
          "or a name given twice refuses the file: a box says why, and nothing is loaded. A file of another "
          "calculator or of another kind is refused too. An empty file loads nothing."})
        EXPECT_NE(files.find(said), std::string::npos) << said;

    // Settings.txt and Memory.txt: the bad member keeps its default, the good one is read.
    {
        Keyboard k;
        EXPECT_FALSE(k7q::SavedState::ApplySettingsText(k.core, R"({"DECS":4,"NDIG":"x"})").ok);
        EXPECT_EQ(k.core.Settings.nDecs, 4);
        EXPECT_EQ(k.core.Settings.nDigits, 10);
        EXPECT_FALSE(k7q::SavedState::ApplyMemoryText(k.core, R"({"REG-05":7,"REG-06":"x"})").ok);
        EXPECT_EQ(k.core.Calc.StoReg[5], 7);
        EXPECT_EQ(k.core.Calc.StoReg[6], 0);
        // Cut short: nothing is read. (The start reports an empty file before reading it.)
        Keyboard fresh;
        EXPECT_FALSE(k7q::SavedState::ApplySettingsText(fresh.core, R"({"NDIG":12,"DECS":5)").parsed);
        EXPECT_EQ(fresh.core.Settings.nDigits, 10);
        EXPECT_EQ(fresh.core.Settings.nDecs, 2);
    }

    // Memory files, each opened over an X of 7.
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("corvane-help-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* text;
        bool box, loads;  // a box shows; the file's X of 5 is loaded
        std::function<bool(const k7q::Core&)> holds = nullptr;
    };
    const Case cases[] = {
        {R"({"STK":{"X":5},"REG":{"N01":150}})", true, true, [](const k7q::Core& c) { return c.Calc.Nj[1] == 99; }},
        {R"({"STK":{"X":5},"SETT":{"NDIG":40}})", true, true,
         [](const k7q::Core& c) { return c.Settings.nDigits == 16; }},
        {R"({"STK":{"X":5,"Y":"12"}})", true, false},
        {R"({"STK":{"X":5},"REG":{"N01":1.5}})", true, false},
        {R"({"STK":{"X":5},"PRG":{"001":"99|99"}})", true, false},
        {R"({"STK":{"X":5,"X":6}})", true, false},
        {R"({"ID":"XQ-9","STK":{"X":5}})", true, false},
        {R"({"TYPE":"TAPE","STK":{"X":5}})", true, false},
        {"", false, false},
        {R"({"STK":{"X":5}})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = dir / "m.k7q";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        Watched w;
        w.script.Run("7 36");
        const auto regs = w.core.Calc.StoReg;
        w.script.Run("open " + file.string());
        EXPECT_EQ(w.errors, c.box ? 1 : 0);
        EXPECT_EQ(w.core.Calc.Stk[1], c.loads ? 5 : 7);
        if (c.holds) {
            EXPECT_TRUE(c.holds(w.core));
        } else if (!c.loads) {
            EXPECT_EQ(w.core.Calc.StoReg, regs);
            EXPECT_EQ(w.core.Settings.nDigits, 10);
        }
    }
    fs::remove_all(dir);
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
        EXPECT_EQ(help::Keyed(core, script, program.steps)[7].display, "10.00");
    }
}

// The page built beside the program is the one the generator makes now.
TEST(HelpPage, TheBuiltPageIsCurrent) {
    std::ifstream in(HELP_PAGE, std::ios::binary);
    ASSERT_TRUE(in) << HELP_PAGE;
    EXPECT_EQ(BuiltPage(), help::Page());
}

}  // namespace
