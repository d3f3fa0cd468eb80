// The graphics of the canvas as accessibility elements: what each element
// answers, and what the desktop sees of the canvas view through Qt.

#include <algorithm>

#include "ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "canvas/GraphicView.h"
#include "control.subproj/AccessibleGraphic.h"
#include "draw/AttributedString.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Screen.h"
#include "kit/Window.h"

using namespace controltest;
namespace ax = kit::accessibility::testing;

namespace {

using AccessibilityTest = ControlTest;

// Makes a 50 x 40 box that is on no canvas yet. An empty text leaves its text area untouched.
std::shared_ptr<Graphic> makeBox(double x, double y, const std::string& text = {}) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 50, 40});
    if (!text.empty()) g->textArea()->setTextContents(text, nullptr);
    return g;
}

// The elements here are built on the stack from a view and a graphic, without asking the view for
// them, so what they answer comes from the pair alone.
TEST_F(AccessibilityTest, ElementsAnswerFromTheGraphicAndTheSelection) {
    DravelWindowController* wc = open(1);
    GraphicView* view = wc->graphicView();
    auto g = addBox(doc->canvas(0), 10, 10, "abc");
    AccessibleGraphic e(view, g);
    EXPECT_TRUE(e.isAccessibilityElement());
    EXPECT_EQ(e.accessibilityRole(), kit::AccessibilityRole::StaticText);
    EXPECT_EQ(e.accessibilityTitle(), "Rectangle");
    EXPECT_EQ(e.accessibilityValue(), "abc");
    EXPECT_EQ(e.accessibilityVisibleCharacterLength(), 3u);
    ASSERT_TRUE(e.accessibilityAttributedStringForRange(0, 3));
    EXPECT_EQ(*e.accessibilityAttributedStringForRange(0, 3), g->textArea()->editableContents());
    // The arguments are a start and a length, not a start and an end: 1 and 2 take the second and
    // third of the three characters.
    EXPECT_EQ(e.accessibilityAttributedStringForRange(1, 2)->string(), "bc");
    EXPECT_FALSE(e.accessibilityAttributedStringForRange(1, 3));  // one past the end
    // Start plus length wraps around to 1 here, which a plain check of the sum against the length
    // 3 would let through.
    EXPECT_FALSE(e.accessibilityAttributedStringForRange(SIZE_MAX, 2));
    EXPECT_FALSE(e.accessibilityParent());  // the canvas view
    EXPECT_TRUE(e.accessibilityChildren().empty());

    EXPECT_FALSE(e.isAccessibilityFocused());
    auto other = addBox(doc->canvas(0), 100, 10);
    // Selected first, so that the pick has something to replace: a pick that only added g would
    // leave two graphics and fail the next comparison.
    wc->viewModel()->currentSelection()->selectGraphic(other);
    EXPECT_TRUE(e.accessibilityPerformPick());
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{g});
    EXPECT_TRUE(e.isAccessibilityFocused());
    ASSERT_TRUE(AccessibleGraphic::accessibilityFocusedUIElement(*view));
    EXPECT_TRUE(*AccessibleGraphic::accessibilityFocusedUIElement(*view) == e);
    // selectGraphic adds to the selection, so g stays selected beside other. The view names a
    // focused element only while a single graphic is selected.
    wc->viewModel()->currentSelection()->selectGraphic(other);
    EXPECT_FALSE(AccessibleGraphic::accessibilityFocusedUIElement(*view));  // two selected

    // Two elements made separately for the same view and graphic are equal and must hash alike;
    // callers can make new ones at will instead of keeping the first.
    AccessibleGraphic again(view, g);
    EXPECT_TRUE(again == e);
    EXPECT_TRUE(again.isAccessibilityEqual(e));
    EXPECT_EQ(again.hash(), e.hash());
    EXPECT_FALSE(AccessibleGraphic(view, other) == e);
    auto children = AccessibleGraphic::accessibilityChildrenOfView(*view);
    ASSERT_EQ(children.size(), 2u);
    // The children follow the order of the model's graphics.
    EXPECT_TRUE(children[0].graphic() == doc->canvas(0)->graphics()[0]);
}

