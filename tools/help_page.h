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

// What the face shows after a step.
struct Shown {
    std::string display;  // as the face draws it, trimmed
    bool undo = false;    // the undo mark is lit
};

struct Example {
    std::string title;
    std::string text;                // what it computes, one sentence
    std::vector<std::string> steps;  // lines of key codes, keyed in order
    std::vector<Shown> shown;        // after each step
};

// The worked examples, their results taken from the core: keyed one after
// another into a fresh calculator, as a reader keys them down the page.
std::vector<Example> Examples();

// Keys the steps into the core one after another: what the face shows after each.
std::vector<Shown> Keyed(k7q::Core& core, k7q::KeyScript& script, const std::vector<std::string>& steps);

// The tape line of a TVM key that solved for its value, as the page quotes it.
extern const char* const kSolvedLine;

// The whole page, UTF-8 HTML.
std::string Page();

}  // namespace help
