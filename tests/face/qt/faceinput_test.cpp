/*
 * Tests how the calculator face responds to input: key presses and releases go through the face's
 * kbdDown and kbdUp by key index, and display menu commands are called directly. Each check reads
 * LCD glyph colours, annunciator visibility, the bezel colour, calculator state or the clipboard.
 * Most checks are taken between a Press and its Release, so they see what the face shows only
 * while a key is held.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "face/qt/FaceTestSupport.h"

using namespace k7q;
using facetest::FaceTest;
namespace FL = k7q::FaceLayout;

namespace {

// Ends any editing and redraws before each test, so every test starts from a settled, freshly
// drawn display.
struct FaceInputTest : FaceTest {
    void SetUp() override {
        FaceTest::SetUp();
        core->Calc.EndOfEditing();
        face->UpdateDisplay();
    }
    // Key codes are turned into container indices by CalcContainer::IndexOf, so the down array in
    // the tests must be indexed the same way.
    void Press(int code) { core->Face.kbdDown(CalcContainer::IndexOf(code)); }
    void Release(int code) { core->Face.kbdUp(CalcContainer::IndexOf(code)); }
    // Presses and releases each code in order, so no key stays held after Keys returns.
    void Keys(std::initializer_list<int> codes) {
        for (int c : codes) {
            Press(c);
            Release(c);
        }
    }
};

} // namespace

TEST_F(FaceInputTest, PrefixShowsMantissaWhileHeld) {
    Keys({1, 2, 3, 4, 48, 5, 6, 7, 8, 36});
    Keys({42});
    EXPECT_TRUE(face->annunciator(FL::F)->isVisible());
    Press(36);
    // Held: the ten mantissa digits from the left edge, no sign cell.
    EXPECT_EQ(LcdAt(40), facetest::GlyphColour("d01"));
    EXPECT_EQ(LcdAt(140), facetest::GlyphColour("d02"));
    EXPECT_EQ(LcdAt(740), facetest::GlyphColour("d08"));
    EXPECT_TRUE(core->Face.down[CalcContainer::IndexOf(36)]);
    Release(36);
    // Released: X again, behind a blank sign cell.
    EXPECT_EQ(LcdAt(40), facetest::GlyphColour("cBlank"));
    EXPECT_EQ(LcdAt(120), facetest::GlyphColour("d01"));
    EXPECT_FALSE(face->annunciator(FL::F)->isVisible());
    EXPECT_EQ(out->sounds.back(), 1);
}

TEST_F(FaceInputTest, MemShowsStatusWhileHeld) {
    Keys({43});
    EXPECT_TRUE(face->annunciator(FL::G)->isVisible());
    Press(9);
    EXPECT_EQ(LcdAt(120), facetest::GlyphColour("cP"));
    EXPECT_EQ(LcdAt(220), facetest::GlyphColour("dminus"));
    Release(9);
    EXPECT_EQ(LcdAt(120), facetest::GlyphColour("d00"));
}

TEST_F(FaceInputTest, BrightnessStepRedrawsBezelAtOnce) {
    Keys({42});
    // The screenshot is taken before Release, so the new display colour must reach the bezel while
    // the key is still held; the sampled point lies just inside the display's top-right corner.
    Press(30);
    EXPECT_EQ(core->Settings.iDspBrth, 8);
    EXPECT_EQ(core->Globals.colorDsp, (Rgb{198, 217, 170}));
    const QImage shot = face->grab().toImage();
    const QWidget* lcd = face->display();
    EXPECT_EQ(shot.pixelColor(lcd->mapTo(face.get(), QPoint(lcd->width() - 3, 3))), QColor(198, 217, 170));
    Release(30);
    EXPECT_FALSE(face->annunciator(FL::F)->isVisible());
}

TEST_F(FaceInputTest, OffHidesTheDisplay) {
    Keys({41});
    EXPECT_TRUE(core->Globals.bOFF);
    EXPECT_FALSE(face->display()->isVisible());
    EXPECT_FALSE(face->annunciator(FL::RPN)->isVisible());
    // A digit key while off must not bring the display back; only 41 does.
    Keys({5});
    EXPECT_FALSE(face->display()->isVisible());
    Keys({41});
    EXPECT_TRUE(face->display()->isVisible());
    EXPECT_TRUE(face->annunciator(FL::RPN)->isVisible());
}

TEST_F(FaceInputTest, DisplayMenuCopyPasteClear) {
    Keys({1, 2, 48, 5});
    face->displayMenuCommand(CalcFace::MenuCommand::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "12.5");
    EXPECT_FALSE(core->Calc.bEdit);
    // Paste lifts: the copied entry stays in Y.
    QGuiApplication::clipboard()->setText("7");
    face->displayMenuCommand(CalcFace::MenuCommand::Paste);
    EXPECT_EQ(core->Calc.Stk[1], 7);
    EXPECT_EQ(core->Calc.Stk[2], 12.5);
    // Paste during typing keeps the typed number.
    Keys({3});
    face->displayMenuCommand(CalcFace::MenuCommand::Paste);
    EXPECT_EQ(core->Calc.Stk[1], 7);
    EXPECT_EQ(core->Calc.Stk[2], 3);
    // Clear clears X even while CLx deletes digits.
    core->Settings.bDelDigit = true;
    face->displayMenuCommand(CalcFace::MenuCommand::Clear);
    EXPECT_EQ(core->Calc.Stk[1], 0);
    EXPECT_EQ(core->Calc.LastFn, "");
}
