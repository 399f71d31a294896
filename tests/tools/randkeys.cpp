// Writes COUNT random key presses for keyrun, one key code a line, drawn
// evenly from all 39 keys by a fixed-seed generator, so a run is repeatable.
//   randkeys COUNT [SEED] | keyrun
#include <cstdio>
#include <cstdlib>
#include <random>

#include "face/CalcContainer.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: randkeys COUNT [SEED]\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    std::mt19937 rng(argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261212u);
    for (long i = 0; i < count; ++i)
        std::printf("%d\n", k7q::CalcContainer::Code(static_cast<int>(rng() % k7q::CalcContainer::kKeys)));
    return 0;
}
