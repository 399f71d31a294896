// Writes the help page, "Help.html", into the folder given.
//   helpgen OUT_DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "dispatch/HelpPage.h"
#include "help_page.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: helpgen OUT_DIR\n");
        // Exit status 2 marks wrong usage, kept apart from status 1 for a failed write.
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/" + k7q::HelpPage::kFileName;
    const std::string page = help::Page();
    // Binary mode writes the page bytes unchanged, and trunc replaces any existing file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    // Checking after close also catches a failed open and a failed final flush.
    if (!out) {
        std::fprintf(stderr, "helpgen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
