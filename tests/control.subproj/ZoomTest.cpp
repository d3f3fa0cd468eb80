/*
 * Drives zooming by direct calls, with no event loop, and checks that the view model, the canvas
 * view and the zoom controls agree. The view model holds a zoom, a fit flag and a custom level for
 * each canvas; commands on the controller or the canvas view change them, and the view and its
 * controls follow. Further tests cover the selection summary, the style matrices and the status
 * bar. The last two tests check what is in sight after Zoom to Fit, and call display() before they
 * read a visible rectangle.
 */
#include <cmath>
#include <limits>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "DravelShapes/Group.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

using ZoomTest = ControlTest;

// The list is the 17 defaults, from ZDMinZoom to ZDMaxZoom, plus the custom level when no default
// equals it. 0.3333 is a default already, so the count stays 17; 0.4 makes it 18 and goes in by
// order, between 0.3333 and 0.5.
TEST_F(ZoomTest, ZoomValuesAreTheDefaultsPlusAnUnlistedCustomLevel) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    ASSERT_EQ(GraphicViewController::defaultZoomValues().size(), 17u);
    EXPECT_FLOAT_EQ(GraphicViewController::defaultZoomValues().front(), ZDMinZoom);
    EXPECT_DOUBLE_EQ(GraphicViewController::defaultZoomValues().back(), ZDMaxZoom);
    EXPECT_EQ(area->zoomValues().size(), 17u);
    wc->viewModel()->setCustomZoomLevel(0.3333);
    EXPECT_EQ(area->zoomValues().size(), 17u);
    wc->viewModel()->setCustomZoomLevel(0.4);
    auto values = area->zoomValues();
    ASSERT_EQ(values.size(), 18u);
    EXPECT_DOUBLE_EQ(values[3], 0.3333);
    EXPECT_DOUBLE_EQ(values[4], 0.4);
    EXPECT_DOUBLE_EQ(values[5], 0.5);
}

TEST_F(ZoomTest, StepsMoveOneValueAndStopAtTheEnds) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    DravelViewModel* vm = wc->viewModel();
    struct Case {
        double from;
        bool up;
        double to;
    };
    // From a zoom between two list values a step goes to the next one in its direction: 0.8 lies
    // between 0.75 and 1.0, so down gives 0.75 and up gives 1.0. From a listed value it moves to
    // the neighbour, and at either end it stays.
    const Case cases[] = {{0.8, true, 1.0}, {0.8, false, 0.75}, {64, true, 64}, {0.05, false, 0.05}, {1.0, true, 1.5}};
    for (const auto& c : cases) {
        vm->setZoomLevel(c.from);
        if (c.up) area->zoomUp(nullptr);
        else area->zoomDown(nullptr);
        EXPECT_NEAR(vm->zoomLevel(), c.to, 1e-6) << c.from << (c.up ? " up" : " down");
        EXPECT_NEAR(wc->graphicView()->zoom(), c.to, 1e-6);
    }
}

// One command moves both selected canvases, but each by its own step: 1.0 goes to 1.5 and 4.0 to
// 8.0. Applying one canvas's new zoom to both would fail the second check.
TEST_F(ZoomTest, StepsMoveEverySelectedCanvasFromItsOwnZoom) {
    DravelWindowController* wc = open(2);
    DravelViewModel* vm = wc->viewModel();
    vm->setZoomLevel(1.0, doc->canvas(0));
    vm->setZoomLevel(4.0, doc->canvas(1));
    wc->canvasController()->canvasOutlineView()->selectItems({doc->canvas(0), doc->canvas(1)}, {});
    wc->graphicViewController()->zoomUp(nullptr);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(0)), 1.5);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(1)), 8.0);
}

