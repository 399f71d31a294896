#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/CoreFixture.h"

using namespace k7q;
using k7q::testing::CoreFixture;

namespace {
struct RunTimersTest : CoreFixture {
    CalcContainer& face = core.Face;
    void SetUp() override {
        CoreFixture::SetUp();
        G.bPrint = true;
        // The clock stands still unless a test moves it, so a loaded
        // machine never ends a slice early.
        out.workClock = [] { return std::chrono::nanoseconds(0); };
    }
    // R/S from the keyboard at line 001.
    void Start() {
        calc.prgLine = 1;
        calc.Key31();
    }
    int Stops() const { return out.TapeCount("[ R/S ]->STOP"); }
    // The stop sequence ran exactly `n` times in all.
    void ExpectStops(int n) const {
        EXPECT_EQ(Stops(), n);
        EXPECT_EQ(out.Count(2), n);
        EXPECT_EQ(out.runTimerStops, n);
        EXPECT_EQ(out.updates, n);
        EXPECT_TRUE(out.visible);
    }
};
}  // namespace

TEST_F(RunTimersTest, NormalSpeedRunsOneLinePerTickAndStopsOnce) {
    Load({"43|33|003", "43|33|005", "43|33|002", "43|33|005", "31"});
    Start();
    face.RSTimer_Action();
    EXPECT_EQ(calc.prgLine, 3);
    EXPECT_FALSE(out.visible);  // blinked
    face.RSTimer_Action();
    EXPECT_EQ(calc.prgLine, 2);
    EXPECT_TRUE(out.visible);
    face.RSTimer_Action();
    face.RSTimer_Action();  // the R/S line ends the run
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_EQ(calc.prgLine, 6);
    EXPECT_EQ(Stops(), 0);

    face.RSTimer_Action();
    ExpectStops(1);
    EXPECT_EQ(calc.prgLine, 6);  // the next R/S goes on after the R/S line
}

TEST_F(RunTimersTest, FastRunEndsWithinATickAndStopsAtTheNext) {
    core.Settings.bFast = true;
    Load({"43|33|003", "43|33|005", "43|33|002", "43|33|005", "31"});
    Start();
    face.RSTimer_Action();
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_EQ(calc.prgLine, 6);
    EXPECT_EQ(Stops(), 0);
    face.RSTimer_Action();
    ExpectStops(1);
}

TEST_F(RunTimersTest, ProgramEndingAtAnEmptyLineReturnsToLineZero) {
    for (bool fast : {false, true}) {
        core.Settings.bFast = fast;
        Load({"43|33|002", ""});
        Start();
        for (int tick = 0; tick < 4 && calc.bPrgRun; ++tick) face.RSTimer_Action();
        face.RSTimer_Action();
        EXPECT_FALSE(calc.bPrgRun);
        EXPECT_EQ(calc.prgLine, 0);
        EXPECT_FALSE(G.bError);
    }
    EXPECT_EQ(Stops(), 2);
}

TEST_F(RunTimersTest, ErrorStopsTheRunAndLeavesTheReport) {
    for (bool fast : {false, true}) {
        core.Settings.bFast = fast;
        G.bError = false;
        Load({"43|33|002", "46|1", "31"});
        Start();
        face.RSTimer_Action();
        if (!fast) face.RSTimer_Action();
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(G.errTitle, "ERROR: Program line 002");
        EXPECT_EQ(calc.prgLine, 2);
        face.RSTimer_Action();
        EXPECT_FALSE(calc.bPrgRun);
        EXPECT_TRUE(G.bError);  // shown at the next key release, not by the run
    }
    ExpectStops(2);
}

