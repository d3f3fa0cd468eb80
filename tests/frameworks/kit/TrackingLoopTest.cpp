#include <functional>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// A view whose mouseDown runs the whole gesture in a nested loop, as the
// canvas tools do: it takes drags and the release, and periodic events.
class TrackingView : public View {
public:
    using View::View;
    std::vector<std::string> log;
    std::vector<Point> points;
    bool peekFirst = false;
    std::optional<double> timeout;

    void mouseDown(const Event& down) override {
        log.push_back("down");
        Application& app = Application::shared();
        app.startPeriodicEvents(0.5, 0.5);
        if (peekFirst) {
            auto peeked = app.nextEventMatchingMask(EventMasks::LeftMouseUp | EventMasks::LeftMouseDragged,
                                                    std::nullopt, fnd::EventTrackingRunLoopMode, false);
            log.push_back(peeked ? "peek" : "peek-none");
        }
        std::optional<double> until;
        if (timeout) until = fnd::RunLoop::main().now() + *timeout;
        for (;;) {
            auto e = app.nextEventMatchingMask(
                EventMasks::LeftMouseUp | EventMasks::LeftMouseDragged | EventMasks::Periodic, until,
                fnd::EventTrackingRunLoopMode, true);
            if (!e) {
                log.push_back("timeout");
                break;
            }
            if (e->type == EventType::Periodic) {
                log.push_back("periodic");
                continue;
            }
            points.push_back(convertPointFromView(e->locationInWindow, nullptr));
            if (e->type == EventType::LeftMouseUp) {
                log.push_back("up");
                break;
            }
            log.push_back("drag");
        }
        app.stopPeriodicEvents();
        (void)down;
    }
};

struct Fixture : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        auto v = std::make_unique<TrackingView>(Rect(50, 50, 200, 100));
        view = window->contentView()->addSubview(std::move(v));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    void post(EventType t, Point p) { app->postEvent(Event::mouse(t, p, window.get())); }
    std::unique_ptr<Window> window;
    TrackingView* view = nullptr;
};

}  // namespace

