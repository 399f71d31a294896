// The program list's code column: a stored line's key codes aligned in nine
// characters, so the codes of every line stand in the same places.
#include <string>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

std::string Global_Methods::PrgmDisplay(long long n) {
    if (n < 0 || n > 999) n = 0;
    const std::string& line = C.Calc.PrgLst[static_cast<std::size_t>(n)];
    if (line.empty()) return "";
    const std::vector<std::string> fields = prgcode::Split(line);
    if (fields.size() > 3) return "";
    std::string a, b;
    const std::string& c = fields.back();
    if (fields.size() == 3) a = fields[0];
    if (fields.size() >= 2) b = fields[fields.size() - 2];
    const std::size_t na = prgcode::CharCount(a), nb = prgcode::CharCount(b), nc = prgcode::CharCount(c);
    if (na > 2 || nb > 2 || nc > 3 || nc == 0) return "";
    const std::string r = std::string(3 - nc, ' ') + c;
    if (na == 2 && nb == 2) return a + "," + b + (nc == 1 ? " " : ",") + r;
    if (na == 0 && nb == 2) return "   " + b + " " + r;
    return "      " + r;
}

} // namespace k7q
