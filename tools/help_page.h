// The help page shipped beside the program ("Help.html"), written at build
// time from the calculator's own tables: the key legends, the spoken names
// of the functions, the default PC keys and the saved files' names. Its
// worked examples are keyed into the calculator core as the page is made,
// so every result shown is the one the calculator gives.
#pragma once

#include <string>
#include <vector>

#include "dispatch/KeyScript.h"
#include "engine/Core.h"

namespace help {

// A calculator keyed as a reader keys it, from a first start.
struct Keyboard {
    k7q::ScriptOutside outside;
    k7q::Core core{outside};
    k7q::KeyScript script{core, [](const std::string&) {}};
    Keyboard() {
        outside.script = &script;
        script.Reset();
    }
    // The display as the face draws it, trimmed.
    std::string Shown() const;
};

// What the face shows after a step.
struct Shown {
    std::string display;  // as the face draws it, trimmed
    bool undo = false;    // the undo mark is lit
    std::string held;     // shown while the step's SST is held; empty for other steps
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

// Keys the steps into the core one after another: what the face shows after
// each. A step that ends with SST holds it first, as a person does to read
// the line it shows, then releases it.
std::vector<Shown> Keyed(k7q::Core& core, k7q::KeyScript& script, const std::vector<std::string>& steps);

// The tape line of a TVM key that solved for its value, as the page quotes it.
extern const char* const kSolvedLine;

// The whole page, UTF-8 HTML.
std::string Page();

}  // namespace help
