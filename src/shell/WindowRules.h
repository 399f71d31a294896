#pragma once
#include <map>
#include <string>

namespace k7q {

// The main window's geometry and PC-key rules, apart from any window system.
namespace WindowRules {

inline constexpr int kTapeWidth = 250;
inline constexpr int kMemHeight = 300;
// The memory panel on a short screen: its headings and a row of each list.
inline constexpr int kMemMinHeight = 100;
inline constexpr double kMinScale = 0.25;
inline constexpr double kMaxScale = 1.0;

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Layout {
    int width = 0, height = 0;  // the window's content
    Rect face;
    Rect tape;                  // meaningful only while the tape panel is shown
    Rect mem;                   // meaningful only while the memory panel is shown
};

// The window, face and panel rectangles for a scale and the panel flags,
// with the memory panel memHeight high.
Layout ComputeLayout(double scale, bool tape, bool mem, int memHeight = kMemHeight);

// The memory panel's height: the whole of it where the screen has room below
// the face, else what the available height leaves beside the face and the
// window's own extraHeight (frame, menu bar), down to kMemMinHeight. The
// face keeps its smallest size; the panel gives way.
int MemHeight(double scale, int availHeight, int extraHeight);

// The scale a user's resize to a content of w x h asks for (kept in range).
double ScaleForRoom(int w, int h, bool tape, bool mem);

// The largest scale at which the whole window fits an available area of
// availWidth x availHeight: its face and shown panels, plus extraWidth x
// extraHeight of its own (frame, menu bar). Maximum Size, and the bound of
// Increase Size and of a saved scale.
double FitScale(int availWidth, int availHeight, int extraWidth, int extraHeight, bool tape, bool mem);

// Increase Size: one step of 0.05, stopping at `fit`; never shrinks.
double IncreasedScale(double scale, double fit);

// A scale read back at opening: within 0.25..1.0, and no larger than `fit`
// unless even the smallest scale is.
double OpeningScale(double saved, double fit);

// Scale a size into 0.25..1.0 (NaN becomes the smallest scale).
double ClampScale(double s);

// A PC key's character code as the key table is looked up: the control
// codes 0..7 and 10..12 stand for Return.
int LookupCode(int code);

inline constexpr int kSpeakX = -2;   // the space bar: speak X
inline constexpr int kUnbound = -1;  // no binding: the error sound

// The key index a PC character code works, or kSpeakX / kUnbound.
int KeyIndexFor(const std::map<int, int>& table, int code);

// X as plain text for the clipboard: point, no grouping, exact.
std::string PlainNumberText(double x);

} // namespace WindowRules
} // namespace k7q