TEST_F(Fixture, PressDragReleaseRunsInOneNestedLoopWithPeriodicEvents) {
    post(EventType::LeftMouseDown, {60, 60});
    // The drags come while the loop waits: half a second apart on the manual
    // clock, so a periodic event fires between them.
    int step = 0;
    app->setIdleHandler([&] {
        if (step == 0) {
            clock->advance(0.6);
            ++step;
            return true;  // let the periodic timer fire in tracking mode
        }
        if (step == 1) post(EventType::LeftMouseDragged, {70, 65});
        else if (step == 2) post(EventType::LeftMouseDragged, {80, 70});
        else if (step == 3) post(EventType::LeftMouseUp, {80, 70});
        else return false;
        ++step;
        return true;
    });
    app->processEvents();
    EXPECT_EQ(view->log, (std::vector<std::string>{"down", "periodic", "drag", "drag", "up"}));
    ASSERT_EQ(view->points.size(), 3u);
    // Window (80, 70) is (30, 20) in the view placed at (50, 50).
    EXPECT_EQ(view->points.back(), Point(30, 20));
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

TEST_F(Fixture, PeekLeavesTheEventQueuedAndTimeoutAnswersNone) {
    view->peekFirst = true;
    view->timeout = 2.0;
    post(EventType::LeftMouseDown, {60, 60});
    post(EventType::LeftMouseDragged, {61, 61});
    app->processEvents();
    // The peeked drag is then taken by the loop; afterwards nothing comes
    // until the deadline, which answers no event. Periodic events fire while
    // the loop waits (0.5 s period, 2 s timeout).
    ASSERT_GE(view->log.size(), 4u);
    EXPECT_EQ(view->log[0], "down");
    EXPECT_EQ(view->log[1], "peek");
    EXPECT_EQ(view->log[2], "drag");
    EXPECT_EQ(view->log.back(), "timeout");
    EXPECT_EQ(view->points.size(), 1u);
}

TEST_F(Fixture, DefaultModeTimersWaitDuringTracking) {
    int defaultFired = 0, trackingFired = 0;
    auto& loop = fnd::RunLoop::main();
    auto t1 = loop.scheduleTimer(0.1, false, [&](fnd::Timer&) { ++defaultFired; });
    auto t2 = loop.scheduleTimer(0.1, false, [&](fnd::Timer&) { ++trackingFired; }, fnd::EventTrackingRunLoopMode);
    view->timeout = 1.0;
    post(EventType::LeftMouseDown, {60, 60});
    // Run only the down event: the loop inside times out after 1 s.
    app->setIdleHandler(nullptr);
    bool seenInLoop = false;
    app->setIdleHandler([&] {
        if (!seenInLoop) {
            seenInLoop = true;
            EXPECT_EQ(defaultFired, 0);
        }
        return false;
    });
    app->processEvents();
    EXPECT_EQ(trackingFired, 1);
    EXPECT_EQ(view->log.back(), "timeout");
    // Once the gesture is over the default mode runs again.
    app->runFor(0.01);
    EXPECT_EQ(defaultFired, 1);
}

TEST_F(Fixture, AWaitNothingCanEndAnswersNoneInsteadOfHanging) {
    auto e = app->nextEventMatchingMask(EventMasks::LeftMouseUp, std::nullopt, fnd::EventTrackingRunLoopMode, true);
    EXPECT_FALSE(e.has_value());
}

// A wait of a click-by-click interaction answers what interrupted it: a menu
// or another window of the program, or the application resigning active
// (the desktop turned to another program), which a menu opening before the
// answer does not turn back into the first.
TEST_F(Fixture, AnInterruptedWaitAnswersWhatInterruptedIt) {
    const std::function<void()> menu = [&] { app->interruptTracking(); };
    const std::function<void()> resign = [&] { app->deactivate(); };
    struct Case {
        const char* what;
        std::vector<std::function<void()>> cuts;
        short subtype;
    };
    const Case cases[] = {
        {"a menu opening", {menu}, Application::TrackingInterruptedSubtype},
        {"the application resigning active", {resign}, Application::ApplicationDeactivatedSubtype},
        {"resigning active, then a menu", {resign, menu}, Application::ApplicationDeactivatedSubtype},
        {"a menu, then resigning active", {menu, resign}, Application::ApplicationDeactivatedSubtype},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->activate();
        bool cut = false;
        app->setIdleHandler([&] {
            if (cut) return false;
            for (const auto& f : c.cuts) f();
            cut = true;
            return true;
        });
        auto e = app->nextEventMatchingMask(EventMasks::ApplicationDefined | EventMasks::LeftMouseUp, std::nullopt,
                                            fnd::EventTrackingRunLoopMode, true);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->type, EventType::ApplicationDefined);
        EXPECT_EQ(e->subtype, c.subtype);
        EXPECT_TRUE(Application::isTrackingInterruption(*e));
    }
    app->setIdleHandler(nullptr);
}

namespace {
class UndoView : public View {
public:
    using View::View;
    fnd::UndoManager* undo = nullptr;
    int value = 0;
    void mouseDown(const Event&) override {
        // Two registrations in one event.
        value += 1;
        undo->registerUndo(this, [this] { value -= 1; });
        value += 10;
        undo->registerUndo(this, [this] { value -= 10; });
    }
};
}  // namespace

TEST_F(Fixture, UndoGroupsByEvent) {
    fnd::UndoManager undo;
    auto* v = window->contentView()->addSubview(std::make_unique<UndoView>(Rect(300, 200, 50, 50)));
    v->undo = &undo;
    post(EventType::LeftMouseDown, {310, 210});
    post(EventType::LeftMouseUp, {310, 210});
    post(EventType::LeftMouseDown, {310, 210});
    post(EventType::LeftMouseUp, {310, 210});
    app->processEvents();
    EXPECT_EQ(v->value, 22);
    EXPECT_EQ(undo.undoStackDepth(), 2u);  // one step per event, not per registration
    undo.undo();
    EXPECT_EQ(v->value, 11);
    undo.undo();
    EXPECT_EQ(v->value, 0);
}
