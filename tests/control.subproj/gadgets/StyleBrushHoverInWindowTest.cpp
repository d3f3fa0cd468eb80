// A pointer movement as the document window delivers it, through the canvas
// view and the responder chain up to the window, reaches the style brush.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "kit/Application.h"

using namespace controltest;
using namespace interactiontest;

namespace {

class StyleBrushHover : public InteractionTest {
protected:
    ZDStyleTool* brush() {
        modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
        return dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    }
    Graphic* outlined() const { return gv->hoverTargetGraphic().get(); }
};

}  // namespace

namespace {

// The pointer's movement as the window delivers it (through the canvas view
// and the responder chain) reaches the brush.
TEST_F(StyleBrushHover, APointerMovementThroughTheWindowReachesTheBrush) {
    auto plain = addBox(canvas, 100, 100);
    ZDStyleTool* tool = brush();
    ASSERT_NE(tool, nullptr);
    // Each event taken from the queue and sent as the run loop does (no
    // further turns: they would spend themselves on the outline's pulse).
    // Events queued before it (the cursor's rectangles following the
    // brush's cursor) are sent first, in their order.
    auto deliver = [&](draw::Point at) {
        app->postEvent(kit::Event::mouse(kit::EventType::MouseMoved, win(at), wc->window()));
        for (;;) {
            auto event = app->nextEventMatchingMask(kit::EventMasks::Any, 0.0, fnd::DefaultRunLoopMode, true);
            ASSERT_TRUE(event);
            app->sendEvent(*event);
            if (event->type == kit::EventType::MouseMoved) break;
        }
    };
    deliver({120, 120});
    EXPECT_EQ(tool->hoverGraphic(), plain.get());
    EXPECT_EQ(outlined(), plain.get());
    deliver({220, 120});
    EXPECT_EQ(outlined(), nullptr);
}

}  // namespace
