// The legends printed on the calculator's keys, in key-index order (the key
// code is in the comment): the key's own, its f function (printed above it)
// and its g function (on its front). "^" starts a superscript and "_" a
// subscript that run to the end; an empty f or g legend means no function.
// The keyboard pictures and the help page both draw on it.
#pragma once

#include <array>

#include "face/CalcContainer.h"

namespace art {

struct KeyLegend {
  const char* main;
  const char* f;
  const char* g;
};

inline constexpr std::array<KeyLegend, k7q::CalcContainer::kKeys> kKeyLegends{{
    {"0", "FIX 0", "x\u0304"},  // 0
    {"1", "FIX 1", "x\u0302,r"},  // 1
    {"2", "FIX 2", "\u0177,r"},  // 2
    {"3", "FIX 3", "n!"},  // 3
    {"4", "FIX 4", "D.MY"},  // 4
    {"5", "FIX 5", "M.DY"},  // 5
    {"6", "FIX 6", "x\u0304_w"},  // 6
    {"7", "FIX 7", "BEG"},  // 7
    {"8", "FIX 8", "END"},  // 8
    {"9", "FIX 9", "MEM"},  // 9
    {"\u00F7", "", "UNDO"},  // 10
    {"n", "AMORT", "12\u00D7"},  // 11
    {"i", "INT", "12\u00F7"},  // 12
    {"PV", "NPV", "CF_o"},  // 13
    {"PMT", "RND", "CF_j"},  // 14
    {"FV", "IRR", "N_j"},  // 15
    {"CHS", "RPN", "DATE"},  // 16
    {"\u00D7", "", "x^2"},  // 20
    {"y^x", "PRICE", "\u221Ax"},  // 21
    {"1/x", "YTM", "e^x"},  // 22
    {"%T", "SL", "LN"},  // 23
    {"\u0394%", "SOYD", "FRAC"},  // 24
    {"%", "DB", "INTG"},  // 25
    {"EEX", "ALG", "\u0394DYS"},  // 26
    {"\u2212", "\u263C\u2212", "\u2190"},  // 30
    {"R/S", "P/R", "PSE"},  // 31
    {"SST", "\u03A3", "BST"},  // 32
    {"R\u2193", "PRGM", "GTO"},  // 33
    {"x\u21C4y", "FIN", "x\u2264y"},  // 34
    {"CLx", "REG", "x=0"},  // 35
    {"ENTER", "PREFIX", ""},  // 36
    {"+", "\u263C+", "LSTx"},  // 40
    {"ON", "HELP", "SETUP"},  // 41
    {"f", "", ""},  // 42
    {"g", "", ""},  // 43
    {"STO", "", "("},  // 44
    {"RCL", "", ")"},  // 45
    {".", "SCI", "s"},  // 48
    {"\u03A3+", "", "\u03A3\u2212"},  // 49
}};

}  // namespace art
