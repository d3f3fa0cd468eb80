// How the canvas view's frame and bounds follow the canvas: the room beside
// a small canvas, the sheet of an autosizing canvas reaching the view's
// edges, the unbounded canvas's margin, the rulers' thickness, the page
// count following the content, zooming about the middle, and the snapping
// step of the zoom.

#include "support/CanvasHost.h"

#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

// Fixture with a window much larger than one page, so that there is room beside the canvas for the
// view to share out.
class CanvasSize : public CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        sv = gv->enclosingScrollView();
        ASSERT_NE(sv, nullptr);
        ASSERT_EQ(gv->graphModel(), canvas);
        // A canvas area wider and taller than the one page of 612 x 792
        // (the window as large as the test screen lets it be), with room for
        // rulers as a document window's.
        window()->setFrame({0, 0, 1600, 1000}, false);
        // Follows the window's resize, because the content view's bounds are read here.
        sv->setFrame(window()->contentView()->bounds());
        // This gives the scroll view its rulers without showing them. They take no room until
        // setRulersVisible(true).
        sv->setHasHorizontalRuler(true);
        sv->setHasVerticalRuler(true);
        gv->setZoom(1);
        // Brings the view's frame and bounds in line with the new window size before a test reads
        // them.
        gv->checkCanvasSize();
    }
    draw::Size content() const { return gv->enclosingScrollViewContentSizeWithoutRulers(); }
    // Borrowed from the view's surroundings and not owned by the fixture.
    kit::ScrollView* sv = nullptr;
};

TEST_F(CanvasSize, TheRoomBesideASmallCanvasIsCentredUnlessTheCanvasGrowsThatWay) {
    const draw::Size C = content();
    // The page must be smaller than the content both ways, or there would be no room left to
    // centre.
    ASSERT_GT(C.width, 612);
    ASSERT_GT(C.height, 792);
    struct Case {
        int bits;
        bool fits;
        bool centredX, centredY;
    };
    // Growth to the left or right stops the centring across, growth up or down stops it along the
    // height, and the two are independent.
    const Case cases[] = {
        {0, false, true, true},
        {ZDAutosizeRight, false, false, true},
        {ZDAutosizeLeft, false, false, true},
        {ZDAutosizeDown, false, true, false},
        {ZDAutosizeUp | ZDAutosizeRight, false, false, false},
        {15, true, true, true},  // fitted: always centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        canvas->setAutosizingBehavior(c.bits, nullptr);
        gv->viewModel()->setFitInWindow(c.fits);
        gv->checkCanvasSize();
        const draw::Rect b = gv->bounds();
        const double z = gv->zoom();
        // Half the spare room, as a negative origin, moves the canvas towards the middle. With a
        // content width of 1600 at zoom 1 it is (1600 - 612) / 2 = 494, so the bounds start at
        // -494.
        const double wantX = c.centredX ? -std::floor(static_cast<float>((C.width / z - 612) * 0.5f)) : 0;
        const double wantY = c.centredY ? -std::floor(static_cast<float>((C.height / z - 792) * 0.5f)) : 0;
        // The origin is also rounded down to a whole zoomed unit: at zoom 1.5 an origin of -3
        // becomes -4.5, then -5, and so -5 / 1.5.
        EXPECT_NEAR(b.minX(), std::floor(wantX * z) / z, 1e-9);
        EXPECT_NEAR(b.minY(), std::floor(wantY * z) / z, 1e-9);
        // The view fills the scroll view's content, never less.
        EXPECT_NEAR(gv->frame().width(), std::floor(C.width), 1.0);
        EXPECT_NEAR(gv->frame().height(), std::floor(C.height), 1.0);
        // An autosizing canvas's sheet reaches the view's edges where it grows.
        const draw::Rect sheet = gv->shownSheetRect();
        // Comparing the two booleans tests both ways: the sheet reaches the edge where the canvas
        // grows, and stops short of it where it does not.
        EXPECT_EQ(sheet.maxX() >= b.maxX() - 1e-9, (c.bits & ZDAutosizeRight) != 0);
        EXPECT_EQ(sheet.maxY() >= b.maxY() - 1e-9, (c.bits & ZDAutosizeDown) != 0);
        EXPECT_GE(sheet.width(), 612);
    }
}

TEST_F(CanvasSize, AnUnboundedCanvasHasItsMarginAroundTheDrawingUnlessFitted) {
    EXPECT_EQ(gv->infiniteCanvasMarginPercent(), 0) << "a finite canvas has none";
    // Mode 2 makes the canvas unbounded, and from then on the margin set next takes effect.
    canvas->setCanvasSizingMode(2, nullptr);
    canvas->setVisibleVoidAsAPercentageOfViewportSize(0.25);
    gv->checkCanvasSize();
    EXPECT_DOUBLE_EQ(gv->infiniteCanvasMarginPercent(), 0.25);
    const draw::Size whole = sv->contentSize();
    const draw::Rect filled = gv->canvasRect();
    const draw::Rect drawing = gv->drawingBounds();
    // The margin is counted on both sides and is a share of the whole content size, while the
    // least room for the drawing leaves the rulers out. With 1000 for both, the width is 1000 + 2
    // * 0.25 * 1000 = 1500.
    EXPECT_NEAR(filled.width(), std::max(drawing.width(), content().width) + 2 * 0.25 * whole.width, 1e-6);
    EXPECT_NEAR(filled.height(), std::max(drawing.height(), content().height) + 2 * 0.25 * whole.height, 1e-6);
    EXPECT_NEAR(gv->frame().width(), std::floor(filled.width()), 1.0);
    // Fitted in the window there is no margin.
    gv->viewModel()->setFitInWindow(true);
    gv->checkCanvasSize();
    EXPECT_NEAR(gv->canvasRect().width(), std::max(gv->drawingBounds().width(), content().width), 1e-6);
    // Bad fractions are refused or kept in range.
    canvas->setVisibleVoidAsAPercentageOfViewportSize(std::nan(""));
    EXPECT_DOUBLE_EQ(canvas->visibleVoidAsAPercentageOfViewportSize(), 0.25);
    canvas->setVisibleVoidAsAPercentageOfViewportSize(-3);
    EXPECT_DOUBLE_EQ(canvas->visibleVoidAsAPercentageOfViewportSize(), 0);
}

// The size a check sets is there for the next one to read. If the margin were added to it again,
// the canvas would grow at each check.
TEST_F(CanvasSize, RepeatedChecksOfAnUnboundedCanvasDoNotGrowIt) {
    canvas->setAutosizingBehavior(15, nullptr);
    canvas->setCanvasSizingMode(2, nullptr);
    gv->checkCanvasSize();
    // Taken after the first check, which may still change the size. From there on the rectangles
    // must stay exactly equal.
    const draw::Rect first = canvas->finiteCanvasRect();
    const draw::Rect frame = gv->frame();
    for (int i = 0; i < 5; ++i) gv->checkCanvasSize();
    EXPECT_EQ(canvas->finiteCanvasRect(), first);
    EXPECT_EQ(gv->frame(), frame);
}

TEST_F(CanvasSize, TheContentSizeLeavesOutTheShownRulers) {
    // The rulers are still hidden here, so nothing is taken off the scroll view's content size.
    const draw::Size without = content();
    EXPECT_EQ(without, sv->contentSize());
    gv->setRulersVisible(true);
    ASSERT_TRUE(sv->rulersVisible());
    ASSERT_NE(sv->horizontalRulerView(), nullptr);
    ASSERT_NE(sv->verticalRulerView(), nullptr);
    const draw::Size with = content();
    // The horizontal ruler costs height and the vertical one width.
    EXPECT_DOUBLE_EQ(with.height, sv->contentSize().height - sv->horizontalRulerView()->requiredThickness());
    EXPECT_DOUBLE_EQ(with.width, sv->contentSize().width - sv->verticalRulerView()->requiredThickness());
}

TEST_F(CanvasSize, ThePageCountFollowsTheContentWhenTheCanvasAutosizes) {
    // Its corner lies past the 612 by 792 page but well within two pages each way.
    canvashost::addBox(canvas, 700, 900);  // past the first page both ways
    ASSERT_EQ(canvas->horizontalPages(), 1);
    gv->checkCanvasSize();
    EXPECT_EQ(canvas->horizontalPages(), 1) << "a canvas that does not autosize keeps its pages";
    canvas->setAutosizingBehavior(ZDAutosizeRight | ZDAutosizeDown, nullptr);
    gv->checkCanvasSize();
    EXPECT_EQ(canvas->horizontalPages(), 2);
    EXPECT_EQ(canvas->verticalPages(), 2);
    // Two pages each way: 2 * 612 = 1224 and 2 * 792 = 1584.
    EXPECT_EQ(gv->canvasSize(), (draw::Size{1224, 1584}));
}