// A run that stops on an error asks for its report to be shown once the
// stop's tick is over, in normal and fast mode; the key after it works
// with no box of the run's. A key pressed before the report could open
// takes it for its own release, and the late call shows nothing.
TEST_F(RunTimersTest, StopOnAnErrorShowsTheReportOnceTheTickIsOver) {
    const std::string box = "error ERROR: '÷' operation|Division by 0.0";
    auto boxes = [&] { return std::count(out.calls.begin(), out.calls.end(), box); };
    for (bool fast : {false, true}) {
        for (bool keyFirst : {false, true}) {
            SetUp();
            out = k7q::testing::CoreRecorder{};
            G.bPrint = true;
            out.runReports = true;
            core.Settings.bFast = fast;
            Load({"1", "36", "0", "10", "31"});  // 1 ENTER 0 ÷
            Start();
            for (int tick = 0; tick < 10 && out.runTimerStops == 0; ++tick) face.RSTimer_Action();
            ExpectStops(1);
            ASSERT_EQ(out.calls.back(), "report asked");  // after the whole stop sequence
            EXPECT_EQ(out.reportRequests, 1);
            EXPECT_EQ(boxes(), 0);  // not inside the tick
            EXPECT_EQ(calc.Stk[1], 0);

            const int one = CalcContainer::IndexOf(1);
            if (keyFirst) {
                face.kbdDown(one);
                face.ShowRunReport();  // too late: the key has the report
                EXPECT_EQ(boxes(), 0);
                face.kbdUp(one);
                EXPECT_EQ(boxes(), 1);
            } else {
                face.ShowRunReport();
                EXPECT_EQ(boxes(), 1);
                EXPECT_EQ(out.TapeCount("*ERROR: '÷' operation*"), 1);
                EXPECT_FALSE(G.bError);
                face.ShowRunReport();  // called once only, shown once only
                face.kbdDown(one);
                face.kbdUp(one);
            }
            EXPECT_EQ(boxes(), 1);
            EXPECT_TRUE(calc.bEdit);  // the key typed its digit
            EXPECT_EQ(calc.Stk[1], 1);
            EXPECT_FALSE(G.bError);
        }
    }
}

// A run that stops without an error asks for no report.
TEST_F(RunTimersTest, StopWithoutAnErrorAsksForNoReport) {
    out.runReports = true;
    Load({"1", "31"});
    Start();
    face.RSTimer_Action();
    face.RSTimer_Action();
    face.RSTimer_Action();
    ExpectStops(1);
    EXPECT_EQ(out.reportRequests, 0);
}

// A program looping over "(" fills the algebraic store up to its bound and
// stops there on the refusal.
TEST_F(RunTimersTest, LoopOverOpeningParenthesisStopsAtTheBound) {
    S.bALG = true;
    core.Settings.bFast = true;
    Load({"1", "40", "43|44", "43|33|003"});
    Start();
    face.RSTimer_Action();
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_TRUE(G.bError);
    EXPECT_EQ(G.errTitle, "ERROR: Parenthesis Operation");
    EXPECT_EQ(std::count(calc.OpStack.begin(), calc.OpStack.end(), "("), 99);
    EXPECT_EQ(calc.OpStack.size(), 101u);
    face.RSTimer_Action();
    ExpectStops(1);
}

// A run that stopped on an error leaves its report for the next key: the
// key works as it would without it, and its release shows the run's report
// ahead of any of its own.
TEST_F(RunTimersTest, KeyAfterAFailedRunWorksAndShowsTheRunsReportFirst) {
    // 7 CHS then the square root fails; line 004 is where R/S goes on.
    const std::vector<std::string> program = {"7", "16", "43|21", "9"};
    struct Case {
        const char* what;
        bool alg;
        int key;
        double x;
        bool ownError;  // the key fails too
    };
    const Case cases[] = {
        {"n stores X", false, 11, -7, false},
        {"= finishes the chain", true, 36, 2 - 7, false},
        {"R/S runs on", false, 31, 9, false},
        {"y^x fails on its own", false, 21, -7, true},
    };
    for (const Case& c : cases) {
        SetUp();
        S.bALG = c.alg;
        Load(c.alg ? std::vector<std::string>{"2", "40", "7", "16", "43|21", "9"} : program);
        // Ticks until every run started has been stopped.
        auto runToStop = [&] {
            for (int tick = 0; tick < 20 && out.runTimerStops < out.runTimerStarts; ++tick) face.RSTimer_Action();
        };
        Start();
        runToStop();
        ASSERT_TRUE(G.bError) << c.what;
        const std::string runTitle = G.errTitle;
        const std::string runBox = "error " + runTitle + "|" + G.errMsg;
        out.calls.clear();
        out.tape.clear();

        const int index = CalcContainer::IndexOf(c.key);
        face.kbdDown(index);
        face.kbdUp(index);
        runToStop();

        EXPECT_EQ(calc.Stk[1], c.x) << c.what;
        if (c.key == 11) {
            EXPECT_EQ(calc.Fin.N, -7) << c.what;
        }
        std::vector<std::string> boxes;
        for (const std::string& call : out.calls)
            if (call.rfind("error ", 0) == 0) boxes.push_back(call);
        ASSERT_EQ(boxes.size(), c.ownError ? 2u : 1u) << c.what;
        EXPECT_EQ(boxes[0], runBox) << c.what;
        if (c.ownError) {
            EXPECT_NE(boxes[1], runBox) << c.what;
        }
        EXPECT_FALSE(G.bError) << c.what;
        EXPECT_EQ(out.TapeCount("*" + runTitle + "*"), 1) << c.what;
    }
}

// R/S after a failed run starts a new one while its release shows the old
// report; a report the new run leaves while that box is open never opens
// inside it: the new run's stop asks for it to be shown after, and where
// that cannot be, the next release shows it.
TEST_F(RunTimersTest, ReportOfARunStartedUnderABoxWaitsForTheBoxToClose) {
    const std::string report = "error ERROR: Program line 001|Can't run the program code 46|1";
    auto boxes = [&] { return std::count(out.calls.begin(), out.calls.end(), report); };
    for (bool asked : {false, true}) {
        SetUp();
        out = k7q::testing::CoreRecorder{};
        out.runReports = asked;
        Load({"46|1"});
        Start();
        face.RSTimer_Action();
        face.RSTimer_Action();
        ASSERT_TRUE(G.bError);  // R/S comes before the report could open
        out.calls.clear();
        out.duringBox = [&] {
            while (out.runTimerStops < out.runTimerStarts) face.RSTimer_Action();
        };
        const int rs = CalcContainer::IndexOf(31);
        face.kbdDown(rs);
        face.kbdUp(rs);
        EXPECT_EQ(out.runTimerStops, 2);  // the new run failed under the box
        EXPECT_TRUE(G.bError);
        EXPECT_EQ(boxes(), 1);

        out.duringBox = nullptr;
        if (asked) {
            EXPECT_EQ(out.reportRequests, 2);
            face.ShowRunReport();
        } else {
            const int clx = CalcContainer::IndexOf(35);
            face.kbdDown(clx);
            face.kbdUp(clx);
        }
        EXPECT_FALSE(G.bError);
        EXPECT_EQ(boxes(), 2);
        EXPECT_EQ(out.calls.back(), report);
    }
}

TEST_F(RunTimersTest, KeyPressStopsTheRunAtTheNextTick) {
    Load({"43|33|001"});
    Start();
    face.RSTimer_Action();
    calc.bPrgRun = false;  // what a key press does
    face.RSTimer_Action();
    ExpectStops(1);
}

TEST_F(RunTimersTest, RunStartedBeyondTheLastLineStopsWithoutRunningALine) {
    calc.prgLine = 1000;
    calc.Key31();
    face.RSTimer_Action();
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_EQ(calc.prgLine, 1000);
    EXPECT_EQ(Stops(), 1);

    calc.prgLine = -3;
    calc.Key31();
    face.RSTimer_Action();
    EXPECT_EQ(calc.prgLine, 0);
    EXPECT_EQ(Stops(), 2);
}

TEST_F(RunTimersTest, FastRunWithStopAtLine999ExecutesNothingPastIt) {
    core.Settings.bFast = true;
    calc.PrgLst[998] = "43|33|999";
    calc.PrgLst[999] = "31";
    calc.prgLine = 998;
    calc.Key31();
    face.RSTimer_Action();
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_EQ(calc.prgLine, 1000);
    EXPECT_EQ(out.runTimerStarts, 1);  // no new run started
    face.RSTimer_Action();
    EXPECT_EQ(Stops(), 1);
}

TEST_F(RunTimersTest, PauseHoldsTheDisplayForThePauseTimer) {
    for (bool fast : {false, true}) {
        core.Settings.bFast = fast;
        out.drawn.clear();
        out.sounds.clear();
        Load({"43|31", "31"});
        Start();
        face.RSTimer_Action();
        EXPECT_TRUE(calc.bPause);
        EXPECT_EQ(calc.prgLine, 2);
        EXPECT_EQ(out.Count(2), 1);
        EXPECT_EQ(out.drawn.back(), calc.dspLine);
        EXPECT_TRUE(out.visible);
        EXPECT_EQ(out.pauseTimerStarts, fast ? 2 : 1);

        face.RSTimer_Action();  // ticks do nothing while paused
        EXPECT_TRUE(out.visible);
        EXPECT_EQ(calc.prgLine, 2);

        face.PauseTimer_Action();
        EXPECT_FALSE(calc.bPause);
        EXPECT_EQ(out.drawn.back(), "  RUNNIN9  ");
        face.RSTimer_Action();
        face.RSTimer_Action();
        EXPECT_FALSE(calc.bPrgRun);
    }
}

