// The text tool follows the text a click would edit: text under the pointer,
// unless a graphic in front of it or a locked layer keeps the click from it.
// Its quick answer for pointers with no text near them agrees everywhere
// with the click's hit test.

#include "tests/canvas/CanvasInteractionSupport.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "gadgets.subproj/ZDGraphicTools.h"

using namespace controltest;
using namespace interactiontest;

namespace {

class TextToolHover : public InteractionTest {
protected:
    ZDTextTool* textTool() {
        modes()->switchToTool(modes()->toolWithLabel("Text"), true);
        return dynamic_cast<ZDTextTool*>(modes()->currentTool());
    }
    Graphic* hoverAt(ZDTextTool& tool, draw::Point at) {
        wc->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(at), wc->window()));
        return tool.hoverGraphic();
    }
    // What the click's own hit test says the pointer is over.
    Graphic* clickTarget(draw::Point p) const {
        auto hit = gv->graphicUnderPoint(p, GraphicView::HitTextAreasFirst | GraphicView::HitDeepestInGroups);
        return hit && hit->textAreaAtPoint(p) ? hit.get() : nullptr;
    }
};

TEST_F(TextToolHover, TheTextAClickWouldEditIsFollowedAndNothingElse) {
    auto labelled = addBox(canvas, 100, 100, "Label");
    auto plain = addBox(canvas, 200, 100);
    auto hidden = addBox(canvas, 300, 100, "Hidden");
    auto cover = addBox(canvas, 300, 100);  // added later: in front of the hidden text
    auto member = addBox(canvas, 100, 200, "Member");
    auto partner = addBox(canvas, 160, 200);
    ASSERT_TRUE(Group::groupGraphics({member, partner}, nullptr));
    canvas->addGraphic(LineGraphic::lineWithPoints({{90, 170}, {400, 170}}), nullptr);
    ZDTextTool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    const draw::Point onLabel = labelled->geometricBounds().center();
    ASSERT_NE(labelled->textAreaAtPoint(onLabel), nullptr);
    const draw::Point onHidden = hidden->geometricBounds().center();
    ASSERT_NE(hidden->textAreaAtPoint(onHidden), nullptr);

    struct Case {
        const char* name;
        draw::Point at;
        Graphic* expected;
    };
    const Case cases[] = {
        {"text", onLabel, labelled.get()},
        {"a shape without text", plain->geometricBounds().center(), nullptr},
        {"text behind a shape", onHidden, nullptr},
        {"between graphics", {250, 160}, nullptr},
        {"on a line", {250, 170}, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(hoverAt(*tool, c.at), c.expected) << c.name;
    // A group's member's text: the group a click would open.
    EXPECT_NE(hoverAt(*tool, member->geometricBounds().center()), nullptr);

    // Everywhere over the scene the answer is the click's.
    for (double y = 90; y <= 260; y += 7)
        for (double x = 90; x <= 370; x += 9) {
            const draw::Point p{x, y};
            ASSERT_EQ(hoverAt(*tool, p), clickTarget(p)) << x << ", " << y;
        }

    // Text on a locked layer is not followed.
    canvas->layers()[0]->setIsLocked(true, nullptr);
    EXPECT_EQ(hoverAt(*tool, onLabel), nullptr);
}


// What the tool follows is shown: the view's target is the text a click
// would edit, outlined around its text; elsewhere, off the visible canvas,
// after a press and once the tool is left, nothing is.
TEST_F(TextToolHover, TheTextAClickWouldEditIsOutlinedOnTheCanvas) {
    auto labelled = addBox(canvas, 100, 100, "Label");
    auto plain = addBox(canvas, 200, 100);
    ZDTextTool* tool = textTool();
    ASSERT_NE(tool, nullptr);
    const draw::Point onLabel = labelled->geometricBounds().center();
    auto shown = [&](draw::Point at) {
        hoverAt(*tool, at);
        return gv->hoverTargetGraphic().get();
    };
    EXPECT_EQ(shown(onLabel), labelled.get());
    EXPECT_EQ(gv->targetHighlightMode(), std::uint64_t(ZDTargetHighlightText2));
    EXPECT_EQ(shown(plain->geometricBounds().center()), nullptr);
    EXPECT_EQ(gv->targetHighlightMode(), 0u);
    EXPECT_EQ(shown(onLabel), labelled.get());
    const draw::Rect v = gv->visibleRect();
    tool->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win({v.maxX() + 40, v.y() + 10}), wc->window()), *gv);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr) << "off the visible canvas";
    EXPECT_EQ(shown(onLabel), labelled.get());
    tool->mouseExited(kit::Event::mouse(kit::EventType::MouseExited, win({v.maxX() + 40, v.y() + 10}), wc->window()), *gv);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr) << "the pointer left the canvas";
    EXPECT_EQ(shown(onLabel), labelled.get());
    modes()->switchToTool(modes()->toolWithLabel("Selection"), true);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr) << "no highlight outlives the tool";
}

}  // namespace
