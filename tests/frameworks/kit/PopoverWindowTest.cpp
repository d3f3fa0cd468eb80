// Popovers on the desktop: a pop-up window with the host window as its
// transient parent, placed beside its anchor with the arrow pointing at it,
// closed by a click outside (a real Qt event) and by Escape.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Popover.h"
#include "kit/QtInputTesting.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
namespace kt = kit::testing;
using draw::Point;
using draw::Rect;
using draw::RectEdge;

namespace {

struct PopoverWindows : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        host = std::make_unique<Window>(Rect(100, 100, 500, 400));
        host->makeKeyAndOrderFront();
        anchor = host->contentView()->addSubview(std::make_unique<View>(Rect(200, 180, 60, 24)));
        auto content = std::make_unique<View>(Rect(0, 0, 160, 90));
        button = content->addSubview(std::make_unique<Button>(Rect(10, 10, 100, 28), "Apply"));
        popover.setContentView(std::move(content));
        popover.setBehavior(PopoverBehavior::Transient);
    }
    void TearDown() override {
        popover.close();
        fnd::RunLoop::main().removeAllPending();
        host.reset();
        KitTest::TearDown();
    }
    Rect anchorOnScreen() const { return host->convertRectToScreen(anchor->convertRectToView(anchor->bounds(), nullptr)); }
    // Runs Qt's events and kit's queue and turns.
    void settle() {
        kt::processNativeEvents();
        app->processEvents();
        kt::processNativeEvents();
    }

    std::unique_ptr<Window> host;
    View* anchor = nullptr;
    Button* button = nullptr;
    Popover popover;
};

struct DelegateThatKeeps : PopoverDelegate {
    bool keep = true;
    int asked = 0;
    bool popoverShouldClose(Popover&) override {
        ++asked;
        return !keep;
    }
};

}  // namespace

TEST_F(PopoverWindows, OpensBesideItsAnchorOnEachEdgeWithTheArrowPointingAtIt) {
    const Rect a = anchorOnScreen();
    struct Case {
        RectEdge edge;
        Point tip;      // where the arrow's tip must be: just off the anchor's edge, at its middle
        Point outward;  // the direction from the anchor to the bubble
    } cases[] = {
        {RectEdge::MaxY, {a.midX(), a.maxY()}, {0, 1}},
        {RectEdge::MinY, {a.midX(), a.minY()}, {0, -1}},
        {RectEdge::MinX, {a.minX(), a.midY()}, {-1, 0}},
        {RectEdge::MaxX, {a.maxX(), a.midY()}, {1, 0}},
    };
    for (const Case& c : cases) {
        popover.showRelativeToRect(anchor->bounds(), anchor, c.edge);
        ASSERT_TRUE(popover.isShown());
        EXPECT_EQ(popover.shownEdge(), c.edge);
        const Rect bubble = popover.bubbleFrame();
        const Point tip = popover.arrowTip();
        // The bubble holds the content and its border.
        EXPECT_DOUBLE_EQ(bubble.size.width, 162);
        EXPECT_DOUBLE_EQ(bubble.size.height, 92);
        // The tip sits a few points off the anchor's edge, at its middle.
        const double off = (tip.x - c.tip.x) * c.outward.x + (tip.y - c.tip.y) * c.outward.y;
        EXPECT_GT(off, 0) << int(c.edge);
        EXPECT_LE(off, 6) << int(c.edge);
        if (c.outward.x == 0) { EXPECT_DOUBLE_EQ(tip.x, a.midX()); }
        else EXPECT_DOUBLE_EQ(tip.y, a.midY());
        // The bubble lies beyond the tip, away from the anchor, and never over it.
        EXPECT_FALSE(draw::intersectsRect(bubble, a)) << int(c.edge);
        const Point towardBubble(bubble.midX() - tip.x, bubble.midY() - tip.y);
        EXPECT_GT(towardBubble.x * c.outward.x + towardBubble.y * c.outward.y, 0) << int(c.edge);
        // The window holds bubble and arrow, and Qt put it where kit says.
        Window* w = popover.popoverWindow();
        EXPECT_TRUE(draw::containsRect(w->frame(), bubble));
        EXPECT_TRUE(draw::mouseInRect(tip, draw::insetRect(w->frame(), -0.5, -0.5), false));
        EXPECT_EQ(kt::nativeContentFrame(*w), w->frame()) << int(c.edge);
        // A pop-up that keeps the host's window as its parent.
        EXPECT_TRUE(kt::isNativePopUp(*w));
        EXPECT_EQ(kt::nativeTransientParent(*w), host.get());
        popover.close();
    }
}

TEST_F(PopoverWindows, StaysOnTheScreenNearItsEdgeAndTheArrowStillPointsAtTheAnchor) {
    host->setFrame(Rect(290, 100, 500, 400));  // the window's right edge 10 points short of the screen's
    anchor->setFrame(Rect(440, 180, 20, 20));   // the anchor's middle 40 points from the screen's edge
    const Rect a = anchorOnScreen();
    const Rect screen(0, 0, 800, 600);  // the offscreen platform's screen
    popover.showRelativeToRect(anchor->bounds(), anchor, RectEdge::MaxY);
    ASSERT_TRUE(popover.isShown());
    EXPECT_TRUE(draw::containsRect(screen, popover.popoverWindow()->frame()));
    EXPECT_LT(popover.bubbleFrame().midX(), a.midX());  // moved left to fit
    EXPECT_DOUBLE_EQ(popover.arrowTip().x, a.midX());
    EXPECT_GT(popover.arrowTip().y, a.maxY());
}

