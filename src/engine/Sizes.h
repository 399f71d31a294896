#pragma once

namespace k7q {

inline constexpr int kKeyCount = 39;        // keys on the face, key indexes 0..38
inline constexpr int kProgramLines = 1000;  // program lines 000..999
inline constexpr int kRegisterCount = 100;  // storage registers, cash flows, sums

}  // namespace k7q
