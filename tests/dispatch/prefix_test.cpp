/*
 * Tests the dispatcher's own handling of key presses and releases. It covers the pending prefix in
 * LastFn and its label in lblSeq, digits typed after GTO, and what happens while the calculator is
 * off or a program runs. It also covers the sounds, redraws and temporary displays tied to press
 * and release, the f and g actions on ON and on the brightness keys, and spoken key names. Most
 * tests press keys through DispatchTest and then read the calculator, the globals and settings, or
 * the recorder's calls and spoken texts. A prefix is kept as key codes joined by "|", such as
 * "44|10" for STO then ÷.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dispatch/DispatchFixture.h"
#include "dispatch/HelpPage.h"
#include "dispatch/SpokenNames.h"

using namespace k7q;
using k7q::dispatch_testing::DispatchTest;

namespace {

// One key press, with the LastFn and lblSeq that must hold once it has been pressed and released.
struct Step {
    int key;
    const char* lastFn;  // after the press and its release
    const char* seq;
};
// A named run of steps that begins from a given pending prefix.
struct Sequence {
    const char* name;
    const char* start;  // pending prefix before the first key
    std::vector<Step> steps;
};

// Transitions the dispatcher makes itself (no engine routine decides them).
const std::vector<Sequence> kSequences = {
    {"sto operators replace each other", "",
     {{44, "44", "STO_"}, {10, "44|10", "STO÷_"}, {20, "44|20", "STOx_"}, {21, "44|21", "STO^_"},
      {30, "44|30", "STO-_"}, {40, "44|40", "STO+_"}}},
    {"rcl operators", "",
     {{45, "45", "RCL_"}, {10, "45|10", "RCL÷_"}, {20, "45|20", "RCLx_"}, {21, "45|21", "RCL^_"},
      {30, "45|30", "RCL-_"}, {40, "45|40", "RCL+_"}}},
    {"sto point then operator", "", {{44, "44", "STO_"}, {48, "44|48", "STO 1_"}, {40, "44|40", "STO+_"}}},
    {"rcl point, then sto replaces it", "", {{45, "45", "RCL_"}, {48, "45|48", "RCL 1_"}, {44, "44", "STO_"}}},
    {"rcl g then operator", "45|43", {{40, "45|40", "RCL+_"}}},
    {"gto digits", "43", {{33, "43|33", "GTO___"}, {0, "43|33", "GTO 0__"}, {1, "43|33", "GTO 01_"}}},
    {"gto point digits", "43", {{33, "43|33", "GTO___"}, {48, "43|33|48", "GTO.___"}, {0, "43|33|48", "GTO .0__"},
                                {7, "43|33|48", "GTO .07_"}}},
    {"gto operator is not a register state", "43|33", {{44, "44", "STO_"}}},
    {"g STO in RPN is a plain STO", "43", {{44, "44", "STO_"}}},
    {"g RCL in RPN is a plain RCL", "43", {{45, "45", "RCL_"}}},
    {"f minus uses up f", "42", {{30, "", ""}}},
    {"f plus uses up f", "42", {{40, "", ""}}},
    {"g minus deletes and leaves no prefix", "43", {{30, "", ""}}},
    {"sst is consumed by its release", "", {{32, "", ""}}},
};

// The sequences run one after another in a single fixture with no SetUp between them, so each sets
// its own start prefix and clears parVal to drop GTO digits left by the one before.
TEST_F(DispatchTest, PrefixStateAfterEachKey) {
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.name);
        calc.LastFn = s.start;
        calc.parVal.clear();
        for (const Step& st : s.steps) {
            Key(st.key);
            SCOPED_TRACE("key " + std::to_string(st.key));
            EXPECT_EQ(calc.LastFn, st.lastFn);
            EXPECT_EQ(calc.lblSeq, st.seq);
        }
    }
}

// After g GTO 1, STO interrupts. Returning to g GTO and typing 2 shows "GTO 12_", so the kept 1
// leads the new digit.
TEST_F(DispatchTest, GtoDigitsSurviveAnInterruptingPrefix) {
    calc.LastFn = "43";
    Keys({33, 1});
    EXPECT_EQ(calc.parVal, "1");
    Key(44);  // STO interrupts; the digit stays
    EXPECT_EQ(calc.parVal, "1");
    calc.LastFn = "43";
    Key(33);
    EXPECT_EQ(calc.lblSeq, "GTO___");
    Key(2);
    EXPECT_EQ(calc.lblSeq, "GTO 12_");
    Key(48);  // the point keeps the digits typed so far
    EXPECT_EQ(calc.LastFn, "43|33|48");
    EXPECT_EQ(calc.parVal, "12");
}

// While the calculator is off, a key leaves a pending STO in LastFn, but the key still clears its
// label in lblSeq.
TEST_F(DispatchTest, RegisterStatesSurviveKeysWhileOff) {
    calc.LastFn = "44";
    calc.lblSeq = "STO_";
    G.bOFF = true;
    Key(5);
    EXPECT_EQ(calc.LastFn, "44");
    EXPECT_EQ(calc.lblSeq, "");
}

// A press during a program run only stops the run. Nothing is recorded, the key is not drawn as
// down, the f prefix stays, and ON does not switch the calculator off.
TEST_F(DispatchTest, RunningProgramOnlyStops) {
    calc.bPrgRun = true;
    calc.LastFn = "42";
    Down(41);
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_TRUE(out.calls.empty());
    EXPECT_FALSE(core.Face.down[Index(41)]);
    EXPECT_EQ(calc.LastFn, "42");
    EXPECT_FALSE(G.bOFF);
}

// Out-of-range face indices, including 39, large values and negative ones, must cause no call at
// all.
TEST_F(DispatchTest, IndexOutsideTheKeysIsIgnored) {
    for (int index : {-1, 39, 1000, -1000000}) {
        core.Face.kbdDown(index);
        core.Face.kbdUp(index);
    }
    EXPECT_TRUE(out.calls.empty());
}

// A press plays sound 0, then draws the key and clears lblSeq. A release draws the key again and
// then asks for an update.
TEST_F(DispatchTest, PressClicksDrawsAndReleaseRefreshes) {
    calc.lblSeq = "STO_";
    Down(34);
    EXPECT_EQ(out.calls.at(0), "sound 0");
    EXPECT_EQ(out.calls.at(1), "key " + std::to_string(Index(34)));
    EXPECT_TRUE(core.Face.down[Index(34)]);
    EXPECT_EQ(calc.lblSeq, "");
    out.calls.clear();
    Up(34);
    EXPECT_FALSE(core.Face.down[Index(34)]);
    EXPECT_EQ(out.calls, (std::vector<std::string>{"key " + std::to_string(Index(34)), "update"}));
}

// An error set between press and release is shown by the release, which also clears bError.
TEST_F(DispatchTest, ReleaseShowsAPendingError) {
    Down(34);
    G.SetError("ERROR: Test", "Detail");
    Up(34);
    EXPECT_TRUE(out.Saw("error ERROR: Test|Detail"));
    EXPECT_FALSE(G.bError);
}

// Once the calculator is off, pressing any key but ON only clicks, and the key is not drawn as
// down. With speech on, ON speaks "ON" and turns the menus back on.
TEST_F(DispatchTest, OffStateIgnoresAllButOn) {
    Key(41);
    EXPECT_TRUE(G.bOFF);
    EXPECT_TRUE(out.Saw("menus off"));
    out.calls.clear();
    Down(5);
    EXPECT_EQ(out.calls, std::vector<std::string>{"sound 0"});
    EXPECT_FALSE(core.Face.down[Index(5)]);
    S.bSpeak = true;
    Key(41);
    EXPECT_FALSE(G.bOFF);
    EXPECT_TRUE(out.Saw("menus on"));
    EXPECT_EQ(out.spoken, std::vector<std::string>{"ON"});
}

// With bOnKeyQuit set, ON asks to quit even while the calculator is off, and the off state is
// kept.
TEST_F(DispatchTest, OnQuitsWhenSetAlsoWhileOff) {
    S.bOnKeyQuit = true;
    G.bOFF = true;
    Down(41);
    EXPECT_TRUE(out.Saw("quit"));
    EXPECT_TRUE(G.bOFF);
}

// f ON opens the placed page's file address and g ON opens the settings; neither switches the
// calculator off.
TEST_F(DispatchTest, FOnOpensHelpAndGOnTheSettings) {
    // A help page to open, as the shell places it beside the program.
    const auto page = std::filesystem::temp_directory_path() / ("corvane help " + std::to_string(::getpid()) + ".html");
    std::ofstream(page) << "<html></html>";
    HelpPage::Place(G, page.string());
    calc.LastFn = "42";
    Down(41);
    // The page is needed only while the key is handled, so it is removed before the checks.
    std::filesystem::remove(page);
    // Place stores the page's file address in appWebHelp, and that value is what the url call
    // carries.
    EXPECT_EQ(G.appWebHelp, HelpPage::FileUrl(page.string()));
    EXPECT_TRUE(out.Saw("url " + G.appWebHelp));
    EXPECT_FALSE(core.Face.down[Index(41)]);
    EXPECT_TRUE(out.Saw("update"));
    EXPECT_FALSE(G.bOFF);
    Up(41);
    calc.LastFn = "43";
    Down(41);
    EXPECT_TRUE(out.Saw("settings"));
    EXPECT_FALSE(G.bOFF);
}

// Each row starts from a brightness level, presses f with minus (30) or plus (40), and expects the
// new level and display colour. Levels stop at 0 and 9: minus at 0 stays 0, and plus at 9 stays 9.
TEST_F(DispatchTest, BrightnessStepsAndLimits) {
    struct Row {
        int from, key, to;
        Rgb colour;
    };
    const Row rows[] = {{9, 30, 8, {198, 217, 170}}, {0, 30, 0, {105, 115, 90}}, {9, 40, 9, {210, 230, 180}},
                        {5, 40, 6, {174, 191, 150}}, {1, 30, 0, {105, 115, 90}}};
    // In program mode the brightness keys still act, and they store nothing, since PrgLst must
    // stay unchanged.
    for (bool prg : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(r.from) + " key " + std::to_string(r.key));
            calc.bPrgMode = prg;
            S.iDspBrth = r.from;
            calc.LastFn = "42";
            out.calls.clear();
            const auto before = calc.PrgLst;
            Key(r.key);
            EXPECT_EQ(S.iDspBrth, r.to);
            EXPECT_EQ(G.colorDsp, r.colour);
            EXPECT_TRUE(out.Saw("bezel"));
            EXPECT_EQ(calc.LastFn, "");
            EXPECT_EQ(calc.PrgLst, before);
        }
    }
}

// A temporary display starts on press and ends on release. The press sets buUpEvent and shows the
// display line; the release clears buUpEvent and plays sound 1. Only f with 36 in program mode
// shows none.
TEST_F(DispatchTest, TemporaryDisplays) {
    struct Row {
        const char* start;
        bool prg;
        int key;
        bool temporary;
    };
    const Row rows[] = {{"", false, 32, true}, {"", true, 32, true},   {"43", false, 32, true},
                        {"43", true, 9, true}, {"42", false, 36, true}, {"42", true, 36, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.start) + " " + std::to_string(r.key) + (r.prg ? " prg" : ""));
        calc.bPrgMode = r.prg;
        calc.LastFn = r.start;
        calc.dspLine = " 12.00";
        out.calls.clear();
        Down(r.key);
        EXPECT_EQ(G.buUpEvent, r.temporary);
        EXPECT_EQ(out.Saw("dsp " + calc.dspLine), r.temporary);
        out.calls.clear();
        Up(r.key);
        EXPECT_FALSE(G.buUpEvent);
        EXPECT_EQ(out.Saw("sound 1"), r.temporary);
        if (r.key == 32 && !*r.start) {
            EXPECT_EQ(calc.LastFn, "");
        }
    }
}

// SST only sets LastFn to "SST" on press and acts on release. In program mode the release moves
// prgLine from 5 to 6, and LastFn is cleared.
TEST_F(DispatchTest, SstWaitsForTheRelease) {
    Down(32);
    EXPECT_EQ(calc.LastFn, "SST");
    Up(32);
    EXPECT_EQ(calc.LastFn, "");

    calc.bPrgMode = true;
    calc.PrgLst[5] = "36";
    calc.prgLine = 5;
    Down(32);
    EXPECT_EQ(calc.prgLine, 5);
    Up(32);
    EXPECT_EQ(calc.prgLine, 6);
    EXPECT_EQ(calc.LastFn, "");
}

// Speech maps a key, its pending prefix, program mode, and the delete-digit and ALG settings to a
// text. As the rows for 31, 35 and 36 show, one key speaks differently as these change.
TEST(SpokenNames, Texts) {
    Global_Variables g;
    struct Row {
        const char* lastFn;
        int key;
        bool prg, delDigit, alg;
        const char* text;
    };
    const Row rows[] = {
        {"", 0, false, false, false, "0"},
        {"42", 4, false, false, false, "Set Fix format to 4 decimals"},
        {"43", 6, false, false, false, "Weigthed mean"},
        {"43", 9, false, false, false, "Memory."},
        {"44", 26, false, false, false, "Odd Periods toggle"},
        {"44|10", 26, false, false, false, "Exponent"},
        {"45|43", 31, false, false, false, "Internal rate of return seed"},
        {"", 31, true, false, false, "Program Stop"},
        {"", 31, false, false, false, "Program Run"},
        {"42", 31, false, false, false, "Program mode"},
        {"", 35, false, true, false, "Delete digit"},
        {"", 35, true, true, false, "Clear display"},
        {"43", 30, false, true, false, "Clear Display"},
        {"43", 30, false, false, false, "Delete last digit"},
        {"", 36, false, false, true, "Equal"},
        {"43", 36, false, false, false, "Enter"},
        {"42", 36, false, false, false, "PREFIX"},
        {"43", 44, false, false, true, "Open parenthesis"},
        {"43", 45, false, false, true, "Close parenthesis"},
        {"43", 44, false, false, false, "Store"},
        {"44", 11, false, false, false, "Number of periods"},
        {"43|33", 5, false, false, false, "5"},
        {"45|43", 5, false, false, false, "5"},
        {"42", 40, false, false, false, "Increase display brightness"},
        {"42", 41, false, false, false, "Show Help view"},
        {"43", 41, false, false, false, "Show The Calculator's settings"},
        {"43", 42, false, false, false, "F functions"},
        {"42", 48, false, false, false, "Set Scientific format"},
        {"43", 49, false, false, false, "Sum minus"},
        {"TVM", 13, false, false, false, "Present Value"},
    };
    for (const Row& r : rows) {
        // A new Settings_Vars is built for each row on one shared Global_Variables, and only the
        // two flags under test are set on it.
        Settings_Vars s(g);
        s.bDelDigit = r.delDigit;
        s.bALG = r.alg;
        EXPECT_EQ(Speech(r.key, r.lastFn, s, r.prg), r.text) << r.lastFn << " " << r.key;
    }
}

// With speech on, each key speaks its name before it acts. The two P/R rows hear ON and then OFF
// because program mode carries over from one row to the next.
TEST_F(DispatchTest, SpeaksBeforeActingAndPrMode) {
    struct Row {
        std::vector<int> keys;
        std::vector<std::string> spoken;
    };
    const Row rows[] = {
        {{43, 33}, {"G functions", "Go to"}},
        {{42, 31}, {"F functions", "Program mode", "ON"}},  // P/R: a second text after it acts
        {{42, 31}, {"F functions", "Program mode", "OFF"}},
        {{41, 5, 41}, {"OFF", "ON"}},  // a key the off state ignores says nothing
    };
    S.bSpeak = true;
    for (const Row& r : rows) {
        out.spoken.clear();
        for (int k : r.keys) Key(k);
        EXPECT_EQ(out.spoken, r.spoken) << r.keys.front();
    }
    // With speech off, no key speaks, P/R included.
    out.spoken.clear();
    S.bSpeak = false;
    Keys({5, 42, 31});
    EXPECT_TRUE(out.spoken.empty());
}

}  // namespace