// The canvas view's own zoom commands (View menu, keys) ask the window's
// sidebar which canvases are selected.
TEST_F(ZoomTest, TheCanvasViewsStepsMoveTheCanvasesSelectedInTheWindowsSidebar) {
    DravelWindowController* wc = open(3);
    DravelViewModel* vm = wc->viewModel();
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    // The canvas view reaches the sidebar's selection through this link, so it is checked before
    // the command that depends on it.
    ASSERT_EQ(gv->documentWindow(), static_cast<ZDDocumentWindow*>(wc));
    vm->setZoomLevel(1.0, doc->canvas(0));
    vm->setZoomLevel(4.0, doc->canvas(1));
    // The third canvas is left out of the selection below; its zoom must still be 2.0 at the end.
    vm->setZoomLevel(2.0, doc->canvas(2));
    gv->setZoom(1.0);
    wc->canvasController()->canvasOutlineView()->selectItems({doc->canvas(0), doc->canvas(1)}, {});
    gv->zoomIn(nullptr);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(0)), 1.5);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(1)), 8.0);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(2)), 2.0) << "not selected";
}

TEST_F(ZoomTest, TypedZoomIsClampedByTheCanvasViewAndTheComboShowsIt) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    // The value is a zoom factor, not a percentage: 100 would be 10000%. The canvas view cuts it
    // to 64, and that result must reach the view model and come back into the box.
    area->setZoomComboBoxValue(100);
    area->zoomComboBoxTextChange(nullptr);
    EXPECT_DOUBLE_EQ(wc->graphicView()->zoom(), 64);
    EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), 64);
    EXPECT_DOUBLE_EQ(area->zoomComboBoxValue(), 64);
    EXPECT_EQ(area->zoomComboBoxVisibleItems(), 17u);
}

TEST_F(ZoomTest, FitInWindowZoomsToTheRoomAndTurnsTheScrollersOff) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    // Setting the state and calling the action are two steps, as with a real click: the button
    // changes first, then its action carries the state to the view model.
    area->setFitInWindowButtonState(true);
    area->fitInWindowButtonAction(nullptr);
    EXPECT_TRUE(wc->viewModel()->fitInWindow());
    EXPECT_FALSE(area->graphicViewContainer()->hasVerticalScroller());
    EXPECT_NEAR(wc->graphicView()->zoom(), wc->graphicView()->zoomLevelToFit(), 1e-9);
    EXPECT_TRUE(area->fitInWindowButtonState());
    // Kept because switching the fit off must leave this zoom as it is, not return to the one
    // before the fit.
    double fitted = wc->graphicView()->zoom();
    area->setFitInWindowButtonState(false);
    area->fitInWindowButtonAction(nullptr);
    EXPECT_FALSE(wc->viewModel()->fitInWindow());
    EXPECT_DOUBLE_EQ(wc->graphicView()->zoom(), fitted);  // turning it off keeps the zoom
}

TEST_F(ZoomTest, ScriptingZoomValueReportsOutOfRangeAndRefusesNoZoom) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    // setZoomValue answers with an error text, empty when the value was taken. 100 is stored as
    // given, so the refusals that follow have a known value to leave untouched.
    EXPECT_TRUE(area->setZoomValue(100.0).empty());
    EXPECT_DOUBLE_EQ(area->zoomValue(), 100);
    // Zero, below zero and not finite are no zoom at all: reported and not stored.
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(area->setZoomValue(bad), "Zoom value is out of range (0.05 ... 64)") << bad;
        EXPECT_DOUBLE_EQ(area->zoomValue(), 100) << bad;
    }
    // An empty value is no error: it puts the zoom back to 1.0.
    EXPECT_TRUE(area->setZoomValue(fnd::Value()).empty());
    EXPECT_DOUBLE_EQ(area->zoomValue(), 1.0);
}

TEST_F(ZoomTest, StoredZoomListAppliesToTheFirstCanvasOfEachTitle) {
    DravelWindowController* wc = open(2);
    doc->canvas(1)->setSheetTitle("Canvas 1", nullptr);  // two canvases of one title
    // Entries are matched by title, and both "Canvas 1" entries go to the first canvas: it gets
    // 2.0, then 0.0 with a custom level of 0.4. A zoom of 0.0 in the list means fit in window. No
    // canvas is titled "Elsewhere", so that entry changes nothing.
    fnd::Value list = fnd::array({fnd::array({"Canvas 1", 2.0, 1.0}), fnd::array({"Canvas 1", 0.0, 0.4}),
                                  fnd::array({"Elsewhere", 3.0, 1.0})});
    wc->graphicViewController()->reloadZoomValues(list);
    DravelViewModel* vm = wc->viewModel();
    EXPECT_TRUE(vm->fitInWindowForModel(doc->canvas(0)));  // the later entry wins
    EXPECT_DOUBLE_EQ(vm->customZoomLevelForModel(doc->canvas(0)), 0.4);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(1)), 1.0);  // the second keeps the defaults
    EXPECT_FALSE(vm->fitInWindowForModel(doc->canvas(1)));
}

