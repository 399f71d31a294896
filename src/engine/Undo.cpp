/*
 * Keeps a log of the values that clearing keys are about to overwrite, and replays it on the Undo
 * key. Each record is a bar-separated text: a kind (REG, STK, FIN, PRG or DEL), a slot and the
 * saved value. UndoBeginRecords starts a fresh log unless bUndo is set, so records accumulate only
 * while undo is possible. Key4310 writes back the records newer than the newest DEL, then reopens
 * that deleted entry for editing.
 */
#include <charconv>
#include <string>
#include <vector>

#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {

// Accepts only whole numbers from 0 to limit-1; index is left untouched on failure.
bool ReadIndex(const std::string& text, int limit, int& index) {
    int v = -1;
    if (!Calculator::ReadInt(text, v) || v < 0 || v >= limit) return false;
    index = v;
    return true;
}

// The name "I" maps to xI; unknown names give nullptr, so UndoSaveFin records nothing for them.
double* FinRegister(TvmBrain& fin, const std::string& name) {
    if (name == "N") return &fin.N;
    if (name == "I") return &fin.xI;
    if (name == "PV") return &fin.PV;
    if (name == "PMT") return &fin.PMT;
    if (name == "FV") return &fin.FV;
    return nullptr;
}

}  // namespace

void Calculator::UndoBeginRecords() {
    if (!bUndo) UndoStack.clear();
}

void Calculator::UndoSaveReg(int index) {
    // ExactText keeps the value readable back to the same double; the register's Nj count is saved
    // with it.
    UndoStack.push_back("REG|" + std::to_string(index) + "|" + Global_Methods::ExactText(StoReg[index]) + "|" +
                        std::to_string(Nj[index]));
}

void Calculator::UndoSaveStk(int index) {
    UndoStack.push_back("STK|" + std::to_string(index) + "|" + Global_Methods::ExactText(Stk[index]));
}

void Calculator::UndoSaveFin(const std::string& name) {
    if (const double* reg = FinRegister(Fin, name)) UndoStack.push_back("FIN|" + name + "|" + Global_Methods::ExactText(*reg));
}

void Calculator::UndoSavePrg(int line) {
    UndoStack.push_back("PRG|" + std::to_string(line) + "|" + PrgLst[line]);
}

void Calculator::UndoSaveDel() { UndoStack.push_back("DEL|" + editNum); }

void Calculator::Key4310() {
    // Outside the moment right after a clearing, the log is only looked at,
    // never written back.
    if (!bUndo) {
        EndOfEditing();
        PrintX("[ Undo ]");
        return;
    }

    // Only the records newer than the newest entry deletion are replayed.
    std::size_t from = 0;
    std::size_t del = UndoStack.size();
    // Scans from the newest record back. Example: a log of STK, DEL, REG, STK gives del=1 and
    // from=2, so only REG and STK are replayed.
    for (std::size_t i = UndoStack.size(); i-- > 0;) {
        if (UndoStack[i].rfind("DEL|", 0) == 0) {
            del = i;
            from = i + 1;
            break;
        }
    }

    // Oldest first, so each slot ends with its newest saved value.
    for (std::size_t i = from; i < UndoStack.size(); ++i) {
        const std::vector<std::string> f = prgcode::Split(UndoStack[i]);
        const std::string& kind = f[0];
        int index = 0;
        double value = 0;
        // A record that fails to parse is skipped and the rest are still replayed.
        if (kind == "REG" && f.size() == 4 && ReadIndex(f[1], kRegisterCount, index) && ReadNumber(f[2], value)) {
            int count = 0;
            if (!ReadInt(f[3], count)) continue;
            StoReg[index] = value;
            Nj[index] = count;
        } else if (kind == "STK" && f.size() >= 3 && ReadIndex(f[1], 5, index) && ReadNumber(f[2], value)) {
            Stk[index] = value;
        } else if (kind == "FIN" && f.size() >= 3 && ReadNumber(f[2], value)) {
            if (double* reg = FinRegister(Fin, f[1])) *reg = value;
        } else if (kind == "PRG" && f.size() >= 3 && ReadIndex(f[1], kProgramLines, index)) {
            // The code is everything after the second bar, bars included.
            PrgLst[index] = UndoStack[i].substr(f[0].size() + f[1].size() + 2);
        }
    }

    // With no DEL record, the undo window closes; the next UndoBeginRecords then clears the log.
    if (del == UndoStack.size()) {
        bUndo = false;
        EndOfEditing();
        PrintX("[ Undo ]");
        return;
    }

    // Drops the "DEL|" prefix and re-reads the value from the restored entry text.
    editNum = UndoStack[del].substr(4);
    Stk[1] = EntryValue(editNum);
    DisplayEdit();
    UndoStack.erase(UndoStack.begin() + static_cast<std::ptrdiff_t>(del));
    bUndo = false;
    // An older DEL record that is still in the log keeps undo open for another press; otherwise
    // the log is emptied.
    for (const std::string& r : UndoStack)
        if (r.rfind("DEL|", 0) == 0) bUndo = true;
    if (!bUndo) UndoStack.clear();
    LastFn.clear();
}

}  // namespace k7q
