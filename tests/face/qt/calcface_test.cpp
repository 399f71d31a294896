/*
 * Drives a real CalcFace widget over a fresh Core and a recording outside, using flat-coloured
 * throwaway art so that a pixel's colour shows which picture was drawn. Geometry tests compare
 * widget rectangles with FaceLayout's truncated values after applyScale. Drawing tests read
 * displayPicture or a grab of the whole face. A test changes the core first, then calls
 * UpdateDisplay, RepaintKey, RepaintBezel or UpdKeyImgs before reading the widgets. The last tests
 * use a real FaceOutside to check missing sounds, a detached outside, shut-down and the error box.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>

#include "face/FaceLayout.h"
#include "face/qt/FaceTestSupport.h"

using namespace k7q;
using facetest::FaceTest;
namespace FL = k7q::FaceLayout;

namespace {
// Converts a layout rectangle to a QRect so it can be compared with widget geometry.
QRect Q(const DesignRect& r) { return QRect(r.x, r.y, r.w, r.h); }
} // namespace

// Both spellings of 0.35 are included because they truncate differently. Every part, annunciator
// and key must match the layout at each scale, and the f overlay covers exactly the keyboard.
TEST_F(FaceTest, LayoutAtSeveralScales) {
    for (double s : {0.3, 0.25, 0.35, 0.3 + 0.05, 1.0}) {
        core->Globals.scrScale = s;
        face->applyScale();
        EXPECT_EQ(face->size(), QSize(FL::FacePixelW(s), FL::FacePixelH(s))) << s;
        EXPECT_EQ(face->bezel()->geometry(), Q(FL::Scaled(FL::kBezel, s))) << s;
        EXPECT_EQ(face->keyboard()->geometry(), Q(FL::Scaled(FL::kKeyboard, s))) << s;
        EXPECT_EQ(face->fOverlay()->geometry(), Q(FL::Scaled(FL::kKeyboard, s))) << s;
        EXPECT_EQ(face->undoMark()->geometry(), Q(FL::Scaled(FL::kUndo, s))) << s;
        EXPECT_EQ(face->display()->geometry(), Q(FL::Scaled(FL::kDisplay, s))) << s;
        for (int a = 0; a < FL::kAnnunciators; ++a)
            EXPECT_EQ(face->annunciator(FL::Annunciator(a))->geometry(), Q(FL::Scaled(FL::kLabels[a], s))) << s;
        for (int i = 0; i < 39; ++i) EXPECT_EQ(face->key(i)->geometry(), Q(FL::Scaled(FL::KeyRect(i), s))) << s << " " << i;
    }
    core->Globals.scrScale = 0.3;
    face->applyScale();
    EXPECT_EQ(face->size(), QSize(720, 420));
    EXPECT_EQ(face->key(30)->geometry(), QRect(367, 291, 55, 111));
    // Key 0 at 0.3 sits at 1460 × 0.3 = 438 and 1200 × 0.3 = 360. Asking for key 39 gives no
    // widget.
    EXPECT_EQ(face->key(0)->geometry(), QRect(438, 360, 55, 42));
    EXPECT_EQ(face->key(39), nullptr);
}

TEST_F(FaceTest, LcdWidensWithDigits) {
    core->Globals.scrScale = 0.3;
    face->applyScale();
    EXPECT_EQ(face->display()->width(), 348);
    // The picture is in design units: 1080 = 10 digits × 100 + 80.
    EXPECT_EQ(face->displayPicture().size(), QSize(1080, 138));
    core->Settings.nDigits = 16;
    // RepaintBezel widens the on-screen display at once. The picture keeps its old size until the
    // next DspNumber redraws it at 1680 = 16 × 100 + 80.
    face->RepaintBezel();
    EXPECT_EQ(face->display()->width(), 528);
    face->DspNumber(" 1.5");
    EXPECT_EQ(face->displayPicture().size(), QSize(1680, 138));
    // A relayout keeps the digit-dependent width.
    face->applyScale();
    EXPECT_EQ(face->display()->width(), 528);
}

TEST_F(FaceTest, DisplayLineDrawnFromGlyphs) {
    face->DspNumber("-1,234.57   ");
    const QImage& pic = face->displayPicture();
    auto at = [&](int x, int y) { return pic.pixelColor(x, y); };
    // Each sample point lies inside one cell: x 40 is inside the sign cell (0–80), x 120 is inside
    // "1" (80–160), and (170, 110) is inside the comma mark (160–180, y 92–128). "7" starts at 580
    // because the point takes no pitch, so x 620 falls inside it.
    EXPECT_EQ(at(40, 60), facetest::GlyphColour("dminus"));
    EXPECT_EQ(at(120, 60), facetest::GlyphColour("d01"));
    EXPECT_EQ(at(170, 110), facetest::GlyphColour("dcoma"));
    EXPECT_EQ(at(220, 60), facetest::GlyphColour("d02"));
    EXPECT_EQ(at(470, 110), facetest::GlyphColour("dpoint"));
    EXPECT_EQ(at(620, 60), facetest::GlyphColour("d07"));
    EXPECT_EQ(at(720, 60), facetest::GlyphColour("cBlank"));
    // Gaps stay transparent, so the display colour shows between the cells.
    EXPECT_EQ(at(170, 60).alpha(), 0);
    // The bottom-right corner lies below every cell, since the cells are only 120 tall.
    EXPECT_EQ(at(1070, 137).alpha(), 0);
    // On screen the LCD shows the digits over the display colour.
    face->UpdateDisplay();
    face->DspNumber(" 8");
    const QImage shot = face->grab().toImage();
    const QRect lcd(face->display()->mapTo(face.get(), QPoint(0, 0)), face->display()->size());
    // Picture x 120 out of 1080 maps in proportion into the display widget and lands inside the
    // "8" cell. The far right has no cell there, so the display colour for the default brightness
    // shows through.
    EXPECT_EQ(shot.pixelColor(lcd.left() + lcd.width() * 120 / 1080, lcd.center().y()), facetest::GlyphColour("d08"));
    EXPECT_EQ(shot.pixelColor(lcd.right() - 2, lcd.center().y()), QColor(210, 230, 180));
}

TEST_F(FaceTest, AnnunciatorsFollowTheState) {
    auto shown = [&](FL::Annunciator a) { return face->annunciator(a)->isVisible(); };
    auto text = [&](FL::Annunciator a) { return face->annunciator(a)->text().toStdString(); };
    face->UpdateDisplay();
    EXPECT_EQ(text(FL::RPN), "RPN");
    EXPECT_EQ(text(FL::Beg), "END");
    EXPECT_EQ(text(FL::MDY), "M.DY");
    EXPECT_TRUE(shown(FL::Sequence));
    EXPECT_EQ(text(FL::Sequence), "");
    EXPECT_FALSE(shown(FL::F) || shown(FL::G) || shown(FL::Pending) || shown(FL::Odd) || shown(FL::Prgm));
    EXPECT_FALSE(face->undoMark()->isVisible());

    core->Settings.bALG = true;
    core->Calc.Fin.Begin = true;
    core->Calc.Fin.Odd = true;
    core->Calc.bUndo = true;
    core->Calc.bPrgMode = true;
    core->Calc.lblSeq = "RCL G _";
    core->Calc.LastFn = "42";
    core->Settings.iDspBrth = 5;
    face->UpdateDisplay();
    EXPECT_EQ(text(FL::RPN), "ALG");
    EXPECT_EQ(text(FL::Beg), "BEGIN");
    EXPECT_EQ(text(FL::Sequence), "RCL G _");
    EXPECT_TRUE(shown(FL::F) && shown(FL::Odd) && shown(FL::Prgm) && face->undoMark()->isVisible());
    EXPECT_TRUE(face->fOverlay()->isVisible());
    // At brightness 5 the colour the core reports is dimmed.
    EXPECT_EQ(core->Globals.colorDsp, (Rgb{163, 178, 140}));

    // Off: display and every annunciator go, the display window dims.
    core->Globals.bOFF = true;
    face->UpdateDisplay();
    EXPECT_FALSE(face->display()->isVisible());
    for (int a = 0; a < FL::kAnnunciators; ++a) EXPECT_FALSE(shown(FL::Annunciator(a))) << a;
    EXPECT_FALSE(face->undoMark()->isVisible() || face->fOverlay()->isVisible());
    EXPECT_EQ(core->Globals.colorDsp, (Rgb{105, 115, 90}));
    // On again: everything returns from the state.
    core->Globals.bOFF = false;
    face->UpdateDisplay();
    // Turning the face on again rebuilds everything from the unchanged state, including the f
    // prefix still held in LastFn.
    EXPECT_TRUE(face->display()->isVisible() && shown(FL::RPN) && shown(FL::F) && face->undoMark()->isVisible());
    EXPECT_EQ(text(FL::RPN), "ALG");
}

TEST_F(FaceTest, AnnunciatorTextsFitTheirPlace) {
    // Ink columns of a label drawn on its own: none may touch an edge, where
    // a text too wide for its place would be cut.
    auto inkSpan = [](QLabel* l) {
        // Renders the label alone onto a transparent image and scans its columns from left to
        // right. first and last are the leftmost and rightmost columns holding any ink, and both
        // stay -1 for a blank label.
        QImage img(l->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        l->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qAlpha(img.pixel(x, y)) > 0) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return std::pair{first, last};
    };
    struct Case { FL::Annunciator label; const char* text; };
    const Case cases[] = {{FL::Sequence, "GTO .12_"}, {FL::Sequence, "GTO.___"}, {FL::Sequence, "RCL G _"},
                          {FL::Sequence, "STO+_"},    {FL::Beg, "BEGIN"},          {FL::MDY, "M.DY"},
                          {FL::Prgm, "PRGM"},         {FL::RPN, "ALG"}};
    for (double s : {0.3, 0.5, 1.0}) {
        core->Globals.scrScale = s;
        face->applyScale();
        for (const Case& c : cases) {
            QLabel* l = face->annunciator(c.label);
            l->setText(c.text);
            const auto [first, last] = inkSpan(l);
            EXPECT_GT(first, 0) << c.text << " at " << s;
            EXPECT_LT(last, l->width() - 1) << c.text << " at " << s;
            // The ink must also span more than a third of the width, so a text shrunk down to
            // almost nothing fails.
            EXPECT_GT(last - first, l->width() / 3) << c.text << " at " << s;
        }
    }
}

TEST_F(FaceTest, KeyPicturesFollowPrefixAndDeleteDigit) {
    // Keys are addressed by code through IndexOf; codes 35 and 30 are the ones that take the D
    // sheets under delete-digit.
    const int five = CalcContainer::IndexOf(5), fKey = CalcContainer::IndexOf(42), gKey = CalcContainer::IndexOf(43),
              clx = CalcContainer::IndexOf(35), minus = CalcContainer::IndexOf(30);
    auto colour = [&](int i) { return CentreOf(face->key(i)); };
    using facetest::SheetColour;
    face->UpdateDisplay();
    EXPECT_EQ(colour(five), SheetColour("KxCxN"));
    EXPECT_EQ(colour(fKey), SheetColour("KxCxN"));

    core->Calc.LastFn = "42";
    face->UpdateDisplay();
    EXPECT_EQ(colour(fKey), SheetColour("KxCxF"));
    EXPECT_EQ(colour(five), SheetColour("KxCxN"));
    // The f overlay shows the f legends around the keys.
    EXPECT_EQ(face->grab().toImage().pixelColor(5, face->keyboard()->y() + 5), SheetColour("KxCxF"));

    core->Calc.LastFn = "43";
    face->UpdateDisplay();
    EXPECT_EQ(colour(five), SheetColour("KxCxG"));
    EXPECT_EQ(colour(gKey), SheetColour("KxCxG"));
    EXPECT_EQ(colour(fKey), SheetColour("KxCxN"));
    // Under g the overlay is hidden, so the same corner shows the keyboard's own N sheet.
    EXPECT_EQ(face->grab().toImage().pixelColor(5, face->keyboard()->y() + 5), SheetColour("KxCxN"));

    core->Calc.LastFn = "45|43";
    face->UpdateDisplay();
    EXPECT_EQ(colour(five), SheetColour("KxCxN"));

    core->Settings.bDelDigit = true;
    // UpdKeyImgs runs after bDelDigit changes, before the key pictures are read.
    face->UpdKeyImgs();
    face->UpdateDisplay();
    EXPECT_EQ(colour(clx), SheetColour("KxDxN"));
    EXPECT_EQ(colour(minus), SheetColour("KxDxN"));
    EXPECT_EQ(colour(five), SheetColour("KxCxN"));
    core->Calc.LastFn = "43";
    face->UpdateDisplay();
    EXPECT_EQ(colour(clx), SheetColour("KxDxG"));
    EXPECT_EQ(colour(five), SheetColour("KxCxG"));
}

TEST_F(FaceTest, PressedKeyIsDarkened) {
    const int i = CalcContainer::IndexOf(7);
    core->Face.down[i] = true;
    face->RepaintKey(i);
    const QColor c = CentreOf(face->key(i));
    // 55/255 black over the picture: about 78 % of the red shows.
    EXPECT_NEAR(c.red(), 200 * 200 / 255, 2);
    EXPECT_EQ(c.green(), 0);
    core->Face.down[i] = false;
    face->RepaintKey(i);
    EXPECT_EQ(CentreOf(face->key(i)), facetest::SheetColour("KxCxN"));
    face->RepaintKey(-1);  // no such key: nothing happens
    face->RepaintKey(39);
}

TEST_F(FaceTest, MouseOnKeyPressesAndReleases) {
    const int i = CalcContainer::IndexOf(42);
    QWidget* k = face->key(i);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), k->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(k, &press);
    EXPECT_TRUE(core->Face.down[i]);
    // A press marks the key as down and plays sound 0, the click.
    EXPECT_EQ(out->sounds, std::vector<int>{0});
    // The release point is far outside the key, yet it still releases the key and completes the f
    // prefix.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500, 500), k->mapToGlobal(QPointF(500, 500)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(k, &release);
    EXPECT_FALSE(core->Face.down[i]);
    EXPECT_EQ(core->Calc.LastFn, "42");
    EXPECT_TRUE(face->annunciator(FL::F)->isVisible());
}

TEST_F(FaceTest, HelpTagsFromBindings) {
    face->UpdHelpTagKeyEq();
    EXPECT_EQ(face->key(CalcContainer::IndexOf(35))->toolTip(), QString::fromUtf8("\u2190"));
    EXPECT_EQ(face->key(CalcContainer::IndexOf(36))->toolTip(), QString::fromUtf8("\u2B90"));
    EXPECT_EQ(face->key(5)->toolTip(), "5");
    // A binding out of range is dropped; an unlabelled code keeps the old tag.
    core->Settings.keyAsciiEquiv = {{65, 99}, {11, 5}, {66, 6}};
    face->UpdHelpTagKeyEq();
    EXPECT_EQ(face->key(5)->toolTip(), "5");
    // Code 66 is labelled "B" and key 6 is within range, so its old tag is replaced.
    EXPECT_EQ(face->key(6)->toolTip(), "B");
}

// Every help tag draws in a real glyph of some installed font, never the
// empty box of a missing one (ENTER's "⮐" needs a symbol font).
TEST_F(FaceTest, EveryHelpTagGlyphRenders) {
    face->UpdHelpTagKeyEq();
    for (int i = 0; i < 39; ++i) {
        const QString tip = face->key(i)->toolTip();
        SCOPED_TRACE(tip.toStdString());
        // Lays out the tooltip text in the tooltip font and inspects the glyphs chosen after font
        // fallback. Glyph index 0 is a font's missing-glyph box.
        QTextLayout layout(tip, QToolTip::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 g : run.glyphIndexes()) {
                EXPECT_NE(g, 0u) << "missing in " << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        // An empty tip would pass the loop above, so at least one glyph is required.
        EXPECT_GT(glyphs, 0);
    }
}

TEST_F(FaceTest, DisplayMenuPasteRefusesNonNumbers) {
    // Element 0 stays out of the shift, and indices 1–4 act as the stack.
    core->Calc.Stk = {0, 3, 2, 1, 0};
    QGuiApplication::clipboard()->setText("twelve");
    face->displayMenuCommand(CalcFace::MenuCommand::Paste);
    EXPECT_EQ(core->Calc.Stk, (std::array<double, 5>{0, 3, 2, 1, 0}));
    // A refused paste plays index -1, which ChooseSound maps to the error sound.
    EXPECT_EQ(out->sounds, std::vector<int>{-1});
    QGuiApplication::clipboard()->setText(" 12.5 ");
    core->Calc.bLift = true;
    face->displayMenuCommand(CalcFace::MenuCommand::Paste);
    // With lift on, 12.5 enters at index 1 and 3, 2 and 1 move up one place; the old top value, 0,
    // is lost.
    EXPECT_EQ(core->Calc.Stk, (std::array<double, 5>{0, 12.5, 3, 2, 1}));
}

TEST_F(FaceTest, OutsideWithoutSoundFilesOrSpeechStaysQuietAndStillDraws) {
    // The real outside: no sound files in the art folder, maybe no audio device.
    FaceOutside real;
    real.attach(face.get());
    const QImage before = face->displayPicture();
    // Plays every index from -1 to 7, which includes the error sound.
    for (int i = -1; i <= 7; ++i) real.PlaySound(i);
    real.Speak("one");
    real.Speak("two");
    real.DspNumber(" 1");
    EXPECT_NE(face->displayPicture(), before);  // sounds and speech cost the face nothing
    real.RepaintKey(3);
    real.RepaintBezel();
    real.UpdateDisplay();
    QTest::qWait(50);
    // Missing sounds and speech must not raise an error box.
    EXPECT_TRUE(out->errors.empty());

    // Without a face nothing is drawn anywhere.
    const QImage drawn = face->displayPicture();
    FaceOutside detached;
    detached.PlaySound(0);
    detached.DspNumber(" 2");
    detached.UpdateDisplay();
    // A FaceOutside that was never attached leaves the face's picture untouched.
    EXPECT_EQ(face->displayPicture(), drawn);

    // After the shut-down nothing plays or speaks again, and a second one
    // (the destructor's) is harmless.
    real.shutDown();
    real.PlaySound(0);
    real.Speak("three");
    real.shutDown();
    real.DspNumber(" 3");
    // After shutDown, drawing still reaches the attached face.
    EXPECT_NE(face->displayPicture(), drawn);
}

TEST_F(FaceTest, ErrorBoxHasStopIconAndOneOk) {
    FaceOutside real;
    real.attach(face.get());
    QString text, title = "unset";
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // The zero-delay timer fires inside the modal box's event loop while ShowErrorBox waits for
    // the box to close. It records the box's text, title, icon and buttons, then clicks the first
    // button to end the wait.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->buttons().front()->click();
    });
    real.ShowErrorBox("ERROR: 'PMT' calculation", "Can't calculate 'PMT' with 'N' = 0");
    // The title and the detail go into the box text on two lines, while the window title stays
    // empty.
    EXPECT_EQ(text, "ERROR: 'PMT' calculation\nCan't calculate 'PMT' with 'N' = 0");
    EXPECT_TRUE(title.isEmpty()) << title.toStdString();
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QStringList{"Ok"});
}
