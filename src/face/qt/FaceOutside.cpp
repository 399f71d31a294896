/*
 * Relays the engine's requests for display, keys, timers, sounds, speech and error boxes to the
 * attached CalcFace, doing nothing while none is attached. The media player is loaded at the first
 * sound or spoken text, not at construction. shutDown() runs at most once, from the shell or the
 * destructor, and after it every sound and text is dropped.
 */
#include "face/qt/FaceOutside.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "engine/Core.h"
#include "face/FaceView.h"
#include "face/qt/CalcFace.h"
#include "face/qt/FaceArt.h"
#include "face/qt/MediaPlayer.h"

FaceOutside::FaceOutside() = default;
FaceOutside::~FaceOutside() { shutDown(); }

void FaceOutside::shutDown() {
    // A second call, such as the destructor's after an explicit shut-down, does nothing.
    if (shutDown_) return;
    shutDown_ = true;
    // The player leaves its speech engine to end with the process (see main).
    if (media_) media_->shutDown();
}

MediaPlayer* FaceOutside::media() {
    // The load is tried only once: a failed load leaves media_ null for good, so every later sound
    // and text is skipped without retrying.
    if (!mediaTried_) {
        mediaTried_ = true;
        media_ = LoadMediaPlayer();
    }
    return media_.get();
}

void FaceOutside::attach(CalcFace* face) { face_ = face; }

void FaceOutside::PlaySound(int index) {
    // The face is needed for the settings that choose the sound, so without one nothing plays.
    if (!face_ || shutDown_) return;
    const k7q::FaceState::SoundChoice choice = k7q::FaceState::ChooseSound(index, face_->core().Settings);
    if (!choice.play) return;
    if (MediaPlayer* m = media()) m->play(choice.slot, FaceArt::path(QString::fromLatin1(choice.file)), choice.volume);
}

void FaceOutside::Speak(const std::string& text) {
    if (shutDown_) return;
    if (MediaPlayer* m = media()) m->speak(QString::fromStdString(text));
}

void FaceOutside::ShowErrorBox(const std::string& title, const std::string& detail) {
    // No title of its own: the window system names the box after the program.
    // Over the dialog that raised it (a key refused in the settings), else over the calculator.
    QWidget* owner = QApplication::activeModalWidget();
    // With no modal dialog and no attached face, the box has no owner.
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
    // Does nothing when no face is attached or the face has no widget for that index.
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
    // False tells the engine that no slice was scheduled because no face is attached.
    if (!face_) return false;
    face_->scheduleRunSlice();
    return true;
}
bool FaceOutside::ScheduleRunReport() {
    if (!face_) return false;
    face_->scheduleRunReport();
    return true;
}
