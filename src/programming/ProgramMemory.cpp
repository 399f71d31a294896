// Program memory: storing codes in program mode and the keys that act on
// program memory at once (P/R, CLEAR PRGM, MEM, GTO . nnn).
#include "engine/Core.h"
#include "programming/ProgramCode.h"

namespace k7q {

namespace {
constexpr int kLastLine = kProgramLines - 1;

std::string LogicModeCode(const Settings_Vars& s) { return s.bALG ? "42|26" : "42|16"; }
}  // namespace

void Calculator::PrgCodeEntry(const std::string& code) {
    if (prgLine < 1) {
        PrgLst[0] = LogicModeCode(S);
        prgLine = 0;
    }
    if (prgLine >= kLastLine) {
        prgLine = kLastLine;
        G.SetError("ERROR: Program Memory Overflow", "Program Memory Full");
    } else {
        PrgLst[++prgLine] = code;
    }
    // Storing a code ends entry: the typed argument and last function are dropped, undo is off,
    // and the stack lifts on the next number.
    bEdit = false;
    bUndo = false;
    parVal.clear();
    LastFn.clear();
    bLift = true;
    DisplayPrg();
}

void Calculator::Key4231() {
    if (!bPrgMode) {
        bPrgMode = true;
        Print("[ P/R ] -> PRGM ON", "");
        DisplayPrg();
        LastFn.clear();
    } else {
        bPrgMode = false;
        EndOfEditing();
        prgLine = 0;
        PrintX("[ P/R ] -> PRGM OFF");
    }
}

void Calculator::Key4233() {
    Print("Clear [ PRGM ]", "");
    bool logged = false;
    if (bPrgMode) {
        UndoBeginRecords();
        // Each non-empty line is logged as PRG|index|code before it is cleared; outside program
        // mode nothing is cleared, and bUndo turns on only if a line was logged.
        for (int i = 0; i <= kLastLine; ++i) {
            if (PrgLst[i].empty()) continue;
            UndoStack.push_back("PRG|" + std::to_string(i) + "|" + PrgLst[i]);
            PrgLst[i].clear();
            logged = true;
        }
        PrgLst[0] = LogicModeCode(S);
    }
    prgLine = 0;
    EndOfEditing();
    LastFn.clear();
    if (logged) bUndo = true;
}

void Calculator::Key439() {
    PrintEntry();
    EndOfEditing();
    long long freeLines = 0;
    for (const auto& line : PrgLst)
        if (line.empty()) ++freeLines;
    const std::string count = prgcode::ThreeDigits(freeLines);
    dspLine = " P-" + count + " r-20";
    if (S.bSpeak) C.Out.Speak(count + " Free program lines, 20 storage registers");
    Print("[ MEM ] ", dspLine);
}

void Calculator::Key433348() {
    prgLine = prgcode::LineNumber(parVal);
    EndOfEditing();
    PrintX("[ GTO ] " + prgcode::ThreeDigits(prgLine));
}

}  // namespace k7q