// A fast run that never ends still hands the tick back, so the event loop
// can deliver the key press that stops it.
TEST_F(RunTimersTest, EndlessFastRunReturnsFromEveryTick) {
    core.Settings.bFast = true;
    Load({"43|33|002", "43|33|001"});
    Start();
    out.clockStep = std::chrono::milliseconds(1);
    G.bPrint = false;  // a tape line per GTO would only fill memory here
    for (int tick = 0; tick < 3; ++tick) {
        face.RSTimer_Action();
        EXPECT_TRUE(calc.bPrgRun);
    }
    G.bPrint = true;
    calc.bPrgRun = false;
    face.RSTimer_Action();
    EXPECT_EQ(Stops(), 1);
}

// The hand-back deadline is checked after every line: lines that take
// long each end the slice as soon as it is used up.
TEST_F(RunTimersTest, FastSliceEndsAtTheFirstLineThatUsesItUp) {
    core.Settings.bFast = true;
    Load({"43|33|002", "43|33|003", "43|33|004", "43|33|001"});
    Start();
    for (auto [step, lines] : {std::pair{60, 1}, {20, 3}}) {
        out.clockStep = std::chrono::milliseconds(step);
        const int from = calc.prgLine;
        face.RSTimer_Action();
        EXPECT_TRUE(calc.bPrgRun);
        EXPECT_EQ(calc.prgLine, (from - 1 + lines) % 4 + 1) << step;
    }
}

// A fast run reads the clock about every millisecond, not after every
// line: the count of lines between readings follows the time they take.
// A program that turns from quick lines to slow ones (f AMORT of 99,999
// periods) still ends its slice on time.
TEST_F(RunTimersTest, FastRunReadsTheClockAboutEveryMillisecond) {
    using std::chrono::nanoseconds;
    core.Settings.bFast = true;
    G.bPrint = false;
    // R1 counts the passes of 001-008 until it reaches R2; then 009-011
    // amortize 99,999 periods again and again.
    Load({"45|1", "1", "40", "44|1", "45|2", "43|34", "43|33|009", "43|33|001", "45|0", "42|11", "43|33|009"});
    calc.StoReg[0] = 99999;
    calc.Fin.xI = 0.5;
    calc.Fin.PV = 100000;
    calc.Fin.PMT = -500;
    // 250 ns a pass of the quick lines, 40 ns a period amortized (4 ms a line).
    out.workClock = [&] { return nanoseconds(static_cast<long long>(calc.StoReg[1] * 250 + calc.Fin.N * 40)); };
    struct Case {
        const char* what;
        double passes;       // of the quick lines before the slow ones
        double minPasses;    // done by the end of the first slice
    };
    const Case cases[] = {
        {"quick lines only", 1e15, 199000},
        {"slow lines from 25 ms on", 100000, 100000},
    };
    for (const Case& c : cases) {
        calc.StoReg[1] = 0;
        calc.StoReg[2] = c.passes;
        calc.Fin.N = 0;
        face.linesPerCheck = 1;
        out.clockReads = 0;
        Start();
        face.RSTimer_Action();
        const double ms = out.workClock().count() / 1e6;
        EXPECT_TRUE(calc.bPrgRun) << c.what;
        EXPECT_GE(ms, 50) << c.what;
        EXPECT_LE(ms, 56) << c.what;  // at most a millisecond and one slow line late
        EXPECT_GE(calc.StoReg[1], c.minPasses) << c.what;
        EXPECT_LT(out.clockReads, 200) << c.what;  // over a million lines ran
        calc.bPrgRun = false;
        face.RSTimer_Action();
    }
}

// Each run learns its own pace, and learns it again when tracing starts: a
// traced part (a tape line for every line) after a long quick one, begun by
// R/S or by Trace turned on mid-run, reads the clock after its first line,
// so its first slice ends on time.
TEST_F(RunTimersTest, TracingLearnsItsOwnPaceAfterAQuickRun) {
    using std::chrono::nanoseconds;
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "R/S again" : "Trace on mid-run");
        core.Settings.bFast = true;
        G.bPrint = false;
        out.tape.clear();
        // R1 counts the passes of seven lines, without end.
        Load({"45|1", "1", "40", "44|1", "45|2", "43|34", "31", "43|33|001"});
        calc.StoReg[1] = 0;
        calc.StoReg[2] = 1e15;
        // 100 ns a quick line, 50 us a line that prints on the tape.
        std::vector<std::size_t> reads;  // tape lines at each reading of the traced part
        bool traced = false;
        out.workClock = [&] {
            if (traced) reads.push_back(out.tape.size());
            return nanoseconds(static_cast<long long>(calc.StoReg[1] * 700) +
                               static_cast<long long>(out.tape.size()) * 50000);
        };
        Start();
        face.RSTimer_Action();
        ASSERT_GT(calc.StoReg[1], 10000);  // long enough to learn a quick pace
        if (restart) {
            calc.bPrgRun = false;
            face.RSTimer_Action();
        }

        G.bPrint = true;
        const auto before = out.workClock();
        if (restart) Start();
        traced = true;
        face.RSTimer_Action();
        traced = false;
        // The slice's own first reading, then one after the first line.
        ASSERT_GE(reads.size(), 2u);
        EXPECT_LE(reads[1] - reads[0], 1u);
        EXPECT_LE(out.workClock() - before, std::chrono::milliseconds(52));
        EXPECT_GT(reads.back() - reads[0], 100u);  // and then many lines
        calc.bPrgRun = false;
        face.RSTimer_Action();
    }
}

