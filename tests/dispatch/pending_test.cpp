// Keys whose routines belong to subsystems not built yet do nothing at all:
// no routine runs, nothing is recorded, the pending prefix stays. Each row
// drops out by itself once its routine exists.
#include "dispatch/DispatchFixture.h"
#include "dispatch/Routines.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;
namespace r = k7q::routines;

namespace {

// One key to try: the prefix left pending before it, in LastFn's "|"-joined form, the key code,
// and the routine whose absence makes the row apply.
struct Pending {
    const char* start;  // pending prefix
    int key;
    routines::Routine routine;
};

// Rows whose routine is built are skipped by the test, so the table can keep every entry while
// routines are filled in.
const Pending kPending[] = {
    {"43", 0, r::Key430},       {"", 22, r::Key22},
    {"43", 20, r::Key4320},     {"43", 21, r::Key4321},     {"42", 21, r::Key4221},     {"42", 25, r::Key4225},
    {"43", 16, r::Key4316},     {"43", 26, r::Key4326},     {"42", 32, r::Key4232},     {"42", 34, r::Key4234},
    {"42", 35, r::Key4235},     {"43", 34, r::Key4334},     {"43", 35, r::Key4335},     {"", 49, r::Key49},
    {"43", 49, r::Key4349},     {"43", 48, r::Key4348},     {"42", 14, r::Key4214},     {"44", 5, r::Key44},
    {"45", 5, r::Key45},        {"45|43", 5, r::Key45},     {"44|10", 3, r::Key4410},   {"45|40", 3, r::Key4540},
    {"44|48", 5, r::Key4448},   {"45|48", 5, r::Key4548},   {"44", 11, r::Key4411},     {"44|48", 12, r::Key4412},
    {"45", 13, r::Key4513},     {"44|20", 14, r::Key442014}, {"45|21", 15, r::Key452115}, {"45|43", 11, r::Key454311},
    {"45|43", 31, r::Key454331}, {"44", 26, r::Key4426},    {"45", 49, r::Key4549},
};

TEST_F(DispatchTest, KeysOfUnbuiltSubsystemsDoNothing) {
    // Each row is tried in run mode and again in program mode, where PrgLst and prgLine must also
    // stay as they were.
    for (bool prg : {false, true}) {
        for (const Pending& p : kPending) {
            // A routine that converts to true is built, so its key is no longer tested here.
            if (p.routine) continue;
            SCOPED_TRACE(std::string(p.routine.name) + (prg ? " program mode" : ""));
            calc.bPrgMode = prg;
            // Distinct stack and register values make any change by a routine or by the dispatcher
            // visible.
            calc.Stk = {5, 1, 2, 3, 4};
            calc.StoReg[5] = 7;
            calc.LastFn = p.start;
            calc.parVal.clear();
            // These snapshots are taken before the key so the program, the current line and the
            // display colour can be compared after it.
            const auto program = calc.PrgLst;
            const int line = calc.prgLine;
            const Rgb colour = G.colorDsp;
            Key(p.key);
            EXPECT_EQ(calc.Stk, (std::array<double, 5>{5, 1, 2, 3, 4}));
            EXPECT_EQ(calc.StoReg[5], 7);
            EXPECT_EQ(calc.LastFn, p.start);
            EXPECT_EQ(calc.parVal, "");
            EXPECT_EQ(calc.PrgLst, program);
            EXPECT_EQ(calc.prgLine, line);
            EXPECT_EQ(G.colorDsp, colour);
            EXPECT_FALSE(G.bError);
        }
    }
}

// A declared routine converts to true and reports its own name.
TEST(Routines, FoundByNameOnceDeclared) {
    EXPECT_TRUE(r::Key36);
    EXPECT_EQ(std::string(r::Key36.name), "Key36");
    EXPECT_TRUE(r::Key4310);
    EXPECT_TRUE(r::Key433348);
}

}  // namespace
