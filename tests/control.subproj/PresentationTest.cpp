/*
 * Runs presentation mode through its toggle, showPresentation, which starts a presentation on one
 * call and ends it on the next, and compares the window before, during and after. Chrome,
 * scrollers and the style tray must return as they were, while the open group, the selection and
 * fit in window are given up for good. Other tests step through artboards, time the zoom tip on a
 * clock moved by hand, and perform document jumps, which work without presenting.
 */
#include "ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "canvas/GraphicView.h"
#include "kit/ScrollView.h"
#include "control.subproj/GraphicViewController.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

using PresentationTest = ControlTest;

// The full screen flag is part of this snapshot, so comparing before and after also proves that
// the window left full screen.
struct Chrome {
    bool sidebar, inspector, statusBar, toolbar, rulers, fullScreen;
    bool operator==(const Chrome&) const = default;
};

// The order must follow the members; with six bools the compiler would not notice a swap.
Chrome chromeOf(DravelWindowController* wc) {
    return {wc->isShowingOutlineSidebar(), wc->isShowingInspectorSidebar(), wc->isShowingStatusBar(),
            wc->isToolbarShown(), wc->viewModel()->rulersVisible(), wc->window()->isFullScreen()};
}

TEST_F(PresentationTest, PresentingHidesTheChromeAndEndingRestoresItExactly) {
    DravelWindowController* wc = open(2);
    display();
    // Scrollers beside the canvas before: overlaid while presenting, beside it again after.
    kit::ScrollView* scroll = wc->graphicViewController()->graphicViewContainer();
    // The legacy style gives the scrollers their own room beside the content, so the switch to
    // overlay can be measured below.
    scroll->setScrollerStyle(kit::ScrollView::ScrollerStyleLegacy);
    // Two starting states: everything shown, and a mixed one.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        // The second state builds on what the first round restored. The status bar is toggled, not
        // set, so its value here depends on that round having brought it back.
        if (variant == 1) {
            wc->setIsShowingOutlineSidebar(false);
            wc->setRulersShouldBeVisible(true);
            wc->toggleStatusBar(nullptr);
        }
        Chrome before = chromeOf(wc);
        wc->showPresentation(nullptr);
        ASSERT_TRUE(wc->isPresenting());
        EXPECT_FALSE(wc->isShowingOutlineSidebar());
        EXPECT_FALSE(wc->isShowingInspectorSidebar());
        EXPECT_FALSE(wc->isShowingStatusBar());
        EXPECT_FALSE(wc->isToolbarShown());
        EXPECT_FALSE(wc->graphicViewController()->rulersVisible());
        // Read through the controller, the style is 1 while presenting and 0 once the legacy
        // scrollers are back.
        EXPECT_EQ(wc->graphicViewController()->scrollerStyle(), 1);
        // Equal widths mean that the scrollers take no room from the canvas.
        EXPECT_EQ(scroll->contentView()->frame().size.width, scroll->bounds().size.width);

        // Writing the window information meanwhile stores the chrome as it was.
        fnd::Value info = wc->propertyListRepresentation();
        // These are compared with the snapshot, not with the live window, whose sidebar, inspector
        // and rulers are off at this moment. Saving the live state would lose the user's layout if
        // the document were written during a presentation.
        EXPECT_EQ(info["Sidebar"].boolValue(), before.sidebar);
        EXPECT_EQ(info["ShowInfo"].boolValue(), before.inspector);
        EXPECT_EQ(info["ShowRuler"].boolValue(false), before.rulers);

        wc->showPresentation(nullptr);
        EXPECT_FALSE(wc->isPresenting());
        EXPECT_EQ(chromeOf(wc), before);
        EXPECT_EQ(wc->graphicViewController()->scrollerStyle(), 0);
        EXPECT_EQ(scroll->scrollerStyle(), kit::ScrollView::ScrollerStyleLegacy);
    }
    scroll->setScrollerStyle(kit::ScrollView::ScrollerStyleOverlay);
}

TEST_F(PresentationTest, PresentingClosesTheOpenGroup) {
    DravelWindowController* wc = open(1);
    display();
    ZDModel* a = doc->canvas(0);
    auto g1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 50, 50});
    auto g2 = ShapedGraphic::graphicWithShapeName("Rectangle", {80, 0, 50, 50});
    auto group = Group::groupWithGraphics({g1, g2});
    a->addGraphic(group, nullptr);
    GraphicView* gv = wc->graphicView();
    gv->resetOpenGroups(g1.get());  // as a double click into the group does
    // Without an open group at this point, the null check after presenting would pass for no
    // reason.
    ASSERT_EQ(gv->openGroup(), group.get());
    wc->showPresentation(nullptr);
    EXPECT_EQ(gv->openGroup(), nullptr);
    wc->showPresentation(nullptr);
}

TEST_F(PresentationTest, FitInWindowIsTurnedOffAndStaysOff) {
    DravelWindowController* wc = open(1);
    // Unlike the chrome, this setting is not put back: it is on before, off while presenting, and
    // still off afterwards.
    wc->viewModel()->setFitInWindow(true);
    wc->showPresentation(nullptr);
    EXPECT_FALSE(wc->viewModel()->fitInWindow());
    wc->showPresentation(nullptr);
    EXPECT_FALSE(wc->viewModel()->fitInWindow());
}

TEST_F(PresentationTest, SelectionIsFramedAndArtboardsAreSteppedThrough) {
    DravelWindowController* wc = open(3);
    ZDModel* a = doc->canvas(0);
    ZDModel* c = doc->canvas(2);
    // The canvas keeps the layer alive; this is a plain pointer for the conversion below. Canvas 2
    // gets no artboard layer, so stepping has a canvas to skip.
    ZDLayer* boardsA = a->addLayerAtCombinedIndex(0, nullptr).get();
    a->convertLayerToArtboard(boardsA, true, nullptr);
    auto b1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 200, 100});
    auto b2 = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 0, 200, 100});
    a->addGraphic(b1, 0, nullptr);
    a->addGraphic(b2, 0, nullptr);
    ZDLayer* boardsC = c->addLayerAtCombinedIndex(0, nullptr).get();
    c->convertLayerToArtboard(boardsC, true, nullptr);
    auto x = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 100});
    c->addGraphic(x, 0, nullptr);

    wc->showPresentation(nullptr);
    // Fetched while canvas 1 is current and used just until the stepping leaves that canvas.
    auto* sel = wc->viewModel()->currentSelection().get();
    wc->nextArtboard();
    ASSERT_EQ(sel->count(), 1u);
    const Graphic* firstBoard = sel->selectedGraphics().front().get();
    // Either board is accepted, so the test does not fix the order in which the boards of one
    // canvas are visited.
    EXPECT_TRUE(firstBoard == b1.get() || firstBoard == b2.get());
    EXPECT_TRUE(wc->graphicViewController()->graphicViewContainer()->disableScrolling());  // framed on the selection
    wc->nextArtboard();
    wc->nextArtboard();  // past the last board of canvas 1: canvas 2 has none, canvas 3 has x
    EXPECT_EQ(wc->currentModel(), c);
    // The selection is asked for again here, because sel was fetched while canvas 1 was current.
    // Two boards on canvas 1 and one on canvas 3 make the third step land on x.
    ASSERT_EQ(wc->viewModel()->currentSelection()->count(), 1u);
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics().front(), x);
    // Stepping back passes over canvas 2 as well.
    wc->previousArtboard();  // back to the last board of canvas 1
    EXPECT_EQ(wc->currentModel(), a);
    wc->showPresentation(nullptr);
}

