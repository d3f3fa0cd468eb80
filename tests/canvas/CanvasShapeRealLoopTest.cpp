// Shape point drags on the real event loop and clock: the program's own
// run, its events posted by timers, ended by a timer; a hard bound (an
// alarm signal) ends a run that stalls. A graphic a script removes in the
// middle of the drag ends it with nothing recorded.

#include <unistd.h>

#include "CanvasInteractionSupport.h"

#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"

using namespace interactiontest;

namespace {

class ShapeRealLoop : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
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
        InteractionTest::TearDown();
    }
    // Timers that fire while the drag's loop waits too.
    void at(double seconds, std::function<void()> f) {
        fnd::RunLoop::main().scheduleTimer(seconds, false, [f](fnd::Timer&) { f(); }, {std::string(fnd::CommonModes)});
    }
    std::shared_ptr<ShapedGraphic> shape;
};

TEST_F(ShapeRealLoop, ACornerDraggedWithThePointEditorIsOneReshape) {
    ASSERT_EQ(toolLabel(), "Point Editor");
    at(0.05, [&] {
        post(kit::EventType::LeftMouseDown, {200, 200});
        post(kit::EventType::LeftMouseDragged, {210, 205});
    });
    at(0.15, [&] { post(kit::EventType::LeftMouseDragged, {240, 230}); });
    at(0.25, [&] { post(kit::EventType::LeftMouseUp, {240, 230}); });
    at(0.6, [&] { app->terminate(nullptr); });
    auto& loop = fnd::RunLoop::main();
    const double start = loop.now();
    app->run({});
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_LT(loop.now() - start, 5.0);
    EXPECT_EQ(shape->bounds(), (draw::Rect{100, 100, 140, 130}));
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    undo->undo();
    EXPECT_EQ(shape->shape()->shapeName(), "Rectangle");
    EXPECT_EQ(shape->bounds(), (draw::Rect{100, 100, 100, 100}));
}

TEST_F(ShapeRealLoop, AGraphicRemovedMidDragEndsTheDragWithNothingRecorded) {
    at(0.05, [&] {
        post(kit::EventType::LeftMouseDown, {200, 200});
        post(kit::EventType::LeftMouseDragged, {210, 205});
    });
    at(0.15, [&] {
        // As a script would: the graphic goes, then the pointer moves on.
        if (shape->layer()) shape->layer()->takeOutGraphic(*shape, nullptr);
        post(kit::EventType::LeftMouseDragged, {240, 230});
    });
    at(0.25, [&] { post(kit::EventType::LeftMouseUp, {240, 230}); });
    at(0.6, [&] { app->terminate(nullptr); });
    app->run({});
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(shape->layer(), nullptr);
    undo->endAutomaticGroupIfOpen();
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace
