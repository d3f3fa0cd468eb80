// The grip that moves a split view's divider: the divider nearest the grip,
// a drag that moves it with the pointer, a double click that closes the
// sidebar next to it and a second that opens it again where the split view
// allows; presses with no divider to move do nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "control.subproj/ZDTractionBar.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/SplitView.h"
#include "kit/Window.h"

namespace {

// A sidebar is closed or at least 120 points wide: a place closer to the
// edge than 60 points closes it.
struct Rules : kit::SplitViewDelegate {
    double splitViewConstrainSplitPosition(kit::SplitView& split, double proposed, long divider) override {
        if (divider == 0) return proposed < 60 ? 0 : proposed < 120 ? 120 : proposed;
        const double width = split.bounds().size.width;
        return proposed > width - 60 ? width : proposed > width - 120 ? width - 120 : proposed;
    }
};

class TractionBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 800, 400});
        auto content = std::make_unique<kit::View>(draw::Rect{0, 0, 800, 400});
        auto s = std::make_unique<kit::SplitView>(draw::Rect{0, 0, 800, 400});
        s->setVertical(true);
        split = s.get();
        split->setDelegate(&rules);
        left = split->addPane(std::make_unique<kit::View>(draw::Rect{0, 0, 200, 400}), 200);
        middle = split->addPane(std::make_unique<kit::View>(draw::Rect{0, 0, 400, 400}), 400);
        right = split->addPane(std::make_unique<kit::View>(draw::Rect{0, 0, 200, 400}), 200);
        for (kit::View* p : {left, middle, right}) split->setCanCollapse(p, true);
        content->addSubview(std::move(s));
        window->setContentView(std::move(content));
        split->adjustSubviews();
    }
    void TearDown() override {
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        window.reset();
        fnd::RunLoop::main().removeAllPending();
    }
    // A grip of 8 points at x in the pane.
    ZDTractionBar* gripIn(kit::View* pane, double x) {
        return pane->addSubview(std::make_unique<ZDTractionBar>(draw::Rect{x, 0, 8, 22}));
    }
    kit::Event press(ZDTractionBar* bar, int clicks) {
        const draw::Point p = bar->convertPointToView({4, 11}, nullptr);
        return kit::Event::mouse(kit::EventType::LeftMouseDown, p, window.get(), 0, clicks);
    }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    Rules rules;
    std::unique_ptr<kit::Window> window;
    kit::SplitView* split = nullptr;
    kit::View *left = nullptr, *middle = nullptr, *right = nullptr;
};

TEST_F(TractionBarTest, ADoubleClickClosesTheNearestSidebarAndASecondOpensItWhereAllowed) {
    struct Case {
        const char* where;
        bool inRight;   // the grip lies at the left edge of the right pane, else of the middle one
        long divider;
    } cases[] = {{"over the right sidebar", true, 1}, {"at the left of the canvas area", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TearDown();
        SetUp();
        ZDTractionBar* bar = c.inRight ? gripIn(right, 2) : gripIn(middle, 2);
        ASSERT_EQ(bar->nearestDivider(), c.divider);
        kit::View* side = c.inRight ? right : left;
        ASSERT_GT(side->frame().size.width, 1);
        bar->mouseDown(press(bar, 2));
        EXPECT_LE(side->frame().size.width, 1) << "closed";
        EXPECT_EQ(bar->nearestDivider(), c.divider) << "still the same divider";
        bar->mouseDown(press(bar, 2));
        EXPECT_NEAR(side->frame().size.width, 120, split->dividerThickness() + 1) << "open again as far as allowed";
    }
}

TEST_F(TractionBarTest, ADragMovesTheDividerWithThePointer) {
    ZDTractionBar* bar = gripIn(middle, 2);
    const double before = left->frame().size.width;
    const draw::Point down = bar->convertPointToView({4, 11}, nullptr);
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {down.x + 30, down.y}, window.get()));
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {down.x + 55.5, down.y}, window.get()));
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {down.x + 55.5, down.y}, window.get()));
    bar->mouseDown(press(bar, 1));
    EXPECT_DOUBLE_EQ(left->frame().size.width, std::floor(before + 55.5)) << "whole points";
    EXPECT_EQ(app->queuedEventCount(), 0u) << "the release ends the drag";
}

TEST_F(TractionBarTest, WithNoDividerToMoveAPressDoesNothing) {
    // Outside any split view.
    auto* lone = window->contentView()->addSubview(std::make_unique<ZDTractionBar>(draw::Rect{0, 0, 8, 22}));
    EXPECT_EQ(lone->nearestDivider(), -1);
    lone->mouseDown(press(lone, 2));
    // In a split view of one pane.
    auto single = std::make_unique<kit::SplitView>(draw::Rect{0, 0, 300, 100});
    single->setVertical(true);
    kit::View* pane = single->addPane(std::make_unique<kit::View>(draw::Rect{0, 0, 300, 100}), 300);
    ZDTractionBar* bar = pane->addSubview(std::make_unique<ZDTractionBar>(draw::Rect{10, 0, 8, 22}));
    EXPECT_EQ(bar->nearestDivider(), -1);
    const draw::Rect before = pane->frame();
    bar->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {14, 11}, nullptr, 0, 2));
    EXPECT_EQ(pane->frame(), before);
}

}  // namespace
