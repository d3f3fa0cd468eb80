// Lines drawn with the pen pull out Bézier handles; Command passes over
// shapes and a Command-click makes a magnet there; a line's own items in
// the canvas context menu; a move moves the paste cascade with it.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "kit/Menu.h"
#include "kit/Application.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;
using namespace canvasinteraction;

namespace {

void expectNear(draw::Point a, draw::Point b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

TEST(CanvasBezierHandles, PolarFormAndMirroring) {
    double a = -1, l = -1;
    convertPointToPolar({10, 10}, {10, 10}, a, l);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(l, 0);
    convertPointToPolar({10, 0}, {10, 10}, a, l);  // straight up on the flipped canvas
    EXPECT_DOUBLE_EQ(a, 270);
    EXPECT_DOUBLE_EQ(l, 10);
    expectNear(convertPolarToPoint(90, 5, {1, 1}), {1, 6}, "polar back");
    const draw::Point c{0, 0};
    // Turned a quarter and doubled: the other handle turns and scales the same.
    expectNear(mirroredHandle(c, {10, 0}, {0, 20}, {-10, 0}), {0, -20}, "turn and scale");
    // Collapsed onto the point: both go there.
    expectNear(mirroredHandle(c, {10, 0}, {0.001, 0}, {-10, 0}), {0.001, 0}, "collapse");
    // Pulled out of the point: the other is its reflection.
    expectNear(mirroredHandle(c, {0, 0}, {5, 3}, {0, 0}), {-5, -3}, "from the point");
}

// The line tool drawing Bézier lines (the pen draws closed shapes).
void pickBezierLineTool(ZDModeController* modes) {
    auto* tool = dynamic_cast<ZDLineTool*>(modes->toolWithLabel("Line"));
    ASSERT_NE(tool, nullptr);
    auto bezier = LineGraphic::lineWithPoints({{0, 0}, {72, 0}});
    bezier->setLineType(3, nullptr);
    tool->setPrototype(bezier);
}

using LineEditing = WindowAreaToolCanvasHostTest;

TEST_F(LineEditing, ABezierLinePressAndDragPullsOutTheHandlesOfThePointPlaced) {
    pickBezierLineTool(modes());
    key('c');
    ASSERT_EQ(toolLabel(), "Line");
    // First press and release: the tail. Then a press at (200, 300) dragged
    // to (250, 300): a smooth point; a click ends the line.
    post(kit::EventType::LeftMouseDown, {100, 300});
    post(kit::EventType::LeftMouseUp, {100, 300});
    post(kit::EventType::LeftMouseDown, {200, 300}, kit::EventModifierFlags::Option);  // Option-click adds a point
    post(kit::EventType::LeftMouseDragged, {250, 320});
    post(kit::EventType::LeftMouseUp, {250, 320});
    post(kit::EventType::LeftMouseDown, {300, 300});
    post(kit::EventType::LeftMouseUp, {300, 300});
    app->processEvents();
    ASSERT_EQ(sel->count(), 1u);
    auto* line = dynamic_cast<LineGraphic*>(sel->selectedGraphics().front().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->lineType(), 3);
    ASSERT_EQ(line->points().size(), 3u);
    EXPECT_EQ(line->points()[1], (draw::Point{200, 300}));
    ASSERT_GE(line->relativeControlPoints().size(), 4u);
    // The outgoing handle of the middle point went to the pointer, the
    // incoming one turned opposite (it was pulled out of the point).
    expectNear(line->controlPointAtIndex(2, line->points()[1]), {250, 320}, "outgoing");
    expectNear(line->controlPointAtIndex(1, line->points()[1]), {150, 280}, "incoming");
}

TEST_F(LineEditing, ABezierLineClickWithoutADragMakesACornerPoint) {
    pickBezierLineTool(modes());
    key('c');
    post(kit::EventType::LeftMouseDown, {100, 300});
    post(kit::EventType::LeftMouseUp, {100, 300});
    post(kit::EventType::LeftMouseDown, {200, 300}, kit::EventModifierFlags::Option);
    post(kit::EventType::LeftMouseDragged, {202, 303}, kit::EventModifierFlags::Option);  // within 5 points
    post(kit::EventType::LeftMouseUp, {202, 303}, kit::EventModifierFlags::Option);
    post(kit::EventType::LeftMouseDown, {300, 300});
    post(kit::EventType::LeftMouseUp, {300, 300});
    app->processEvents();
    auto* line = dynamic_cast<LineGraphic*>(sel->selectedGraphics().front().get());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->points().size(), 3u);
    expectNear(line->controlPointAtIndex(1, line->points()[1]), line->points()[1], "incoming reset");
    expectNear(line->controlPointAtIndex(2, line->points()[1]), line->points()[1], "outgoing reset");
}

TEST_F(LineEditing, CommandPassesOverAShapeAndACommandClickMakesAMagnetForTheHead) {
    auto box = addBox(canvas, 300, 280);
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(box.get());
    ASSERT_NE(magnetic, nullptr);
    const std::size_t magnetsBefore = magnetic->magnets().size();
    const unsigned cmd = kit::EventModifierFlags::Command;
    // A drag released over the shape with Command: no head connection, still drawing.
    key('c');
    post(kit::EventType::LeftMouseDown, {100, 300});
    post(kit::EventType::LeftMouseDragged, {320, 300}, cmd);
    post(kit::EventType::LeftMouseUp, {320, 300}, cmd);
    // The Command-click on the shape makes a magnet there and ends the line on it.
    post(kit::EventType::LeftMouseDown, {320, 300}, cmd);
    post(kit::EventType::LeftMouseUp, {320, 300}, cmd);
    app->processEvents();
    ASSERT_EQ(sel->count(), 1u);
    auto* line = dynamic_cast<LineGraphic*>(sel->selectedGraphics().front().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->headGraphic(), box.get());
    EXPECT_EQ(magnetic->magnets().size(), magnetsBefore + 1);
    ASSERT_TRUE(line->head());
    EXPECT_GT(line->head()->targetInfo(), 0);
}

TEST_F(LineEditing, TheContextMenuOfALineOffersTheArrowOfTheNearEndAddPointAndAddLabel) {
    auto line = LineGraphic::lineWithPoints({{100, 300}, {400, 300}});
    canvas->addGraphic(line, nullptr);
    endTurn();
    struct Case {
        draw::Point at;
        const char* arrowTitle;  // nullptr: none
    };
    const Case cases[] = {{{110, 300}, "tail arrow"}, {{390, 300}, "head arrow"}, {{250, 300}, nullptr}};
    for (const Case& c : cases) {
        kit::Menu menu("");
        gv->directEditing().addContextualItemsToMenu(*line, menu, c.at);
        const std::size_t arrows = c.arrowTitle ? 1 : 0;
        ASSERT_EQ(menu.numberOfItems(), arrows + 2) << c.at.x;  // and Add Point, Add Label
        if (c.arrowTitle) {
            kit::MenuItem* item = menu.itemAt(0);
            EXPECT_EQ(item->title(), c.arrowTitle);
            ASSERT_TRUE(item->submenu());
            EXPECT_EQ(item->submenu()->numberOfItems(), LineEnd::allLineEnds().size() + 1);
        }
    }
    // The tail submenu's second entry puts that end on the tail, one undo step;
    // the first (none) takes it off again.
    kit::Menu menu("");
    gv->directEditing().addContextualItemsToMenu(*line, menu, {110, 300});
    kit::Menu* sub = menu.itemAt(0)->submenu();
    undo->removeAllActions();
    gv->contextualSetTail(sub->itemAt(1));
    ASSERT_TRUE(line->lineStyle()->tailArrow());
    EXPECT_EQ(line->lineStyle()->tailArrow()->lineEndName(), LineEnd::lineEndForType(1)->lineEndName());
    EXPECT_FALSE(line->lineStyle()->headArrow());
    EXPECT_EQ(undo->undoActionName(), "Tail Arrow");
    kit::Menu again("");
    gv->directEditing().addContextualItemsToMenu(*line, again, {110, 300});
    EXPECT_EQ(again.itemAt(0)->submenu()->itemAt(1)->state(), kit::ControlState::On);
    gv->contextualSetTail(again.itemAt(0)->submenu()->itemAt(0));
    EXPECT_FALSE(line->lineStyle()->tailArrow());
    // Add Point inserts a point at the click, one "Point" step.
    kit::Menu middle("");
    gv->directEditing().addContextualItemsToMenu(*line, middle, {250, 300});
    gv->contextualAddPoint(middle.itemAt(0));
    EXPECT_EQ(line->points().size(), 3u);
    EXPECT_EQ(undo->undoActionName(), "Point");
    undo->undo();
    EXPECT_EQ(line->points().size(), 2u);
    // Add Label, the menu form of the Alt-Double-click a window manager may
    // take: a label where the click met the line, one "Label" step.
    kit::MenuItem* addLabel = middle.itemWithTitle("Add Label");
    ASSERT_NE(addLabel, nullptr);
    ASSERT_TRUE(kit::Application::shared().sendAction(addLabel->action(), addLabel->target(), addLabel));
    gv->endEditing();
    std::vector<Graphic*> labels;
    line->addLabelGraphics(labels);
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_TRUE(labels[0]->labelConnection());
    EXPECT_NEAR(labels[0]->labelConnection()->position(), line->getPositionForPoint({250, 300}), 1e-6);
    EXPECT_EQ(undo->undoActionName(), "Label");
    undo->undo();
    labels.clear();
    line->addLabelGraphics(labels);
    EXPECT_TRUE(labels.empty());
    // A locked line adds nothing.
    line->setIsLocked(true, nullptr);
    kit::Menu none("");
    gv->directEditing().addContextualItemsToMenu(*line, none, {110, 300});
    EXPECT_EQ(none.numberOfItems(), 0u);
}

TEST_F(LineEditing, AMoveCarriesThePasteCascadeAndAClickLeavesItAlone) {
    auto a = addBox(canvas, 20, 20);
    endTurn();
    GraphicViewDragging::PasteState& ps = gv->dragging().pasteState();
    ps.pasteCascadeDelta = {10, 10};
    ps.lastPasteLocation = {20, 20};
    click(a->frame().center());
    EXPECT_EQ(ps.pasteCascadeDelta, (draw::Point{10, 10}));
    EXPECT_EQ(ps.lastPasteLocation, (draw::Point{20, 20}));
    ps.duplicateCascadeDelta = {5, 5};  // the selection change started a new row of duplicates
    const draw::Point from = a->frame().center();
    dragPath(from, {{from.x + 31, from.y + 21}});
    const draw::Point moved{a->frame().x() - 20, a->frame().y() - 20};
    ASSERT_NE(moved, (draw::Point{0, 0}));
    EXPECT_EQ(ps.pasteCascadeDelta, (draw::Point{10 + moved.x, 10 + moved.y}));
    EXPECT_EQ(ps.lastPasteLocation, (draw::Point{20 + moved.x, 20 + moved.y}));
    EXPECT_EQ(ps.duplicateCascadeDelta, (draw::Point{5 + moved.x, 5 + moved.y}));
}

}  // namespace

