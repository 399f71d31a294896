// Texts of a stored program line: the program-mode display line and the
// bracketed key sequence shown on the tape and in the memory panel.
#include <algorithm>
#include <string>

#include "dispatch/KeyTable.h"
#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {

// Code columns of the display line after "+nnn,".
std::string CodeColumns(const std::string& line) {
    const std::vector<std::string> fields = prgcode::Split(line);
    std::string a, b, c;
    if (fields.size() == 3) {
        a = fields[0];
        b = fields[1];
        c = fields[2];
    } else if (fields.size() == 2) {
        b = fields[0];
        c = fields[1];
    } else {
        c = line;
    }
    const std::size_t na = prgcode::CharCount(a), nb = prgcode::CharCount(b), nc = prgcode::CharCount(c);
    if (na == 2 && nc == 3) return a + "," + b + "," + c;
    if (na == 2 && nc == 2) return a + "," + b + ", " + c;
    if (na == 2) return a + " " + b + " " + c;
    if (nb == 2 && nc == 2) return "  " + b + " " + c;
    if (nb == 2) return "  " + b + "  " + c;
    if (nc == 2) return "     " + c;
    return "      " + c;
}

}  // namespace

std::string Calculator::CodeToKeySeq(const std::string& code) {
    if (code.empty()) return "";
    const keytable::Decoded d = keytable::Decode(code);
    if (d.row) return keytable::ListingText(*d.row, d.arg, S.bALG);
    // A code of one or two fields, or of a known three-field family, that no
    // row covers has no text; any other shape shows as it is.
    const auto fields = std::count(code.begin(), code.end(), '|') + 1;
    return fields <= 2 || (fields == 3 && d.listed) ? "" : code;
}

void Calculator::DisplayPrg() {
    if (prgLine < 0 || prgLine > 999) prgLine = 0;
    if (prgLine == 0) {
        dspLine = "+000";
        return;
    }
    dspLine = "+" + prgcode::ThreeDigits(prgLine) + ",";
    const std::string& line = PrgLst[prgLine];
    if (line.empty()) return;
    dspLine += CodeColumns(line);
    Print(CodeToKeySeq(line), dspLine);
}

}  // namespace k7q
