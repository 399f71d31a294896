// The key table: which rows still wait for their routine, that every key
// sequence ends its key action cleanly, and that a stored line runs as its
// keys do.
#include <algorithm>
#include <set>
#include <sstream>

#include "dispatch/DispatchFixture.h"
#include "dispatch/KeyTable.h"
#include "engine/LastFn.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;
using keytable::Arg;
using keytable::Row;
using keytable::Use;

namespace {

// A row's name in the lists below: its keys, then "d" for a digit argument
// or "nnn" for a line.
std::string Name(const Row& r) {
    switch (r.arg) {
        case Arg::Digit: return std::string(r.keys) + "|d";
        case Arg::Line: return std::string(r.keys) + "|nnn";
        case Arg::Entry: return "d";
        default: return r.keys;
    }
}

// Rows whose routine is not built yet. Delete a row's name here when you
// fill its row in src/dispatch/KeyTable.cpp.
const std::set<std::string> kWaitingRows = {};

std::vector<int> KeysOf(const std::string& code) {
    std::vector<int> keys;
    std::istringstream in(code);
    for (std::string field; std::getline(in, field, '|');) {
        if (field.size() == 3)  // a line number: three digit keys
            for (char c : field) keys.push_back(c - '0');
        else
            keys.push_back(std::stoi(field));
    }
    return keys;
}

// The arguments one row is tried with: every digit, and two lines.
std::vector<std::string> Args(const Row& r) {
    switch (r.arg) {
        case Arg::Digit:
        case Arg::Entry: return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        case Arg::Line: return {"000", "005"};
        default: return {""};
    }
}

std::vector<std::string> Codes(const Row& r) {
    std::vector<std::string> codes;
    for (const std::string& arg : Args(r)) codes.push_back(keytable::CodeOf(r, arg));
    return codes;
}

// What the keys or the line left: the state a person can see or reach.
struct Outcome {
    std::array<double, 5> stk;
    std::array<double, kRegisterCount> reg;
    std::string lastFn, dsp, error;
    bool edit, run;
    bool operator==(const Outcome&) const = default;
    friend void PrintTo(const Outcome& o, std::ostream* os) {
        *os << "X=" << o.stk[1] << " Y=" << o.stk[2] << " LX=" << o.stk[0] << " LastFn=" << o.lastFn << " dsp=["
            << o.dsp << "] " << o.error << (o.edit ? " edit" : "") << (o.run ? " run" : "");
    }
};

void Prepare(Core& core) {
    core.Calc.Stk = {1.5, 4, 16, 3, 2};
    for (int i = 0; i < kRegisterCount; ++i) core.Calc.StoReg[i] = i + 0.5;
    core.Calc.EndOfEditing();
}

Outcome Seen(Core& core, const std::string& boxes) {
    const Global_Variables& G = core.Globals;
    const std::string error = G.bError ? "error " + G.errTitle + "|" + G.errMsg : boxes;
    return {core.Calc.Stk, core.Calc.StoReg, core.Calc.LastFn, core.Calc.dspLine, error, core.Calc.bEdit,
            core.Calc.bPrgRun};
}

std::string Boxes(const k7q::testing::CoreRecorder& out) {
    std::string s;
    for (const auto& c : out.calls)
        if (c.rfind("error ", 0) == 0) s += c;
    return s;
}

bool PrefixPending(const std::string& lastFn) {
    return lastFn == lastfn::kF || lastFn == lastfn::kG || lastfn::IsSto(lastFn) || lastfn::IsRcl(lastFn) ||
           lastFn.rfind(lastfn::kGto, 0) == 0;
}

}  // namespace

TEST(KeyTable, WaitingRowsAreExactlyTheListed) {
    std::set<std::string> waiting;
    for (const Row& r : keytable::Rows())
        if (keytable::Waiting(r)) waiting.insert(Name(r));
    EXPECT_EQ(waiting, kWaitingRows);
}

