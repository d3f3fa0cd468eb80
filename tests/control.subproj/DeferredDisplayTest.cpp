// Redisplay while a script runs: whatever makes the window dirty, its drawing
// waits until 0.2 s after the last script command, so a script's batch of
// changes draws once. On the manual clock and on the real event loop.
#include <unistd.h>

#include <memory>
#include <vector>

#include "ControlTestSupport.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/BusyInput.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace controltest;

namespace {

// A view that notes when it is drawn.
class DrawCountingView : public kit::View {
public:
    using kit::View::View;
    void drawRect(const draw::Rect&, draw::Context&) override { draws.push_back(fnd::RunLoop::main().now()); }
    std::vector<double> draws;
};

class DeferredDisplayTest : public ControlTest {
protected:
    DrawCountingView* showCountingWindow() {
        wc = open(1);
        wc->showWindow(nullptr);
        auto view = std::make_unique<DrawCountingView>(draw::Rect(0, 0, 40, 40));
        DrawCountingView* raw = view.get();
        wc->window()->contentView()->addSubview(std::move(view));
        wc->window()->display();
        raw->draws.clear();
        return raw;
    }
    DravelWindowController* wc = nullptr;
};

TEST_F(DeferredDisplayTest, AScriptsChangesDrawOnceAfterItsLastCommand) {
    DrawCountingView* view = showCountingWindow();
    // Three commands 50 ms apart, each changing what the view shows; the
    // event loop's display pass runs after each.
    for (int i = 0; i < 3; ++i) {
        DravelWindowController::noteScriptCommand();
        view->setNeedsDisplay(true);
        app->processEvents();
        EXPECT_TRUE(view->draws.empty()) << "command " << i;
        clock->advance(0.05);
    }
    const double last = clock->now() - 0.05;
    clock->advance(0.14);  // 0.19 s after the last command
    app->processEvents();
    EXPECT_TRUE(view->draws.empty());
    clock->advance(0.02);
    app->processEvents();
    ASSERT_EQ(view->draws.size(), 1u);
    EXPECT_GE(view->draws[0], last + DravelWindowController::ScriptInspectorUpdateDelay);
    EXPECT_FALSE(wc->hasDeferredDisplay());

    // Long after the script a change draws at once; display() never waits.
    view->setNeedsDisplay(true);
    app->processEvents();
    EXPECT_EQ(view->draws.size(), 2u);
    DravelWindowController::noteScriptCommand();
    wc->window()->display();
    EXPECT_EQ(view->draws.size(), 3u);
}

TEST_F(DeferredDisplayTest, AScriptGivingTheInterfaceTurnsDrawsInEachTurn) {
    DrawCountingView* view = showCountingWindow();
    kit::BusyWork turns;
    for (int i = 0; i < 3; ++i) {
        DravelWindowController::noteScriptCommand();
        view->setNeedsDisplay(true);
        kit::processInputWhileBusy(nullptr, {});
        EXPECT_EQ(view->draws.size(), std::size_t(i + 1)) << "turn " << i;
    }
}

// The real event loop and clock: the program's own run, ended once the
// batch has drawn and a quiet time more has passed without another draw.
// A hard bound (an alarm signal) ends a run that stalls.
class DeferredDisplayRealLoopTest : public DeferredDisplayTest {
protected:
    void SetUp() override {
        DeferredDisplayTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        DeferredDisplayTest::TearDown();
    }
};

TEST_F(DeferredDisplayRealLoopTest, TheBatchDrawsOnceAFifthOfASecondAfterItsLastCommand) {
    DrawCountingView* view = showCountingWindow();
    auto& loop = fnd::RunLoop::main();
    const double start = loop.now();
    double firstCommand = 0, lastCommand = 0;
    for (double at : {0.10, 0.15, 0.20})
        loop.scheduleTimer(at, false, [&, at](fnd::Timer&) {
            if (at == 0.10) {
                view->draws.clear();  // what the launch drew does not count
                firstCommand = loop.now();
            }
            DravelWindowController::noteScriptCommand();
            view->setNeedsDisplay(true);
            lastCommand = loop.now();
        });
    using Steps = testsupport::RealLoopSteps;
    const double delay = DravelWindowController::ScriptInspectorUpdateDelay;
    const bool ran = testsupport::runRealLoopSteps(
        app, {Steps::until([&] { return lastCommand > 0 && !view->draws.empty(); }, "the batch's redraw"),
              // A quiet time more, where a second redraw would come.
              Steps::until([&] { return loop.now() >= view->draws[0] + 2 * delay; }, "a quiet time after the redraw")});
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_GT(lastCommand, firstCommand);
    EXPECT_LT(loop.now() - start, 5.0);

    // One redraw, after the quiet time; the timer that brings it fires as
    // late as a loaded machine makes it, so the bound above is a turn's
    // room rather than a clock's.
    ASSERT_EQ(view->draws.size(), 1u);
    EXPECT_GE(view->draws[0], lastCommand + delay);
    EXPECT_LE(view->draws[0], lastCommand + delay + 0.25);
}

}  // namespace
