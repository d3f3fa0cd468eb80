// What the document window asks of its canvas view besides drawing: the
// stored canvas size, the open groups, the rulers' first showing, ending the
// editing of one graphic, and scrolling the selection into view.

#include "support/CanvasHost.h"

#include <algorithm>
#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Group.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

// Runs on a bare view without a window. The steps build on each other: a size counts as unchanged
// when it equals what the step before left stored, as with 101 by 50 after 100.2 by 50.
TEST(GraphicViewCanvasSize, ZeroAndUnchangedSizesAreIgnoredOthersRoundedUp) {
    GraphicView view;
    struct Step {
        draw::Size given;
        draw::Size stored;
        bool redraws;
    };
    const Step steps[] = {
        {{0, 0}, {0, 0}, false},            // the zero size
        {{100.2, 50}, {101, 50}, true},     // rounded up
        {{101, 50}, {101, 50}, false},      // the same size
        {{0, 20}, {0, 20}, true},           // only both zero is ignored
    };
    for (const Step& s : steps) {
        // Clears the mark before each step, so that needsDisplay reports on this step alone.
        view.setNeedsDisplay(false);
        view.setCanvasSize(s.given);
        EXPECT_EQ(view.canvasSize().width, s.stored.width) << s.given.width;
        EXPECT_EQ(view.canvasSize().height, s.stored.height) << s.given.width;
        EXPECT_EQ(view.needsDisplay(), s.redraws) << s.given.width;
    }
}

TEST(GraphicViewOpenGroups, AMemberOpensItsGroupsAndNoneClosesThem) {
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    auto c = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 0, 10, 10});
    // The nesting is outer holding inner and c, with inner holding a and b. That gives members at
    // two depths and one graphic at the top level.
    auto inner = Group::groupWithGraphics({a, b});
    auto outer = Group::groupWithGraphics({inner, c});
    ASSERT_TRUE(inner && outer);
    GraphicView view;
    EXPECT_EQ(view.openGroup(), nullptr);
    view.resetOpenGroups(a.get());
    // The innermost group is reported, although outer encloses it as well.
    EXPECT_EQ(view.openGroup(), inner.get());
    view.resetOpenGroups(c.get());
    EXPECT_EQ(view.openGroup(), outer.get());
    view.resetOpenGroups(outer.get());  // a top-level graphic
    EXPECT_EQ(view.openGroup(), nullptr);
    // Opens a group again first; the previous call left none open, so the null case would
    // otherwise prove nothing.
    view.resetOpenGroups(b.get());
    view.resetOpenGroups(nullptr);
    EXPECT_EQ(view.openGroup(), nullptr);
}

using GraphicViewWindowTest = CanvasHostTest;

TEST_F(GraphicViewWindowTest, TheRulersAreSetUpWhenFirstShown) {
    kit::ScrollView* sv = gv->enclosingScrollView();
    ASSERT_NE(sv, nullptr);
    gv->setRulersVisible(true);
    EXPECT_TRUE(gv->rulersVisible());
    EXPECT_TRUE(sv->rulersVisible());
    kit::RulerView* h = sv->horizontalRulerView();
    kit::RulerView* v = sv->verticalRulerView();
    ASSERT_TRUE(h && v);
    EXPECT_EQ(h->reservedThicknessForMarkers(), 2);
    EXPECT_EQ(h->reservedThicknessForAccessoryView(), 30);
    EXPECT_EQ(v->ruleThickness(), 16);
    EXPECT_EQ(h->measurementUnits(), canvas->displayScale()->rulerUnits());
    gv->setRulersVisible(false);
    EXPECT_FALSE(sv->rulersVisible());
}

TEST_F(GraphicViewWindowTest, EndingEditingInTheViewTouchesOnlyTheEditedGraphic) {
    auto edited = canvashost::addBox(canvas, 20, 20, "Edited");
    auto other = canvashost::addBox(canvas, 120, 20, "Other");
    ASSERT_NE(gv->startEditingText(edited->textArea()), nullptr);
    GraphicView::endEditingInView(*other, *gv);
    EXPECT_EQ(gv->editingGraphic(), edited.get());
    GraphicView::endEditingInView(*edited, *gv);
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    EXPECT_EQ(gv->editorView(), nullptr);
}

