// The document closes while a tool's own loop runs (a quit answered "Don't
// Save" closes it from within the loop): the pen's drawing and a magnet's
// drag end there, and what comes next changes nothing of the closed
// document. Closing a document is the window's: these need a whole one.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include <unistd.h>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace controltest;
using namespace interactiontest;

namespace {

using T = kit::EventType;

// The real event loop and clock; an alarm bounds a stall.
class ToolLoopRealLoop : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        InteractionTest::TearDown();
    }
    std::size_t graphicCount() const {
        std::size_t n = 0;
        for (const auto& l : canvas->layers()) n += l->graphics().size();
        return n;
    }
};
using PenDrawingRealLoop = ToolLoopRealLoop;
using ToolsRealLoop = ToolLoopRealLoop;

// The document closes while the pen draws (a quit answered "Don't Save"
// closes it from within the pen's loop): the drawing ends there, its window
// and selection untouched after they went, and the Return typed next makes
// no shape in the closed document.
TEST_F(PenDrawingRealLoop, ADocumentClosedWhileThePenDrawsEndsTheDrawingAndKeepsNoShape) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    key('e');
    ASSERT_EQ(toolLabel(), "Pen");
    const std::size_t before = graphicCount();
    kit::Window* window = wc->window();
    const draw::Point moveTo = win({200, 300});
    bool closed = false;
    GraphicView* view = gv;
    // The steps run in the pen's loop too.
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             post(T::LeftMouseDown, {100, 300});
             post(T::LeftMouseUp, {100, 300});
         },
         testsupport::RealLoopSteps::until([&] { return view->directEditing().isMouseDown(); },
                                           "the pen's shape under way",
                                           [&] {
                                               doc->close();
                                               closed = true;
                                               postAtWindow(T::MouseMoved, moveTo);
                                               app->postEvent(kit::Event::key(T::KeyDown, "\r", "\r", 0, 0, false, window));
                                               app->postEvent(kit::Event::key(T::KeyUp, "\r", "\r", 0, 0, false, window));
                                           }),
         [] {}},
        0.05, {std::string(fnd::CommonModes)});
    wc = nullptr;  // released with its document
    EXPECT_TRUE(ran);
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_TRUE(closed);
    EXPECT_EQ(graphicCount(), before) << "no shape in the closed document";
}

// The document closes while a magnet is dragged (a quit answered "Don't
// Save" closes it from within the drag's loop) and goes, with its undo
// manager, as one that nothing else holds: the drag ends there, and the drag
// and Escape that come next change nothing of it.
TEST_F(ToolsRealLoop, ADocumentClosedWhileAMagnetIsDraggedEndsTheDrag) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto a = std::dynamic_pointer_cast<ZDMagneticGraphic>(addBox(canvas, 100, 100));
    ASSERT_TRUE(a);
    modes()->switchToTool(modes()->toolWithLabel("Magnet"), true);
    kit::Window* window = wc->window();
    const draw::Point dragTo = win({100, 150});
    std::vector<draw::Point> atClose;
    bool closed = false;
    const std::size_t magnets = a->magnetPositions().size();
    GraphicView* view = gv;
    // The steps run in the drag's loop too.
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             post(kit::EventType::LeftMouseDown, {100.5, 120});  // the left edge: a magnet is added and dragged
         },
         testsupport::RealLoopSteps::until(
             [&] { return view->directEditing().isMouseDown() && a->magnetPositions().size() > magnets; }, "the new magnet dragged",
             [&] {
                 atClose = a->magnetPositions();
                 doc->close();
                 doc.reset();
                 closed = true;
                 postAtWindow(kit::EventType::LeftMouseDragged, dragTo);
                 app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, window));
                 postAtWindow(kit::EventType::LeftMouseUp, dragTo);
             }),
         [] {}},
        0.05, {std::string(fnd::CommonModes)});
    wc = nullptr;  // released with its document
    EXPECT_TRUE(ran);
    EXPECT_TRUE(app->hasTerminated());
    ASSERT_TRUE(closed);
    EXPECT_FALSE(atClose.empty()) << "the press added a magnet";
    EXPECT_EQ(a->magnetPositions(), atClose) << "nothing changes in the closed document";
}

}  // namespace
