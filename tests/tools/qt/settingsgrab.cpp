// Renders the settings dialog over a real face into a PNG.
//   settingsgrab OUT.png [FONT_POINTS] [FIELD]
// FONT_POINTS sets the application font's size (the system font size a user
// may have chosen); FIELD clicks that key field first, so the frame shows.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "engine/Core.h"
#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "face/qt/FaceOutside.h"
#include "settings/qt/KeyEquivContainer.h"
#include "settings/qt/SettingsWindow.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: settingsgrab OUT.png [FONT_POINTS] [FIELD]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3) {
        QFont f = QApplication::font();
        f.setPointSizeF(QString::fromLocal8Bit(argv[2]).toDouble());
        QApplication::setFont(f);
    }
    const QDir here(QCoreApplication::applicationDirPath());
    const QString bin = QDir::cleanPath(here.filePath("../bin"));
    if (QFileInfo::exists(QDir(bin).filePath("KxCxN.png"))) FaceArt::setFolder(bin);

    struct Quiet : FaceOutside {
        void PlaySound(int) override {}
        void Speak(const std::string&) override {}
    } outside;
    k7q::Core core(outside);
    core.Settings.InitSettings();
    core.Calc.InitMemory();
    CalcFace face(core);
    outside.attach(&face);
    SettingsWindow* w = SettingsWindow::Show(core);
    if (argc == 4) {
        const int field = QString::fromLocal8Bit(argv[3]).toInt();
        if (field >= 0 && field < 39) w->kbdEquiv()->efT_MouseDown(field);
    }
    QApplication::processEvents();
    if (!w->grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "settingsgrab: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("scale %.2f, %d x %d\n", w->scale(), w->width(), w->height());
    return 0;
}
