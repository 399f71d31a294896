#pragma once
#include <array>
#include <string>
#include <vector>

#include "face/FaceLayout.h"

namespace k7q {

// Where each character of a display text lands in the LCD picture. The
// display is drawn from glyph pictures, not a font: digit and letter cells
// are 80 x 120 with a 20-unit gap after each; the decimal point and comma
// are 20 x 36 marks drawn into the gap after the previous cell.
namespace Lcd {

constexpr int kCellW = 80;
constexpr int kCellH = 120;
constexpr int kGap = 20;
constexpr int kMarkW = 20;
constexpr int kMarkH = 36;
constexpr int kMarkY = 92;
constexpr int kPictureH = 138;

struct Glyph {
    std::string picture;  // picture name without ".png"
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Glyph&) const = default;
};

// Width of the LCD picture for n display digits: one sign cell and n digit cells.
inline int PictureWidth(int nDigits) { return 100 * nDigits + 80; }

// Picture of one character, or "" for a mark-less, glyph-less character
// (which renders as a blank cell). Characters are whole UTF-8 sequences.
std::string PictureOf(const std::string& ch);

// The glyphs of a display text in drawing order. Nothing is clipped here:
// glyphs beyond the picture's width are simply not seen.
std::vector<Glyph> Layout(const std::string& text);

// The bezel picture is cut into five vertical slices so that the display
// window widens with the digit count.
struct Slice {
    int srcX, srcW, dstX, dstW;
    bool operator==(const Slice&) const = default;
};
constexpr int kBezelW = FaceLayout::kBezel.w;  // one pixel per design unit
constexpr int kBezelH = FaceLayout::kBezel.h;
std::array<Slice, 5> BezelSlices(int nDigits);

// Every glyph picture the display can use.
const std::vector<std::string>& GlyphPictures();

} // namespace Lcd
} // namespace k7q
