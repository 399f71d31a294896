/*
 * Tests FaceState, which reduces a Core's state to a plain FaceView value saying what the face
 * should show, along with helper choices for key sheets, key looks and sounds. It also tests
 * DisplayMenu's locale-free number parsing. Each FaceView is computed fresh from the core, so a
 * test changes core fields and then reads a new view. The paste tests check that
 * Global_Methods::ExactText gives text that parses back to the identical double.
 */
#include <gtest/gtest.h>

#include "engine/Core.h"
#include "face/DisplayMenu.h"
#include "face/FaceView.h"

using namespace k7q;

namespace {
// out is declared before core because core is built with a reference to it, and members initialise
// in declaration order. SetUp loads the default settings so every test starts from the same state.
struct FaceViewTest : ::testing::Test {
    Outside out;
    Core core{out};
    void SetUp() override { core.Settings.InitSettings(); }
    FaceView View() { return FaceState::Compute(core); }
};
} // namespace

TEST_F(FaceViewTest, StartState) {
    const FaceView v = View();
    EXPECT_TRUE(v.on);
    EXPECT_TRUE(v.lcd);
    EXPECT_TRUE(v.steady);
    EXPECT_EQ(v.colour, (Rgb{210, 230, 180}));
    EXPECT_EQ(v.rpn, "RPN");
    EXPECT_EQ(v.beg, "END");
    EXPECT_EQ(v.mdy, "M.DY");
    EXPECT_EQ(v.sequence, "");
    EXPECT_FALSE(v.f || v.g || v.undo || v.pending || v.odd || v.prgm || v.fOverlay);
    EXPECT_TRUE(v.renderLine);
}

// Only a last function of exactly "42" lights f, and only exactly "43" lights g; longer sequences
// that contain them light neither. The f overlay follows f unless bHilight is off.
TEST_F(FaceViewTest, PrefixesLightOnlyExactMatches) {
    struct Case { std::string lastFn; bool f, g; };
    for (const Case& c : {Case{"42", true, false}, Case{"43", false, true}, Case{"45|43", false, false},
                          Case{"42|32", false, false}, Case{"43|33", false, false}, Case{"", false, false}}) {
        core.Calc.LastFn = c.lastFn;
        const FaceView v = View();
        EXPECT_EQ(v.f, c.f) << c.lastFn;
        EXPECT_EQ(v.g, c.g) << c.lastFn;
        EXPECT_EQ(v.fOverlay, c.f) << c.lastFn;
    }
    core.Calc.LastFn = "42";
    core.Settings.bHilight = false;
    EXPECT_TRUE(View().f);
    EXPECT_FALSE(View().fOverlay);
}

TEST_F(FaceViewTest, AnnunciatorsFollowState) {
    core.Settings.bALG = true;
    core.Settings.fDate = "D.MY";
    core.Settings.iDspBrth = 5;
    core.Calc.Fin.Begin = true;
    core.Calc.Fin.Odd = true;
    core.Calc.bPending = true;
    core.Calc.bUndo = true;
    core.Calc.bPrgMode = true;
    core.Calc.lblSeq = "STO÷_";
    FaceView v = View();
    EXPECT_EQ(v.rpn, "ALG");
    EXPECT_EQ(v.beg, "BEGIN");
    EXPECT_EQ(v.mdy, "D.MY");
    EXPECT_EQ(v.sequence, "STO÷_");
    EXPECT_TRUE(v.odd && v.pending && v.undo && v.prgm);
    // The expected colours fit a linear step, truncated, from half the full colour at brightness 0
    // up to the full colour at 9. At brightness 5 the red is 105 + 105·5/9 ≈ 163.3, which
    // truncates to 163.
    EXPECT_EQ(v.colour, (Rgb{163, 178, 140}));
    core.Calc.bPrgRun = true;
    // A running program stops the display line from being rendered.
    EXPECT_FALSE(View().renderLine);
    core.Face.dspVisible = false;  // the dark phase of a running display's blink
    EXPECT_FALSE(View().lcd);
    EXPECT_TRUE(View().steady);
    // Off hides everything and dims the display, whatever the brightness.
    core.Globals.bOFF = true;
    v = View();
    // Off clears every flag, even though the core state that set them is unchanged.
    EXPECT_FALSE(v.on || v.lcd || v.steady || v.undo || v.odd || v.pending || v.prgm || v.f || v.g || v.fOverlay);
    EXPECT_EQ(v.colour, (Rgb{105, 115, 90}));
    core.Globals.bOFF = false;
    core.Settings.iDspBrth = 9;
    EXPECT_EQ(View().colour, (Rgb{210, 230, 180}));
    core.Settings.iDspBrth = 0;
    EXPECT_EQ(View().colour, (Rgb{105, 115, 90}));
}

