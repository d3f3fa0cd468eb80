#include "ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "canvas/GraphicView.h"
#include "control.subproj/AccessibleGraphic.h"
#include "draw/AttributedString.h"

using namespace controltest;

namespace {

using AccessibilityTest = ControlTest;

TEST_F(AccessibilityTest, ElementsAnswerFromTheGraphicAndTheSelection) {
    DravelWindowController* wc = open(1);
    GraphicView* view = wc->graphicView();
    auto g = addBox(doc->canvas(0), 10, 10, "abc");
    AccessibleGraphic e(view, g);
    EXPECT_TRUE(e.isAccessibilityElement());
    EXPECT_EQ(e.accessibilityRole(), AccessibilityStaticTextRole);
    EXPECT_EQ(e.accessibilityValue(), "abc");
    EXPECT_EQ(e.accessibilityVisibleCharacterLength(), 3u);
    ASSERT_TRUE(e.accessibilityAttributedStringForRange(0, 3));
    EXPECT_EQ(e.accessibilityAttributedStringForRange(0, 3)->string(), "abc");
    EXPECT_FALSE(e.accessibilityAttributedStringForRange(1, 3));  // one past the end
    EXPECT_FALSE(e.accessibilityParent());                       // the canvas view
    EXPECT_TRUE(e.accessibilityChildren().empty());

    EXPECT_FALSE(e.isAccessibilityFocused());
    auto other = addBox(doc->canvas(0), 100, 10);
    wc->viewModel()->currentSelection()->selectGraphic(other);
    EXPECT_TRUE(e.accessibilityPerformPick());
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{g});
    EXPECT_TRUE(e.isAccessibilityFocused());
    ASSERT_TRUE(AccessibleGraphic::focusedElement(view));
    EXPECT_TRUE(*AccessibleGraphic::focusedElement(view) == e);

    AccessibleGraphic again(view, g);
    EXPECT_TRUE(again == e);
    EXPECT_EQ(again.hash(), e.hash());
    EXPECT_EQ(AccessibleGraphic::childrenOfView(view).size(), 2u);
}

TEST_F(AccessibilityTest, GroupsHaveTheirMembersAsChildren) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto m1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto m2 = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    auto group = Group::groupWithGraphics({m1, m2});
    a->addGraphic(group, nullptr);
    AccessibleGraphic e(wc->graphicView(), group);
    auto children = e.accessibilityChildren();
    ASSERT_EQ(children.size(), 2u);
    auto parent = children[0].accessibilityParent();
    ASSERT_TRUE(parent);
    EXPECT_TRUE(*parent == e);
}

TEST_F(AccessibilityTest, AViewWithoutAWindowReportsZeroFrames) {
    GraphicView loose;
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    AccessibleGraphic e(&loose, g);
    EXPECT_EQ(e.accessibilityFrame(), (draw::Rect{}));
}

}  // namespace