TEST_F(GraphicViewWindowTest, TheEditorAsksTheCanvasToRevealTheSelection) {
    auto far = canvashost::addBox(canvas, 500, 700, "Far");
    viewModel()->currentSelection()->clearAndSelectGraphic(far);
    gv->setZoom(4);
    gv->scrollRectToVisible({0, 0, 10, 10});
    ASSERT_FALSE(draw::intersectsRect(gv->visibleRect(), far->frame()));
    GraphTextView* editor = gv->startEditingText(far->textArea());
    ASSERT_NE(editor, nullptr);
    gv->scrollRectToVisible({0, 0, 10, 10});
    ASSERT_TRUE(editor->tryToPerform(kit::Selector("scrollSelectionToVisible:"), nullptr));
    EXPECT_TRUE(draw::intersectsRect(gv->visibleRect(), far->frame()));
}

// The selection is revealed with a 5-point margin round its drawing bounds;
// while text is edited, the edited graphic is revealed instead.
TEST_F(GraphicViewWindowTest, RevealingTheSelectionKeepsAMarginAndFollowsTheEditedGraphic) {
    auto selected = canvashost::addBox(canvas, 20, 20, "Selected");
    auto far = canvashost::addBox(canvas, 500, 700, "Far");
    gv->setZoom(4);
    const double margin = 5 / gv->pixelsPerPoint();
    auto revealed = [&](const Graphic& g) {
        return draw::containsRect(gv->visibleRect(), draw::insetRect(g.drawingBounds(), -margin, -margin));
    };
    viewModel()->currentSelection()->clearAndSelectGraphic(far);
    gv->scrollRectToVisible({0, 0, 10, 10});
    ASSERT_FALSE(draw::intersectsRect(gv->visibleRect(), far->frame()));
    gv->scrollSelectionToVisible(nullptr);
    EXPECT_TRUE(revealed(*far));
    // Editing the far box's text with both boxes selected: the two together
    // are larger than the view, the edited one is what is revealed.
    viewModel()->currentSelection()->clearAndSelectGraphics({selected, far});
    ASSERT_NE(gv->startEditingText(far->textArea()), nullptr);
    ASSERT_EQ(gv->editingGraphic(), far.get());
    gv->scrollRectToVisible({0, 0, 10, 10});
    gv->scrollSelectionToVisible(nullptr);
    EXPECT_TRUE(revealed(*far));
}

// Zoom to Selection fills the visible area with the selection on screen
// whatever the zoom basis: with True Size Zoom the zoom shown is the fit in
// the basis's own units, and the selection is still all in sight.
TEST_F(GraphicViewWindowTest, ZoomToSelectionFitsTheSelectionWhateverTheZoomBasis) {
    auto a = canvashost::addBox(canvas, 100, 100);
    viewModel()->currentSelection()->clearAndSelectGraphic(a);
    const draw::Rect drawn = ZDModel::integralDrawingBoundsForGraphics({a});
    bool basisScales = false;
    for (const int basis : {0, 1, 2}) {
        SCOPED_TRACE(basis);
        canvas->setZoomWYSIWYG(basis, nullptr);
        gv->setZoom(1);
        const double base = gv->baseZoomFactor();
        if (std::fabs(base - 1) > 0.01) basisScales = true;
        const draw::Rect shown = gv->convertRectToView(gv->visibleRect(), nullptr);
        const double fit = std::min(shown.width() / drawn.width(), shown.height() / drawn.height());
        gv->zoomToSelection(nullptr);
        EXPECT_NEAR(gv->pixelsPerPoint(), fit, 1e-6);
        EXPECT_NEAR(gv->zoomLevel(), fit * base, 1e-6);
        EXPECT_NEAR(viewModel()->zoomLevel(), fit * base, 1e-6);
        // Revealing it keeps a 5-pixel margin, which the exact fit may cut on one side.
        const double margin = 5 / gv->pixelsPerPoint() + 1e-6;
        EXPECT_TRUE(draw::containsRect(gv->visibleRect(), draw::insetRect(drawn, margin, margin)));
    }
    EXPECT_TRUE(basisScales) << "no zoom basis here differs from 1: the cases above show nothing";
    canvas->setZoomWYSIWYG(0, nullptr);
}

}  // namespace
