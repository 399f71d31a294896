/*
 * Maps display text to LCD glyph pictures and their places, and cuts the bezel art into slices
 * that widen with the digit count. Layout splits the text into UTF-8 characters, finds each one's
 * picture through PictureOf, and moves a pen along by a cell plus its gap; a decimal point or
 * comma is drawn back into the previous gap and does not move the pen.
 */
#include "face/LcdCells.h"

namespace k7q::Lcd {

namespace {

// Only single ASCII characters have pictures; anything else gives nullptr, which PictureOf turns
// into "".
const char* CellPicture(char c) {
    static const char* const digits[] = {"d00", "d01", "d02", "d03", "d04", "d05", "d06", "d07", "d08", "d09"};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    switch (c) {
        case '-': return "dminus";
        case 'E': return "cE";
        case 'I': return "ciu";
        case 'N': return "cnu";
        case 'o': return "cod";
        case 'P': return "cP";
        case 'r': return "crd";
        case 'R': return "cru";
        case 'U': return "cuu";
        case '.': return "dpoint";
        case ',': return "dcoma";
        default: return nullptr;
    }
}

// Splits UTF-8 text into characters; a stray byte counts as one character.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length (110xxxxx two, 1110xxxx three, 11110xxx four); a length
        // running past the end, or a following byte not of the form 10xxxxxx, falls back to one
        // byte.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        if (i + len > text.size()) len = 1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) { len = 1; break; }
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

} // namespace

std::string PictureOf(const std::string& ch) {
    if (ch.size() != 1) return "";
    const char* p = CellPicture(ch[0]);
    return p ? p : "";
}

std::vector<Glyph> Layout(const std::string& text) {
    std::vector<Glyph> glyphs;
    int x = 0;
    bool first = true;
    for (const std::string& ch : Characters(text)) {
        std::string pic = PictureOf(ch);
        if (pic == "dpoint" || pic == "dcoma") {
            // A mark sits at x - kGap, inside the gap after the previous cell; first in the text
            // it lands at -20.
            glyphs.push_back({pic, x - kGap, kMarkY, kMarkW, kMarkH});
        } else {
            // A minus or a glyph-less character first in the text is the
            // sign cell, which has no gap after it.
            const bool signRule = pic.empty() || pic == "dminus";
            if (pic.empty()) pic = "cBlank";
            glyphs.push_back({pic, x, 0, kCellW, kCellH});
            // "-12" puts the sign cell at 0, then 1 at 80 and 2 at 180; "12" puts 1 at 0 and 2 at
            // 100.
            x += (signRule && first) ? kCellW : kCellW + kGap;
        }
        first = false;
    }
    return glyphs;
}

std::array<Slice, 5> BezelSlices(int n) {
    // The 20-unit strips at 130 and 1400 are stretched, the first to the picture width and the
    // second to fill the rest, so the fourth slice always ends at 1970: for n = 10 the window is
    // 1080 and the fourth slice runs from 1340, 630 wide.
    const int window = PictureWidth(n);
    return {{
        {0, 130, 0, 130},
        {130, 20, 130, window},
        {1220, 130, window + 130, 130},
        {1400, 20, window + 260, 1630 - 100 * n},
        {1970, 430, 1970, 430},
    }};
}

const std::vector<std::string>& GlyphPictures() {
    static const std::vector<std::string> all{
        "d00", "d01", "d02", "d03", "d04", "d05", "d06", "d07", "d08", "d09", "dminus",
        "cE", "ciu", "cnu", "cod", "cP", "crd", "cru", "cuu", "cBlank", "dpoint", "dcoma"};
    return all;
}

} // namespace k7q::Lcd
