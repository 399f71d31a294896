/*
 * Checks the WindowRules window geometry and PC-key helpers against fixed numbers. ComputeLayout
 * takes a scale and the tape and memory panel states and returns window, face, tape and memory
 * rectangles. ScaleForRoom, FitScale and MemHeight turn an available area back into a scale or a
 * panel height that ComputeLayout then uses. IncreasedScale and OpeningScale limit a scale by the
 * fitting one. KeyIndexFor reads the bindings that Settings_Vars::InitSettings fills, and
 * PlainNumberText formats doubles.
 */
#include <gtest/gtest.h>

#include "engine/Settings_Vars.h"
#include "engine/Global_Variables.h"
#include "shell/WindowRules.h"

using namespace k7q;
using namespace k7q::WindowRules;

TEST(WindowLayout, TableAtSeveralScalesAndPanelStates) {
    // The panel rectangles are compared only when that panel is shown, so they stay empty where it
    // is hidden.
    struct Case { double s; bool tape, mem; int w, h; Rect face, tapeR, memR; };
    const Case cases[] = {
        {0.3, false, false, 720, 420, {0, 0, 720, 420}, {}, {}},
        {0.35, false, false, 840, 489, {0, 0, 840, 489}, {}, {}},  // 489.99999999999994 truncated
        {0.3, true, true, 970, 720, {0, 0, 720, 420}, {720, 0, 250, 720}, {0, 420, 720, 300}},
        {0.25, true, true, 850, 650, {0, 0, 600, 350}, {600, 0, 250, 350}, {0, 350, 850, 300}},
        {0.3, true, false, 970, 420, {0, 0, 720, 420}, {720, 0, 250, 420}, {}},
        {0.5, false, true, 1200, 1000, {0, 0, 1200, 700}, {}, {0, 700, 1200, 300}},
        {0.1, false, false, 600, 340, {0, 0, 600, 340}, {}, {}},   // the face's floor
        {1.05, false, false, 2520, 1470, {0, 0, 2520, 1470}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " tape " << c.tape << " mem " << c.mem);
        Layout l = ComputeLayout(c.s, c.tape, c.mem);
        EXPECT_EQ(l.width, c.w);
        EXPECT_EQ(l.height, c.h);
        EXPECT_EQ(l.face, c.face);
        if (c.tape) {
            EXPECT_EQ(l.tape, c.tapeR);
        }
        if (c.mem) {
            EXPECT_EQ(l.mem, c.memR);
        }
    }
}

TEST(WindowLayout, UserResizeSnapsToTheFaceShape) {
    // Width limits here: the face is 2400 units wide, so the scale is 1000/2400, and its height of
    // 1400 × 1000/2400 = 583.3 truncates to 583.
    EXPECT_DOUBLE_EQ(ScaleForRoom(1000, 1000, false, false), 1000.0 / 2400);
    EXPECT_EQ(ComputeLayout(ScaleForRoom(1000, 1000, false, false), false, false).height, 583);
    EXPECT_EQ(ScaleForRoom(1200, 700, false, false), 0.5);
    double s = ScaleForRoom(1220, 866, true, true);
    // The 250-pixel tape leaves 970 for the face; the height is then 565 plus the 300-pixel memory
    // panel, 865, within 866.
    EXPECT_EQ(s, 970.0 / 2400);
    Layout l = ComputeLayout(s, true, true);
    EXPECT_EQ(l.width, 1220);
    EXPECT_EQ(l.height, 865);
    EXPECT_EQ(ScaleForRoom(100, 100, false, false), 0.25);
    EXPECT_EQ(ScaleForRoom(9000, 9000, false, false), 1.0);
    EXPECT_EQ(ScaleForRoom(800, 200, false, true), 0.25);  // no room left below the memory panel
    EXPECT_EQ(ClampScale(0.1), 0.25);
    EXPECT_EQ(ClampScale(3), 1.0);
}