TEST(KeyTable, EachSequenceHasOneRow) {
    std::set<std::string> seen;
    for (const Row& r : keytable::Rows()) {
        EXPECT_TRUE(seen.insert(Name(r)).second) << Name(r);
        EXPECT_TRUE(r.arg == Arg::Entry || r.routine) << Name(r);
        EXPECT_EQ(keytable::Find(r.keys, r.arg != Arg::None), &r) << Name(r);
    }
}

// Every stored sequence, built or not, ends its key action: no prefix is
// left pending, and the + after it adds X and Y.
TEST_F(DispatchTest, EverySequenceEndsItsKeyAction) {
    for (const Row& r : keytable::Rows()) {
        if (r.use != Use::Stored) continue;
        for (const std::string& code : Codes(r)) {
            SCOPED_TRACE(code);
            SetUp();
            Prepare(core);
            for (int k : KeysOf(code)) Key(k);
            EXPECT_FALSE(PrefixPending(calc.LastFn)) << calc.LastFn;
            EXPECT_EQ(calc.lblSeq, "");
            if (calc.bPrgRun || S.bALG) continue;  // a key stops a run; ALG + waits for =
            const double sum = calc.Stk[1] + calc.Stk[2];
            Key(40);
            EXPECT_EQ(calc.Stk[1], sum);
        }
    }
}

TEST_F(DispatchTest, ShiftedAndRegisterKeysLeaveThePlusItsMeaning) {
    for (const std::vector<int>& keys : std::vector<std::vector<int>>{
             {43, 21}, {42, 11}, {45, 43, 14}, {44, 1}, {44, 48, 3}, {45, 40, 12}, {43, 48}, {42, 35}}) {
        SetUp();
        Prepare(core);
        for (int k : keys) Key(k);
        const double sum = calc.Stk[1] + calc.Stk[2];
        Key(40);
        EXPECT_EQ(calc.Stk[1], sum) << keys[0] << " " << keys[1];
        EXPECT_FALSE(core.Face.down[Index(40)]);
        EXPECT_EQ(calc.LastFn, "");
    }
}

// Every sequence keyed in program mode stores its code and lists its text
// on the display line's tape line; run as a program line, it leaves the same
// calculator behind as the keys pressed in run mode.
TEST(KeyTableParity, KeysAndProgramLinesAgree) {
    int compared = 0;
    for (const Row& r : keytable::Rows()) {
        if (r.use != Use::Stored) continue;
        for (const std::string& arg : Args(r)) {
            const std::string code = keytable::CodeOf(r, arg);
            SCOPED_TRACE(code);
            k7q::testing::CoreRecorder outKeys, outLine;
            Core byKeys(outKeys), byLine(outLine);
            for (Core* c : {&byKeys, &byLine}) {
                c->Settings.InitSettings();
                c->Calc.InitMemory();
                Prepare(*c);
            }
            auto press = [](Core& c, const std::string& keys) {
                for (int k : KeysOf(keys)) {
                    c.Face.kbdDown(CalcContainer::IndexOf(k));
                    c.Face.kbdUp(CalcContainer::IndexOf(k));
                }
            };

            Calculator& line = byLine.Calc;
            line.bPrgMode = true;
            line.EndOfEditing();
            byLine.Globals.bPrint = true;
            press(byLine, code);
            EXPECT_EQ(line.PrgLst[1], code);
            EXPECT_EQ(line.prgLine, 1);
            EXPECT_EQ(line.LastFn, "");
            ASSERT_FALSE(outLine.tape.empty());
            EXPECT_EQ(outLine.tape.back(), std::make_pair(keytable::ListingText(r, arg, false), line.dspLine));
            EXPECT_EQ(line.CodeToKeySeq(code), keytable::ListingText(r, arg, false));
            if (keytable::Waiting(r)) continue;

            line.bPrgMode = false;
            byLine.Globals.bPrint = false;
            outLine.calls.clear();
            Prepare(byLine);
            line.prgLine = 1;
            line.ExecuteCommand();
            press(byKeys, code);
            EXPECT_EQ(Seen(byKeys, Boxes(outKeys)), Seen(byLine, Boxes(outLine)));
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}