TEST_F(PopoverWindows, ClickOutsideClosesATransientPopoverAndTheDelegateMayKeepIt) {
    DelegateThatKeeps delegate;
    popover.setDelegate(&delegate);
    popover.showRelativeToRect(anchor->bounds(), anchor, RectEdge::MaxY);
    settle();
    ASSERT_TRUE(popover.isShown());
    ASSERT_TRUE(kt::nativeWidgetState(*button).visible);

    // A click in the host window, away from the popover, as the window system delivers it.
    kt::sendWindowSystemClick(*host, Point(20, 20));
    settle();
    EXPECT_GE(delegate.asked, 1);
    EXPECT_TRUE(popover.isShown());  // the delegate refused

    delegate.keep = false;
    kt::sendWindowSystemClick(*host, Point(20, 20));
    settle();
    EXPECT_FALSE(popover.isShown());
    EXPECT_FALSE(kt::nativeWidgetState(*button).visible);
    popover.setDelegate(nullptr);
}

TEST_F(PopoverWindows, EscapeClosesThePopover) {
    popover.showRelativeToRect(anchor->bounds(), anchor, RectEdge::MinY);
    settle();
    ASSERT_TRUE(popover.isShown());
    qtinput::testing::sendKey(*popover.popoverWindow(), qtinput::testing::QtKey::Escape, true, 0);
    qtinput::testing::sendKey(*popover.popoverWindow(), qtinput::testing::QtKey::Escape, false, 0);
    settle();
    EXPECT_FALSE(popover.isShown());
}

TEST_F(PopoverWindows, ContentWidgetsShowAgainAfterTheFirstWindowIsGone) {
    popover.showRelativeToRect(anchor->bounds(), anchor, RectEdge::MaxY);
    ASSERT_TRUE(kt::nativeWidgetState(*button).visible);
    popover.close();
    settle();  // the closed popover's window goes
    EXPECT_TRUE(kt::nativeWidgetState(*button).exists);
    popover.showRelativeToRect(anchor->bounds(), anchor, RectEdge::MaxY);
    auto s = kt::nativeWidgetState(*button);
    EXPECT_TRUE(s.exists);
    EXPECT_TRUE(s.inWindow);
    EXPECT_TRUE(s.visible);
}

namespace {
// Shows the popover from a button's action, as a toolbar button does.
struct Opener : Responder {
    Popover* popover = nullptr;
    View* anchor = nullptr;
    void open(Object*) { popover->showRelativeToRect(anchor->bounds(), anchor, RectEdge::MinY); }
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Opener>(Responder::actionTable(), {{"open:", &Opener::open}});
        return t;
    }
};
}  // namespace

TEST_F(PopoverWindows, TheClickThatOpensThePopoverDoesNotCloseIt) {
    auto* opener = host->contentView()->addSubview(std::make_unique<Button>(Rect(20, 300, 100, 28), "Open"));
    Opener target;
    target.popover = &popover;
    target.anchor = opener;
    opener->setTarget(&target);
    opener->setAction(Selector("open:"));
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {50, 310}, host.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, {50, 310}, host.get()));
    settle();
    EXPECT_TRUE(popover.isShown());
    // The next click outside closes it.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {400, 50}, host.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, {400, 50}, host.get()));
    settle();
    EXPECT_FALSE(popover.isShown());
}

namespace {
namespace ax = kit::accessibility::testing;
// The object of that role and name in the tree under object, if any.
ax::ObjectId findInTree(ax::ObjectId object, const std::string& role, const std::string& name, int depth = 0) {
    if (!object || depth > 12) return 0;
    if (ax::role(object) == role && ax::name(object) == name) return object;
    for (int i = 0, n = ax::childCount(object); i < n; ++i)
        if (ax::ObjectId found = findInTree(ax::child(object, i), role, name, depth + 1)) return found;
    return 0;
}
}  // namespace

// A screen reader starts from the application and walks down: a popover that
// shows is one of its windows, with its content inside, and goes when it closes.
TEST_F(PopoverWindows, AShownPopoverIsAWindowOfTheApplicationInTheAccessibilityTree) {
    const ax::ObjectId application = ax::applicationObject();
    ASSERT_NE(application, 0u);
    const int before = ax::childCount(application);
    EXPECT_EQ(findInTree(application, "Button", "Apply"), 0u);

    popover.showRelativeToRect(anchor->bounds(), anchor, RectEdge::MaxY);
    settle();
    ASSERT_TRUE(popover.isShown());
    ASSERT_TRUE(kt::isNativePopUp(*popover.popoverWindow()));
    ASSERT_EQ(ax::childCount(application), before + 1);
    const ax::ObjectId window = ax::child(application, before);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(window, ax::windowObject(*popover.popoverWindow()));
    EXPECT_EQ(ax::parent(window), application);
    EXPECT_EQ(ax::indexOfChild(application, window), before);
    const ax::ObjectId apply = findInTree(window, "Button", "Apply");
    ASSERT_NE(apply, 0u) << "the popover's button is not in its window's tree";
    // It lies inside the popover, where the screen shows it, and can be pressed.
    EXPECT_TRUE(draw::containsRect(ax::rect(window), ax::rect(apply)));
    EXPECT_FALSE(ax::hasState(apply, "invisible"));
    const auto actions = ax::actionNames(apply);
    EXPECT_NE(std::find(actions.begin(), actions.end(), "Press"), actions.end());

    popover.close();
    settle();
    EXPECT_EQ(ax::childCount(application), before);
    EXPECT_EQ(findInTree(application, "Button", "Apply"), 0u);
}