TEST_F(ZoomTest, SelectionSummaryCountsVisibleLayers) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    ZDModel* a = doc->canvas(0);
    auto g = addBox(a, 0, 0);
    area->updateSelectionButtonText();
    // With nothing selected the summary names the canvas, although it holds a graphic.
    EXPECT_EQ(area->selectionButtonTitle(), "Canvas selected");
    wc->viewModel()->currentSelection()->selectGraphic(g);
    EXPECT_EQ(area->selectionButtonTitle(), "1 of 1 object selected");
    addBox(a, 50, 0);
    // The raw pointer stays usable because the canvas keeps the layer. The layer gets a graphic of
    // its own and is then hidden, so the canvas holds three graphics and the total must say 2.
    ZDLayer* hidden = a->addLayerAtCombinedIndex(1, nullptr).get();
    a->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 5, 5}), 1, nullptr);
    hidden->setIsVisible(false, nullptr);
    area->updateSelectionButtonText();
    EXPECT_EQ(area->selectionButtonTitle(), "1 of 2 objects selected");
    EXPECT_FALSE(area->isSelectionButtonHidden());
    // The wording goes by the number of entries, not of distinct canvases: the same canvas twice
    // gives the plural.
    EXPECT_EQ(GraphicViewController::selectionButtonTextForCanvasesAndLayers({a, a}, {}), "canvases");
    EXPECT_EQ(GraphicViewController::selectionButtonTextForCanvasesAndLayers({}, {hidden}), "layer");
}

TEST_F(ZoomTest, SelectionSummaryInsideAnOpenGroupCountsItsMembers) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    ZDModel* a = doc->canvas(0);
    std::vector<std::shared_ptr<Graphic>> members;
    // Four members go into the group, and two boxes are added beside it. The canvas then has three
    // top-level objects, which tells the two totals below apart.
    for (int i = 0; i < 4; ++i) members.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {60.0 * i, 0, 40, 40}));
    a->addGraphic(Group::groupWithGraphics(members), nullptr);
    addBox(a, 0, 100);
    addBox(a, 60, 100);
    // Opens the group that holds this member. While it is open the total is its four members, and
    // the boxes outside do not count.
    wc->graphicView()->resetOpenGroups(members[0].get());
    wc->viewModel()->currentSelection()->selectGraphics({members[0], members[1], members[2]});
    area->updateSelectionButtonText();
    EXPECT_EQ(area->selectionButtonTitle(), "3 of 4 objects selected");
    // The selection still holds the three members; just the total changes, to the group and the
    // two boxes.
    wc->graphicView()->resetOpenGroups(nullptr);
    area->updateSelectionButtonText();
    EXPECT_EQ(area->selectionButtonTitle(), "3 of 3 objects selected");
}

TEST_F(ZoomTest, StyleMatricesMakeWayForTheInspectorSidebar) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    area->setAlternateStyleWidget(ZDStyleWidgetController::styleWidgetController());
    ZDStyleWidgetController* widget = area->alternateStyleWidget();
    ASSERT_NE(widget, nullptr);
    // Makes the widget count as shown, since the refreshes tested below are queued for a shown
    // matrix.
    widget->setShowingForTesting(true);
    clock->advance(1.0);  // no script command just ran: refreshes are not put off
    // Going through true, false and true covers both directions of the change, and hiding again
    // after a refresh.
    for (bool inspectors : {true, false, true}) {
        SCOPED_TRACE(inspectors);
        wc->setIsShowingInspectorSidebar(inspectors);
        // Runs whatever the change of sidebar queued. The flag must be clear before
        // updateStyleMatrix(), or the check after it could see an older request.
        fnd::RunLoop::main().processPending();
        ASSERT_FALSE(widget->updateQueued());
        EXPECT_EQ(widget->stylesMatrixView()->isHidden(), inspectors);
        EXPECT_EQ(widget->allStylesMatrixView()->isHidden(), inspectors);
        // Only a shown short matrix is refreshed.
        area->updateStyleMatrix();
        EXPECT_EQ(widget->updateQueued(), !inspectors);
        // Drains this round's refresh so that it does not leak into the next one.
        fnd::RunLoop::main().processPending();
    }
}

