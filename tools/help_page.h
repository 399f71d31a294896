// The help page shipped beside the program ("Help.html"), written at build
// time from the calculator's own tables: the key legends, the spoken names
// of the functions, the default PC keys and the saved files' names. Its
// worked examples are keyed into the calculator core as the page is made,
// so every result shown is the one the calculator gives.
#pragma once

#include <string>
#include <vector>

namespace help {

struct Example {
    std::string title;
    std::string text;                // what it computes, one sentence
    std::vector<std::string> steps;  // lines of key codes, keyed in order
    std::string shown;               // the display afterwards, trimmed
};

// The worked examples, their results taken from the core.
std::vector<Example> Examples();

// The whole page, UTF-8 HTML.
std::string Page();

}  // namespace help
