// The face's files beside the program: the uncompressed form of a picture
// is mapped and preferred, a damaged one falls back to the PNG, key
// cut-outs share the mapped pixels for as long as they are held; the sound
// and speech library is found and loaded on request.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "face/qt/FaceArt.h"
#include "face/qt/MediaPlayer.h"
#include "face/qt/RawPicture.h"
#include "face/qt/FaceTestSupport.h"

namespace {

// A picture with every alpha level, so a premultiplying round trip shows.
QImage Gradient(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgba((x * 7 + seed) & 255, (y * 5) & 255, seed & 255, (x + y * 3) & 255));
    return img;
}

QImage Drawn(const QImage& img) { return img.convertToFormat(RawPicture::kFormat); }

void Write(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct FaceArtTest : ::testing::Test {
    QTemporaryDir dir;
    QImage png = Gradient(64, 48, 1), raw = Gradient(64, 48, 99);
    void SetUp() override {
        facetest::EnsureApp();
        ASSERT_TRUE(png.save(dir.filePath("P.png")));
        FaceArt::setFolder(dir.path());
    }
    void TearDown() override { FaceArt::setFolder(QString()); }
    // Reads the picture afresh.
    const QImage& Reread() {
        FaceArt::setFolder(QString());
        FaceArt::setFolder(dir.path());
        return FaceArt::picture("P");
    }
};

TEST_F(FaceArtTest, ReadyToDrawFileIsPreferredAndADamagedOneFallsBackToThePng) {
    const QByteArray good = RawPicture::Encode(raw);
    QByteArray badMagic = good, badFormat = good, bigger = good;
    badMagic[0] = 'X';
    badFormat[12] = char(QImage::Format_RGB32);
    bigger[4] = char(65);  // claims 65 columns
    const struct {
        const char* what;
        QByteArray bytes;  // empty: no file
        bool rawShown;
    } cases[] = {
        {"valid", good, true},
        {"absent", {}, false},
        {"cut short", good.left(good.size() - 1), false},
        {"longer than its rows", good + QByteArray(4, '\0'), false},
        {"header only", good.left(16), false},
        {"wrong magic", badMagic, false},
        {"wrong pixel format", badFormat, false},
        {"size not its rows", bigger, false},
    };
    for (const auto& c : cases) {
        QFile::remove(dir.filePath("P.argb"));
        if (!c.bytes.isEmpty()) Write(dir.filePath("P.argb"), c.bytes);
        const QImage& shown = Reread();
        EXPECT_EQ(shown, Drawn(c.rawShown ? raw : png)) << c.what;
        EXPECT_EQ(shown.format(), RawPicture::kFormat) << c.what;
    }
    // A folder in its place is no picture either.
    QFile::remove(dir.filePath("P.argb"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("P.argb"));
    EXPECT_EQ(Reread(), Drawn(png));
}

TEST_F(FaceArtTest, CutsOfAMappedPictureShareItsPixelsAndOutliveTheCache) {
    Write(dir.filePath("P.argb"), RawPicture::Encode(raw));
    const QImage& whole = Reread();
    const QRect region(10, 7, 20, 30);
    QImage cut = FaceArt::cut("P", region);
    EXPECT_EQ(cut, Drawn(raw).copy(region));
    EXPECT_EQ(cut.constBits(), whole.constBits() + 7 * whole.bytesPerLine() + 10 * 4);  // no copy made

    // Cut-outs reaching outside, or empty, are copies as QImage::copy makes them.
    for (const QRect& r : {QRect(50, 40, 20, 20), QRect(-5, 0, 10, 10), QRect(3, 3, 0, 5)})
        EXPECT_EQ(FaceArt::cut("P", r), Drawn(raw).copy(r)) << r.x() << "," << r.y();

    // Dropping every picture leaves the cut-out whole: it holds the mapping.
    FaceArt::setFolder(QString());
    QFile::remove(dir.filePath("P.argb"));
    EXPECT_EQ(cut, Drawn(raw).copy(region));
    // Drawing on it changes the cut-out only, never the file.
    cut.setPixel(0, 0, 0xff000000);
    FaceArt::setFolder(dir.path());
    EXPECT_EQ(FaceArt::picture("P"), Drawn(png));
}

TEST_F(FaceArtTest, CutsOfADecodedPictureAreCopiesAndAbsentPicturesCutToNothing) {
    const QImage& whole = Reread();
    const QRect region(4, 5, 16, 8);
    const QImage cut = FaceArt::cut("P", region);
    EXPECT_EQ(cut, Drawn(png).copy(region));
    EXPECT_NE(cut.constBits(), whole.constBits() + 5 * whole.bytesPerLine() + 4 * 4);
    EXPECT_TRUE(FaceArt::cut("Nothing", region).isNull());
}

// The bezel keeps only its display-size picture, and the first one is
// composed ahead: a change of digits or of size still brings the frame to
// the digits (the test art's frame is grey,
// its display window transparent, so the display colour shows there).
using BezelTest = facetest::FaceTest;
TEST_F(BezelTest, FollowsTheDigitsAndTheSize) {
    const QColor grey(60, 60, 60), lcd(core->Globals.colorDsp.r, core->Globals.colorDsp.g, core->Globals.colorDsp.b);
    // Design (1500, 350), below the LCD canvas and the annunciators, is
    // filler right of the frame at 10 digits and display window at 16.
    auto probe = [](QWidget* bezel, double s) {
        return bezel->grab().toImage().pixelColor(int(1500 * s), int(350 * s));
    };
    auto at1500 = [&](double s) { return probe(face->bezel(), s); };
    // A face made at 10 digits composes that bezel ahead; digits changed
    // before its first drawing win.
    {
        core->Settings.nDigits = 10;
        CalcFace fresh(*core);
        core->Settings.nDigits = 16;
        core->Globals.scrScale = 0.5;
        fresh.applyScale();
        EXPECT_EQ(probe(fresh.bezel(), 0.5), lcd);
    }
    for (double s : {0.5, 0.3}) {
        core->Globals.scrScale = s;
        core->Settings.nDigits = 10;
        face->applyScale();
        face->RepaintBezel();
        EXPECT_EQ(at1500(s), grey) << s;
        core->Settings.nDigits = 16;
        face->RepaintBezel();
        EXPECT_EQ(at1500(s), lcd) << s;
    }
}

TEST(MediaLibrary, IsFoundBesideTheToolsAndEndsQuietly) {
    facetest::EnsureApp();
    const std::unique_ptr<MediaPlayer> media = LoadMediaPlayer();
    ASSERT_NE(media, nullptr);
    const QString click = QDir(facetest::ArtFolder()).filePath("Click.wav");
    media->play(0, click, 40);
    media->play(1, QDir(facetest::ArtFolder()).filePath("Absent.wav"), 40);  // stays silent
    for (int slot : {-1, 8}) media->play(slot, click, 40);                   // no such slot
    media->speak("one");
    media->shutDown();
    media->play(0, click, 40);
    media->speak("two");
    media->shutDown();
}

} // namespace
