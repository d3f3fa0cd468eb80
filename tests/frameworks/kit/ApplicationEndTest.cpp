// The end of Application::run on Qt's real event loop: every window still
// open leaves the desktop before run returns, while Qt still runs, so an
// owner that destroys its window later (the program's objects at the end of
// main, the exit handlers) has no Qt window left to tear down, and no
// background worker is still at work for them.

#include <atomic>
#include <memory>
#include <thread>

#include "KitTestEnvironment.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/QtBridge.h"
#include "kit/Window.h"

using namespace kit;

namespace {

constexpr double Bound = 8.0;  // seconds of real time before the test gives up
constexpr int GuardSlot = 9;   // the run-loop driver uses slot 0

class ApplicationEnd : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    void TearDown() override {
        qtbridge::scheduleTimer(GuardSlot, 3600, [] {});
        KitTest::TearDown();
    }
};

TEST_F(ApplicationEnd, EveryWindowStillOpenLeavesTheDesktopBeforeRunReturns) {
    auto& loop = fnd::RunLoop::main();
    // One still on screen, one shown and put away (its Qt window stays), one never shown.
    auto shown = std::make_unique<Window>(draw::Rect(100, 300, 400, 300), WindowStyle::Standard);
    Window putAway(draw::Rect(200, 200, 400, 300), WindowStyle::Standard);
    Window neverShown(draw::Rect(300, 100, 400, 300), WindowStyle::Standard);
    bool timedOut = false, hadDesktopWindows = false;

    loop.scheduleTimer(0.010, false, [&](fnd::Timer&) {
        putAway.makeKeyAndOrderFront(nullptr);
        shown->makeKeyAndOrderFront(nullptr);
        putAway.orderOut(nullptr);
    });
    loop.scheduleTimer(0.300, false, [&](fnd::Timer&) {
        hadDesktopWindows = shown->nativeWindow() && putAway.nativeWindow();
        app->terminate(nullptr);
    });
    qtbridge::scheduleTimer(GuardSlot, Bound, [&] {
        timedOut = true;
        qtbridge::quitQt();
    });

    app->run({});

    ASSERT_FALSE(timedOut) << "the program did not end";
    ASSERT_TRUE(hadDesktopWindows);
    EXPECT_EQ(shown->nativeWindow(), nullptr);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(putAway.nativeWindow(), nullptr);
    EXPECT_EQ(neverShown.nativeWindow(), nullptr);
    // Their owners let go of them afterwards, as the program's objects do.
    shown.reset();
}

// A drawing still under way on a worker when the last turn is over is
// cancelled and waited for before run returns, and what was queued behind it
// never starts.
TEST_F(ApplicationEnd, TheBackgroundWorkersStopBeforeRunReturns) {
    app->resumeAfterTermination();  // an earlier test of the process may have ended it
    fnd::OperationQueue queue("drawing at the end");
    std::atomic<bool> started{false}, queuedRan{false};
    auto drawing = queue.addOperation([&](const fnd::Operation& op) {
        started = true;
        while (!op.isCancelled()) std::this_thread::yield();
    });
    auto queued = queue.addOperation([&](const fnd::Operation&) { queuedRan = true; });
    while (!started) std::this_thread::yield();
    bool timedOut = false;
    fnd::RunLoop::main().scheduleTimer(0.050, false, [&](fnd::Timer&) { app->terminate(nullptr); });
    qtbridge::scheduleTimer(GuardSlot, Bound, [&] {
        timedOut = true;
        qtbridge::quitQt();
    });

    app->run({});

    ASSERT_FALSE(timedOut) << "the program did not end";
    EXPECT_TRUE(drawing->isFinished());
    EXPECT_TRUE(drawing->isCancelled());
    EXPECT_TRUE(queued->isFinished());
    EXPECT_FALSE(queuedRan);
}

// A test program runs the loop once a test: resumed after its end, the
// application runs its loop again, and queues made afterwards work.
TEST_F(ApplicationEnd, AResumedApplicationRunsItsLoopAndNewQueuesAgain) {
    auto& loop = fnd::RunLoop::main();
    bool timedOut = false;
    qtbridge::scheduleTimer(GuardSlot, Bound, [&] {
        timedOut = true;
        qtbridge::quitQt();
    });
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        app->resumeAfterTermination();
        ASSERT_FALSE(app->hasTerminated());
        fnd::OperationQueue queue("after a resume");
        std::atomic<bool> worked{false};
        bool completed = false, fired = false;
        queue.addOperation([&](const fnd::Operation&) { worked = true; },
                           [&](bool cancelled) { completed = !cancelled; });
        loop.scheduleTimer(0.020, true, [&](fnd::Timer& t) {
            fired = true;
            if (!completed) return;
            t.invalidate();
            app->terminate(nullptr);
        });
        app->run({});
        ASSERT_FALSE(timedOut) << "the loop did not run to its end";
        EXPECT_TRUE(fired);
        EXPECT_TRUE(worked);
        EXPECT_TRUE(completed);
        EXPECT_TRUE(app->hasTerminated());
    }
}

}  // namespace
