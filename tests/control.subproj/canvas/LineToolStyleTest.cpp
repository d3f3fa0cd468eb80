// Draw Lines Like This from a connected shape's context menu: the window
// makes the line tool current with a copy of the shape, free of the
// original's ends, as its prototype; a plain line puts lines back.

#include "CanvasInteractionSupport.h"

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "gadgets.subproj/ZDGraphicTools.h"

using namespace interactiontest;

namespace {

class LineToolStyle : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 100});
        canvas->addGraphic(a, nullptr);
        shape = std::make_shared<ConnectedGraphic>();
        shape->setThickness(20, nullptr);
        endTurn();
        undo->removeAllActions();
    }
    std::shared_ptr<ShapedGraphic> a;
    std::shared_ptr<ConnectedGraphic> shape;
};

TEST_F(LineToolStyle, DrawLinesLikeThisMakesTheLineToolDrawConnectedShapesFreeOfTheOriginalsEnds) {
    shape->setTailPoint({150, 150}, {450, 150}, nullptr);
    canvas->addGraphic(shape, nullptr);
    shape->setTail(a->createConnectionAtPoint(a->center(), 0), nullptr);
    gv->setContextMenuGraphic(shape);
    gv->useAsLineToolStyle(nullptr);
    EXPECT_EQ(toolLabel(), "Line");
    auto* tool = dynamic_cast<ZDGraphicTool*>(modes()->currentTool());
    ASSERT_TRUE(tool);
    auto prototype = std::dynamic_pointer_cast<ConnectedGraphic>(tool->prototype());
    ASSERT_TRUE(prototype);
    EXPECT_NE(prototype.get(), shape.get());
    EXPECT_EQ(prototype->tail(), nullptr);
    EXPECT_EQ(shape->tailGraphic(), a.get());  // the original keeps its end
    // A plain line puts lines back.
    auto line = std::make_shared<LineGraphic>();
    line->setPoints({{0, 0}, {50, 50}}, nullptr);
    canvas->addGraphic(line, nullptr);
    gv->setContextMenuGraphic(line);
    gv->useAsLineToolStyle(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<LineGraphic>(tool->prototype()));
}

}  // namespace
