// While the selection is dragged, every window of the document that shows
// the moving graphics in its own multiple selection refits and redraws its
// selection group at each step, not only at the release.

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ZDSelection.h"

using namespace canvashost;

namespace {

class MoveVirtualGroups : public WindowAreaCanvasHostTest {};

bool holds(const kit::View& v, const draw::Rect& r) {
    for (const auto& d : v.dirtyRects())
        if (draw::containsRect(d, r)) return true;
    return false;
}

TEST_F(MoveVirtualGroups, EveryWindowsSelectionGroupFollowsEachStepOfAMove) {
    auto a = canvashost::addBox(canvas, 100, 100);
    auto b = canvashost::addBox(canvas, 300, 150);
    canvashost::SecondCanvasWindow second(portfolio, undo, commands, gv, kScrollFrame, true);
    GraphicView* other = second.view;
    // The document's windows, as each view is told of them.
    GraphicView::WindowServices services;
    services.documentCanvasViews = [&] { return std::vector<GraphicView*>{gv, other}; };
    gv->setWindowServices(services);
    other->setWindowServices(services);
    ASSERT_TRUE(other && other->window());
    other->selection()->clearAndSelectGraphics({a, b});
    sel->clearAndSelectGraphics({a, b});
    window()->makeKeyAndOrderFront();
    endTurn();
    window()->displayIfNeeded();
    second.window()->displayIfNeeded();
    ASSERT_NE(other->virtualGroup(), nullptr);
    const draw::Rect startGroup = other->virtualGroup()->frame();
    ASSERT_EQ(startGroup, draw::unionRect(a->frame(), b->frame()));

    // Held still after the drags: the loop waits, and the other window is read then.
    const draw::Point press = a->frame().center();
    bool seen = false;
    draw::Rect midGroup, midA;
    bool midDirty = false;
    app->setIdleHandler([&] {
        if (seen) return false;
        seen = true;
        midA = a->frame();
        midGroup = other->virtualGroup() ? other->virtualGroup()->frame() : draw::Rect{};
        midDirty = holds(*other, midGroup);
        post(kit::EventType::LeftMouseUp, {press.x + 60, press.y + 40});
        return true;
    });
    other->setNeedsDisplay(false);
    post(kit::EventType::LeftMouseDown, press);
    post(kit::EventType::LeftMouseDragged, {press.x + 20, press.y + 10});
    post(kit::EventType::LeftMouseDragged, {press.x + 60, press.y + 40});
    endTurn();
    app->setIdleHandler(nullptr);
    ASSERT_TRUE(seen) << "the move waited for the release";
    ASSERT_NE(midA, (draw::Rect{}));
    EXPECT_NE(midA.origin, (draw::Point{100, 100})) << "the graphics moved before the release";
    EXPECT_EQ(midGroup, draw::unionRect(midA, b->frame())) << "the other window's group was refitted during the move";
    EXPECT_TRUE(midDirty) << "and redrawn where it now is";
}

}  // namespace
