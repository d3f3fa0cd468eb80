// Events queued for a window that closes before they are dispatched go
// nowhere instead of to the closed window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

std::vector<std::string>& presses() {
    static std::vector<std::string> log;
    return log;
}

class PressView : public View {
public:
    PressView(Rect frame, std::string name) : View(frame), name_(std::move(name)) {}
    std::function<void()> onPress;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event&) override {
        presses().push_back(name_);
        if (onPress) onPress();
    }

private:
    std::string name_;
};

using ClosedWindowEvents = kittest::KitTest;

}  // namespace

TEST_F(ClosedWindowEvents, AnEventOfAWindowClosedByEarlierWorkGoesNowhere) {
    presses().clear();
    auto a = std::make_unique<Window>(Rect(100, 100, 300, 200));
    auto b = std::make_unique<Window>(Rect(500, 100, 300, 200));
    auto* viewA = a->contentView()->addSubview(std::make_unique<PressView>(Rect(0, 0, 300, 200), "A"));
    b->contentView()->addSubview(std::make_unique<PressView>(Rect(0, 0, 300, 200), "B"));
    b->orderFront();
    a->makeKeyAndOrderFront();
    // A click in A closes B on the next turn, as a popover closes itself
    // after the click that dismissed it; B's click was queued already.
    static_cast<PressView*>(viewA)->onPress = [&] {
        fnd::RunLoop::main().performOnNextTurn([&] { b.reset(); }, fnd::DefaultRunLoopMode);
    };
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, a.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, b.get()));
    app->processEvents();
    EXPECT_FALSE(b);
    EXPECT_EQ(presses(), std::vector<std::string>{"A"});

    // Without the closing, both windows take their clicks.
    presses().clear();
    static_cast<PressView*>(viewA)->onPress = nullptr;
    b = std::make_unique<Window>(Rect(500, 100, 300, 200));
    b->contentView()->addSubview(std::make_unique<PressView>(Rect(0, 0, 300, 200), "B"));
    b->orderFront();
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, a.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, b.get()));
    app->processEvents();
    EXPECT_EQ(presses(), (std::vector<std::string>{"A", "B"}));
}
