#pragma once
// Shared set-up of the face's Qt tests: one application object, throwaway
// pictures in a temporary folder (each a flat colour, so a test can tell
// from a pixel which picture was drawn), and a face over a fresh core.
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Core.h"
#include "face/LcdCells.h"
#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "face/qt/FaceOutside.h"

namespace facetest {

inline void EnsureApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Flat colours of the throwaway keyboard sheets.
inline QColor SheetColour(const QString& name) {
    if (name == "KxCxN") return QColor(200, 0, 0);
    if (name == "KxCxF") return QColor(0, 200, 0);
    if (name == "KxCxG") return QColor(0, 0, 200);
    if (name == "KxDxN") return QColor(200, 200, 0);
    return QColor(0, 200, 200);  // KxDxG
}
// Glyph colours: a distinct grey for each glyph picture.
inline QColor GlyphColour(const std::string& picture) {
    const auto& all = k7q::Lcd::GlyphPictures();
    const int i = static_cast<int>(std::find(all.begin(), all.end(), picture) - all.begin());
    return QColor(10 * i + 5, 10 * i + 5, 10 * i + 5);
}

inline QString ArtFolder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (made) return dir.path();
    made = true;
    auto save = [&](const QImage& img, const QString& name) { img.save(dir.filePath(name + ".png")); };
    for (const char* sheet : {"KxCxN", "KxCxF", "KxCxG", "KxDxN", "KxDxG"}) {
        QImage img(2400, 960, QImage::Format_ARGB32);
        img.fill(SheetColour(sheet));
        save(img, sheet);
    }
    for (const std::string& g : k7q::Lcd::GlyphPictures()) {
        const bool mark = g == "dpoint" || g == "dcoma";
        QImage img(mark ? 20 : 80, mark ? 36 : 120, QImage::Format_ARGB32);
        img.fill(GlyphColour(g));
        save(img, QString::fromStdString(g));
    }
    // Bezel: opaque grey frame with a transparent display window.
    QImage frame(2400, 440, QImage::Format_ARGB32);
    frame.fill(QColor(60, 60, 60));
    {
        QPainter p(&frame);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(90, 100, 1300, 260), Qt::transparent);
    }
    save(frame, "DspFrm");
    // A short silent sound, so the sound player has a real file to load.
    {
        QFile wav(dir.filePath("Click.wav"));
        wav.open(QIODevice::WriteOnly);
        const quint32 samples = 800, dataBytes = samples * 2;
        QDataStream ds(&wav);
        ds.setByteOrder(QDataStream::LittleEndian);
        ds.writeRawData("RIFF", 4);
        ds << quint32(36 + dataBytes);
        ds.writeRawData("WAVEfmt ", 8);
        ds << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
        ds.writeRawData("data", 4);
        ds << dataBytes;
        for (quint32 i = 0; i < samples; ++i) ds << qint16(0);
    }
    QImage undo(90, 50, QImage::Format_ARGB32);
    undo.fill(Qt::black);
    save(undo, "Undo");
    return dir.path();
}

// Records what the core asks of the outside, without sounds or dialogs.
struct RecordingOutside : FaceOutside {
    std::vector<int> sounds;
    std::vector<std::pair<std::string, std::string>> errors, tape;
    std::vector<std::string> spoken;
    bool realBoxes = false;  // the error box is shown as well as recorded
    std::function<void()> onBox;  // runs as a box opens
    void PlaySound(int index) override { sounds.push_back(index); }
    void ShowErrorBox(const std::string& title, const std::string& detail) override {
        errors.emplace_back(title, detail);
        if (onBox) onBox();
        if (realBoxes) FaceOutside::ShowErrorBox(title, detail);
    }
    void Speak(const std::string& text) override { spoken.push_back(text); }
    void PrintKey(const std::string& k, const std::string& v) override { tape.emplace_back(k, v); }
};

struct FaceTest : ::testing::Test {
    std::unique_ptr<RecordingOutside> out;
    std::unique_ptr<k7q::Core> core;
    std::unique_ptr<CalcFace> face;

    void SetUp() override {
        EnsureApp();
        FaceArt::setFolder(ArtFolder());
        out = std::make_unique<RecordingOutside>();
        core = std::make_unique<k7q::Core>(*out);
        face = std::make_unique<CalcFace>(*core);
        out->attach(face.get());
        face->show();
    }
    void TearDown() override {
        out->attach(nullptr);
        face.reset();
    }
    // The glyph drawn in the LCD picture at a picture position.
    QColor LcdAt(int x) { return face->displayPicture().pixelColor(x, 60); }
    // Colour at the centre of a control, as the user sees it.
    QColor CentreOf(QWidget* w) {
        const QImage img = face->grab().toImage();
        const QPoint c = w->mapTo(face.get(), w->rect().center());
        return img.pixelColor(c);
    }
};

} // namespace facetest
