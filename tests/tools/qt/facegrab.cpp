// Renders the real calculator face after a key script into a PNG.
//   facegrab OUT.png [SCALE] < script
// Standard input holds keyrun's command lines (key codes, "reset",
// "set NAME VALUE", "tape on|off"); a key line ending in "down" leaves its
// last key held. Each line is answered with keyrun's state line; then the
// face is drawn as the user would see it, at SCALE (default 0.5).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "dispatch/KeyScript.h"
#include "engine/Core.h"
#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "face/qt/FaceOutside.h"

namespace {

// The face's outside without sound, speech or dialogs: tape lines and
// error boxes become part of the script's answers.
class GrabOutside : public FaceOutside {
public:
    k7q::KeyScript* script = nullptr;
    void PrintKey(const std::string& keyText, const std::string& valueText) override {
        if (script) script->NoteTape(keyText, valueText);
    }
    void ShowErrorBox(const std::string& title, const std::string& detail) override {
        if (script) script->NoteError(title, detail);
    }
    void PlaySound(int) override {}
    void Speak(const std::string&) override {}
};

// The pictures are generated next to the program; a test tool in
// build/tests finds them in build/bin.
void FindArt() {
    const QDir here(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(here.filePath("KxCxN.png"))) return;
    const QString bin = QDir::cleanPath(here.filePath("../bin"));
    if (QFileInfo::exists(QDir(bin).filePath("KxCxN.png"))) FaceArt::setFolder(bin);
}

bool IsSetupCommand(const std::string& line) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    return first == "reset" || first == "set" || first == "tape";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: facegrab OUT.png [SCALE] < script\n");
        return 2;
    }
    double scale = 0.5;
    if (argc == 3) {
        bool ok = false;
        scale = QString::fromLocal8Bit(argv[2]).toDouble(&ok);
        if (!ok || scale < 0.1 || scale > 4.0) {
            std::fprintf(stderr, "facegrab: SCALE must be a number from 0.1 to 4\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FindArt();

    GrabOutside outside;
    k7q::Core core(outside);
    k7q::KeyScript script(core, [](const std::string& s) {
        std::fwrite(s.data(), 1, s.size(), stdout);
        std::fputc('\n', stdout);
    });
    outside.script = &script;
    script.Reset();
    core.Globals.scrScale = scale;
    CalcFace face(core);
    outside.attach(&face);
    face.UpdHelpTagKeyEq();
    face.show();

    for (std::string line; std::getline(std::cin, line);) {
        script.Run(line);
        // Key lines refresh the face at each release; the set-up commands
        // change the state behind its back.
        if (IsSetupCommand(line)) {
            face.UpdKeyImgs();
            face.RepaintBezel();
            face.UpdateDisplay();
        }
    }
    std::fflush(stdout);
    if (!face.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "facegrab: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
