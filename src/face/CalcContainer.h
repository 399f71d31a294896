#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/Sizes.h"

namespace k7q {

class Core;

// The face's computing side: key codes, pressed states, the key press and
// release, and the program-run timers' ticks. The Qt face draws from it and
// hands it mouse and keyboard events.
class CalcContainer {
public:
    static constexpr int kKeys = kKeyCount;
    // Key code of each key index, ascending (digits 0-9, then 10 ... 49).
    static constexpr std::array<int, kKeys> kCodes{
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
        10, 11, 12, 13, 14, 15, 16,
        20, 21, 22, 23, 24, 25, 26,
        30, 31, 32, 33, 34, 35, 36,
        40, 41, 42, 43, 44, 45,
        48, 49};
    static int Code(int index) { return (index >= 0 && index < kKeys) ? kCodes[index] : -1; }
    static int IndexOf(int code) {
        for (int i = 0; i < kKeys; ++i)
            if (kCodes[i] == code) return i;
        return -1;
    }

    explicit CalcContainer(Core& core) : C(core) {}

    std::array<bool, kKeys> down{};  // KbdKeyMaster.down of every key
    bool dspVisible = true;          // the LCD is shown; a run blinks it

    // Error reports that a key press found not yet shown (a run that
    // stopped on an error, pressed before its report could open): the key
    // works with the flag down, and its release shows these first, then its
    // own.
    struct Report {
        std::string title, detail;
    };
    std::vector<Report> heldReports;

    void kbdDown(int index);  // one key press (dispatch/)
    void kbdUp(int index);    // its release (face/)

    // Program-run timers: the GUI calls these on its timers' ticks.
    void RSTimer_Action();     // every 100 ms while a program runs
    void PauseTimer_Action();  // 2000 ms after a PSE
    // One more slice of a fast run between two ticks (Outside::ScheduleRunSlice).
    void RunSlice();
    // The report of a run that stopped on an error, once the stop's event
    // is over (Outside::ScheduleRunReport).
    void ShowRunReport();
    // A report has been asked for and has not been shown yet.
    bool reportPending = false;
    // A slice has been asked for and has not run yet: the lines are its to
    // run, and a tick meanwhile only blinks and tests.
    bool slicePending = false;
    // Lines a fast run runs between two readings of the clock, learned as
    // it goes so that a reading falls about every millisecond.
    unsigned linesPerCheck = 1;
    // Whether that count was learned on traced lines.
    bool pacedTraced = false;

private:
    Core& C;
};

} // namespace k7q