TEST_F(AccessibilityTest, GroupsHaveTheirMembersAsChildrenAndTheirTexts) {
    DravelWindowController* wc = open(1);
    auto m1 = makeBox(0, 0, "ab"), m2 = makeBox(20, 0, "cd");
    auto group = Group::groupWithGraphics({m1, m2});
    doc->canvas(0)->addGraphic(group, nullptr);
    AccessibleGraphic e(wc->graphicView(), group);
    EXPECT_EQ(e.accessibilityTitle(), "Group");
    // The value joins the members' texts with a separator, but lengths and ranges count the texts
    // alone: "ab, cd" has six characters while the length is 4, and the range 1, 2 takes the b of
    // the first text and the c of the second.
    EXPECT_EQ(e.accessibilityValue(), "ab, cd");
    EXPECT_EQ(e.accessibilityVisibleCharacterLength(), 4u);
    EXPECT_EQ(e.accessibilityAttributedStringForRange(1, 2)->string(), "bc");  // across the two texts
    auto children = e.accessibilityChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_TRUE(children[0].graphic() == m1);
    EXPECT_TRUE(children[1].graphic() == m2);
    // A member's parent is a newly obtained element, matched to e by equality. The group itself
    // lies directly on the canvas, so it has no parent element.
    auto parent = children[0].accessibilityParent();
    ASSERT_TRUE(parent);
    EXPECT_TRUE(*parent == e);
    EXPECT_FALSE(e.accessibilityParent());
}

// The box is handed straight to the element. The point 5, 5 lies within its frame, yet the hit
// test finds nothing, as the view shows no canvas.
TEST_F(AccessibilityTest, AViewWithoutAWindowReportsZeroFrames) {
    GraphicView loose;
    auto g = makeBox(0, 0);
    AccessibleGraphic e(&loose, g);
    EXPECT_EQ(e.accessibilityFrame(), (draw::Rect{}));
    EXPECT_FALSE(AccessibleGraphic::accessibilityHitTest(loose, {5, 5}));
}

// What the desktop sees: the canvas view among the window's accessible
// objects, one child per top-level graphic.
class CanvasAccessibility : public ControlTest {
protected:
    // A failed ASSERT leaves this function early; GoogleTest then skips the test's body but still
    // calls TearDown.
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(1);
        canvas = doc->canvas(0);
        box = addBox(canvas, 10, 10, "abc");
        other = addBox(canvas, 100, 60, "xyz");
        wc->showWindow(nullptr);
        view = wc->graphicView();
        ax::ObjectId content = ax::windowContent(*wc->window());
        ASSERT_NE(content, 0u);
        for (int i = 0; i < ax::childCount(content); ++i)
            if (ax::role(ax::child(content, i)) == "Canvas")
                canvasObject = ax::child(content, i);
        ASSERT_NE(canvasObject, 0u);
    }
    void TearDown() override {
        // Turned off before the window goes, so that its teardown is not recorded and a test's
        // recording does not carry over into the next.
        ax::recordEvents(false);
        ControlTest::TearDown();
    }
    // Qt's global rectangle of the graphic as the canvas view shows it.
    draw::Rect qtRectOf(const std::shared_ptr<Graphic>& g) {
        draw::Rect s = wc->window()->convertRectToScreen(view->convertRectToView(g->frame(), nullptr));
        const double h = kit::Screen::mainScreenFrame().size.height;
        // The kit's screen has y up from the bottom, Qt's has y down from the top, so the top edge
        // is measured from the screen's height. On a screen 1000 high, a rectangle at y 300 and 40
        // high has maxY 340 and comes out at y 660.
        return {s.origin.x, h - s.maxY(), s.size.width, s.size.height};
    }
    // Searches by the graphic's text, not its accessible name, which is "Rectangle" for every box.
    // The children are asked anew on each call, so it can be used after the model changed; 0 means
    // none has the text.
    ax::ObjectId childNamed(const std::string& value) {
        for (int i = 0; i < ax::childCount(canvasObject); ++i)
            if (ax::value(ax::child(canvasObject, i)) == value) return ax::child(canvasObject, i);
        return 0;
    }
    static draw::Point centre(const draw::Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

    DravelWindowController* wc = nullptr;
    ZDModel* canvas = nullptr;
    GraphicView* view = nullptr;
    // Held here so that box outlives its removal from the canvas.
    std::shared_ptr<Graphic> box, other;
    ax::ObjectId canvasObject = 0;
};