// The summary follows graphics added to or removed from the canvas while the
// selection stays (a command that adds a graphic and a line selects the
// graphic first), and their undo.
TEST_F(ZoomTest, SelectionSummaryFollowsGraphicsAddedAndRemoved) {
    DravelWindowController* wc = open(2);
    GraphicViewController* area = wc->graphicViewController();
    ZDModel* a = doc->canvas(0);
    auto g = addBox(a, 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    ASSERT_EQ(area->selectionButtonTitle(), "1 of 1 object selected");
    auto other = ShapedGraphic::graphicWithShapeName("Rectangle", {50, 0, 5, 5});
    // Added with the undo manager, so that the undo below can take it out again.
    // updateSelectionButtonText() is not called in this test: the title must follow the canvas by
    // itself.
    a->addGraphic(other, doc->undoManager());
    EXPECT_EQ(area->selectionButtonTitle(), "1 of 2 objects selected");
    doc->undoManager()->undo();
    EXPECT_EQ(area->selectionButtonTitle(), "1 of 1 object selected");
    // Another canvas's graphics are not counted.
    doc->canvas(1)->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 5, 5}), nullptr);
    EXPECT_EQ(area->selectionButtonTitle(), "1 of 1 object selected");
}

TEST_F(ZoomTest, StatusBarTogglesAndKeepsItsSeparatorOnTop) {
    DravelWindowController* wc = open(1);
    GraphicViewController* area = wc->graphicViewController();
    ASSERT_NE(area->statusBar(), nullptr);
    EXPECT_TRUE(area->isShowingStatusBar());
    wc->toggleStatusBar(nullptr);
    EXPECT_FALSE(wc->isShowingStatusBar());
    wc->toggleStatusBar(nullptr);
    EXPECT_TRUE(wc->isShowingStatusBar());
    StatusBarView bar({0, 0, 640, 22});
    // The resize after construction is the point: the separator must follow the new width. It is
    // one unit high on the top edge, so y is 22 - 1 = 21.
    bar.setFrame({0, 0, 333, 22});
    EXPECT_EQ(bar.separatorFrame(), (draw::Rect{0, 21, 333, 1}));
}

}  // namespace

namespace {

// View > Zoom to Fit from wherever the canvas was scrolled: the whole drawing
// is in sight afterwards, graphics that reach past the page included.
TEST_F(ZoomTest, ZoomToFitShowsTheWholeDrawingWhereverItWasScrolled) {
    struct Case {
        const char* what;
        double boxX;         // a graphic at the right-hand side
        draw::Point scroll;  // where the canvas was scrolled before, at 100%
    } cases[] = {{"inside the page, scrolled to the start", 870, {0, 0}},
                 {"inside the page, scrolled right and down", 870, {300, 100}},
                 {"past the page, scrolled to the start", 1100, {0, 0}},
                 {"past the page, scrolled right", 1100, {500, 40}}};
    // Each case gets a fresh document and window, so the scroll position and fit state of one do
    // not carry over to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DravelWindowController* wc = open(1);
        ZDModel* m = doc->canvas(0);
        // Measuring in pages is switched off first, so that the 960 by 720 set next is the
        // canvas's size. A box at 870 then begins inside the page and one at 1100 begins 140 past
        // its right edge.
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({960, 720}, nullptr);
        auto box = addBox(m, c.boxX, 600);
        // Lays the window out, so that the zoom and visible rectangle read next are those of a
        // window on display.
        display();
        GraphicView* gv = wc->graphicView();
        ASSERT_DOUBLE_EQ(gv->zoom(), 1.0);
        // Moves the visible rectangle, at its present size, to the case's scroll origin before the
        // fit is switched on.
        gv->snapRectToVisible({c.scroll, gv->visibleRect().size});
        gv->toggleFitInWindow(nullptr);
        display();
        ASSERT_TRUE(wc->viewModel()->fitInWindow());
        const draw::Rect visible = gv->visibleRect();
        // The page joined with the box's frame. For a box at 1100 this is wider than the page, so
        // showing the page alone is not enough.
        const draw::Rect drawing = draw::unionRect(m->finiteCanvasRect(), box->frame());
        // The negative inset widens the visible rectangle by half a point on each side, which
        // allows for rounding.
        EXPECT_TRUE(draw::containsRect(draw::insetRect(visible, -0.5, -0.5), drawing))
            << "visible " << visible.origin.x << "," << visible.origin.y << " " << visible.size.width << "x"
            << visible.size.height;
        // Ends the case's document; wc, m, gv and box belong to this round and are fetched anew in
        // the next.
        doc->close();
        doc.reset();
    }
}

}  // namespace

