/*
 * Carries out the memory panel's context-menu commands on the calculator state. Run matches an
 * item from MenuItems by its first two characters, so items sharing a key act alike, as "Clear"
 * and "Clear Line" both do. Loading, saving and clipboard text are only flagged in the Outcome for
 * the caller; other commands edit the state directly, and done tells whether one was carried out.
 */
#include "panels/MemoryCommands.h"

#include <utility>

#include "engine/Core.h"

namespace k7q::MemoryCommands {

namespace {

// This is the index of the last storage register: insert drops its value off the end, and delete
// refills it with zero.
constexpr int kLast = MemoryRows::kRegRows - 1;

// The two characters an item is known by ("↑R" is more than two bytes).
std::string Key(const std::string& item) {
    // Counts characters, not bytes: each step takes one lead byte, then any UTF-8 continuation
    // bytes (10xxxxxx). "↑Roll Up" gives the four bytes of "↑R", since ↑ alone is three bytes, and
    // "÷12" gives "÷1".
    std::size_t end = 0;
    for (int chars = 0; chars < 2 && end < item.size(); ++chars) {
        ++end;
        while (end < item.size() && (static_cast<unsigned char>(item[end]) & 0xC0) == 0x80) ++end;
    }
    return item.substr(0, end);
}

// Opens register r: each register above r moves one place higher and the last one's value is lost.
// Register r then takes X (Stk[1]) with Nj set to 1.
void RegInsert(Calculator& c, int r) {
    for (int k = kLast; k > r; --k) {
        c.StoReg[k] = c.StoReg[k - 1];
        c.Nj[k] = c.Nj[k - 1];
    }
    c.StoReg[r] = c.Stk[1];
    c.Nj[r] = 1;
}

void RegDelete(Calculator& c, int r) {
    for (int k = r; k < kLast; ++k) {
        c.StoReg[k] = c.StoReg[k + 1];
        c.Nj[k] = c.Nj[k + 1];
    }
    c.StoReg[kLast] = 0;
    c.Nj[kLast] = 1;
}

void LineInsert(Calculator& c, int l) {
    for (int k = 999; k > l; --k) c.PrgLst[k] = std::move(c.PrgLst[k - 1]);
    c.PrgLst[l].clear();
}

void LineDelete(Calculator& c, int l) {
    for (int k = l; k < 999; ++k) c.PrgLst[k] = std::move(c.PrgLst[k + 1]);
    c.PrgLst[999].clear();
}

// n and i scaled the other way round: months <-> years.
void Scale12(Core& core, bool toMonths) {
    TvmBrain& f = core.Calc.Fin;
    // x12 turns years into months, so n=30 and i=6 become n=360 and i=0.5; ÷12 reverses this. Both
    // results pass through ClampRange.
    f.N = Global_Methods::ClampRange(toMonths ? f.N * 12 : f.N / 12);
    f.xI = Global_Methods::ClampRange(toMonths ? f.xI / 12 : f.xI * 12);
}

void Roll(std::array<double, 5>& s, bool up) {
    const double x = s[1], y = s[2], z = s[3], t = s[4];
    // With x=1, y=2, z=3 and t=4, rolling up gives x=4, y=1, z=2, t=3, and rolling down gives x=2,
    // y=3, z=4, t=1.
    if (up) {
        s[1] = t, s[2] = x, s[3] = y, s[4] = z;
    } else {
        s[1] = y, s[2] = z, s[3] = t, s[4] = x;
    }
}

bool ValueRow(List list, int row) {
    return list != List::Prg && row >= 0 && row < MemoryRows::Rows(list);
}

} // namespace

std::vector<std::string> MenuItems(List list, int prgLine) {
    switch (list) {
        case List::Reg:
            return {"Insert", "Delete", "-", "Copy", "Paste", "Clear", "-", "Load File...", "Save File...", "-",
                    "Reset Registers"};
        case List::Prg: {
            std::vector<std::string> items{"Load File...", "Save File...", "-"};
            if (prgLine > 0 && prgLine <= 999) items.insert(items.end(), {"Insert Line", "Delete Line", "Clear Line", "-"});
            items.push_back("Reset Program");
            return items;
        }
        case List::Fin:
            return {"Copy", "Paste", "Clear", "-", "x12", "÷12", "-", "Load File...", "Save File...", "-",
                    "Reset Financial"};
        case List::Stk:
            return {"Copy", "Paste", "Clear", "-", "↑Roll Up", "↓Roll Down", "-", "Load File...", "Save File...", "-",
                    "Reset Stack"};
    }
    return {};
}

// Returns a reference into the live state with no bounds check, so callers check the row first
// with ValueRow. Stack row 0 is Stk[4], the T of Roll, and row 3 is X. Financial rows run n, i,
// PV, PMT, FV.
double& Value(Core& core, List list, int row) {
    Calculator& c = core.Calc;
    switch (list) {
        case List::Stk: return c.Stk[static_cast<std::size_t>(4 - row)];
        case List::Fin: {
            double* fin[] = {&c.Fin.N, &c.Fin.xI, &c.Fin.PV, &c.Fin.PMT, &c.Fin.FV};
            return *fin[row];
        }
        default: return c.StoReg[static_cast<std::size_t>(row)];
    }
}

Outcome Run(Core& core, List list, int row, const std::string& item, std::optional<double> pasted) {
    Outcome out;
    Calculator& c = core.Calc;
    const std::string key = Key(item);
    if (key == "Lo") {
        out.loadFile = true;
        return out;
    }
    if (key == "Sa") {
        out.saveFile = true;
        return out;
    }
    if (list == List::Prg) {
        // The line clicked: a running program may have moved on since.
        const int l = row;
        const bool line = l > 0 && l <= 999;
        if (key == "In" && line) LineInsert(c, l);
        else if (key == "De" && line) LineDelete(c, l);
        else if (key == "Cl" && line) c.PrgLst[l].clear();
        else if (key == "Re") {
            for (auto& code : c.PrgLst) code.clear();
            c.prgLine = 0;
            c.PrgLst[0] = core.Settings.bALG ? "42|26" : "42|16";
        } else return out;
        out.done = true;
        return out;
    }
    if (!ValueRow(list, row)) return out;
    if (key == "Co") {
        // The comparison turns -0 into 0, so a negative zero is copied as a plain 0.
        out.clipboard = Global_Methods::ExactText(Value(core, list, row) == 0 ? 0.0 : Value(core, list, row));
        out.done = true;
        return out;
    }
    if (key == "Pa") {
        // Text that is no number is refused: nothing changes.
        if (!pasted) {
            core.Methods.PlaySound(-1);
            return out;
        }
        Value(core, list, row) = *pasted;
    } else if (key == "Cl") {
        Value(core, list, row) = 0;
    } else if (list == List::Reg && key == "In") {
        RegInsert(c, row);
    } else if (list == List::Reg && key == "De") {
        RegDelete(c, row);
    } else if (list == List::Reg && key == "Re") {
        c.StoReg.fill(0.0);
        c.Nj.fill(1);
    } else if (list == List::Fin && (key == "x1" || key == "÷1")) {
        Scale12(core, key == "x1");
    } else if (list == List::Fin && key == "Re") {
        c.Fin.ClearTvmData();
    } else if (list == List::Stk && (key == "↑R" || key == "↓R")) {
        Roll(c.Stk, key == "↑R");
    } else if (list == List::Stk && key == "Re") {
        c.Stk.fill(0.0);
    } else {
        return out;
    }
    out.done = true;
    return out;
}

bool ClickProgramLine(Core& core, int row) {
    Calculator& c = core.Calc;
    // Clicking the current line, or a row outside the program, changes nothing and returns false.
    if (row == c.prgLine || row < 0 || row >= MemoryRows::kPrgRows) return false;
    c.prgLine = row;
    if (c.bPrgMode) {
        c.DisplayPrg();
        core.Out.DspNumber(c.dspLine);
    }
    Close(core);
    return true;
}

void Close(Core& core) {
    core.Calc.EndOfEditing();
    core.Out.UpdateDisplay();
}

} // namespace k7q::MemoryCommands
