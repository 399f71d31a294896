// The face's files beside the program: the uncompressed form of a picture
// is mapped and preferred, a damaged one falls back to the PNG, a picture
// held keeps its mapping; the sound and speech library is found and loaded
// on request.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(FaceArtTest, AMappedPictureHeldOutlivesTheCache) {
    Write(dir.filePath("P.argb"), RawPicture::Encode(raw));
    QImage held = Reread();
    EXPECT_EQ(held, Drawn(raw));
    // Dropping every picture leaves the one held whole: it holds the mapping.
    FaceArt::setFolder(QString());
    QFile::remove(dir.filePath("P.argb"));
    EXPECT_EQ(held, Drawn(raw));
    // Drawing on it changes that copy only, never the file.
    held.setPixel(0, 0, 0xff000000);
    FaceArt::setFolder(dir.path());
    EXPECT_EQ(FaceArt::picture("P"), Drawn(png));
}

TEST_F(FaceArtTest, APipeInAPicturesPlaceNeverBlocks) {
    // Nobody writes to these pipes: opening one to read would wait for ever.
    const struct {
        const char* pipe;
        bool pngShown;
    } cases[] = {{"P.argb", true}, {"P.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pipe);
        FaceArt::setFolder(QString());
        QFile::remove(dir.filePath("P.png"));
        ASSERT_TRUE(png.save(dir.filePath("P.png")));
        QFile::remove(dir.filePath(c.pipe));
        const QByteArray fifo = QFile::encodeName(dir.filePath(c.pipe));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        auto read = std::async(std::launch::async, [this] {
            FaceArt::setFolder(dir.path());
            return FaceArt::picture("P");
        });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK));  // lets the reader go
            read.wait();
            ADD_FAILURE() << "reading the pictures waited on a pipe";
            continue;
        }
        const QImage shown = read.get();
        if (c.pngShown) EXPECT_EQ(shown, Drawn(png));
        else EXPECT_TRUE(shown.isNull());
        QFile::remove(dir.filePath(c.pipe));
    }
}

// Stretching on the calling thread: exact means where it shrinks by whole
// factors, a flat picture stays flat at any size, the alpha stays
// premultiplied, and the result is what Qt's smooth scaling gives, within
// its rounding.
TEST(FaceArtScaled, AreaMeansShrinkingAndBlendsGrowing) {
    QImage two(4, 2, RawPicture::kFormat);
    const quint32 px[2][4] = {{0xff000000, 0xff0000ff, 0x80404040, 0x00000000},
                              {0xff0000ff, 0xff000000, 0x80404040, 0x80404040}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<quint32*>(two.scanLine(y))[x] = px[y][x];
    const QImage half = FaceArt::scaled(two, QSize(2, 1));
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), 0xff000080u);   // four pixels, two of them blue 255
    EXPECT_EQ(half.pixel(1, 0), 0x60303030u);   // three of alpha 128 and one clear

    QImage flat(7, 5, RawPicture::kFormat);
    flat.fill(0x80402010);
    for (const QSize& to : {QSize(3, 2), QSize(1, 1), QSize(20, 11), QSize(7, 13)}) {
        const QImage out = FaceArt::scaled(flat, to);
        ASSERT_EQ(out.size(), to);
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) ASSERT_EQ(out.pixel(x, y), 0x80402010u) << to.width() << "x" << to.height();
    }

    const QImage art = Drawn(Gradient(240, 140, 3));
    for (const QSize& to : {QSize(72, 42), QSize(100, 61), QSize(480, 280)}) {
        const QImage ours = FaceArt::scaled(art, to);
        const QImage qts = art.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double diff = 0;
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = qts.pixel(x, y);
                ASSERT_LE(qRed(a), qAlpha(a));
                ASSERT_LE(qGreen(a), qAlpha(a));
                ASSERT_LE(qBlue(a), qAlpha(a));
                diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
                        std::abs(qAlpha(a) - qAlpha(b));
            }
        EXPECT_LT(diff / (4.0 * to.width() * to.height()), 2.0) << to.width() << "x" << to.height();
    }
}

// However strong the shrink, each pixel is the mean of the span it covers
// (within a step of rounding). A flat picture cannot show weights that went
// wrong as long as they still add up; a comb and a ramp do.
TEST(FaceArtScaled, StrongShrinksGiveTheMeanOfEachSpan) {
    // One row (or column) of opaque greys, level(i) at pixel i.
    auto line = [](int n, bool across, auto level) {
        QImage img(across ? n : 1, across ? 1 : n, RawPicture::kFormat);
        for (int i = 0; i < n; ++i) img.setPixel(across ? i : 0, across ? 0 : i, qRgb(level(i), level(i), level(i)));
        return img;
    };
    auto comb = [](int i) { return i % 30 == 0 ? 255 : 0; };
    auto ramp = [](int i) { return i * 255 / 5999; };
    const struct {
        const char* name;
        int from, to;
        int (*level)(int);
    } cases[] = {
        {"comb 600 to 20", 600, 20, comb},    {"comb 600 to 7", 600, 7, comb},
        {"ramp 6000 to 200", 6000, 200, ramp}, {"ramp 6000 to 42", 6000, 42, ramp},
        {"ramp 6000 to 3", 6000, 3, ramp},     {"ramp 6000 to 1", 6000, 1, ramp},
    };
    for (const auto& c : cases)
        for (bool across : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (across ? " across" : " down"));
            const QImage out = FaceArt::scaled(line(c.from, across, c.level), across ? QSize(c.to, 1) : QSize(1, c.to));
            ASSERT_EQ(out.size(), across ? QSize(c.to, 1) : QSize(1, c.to));
            const double span = double(c.from) / c.to;
            for (int i = 0; i < c.to; ++i) {
                double sum = 0;
                for (int k = int(i * span); k < c.from && k < (i + 1) * span; ++k)
                    sum += c.level(k) * (std::min((i + 1) * span, k + 1.0) - std::max(i * span, double(k)));
                const QRgb got = out.pixel(across ? i : 0, across ? 0 : i);
                EXPECT_EQ(qAlpha(got), 255) << i;
                EXPECT_NEAR(qRed(got), sum / span, 1.0) << i;
                EXPECT_EQ(qRed(got), qBlue(got)) << i;
            }
        }
}

