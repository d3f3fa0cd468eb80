// Shape point drags on the real event loop and clock: the program's own
// run, its events posted by steps that each wait for the ones before to be
// handled, ended once the drag is over; a hard bound (an alarm signal) ends
// a run that stalls. A graphic a script removes in the
// middle of the drag ends it with nothing recorded.

#include <unistd.h>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"
#include "support/RealLoopSteps.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

class ShapeRealLoop : public WindowAreaToolCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
        // In points, a dragged point lands on whole points at 100 %.
        ASSERT_TRUE(canvas->displayScale());
        ASSERT_TRUE(canvas->displayScale()->setDisplay(1, 9, 1, 9, nullptr));
        shape = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 100});
        canvas->addGraphic(shape, nullptr);
        sel->clearAndSelectGraphic(shape);
        endTurn();
        undo->removeAllActions();
        key('f');
        endTurn();
    }
    void TearDown() override {
        ::alarm(0);
        WindowAreaToolCanvasHostTest::TearDown();
    }
    // Steps that run while the drag's loop waits too; the last waits for the
    // drag to be over.
    bool run(std::vector<testsupport::RealLoopSteps::Step> steps) {
        steps.push_back(
            testsupport::RealLoopSteps::until([&] { return !gv->directEditing().isMouseDown(); }, "the drag over"));
        return testsupport::runRealLoopSteps(app, std::move(steps), 0.05, {std::string(fnd::CommonModes)});
    }
    std::shared_ptr<ShapedGraphic> shape;
};

TEST_F(ShapeRealLoop, ACornerDraggedWithThePointEditorIsOneReshape) {
    ASSERT_EQ(toolLabel(), "Point Editor");
    ASSERT_TRUE(run({[&] {
                         post(kit::EventType::LeftMouseDown, {200, 200});
                         post(kit::EventType::LeftMouseDragged, {210, 205});
                     },
                     [&] { post(kit::EventType::LeftMouseDragged, {240, 230}); },
                     [&] { post(kit::EventType::LeftMouseUp, {240, 230}); }}));
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(shape->bounds(), (draw::Rect{100, 100, 140, 130}));
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    undo->undo();
    EXPECT_EQ(shape->shape()->shapeName(), "Rectangle");
    EXPECT_EQ(shape->bounds(), (draw::Rect{100, 100, 100, 100}));
}

TEST_F(ShapeRealLoop, AGraphicRemovedMidDragEndsTheDragWithNothingRecorded) {
    ASSERT_TRUE(run({[&] {
                         post(kit::EventType::LeftMouseDown, {200, 200});
                         post(kit::EventType::LeftMouseDragged, {210, 205});
                     },
                     [&] {
                         // As a script would: the graphic goes, then the pointer moves on.
                         if (shape->layer()) shape->layer()->takeOutGraphic(*shape, nullptr);
                         post(kit::EventType::LeftMouseDragged, {240, 230});
                     },
                     [&] { post(kit::EventType::LeftMouseUp, {240, 230}); }}));
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(shape->layer(), nullptr);
    undo->endAutomaticGroupIfOpen();
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace
