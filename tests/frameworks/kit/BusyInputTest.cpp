// The interface's turns during busy work: only the input the busy work takes
// is used, the rest is refused as in a modal session, other events and
// timers wait, and a turn inside a turn or inside a wait does nothing.

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/BusyInput.h"
#include "kit/Event.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

class PressView : public View {
public:
    using View::View;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event&) override { ++presses; }
    void keyDown(const Event&) override { ++keys; }
    bool acceptsFirstResponder() const override { return true; }
    int presses = 0, keys = 0;
};

class BusyInput : public kittest::KitTest {
protected:
    void SetUp() override {
        kittest::KitTest::SetUp();
        busy = std::make_unique<Window>(Rect(100, 100, 300, 200));
        other = std::make_unique<Window>(Rect(500, 100, 300, 200));
        busyView = busy->contentView()->addSubview(std::make_unique<PressView>(Rect(0, 0, 300, 200)));
        otherView = other->contentView()->addSubview(std::make_unique<PressView>(Rect(0, 0, 300, 200)));
        other->orderFront();
        busy->makeKeyAndOrderFront();
        app().processEvents();
    }
    void TearDown() override {
        app().discardEventsMatchingMask(EventMasks::Any);
        busy.reset();
        other.reset();
        kittest::KitTest::TearDown();
    }
    static Application& app() { return Application::shared(); }
    std::unique_ptr<Window> busy, other;
    PressView* busyView = nullptr;
    PressView* otherView = nullptr;
};

TEST_F(BusyInput, OnlyTheInputTheWorkTakesIsUsedAndTheRestIsRefused) {
    app().postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, other.get()));
    app().postEvent(Event::mouse(EventType::LeftMouseUp, {10, 10}, other.get()));
    app().postEvent(Event::key(EventType::KeyDown, "x", "x", 0, 0, false, busy.get()));
    app().postEvent(Event::key(EventType::KeyDown, "\x1b", "\x1b", 0, 0, false, busy.get()));
    app().postEvent(Event::other(EventType::ApplicationDefined, 7));
    bool timerFired = false;
    auto timer = fnd::RunLoop::main().scheduleTimer(0, false, [&](fnd::Timer&) { timerFired = true; });
    const int beeps = app().beepCount();

    std::vector<std::string> offered;
    processInputWhileBusy(busy.get(), [&](const Event& e) {
        offered.push_back(e.charactersIgnoringModifiers);
        return e.charactersIgnoringModifiers == "\x1b";
    });
    // Only the busy window's input is offered; the click elsewhere and the
    // key the work did not take beep, and nothing reaches the views.
    EXPECT_EQ(offered, (std::vector<std::string>{"x", "\x1b"}));
    EXPECT_EQ(app().beepCount(), beeps + 2);
    EXPECT_EQ(otherView->presses, 0);
    EXPECT_EQ(busyView->keys, 0);
    // The other event and the timer wait for the end of the work.
    EXPECT_EQ(app().queuedEventCount(), 1u);
    EXPECT_FALSE(timerFired);
    app().processEvents();
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(app().queuedEventCount(), 0u);
    EXPECT_EQ(otherView->presses, 0);
}

TEST_F(BusyInput, ATurnInsideATurnOrAWaitDoesNothing) {
    int outer = 0, inner = 0;
    app().postEvent(Event::key(EventType::KeyDown, "a", "a", 0, 0, false, busy.get()));
    processInputWhileBusy(busy.get(), [&](const Event&) {
        ++outer;
        app().postEvent(Event::key(EventType::KeyDown, "b", "b", 0, 0, false, busy.get()));
        processInputWhileBusy(busy.get(), [&](const Event&) { return ++inner, true; });
        return true;
    });
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(app().queuedEventCount(), 1u);  // "b" waits for the next turn
    app().discardEventsMatchingMask(EventMasks::Any);

    // Inside a wait for events (a tracking loop) the waiting loop takes the input.
    app().postEvent(Event::key(EventType::KeyDown, "c", "c", 0, 0, false, busy.get()));
    app().postEvent(Event::mouse(EventType::LeftMouseUp, {5, 5}, busy.get()));
    auto up = app().nextEventMatchingMask(EventMasks::LeftMouseUp, std::nullopt);
    ASSERT_TRUE(up);
    fnd::RunLoop::main().performOnNextTurn(
        [&] { processInputWhileBusy(busy.get(), [&](const Event&) { return ++inner, true; }); },
        fnd::CommonModes);
    app().nextEventMatchingMask(EventMasks::LeftMouseUp, fnd::RunLoop::main().now());
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(app().queuedEventCount(), 1u);
}

TEST_F(BusyInput, QtInputToOtherWindowsTextFieldsAndClosingIsHeldBack) {
    auto* field = other->contentView()->addSubview(std::make_unique<TextField>(Rect(10, 150, 200, 24), "kept"));
    app().processEvents();
    ASSERT_TRUE(other->makeFirstResponder(field));
    using namespace qtinput::testing;
    int taken = 0;
    // The input arrives while the work holds the thread, from Qt's loop.
    callAfterRealDelay(0, [&] {
        sendMouse(*other, QtMouse::Press, QtButton::Left, {20, 20}, 0);
        sendMouse(*other, QtMouse::Release, QtButton::Left, {20, 20}, 0);
        sendKey(*other, QtKey::Character, true, 0, "z", 'z');
        typeIntoNativeWidget(*field, "z");
        sendMouse(*busy, QtMouse::Press, QtButton::Left, {20, 20}, 0);
        sendMouse(*busy, QtMouse::Release, QtButton::Left, {20, 20}, 0);
        requestCloseAsTheDesktop(*other);
    });
    for (int i = 0; i < 50 && taken < 2; ++i)
        processInputWhileBusy(busy.get(), [&](const Event& e) {
            if (e.window == busy.get()) ++taken;
            return true;
        });
    EXPECT_EQ(taken, 2);  // the busy window's press and release
    app().processEvents();
    EXPECT_EQ(otherView->presses, 0);
    EXPECT_EQ(field->stringValue(), "kept");
    EXPECT_TRUE(other->isVisible());
}

}  // namespace
