// The program interpreter: runs one stored line through the key routine
// that the same keys run from the keyboard, as the key table gives it.
#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "dispatch/KeyTable.h"
#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

// What each program line's text means, worked out once per text: a fast run
// goes through the same few lines millions of times.
struct ProgramLineCache {
    struct Line {
        std::string code;
        keytable::Decoded decoded;
        bool runnable = false, movesLine = false, handsArg = false, mayTakeLong = false, known = false;
    };
    std::array<Line, kProgramLines> lines;
};

namespace {

// The routines that set the current line themselves.
bool MovesLine(const keytable::Row& row) {
    return row.routine == &Calculator::Key4333 || row.routine == &Calculator::Key4334 ||
           row.routine == &Calculator::Key4335;
}

// The routines whose time grows with what they work on: the TVM solvers,
// AMORT's periods, the cash flows, the bond searches, the depreciation
// years. Every other line takes well under a microsecond.
bool MayTakeLong(const keytable::Row& row) {
    using C = Calculator;
    static constexpr keytable::Routine kLong[] = {
        &C::Key11,   &C::Key12,   &C::Key13,   &C::Key14,   &C::Key15,   &C::Key4211,     &C::Key4213,
        &C::Key4215, &C::Key4221, &C::Key4222, &C::Key4223, &C::Key4224, &C::Key4225, &C::Key454331};
    return std::find(std::begin(kLong), std::end(kLong), row.routine) != std::end(kLong);
}

}  // namespace

void Calculator::ExecuteCommand() {
    const int lastLine = std::min(G.maxlistsize, kProgramLines - 1);
    if (prgLine < 0 || prgLine > lastLine || PrgLst[prgLine].empty()) {
        longLine = false;
        bPrgRun = false;
        prgLine = 0;
        return;
    }
    const int line = prgLine;
    if (!lineCache) lineCache = std::make_shared<ProgramLineCache>();
    ProgramLineCache::Line& l = lineCache->lines[line];
    if (!l.known || l.code != PrgLst[line]) {
        l.code = PrgLst[line];
        l.decoded = keytable::Decode(l.code);
        l.runnable = keytable::Runnable(l.decoded);
        l.movesLine = l.runnable && MovesLine(*l.decoded.row);
        l.handsArg = l.code.find('|') != std::string::npos;
        l.mayTakeLong = l.runnable && MayTakeLong(*l.decoded.row);
        l.known = true;
    }
    const keytable::Decoded& d = l.decoded;
    longLine = l.mayTakeLong;

    if (!l.runnable) {
        // A line that runs no routine must not leave its argument behind for
        // the next GTO typed on the keyboard.
        parVal.clear();
        G.SetError("ERROR: Program line " + prgcode::ThreeDigits(line), "Can't run the program code " + l.code);
        // Within a known family the run may go on past it; anything else stays.
        if (d.listed && !(d.row && d.row->arg == keytable::Arg::Line)) ++prgLine;
        return;
    }
    const bool movesLine = l.movesLine;
    try {
        // A line with a prefix hands its last field over, as the keys did.
        if (l.handsArg) parVal = d.arg;
        keytable::Run(*this, *d.row, d.arg);
    } catch (const std::exception& e) {
        // The step is abandoned where it stands; the error flag ends the run.
        G.SetError("ERROR: Program line " + prgcode::ThreeDigits(line), e.what());
        return;
    }
    if (!movesLine) ++prgLine;
}

}  // namespace k7q
