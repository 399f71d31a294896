#pragma once
#include <string>

namespace k7q::lastfn {

// Texts of Calculator::LastFn: the pending prefixes the key press works
// with, and the markers routines leave for the next key. Their texts are
// also what files and tapes hold, so they never change.

// Pending prefixes.
inline constexpr char kF[] = "42";
inline constexpr char kG[] = "43";
inline constexpr char kSto[] = "44";
inline constexpr char kRcl[] = "45";
inline constexpr char kStoDot[] = "44|48";   // STO . (R.0 to R.9)
inline constexpr char kRclDot[] = "45|48";   // RCL .
inline constexpr char kRclG[] = "45|43";     // RCL g
inline constexpr char kGto[] = "43|33";      // GTO, three digits to come
inline constexpr char kGtoDot[] = "43|33|48";  // GTO ., three digits to come

// Markers left by routines.
inline constexpr char kSst[] = "SST";    // a single step waits for the key release
inline constexpr char kTvm[] = "TVM";    // the next n..FV solves for its register
inline constexpr char kSigma[] = "49";   // the last key was Σ+
inline constexpr char kPoint[] = "48";   // a decimal point started a number
inline constexpr char kClx[] = "35";     // the last key was CLx
inline constexpr char kEnter[] = "36";   // the last key was ENTER
inline constexpr char kClearSigma[] = "42|32";
inline constexpr char kClearFin[] = "42|34";
inline constexpr char kClearReg[] = "42|35";

// Any STO state ("44", "44|10", "44|48" ...) and any RCL state ("45|43" too).
inline bool IsSto(const std::string& s) { return s.compare(0, 2, kSto) == 0; }
inline bool IsRcl(const std::string& s) { return s.compare(0, 2, kRcl) == 0; }
inline bool IsRclG(const std::string& s) { return s.compare(0, 5, kRclG) == 0; }

}  // namespace k7q::lastfn