TEST_F(CanvasSize, OnlyTheFirstWindowOfTheCanvasAdjustsACanvasSizedInPoints) {
    // Sizing in points comes first, so that 300 by 300 is kept as it is and not expressed in whole
    // pages.
    canvas->setCanvasSizeIsMeasuredInPages(false, nullptr);
    canvas->setCanvasSize({300, 300}, nullptr);
    // Another view on the same canvas, sharing the document, the undo and the commands of the
    // first.
    canvashost::SecondCanvasWindow second(portfolio, undo, commands, gv, kScrollFrame, false);
    GraphicView* other = second.view;
    ASSERT_EQ(other->graphModel(), canvas);
    // Growth to the right alone: the width may change to match the viewport, the height must stay
    // at 300.
    canvas->setAutosizingBehavior(ZDAutosizeRight, nullptr);
    // Fitted, the canvas grows to the viewport's ratio where it may grow.
    gv->viewModel()->setFitInWindow(true);
    other->viewModel()->setFitInWindow(true);
    // The second window checks first. Had the first one gone before it, the canvas would already
    // have its new width and this check would show nothing.
    other->checkCanvasSize();
    EXPECT_EQ(canvas->finiteCanvasRect().width(), 300) << "the second window leaves the canvas alone";
    gv->checkCanvasSize();
    const draw::Size C = content();
    // With a content of 1600 by 1000 the ratio is 1.6, so the width would become 300 * 1.6 = 480.
    EXPECT_NEAR(canvas->finiteCanvasRect().width() / canvas->finiteCanvasRect().height(), C.width / C.height, 0.01);
    EXPECT_EQ(canvas->finiteCanvasRect().height(), 300);
}

TEST_F(CanvasSize, ChecksArePostponedWhileGraphicsSlide) {
    auto box = canvashost::addBox(canvas, 10, 10);
    canvas->setAutosizingBehavior(ZDAutosizeRight, nullptr);
    gv->animateGraphic(box, box->frame(), draw::offsetRect(box->frame(), 200, 0));
    // The right edge at 1050 lies past the first page's 612, so a check that ran now would add a
    // page.
    box->setBounds({1000, 10, 50, 40}, nullptr);
    gv->checkCanvasSize();
    EXPECT_EQ(canvas->horizontalPages(), 1) << "nothing changes while the slide runs";
    // No check is asked for after this call, so ending the slide must itself make up for the
    // postponed one.
    gv->finishedAnimatingGraphic(*box);
    EXPECT_EQ(canvas->horizontalPages(), 2);
}

TEST_F(CanvasSize, ZoomingKeepsTheMiddleOrTheSelectionInSight) {
    // Four pages each way give the view room to scroll, so the edge of the canvas does not hinder
    // keeping the middle.
    canvas->setHorizontalPages(4, 4, nullptr);
    gv->checkCanvasSize();
    gv->scrollRectToVisible({800, 800, 100, 100});
    const draw::Rect before = gv->visibleRect();
    gv->setZoom(2);
    const draw::Rect after = gv->visibleRect();
    EXPECT_NEAR(after.midX(), before.midX(), 1.0);
    EXPECT_NEAR(after.midY(), before.midY(), 1.0);
    // Zooming in with a selection partly outside the centred rect shows its visible part.
    auto box = canvashost::addBox(canvas, after.minX() - 20, after.minY() + 10);
    gv->selection()->clearAndSelectGraphic(box);
    // Worked out before the next zoom, as the visible rectangle changes with it. The box starts 20
    // units left of what is visible, so this is the part of it in sight.
    const draw::Rect part = draw::intersectionRect(box->frame(), gv->visibleRect());
    ASSERT_FALSE(part.isEmpty());
    gv->setZoom(4);
    // The visible rectangle is widened by half a unit to allow for rounding of the scroll
    // position.
    EXPECT_TRUE(draw::containsRect(draw::insetRect(gv->visibleRect(), -0.5, -0.5), part));
}