TEST_F(CanvasAccessibility, GraphicsAreStaticTextsAtTheirPlaceOnTheScreen) {
    ASSERT_EQ(ax::childCount(canvasObject), 2);
    ax::ObjectId first = ax::child(canvasObject, 0);
    EXPECT_EQ(ax::role(first), "StaticText");
    EXPECT_EQ(ax::name(first), "Rectangle");
    EXPECT_EQ(ax::value(first), "xyz");  // front first: the box added last
    EXPECT_EQ(ax::parent(first), canvasObject);
    ax::ObjectId b = childNamed("abc");
    ASSERT_NE(b, 0u);
    // Without this, two empty rectangles would pass the comparison below.
    EXPECT_FALSE(ax::rect(b).isEmpty());
    EXPECT_EQ(ax::rect(b), qtRectOf(box));
    EXPECT_EQ(ax::text(b, 0, 3), "abc");
    EXPECT_EQ(ax::characterCount(b), 3);

    EXPECT_EQ(ax::childAt(canvasObject, centre(ax::rect(b))), b);
    EXPECT_EQ(ax::childAt(canvasObject, centre(qtRectOf(other))), childNamed("xyz"));
    // This box is never added to the canvas; it only lends its frame to work out a place on the
    // screen.
    const draw::Rect empty = qtRectOf(makeBox(300, 300));  // nothing there
    EXPECT_EQ(ax::childAt(canvasObject, centre(empty)), 0u);
}

TEST_F(CanvasAccessibility, PressSelectsTheGraphicAndTheDesktopFollowsTheFocus) {
    ax::ObjectId b = childNamed("abc");
    ax::recordEvents(true);
    // Recording is already on, so this selection may leave events of its own; that is why only the
    // last event is compared below. It also makes Press replace a selection rather than fill an
    // empty one.
    wc->viewModel()->currentSelection()->selectGraphic(other);
    ax::doAction(b, "Press");
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{box});
    EXPECT_TRUE(ax::isFocused(b));
    EXPECT_FALSE(ax::isFocused(childNamed("xyz")));
    EXPECT_EQ(ax::focusChild(canvasObject), b);
    auto events = ax::takeRecordedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().type, "Focus");
    EXPECT_EQ(events.back().object, b);
}

TEST_F(CanvasAccessibility, ModelChangesUpdateTheChildren) {
    ax::ObjectId b = childNamed("abc");
    ax::recordEvents(true);
    addBox(canvas, 200, 200, "new");
    EXPECT_EQ(ax::childCount(canvasObject), 3);
    EXPECT_NE(childNamed("new"), 0u);
    // Taking the events also empties the record, so each later check sees only what happened
    // since.
    auto events = ax::takeRecordedEvents();
    // Other events may come with the expected one, so its position is left open.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const ax::Event& e) {
        return e.type == "ObjectReorder" && e.object == canvasObject;
    }));

    // Moving a graphic changes no element: nothing is reported.
    other->moveBy(5, 5, nullptr);
    EXPECT_TRUE(ax::takeRecordedEvents().empty());

    canvas->removeGraphics({box.get()}, nullptr);
    EXPECT_EQ(ax::childCount(canvasObject), 2);
    EXPECT_EQ(childNamed("abc"), 0u);
    EXPECT_FALSE(ax::isValid(b));  // its object is gone
    events = ax::takeRecordedEvents();
    // The id outlives its object and is still good for comparing.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [&](const ax::Event& e) { return e.type == "ObjectDestroyed" && e.object == b; }));
}

}  // namespace
