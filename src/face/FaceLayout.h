#pragma once
#include <array>

namespace k7q {

// The face's geometry. Everything is designed on a 2400 x 1400 grid of
// design units; the scale turns a design value into pixels by truncation.
struct DesignRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DesignRect&) const = default;
};

namespace FaceLayout {

constexpr int kFaceW = 2400;
constexpr int kFaceH = 1400;
constexpr int kKeyboardTop = 440;   // the keyboard pictures start here
constexpr int kMinFaceW = 600;      // the face never shrinks below this
constexpr int kMinFaceH = 340;

constexpr DesignRect kBezel{0, 0, 2400, 440};
constexpr DesignRect kDisplay{90, 120, 1160, 160};
constexpr DesignRect kUndo{90, 295, 90, 50};
constexpr DesignRect kKeyboard{0, 440, 2400, 960};
constexpr double kLabelFontSize = 40.0;

// The annunciator row under the display, left to right.
enum Annunciator { RPN, F, G, Pending, Beg, MDY, Sequence, Odd, Prgm, kAnnunciators };
constexpr std::array<DesignRect, kAnnunciators> kLabels{{
    {190, 295, 140, 50},   // RPN / ALG
    {320, 295, 70, 50},    // F
    {380, 295, 70, 50},    // G
    {460, 295, 70, 50},    // ( )
    {530, 295, 160, 50},   // BEGIN / END
    {700, 295, 160, 50},   // date format
    {860, 295, 160, 50},   // key sequence
    {1020, 295, 70, 50},   // C
    {1090, 295, 160, 50},  // PRGM
}};

// Design rectangle of face key 0..38 (ENTER spans rows 3 and 4).
DesignRect KeyRect(int index);

// Pixel value of a design value: v x s, truncated toward zero.
inline int Px(int v, double s) { return static_cast<int>(static_cast<double>(v) * s); }
inline DesignRect Scaled(const DesignRect& r, double s) { return {Px(r.x, s), Px(r.y, s), Px(r.w, s), Px(r.h, s)}; }
// Annunciator text size in pixels (not made whole).
inline float LabelPixelSize(double s) { return static_cast<float>(kLabelFontSize * s); }
// The LCD canvas widens with the digit count.
inline int LcdDesignWidth(int nDigits) { return 100 * nDigits + 160; }
inline int LcdPixelWidth(int nDigits, double s) { return Px(LcdDesignWidth(nDigits), s); }
// The face's own size in its window.
inline int FacePixelW(double s) { int w = Px(kFaceW, s); return w < kMinFaceW ? kMinFaceW : w; }
inline int FacePixelH(double s) { int h = Px(kFaceH, s); return h < kMinFaceH ? kMinFaceH : h; }

} // namespace FaceLayout
} // namespace k7q
