// Window moves from a split view's background: which presses start one.

#include <gtest/gtest.h>

#include <memory>

#include "ZorvAppKit/ZDDraggableBackground.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Window.h"

using draw::Point;
using draw::Rect;
using kit::EventType;

namespace {

// A see-through pane: its background lets the window move.
struct SeeThrough : kit::View {
    using kit::View::View;
    bool mouseDownCanMoveWindow() const override { return true; }
};

// A pane that takes presses itself, as the canvas does.
struct PressTaker : kit::View {
    using kit::View::View;
    // Counts the presses that reach this pane, so a test can tell a press that was delivered from
    // one that went elsewhere.
    int presses = 0;
    void mouseDown(const kit::Event&) override { ++presses; }
};

// Builds a window filled by a split view with four different panes, and sends it mouse events
// through the application's queue. The raw pointers are borrowed: the window owns the split view,
// which owns the panes, so they are valid only until the window is reset.
class DraggableBackground : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        // Events left over from earlier tests would otherwise be handled along with this test's
        // presses.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        window = std::make_unique<kit::Window>(Rect(100, 100, 601, 300));
        window->makeKeyAndOrderFront();
        auto split = std::make_unique<ZDDraggableBackgroundSplitView>(Rect(0, 0, 601, 300));
        split->setDividerStyle(kit::SplitViewDividerStyle::Thin);
        // Panes left to right: plain background (0-199), one that refuses
        // (201-350), a button on a see-through background (352-451), one that takes presses.
        plain = split->addPane(std::make_unique<kit::View>(Rect(0, 0, 200, 300)), 200);
        refusing = split->addPane(std::make_unique<ZDNondraggableBackgroundView>(Rect(0, 0, 150, 300)), 150);
        auto holder = std::make_unique<SeeThrough>(Rect(0, 0, 100, 300));
        // The holder starts at x 352, so the button covers 362 to 442 across and 10 to 40 up in
        // the window. A press at (400, 25) hits it, while (420, 150) lands on the bare background
        // above.
        holder->addSubview(std::make_unique<kit::Button>(Rect(10, 10, 80, 30)));
        split->addPane(std::move(holder), 100);
        taker = static_cast<PressTaker*>(split->addPane(std::make_unique<PressTaker>(Rect(0, 0, 147, 300)), 147));
        sv = static_cast<ZDDraggableBackgroundSplitView*>(window->contentView()->addSubview(std::move(split)));
        // Each divider is one point wide and pushes the next pane along: 201 + 150 puts the second
        // at 351, and 352 + 100 puts the third at 452.
        sv->setPosition(200, 0);
        sv->setPosition(351, 1);
        sv->setPosition(452, 2);
    }
    void TearDown() override {
        // The window goes first, so that anything queued while it closes is discarded as well and
        // cannot reach the next test.
        window.reset();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        fnd::RunLoop::main().removeAllPending();
    }
    void post(EventType t, Point p) { app->postEvent(kit::Event::mouse(t, p, window.get())); }
    // A press at p, then a drag 40 points to the right (or none), then the release.
    void press(Point p, bool drag) {
        // The whole gesture is queued before any of it is processed, so code that follows the
        // mouse from the press onwards finds the drag and the release already waiting.
        post(EventType::LeftMouseDown, p);
        if (drag) post(EventType::LeftMouseDragged, {p.x + 40, p.y});
        post(EventType::LeftMouseUp, {p.x + (drag ? 40 : 0), p.y});
        app->processEvents();
    }
    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    std::unique_ptr<kit::Window> window;
    ZDDraggableBackgroundSplitView* sv = nullptr;
    kit::View* plain = nullptr;
    kit::View* refusing = nullptr;
    PressTaker* taker = nullptr;
};

TEST_F(DraggableBackground, OnlyADragOnABareBackgroundMovesTheWindow) {
    struct Case {
        const char* what;
        Point at;  // window coordinates, y from the bottom
        bool drag;
        int moves;
    } cases[] = {
        {"a drag on a see-through pane's background", {420, 150}, true, 1},
        {"a click without a drag", {420, 150}, false, 0},
        {"a drag on a plain pane's background, passed on to the split view", {100, 150}, true, 0},
        {"a drag on a background that refuses", {280, 150}, true, 0},
        {"a drag that starts on a button", {400, 25}, true, 0},
        {"a drag on a pane that takes presses", {500, 150}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one window, and both its drag count and its position carry over, so each
        // case is measured as a difference from its own start.
        const int before = window->windowDragCount();
        const double x = window->frame().origin.x;
        press(c.at, c.drag);
        EXPECT_EQ(window->windowDragCount() - before, c.moves);
        // A drag is 40 points long, so one move shifts the origin by 40 and no move leaves it in
        // place.
        EXPECT_EQ(window->frame().origin.x - x, 40 * c.moves) << "the window follows the drag";
    }
    // Only the last case presses inside this pane; the earlier presses must not have reached it.
    EXPECT_EQ(taker->presses, 1);
    EXPECT_FALSE(sv->inMouseDown());
}

TEST_F(DraggableBackground, DividerDragsMoveTheDividerAndNeverTheWindow) {
    ASSERT_DOUBLE_EQ(sv->positionOfDividerAtIndex(0), 200);
    // The point lies in the middle of the divider, which covers 200 to 201. The divider ends at
    // 240 and not at 240.5, so it moves by the drag's distance and does not jump to the pointer.
    press({200.5, 150}, true);
    EXPECT_DOUBLE_EQ(sv->positionOfDividerAtIndex(0), 240);
    EXPECT_EQ(window->windowDragCount(), 0);
    EXPECT_FALSE(sv->inMouseDown()) << "the flag lasts only while the divider is dragged";
    EXPECT_TRUE(sv->mouseDownCanMoveWindow());
}

TEST_F(DraggableBackground, WhileInMouseDownTheBackgroundDoesNotMoveTheWindow) {
    // Sets by hand the flag that a divider drag sets. The same press at (420, 150) is then made
    // with the flag on and off, so the flag alone accounts for the difference.
    sv->setInMouseDown(true);
    EXPECT_FALSE(sv->mouseDownCanMoveWindow());
    press({420, 150}, true);
    EXPECT_EQ(window->windowDragCount(), 0);
    sv->setInMouseDown(false);
    press({420, 150}, true);
    // The count runs over both presses, so 1 means that the first added nothing.
    EXPECT_EQ(window->windowDragCount(), 1);
    EXPECT_FALSE(ZDNondraggableBackgroundView(Rect(0, 0, 10, 10)).mouseDownCanMoveWindow());
}

}  // namespace