TEST(WindowLayout, TheWholeWindowFitsTheAvailableArea) {
    // 1920 x 1040 with a 30-pixel menu bar and no frame.
    EXPECT_EQ(FitScale(1920, 1040, 0, 30, false, false), 1010.0 / 1400);
    // With the tape the width limits instead: (1920 − 250)/2400 is below 1010/1400.
    EXPECT_EQ(FitScale(1920, 1040, 0, 30, true, false), 1670.0 / 2400);
    EXPECT_EQ(FitScale(1500, 1040, 0, 30, true, false), 1250.0 / 2400);
    EXPECT_EQ(FitScale(1920, 1040, 0, 30, false, true), 710.0 / 1400);
    // 1040 − 60 − 300 = 680 for the face, smaller than what the 1920 − 10 − 250 width allows.
    EXPECT_EQ(FitScale(1920, 1040, 10, 60, true, true), 680.0 / 1400);
    for (bool tape : {false, true})
        for (bool mem : {false, true}) {
            const double s = FitScale(1366, 740, 8, 52, tape, mem);
            const Layout l = ComputeLayout(s, tape, mem);
            EXPECT_LE(l.width + 8, 1366);
            EXPECT_LE(l.height + 52, 740);
        }
}

TEST(WindowLayout, OnAShortScreenTheMemoryPanelGivesWay) {
    // At 0.25 the face is 350 high, so 1040 − 60 − 350 leaves 630, capped at 300.
    EXPECT_EQ(MemHeight(0.25, 1040, 60), 300);
    EXPECT_EQ(MemHeight(0.25, 600, 50), 200);   // 1024 x 600
    EXPECT_EQ(MemHeight(0.25, 540, 50), 140);   // 1920 x 1080 at 200 %
    // 420 − 50 − 350 leaves only 20, so the minimum height applies.
    EXPECT_EQ(MemHeight(0.25, 420, 50), kMemMinHeight);
    EXPECT_EQ(MemHeight(0.3, 770, 50), 300);
    Layout both = ComputeLayout(0.25, true, true, 140);
    EXPECT_EQ(both.height, 490);
    EXPECT_EQ(both.tape, (Rect{600, 0, 250, 350}));
    EXPECT_EQ(both.mem, (Rect{0, 350, 850, 140}));
    // The tape spans the face and the shrunken panel: 420 + 200.
    EXPECT_EQ(ComputeLayout(0.3, true, true, 200).tape, (Rect{720, 0, 250, 620}));  // the tape follows it
}

TEST(WindowLayout, IncreaseStopsAtTheFitAndASavedScaleIsLimited) {
    // Each step adds 0.05 but stops at the fitting scale.
    EXPECT_EQ(IncreasedScale(0.4, 0.7), 0.4 + 0.05);
    EXPECT_EQ(IncreasedScale(0.68, 0.7), 0.7);
    EXPECT_EQ(IncreasedScale(0.7, 0.7), 0.7);
    EXPECT_EQ(IncreasedScale(0.3, 0.2), 0.3);  // a tiny screen: never shrinks
    EXPECT_EQ(OpeningScale(1.0, 0.7), 0.7);     // saved 2400 px wide on a small screen
    EXPECT_EQ(OpeningScale(0.5, 0.7), 0.5);
    // The smaller of saved and fitting scales is still raised to the 0.25 floor.
    EXPECT_EQ(OpeningScale(0.5, 0.1), 0.25);
    EXPECT_EQ(OpeningScale(7, 2), 1.0);
}

TEST(PcKeys, LookupThroughTheBindings) {
    Global_Variables g;
    Settings_Vars s(g);
    s.InitSettings();
    const auto& t = s.keyAsciiEquiv;
    EXPECT_EQ(KeyIndexFor(t, 32), kSpeakX);
    EXPECT_EQ(KeyIndexFor(t, 10), 30);  // line feed acts as Return: ENTER
    for (int c : {0, 1, 7, 11, 12, 13}) EXPECT_EQ(KeyIndexFor(t, c), 30) << c;
    EXPECT_EQ(KeyIndexFor(t, 8), 29);
    EXPECT_EQ(KeyIndexFor(t, 9), 28);
    EXPECT_EQ(KeyIndexFor(t, '7'), 7);
    EXPECT_EQ(KeyIndexFor(t, 233), kUnbound);
    EXPECT_EQ(KeyIndexFor(t, 27), kUnbound);
    EXPECT_EQ(KeyIndexFor({{97, 40}}, 97), kUnbound);  // never a key outside 0..38
}

TEST(PcKeys, PlainNumberTextReadsBackExactly) {
    EXPECT_EQ(PlainNumberText(2), "2");
    EXPECT_EQ(PlainNumberText(-0.0), "0");
    EXPECT_EQ(PlainNumberText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(PlainNumberText(-1234.5), "-1234.5");
}
