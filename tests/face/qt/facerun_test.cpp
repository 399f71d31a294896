#include <QEventLoop>
#include <QMenu>
#include <QTest>
#include <algorithm>

#include "face/qt/FaceTestSupport.h"

using namespace k7q;
using facetest::FaceTest;

namespace {

// X + 1 as a stored program: 001 "1", 002 "+", then an empty line ends it.
struct RunTimerTest : FaceTest {
    void SetUp() override {
        FaceTest::SetUp();
        core->Calc.PrgLst[1] = "1";
        core->Calc.PrgLst[2] = "40";
        core->Calc.Stk[1] = 5;
        core->Calc.prgLine = 1;
        core->Calc.EndOfEditing();
        face->UpdateDisplay();
    }
    long StopLines() const {
        return std::count(out->tape.begin(), out->tape.end(), std::make_pair(std::string("[ R/S ]->STOP"), std::string()));
    }
};

} // namespace

TEST_F(RunTimerTest, TicksStepOneLineEach) {
    core->Calc.Key31();
    ASSERT_TRUE(core->Calc.bPrgRun);
    ASSERT_TRUE(face->runTimer().isActive());
    EXPECT_EQ(face->runTimer().interval(), 100);
    EXPECT_FALSE(face->runTimer().isSingleShot());
    EXPECT_EQ(LcdAt(220), facetest::GlyphColour("cru"));  // "  RUNNIN9  "
    face->runTimer().stop();  // the test drives the ticks itself

    core->Face.RSTimer_Action();
    EXPECT_EQ(core->Calc.prgLine, 2);
    EXPECT_EQ(core->Calc.Stk[1], 1);
    EXPECT_FALSE(face->displayShown());  // blink: dark phase
    core->Face.RSTimer_Action();
    EXPECT_EQ(core->Calc.prgLine, 3);
    EXPECT_EQ(core->Calc.Stk[1], 6);
    EXPECT_TRUE(face->displayShown());
    core->Face.RSTimer_Action();  // the empty line ends the run
    EXPECT_FALSE(core->Calc.bPrgRun);
    core->Face.RSTimer_Action();  // the stop sequence
    EXPECT_TRUE(face->displayShown());
    EXPECT_EQ(out->sounds.back(), 2);
    EXPECT_EQ(LcdAt(120), facetest::GlyphColour("d06"));
}

TEST_F(RunTimerTest, RunsOnItsOwnTimer) {
    core->Globals.bPrint = true;
    core->Calc.Key31();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !face->runTimer().isActive(); }, 5000));
    EXPECT_EQ(core->Calc.Stk[1], 6);
    EXPECT_TRUE(face->display()->isVisible());
    EXPECT_EQ(LcdAt(120), facetest::GlyphColour("d06"));
    EXPECT_EQ(StopLines(), 1);
}

TEST_F(RunTimerTest, PauseShowsTheLineThenRunsOn) {
    core->Calc.PrgLst[2] = "43|31";  // PSE
    core->Calc.PrgLst[3] = "40";
    core->Calc.Key31();
    face->runTimer().stop();
    core->Face.RSTimer_Action();
    core->Face.RSTimer_Action();  // PSE
    EXPECT_TRUE(core->Calc.bPause);
    EXPECT_TRUE(face->pauseTimer().isActive());
    EXPECT_TRUE(face->pauseTimer().isSingleShot());
    EXPECT_EQ(face->pauseTimer().interval(), 2000);
    EXPECT_TRUE(face->displayShown());
    EXPECT_EQ(LcdAt(120), facetest::GlyphColour("d01"));  // X, steady
    core->Face.RSTimer_Action();  // ticks do nothing while paused
    EXPECT_TRUE(face->displayShown());
    face->pauseTimer().stop();
    core->Face.PauseTimer_Action();
    EXPECT_FALSE(core->Calc.bPause);
    EXPECT_EQ(LcdAt(220), facetest::GlyphColour("cru"));
}

TEST_F(RunTimerTest, EndlessRunStaysResponsiveAndStops) {
    // 001 1, 002 +, 003 GTO 001: runs for ever until something stops it.
    core->Calc.PrgLst[3] = "43|33|001";
    for (bool fast : {false, true}) {
        core->Settings.bFast = fast;
        core->Calc.prgLine = 1;
        core->Globals.bPrint = true;
        out->tape.clear();
        // The loop adds 1 to the larger of X and Y with every pass.
        auto count = [&] { return std::max(core->Calc.Stk[1], core->Calc.Stk[2]); };
        const double before = count();
        core->Calc.Key31();
        // Let the loop make some passes first, however busy the machine is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return count() > before; }, 5000)) << fast;
        // A key press arrives through the event loop while the program runs;
        // it only stops the run: no click, no key action.
        bool handled = false;
        QTimer::singleShot(0, [&] {
            handled = true;
            out->sounds.clear();
            core->Face.kbdDown(5);
            EXPECT_FALSE(core->Calc.bPrgRun);
            EXPECT_FALSE(core->Face.down[5]);
            core->Face.kbdUp(5);
            EXPECT_TRUE(out->sounds.empty());
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }, 2000)) << fast;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !face->runTimer().isActive(); }, 2000)) << fast;
        EXPECT_GT(count(), before) << fast;
        EXPECT_EQ(out->sounds.back(), 2) << fast;
        EXPECT_EQ(StopLines(), 1) << fast;
        EXPECT_TRUE(face->display()->isVisible()) << fast;
    }
}

