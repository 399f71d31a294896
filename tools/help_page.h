// The help page shipped beside the program ("Help.html"), written at build
// time from the calculator's own tables: the key legends, the spoken names
// of the functions, the default PC keys and the saved files' names. Its
// worked examples are keyed into the calculator core as the page is made,
// so every result shown is the one the calculator gives.
#pragma once

#include <string>
#include <vector>

namespace k7q {
class Core;
class KeyScript;
}  // namespace k7q

namespace help {

struct Example {
    std::string title;
    std::string text;                // what it computes, one sentence
    std::vector<std::string> steps;  // lines of key codes, keyed in order
    std::vector<std::string> shown;  // the display after each step, as the face draws it, trimmed
};

// The worked examples, their results taken from the core.
std::vector<Example> Examples();

// Keys the steps into the core one after another: the display after each.
std::vector<std::string> Keyed(k7q::Core& core, k7q::KeyScript& script, const std::vector<std::string>& steps);

// The whole page, UTF-8 HTML.
std::string Page();

}  // namespace help