// Strips composed and scaled in one pass give what scaling the composed
// picture gives, within a step of rounding: pieces kept, stretched and
// shrunk, and a gap left clear.
TEST(FaceArtScaled, ComposedStripsScaleAsTheComposedPicture) {
    const QImage art = Drawn(Gradient(300, 40, 5));
    const std::vector<FaceArt::Strip> strips = {
        {0, 30, 0, 30}, {30, 5, 30, 100}, {200, 30, 130, 30}, {100, 90, 160, 40}, {260, 40, 210, 40}};
    QImage design(250, 40, RawPicture::kFormat);
    design.fill(Qt::transparent);
    {
        QPainter p(&design);
        for (const FaceArt::Strip& s : strips)
            p.drawImage(QPoint(s.dstX, 0), FaceArt::scaled(art.copy(s.srcX, 0, s.srcW, 40), QSize(s.dstW, 40)));
    }
    for (const QSize& to : {QSize(250, 40), QSize(75, 12), QSize(61, 9), QSize(400, 50)}) {
        SCOPED_TRACE(std::to_string(to.width()) + "x" + std::to_string(to.height()));
        const QImage one = FaceArt::composed(art, strips, 250, to), two = FaceArt::scaled(design, to);
        ASSERT_EQ(one.size(), to);
        int worst = 0;
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                const QRgb a = one.pixel(x, y), b = two.pixel(x, y);
                ASSERT_LE(std::max({qRed(a), qGreen(a), qBlue(a)}), qAlpha(a));
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 1);
    }
}

// Every key shows the keyboard picture exactly as the keyboard beneath it
// shows it: no seam where a key meets the plate, whatever the scale.
TEST(FaceKeys, ShowTheKeyboardAsItLiesBeneathThem) {
    facetest::EnsureApp();
    QTemporaryDir art;
    Gradient(2400, 960, 11).save(art.filePath("KxCxN.png"));
    FaceArt::setFolder(art.path());
    facetest::RecordingOutside out;
    k7q::Core core(out);
    for (double s : {0.3, 0.37, 0.5}) {
        core.Globals.scrScale = s;
        CalcFace face(core);
        face.show();
        const QImage plate = face.keyboard()->grab().toImage();
        for (int i = 0; i < 39; ++i) {
            QWidget* key = face.key(i);
            const QImage shown = key->grab().toImage();
            const QImage beneath = plate.copy(QRect(key->pos() - face.keyboard()->pos(), key->size()));
            ASSERT_EQ(shown.convertToFormat(RawPicture::kFormat), beneath.convertToFormat(RawPicture::kFormat))
                << "key " << i << " at " << s;
        }
    }
    FaceArt::setFolder(QString());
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
    // A face made at 10 digits makes that bezel ahead; digits changed before
    // its first drawing win, with or without a new layout.
    for (bool relaid : {false, true}) {
        core->Settings.nDigits = 10;
        core->Globals.scrScale = relaid ? 0.3 : 0.5;
        CalcFace fresh(*core);
        core->Settings.nDigits = 16;
        core->Globals.scrScale = 0.5;
        if (relaid) fresh.applyScale();
        EXPECT_EQ(probe(fresh.bezel(), 0.5), lcd) << relaid;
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

// A library of another version (an older one left beside the program) or a
// file that is no library is refused with its reason, never called.
TEST(MediaLibrary, AnotherVersionOrNoLibraryIsRefusedWithItsReason) {
    facetest::EnsureApp();
    QTemporaryDir junk, empty;
    Write(junk.filePath("libcorvane_media.so"), "not a library");
    const struct {
        QString folder;
        const char* reason;
    } cases[] = {
        {FAKE_MEDIA_DIR "/old", "is of another version"},
        {FAKE_MEDIA_DIR "/v1", "is of another version"},
        {junk.path(), "could not be loaded"},
        {empty.path(), "no media library was found"},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(LoadMediaPlayer({c.folder}, &why), nullptr) << c.folder.toStdString();
        EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
    }
    QString why;
    const QString built = QDir(QCoreApplication::applicationDirPath()).filePath("../bin");
    EXPECT_NE(LoadMediaPlayer({empty.path(), built}, &why), nullptr) << why.toStdString();
}

} // namespace