// A fast run goes on as soon as the window has handled its events, not only
// at the run timer's ticks; its stop ends the slices too.
TEST_F(RunTimerTest, FastRunGoesOnBetweenTicks) {
    core->Calc.PrgLst[3] = "43|33|001";
    core->Settings.bFast = true;
    auto count = [&] { return std::max(core->Calc.Stk[1], core->Calc.Stk[2]); };
    core->Calc.Key31();
    face->runTimer().stop();  // from here on only slices move the run
    core->Face.RSTimer_Action();
    ASSERT_TRUE(core->Calc.bPrgRun);
    EXPECT_TRUE(face->sliceTimer().isActive());
    const double afterTick = count();
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() > afterTick; }, 5000));

    core->Face.kbdDown(5);  // a key press ends the run
    core->Face.kbdUp(5);
    core->Face.RSTimer_Action();
    EXPECT_FALSE(face->sliceTimer().isActive());
    EXPECT_FALSE(face->runTimer().isActive());
    const double stopped = count();
    QTest::qWait(20);
    EXPECT_EQ(count(), stopped);
}

namespace {

// 1 ENTER 0 ÷: the run stops on the division.
struct RunReportTest : RunTimerTest {
    void SetUp() override {
        RunTimerTest::SetUp();
        core->Calc.PrgLst[1] = "1";
        core->Calc.PrgLst[2] = "36";
        core->Calc.PrgLst[3] = "0";
        core->Calc.PrgLst[4] = "10";
    }
    void Start(bool fast) {
        core->Settings.bFast = fast;
        core->Calc.prgLine = 1;
        core->Calc.Key31();
    }
    bool Reported() const {
        return out->errors.size() == 1 && out->errors[0].first == "ERROR: '÷' operation" &&
               out->errors[0].second == "Division by 0.0";
    }
};

}  // namespace

// The report opens by itself once the stop is over, in normal and fast
// mode; the next key then only does its own work.
TEST_F(RunReportTest, StopOnAnErrorShowsItsReport) {
    for (bool fast : {false, true}) {
        out->errors.clear();
        bool afterStop = false;
        out->onBox = [&] { afterStop = !face->runTimer().isActive() && face->displayShown() && out->sounds.back() == 2; };
        Start(fast);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !out->errors.empty(); }, 5000)) << fast;
        EXPECT_TRUE(Reported()) << fast;
        EXPECT_TRUE(afterStop) << fast;
        EXPECT_FALSE(core->Globals.bError) << fast;
        core->Face.kbdDown(1);
        core->Face.kbdUp(1);
        EXPECT_EQ(out->errors.size(), 1u) << fast;
        EXPECT_EQ(core->Calc.Stk[1], 1) << fast;
        core->Calc.EndOfEditing();
    }
}

// A run that stops while a box or a menu is open waits with its report
// until that is closed: a box never opens inside another event's handling.
TEST_F(RunReportTest, ReportWaitsForAnOpenBoxOrMenu) {
    // An open box waits in an event loop of its own, inside the event that
    // opened it; the test's own loop stands for the window's.
    std::size_t duringBox = 99;
    QEventLoop window;
    QTimer::singleShot(0, &window, [&] {
        Start(true);
        QEventLoop box;
        QTimer::singleShot(600, &box, &QEventLoop::quit);
        box.exec();
        duringBox = out->errors.size();
        window.quit();
    });
    window.exec();
    EXPECT_FALSE(face->runTimer().isActive());  // the run stopped under the box
    EXPECT_EQ(duringBox, 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !out->errors.empty(); }, 2000));
    EXPECT_TRUE(Reported());

    out->errors.clear();
    QMenu menu;
    menu.addAction("Copy");
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, 2000));
    Start(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !face->runTimer().isActive(); }, 2000));
    QTest::qWait(200);
    EXPECT_TRUE(out->errors.empty());
    menu.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !out->errors.empty(); }, 2000));
    EXPECT_TRUE(Reported());
}