// SheetsFor takes a key code and the delete-digit setting, and gives the normal sheet and the
// prefix sheet. Key 42 always takes the F sheet as its prefix sheet. With delete-digit on, codes
// 35 and 30 switch to the D pair.
TEST_F(FaceViewTest, KeySheetsAndLooks) {
    using FaceState::KeySheets;
    EXPECT_EQ(FaceState::SheetsFor(0, false), (KeySheets{"KxCxN", "KxCxG"}));
    EXPECT_EQ(FaceState::SheetsFor(42, false), (KeySheets{"KxCxN", "KxCxF"}));
    EXPECT_EQ(FaceState::SheetsFor(42, true), (KeySheets{"KxCxN", "KxCxF"}));
    EXPECT_EQ(FaceState::SheetsFor(35, false), (KeySheets{"KxCxN", "KxCxG"}));
    EXPECT_EQ(FaceState::SheetsFor(35, true), (KeySheets{"KxDxN", "KxDxG"}));
    EXPECT_EQ(FaceState::SheetsFor(30, true), (KeySheets{"KxDxN", "KxDxG"}));
    EXPECT_EQ(FaceState::SheetsFor(40, true), (KeySheets{"KxCxN", "KxCxG"}));

    using FaceState::KeyLook;
    // Under "42" only key 42 gets the second flag. Under "43" every key gets the first flag, which
    // selects the g sheet. Any other last function gives the default look.
    EXPECT_EQ(FaceState::LookFor(42, "42"), (KeyLook{false, true}));
    EXPECT_EQ(FaceState::LookFor(5, "42"), (KeyLook{false, false}));
    EXPECT_EQ(FaceState::LookFor(42, "43"), (KeyLook{false, false}));
    EXPECT_EQ(FaceState::LookFor(43, "43"), (KeyLook{true, false}));
    EXPECT_EQ(FaceState::LookFor(5, "43"), (KeyLook{true, false}));
    for (const char* other : {"45|43", "44", "45", "SST", "", "TVM"}) {
        EXPECT_EQ(FaceState::LookFor(5, other), KeyLook{}) << other;
        EXPECT_EQ(FaceState::LookFor(42, other), KeyLook{}) << other;
    }
}

TEST_F(FaceViewTest, SoundGating) {
    auto& S = core.Settings;
    S.iClickVol = 70;
    S.iEffVol = 30;
    // Index 0 plays Click.wav at the click volume, while index 2 uses the effects volume. Turning
    // both sound switches off silences indices 0–6.
    auto c = FaceState::ChooseSound(0, S);
    EXPECT_TRUE(c.play);
    EXPECT_STREQ(c.file, "Click.wav");
    EXPECT_EQ(c.volume, 70);
    EXPECT_STREQ(FaceState::ChooseSound(1, S).file, "ClickUp.wav");
    EXPECT_STREQ(FaceState::ChooseSound(6, S).file, "TypeReturn.wav");
    EXPECT_EQ(FaceState::ChooseSound(2, S).volume, 30);
    S.bClickSnd = false;
    S.bEffSnd = false;
    for (int i = 0; i <= 6; ++i) EXPECT_FALSE(FaceState::ChooseSound(i, S).play) << i;
    // Every other index is the error sound, never silenced, at the effects volume.
    S.iEffVol = 0;
    for (int i : {-1, 7, 99, -50}) {
        c = FaceState::ChooseSound(i, S);
        EXPECT_TRUE(c.play);
        EXPECT_STREQ(c.file, "Error.wav");
        EXPECT_EQ(c.slot, 7);
        EXPECT_EQ(c.volume, 0);
    }
}

TEST(PasteText, ClipboardTextReadsBack) {
    const auto ClipboardText = &Global_Methods::ExactText;
    EXPECT_EQ(ClipboardText(12.5), "12.5");
    EXPECT_EQ(ClipboardText(-1234.567), "-1234.567");
    EXPECT_EQ(ClipboardText(0), "0");
    EXPECT_EQ(ClipboardText(1e20), "1e+20");
    // The round trip covers a denormal, 5e-324, and values such as 1/3 that need full precision.
    // ExactText must therefore print enough digits to restore the exact bits.
    for (double x : {0.1, 1.0 / 3, -2.0 / 3, 1e-300, 9.999999999e99, 123456789012345678.0, 5e-324})
        EXPECT_EQ(DisplayMenu::ParseLocaleFree(ClipboardText(x)), x) << ClipboardText(x);
}

TEST(PasteText, LocaleFreeNumbers) {
    using DisplayMenu::ParseLocaleFree;
    // Surrounding whitespace and a leading plus are accepted. The result is an optional, empty
    // when the text is refused.
    EXPECT_EQ(ParseLocaleFree("12.5"), 12.5);
    EXPECT_EQ(ParseLocaleFree("  -0.125\n"), -0.125);
    EXPECT_EQ(ParseLocaleFree("+3"), 3.0);
    EXPECT_EQ(ParseLocaleFree("1.5E-7"), 1.5e-7);
    EXPECT_EQ(ParseLocaleFree(".5"), 0.5);
    EXPECT_EQ(ParseLocaleFree("0.1"), 0.1);
    // Commas, inner spaces, trailing junk, infinities, NaN, hex and a value that overflows a
    // double are all refused.
    for (const char* bad : {"", "  ", "abc", "1,5", "1 000", "12x", "inf", "-inf", "nan", "1e400", "--1", "+-1", "0x10"})
        EXPECT_FALSE(ParseLocaleFree(bad)) << bad;
}
