#include "face/qt/FaceOutside.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>

#include "engine/Core.h"
#include "face/FaceView.h"
#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "face/qt/SpeechQueue.h"

FaceOutside::FaceOutside() = default;
FaceOutside::~FaceOutside() { shutDown(); }

void FaceOutside::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    // The speech engine synthesises and plays from a thread of its own;
    // stopping or deleting it from here races with that thread over the
    // audio output and crashes in the sound server's hands. Nothing more is
    // queued, and the engine is left to end with the process (see main).
    if (speech_) {
        speech_->silence();
        [[maybe_unused]] SpeechQueue* left = speech_.release();
    }
    for (auto& effect : sounds_)
        if (effect) effect->stop();
}

void FaceOutside::attach(CalcFace* face) { face_ = face; }

void FaceOutside::PlaySound(int index) {
    if (!face_ || shutDown_) return;
    const k7q::FaceState::SoundChoice choice = k7q::FaceState::ChooseSound(index, face_->core().Settings);
    if (!choice.play) return;
    auto& effect = sounds_[choice.slot];
    if (!soundLoaded_[choice.slot]) {
        soundLoaded_[choice.slot] = true;
        const QString file = FaceArt::path(QString::fromLatin1(choice.file));
        if (QFileInfo::exists(file)) {
            effect = std::make_unique<QSoundEffect>();
            effect->setSource(QUrl::fromLocalFile(file));
        }
    }
    if (!effect) return;
    effect->setVolume(choice.volume / 100.0);
    effect->play();
}

void FaceOutside::Speak(const std::string& text) {
    if (shutDown_) return;
    if (!speech_) speech_ = std::make_unique<SpeechQueue>();
    speech_->speak(QString::fromStdString(text));
}

void FaceOutside::ShowErrorBox(const std::string& title, const std::string& detail) {
    // No title of its own: the window system names the box after the program.
    // Over the dialog that raised it (a key refused in the settings), else over the calculator.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = face_ ? face_->window() : nullptr;
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromStdString(title + "\n" + detail), QMessageBox::NoButton,
                    owner);
    box.setTextFormat(Qt::PlainText);  // error texts are never markup
    QPushButton* ok = box.addButton("Ok", QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}

void FaceOutside::DspNumber(const std::string& line) {
    if (face_) face_->DspNumber(line);
}
void FaceOutside::UpdateDisplay() {
    if (face_) face_->UpdateDisplay();
}
void FaceOutside::SetDisplayVisible(bool visible) {
    if (face_) face_->setDisplayShown(visible);
}
void FaceOutside::RepaintKey(int index) {
    if (face_) face_->RepaintKey(index);
}
void FaceOutside::RepaintBezel() {
    if (face_) face_->RepaintBezel();
}
void FaceOutside::UpdKeyImgs() {
    if (face_) face_->UpdKeyImgs();
}
void FaceOutside::SetKeyHelpTag(int index, const std::string& tag) {
    if (QWidget* key = face_ ? face_->key(index) : nullptr) key->setToolTip(QString::fromStdString(tag));
}
void FaceOutside::StartRunTimer() {
    if (face_) face_->startRunTimer();
}
void FaceOutside::StopRunTimer() {
    if (face_) face_->stopRunTimer();
}
void FaceOutside::StartPauseTimer() {
    if (face_) face_->startPauseTimer();
}
bool FaceOutside::ScheduleRunSlice() {
    if (!face_) return false;
    face_->scheduleRunSlice();
    return true;
}
