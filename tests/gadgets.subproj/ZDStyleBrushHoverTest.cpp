// The style brush outlines on the canvas the graphic a click would brush or
// pick up from: a locked one (or one in a locked group) only while picking
// up, nothing off the visible canvas or between graphics, and nothing once
// another tool is chosen.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "kit/Application.h"

using namespace canvashost;

namespace {

namespace F = kit::EventModifierFlags;

class StyleBrushHover : public ToolCanvasHostTest {
protected:
    ZDStyleTool* brush() {
        modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
        return dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    }
    void move(draw::Point at, unsigned flags = 0) {
        // As the window passes it on to its tool modes.
        modes()->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(at), window(), flags));
    }
    Graphic* outlined() const { return gv->hoverTargetGraphic().get(); }
};

TEST_F(StyleBrushHover, TheGraphicAClickWouldTakeIsOutlinedAndNothingElse) {
    auto plain = addBox(canvas, 100, 100);
    auto member = addBox(canvas, 300, 100);
    auto other = addBox(canvas, 300, 160);
    auto locked = addBox(canvas, 100, 300);
    locked->setIsLocked(true, nullptr);
    auto group = Group::groupGraphics({member, other}, nullptr);
    ASSERT_TRUE(group);
    group->setIsLocked(true, nullptr);
    ZDStyleTool* tool = brush();
    ASSERT_NE(tool, nullptr);
    tool->clearContents();
    ASSERT_FALSE(tool->isLoaded());

    struct Case {
        const char* name;
        draw::Point at;
        unsigned flags;
        Graphic* expected;
    };
    // An empty brush picks up, so every graphic is offered.
    const Case empty[] = {
        {"a graphic", {120, 120}, 0, plain.get()},
        {"between graphics", {220, 120}, 0, nullptr},
        {"a locked graphic", {120, 320}, 0, locked.get()},
        {"a locked group's member", {320, 120}, 0, member.get()},
    };
    for (const Case& c : empty) {
        move(c.at, c.flags);
        EXPECT_EQ(outlined(), c.expected) << "empty brush: " << c.name;
        EXPECT_EQ(tool->hoverGraphic(), c.expected) << "empty brush: " << c.name;
    }
    EXPECT_EQ(gv->targetHighlightMode(), ZDTargetHighlightOutline);

    // (The clicks are made with no outline on show: the run loop would
    // spend its turns on the outline's pulse.)
    move({220, 120});
    click({120, 120}, F::Option);  // loads the brush
    ASSERT_TRUE(tool->isLoaded());
    const Case loaded[] = {
        {"a graphic", {120, 120}, 0, plain.get()},
        {"a locked graphic", {120, 320}, 0, nullptr},
        {"a locked group's member", {320, 120}, 0, nullptr},
        {"a locked graphic with Option", {120, 320}, F::Option, locked.get()},
        {"a locked group's member with Option", {320, 120}, F::Option, member.get()},
    };
    for (const Case& c : loaded) {
        move(c.at, c.flags);
        EXPECT_EQ(outlined(), c.expected) << "loaded brush: " << c.name;
    }
    // A click on the refused member beeps and changes nothing.
    const int beeps = kit::Application::shared().beepCount();
    move({220, 120});
    click({320, 120});
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
    EXPECT_FALSE(undo->canUndo());

    // Off the visible canvas the outline goes.
    move({120, 120});
    ASSERT_EQ(outlined(), plain.get());
    const draw::Rect v = gv->visibleRect();
    move({v.maxX() + 40, v.y() + 10});
    EXPECT_EQ(outlined(), nullptr);
    // And with the tool.
    move({120, 120});
    ASSERT_EQ(outlined(), plain.get());
    modes()->switchToTool(modes()->toolWithLabel("Selection"), true);
    EXPECT_EQ(outlined(), nullptr);
}

}  // namespace

namespace {

}  // namespace
