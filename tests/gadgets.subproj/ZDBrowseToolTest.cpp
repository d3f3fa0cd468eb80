// The browse tool's target under the pointer, followed through real pointer
// moves: a shown link badge names its graphic directly (a member inside a
// linked group too), the target stays while the pointer is in its own
// badge, and elsewhere the hit graphic or its first linked group is taken.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "gadgets.subproj/ZDBrowseTool.h"
#include "kit/Event.h"

using namespace canvashost;

namespace {

std::shared_ptr<Graphic> rect(double x, double y, double w, double h) {
    return ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, w, h});
}

class BrowseTarget : public ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        modes()->switchToTool(modes()->toolWithLabel("Browse"), true);
        browse = dynamic_cast<ZDBrowseTool*>(modes()->currentTool());
        ASSERT_NE(browse, nullptr);
    }
    void moveTo(draw::Point at) {
        post(kit::EventType::MouseMoved, at);
        app->processEvents();
    }
    static std::shared_ptr<const Link> web() { return Link::linkWithURLString("https://example.org/"); }
    ZDBrowseTool* browse = nullptr;
};

TEST_F(BrowseTarget, AMembersBadgeTargetsTheMemberInsideALinkedGroup) {
    // The member's top-right corner (its badge) lies inside the group, away
    // from the group's own badge.
    auto member = rect(100, 150, 60, 40), other = rect(220, 150, 60, 40), corner = rect(300, 100, 20, 20);
    member->setLink(web(), nullptr);
    auto group = Group::groupWithGraphics({member, other, corner});
    group->setLink(web(), nullptr);
    canvas->addGraphic(group, nullptr);
    canvas->portfolio()->setLinksVisible(true, nullptr);
    display();
    const draw::Point memberBadge = gv->linkDrawingBoundsInView(*member).center();
    const draw::Point empty{gv->visibleRect().minX() + 20, gv->visibleRect().maxY() - 20};
    ASSERT_TRUE(draw::pointInRect(memberBadge, group->frame()));
    struct Case {
        const char* name;
        draw::Point at;
        Graphic* target;
    };
    const Case cases[] = {
        {"the member's badge", memberBadge, member.get()},
        {"the member's body", member->frame().center(), group.get()},
        {"the member's badge again", memberBadge, member.get()},
        {"a member without a link", other->frame().center(), group.get()},
        {"the group's badge", gv->linkDrawingBoundsInView(*group).center(), group.get()},
        {"empty canvas", empty, nullptr},
    };
    for (const Case& c : cases) {
        moveTo(c.at);
        EXPECT_EQ(browse->targetGraphic(), c.target) << c.name;
        EXPECT_EQ(gv->targetGraphic(), c.target) << c.name;
    }
    // With the badges hidden the member's badge is only a point of the group.
    canvas->portfolio()->setLinksVisible(false, nullptr);
    display();
    moveTo(empty);
    moveTo(memberBadge);
    EXPECT_EQ(browse->targetGraphic(), group.get());
    EXPECT_EQ(gv->graphicWithLinkUnderPoint(memberBadge), nullptr);
}

TEST_F(BrowseTarget, TheTargetStaysWhileThePointerIsInItsOwnBadge) {
    // Two linked shapes whose badges overlap: the front one's badge covers
    // part of the back one's.
    auto back = rect(100, 100, 100, 60), front = rect(100, 108, 108, 60);
    back->setLink(web(), nullptr);
    front->setLink(web(), nullptr);
    canvas->addGraphic(back, nullptr);
    canvas->addGraphic(front, nullptr);  // in front of back
    canvas->portfolio()->setLinksVisible(true, nullptr);
    display();
    const draw::Rect backBadge = gv->linkDrawingBoundsInView(*back), frontBadge = gv->linkDrawingBoundsInView(*front);
    ASSERT_TRUE(draw::intersectsRect(backBadge, frontBadge));
    // A point of the back badge only, then one of both badges.
    const draw::Point backOnly{backBadge.minX() + 2, backBadge.minY() + 2};
    const draw::Point both{frontBadge.minX() + 2, frontBadge.minY() + 2};
    ASSERT_FALSE(draw::pointInRect(backOnly, frontBadge));
    ASSERT_TRUE(draw::pointInRect(both, backBadge));
    EXPECT_EQ(gv->graphicWithLinkUnderPoint(both), front.get());
    moveTo(backOnly);
    ASSERT_EQ(browse->targetGraphic(), back.get());
    moveTo(both);
    EXPECT_EQ(browse->targetGraphic(), back.get()) << "still in the target's badge";
    // Out of the badge, then into the overlap: the front badge is found.
    moveTo({gv->visibleRect().minX() + 20, gv->visibleRect().maxY() - 20});
    ASSERT_EQ(browse->targetGraphic(), nullptr);
    moveTo(both);
    EXPECT_EQ(browse->targetGraphic(), front.get());
}

}  // namespace
