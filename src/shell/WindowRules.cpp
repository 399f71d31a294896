/*
 * Pure window geometry and key rules, with no window system. Layouts and scales come from the
 * face's pixel size plus fixed panel sizes; ClampScale keeps every scale derived here within
 * 0.25..1.0, except FitScale, which is left unclamped. Character codes map to key indices through
 * a caller's table.
 */
#include "shell/WindowRules.h"

#include <algorithm>
#include <cmath>

#include "engine/Global_Methods.h"
#include "engine/Sizes.h"
#include "face/FaceLayout.h"

namespace k7q::WindowRules {

Layout ComputeLayout(double s, bool tape, bool mem, int memHeight) {
    Layout l;
    int cw = FaceLayout::FacePixelW(s);
    int ch = FaceLayout::FacePixelH(s);
    l.face = {0, 0, cw, ch};
    l.width = tape ? cw + kTapeWidth : cw;
    l.height = mem ? ch + memHeight : ch;
    // The corner below the tape and right of the face goes to the tape when the face is wider than
    // 600, else to the memory panel: with cw 500, tape and memory, the tape is ch high and the
    // memory panel 750 wide.
    if (tape) l.tape = {cw, 0, kTapeWidth, (mem && cw > 600) ? ch + memHeight : ch};
    if (mem) l.mem = {0, ch, (tape && cw <= 600) ? cw + kTapeWidth : cw, memHeight};
    return l;
}

int MemHeight(double s, int availHeight, int extraHeight) {
    const int room = availHeight - extraHeight - FaceLayout::FacePixelH(s);
    // A negative room (a screen shorter than the face) still yields kMemMinHeight.
    return std::clamp(room, kMemMinHeight, kMemHeight);
}

double ClampScale(double s) {
    if (std::isnan(s)) return kMinScale;
    return std::min(std::max(kMinScale, s), kMaxScale);
}

double ScaleForRoom(int W, int H, bool tape, bool mem) {
    double w = tape ? W - kTapeWidth : W;
    double h = mem ? H - kMemHeight : H;
    if (h <= 0) return kMinScale;
    // 12/7 is 2400/1400: w 1200, h 1400 is narrower than that, so width governs and s = 0.5.
    double s = (w / h < 12.0 / 7.0) ? w / 2400 : h / 1400;
    return ClampScale(s);
}

double FitScale(int availWidth, int availHeight, int extraWidth, int extraHeight, bool tape, bool mem) {
    const double w = availWidth - extraWidth - (tape ? kTapeWidth : 0);
    const double h = availHeight - extraHeight - (mem ? kMemHeight : 0);
    return std::min(w / FaceLayout::kFaceW, h / FaceLayout::kFaceH);
}

double IncreasedScale(double scale, double fit) { return std::max(scale, std::min(scale + 0.05, fit)); }

double OpeningScale(double saved, double fit) { return std::max(kMinScale, std::min(ClampScale(saved), fit)); }

int LookupCode(int code) { return ((code >= 0 && code <= 7) || (code >= 10 && code <= 12)) ? 13 : code; }

int KeyIndexFor(const std::map<int, int>& table, int code) {
    // The space bar is checked before the table, so any entry for code 32 is never reached.
    if (code == 32) return kSpeakX;
    auto it = table.find(LookupCode(code));
    if (it == table.end() || it->second < 0 || it->second >= kKeyCount) return kUnbound;
    return it->second;
}

std::string PlainNumberText(double x) {
    // -0.0 compares equal to 0, so it is replaced by +0.0.
    return Global_Methods::ExactText(x == 0 ? 0.0 : x);  // no "-0" on the clipboard
}

} // namespace k7q::WindowRules
