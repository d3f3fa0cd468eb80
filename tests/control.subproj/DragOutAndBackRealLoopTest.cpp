// A graphic dragged out of the canvas and dropped back onto it, on the real
// event loop with the presses and moves as the window system delivers them:
// Alt held at the press on a graphic that is not selected drags that graphic
// alone, and the drop leaves a copy of it (not of the selection) where it
// lands, on the original's layer and selected. An alarm bounds a run that
// stalls.
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/DraggingSession.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;
namespace gvp = GraphicViewPasteboard;

// Queues four steps and lets the real event loop run them, then checks the canvas once the loop
// has returned. The steps share the test's locals: the first sets the focus and selects the
// rectangle, the second presses and moves on the circle, the third waits for the drag session and
// drops, and the last records the selection. Each step relies on the state left by the one before
// it, so their order matters.
class DragOutAndBackRealLoopTest : public controltest::RealLoopControlTest {
protected:
    // The renderer is set through a free function and not on the window, so it is cleared here,
    // even after an ASSERT has ended the test early.
    void TearDown() override {
        gvp::setImageRenderer({});
        controltest::RealLoopControlTest::TearDown();
    }
};

// A graphic that is not shaped, or has no shape, gives an empty name, so the comparisons below
// fail on it without a crash.
std::string shapeNameOf(const std::shared_ptr<Graphic>& g) {
    auto shaped = std::dynamic_pointer_cast<ShapedGraphic>(g);
    return shaped && shaped->shape() ? shaped->shape()->shapeName() : std::string();
}

TEST_F(DragOutAndBackRealLoopTest, AnUnselectedGraphicDraggedBackWithAltLeavesACopyOfItself) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    gvp::registerCommands(DravelWindowController::forwardAction);
    // The request is ignored: a new 40 x 40 bitmap, encoded as PNG, serves as the picture.
    gvp::setImageRenderer([](const gvp::RenderRequest&) -> std::optional<std::string> {
        auto bitmap = draw::BitmapTarget::create({40, 40}, draw::BitmapOptions{});
        auto bytes = draw::encodeImage((*bitmap)->pixels(), draw::ImageFormat::PNG);
        return std::string(bytes->begin(), bytes->end());
    });
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    wc->setIsShowingInspectorSidebar(false);
    kit::Window* window = wc->window();
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    ZDModel* canvas = doc->canvas(0);
    // Covers x 60 to 110, well clear of the circle at x 200 to 240, so the press can only meet the
    // circle.
    auto rectangle = controltest::addBox(canvas, 60, 60);  // 50 x 40
    auto circle = ShapedGraphic::graphicWithShapeName("Circle", {200, 60, 40, 40});
    canvas->addGraphic(circle, nullptr);
    fnd::UndoManager* um = gv->undoManager();
    // The drop step opens and closes its undo group by hand.
    um->setGroupsByEvent(false);
    auto inWindow = [&](draw::Point p) { return gv->convertPointToView(p, nullptr); };
    // The circle's centre: 200 + 20, 60 + 20. The drop point lies outside both graphics.
    const draw::Point press = inWindow({220, 80});
    const draw::Point drop = inWindow({260, 220});

    std::vector<std::shared_ptr<Graphic>> dragged, selectedAfter;
    kit::DragOperation done = kit::DragOperationNone;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        kit::testing::activateFromWindowSystem(*window);
        window->makeFirstResponder(gv);
        // Selected so that a drag of the selection would carry the wrong graphic and show in the
        // checks.
        gv->selection()->clearAndSelectGraphic(rectangle);
    });
    steps.push_back([&] {
        // Alt held at the press on the circle, then a drag past the dead zone.
        const unsigned alt = qi::QtModifier::Alt;
        qi::sendMouse(*window, qi::QtMouse::Press, qi::QtButton::Left, press, alt);
        // The first move is 1 point from the press, the second about 22.4 (20 across, 10 down).
        qi::sendMouse(*window, qi::QtMouse::Move, qi::QtButton::Left, {press.x + 1, press.y}, alt);
        qi::sendMouse(*window, qi::QtMouse::Move, qi::QtButton::Left, {press.x + 20, press.y + 10}, alt);
    });
    steps.push_back(testsupport::RealLoopSteps::until(
        [] { return kit::currentDraggingSession() != nullptr; }, "the drag out began", [&] {
            dragged = gv->dragging().draggingGraphics();
            kit::DraggingSession* session = kit::currentDraggingSession();
            um->beginUndoGrouping();
            // The session's own pasteboard is dropped, so the copy is made from what the drag out
            // put there.
            done = kit::testing::simulateDrop(*window, drop, session->draggingPasteboard(), kit::DragOperationCopy);
            um->endUndoGrouping();
            qi::sendMouse(*window, qi::QtMouse::Release, qi::QtButton::Left, drop, qi::QtModifier::Alt);
        }));
    steps.push_back([&] { selectedAfter = gv->selection()->orderedSelectedGraphics(); });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());

    EXPECT_EQ(dragged, std::vector<std::shared_ptr<Graphic>>{circle}) << "the pressed graphic alone";
    EXPECT_EQ(done, kit::DragOperationCopy);
    // Rectangle, circle and copy: a move would leave two.
    ASSERT_EQ(canvas->graphics().size(), 3u);
    ASSERT_EQ(selectedAfter.size(), 1u);
    const auto copy = selectedAfter.front();
    EXPECT_NE(copy, circle);
    EXPECT_NE(copy, rectangle);
    EXPECT_EQ(shapeNameOf(copy), "Circle") << "a copy of the dragged graphic, not of the selection";
    EXPECT_EQ(copy->layer(), circle->layer());
    EXPECT_EQ(copy->geometricBounds().size, circle->geometricBounds().size);
    EXPECT_NE(copy->geometricBounds().origin, circle->geometricBounds().origin) << "where it was dropped";
    EXPECT_EQ(circle->geometricBounds().origin, (draw::Point{200, 60})) << "the original stays";
    EXPECT_EQ(rectangle->geometricBounds().origin, (draw::Point{60, 60}));
    // A copy of the selection would make this two.
    int rectangles = 0;
    for (const auto& g : canvas->graphics()) rectangles += shapeNameOf(g) == "Rectangle";
    EXPECT_EQ(rectangles, 1);
    EXPECT_EQ(um->undoActionName(), "Dropped Graphic");
}

}  // namespace
