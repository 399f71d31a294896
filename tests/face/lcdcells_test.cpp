/*
 * Tests Lcd::Layout, which turns a display string into glyph pictures placed in design units,
 * along with the picture width and the bezel slices that frame it. Cells are 80 wide and 120 tall
 * on a 100-unit pitch. The point and comma are 20 × 36 marks placed at y 92 in the 20-unit gap
 * just left of the next cell, and they take no pitch. A leading sign or blank fills an 80-unit
 * sign cell, so the first digit after it sits at 80.
 */
#include <gtest/gtest.h>

#include "face/LcdCells.h"

using namespace k7q;
using Lcd::Glyph;

namespace {
// Cell pictures only (marks left out), in order.
std::vector<std::string> Cells(const std::string& text) {
    // Dropping the marks leaves one entry per character, so a test can compare pictures without
    // their positions.
    std::vector<std::string> out;
    for (const Glyph& g : Lcd::Layout(text))
        if (g.picture != "dpoint" && g.picture != "dcoma") out.push_back(g.picture);
    return out;
}
Glyph Cell(const std::string& pic, int x) { return {pic, x, 0, 80, 120}; }
Glyph Mark(const std::string& pic, int x) { return {pic, x, 92, 20, 36}; }
} // namespace

TEST(LcdCells, SignCellAndMarks) {
    // "1" sits at 80 and "2" one pitch later at 180. The point is at 260, 20 units left of "3" at
    // 280.
    EXPECT_EQ(Lcd::Layout("-12.34"), (std::vector<Glyph>{Cell("dminus", 0), Cell("d01", 80), Cell("d02", 180),
                                                         Mark("dpoint", 260), Cell("d03", 280), Cell("d04", 380)}));
    EXPECT_EQ(Lcd::Layout(" 1,234.5"),
              (std::vector<Glyph>{Cell("cBlank", 0), Cell("d01", 80), Mark("dcoma", 160), Cell("d02", 180),
                                  Cell("d03", 280), Cell("d04", 380), Mark("dpoint", 460), Cell("d05", 480)}));
    // A digit first takes the first digit place: everything sits 20 units left.
    EXPECT_EQ(Lcd::Layout("5"), (std::vector<Glyph>{Cell("d05", 0)}));
    EXPECT_EQ(Lcd::Layout("56")[1].x, 100);
    EXPECT_EQ(Lcd::Layout("-5")[1].x, 80);
    EXPECT_EQ(Lcd::Layout("+5")[1].x, 80);
}

TEST(LcdCells, RunningText) {
    const auto glyphs = Lcd::Layout("  RUNNIN9  ");
    const std::vector<std::string> pics{"cBlank", "cBlank", "cru", "cuu", "cnu", "cnu", "ciu", "cnu", "d09", "cBlank", "cBlank"};
    const int xs[] = {0, 80, 180, 280, 380, 480, 580, 680, 780, 880, 980};
    ASSERT_EQ(glyphs.size(), pics.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i].picture, pics[i]);
        EXPECT_EQ(glyphs[i].x, xs[i]);
    }
    // PictureWidth(10) is 1080: the last of 11 cells starts at 980, and one pitch of 100 more
    // reaches the edge.
    EXPECT_EQ(glyphs.back().x + 100, Lcd::PictureWidth(10));
}

TEST(LcdCells, DisplayLineExamples) {
    // A full line fills the picture exactly: sign cell + 10 digit cells.
    struct Case { std::string line; std::vector<std::string> cells; };
    const Case cases[] = {
        {" 0.00       ", {"cBlank", "d00", "d00", "d00", "cBlank", "cBlank", "cBlank", "cBlank", "cBlank", "cBlank", "cBlank"}},
        {"-1,234.57    ", {"dminus", "d01", "d02", "d03", "d04", "d05", "d07", "cBlank", "cBlank", "cBlank", "cBlank"}},
        {" 1.234568+03", {"cBlank", "d01", "d02", "d03", "d04", "d05", "d06", "d08", "cBlank", "d00", "d03"}},
        {"-1.230000-04", {"dminus", "d01", "d02", "d03", "d00", "d00", "d00", "d00", "dminus", "d00", "d04"}},
        {" 12.3457 +03", {"cBlank", "d01", "d02", "d03", "d04", "d05", "d07", "cBlank", "cBlank", "d00", "d03"}},
        {" 9.999999+99", {"cBlank", "d09", "d09", "d09", "d09", "d09", "d09", "d09", "cBlank", "d09", "d09"}},
        {" P-997 r-20", {"cBlank", "cP", "dminus", "d09", "d09", "d07", "cBlank", "crd", "dminus", "d02", "d00"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cells(c.line), c.cells) << c.line;
        const auto glyphs = Lcd::Layout(c.line);
        // Every full line ends exactly at the picture's right edge, whatever characters it holds.
        EXPECT_EQ(glyphs.back().x + 100, Lcd::PictureWidth(10)) << c.line;
    }
    // The PREFIX line has no sign cell: ten digits from the left edge.
    const auto prefix = Lcd::Layout("1234567800");
    EXPECT_EQ(prefix.front().x, 0);
    // Ten digits starting from 0 put the last one at 900.
    EXPECT_EQ(prefix.back().x, 900);
}

TEST(LcdCells, CharactersWithoutGlyphs) {
    // Case matters; anything unknown, non-ASCII included, is a blank cell.
    EXPECT_EQ(Cells("1eOnG+o"), (std::vector<std::string>{"d01", "cBlank", "cBlank", "cBlank", "cBlank", "cBlank", "cod"}));
    EXPECT_EQ(Cells("1rR"), (std::vector<std::string>{"d01", "crd", "cru"}));
    const auto div = Lcd::Layout("1\xC3\xB7" "2");  // "÷" is one character
    ASSERT_EQ(div.size(), 3u);
    EXPECT_EQ(div[1].picture, "cBlank");
    // The two UTF-8 bytes of "÷" make a single blank cell, so "2" lands two pitches after "1", at
    // 200.
    EXPECT_EQ(div[2].x, 200);
    // A mark first falls outside the picture; an empty text draws nothing.
    EXPECT_EQ(Lcd::Layout(".5").front(), Mark("dpoint", -20));
    EXPECT_TRUE(Lcd::Layout("").empty());
    // A broken UTF-8 byte is still one blank cell, never a crash.
    EXPECT_EQ(Cells("1\xC3"), (std::vector<std::string>{"d01", "cBlank"}));
}

TEST(LcdCells, BezelSlicesTileTheFrame) {
    for (int n = 10; n <= 16; ++n) {
        const auto slices = Lcd::BezelSlices(n);
        int x = 0;
        for (const auto& s : slices) {
            // The slices must abut with no gap and no overlap and cover exactly kBezelW. The
            // second slice stretches to the LCD picture's width for that digit count.
            EXPECT_EQ(s.dstX, x) << n;
            x += s.dstW;
        }
        EXPECT_EQ(x, Lcd::kBezelW) << n;
        EXPECT_EQ(slices[1].dstW, Lcd::PictureWidth(n));
    }
    const auto s16 = Lcd::BezelSlices(16);
    EXPECT_EQ(s16[2].dstX, 1810);
    EXPECT_EQ(s16[3], (Lcd::Slice{1400, 20, 1940, 30}));
    EXPECT_EQ(Lcd::BezelSlices(10)[3].dstW, 630);
}