TEST_F(PresentationTest, ZoomTipShowsThePercentageForThreeSeconds) {
    DravelWindowController* wc = open(1);
    wc->showPresentation(nullptr);
    GraphicViewController* area = wc->graphicViewController();
    // Lets a tip raised by the start of the presentation run out first, so the text checked below
    // comes from the zoom change alone. Advancing the clock does not suffice: processEvents has to
    // run before the tip is read.
    clock->advance(3.5);
    app->processEvents();
    EXPECT_TRUE(area->mouseTipText().empty());
    // 0.3333 is 33.33 percent, which the tip shows as a whole number, 33%.
    wc->viewModel()->setZoomLevel(0.3333);
    EXPECT_EQ(area->mouseTipText(), "33%");
    // Just past the three seconds, so the tip must be gone.
    clock->advance(3.1);
    app->processEvents();
    EXPECT_TRUE(area->mouseTipText().empty());
    // The flag silences the tip even though the window is still presenting and the zoom does
    // change.
    area->setDisableZoomToolTip(true);
    wc->viewModel()->setZoomLevel(2);
    EXPECT_TRUE(area->mouseTipText().empty());
    wc->showPresentation(nullptr);
}

}  // namespace

#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"

namespace {

// A jump names a graphic and its canvas. performJump makes that canvas current and then selects
// the group that holds the graphic, since the graphic itself is not a top-level member of the
// canvas. No presentation is started here.
TEST_F(PresentationTest, JumpsShowTheirCanvasAndSelectTheOutermostGroup) {
    DravelWindowController* wc = open(3);
    ZDModel* b = doc->canvas(1);
    auto inner = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto other = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    auto group = Group::groupWithGraphics({inner, other});
    b->addGraphic(group, nullptr);
    // Canvas 1 is current at this point, so the jump has to change the canvas as well as the
    // selection.
    wc->performJump(*DocumentJump::jumpWithSelectedGraphic(inner.get(), b));
    EXPECT_EQ(wc->currentModel(), b);
    // Comparing whole vectors checks the count too: exactly one graphic is selected, and it is the
    // group.
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{group});

    wc->performJump(*DocumentJump::jumpWithModel(doc->canvas(2)));
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));

    // A graphic two groups deep selects the outermost group.
    auto deep = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 40, 10, 10});
    auto beside = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 40, 10, 10});
    // Here the nearest group and the outermost one differ. With a single level, as above,
    // selecting the direct parent would have passed as well.
    auto middle = Group::groupWithGraphics({deep, beside});
    auto third = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 10, 10});
    auto outer = Group::groupWithGraphics({middle, third});
    b->addGraphic(outer, nullptr);
    // The jump before this one left canvas 3 current, so this one must return to canvas 2.
    wc->performJump(*DocumentJump::jumpWithSelectedGraphic(deep.get(), b));
    EXPECT_EQ(wc->currentModel(), b);
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{outer});
}

TEST_F(PresentationTest, RectangleAndPointJumpsShowTheirCanvasAndPlace) {
    DravelWindowController* wc = open(2);
    display();
    ZDModel* b = doc->canvas(1);
    ZoomScrollView* sv = wc->graphicViewController()->graphicViewContainer();
    ASSERT_NE(sv, nullptr);
    const draw::Rect v = wc->graphicView()->visibleRect();
    // The rectangle below is derived from these sizes; an empty view would give an empty rectangle
    // and no usable zoom ratio.
    ASSERT_GT(v.size.width, 0);
    ASSERT_GT(v.size.height, 0);
    const double zoom = sv->currentZoom();

    // A rectangle half as wide as the view and a quarter as high: its width
    // decides, so the zoom doubles and the rectangle is in view.
    const draw::Rect r(10, 10, v.size.width / 2 / zoom, v.size.height / 4 / zoom);
    // Take a view of 800 by 600 at zoom 1: the rectangle is 400 by 150, the width allows a factor
    // of 2 and the height one of 4. The smaller factor wins, as with 4 the rectangle would be
    // twice as wide as the view.
    wc->performJump(*DocumentJump::jumpWithZoomRect(r, b));
    EXPECT_EQ(wc->currentModel(), b);
    EXPECT_NEAR(sv->currentZoom(), zoom * 2, 1e-6);
    const draw::Rect shown = wc->graphicView()->visibleRect();
    EXPECT_TRUE(draw::containsRect(shown, r)) << "the jump's rectangle is not in view";

    // From another canvas, a point jump shows the point on its canvas at
    // that canvas's own zoom: it zooms nothing itself.
    wc->performJump(*DocumentJump::jumpWithModel(doc->canvas(0)));
    const draw::Point p(30, 20);
    wc->performJump(*DocumentJump::jumpWithViewPoint(p, b));
    EXPECT_EQ(wc->currentModel(), b);
    // Canvas 2 was left at the doubled zoom by the rectangle jump, and the visit to canvas 1 in
    // between must not have changed that.
    EXPECT_NEAR(sv->currentZoom(), zoom * 2, 1e-6);
    EXPECT_TRUE(draw::pointInRect(p, wc->graphicView()->visibleRect()));
}