TEST_F(CanvasSize, PointsSnapToTheGridOrTheZoomsStep) {
    ASSERT_TRUE(canvas->displayScale());
    ASSERT_TRUE(canvas->displayScale()->setDisplay(1, 9, 1, 9, nullptr));  // points
    // Dividing by the backing scale keeps the test independent of the screen: at a scale of 2 the
    // zoom is 1, at a scale of 1 it is 2, and both give two device pixels a point.
    const double backing = window()->backingScaleFactor();
    gv->setZoom(2 / backing);  // two device pixels a point: half-point steps
    EXPECT_DOUBLE_EQ(gv->smallestInterestingDistance(), 0.5);
    struct Case {
        draw::Point in, out;
        bool whole;
    };
    // In half-point steps 7.74 is 15.48 steps, rounded to 15, hence 7.5; -1.3 is -2.6 steps,
    // rounded to -3, hence -1.5.
    const Case cases[] = {
        {{10.3, 7.74}, {10.5, 7.5}, false},
        {{-1.3, 0.2}, {-1.5, 0}, false},
        {{10.3, 7.74}, {10, 8}, true},  // whole points in point units
    };
    for (const Case& c : cases) {
        const draw::Point p = gv->nearestInterestingPoint(c.in, c.whole);
        EXPECT_DOUBLE_EQ(p.x, c.out.x) << c.in.x;
        EXPECT_DOUBLE_EQ(p.y, c.out.y) << c.in.y;
    }
    // Snapping to the grid wins.
    GridInfo grid = canvas->gridInfo();
    grid.snapsToGrid = true;
    grid.gridSpacing = 10;
    canvas->setGridInfo(grid, nullptr);
    // With a spacing of 10, 13 goes down to 10 and 17 up to 20, although the zoom's step is still
    // half a point.
    EXPECT_EQ(gv->nearestInterestingPoint({13, 17}), (draw::Point{10, 20}));
}

TEST_F(CanvasSize, CommandAtTheStartOfAWheelGestureDecidesForItsMomentum) {
    auto* zsv = dynamic_cast<ZoomScrollView*>(sv);
    ASSERT_NE(zsv, nullptr);
    // One event is reused throughout, so each step changes just the phase or the modifiers and
    // keeps the rest, the window and the delta included.
    kit::Event wheel = kit::Event::other(kit::EventType::ScrollWheel);
    wheel.window = window();
    wheel.deltaY = 1;
    // Begun without Command: its momentum scrolls even with Command pressed later.
    zsv->scrollWheel(wheel);
    wheel.momentumPhase = kit::EventPhase::Began;
    wheel.modifierFlags = kit::EventModifierFlags::Command;
    zsv->scrollWheel(wheel);
    EXPECT_DOUBLE_EQ(gv->zoom(), 1.0);
    // Begun with Command: releasing it during the momentum keeps zooming.
    wheel.momentumPhase = kit::EventPhase::None;
    // Command is still set from the step before. With no momentum phase this counts as a new
    // gesture, which zooms.
    zsv->scrollWheel(wheel);
    const double once = gv->zoom();
    EXPECT_GT(once, 1.0);
    wheel.momentumPhase = kit::EventPhase::Began;
    wheel.modifierFlags = {};
    zsv->scrollWheel(wheel);
    // The zoom must have grown again although the modifiers are now empty, so the decision is
    // remembered from the gesture's start.
    EXPECT_GT(gv->zoom(), once);
}

TEST_F(CanvasSize, WithWheelZoomingDisabledCommandAndTheWheelScroll) {
    // The setting has to be in place while the scroll view is constructed. It is removed straight
    // afterwards so that later tests do not see it, and the view must still act on it.
    fnd::UserDefaults::standardUserDefaults().setBool(DisableScrollWheelZoomingKey, true);
    ZoomScrollView scroll({0, 0, 400, 300});
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(DisableScrollWheelZoomingKey);
    auto view = std::make_unique<GraphicView>(draw::Rect{0, 0, 400, 300});
    // The plain pointer stays usable after the view is moved into the scroll view, which then owns
    // it.
    GraphicView* inside = view.get();
    inside->setGraphModel(canvas);
    scroll.setDocumentView(std::move(view));
    inside->setZoom(1);
    kit::Event wheel = kit::Event::other(kit::EventType::ScrollWheel);
    wheel.modifierFlags = kit::EventModifierFlags::Command;
    wheel.deltaY = 1;
    scroll.scrollWheel(wheel);
    EXPECT_DOUBLE_EQ(inside->zoom(), 1.0);
}

// Without a canvas there is no snapping at all: the step is 1, yet 1.3 stays 1.3 and does not
// become 1. A size check must also cope with the missing canvas.
TEST(CanvasSizeWithoutCanvas, TheStepIsOneAndPointsStay) {
    GraphicView view;
    EXPECT_EQ(view.smallestInterestingDistance(), 1.0);
    EXPECT_EQ(view.nearestInterestingPoint({1.3, 2.7}), (draw::Point{1.3, 2.7}));
    view.checkCanvasSize();
    EXPECT_TRUE(view.canvasRect().isEmpty());
}

}  // namespace
