/*
 * Checks the pure layout arithmetic of the calculator face: rectangles in design units for the 39
 * keys and the fixed parts, and their conversion to pixels by a scale factor. Each coordinate is
 * multiplied by the scale and then truncated, so 1225 × 0.3 = 367.5 becomes 367. Key indices
 * follow CalcContainer's order, and a key code reaches its index through CalcContainer::IndexOf.
 */
#include <gtest/gtest.h>

#include "face/CalcContainer.h"
#include "face/FaceLayout.h"

using namespace k7q;
namespace FL = k7q::FaceLayout;

// Key 30 is the one double-height key: its 370 units are one 230-unit row pitch plus a 140-unit
// key. Any index outside 0–38 gives an empty DesignRect.
TEST(FaceLayout, KeyGridMatchesDesign) {
    struct Case { int index; DesignRect r; };
    const Case cases[] = {
        {0, {1460, 1200, 185, 140}},  {1, {1460, 970, 185, 140}},  {3, {1930, 970, 185, 140}},
        {7, {1460, 510, 185, 140}},   {9, {1930, 510, 185, 140}},  {10, {2165, 510, 185, 140}},
        {11, {50, 510, 185, 140}},    {16, {1225, 510, 185, 140}}, {17, {2165, 740, 185, 140}},
        {23, {1225, 740, 185, 140}},  {24, {2165, 970, 185, 140}}, {30, {1225, 970, 185, 370}},
        {31, {2165, 1200, 185, 140}}, {32, {50, 1200, 185, 140}},  {36, {990, 1200, 185, 140}},
        {37, {1695, 1200, 185, 140}}, {38, {1930, 1200, 185, 140}},
    };
    for (const Case& c : cases) EXPECT_EQ(FL::KeyRect(c.index), c.r) << "key " << c.index;
    EXPECT_EQ(FL::KeyRect(-1), DesignRect{});
    EXPECT_EQ(FL::KeyRect(39), DesignRect{});
}

TEST(FaceLayout, NoTwoKeysOverlap) {
    for (int a = 0; a < CalcContainer::kKeys; ++a)
        for (int b = a + 1; b < CalcContainer::kKeys; ++b) {
            const DesignRect p = FL::KeyRect(a), q = FL::KeyRect(b);
            // Edges are half-open, so two keys that only touch count as apart.
            const bool apart = p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
}

TEST(FaceLayout, DefaultScaleTruncates) {
    const double s = 0.3;
    EXPECT_EQ(FL::Scaled(FL::kBezel, s), (DesignRect{0, 0, 720, 132}));
    EXPECT_EQ(FL::Scaled(FL::kDisplay, s), (DesignRect{27, 36, 348, 48}));
    EXPECT_EQ(FL::Scaled(FL::kUndo, s), (DesignRect{27, 88, 27, 15}));
    EXPECT_EQ(FL::Scaled(FL::kKeyboard, s), (DesignRect{0, 132, 720, 288}));
    EXPECT_FLOAT_EQ(FL::LabelPixelSize(s), 12.0f);
    // Key 30 at 0.3: x 1225 → 367.5 → 367, y 970 → 291, w 185 → 55.5 → 55, h 370 → 111.
    EXPECT_EQ(FL::Scaled(FL::KeyRect(30), s), (DesignRect{367, 291, 55, 111}));
    const int columns[] = {15, 85, 156, 226, 297, 367, 438, 508, 579, 649};
    const int codes[] = {11, 12, 13, 14, 15, 16, 7, 8, 9, 10};
    for (int c = 0; c < 10; ++c) {
        const DesignRect r = FL::Scaled(FL::KeyRect(CalcContainer::IndexOf(codes[c])), s);
        EXPECT_EQ(r.x, columns[c]);
        EXPECT_EQ(r.y, 153);
        EXPECT_EQ(r.w, 55);
        EXPECT_EQ(r.h, 42);
    }
    const int rows[] = {153, 222, 291, 360};
    const int firstOfRow[] = {11, 21, 31, 41};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(FL::Scaled(FL::KeyRect(CalcContainer::IndexOf(firstOfRow[r])), s).y, rows[r]);
}

TEST(FaceLayout, OtherScales) {
    EXPECT_EQ(FL::Scaled(FL::kBezel, 0.25), (DesignRect{0, 0, 600, 110}));
    // 185 × 0.25 = 46.25 truncates to 46, and 370 × 0.25 = 92.5 truncates to 92.
    EXPECT_EQ(FL::Scaled(FL::KeyRect(0), 0.25).w, 46);
    EXPECT_EQ(FL::Scaled(FL::KeyRect(30), 0.25).h, 92);
    EXPECT_FLOAT_EQ(FL::LabelPixelSize(0.25), 10.0f);
    for (int i = 0; i < CalcContainer::kKeys; ++i) EXPECT_EQ(FL::Scaled(FL::KeyRect(i), 1.0), FL::KeyRect(i));
    // The scale is used exactly as stored.
    const double up = 0.3 + 0.05, down = 0.4 - 0.05;
    // The two sums meant to equal 0.35 differ in the last bit, so truncating the scaled MDY label
    // position falls on either side of a whole pixel.
    EXPECT_EQ(FL::Scaled(FL::kLabels[FL::MDY], up).x, 244);
    EXPECT_EQ(FL::Scaled(FL::kLabels[FL::MDY], down).x, 245);
    // The face height and the keyboard's bottom edge are truncated separately, so at this scale
    // they differ by one pixel.
    EXPECT_EQ(FL::FacePixelH(up), 489);
    const DesignRect kb = FL::Scaled(FL::kKeyboard, up);
    EXPECT_EQ(kb.y + kb.h, 490);
    // The bezel's height and the keyboard's top always meet.
    for (double s : {0.25, 0.3, 0.35, 0.4321, 0.77, 1.0, 1.35})
        EXPECT_EQ(FL::Scaled(FL::kBezel, s).h, FL::Scaled(FL::kKeyboard, s).y);
}

TEST(FaceLayout, FaceSizeAndLcdWidth) {
    EXPECT_EQ(FL::FacePixelW(0.3), 720);
    EXPECT_EQ(FL::FacePixelH(0.3), 420);
    // The values at 0.2 do not scale in proportion from those at 0.3, so this case is pinned on
    // its own.
    EXPECT_EQ(FL::FacePixelW(0.2), 600);
    EXPECT_EQ(FL::FacePixelH(0.2), 340);
    // The width grows by 30 pixels per digit at 0.3, which is 100 design units: 16 digits at scale
    // 1 give 1760, and 1760 × 0.3 = 528.
    EXPECT_EQ(FL::LcdPixelWidth(10, 0.3), 348);
    EXPECT_EQ(FL::LcdPixelWidth(16, 0.3), 528);
    EXPECT_EQ(FL::LcdPixelWidth(16, 1.0), 1760);
}
