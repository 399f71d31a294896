#pragma once
#include <memory>
#include <string>

#include "engine/Outside.h"

class CalcFace;
class MediaPlayer;

// The face's share of the outside world: drawing, sounds, speech, the
// error box and the run timers. The shell derives from it for the tape,
// menus, quitting, web pages and the settings dialog.
//   FaceOutside out; k7q::Core core(out); CalcFace face(core); out.attach(&face);
class FaceOutside : public k7q::Outside {
public:
    FaceOutside();
    ~FaceOutside() override;
    FaceOutside(const FaceOutside&) = delete;
    FaceOutside& operator=(const FaceOutside&) = delete;

    virtual void attach(CalcFace* face);

    // Ends speech and sound effects for good, in an order the sound server
    // survives: speech silenced first (its engine is left to the process's
    // end), then every effect stopped. Nothing plays or speaks afterwards:
    // a key released during the quit stays silent.
    void shutDown();
    CalcFace* face() const { return face_; }

    void PlaySound(int index) override;
    void Speak(const std::string& text) override;
    void ShowErrorBox(const std::string& title, const std::string& detail) override;

    void DspNumber(const std::string& line) override;
    void UpdateDisplay() override;
    void SetDisplayVisible(bool visible) override;
    void RepaintKey(int index) override;
    void RepaintBezel() override;
    void UpdKeyImgs() override;
    void SetKeyHelpTag(int index, const std::string& tag) override;

    void StartRunTimer() override;
    void StopRunTimer() override;
    void StartPauseTimer() override;
    bool ScheduleRunSlice() override;
    bool ScheduleRunReport() override;

private:
    // The sound and speech player, loaded at the first sound or text.
    MediaPlayer* media();

    CalcFace* face_ = nullptr;
    std::unique_ptr<MediaPlayer> media_;
    bool mediaTried_ = false;
    bool shutDown_ = false;
};
