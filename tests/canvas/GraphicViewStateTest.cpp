// What the document window asks of its canvas view besides drawing: the
// stored canvas size, the open groups, the rulers' first showing, ending the
// editing of one graphic, and scrolling the selection into view.

#include "tests/control.subproj/ControlTestSupport.h"

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Group.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

using controltest::ControlTest;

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
    auto inner = Group::groupWithGraphics({a, b});
    auto outer = Group::groupWithGraphics({inner, c});
    ASSERT_TRUE(inner && outer);
    GraphicView view;
    EXPECT_EQ(view.openGroup(), nullptr);
    view.resetOpenGroups(a.get());
    EXPECT_EQ(view.openGroup(), inner.get());
    view.resetOpenGroups(c.get());
    EXPECT_EQ(view.openGroup(), outer.get());
    view.resetOpenGroups(outer.get());  // a top-level graphic
    EXPECT_EQ(view.openGroup(), nullptr);
    view.resetOpenGroups(b.get());
    view.resetOpenGroups(nullptr);
    EXPECT_EQ(view.openGroup(), nullptr);
}

class GraphicViewWindowTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open();
        gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
        wc->window()->makeKeyAndOrderFront();
    }
    void TearDown() override {
        if (wc && wc->window()) wc->window()->orderOut();
        ControlTest::TearDown();
    }
    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
};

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
    EXPECT_EQ(h->measurementUnits(), doc->canvas(0)->displayScale()->rulerUnits());
    gv->setRulersVisible(false);
    EXPECT_FALSE(sv->rulersVisible());
}

TEST_F(GraphicViewWindowTest, EndingEditingInTheViewTouchesOnlyTheEditedGraphic) {
    auto edited = controltest::addBox(doc->canvas(0), 20, 20, "Edited");
    auto other = controltest::addBox(doc->canvas(0), 120, 20, "Other");
    ASSERT_NE(gv->startEditingText(edited->textArea()), nullptr);
    GraphicView::endEditingInView(*other, *gv);
    EXPECT_EQ(gv->editingGraphic(), edited.get());
    GraphicView::endEditingInView(*edited, *gv);
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    EXPECT_EQ(gv->editorView(), nullptr);
}

TEST_F(GraphicViewWindowTest, TheEditorAsksTheCanvasToRevealTheSelection) {
    auto far = controltest::addBox(doc->canvas(0), 500, 700, "Far");
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(far);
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
    auto selected = controltest::addBox(doc->canvas(0), 20, 20, "Selected");
    auto far = controltest::addBox(doc->canvas(0), 500, 700, "Far");
    gv->setZoom(4);
    const double margin = 5 / gv->pixelsPerPoint();
    auto revealed = [&](const Graphic& g) {
        return draw::containsRect(gv->visibleRect(), draw::insetRect(g.drawingBounds(), -margin, -margin));
    };
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(far);
    gv->scrollRectToVisible({0, 0, 10, 10});
    ASSERT_FALSE(draw::intersectsRect(gv->visibleRect(), far->frame()));
    gv->scrollSelectionToVisible(nullptr);
    EXPECT_TRUE(revealed(*far));
    // Editing the far box's text with both boxes selected: the two together
    // are larger than the view, the edited one is what is revealed.
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({selected, far});
    ASSERT_NE(gv->startEditingText(far->textArea()), nullptr);
    ASSERT_EQ(gv->editingGraphic(), far.get());
    gv->scrollRectToVisible({0, 0, 10, 10});
    gv->scrollSelectionToVisible(nullptr);
    EXPECT_TRUE(revealed(*far));
}

}  // namespace
