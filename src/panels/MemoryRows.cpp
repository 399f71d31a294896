/*
 * Keeps the memory panel's four lists as cached texts and rebuilds on each Refresh only the rows
 * whose engine inputs changed. Refresh first empties the previous changed-row sets. It then
 * compares stack, financial and register values bit for bit with numbers_, and program lines with
 * codes_, formatting only what differs. Set lists a row in changed_ only when one of its texts
 * really changes, and at most once per refresh. A change of number-format settings or logic mode
 * drops the caches, so every affected row is formatted again.
 */
#include "panels/MemoryRows.h"

#include <cstring>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {
constexpr const char* kStkNames[] = {"T", "Z", "Y", "X", "Lst"};
constexpr const char* kFinNames[] = {"n", "i%", "PV", "PMT", "FV"};
// numbers_ slots: stack 0..4, financial 5..9, registers 10..109, which is why numbers_ holds 110.
constexpr int kStkBase = 0, kFinBase = 5, kRegBase = 10;  // slots in numbers_

// Bitwise so a NaN matches an unchanged NaN, and 0.0 and -0.0 count as different, which == would
// get wrong both ways.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

int MemoryRows::Rows(List list) {
    switch (list) {
        case Prg: return kPrgRows;
        case Stk: return kStkRows;
        case Fin: return kFinRows;
        case Reg: return kRegRows;
    }
    // A value outside the enum gets no rows.
    return 0;
}

// Every text starts empty, so the first Refresh marks each row it fills.
MemoryRows::MemoryRows() : codes_(kPrgRows) {
    for (int l = 0; l < kLists; ++l) {
        rows_[l].resize(static_cast<std::size_t>(Rows(List(l))));
        marked_[l].assign(rows_[l].size(), 0);
    }
    for (int r = 0; r < kStkRows; ++r) rows_[Stk][r].text[0] = kStkNames[r];
    for (int r = 0; r < kFinRows; ++r) rows_[Fin][r].text[0] = kFinNames[r];
    for (int r = 0; r < kRegRows; ++r) rows_[Reg][r].text[0] = std::to_string(r);
    rows_[Prg][0].text[0] = "Logic Mode ->";
}

const char* MemoryRows::RowName(List list, int row) {
    if (list == Stk && row >= 0 && row < kStkRows) return kStkNames[row];
    if (list == Fin && row >= 0 && row < kFinRows) return kFinNames[row];
    return "";
}

std::string MemoryRows::RegisterName(int index) {
    // For example, index 13 gives "R.3".
    if (index >= 0 && index < 10) return "R" + std::to_string(index);
    if (index >= 10 && index < 20) return "R." + std::to_string(index - 10);
    return "register " + std::to_string(index);
}

const std::string& MemoryRows::Text(List list, int row, int column) const {
    static const std::string none;
    // Out-of-range cells share one empty string instead of indexing past the rows.
    if (row < 0 || row >= Rows(list) || column < 0 || column >= Columns(list)) return none;
    return rows_[list][static_cast<std::size_t>(row)].text[column];
}

// Callers must pass a row and column within the list.
void MemoryRows::Set(List list, int row, int column, std::string text) {
    std::string& cell = rows_[list][static_cast<std::size_t>(row)].text[column];
    if (cell == text) return;
    cell = std::move(text);
    // marked_ keeps a row listed once even when several of its columns change in one refresh.
    if (!marked_[list][static_cast<std::size_t>(row)]) {
        marked_[list][static_cast<std::size_t>(row)] = 1;
        changed_[list].push_back(row);
    }
}

void MemoryRows::Refresh(Core& core) {
    for (int l = 0; l < kLists; ++l) {
        // Only the rows listed last time are reset, not the whole marked_ vector.
        for (int r : changed_[l]) marked_[l][static_cast<std::size_t>(r)] = 0;
        changed_[l].clear();
    }
    const Settings_Vars& s = core.Settings;
    const Calculator& calc = core.Calc;

    // Number texts follow the number-format settings.
    std::string format = s.fixMode + '|' + std::to_string(s.nDecs) + '|' + std::to_string(s.nDigits) + '|' + s.decSep +
                         '|' + s.thSep + '|' + (s.bDecPer ? '1' : '0');
    if (format != format_) {
        format_ = std::move(format);
        numberKnown_.fill(false);
    }
    // Skips formatting when the slot already holds these exact bits under the current format.
    auto number = [&](List list, int row, int slot, double v, const char* suffix) {
        if (numberKnown_[slot] && SameBits(numbers_[slot], v)) return;
        numbers_[slot] = v;
        numberKnown_[slot] = true;
        Set(list, row, 1, core.Methods.Display(v) + suffix);
    };

    // Stack: T, Z, Y, X, last X; X's name shows whether the next entry lifts.
    for (int r = 0; r < kStkRows; ++r) number(Stk, r, kStkBase + r, calc.Stk[4 - r], "");
    // Row r shows Stk[4 - r]: row 0 (T) is Stk[4] and row 4 (Lst) is Stk[0], as StkRow gives.
    Set(Stk, kStkX, 0, calc.bLift ? "X↑" : "X");

    const TvmBrain& fin = calc.Fin;
    const double tvm[kFinRows] = {fin.N, fin.xI, fin.PV, fin.PMT, fin.FV};
    // Row 1, i%, gets a "%" suffix.
    for (int r = 0; r < kFinRows; ++r) number(Fin, r, kFinBase + r, tvm[r], r == 1 ? "%" : "");

    for (int r = 0; r < kRegRows; ++r) {
        number(Reg, r, kRegBase + r, calc.StoReg[r], "");
        Set(Reg, r, 2, std::to_string(calc.Nj[r]));
    }

    // Program: line 000 shows the logic mode its code selects.
    Set(Prg, 0, 1, calc.PrgLst[0] == "42|26" ? "ALG" : "RPN");
    if (!codesKnown_ || alg_ != s.bALG) {  // the ENTER key's text follows the mode
        codesKnown_ = true;
        alg_ = s.bALG;
        // Appending "?" makes every cached code longer than its line, so the loop below formats
        // every line again.
        for (int j = 1; j < kPrgRows; ++j) codes_[j] = calc.PrgLst[j] + "?";  // differs from any line
    }
    for (int j = 1; j < kPrgRows; ++j) {
        const std::string& line = calc.PrgLst[j];
        if (line == codes_[j]) continue;
        codes_[j] = line;
        std::string number = prgcode::ThreeDigits(j) + ",";
        if (line.empty()) {
            Set(Prg, j, 0, "");
            Set(Prg, j, 1, std::move(number));
        } else {
            Set(Prg, j, 0, core.Calc.CodeToKeySeq(line));
            Set(Prg, j, 1, number + core.Methods.PrgmDisplay(j));
        }
    }
}

} // namespace k7q
