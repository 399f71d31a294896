// Drives the calculator core from standard input, one command a line, and
// prints a state line after each (see KeyScript).
#include <cstdio>
#include <iostream>
#include <string>

#include "dispatch/KeyScript.h"
#include "engine/Core.h"

int main() {
    k7q::ScriptOutside outside;
    k7q::Core core(outside);
    k7q::KeyScript script(core, [](const std::string& s) {
        std::fwrite(s.data(), 1, s.size(), stdout);
        std::fputc('\n', stdout);
    });
    outside.script = &script;
    script.Reset();
    std::ios::sync_with_stdio(false);
    for (std::string line; std::getline(std::cin, line);) script.Run(line);
    return 0;
}
