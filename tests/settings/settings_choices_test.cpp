/*
 * Checks the settings choices model on the plain settings fixture. Rows gives each popup its
 * label, tip and items. FillIndex turns the current settings into the item a popup shows, clamping
 * values out of range and writing unknown formats back as the first item. Apply writes a chosen
 * item, speaks it when speech is on and asks the face to redraw, and Defaults resets almost every
 * setting silently and redraws. The checks read the recorder's calls and spoken lists.
 */
#include <gtest/gtest.h>

#include <functional>

#include "settings/SettingsChoices.h"
#include "settings/SettingsFixture.h"

namespace k7q::testing {
namespace {

namespace SC = SettingsChoices;
using P = SC::Popup;

struct Choices : SettingsFixture {};

TEST_F(Choices, ItemsAndLabelsAreTheDialogsOwn) {
    const auto& rows = SC::Rows();
    EXPECT_EQ(rows[SC::ppClx].label, std::string("CLX Key Function "));
    EXPECT_EQ(rows[SC::ppOnKey].label, std::string("ON Key Function "));
    EXPECT_EQ(rows[SC::ppHighLight].tip, std::string("Enable \"f\" and \"g\" functions highlight"));
    // Click volume has 11 items, item 0 storing 0 and item 10 storing 100; digits run from "10" to
    // "16" and brightness items from "1".
    EXPECT_EQ(rows[SC::ppClkVol].items.size(), 11u);
    EXPECT_EQ(rows[SC::ppNdigits].items.front(), "10");
    EXPECT_EQ(rows[SC::ppNdigits].items.back(), "16");
    EXPECT_EQ(rows[SC::ppDspBrght].items.front(), "1");
    EXPECT_EQ(rows[SC::ppDspBrght].design, 8);
}

TEST_F(Choices, FillShowsEachDefaultAsDefaultsDoes) {
    const std::vector<std::pair<P, std::string>> shown{
        {SC::ppNumFormat, "FIX"}, {SC::ppNdecs, "2"},       {SC::ppDecSep, "Dot"},        {SC::ppNdigits, "10"},
        {SC::ppDates, "M.DY"},    {SC::ppClkSound, "ON"},   {SC::ppClkVol, "10"},         {SC::ppEffSound, "ON"},
        {SC::ppEffVol, "5"},      {SC::ppSpoken, "OFF"},    {SC::ppDspBrght, "9"},        {SC::ppHighLight, "ON"},
        {SC::ppInsPrgm, "Replace"}, {SC::ppExecPrgm, "Normal"}, {SC::ppClx, "Clear Display"},
        {SC::ppOnKey, "Calculator OFF"}};
    // Right after InitSettings each popup must show the item that a Defaults press shows in the
    // dialog; ASSERT stops on -1 before items is indexed.
    for (const auto& [p, text] : shown) {
        const int i = SC::FillIndex(S, p);
        ASSERT_GE(i, 0) << SC::Rows()[p].name;
        EXPECT_EQ(SC::Rows()[p].items[i], text) << SC::Rows()[p].name;
    }
    // Filling valid settings makes no face call and speaks nothing.
    EXPECT_TRUE(out.calls.empty());
    EXPECT_TRUE(out.spoken.empty());
}

TEST_F(Choices, FillOfUnusualSettings) {
    struct Case {
        const char* what;
        std::function<void(Settings_Vars&)> set;
        P popup;
        int index;
    };
    // Worked cases: volume 55 shows item 5; brightness counts from 1, so 0 has no item and 1 is
    // item 0; 16 digits is item 6, that is 16 - 10.
    const std::vector<Case> cases{
        {"volume 55 shows 5", [](auto& s) { s.iClickVol = 55; }, SC::ppClkVol, 5},
        {"effects 0", [](auto& s) { s.iEffVol = 0; }, SC::ppEffVol, 0},
        {"brightness 0 shows none", [](auto& s) { s.iDspBrth = 0; }, SC::ppDspBrght, -1},
        {"brightness 1", [](auto& s) { s.iDspBrth = 1; }, SC::ppDspBrght, 0},
        {"comma", [](auto& s) { s.decSep = ","; }, SC::ppDecSep, 1},
        {"16 digits", [](auto& s) { s.nDigits = 16; }, SC::ppNdigits, 6},
        {"ENG", [](auto& s) { s.fixMode = "ENG"; }, SC::ppNumFormat, 2},
        {"Y.MD", [](auto& s) { s.fDate = "Y.MD"; }, SC::ppDates, 2},
        {"fast", [](auto& s) { s.bFast = true; }, SC::ppExecPrgm, 1},
        {"quit", [](auto& s) { s.bOnKeyQuit = true; }, SC::ppOnKey, 1},
        {"insert", [](auto& s) { s.bPrgIns = true; }, SC::ppInsPrgm, 0},
        {"delete digit", [](auto& s) { s.bDelDigit = true; }, SC::ppClx, 0},
        // Out of range (a memory file, say): the nearest item, never past the list.
        {"decimals 12", [](auto& s) { s.nDecs = 12; }, SC::ppNdecs, 9},
        {"digits 40", [](auto& s) { s.nDigits = 40; }, SC::ppNdigits, 6},
        {"digits 3", [](auto& s) { s.nDigits = 3; }, SC::ppNdigits, 0},
        {"volume 250", [](auto& s) { s.iClickVol = 250; }, SC::ppClkVol, 10},
    };
    // InitSettings runs before each case, so only the one field differs from the defaults.
    for (const auto& c : cases) {
        S.InitSettings();
        c.set(S);
        EXPECT_EQ(SC::FillIndex(S, c.popup), c.index) << c.what;
    }
}

// An unknown fixMode and date format both show item 0 and are written back as that item, "FIX" and
// "M.DY".
TEST_F(Choices, FillPutsAnUnknownFormatRight) {
    S.fixMode = "XYZ";
    S.fDate = "d.my";
    EXPECT_EQ(SC::FillIndex(S, SC::ppNumFormat), 0);
    EXPECT_EQ(SC::FillIndex(S, SC::ppDates), 0);
    EXPECT_EQ(S.fixMode, "FIX");
    EXPECT_EQ(S.fDate, "M.DY");
    EXPECT_TRUE(out.calls.empty());  // nothing redrawn for it
}

// Each choice: what it writes, what it speaks (speech on) and what the face is asked.
TEST_F(Choices, ApplyWritesThenShows) {
    // written checks the settings after Apply; spoken is the speech expected with speech on; calls
    // are the face requests in order, with "dsp *" standing for any display line.
    struct Case {
        P popup;
        int index;
        std::function<bool(const Settings_Vars&)> written;
        std::vector<std::string> spoken;
        std::vector<std::string> calls;
    };
    // Decimal separator item 1 sets "," and thousands "."; 16 digits re-lays the bezel before
    // redrawing; volumes store ten per item; brightness item 5 is level 6; CLX refreshes the key
    // pictures, then updates.
    const std::vector<Case> cases{
        {SC::ppNumFormat, 1, [](auto& s) { return s.fixMode == "SCI"; }, {"Display format set to SCI"}, {"dsp *"}},
        {SC::ppNdecs, 4, [](auto& s) { return s.nDecs == 4; }, {"Number of decimals set to 4"}, {"dsp *"}},
        {SC::ppDecSep, 1, [](auto& s) { return s.decSep == "," && s.thSep == "."; }, {}, {"dsp *"}},
        {SC::ppDecSep, 0, [](auto& s) { return s.decSep == "." && s.thSep == ","; }, {}, {"dsp *"}},
        {SC::ppNdigits, 6, [](auto& s) { return s.nDigits == 16; }, {"Number of digits set to 16"}, {"bezel", "dsp *"}},
        {SC::ppDates, 1, [](auto& s) { return s.fDate == "D.MY"; }, {"Dates format set to D.MY"}, {"update"}},
        {SC::ppClkSound, 1, [](auto& s) { return !s.bClickSnd; }, {}, {"sound 1"}},
        {SC::ppClkVol, 0, [](auto& s) { return s.iClickVol == 0; }, {}, {"sound 1"}},
        {SC::ppClkVol, 10, [](auto& s) { return s.iClickVol == 100; }, {}, {"sound 1"}},
        {SC::ppEffSound, 0, [](auto& s) { return s.bEffSnd; }, {}, {"sound 4"}},
        {SC::ppEffVol, 3, [](auto& s) { return s.iEffVol == 30; }, {}, {"sound 4"}},
        {SC::ppSpoken, 0, [](auto& s) { return s.bSpeak; }, {"Spoken Feedback Enabled"}, {}},
        {SC::ppDspBrght, 5, [](auto& s) { return s.iDspBrth == 6; }, {}, {"bezel"}},
        {SC::ppHighLight, 1, [](auto& s) { return !s.bHilight; }, {}, {}},
        {SC::ppInsPrgm, 0, [](auto& s) { return s.bPrgIns; }, {"Program Insert line mode"}, {}},
        {SC::ppInsPrgm, 1, [](auto& s) { return !s.bPrgIns; }, {"Program Insert line mode"}, {}},
        {SC::ppExecPrgm, 1, [](auto& s) { return s.bFast; }, {"Program execution speed set to fast"}, {}},
        {SC::ppExecPrgm, 0, [](auto& s) { return !s.bFast; }, {"Program execution speed set to normal"}, {}},
        {SC::ppClx, 0, [](auto& s) { return s.bDelDigit; }, {}, {"keyimgs", "update"}},
        {SC::ppOnKey, 1, [](auto& s) { return s.bOnKeyQuit; }, {}, {}},
    };
    // Every case runs with speech on and off; SetUp reinitialises the settings and clears calls
    // but not spoken, so spoken is cleared here too.
    for (bool speak : {true, false}) {
        for (const auto& c : cases) {
            SetUp();
            out.spoken.clear();
            S.bSpeak = speak;
            SC::Apply(core, c.popup, c.index);
            const std::string name = std::string(SC::Rows()[c.popup].name) + " " + std::to_string(c.index);
            EXPECT_TRUE(c.written(S)) << name;
            // The Spoken popup speaks its message even when speech was off before, since choosing
            // item 0 turns speech on.
            if (speak || c.popup == SC::ppSpoken)
                EXPECT_EQ(out.spoken, c.spoken) << name;
            else
                EXPECT_TRUE(out.spoken.empty()) << name;
            std::vector<std::string> calls;
            // Display calls carry the drawn line, which differs from case to case, so any call
            // starting with "dsp " is compared as "dsp *".
            for (const auto& call : out.calls) calls.push_back(call.rfind("dsp ", 0) == 0 ? "dsp *" : call);
            EXPECT_EQ(calls, c.calls) << name;
        }
    }
}

// With 1234.5 in Stk[1], 4 decimals draw " 1,234.5000 ", the comma choice swaps both marks to "
// 1.234,5000 ", and 16 digits draw the line at its new length.
TEST_F(Choices, NumberChoicesRedrawTheLineUnderTheNewSettings) {
    core.Calc.Stk[1] = 1234.5;
    SC::Apply(core, SC::ppNdecs, 4);
    EXPECT_EQ(out.drawn.back().substr(0, 12), " 1,234.5000 ");
    SC::Apply(core, SC::ppDecSep, 1);
    EXPECT_EQ(out.drawn.back().substr(0, 12), " 1.234,5000 ");
    SC::Apply(core, SC::ppNdigits, 6);
    EXPECT_EQ(out.drawn.back().size(), core.Calc.dspLine.size());
    EXPECT_EQ(out.drawn.back(), core.Calc.dspLine);
}

// In program mode the redraw shows the current program step, unchanged by the new decimals.
TEST_F(Choices, InProgramModeTheLineStaysTheProgramStep) {
    core.Calc.bPrgMode = true;
    core.Calc.DisplayPrg();
    const std::string step = core.Calc.dspLine;
    SC::Apply(core, SC::ppNdecs, 5);
    EXPECT_EQ(out.drawn.back(), step);
}

TEST_F(Choices, BrightnessColourRule) {
    const Rgb expected[9] = {{116, 127, 100}, {128, 140, 110}, {140, 153, 120}, {151, 166, 130}, {163, 178, 140},
                             {174, 191, 150}, {186, 204, 160}, {198, 217, 170}, {210, 230, 180}};
    // Item i sets the colour of level i + 1, over nine levels.
    for (int item = 0; item < 9; ++item) {
        SC::Apply(core, SC::ppDspBrght, item);
        EXPECT_EQ(G.colorDsp, expected[item]) << "brightness " << item + 1;
    }
}

// Indexes outside a popup's items change nothing and call nothing; brightness item 9 would be a
// tenth level, so iDspBrth keeps its default 9.
TEST_F(Choices, AnIndexOutsideTheItemsDoesNothing) {
    for (int bad : {-1, 4, 99}) SC::Apply(core, SC::ppNumFormat, bad);
    SC::Apply(core, SC::ppDspBrght, 9);
    EXPECT_EQ(S.fixMode, "FIX");
    EXPECT_EQ(S.iDspBrth, 9);
    EXPECT_TRUE(out.calls.empty());
}

// Running Defaults twice equals running it once. Trace and the tape and memory panel flags
// survive, the key table returns to its 39 default bindings with Tab on face key 28, nothing
// sounds or speaks, and the face is refreshed.
TEST_F(Choices, DefaultsResetsSilentlyAndKeepsTraceAndPanels) {
    S.bSpeak = true;
    S.bTrace = true;
    S.nDecs = 7;
    S.nDigits = 14;
    S.bDelDigit = true;
    S.iDspBrth = 2;
    S.keyAsciiEquiv = {{107, 3}};
    G.bWinTape = true;
    G.bWinMem = true;
    SC::Defaults(core);
    SC::Defaults(core);  // twice is once
    EXPECT_EQ(S.nDecs, 2);
    EXPECT_EQ(S.nDigits, 10);
    EXPECT_FALSE(S.bSpeak);
    EXPECT_FALSE(S.bDelDigit);
    EXPECT_TRUE(S.bTrace);
    EXPECT_TRUE(G.bWinTape);
    EXPECT_TRUE(G.bWinMem);
    EXPECT_EQ(S.keyAsciiEquiv.size(), 39u);
    EXPECT_EQ(S.keyAsciiEquiv.at(9), 28);
    EXPECT_TRUE(out.spoken.empty());
    EXPECT_TRUE(out.sounds.empty());
    // The face follows at once: key pictures, colour, width and the line.
    EXPECT_TRUE(out.Saw("keyimgs"));
    EXPECT_TRUE(out.Saw("bezel"));
    EXPECT_EQ(G.colorDsp, (Rgb{210, 230, 180}));
    EXPECT_EQ(out.drawn.back(), core.Calc.dspLine);
}

}  // namespace
}  // namespace k7q::testing