// The tool is switched back at the end too, to Selection, the tool in use before.
TEST_F(PresentationTest, PresentingSwitchesToTheBrowseTool) {
    DravelWindowController* wc = open(1);
    wc->showPresentation(nullptr);
    EXPECT_EQ(wc->modeController()->currentTool()->localizedLabel(), "Browse");
    wc->showPresentation(nullptr);
    EXPECT_EQ(wc->modeController()->currentTool()->localizedLabel(), "Selection");
}

}  // namespace

namespace {

// Presenting clears the selection: the status bar that comes back says so,
// not the count from before.
TEST_F(PresentationTest, TheStatusBarShowsTheClearedSelectionAfterPresenting) {
    // The title is compared with one recorded from an empty selection, not with fixed words, so
    // the test does not depend on how the status bar phrases it.
    DravelWindowController* wc = open(1);
    display();
    GraphicViewController* area = wc->graphicViewController();
    ZDModel* a = doc->canvas(0);
    std::vector<std::shared_ptr<Graphic>> boxes;
    for (double x : {0.0, 80.0, 160.0}) {
        boxes.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {x, 0, 50, 50}));
        a->addGraphic(boxes.back(), nullptr);
    }
    // Refreshed by hand to get that reference title. The later titles are read without such a
    // call, so changes to the selection must update the button by themselves.
    area->updateSelectionButtonText();
    const std::string nothingSelected = area->selectionButtonTitle();
    wc->viewModel()->currentSelection()->selectGraphic(boxes[0]);
    wc->viewModel()->currentSelection()->selectGraphic(boxes[1]);
    const std::string twoSelected = area->selectionButtonTitle();
    // If both titles were equal, the final comparison could not tell a cleared selection from a
    // stale one.
    ASSERT_NE(twoSelected, nothingSelected);
    wc->showPresentation(nullptr);
    wc->showPresentation(nullptr);
    ASSERT_FALSE(wc->isPresenting());
    EXPECT_EQ(wc->viewModel()->currentSelection()->count(), 0u);
    EXPECT_EQ(area->selectionButtonTitle(), nothingSelected);
}

// The style tray over the canvas shows while the inspector is hidden; while
// presenting the window shows the canvas alone, and after it the tray is as
// it was.
TEST_F(PresentationTest, TheStyleTrayHidesWhilePresentingAndComesBackAsItWas) {
    // Both inspector settings are tried, because the tray's own hidden flag follows them: hidden
    // is false with the inspector closed and true with it open.
    DravelWindowController* wc = open(1);
    display();
    kit::View* tray = wc->graphicViewController()->styleWidgetHost();
    ASSERT_TRUE(tray);
    for (bool inspector : {false, true}) {
        SCOPED_TRACE(inspector);
        wc->setIsShowingInspectorSidebar(inspector);
        const bool trayHiddenBefore = tray->isHidden();
        ASSERT_EQ(trayHiddenBefore, inspector);
        wc->showPresentation(nullptr);
        ASSERT_TRUE(wc->isPresenting());
        // While presenting, the tray may be out of sight through a hidden ancestor, so the whole
        // chain counts. The checks before and after read the tray's own flag, which is what has to
        // come back unchanged.
        EXPECT_TRUE(tray->isHiddenOrHasHiddenAncestor());
        wc->showPresentation(nullptr);
        ASSERT_FALSE(wc->isPresenting());
        EXPECT_EQ(tray->isHidden(), trayHiddenBefore);
    }
}

}  // namespace
