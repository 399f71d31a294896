#pragma once
#include <chrono>
#include <string>

namespace k7q {

// Sound indexes of Outside::PlaySound and Global_Methods::PlaySound. Indexes
// 3 and 5 are two further effects that nothing plays; any index not named
// here plays the error sound.
enum SoundIndex : int {
    kSoundClick = 0,    // key press
    kSoundRelease = 1,  // key release
    kSoundStop = 2,     // program stop and pause
    kSoundPreview = 4,  // effect preview in the settings
    kSoundTape = 6,     // tape line
    kSoundError = -1,
};

// Everything the core asks of the world outside it. The Qt face implements
// it for real; tests and the command-line tools fake it. Every call has a
// harmless default so a fake overrides only what it watches.
class Outside {
public:
    virtual ~Outside() = default;

    // One paper-tape line (only called while tape printing is on).
    virtual void PrintKey(const std::string& keyText, const std::string& valueText) { (void)keyText; (void)valueText; }
    // One of the SoundIndex values above.
    virtual void PlaySound(int index) { (void)index; }
    // Queued speech: never cuts off a text already being spoken.
    virtual void Speak(const std::string& text) { (void)text; }
    // Modal error box with a title and a detail line.
    virtual void ShowErrorBox(const std::string& title, const std::string& detail) { (void)title; (void)detail; }

    // Draw this display line at once (temporary displays, RUNNING ...).
    virtual void DspNumber(const std::string& line) { (void)line; }
    // Refresh the whole face: annunciators, key pictures, display, memory panel.
    virtual void UpdateDisplay() {}
    // Show or hide the LCD (a running program blinks it).
    virtual void SetDisplayVisible(bool visible) { (void)visible; }
    // A key's pressed state changed; redraw it at once.
    virtual void RepaintKey(int index) { (void)index; }
    // The display colour or width changed; redraw the bezel at once.
    virtual void RepaintBezel() {}
    // Cut the key pictures again (the CLx and - keys follow bDelDigit).
    virtual void UpdKeyImgs() {}
    // The tooltip of face key 0..38.
    virtual void SetKeyHelpTag(int index, const std::string& tag) { (void)index; (void)tag; }

    // Program-run timer (100 ms, repeating) and pause timer (2000 ms, one shot).
    virtual void StartRunTimer() {}
    virtual void StopRunTimer() {}
    virtual void StartPauseTimer() {}
    // A fast run has more lines to run: call CalcContainer::RunSlice as soon
    // as the events waiting now are handled, not at the next tick. True when
    // that call will come; false leaves the lines to the next tick.
    virtual bool ScheduleRunSlice() { return false; }
    // A run stopped with a report not yet shown: call
    // CalcContainer::ShowRunReport once the event being handled now is over,
    // never inside it. True when that call will come; false leaves the
    // report to the next key release.
    virtual bool ScheduleRunReport() { return false; }
    // The time now, for the fast run's hand-back deadline.
    virtual std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

    // Menu bar: File, Edit and View are hidden while the calculator is off.
    virtual void SetMenusVisible(bool visible) { (void)visible; }
    virtual void OpenUrl(const std::string& url) { (void)url; }
    virtual void OpenSettingsDialog() {}
    virtual void Quit() {}
};

} // namespace k7q