namespace {

// A one-page canvas holding a graphic that reaches a little past the page's
// left edge (as a dimension line in an imported drawing may): the window
// opens on the page, not on room beside it, and Zoom to Fit shows the page
// and the graphic with the page in the middle, not a page's width of room.
TEST_F(ZoomTest, AGraphicJustPastThePageAddsNoRoomBesideIt) {
    // Built by hand instead of through open(), because the canvas has to be complete before
    // attach() gives it a window: the test looks at where that window opens.
    doc = std::make_shared<TestDocument>(1);
    ZDModel* m = doc->canvas(0);
    m->setPageSize({792, 612}, nullptr);
    m->setCanvasSizeIsMeasuredInPages(true, nullptr);
    m->setHorizontalPages(1, 1, nullptr);
    // The canvas must not resize itself to take in the overhanging graphic, as the page rectangle
    // checked below has to stay 792 by 612.
    ASSERT_EQ(m->autosizingBehavior(), 0);
    // Reaches from x = -12 to 102, so 12 points lie left of the page and the rest on it.
    auto line = ShapedGraphic::graphicWithShapeName("Rectangle", {-12, 15, 114, 11});
    m->addGraphic(line, nullptr);
    addBox(m, 300, 200);
    DravelWindowController* wc = attach();
    display();
    GraphicView* gv = wc->graphicView();
    ASSERT_DOUBLE_EQ(gv->zoom(), 1.0);
    const draw::Rect page = m->finiteCanvasRect();
    ASSERT_EQ(page, draw::Rect(0, 0, 792, 612));
    // Opened at 100%: the page's top-left corner is in sight.
    draw::Rect visible = gv->visibleRect();
    // A point just inside the page's top-left corner, so that the corner itself need not fall
    // exactly on the edge of the view.
    EXPECT_TRUE(draw::pointInRect({1, 1}, visible)) << "visible " << visible.origin.x << "," << visible.origin.y;
    EXPECT_TRUE(draw::intersectsRect(visible, line->frame()));

    // Zoom to Fit: page and graphic in sight, the page in the middle.
    wc->graphicViewController()->zoomCanvasToFit();
    display();
    visible = gv->visibleRect();
    // Runs from -12 to 792, 804 points wide.
    const draw::Rect drawing = draw::unionRect(page, line->frame());
    EXPECT_TRUE(draw::containsRect(draw::insetRect(visible, -0.5, -0.5), drawing))
        << "visible " << visible.origin.x << "," << visible.origin.y << " " << visible.size.width << "x"
        << visible.size.height;
    // The page's middle is at 396, and the allowance equals the 12 points of overhang. A whole
    // page's width of room on the left would put the middle of the view near 0.
    EXPECT_NEAR(visible.midX(), page.midX(), 12) << "the page in the middle";
    // Keeps the fit from being far too small. In a room 804 wide the zoom must exceed 0.8; with a
    // page's width of extra room, 804 / 1596 would give about 0.5 and fail.
    EXPECT_GT(gv->zoom(), 0.8 * gv->enclosingScrollViewContentSizeWithoutRulers().width / drawing.size.width)
        << "the drawing fills the room";
}

}  // namespace
