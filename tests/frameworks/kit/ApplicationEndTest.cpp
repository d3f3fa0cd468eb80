// The end of Application::run on Qt's real event loop: every window still
// open leaves the desktop before run returns, while Qt still runs, so an
// owner that destroys its window later (the program's objects at the end of
// main, the exit handlers) has no Qt window left to tear down.

#include <memory>

#include "KitTestEnvironment.h"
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

}  // namespace