namespace {

TEST(CanvasLinePoints, TheShiftReferenceOfEachKnob) {
    const std::vector<draw::Point> pts{{0, 0}, {10, 0}, {20, 5}, {30, 5}};
    const std::optional<draw::Point> none;
    struct Case {
        std::vector<draw::Point> points;
        int knob;
        std::optional<draw::Point> tail, head, expected;
    };
    const Case cases[] = {
        {pts, 1, none, none, draw::Point{10, 0}},                        // the tail: the next point
        {{{0, 0}, {10, 0}}, 1, none, draw::Point{12, 3}, draw::Point{12, 3}},  // two points, head attached
        {pts, 1, none, draw::Point{12, 3}, draw::Point{10, 0}},          // more points: the next point still
        {pts, 2, none, none, draw::Point{0, 0}},
        {pts, 2, draw::Point{-5, 1}, none, draw::Point{-5, 1}},          // where the tail attaches
        {pts, 4, none, none, draw::Point{20, 5}},                        // the point before
        {pts, 0, none, none, none},                                      // no point before knob 0
        {pts, 5, none, none, none},
    };
    for (const Case& c : cases) EXPECT_EQ(lineShiftReference(c.points, c.knob, c.tail, c.head), c.expected) << c.knob;
}

TEST_F(LineEditing, ShiftKeepsADraggedPointOnA45DegreeStepFromThePointBefore) {
    auto line = LineGraphic::lineWithPoints({{100, 300}, {200, 300}, {300, 300}});
    canvas->addGraphic(line, nullptr);
    sel->clearAndSelectGraphic(line);
    endTurn();
    undo->removeAllActions();
    dragPath({300, 300}, {{330, 310}, {352, 309}}, kit::EventModifierFlags::Shift);
    EXPECT_DOUBLE_EQ(line->points().back().y, 300);  // kept level with point 2
    EXPECT_NEAR(line->points().back().x, 352, 1e-9);
    EXPECT_EQ(undo->undoActionName(), "Reshape");
}

}  // namespace

namespace {

TEST_F(LineEditing, AClickIntoEmptySpaceIsRememberedForPasteABandIsNot) {
    GraphicViewDragging::PasteState& ps = gv->dragging().pasteState();
    ps.maybeUseLastMouseClickForPaste = false;
    click({300, 400});
    EXPECT_TRUE(ps.maybeUseLastMouseClickForPaste);
    EXPECT_EQ(ps.lastMouseClickLocation, (draw::Point{300, 400}));
    ps.maybeUseLastMouseClickForPaste = false;
    dragPath({100, 100}, {{150, 140}});  // a band of 50 x 40
    EXPECT_FALSE(ps.maybeUseLastMouseClickForPaste);
}

}  // namespace
