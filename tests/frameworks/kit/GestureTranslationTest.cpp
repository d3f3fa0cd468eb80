// Qt's touchpad gestures, touch-screen pinches and wheel events translated
// into kit events in the application's queue.

#include "KitTestEnvironment.h"
#include "kit/Event.h"
#include "kit/QtInputTesting.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

using namespace kit;
using namespace kit::qtinput::testing;
using draw::Point;
using draw::Rect;

namespace {

constexpr EventMask kInput = EventMasks::Magnify | EventMasks::Rotate | EventMasks::Swipe | EventMasks::BeginGesture |
                             EventMasks::EndGesture | EventMasks::ScrollWheel;

class Gestures : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
        app->discardEventsMatchingMask(EventMasks::Any);
    }
    // The translated events now queued, in order.
    std::vector<Event> drain() {
        std::vector<Event> out;
        while (auto e = app->nextEventMatchingMask(kInput, clock->now() - 1)) out.push_back(*e);
        return out;
    }
    std::unique_ptr<Window> window;
};

TEST_F(Gestures, TouchpadPinchBecomesMagnifyAndRotateWithPhases) {
    const Point at(120, 80);
    sendNativeGesture(*window, NativeGesture::Begin, at, 0);
    sendNativeGesture(*window, NativeGesture::Zoom, at, 0.1);
    sendNativeGesture(*window, NativeGesture::Zoom, at, 0.05);
    sendNativeGesture(*window, NativeGesture::Rotate, at, 10);  // Qt: clockwise
    sendNativeGesture(*window, NativeGesture::End, at, 0);
    auto ev = drain();
    struct Expect {
        EventType type;
        unsigned phase;
        double magnification, rotation;
    } expect[] = {
        {EventType::BeginGesture, EventPhase::Began, 0, 0},
        {EventType::Magnify, EventPhase::Began, 0.1, 0},
        {EventType::Magnify, EventPhase::Changed, 0.05, 0},
        {EventType::Rotate, EventPhase::Began, 0, -10},
        {EventType::Magnify, EventPhase::Ended, 0, 0},
        {EventType::Rotate, EventPhase::Ended, 0, 0},
        {EventType::EndGesture, EventPhase::Ended, 0, 0},
    };
    ASSERT_EQ(ev.size(), std::size(expect));
    for (std::size_t i = 0; i < ev.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].type, expect[i].type);
        EXPECT_EQ(ev[i].phase, expect[i].phase);
        EXPECT_DOUBLE_EQ(ev[i].magnification, expect[i].magnification);
        EXPECT_DOUBLE_EQ(ev[i].rotation, expect[i].rotation);
        EXPECT_EQ(ev[i].locationInWindow, at);
        EXPECT_EQ(ev[i].window, window.get());
    }
    // A zoom outside a begin/end pair has no phase; panning is left to the wheel.
    sendNativeGesture(*window, NativeGesture::Zoom, at, -0.2);
    sendNativeGesture(*window, NativeGesture::Pan, at, 3);
    ev = drain();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].phase, EventPhase::None);
    EXPECT_DOUBLE_EQ(ev[0].magnification, -0.2);
}

TEST_F(Gestures, SwipesGiveOneUnitDeltas) {
    struct Case {
        double angle;
        double dx, dy;
    } cases[] = {{0, -1, 0}, {90, 0, 1}, {180, 1, 0}, {270, 0, -1}, {-90, 0, -1}, {359, -1, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.angle);
        sendNativeGesture(*window, NativeGesture::Swipe, Point(10, 20), c.angle);
        auto ev = drain();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, EventType::Swipe);
        EXPECT_EQ(ev[0].deltaX, c.dx);
        EXPECT_EQ(ev[0].deltaY, c.dy);
    }
}

TEST_F(Gestures, WheelEventsCarryPreciseDeltasAndBothPhases) {
    const Point at(50, 60);
    sendWheel(*window, at, Point(0, 12), Point(0, 120), ScrollPhase::Begin);
    sendWheel(*window, at, Point(3, -4), Point(30, -40), ScrollPhase::Update);
    sendWheel(*window, at, Point(0, 0), Point(0, 0), ScrollPhase::End);
    sendWheel(*window, at, Point(0, 6), Point(0, 60), ScrollPhase::Momentum);
    sendWheel(*window, at, Point(0, 2), Point(0, 20), ScrollPhase::Momentum);
    sendWheel(*window, at, Point(0, 0), Point(0, 0), ScrollPhase::End);
    sendWheel(*window, at, Point(0, 0), Point(0, -240), ScrollPhase::None);  // a plain mouse wheel
    auto ev = drain();
    struct Expect {
        unsigned phase, momentum;
        bool precise;
        double sdx, sdy, dy;
    } expect[] = {
        {EventPhase::Began, EventPhase::None, true, 0, 12, 1},
        {EventPhase::Changed, EventPhase::None, true, 3, -4, -40.0 / 120},
        {EventPhase::Ended, EventPhase::None, false, 0, 0, 0},
        {EventPhase::None, EventPhase::Began, true, 0, 6, 0.5},
        {EventPhase::None, EventPhase::Changed, true, 0, 2, 20.0 / 120},
        {EventPhase::None, EventPhase::Ended, false, 0, 0, 0},
        {EventPhase::None, EventPhase::None, false, 0, -2, -2},  // lines
    };
    ASSERT_EQ(ev.size(), std::size(expect));
    for (std::size_t i = 0; i < ev.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].type, EventType::ScrollWheel);
        EXPECT_EQ(ev[i].phase, expect[i].phase);
        EXPECT_EQ(ev[i].momentumPhase, expect[i].momentum);
        EXPECT_EQ(ev[i].hasPreciseScrollingDeltas, expect[i].precise);
        EXPECT_DOUBLE_EQ(ev[i].scrollingDeltaX, expect[i].sdx);
        EXPECT_DOUBLE_EQ(ev[i].scrollingDeltaY, expect[i].sdy);
        EXPECT_DOUBLE_EQ(ev[i].deltaY, expect[i].dy);
        EXPECT_EQ(ev[i].locationInWindow, at);
    }
}

TEST_F(Gestures, TouchScreenPinchesMagnifyAndRotate) {
    sendPinch(*window, Point(200, 150), 1.25, 10, 40);
    auto ev = drain();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, EventType::Magnify);
    EXPECT_DOUBLE_EQ(ev[0].magnification, 0.25);
    EXPECT_EQ(ev[1].type, EventType::Rotate);
    EXPECT_DOUBLE_EQ(ev[1].rotation, -30);
    EXPECT_NEAR(ev[0].locationInWindow.x, 200, 1e-9);
    EXPECT_NEAR(ev[0].locationInWindow.y, 150, 1e-9);
}

TEST_F(Gestures, TranslatedMagnifyReachesTheScrollViewUnderThePointer) {
    auto* scroll = window->contentView()->addSubview(std::make_unique<ScrollView>(Rect(0, 0, 400, 300)));
    scroll->setDocumentView(std::make_unique<View>(Rect(0, 0, 4000, 4000)));
    scroll->setAllowsMagnification(true);
    sendNativeGesture(*window, NativeGesture::Zoom, Point(200, 150), 0.5);
    app->processEvents();
    EXPECT_DOUBLE_EQ(scroll->magnification(), 1.5);
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

}  // namespace
