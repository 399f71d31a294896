#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace k7q {

class Core;

// The memory panel's four lists as texts, kept between refreshes so that a
// refresh works out only what changed: each list reports the rows whose
// texts differ from the last refresh, and only those are redrawn.
class MemoryRows {
public:
    enum List { Prg, Stk, Fin, Reg };
    static constexpr int kLists = 4;
    static constexpr int kStkRows = 5, kFinRows = 5, kRegRows = 100, kPrgRows = 1000;
    static constexpr int kStkX = 3;  // the stack list's X row, drawn bold
    static int Rows(List list);
    static int Columns(List list) { return list == Reg ? 3 : 2; }
    // The stack list's row of stack entry k (0 last X, 1 X, ... 4 T).
    static int StkRow(int entry) { return kStkRows - 1 - entry; }
    // What the stack and financial lists call a row ("X", "Lst", "n",
    // "PMT"), as whatever else names those registers calls them too.
    static const char* RowName(List list, int row);
    // A storage register as the STO and RCL keys name it ("R5", "R.5"), and
    // by its row from 20 on ("register 20").
    static std::string RegisterName(int index);

    MemoryRows();

    // Brings every text in line with the engine state; Changed() then names
    // the rows that differ. Never touches the engine.
    void Refresh(Core& core);

    const std::string& Text(List list, int row, int column) const;
    const std::vector<int>& Changed(List list) const { return changed_[list]; }

private:
    struct Row {
        std::string text[3];
    };
    void Set(List list, int row, int column, std::string text);

    std::array<std::vector<Row>, kLists> rows_;
    std::array<std::vector<int>, kLists> changed_;
    std::array<std::vector<char>, kLists> marked_;

    // What the texts were made from, so unchanged inputs cost no formatting.
    std::string format_;                           // number-format settings
    std::array<double, 110> numbers_{};            // stack, financial, registers
    std::array<bool, 110> numberKnown_{};
    std::vector<std::string> codes_;               // program lines as shown
    bool alg_ = false;
    bool codesKnown_ = false;
};

} // namespace k7q
