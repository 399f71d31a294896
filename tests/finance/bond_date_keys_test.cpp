// Dates, bonds and depreciation from the keyboard and from program lines:
// both leave the same calculator behind, on data the keys accept.
#include <string>
#include <vector>

#include "common/CoreFixture.h"
#include "engine/Core.h"

using namespace k7q;

namespace {

// One case: the program-line code, the keys that type the same operation, and the stack, financial
// registers and date format loaded before either is run.
struct KeyCase {
    const char* code;
    std::vector<int> keys;
    std::array<double, 5> stack;  // last X, X, Y, Z, T
    double n, i, pv, pmt, fv;
    const char* fDate;
};

// The two 43|16 rows differ only in date format, and the 42|21 and 42|22 rows use the bond worked
// example, so one format or result cannot pass for another.
const KeyCase kCases[] = {
    {"43|4", {43, 4}, {0, 25.122020, 7, 0, 0}, 0, 0, 0, 0, 0, "M.DY"},
    {"43|5", {43, 5}, {0, 12.252020, 7, 0, 0}, 0, 0, 0, 0, 0, "D.MY"},
    {"43|16", {43, 16}, {0, 7, 12.252020, 1, 2}, 0, 0, 0, 0, 0, "M.DY"},
    {"43|16", {43, 16}, {0, -25, 25.122020, 1, 2}, 0, 0, 0, 0, 0, "D.MY"},
    {"43|26", {43, 26}, {0, 3.312021, 2.282021, 1, 2}, 0, 0, 0, 0, 0, "M.DY"},
    {"42|21", {42, 21}, {0, 6.042018, 4.282004, 1, 2}, 0, 4.75, 0, 6.75, 0, "M.DY"},
    {"42|22", {42, 22}, {0, 6.042018, 4.282004, 1, 2}, 0, 5, 120.379565, 6.75, 0, "M.DY"},
    {"42|23", {42, 23}, {0, 2, 9, 1, 2}, 3, 0, 1000, 0, 100, "M.DY"},
    {"42|24", {42, 24}, {0, 2, 9, 1, 2}, 4, 0, 1000, 0, 100, "M.DY"},
    {"42|25", {42, 25}, {0, 2, 9, 1, 2}, 5, 200, 1000, 0, 100, "M.DY"},
};

// The defaulted == compares every field, so a differing display line, last function or error text
// fails the case as well as a differing number.
struct Outcome {
    std::array<double, 5> stack;
    std::array<double, 5> registers;
    std::string dspLine, fDate, lastFn, error;
    bool operator==(const Outcome&) const = default;
};

// Both cores pass through the same resets and loads in the same order, so any difference
// afterwards comes from keys versus program line.
void Prepare(Core& core, const KeyCase& s) {
    core.Settings.InitSettings();
    core.Calc.InitMemory();
    core.Settings.fDate = s.fDate;
    core.Calc.Stk = s.stack;
    core.Calc.Fin.N = s.n;
    core.Calc.Fin.xI = s.i;
    core.Calc.Fin.PV = s.pv;
    core.Calc.Fin.PMT = s.pmt;
    core.Calc.Fin.FV = s.fv;
    core.Calc.EndOfEditing();
}

// The error field is empty when no error is flagged, otherwise title and message joined by "|".
Outcome Seen(const Core& core) {
    const Calculator& c = core.Calc;
    const Global_Variables& G = core.Globals;
    return {c.Stk,
            {c.Fin.N, c.Fin.xI, c.Fin.PV, c.Fin.PMT, c.Fin.FV},
            c.dspLine,
            core.Settings.fDate,
            c.LastFn,
            G.bError ? G.errTitle + "|" + G.errMsg : ""};
}

// Each path gets its own Core and recorder, so neither run can see the other's state or output.
TEST(BondDateKeys, KeysAndProgramLinesAgreeOnGoodData) {
    for (const KeyCase& s : kCases) {
        SCOPED_TRACE(s.code);
        k7q::testing::CoreRecorder outKeys, outLine;
        Core byKeys(outKeys), byLine(outLine);
        Prepare(byKeys, s);
        Prepare(byLine, s);
        for (int k : s.keys) {
            byKeys.Face.kbdDown(CalcContainer::IndexOf(k));
            byKeys.Face.kbdUp(CalcContainer::IndexOf(k));
        }
        byLine.Calc.PrgLst[1] = s.code;
        byLine.Calc.prgLine = 1;
        byLine.Calc.ExecuteCommand();
        const Outcome keys = Seen(byKeys), line = Seen(byLine);
        EXPECT_EQ(keys.error, "");
        // the key did its work
        EXPECT_TRUE(keys.stack != s.stack || keys.fDate != s.fDate);
        // Only the display lines are printed on failure.
        EXPECT_TRUE(keys == line) << keys.dspLine << " / " << line.dspLine;
    }
}

}  // namespace