// Between ticks a fast run goes on in slices as soon as the window has
// handled its events; a slice runs lines only, the ticks blink and stop.
TEST_F(RunTimersTest, FastRunGoesOnInSlicesBetweenTicks) {
    core.Settings.bFast = true;
    out.clockStep = std::chrono::milliseconds(60);  // one line a slice
    out.slices = true;
    Load({"43|33|002", "43|33|003", "43|31", "43|33|005", "46|1"});
    Start();
    face.RSTimer_Action();
    EXPECT_EQ(calc.prgLine, 2);
    EXPECT_EQ(out.sliceRequests, 1);
    EXPECT_FALSE(out.visible);  // the tick blinked

    // A tick while a slice is coming leaves the lines to it.
    face.RSTimer_Action();
    EXPECT_EQ(calc.prgLine, 2);
    EXPECT_TRUE(out.visible);
    EXPECT_EQ(out.sliceRequests, 1);

    face.RunSlice();
    EXPECT_EQ(calc.prgLine, 3);
    EXPECT_EQ(out.sliceRequests, 2);
    EXPECT_TRUE(out.visible);  // a slice does not blink

    face.RunSlice();  // PSE: the pause begins, no slice is asked for
    EXPECT_TRUE(calc.bPause);
    EXPECT_EQ(out.pauseTimerStarts, 1);
    EXPECT_EQ(out.sliceRequests, 2);
    face.RunSlice();  // none was asked for
    EXPECT_EQ(calc.prgLine, 4);

    face.PauseTimer_Action();
    face.RSTimer_Action();
    face.RunSlice();  // the unrunnable line ends the run within the slice
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_TRUE(G.bError);
    EXPECT_EQ(out.sliceRequests, 3);
    face.RunSlice();  // an ended run waits for the tick's stop
    EXPECT_EQ(calc.prgLine, 5);
    face.RSTimer_Action();
    EXPECT_EQ(Stops(), 1);
    EXPECT_EQ(out.runTimerStops, 1);
    EXPECT_EQ(out.sliceRequests, 3);

    // A stop drops the slice still to come: the next run's first tick runs
    // its lines.
    G.bError = false;
    Start();
    face.RSTimer_Action();
    EXPECT_EQ(out.sliceRequests, 4);
    calc.bPrgRun = false;  // a key press
    face.RSTimer_Action();
    Start();
    face.RSTimer_Action();
    EXPECT_EQ(calc.prgLine, 2);

    calc.bPrgRun = false;
    face.RSTimer_Action();

    // At normal speed no slice is asked for, and none runs.
    core.Settings.bFast = false;
    Start();
    face.RSTimer_Action();
    face.RunSlice();
    EXPECT_EQ(calc.prgLine, 2);
    EXPECT_EQ(out.sliceRequests, 5);
}

// A fast run leaves the display line alone while it works; the pause and
// the stop still show the program's X.
TEST_F(RunTimersTest, FastRunShowsXAtItsPauseAndStop) {
    core.Settings.bFast = true;
    Load({"7", "43|31", "8", "31"});
    Start();
    face.RSTimer_Action();
    ASSERT_TRUE(calc.bPause);
    const std::string paused = out.drawn.back();
    EXPECT_NE(paused.find("7.00"), std::string::npos) << paused;
    face.PauseTimer_Action();
    face.RSTimer_Action();
    face.RSTimer_Action();
    EXPECT_FALSE(calc.bPrgRun);
    EXPECT_NE(calc.dspLine.find("8.00"), std::string::npos) << calc.dspLine;
}
