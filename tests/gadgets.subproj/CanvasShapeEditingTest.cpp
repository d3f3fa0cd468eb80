// Shape editing on the canvas: the point editor drags the points and
// control points of a shape's outline (a library shape converts as its
// point is pressed), a double click on the outline adds a point, and the
// adjust handles of the star, the wedge and the arrow follow the pointer.
// Each drag is one named undo step that undo and redo take back and forth
// exactly; a press that moved nothing leaves no step.

#include <cmath>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/ShapeEditing.h"
#include "DravelShapes/StyleElements.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "foundation/UndoManager.h"
#include "kit/Cursor.h"
#include "kit/ScrollView.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;
using namespace shapeediting;

namespace {

// A closed square of four corner points in the unit square: elements 0, 3,
// 6, 9 are the points (knobs 11, 14, 17, 20).
std::shared_ptr<const BezierShape> unitSquare() {
    draw::BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({1, 0});
    p.lineTo({1, 1});
    p.lineTo({0, 1});
    p.closePath();
    return std::make_shared<BezierShape>(p);
}

TEST(ShapeEditingRules, KnobsOfElements) {
    auto sq = unitSquare();
    ASSERT_EQ(sq->elementCount(), 12u);
    struct Case {
        long element;
        std::optional<ZDKnobRef> knob;
    };
    const Case cases[] = {
        {0, ZDKnobRef{11, 1}},  {1, ZDKnobRef{11, 2}},  {2, ZDKnobRef{14, 3}},  {3, ZDKnobRef{14, 1}},
        {11, ZDKnobRef{11, 3}},  // the closing control point belongs to the first point
        {12, std::nullopt},      {-1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(knobForElement(*sq, c.element), c.knob) << c.element;
        if (c.knob) {
            EXPECT_EQ(elementForKnob(*sq, *c.knob), c.element) << c.element;
        }
    }
    EXPECT_EQ(elementForKnob(*sq, {12, 1}), -1);  // a number that is no point
    EXPECT_EQ(elementForKnob(*sq, {11, 4}), -1);
}

TEST(ShapeEditingRules, APressOnAKnobSelects) {
    auto sq = unitSquare();
    struct Case {
        ZDKnobRef pressed;
        bool extend, selected;
        KnobPress::Action action;
        ZDKnobRef knob;
    };
    const Case cases[] = {
        {{14, 1}, false, false, KnobPress::SelectOnly, {14, 1}},
        {{14, 1}, false, true, KnobPress::Keep, {14, 1}},  // one of several: they all move
        {{14, 1}, true, false, KnobPress::Add, {14, 1}},
        {{14, 1}, true, true, KnobPress::DeselectIfUnmoved, {14, 1}},
        {{14, 2}, true, true, KnobPress::SelectOnly, {14, 2}},  // a control point alone
        {{11, 3}, false, false, KnobPress::SelectOnly, {11, 3}},
        {{99, 1}, false, false, KnobPress::Keep, {99, 1}},  // beyond the shape: nothing
    };
    for (const Case& c : cases) {
        const KnobPress p = knobPress(*sq, c.pressed, c.extend, c.selected);
        EXPECT_EQ(p.action, c.action) << c.pressed.number << "/" << c.pressed.type;
        EXPECT_EQ(p.knob, c.knob) << c.pressed.number << "/" << c.pressed.type;
    }
}

TEST(ShapeEditingRules, MovedElementsAndTheShiftReference) {
    auto sq = unitSquare();
    EXPECT_EQ(movedElementKnobs(*sq, {{11, 1}, {17, 1}}, 6), (std::vector<int>{11, 17}));
    EXPECT_EQ(movedElementKnobs(*sq, {{11, 1}}, 3), (std::vector<int>{11, 14}));  // the dragged one too
    EXPECT_EQ(movedElementKnobs(*sq, {{11, 2}}, 0), (std::vector<int>{12, 11}));
    EXPECT_EQ(shiftReferenceElement(12, 3), 0);
    EXPECT_EQ(shiftReferenceElement(12, 0), 9);  // the first point's is the last point
    EXPECT_EQ(shiftReferenceElement(3, 0), -1);  // one point has no other
    EXPECT_EQ(shiftReferenceElement(12, 12), -1);
}

TEST(ShapeEditingRules, HandlesRetractWithinThreeScreenPixels) {
    struct Case {
        draw::Point handle;
        double ppp;
        bool retracts;
    };
    const Case cases[] = {{{2.9, 0}, 1, true}, {{3, 0}, 1, false}, {{1.4, 0}, 2, true}, {{1.5, 0}, 2, false}, {{0, 0}, 1, true}};
    for (const Case& c : cases) EXPECT_EQ(retractsHandle(c.handle, {0, 0}, c.ppp), c.retracts) << c.handle.x << "@" << c.ppp;
    EXPECT_EQ(starTip(7), "7");
    EXPECT_EQ(wedgeTip(0, 270), "0\u00B0 \u2013 270\u00B0");
    EXPECT_EQ(tableTip(3, 4), "rows: 3\ncols: 4");
}

TEST(ShapeEditingRules, WedgeAnglesBelowZeroAreRaisedByWholeTurns) {
    ZDAdjustableWedgeShape wedge;
    auto w = wedge.shapeWithStartAngle(-90, 400);
    EXPECT_DOUBLE_EQ(w->startAngle(), 270);
    EXPECT_DOUBLE_EQ(w->endAngle(), 400);
    EXPECT_DOUBLE_EQ(wedge.shapeWithStartAngle(-800, 0)->startAngle(), 280);
}

class ShapeEditing : public WindowAreaToolCanvasHostTest {
protected:
    // The canvas measures in points: with snapping off a dragged point lands
    // on whole points at 100 %, where the pointer is.
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
        ASSERT_TRUE(canvas->displayScale());
        ASSERT_TRUE(canvas->displayScale()->setDisplay(1, 9, 1, 9, nullptr));
    }
    std::shared_ptr<ShapedGraphic> addShape(const char* name, draw::Rect r, bool select = true) {
        auto g = ShapedGraphic::graphicWithShapeName(name, r);
        canvas->addGraphic(g, nullptr);
        if (select) sel->clearAndSelectGraphic(g);
        endTurn();
        undo->removeAllActions();
        return g;
    }
    void usePointEditor() {
        key('f');
        endTurn();
        ASSERT_EQ(toolLabel(), "Point Editor");
    }
    fnd::Value plist(const Graphic& g) const { return g.propertyListRepresentation(nullptr); }
    // Undo brings back before, redo after, exactly.
    void expectUndoRedo(const Graphic& g, const fnd::Value& before, const char* name) {
        const fnd::Value after = plist(g);
        EXPECT_NE(before, after);
        EXPECT_EQ(undo->undoActionName(), name);
        undo->undo();
        EXPECT_EQ(plist(g), before) << "undo";
        undo->redo();
        EXPECT_EQ(plist(g), after) << "redo";
    }
    static std::shared_ptr<const BezierShape> bez(const ShapedGraphic& g) {
        return std::dynamic_pointer_cast<const BezierShape>(g.shape());
    }
};

TEST_F(ShapeEditing, DraggingARectanglesCornerWithThePointEditorConvertsItAndMovesThePoint) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    usePointEditor();
    const fnd::Value before = plist(*g);
    dragPath({200, 200}, {{230, 210}, {240, 220}});
    ASSERT_NE(bez(*g), nullptr);
    EXPECT_EQ(g->bounds(), (draw::Rect{100, 100, 140, 120}));
    EXPECT_TRUE(sel->graphicIsSelected(g.get()));
    expectUndoRedo(*g, before, "Reshape");
    undo->undo();
    EXPECT_EQ(g->shape()->shapeName(), "Rectangle");  // one step took the conversion too
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ShapeEditing, AClickOnARectanglesCornerWithoutADragLeavesItARectangle) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    usePointEditor();
    click({200, 200});
    endTurn();
    EXPECT_EQ(g->shape()->shapeName(), "Rectangle");
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ShapeEditing, ATextFittingShapeStopsFittingAtTheFirstMoveAndUndoRestoresItExactly) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    g->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    undo->removeAllActions();
    ASSERT_TRUE(g->sizesToFitText());
    const draw::Point corner{g->bounds().maxX(), g->bounds().maxY()};  // fitted to its (empty) text
    usePointEditor();
    click(corner);  // a press without a move changes nothing
    endTurn();
    EXPECT_EQ(g->textFlow(), TextPositionStyle::FlowResizeToFit);
    EXPECT_FALSE(undo->canUndo());
    const fnd::Value before = plist(*g);
    dragPath(corner, {{corner.x + 20, corner.y + 30}});
    EXPECT_EQ(g->textFlow(), 0);
    expectUndoRedo(*g, before, "Reshape");
    undo->undo();
    EXPECT_EQ(g->textFlow(), TextPositionStyle::FlowResizeToFit);
}

TEST_F(ShapeEditing, AStarsPointDraggedWithThePointEditorMakesItEditable) {
    auto g = addShape("Rectangle", {100, 100, 200, 200});
    g->setShape(std::make_shared<ZDAdjustableStarShape>(5, 0.45), nullptr);
    undo->removeAllActions();
    usePointEditor();
    const auto knob = g->bezierKnobUnderPoint({200, 100}, 1);  // the top tip
    ASSERT_TRUE(knob);
    const fnd::Value before = plist(*g);
    dragPath({200, 100}, {{200, 90}, {200, 80}});
    ASSERT_NE(bez(*g), nullptr);
    EXPECT_DOUBLE_EQ(g->bounds().y(), 80);
    expectUndoRedo(*g, before, "Reshape");
}

TEST_F(ShapeEditing, AClickOnAPointSelectsItAndRecordsNothing) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    g->convertToBezierShapeWithUndoManager(nullptr);
    usePointEditor();
    const auto knob = g->bezierKnobUnderPoint({200, 100}, 1);
    ASSERT_TRUE(knob);
    click({200, 100});
    endTurn();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(sel->isKnobSelected({knob->knobNumber, 1}));
    // Shift-click on it again without a drag deselects it.
    click({200, 100}, kit::EventModifierFlags::Shift);
    endTurn();
    EXPECT_FALSE(sel->isKnobSelected({knob->knobNumber, 1}));
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ShapeEditing, ShiftClickedPointsMoveTogether) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    g->convertToBezierShapeWithUndoManager(nullptr);
    usePointEditor();
    click({200, 100});
    click({200, 200}, kit::EventModifierFlags::Shift);
    endTurn();
    EXPECT_EQ(sel->selectedKnobs().size(), 2u);
    const fnd::Value before = plist(*g);
    dragPath({200, 200}, {{250, 200}});
    EXPECT_EQ(g->bounds(), (draw::Rect{100, 100, 150, 100}));  // the right edge moved as one
    expectUndoRedo(*g, before, "Reshape");
}

// With snapping off a dragged point lands under the pointer, on the smallest
// step the zoom shows: whole canvas points at 150 %, not between them.
TEST_F(ShapeEditing, APointDraggedAtOneAndAHalfTimesLandsOnTheZoomsStepUnderThePointer) {
    GridInfo grid = canvas->gridInfo();
    grid.snapsToGrid = false;
    canvas->setGridInfo(grid, nullptr);
    const double backing = window()->backingScaleFactor();
    gv->setZoom(1.5 / backing);
    endTurn();
    ASSERT_DOUBLE_EQ(gv->smallestInterestingDistance(), 1.0);
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    g->convertToBezierShapeWithUndoManager(nullptr);
    usePointEditor();
    const auto k = g->bezierKnobUnderPoint({200, 200}, 1);
    ASSERT_TRUE(k);
    const long e = k->knobNumber - 11;
    const draw::Point start = win({200, 200});
    const draw::Point w0 = win({231, 217});
    const draw::Point to{std::round(w0.x) + 1, std::round(w0.y) + 1};  // between canvas points
    const draw::Point pointer = gv->convertPointFromView(to, nullptr);
    ASSERT_GT(std::fabs(pointer.x - std::round(pointer.x)), 0.1);
    postAtWindow(kit::EventType::LeftMouseDown, start);
    postAtWindow(kit::EventType::LeftMouseDragged, to);
    postAtWindow(kit::EventType::LeftMouseUp, to);
    app->processEvents();
    const draw::Point now = bez(*g)->pointAtIndex(static_cast<std::size_t>(e), *g);
    EXPECT_NEAR(now.x, std::round(pointer.x), 1e-6);
    EXPECT_NEAR(now.y, std::round(pointer.y), 1e-6);
    EXPECT_EQ(undo->undoActionName(), "Reshape");
}

TEST_F(ShapeEditing, ShiftKeepsAPointAtAFortyFiveDegreeStepFromThePointBefore) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    g->convertToBezierShapeWithUndoManager(nullptr);
    usePointEditor();
    auto b = bez(*g);
    const auto k = g->bezierKnobUnderPoint({200, 200}, 1);
    ASSERT_TRUE(k);
    const long e = k->knobNumber - 11;
    const draw::Point ref = b->pointAtIndex(static_cast<std::size_t>(shiftReferenceElement(b->elementCount(), e)), *g);
    dragPath({200, 200}, {{260, 207}}, kit::EventModifierFlags::Shift);
    const draw::Point now = bez(*g)->pointAtIndex(static_cast<std::size_t>(e), *g);
    const double dx = now.x - ref.x, dy = now.y - ref.y;
    // On a multiple of 45 degrees from the reference.
    const bool onStep = std::fabs(dx) < 1e-6 || std::fabs(dy) < 1e-6 || std::fabs(std::fabs(dx) - std::fabs(dy)) < 1e-6;
    EXPECT_TRUE(onStep) << dx << "," << dy;
}

TEST_F(ShapeEditing, AControlHandleTurnsItsOppositeOptionMovesItAloneAndNearItsPointItRetracts) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    g->convertToBezierShapeWithUndoManager(nullptr);
    usePointEditor();
    // The top-right corner's handles sit on it (straight sides): pull one out.
    auto b = bez(*g);
    const auto pointKnob = g->bezierKnobUnderPoint({200, 100}, 1);
    ASSERT_TRUE(pointKnob);
    const std::size_t point = static_cast<std::size_t>(pointKnob->knobNumber - 11);
    const long out = b->firstControlPointIndex(point), in = b->secondControlPointIndex(point);
    ASSERT_GE(out, 0);
    ASSERT_GE(in, 0);
    // Select the control knob by pressing it directly through the view.
    const fnd::Value before = plist(*g);
    post(kit::EventType::LeftMouseDragged, {220, 110});
    post(kit::EventType::LeftMouseDragged, {230, 120});
    post(kit::EventType::LeftMouseUp, {230, 120});
    const ZDKnob outKnob = ZDKnob::knobWithNumber(pointKnob->knobNumber, ZDKnob::FirstControlKnob);
    EXPECT_TRUE(gv->directEditing().trackShapeKnob(*g, outKnob, kit::Event::mouse(kit::EventType::LeftMouseDown, win({200, 100}), window(), 0, 1)));
    EXPECT_TRUE(sel->isKnobSelected({outKnob.knobNumber, outKnob.knobType}));
    auto after = bez(*g);
    const draw::Point c = after->pointAtIndex(point, *g);
    const draw::Point o = after->pointAtIndex(static_cast<std::size_t>(out), *g);
    const draw::Point i = after->pointAtIndex(static_cast<std::size_t>(in), *g);
    EXPECT_NEAR(o.x - c.x, -(i.x - c.x), 1e-6);  // pulled out of the point: mirrored
    EXPECT_NEAR(o.y - c.y, -(i.y - c.y), 1e-6);
    expectUndoRedo(*g, before, "Reshape");
    // Option: the opposite stays.
    const draw::Point iBefore = bez(*g)->pointAtIndex(static_cast<std::size_t>(in), *g);
    const draw::Point oAt = bez(*g)->pointAtIndex(static_cast<std::size_t>(out), *g);
    post(kit::EventType::LeftMouseDragged, {oAt.x + 10, oAt.y - 30}, kit::EventModifierFlags::Option);
    post(kit::EventType::LeftMouseUp, {oAt.x + 10, oAt.y - 30}, kit::EventModifierFlags::Option);
    gv->directEditing().trackShapeKnob(*g, outKnob, kit::Event::mouse(kit::EventType::LeftMouseDown, win(oAt), window(),
                                                      kit::EventModifierFlags::Option, 1));
    const draw::Point iAfter = bez(*g)->pointAtIndex(static_cast<std::size_t>(in), *g);
    EXPECT_NEAR(iAfter.x - iBefore.x, 0, 1e-6);
    EXPECT_NEAR(iAfter.y - iBefore.y, 0, 1e-6);
    // Dropped on its point: both handles go onto the point.
    const draw::Point o2 = bez(*g)->pointAtIndex(static_cast<std::size_t>(out), *g);
    const draw::Point c2 = bez(*g)->pointAtIndex(point, *g);
    post(kit::EventType::LeftMouseDragged, {c2.x + 1, c2.y + 1});
    post(kit::EventType::LeftMouseUp, {c2.x + 1, c2.y + 1});
    gv->directEditing().trackShapeKnob(*g, outKnob, kit::Event::mouse(kit::EventType::LeftMouseDown, win(o2), window(), 0, 1));
    auto last = bez(*g);
    const draw::Point c3 = last->pointAtIndex(point, *g);
    EXPECT_NEAR(last->pointAtIndex(static_cast<std::size_t>(out), *g).x, c3.x, 1e-6);
    EXPECT_NEAR(last->pointAtIndex(static_cast<std::size_t>(in), *g).y, c3.y, 1e-6);
}

TEST_F(ShapeEditing, ADoubleClickOnTheOutlineAddsAPointAndSelectsIt) {
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    usePointEditor();
    const fnd::Value before = plist(*g);
    click({150, 100}, 0, 1);
    post(kit::EventType::LeftMouseDown, {150, 100}, 0, 2);
    post(kit::EventType::LeftMouseUp, {150, 100}, 0, 2);
    endTurn();
    ASSERT_NE(bez(*g), nullptr);
    EXPECT_EQ(bez(*g)->elementCount(), 15u);  // five points
    ASSERT_EQ(sel->selectedKnobs().size(), 1u);
    const ZDKnobRef k = sel->selectedKnobs().front();
    EXPECT_EQ(k.type, 1);
    const draw::Point at = bez(*g)->pointAtIndex(static_cast<std::size_t>(k.number - 11), *g);
    // On the outline, at the smallest step the zoom shows nearest the click.
    EXPECT_NEAR(at.x, gv->nearestInterestingPoint({150, 100}).x, 1e-6);
    EXPECT_NEAR(at.y, 100, 1e-6);
    expectUndoRedo(*g, before, "Point");
}

// The new point is snapped as the pointer is: onto the grid when it snaps.
TEST_F(ShapeEditing, ADoubleClickOnTheOutlineAddsThePointOnTheGrid) {
    GridInfo grid = canvas->gridInfo();
    grid.gridSpacing = 10;
    grid.snapsToGrid = true;
    canvas->setGridInfo(grid, nullptr);
    auto g = addShape("Rectangle", {100, 100, 100, 100});
    usePointEditor();
    click({153, 100}, 0, 1);
    post(kit::EventType::LeftMouseDown, {153, 100}, 0, 2);
    post(kit::EventType::LeftMouseUp, {153, 100}, 0, 2);
    endTurn();
    ASSERT_NE(bez(*g), nullptr);
    ASSERT_EQ(sel->selectedKnobs().size(), 1u);
    const ZDKnobRef k = sel->selectedKnobs().front();
    const draw::Point at = bez(*g)->pointAtIndex(static_cast<std::size_t>(k.number - 11), *g);
    EXPECT_NEAR(at.x, 150, 1e-6);
    EXPECT_NEAR(at.y, 100, 1e-6);
}

TEST_F(ShapeEditing, TheStarsInnerRadiusHandleIsOneReshape) {
    auto g = addShape("Rectangle", {100, 100, 200, 200});
    g->setShape(std::make_shared<ZDAdjustableStarShape>(5, 0.45), nullptr);
    undo->removeAllActions();
    auto handles = g->handleKnobs();
    ASSERT_GE(handles.size(), 2u);
    const draw::Point inner = handles[1].second;  // knob 12
    const fnd::Value before = plist(*g);
    dragPath(inner, {{inner.x + 5, inner.y + 5}, {200, 200 - 20}});
    auto star = std::dynamic_pointer_cast<const ZDAdjustableStarShape>(g->shape());
    ASSERT_NE(star, nullptr);
    EXPECT_NE(star->innerRadius(), 0.45);
    expectUndoRedo(*g, before, "Reshape");
}

// While an adjust handle moves it is the selected knob and the pointer is the
// crosshair; afterwards the document cursor is the one from before.
TEST_F(ShapeEditing, AnAdjustHandleDragSelectsTheHandleAndShowsTheCrosshair) {
    auto g = addShape("Rectangle", {100, 100, 200, 200});
    g->setShape(std::make_shared<ZDAdjustableStarShape>(5, 0.45), nullptr);
    undo->removeAllActions();
    auto handles = g->handleKnobs();
    ASSERT_GE(handles.size(), 2u);
    const draw::Point inner = handles[1].second;
    kit::ScrollView* scroll = gv->enclosingScrollView();
    ASSERT_NE(scroll, nullptr);
    const std::optional<kit::Cursor> documentBefore = scroll->documentCursor();
    bool fed = false;
    std::optional<kit::Cursor> during, documentDuring;
    std::vector<ZDKnobRef> knobsDuring;
    post(kit::EventType::LeftMouseDown, inner);
    post(kit::EventType::LeftMouseDragged, {inner.x + 5, inner.y + 5});
    app->setIdleHandler([&]() -> bool {
        if (fed) return false;
        fed = true;
        during = kit::Cursor::current();
        documentDuring = scroll->documentCursor();
        knobsDuring = sel->selectedKnobs();
        post(kit::EventType::LeftMouseDragged, {200, 180});
        post(kit::EventType::LeftMouseUp, {200, 180});
        return true;
    });
    app->processEvents();
    app->setIdleHandler(nullptr);
    ASSERT_TRUE(fed);
    EXPECT_EQ(during, kit::Cursor::crosshair());
    EXPECT_EQ(documentDuring, kit::Cursor::crosshair());
    ASSERT_EQ(knobsDuring.size(), 1u);
    EXPECT_EQ(knobsDuring[0], (ZDKnobRef{handles[1].first.knobNumber, handles[1].first.knobType}));
    EXPECT_EQ(scroll->documentCursor(), documentBefore);
    EXPECT_EQ(undo->undoActionName(), "Reshape");
}

TEST_F(ShapeEditing, AClickOnAnAdjustHandleRecordsNothing) {
    auto g = addShape("Rectangle", {100, 100, 200, 200});
    g->setShape(std::make_shared<ZDAdjustableWedgeShape>(0, 270), nullptr);
    undo->removeAllActions();
    const draw::Point h = g->handleKnobs().front().second;
    click(h);
    endTurn();
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ShapeEditing, TheArrowHandleKeepsToTheGrid) {
    auto g = addShape("Rectangle", {100, 100, 200, 100});
    g->setShape(std::make_shared<ZDAdjustableArrowShape>(), nullptr);
    GridInfo grid = canvas->gridInfo();
    grid.gridSpacing = 10;
    grid.snapsToGrid = true;
    canvas->setGridInfo(grid, nullptr);
    undo->removeAllActions();
    const draw::Point h = g->handleKnobs().front().second;
    dragPath(h, {{233, 127}});
    const draw::Point now = g->handleKnobs().front().second;
    EXPECT_NEAR(now.x, 230, 1e-6);
    EXPECT_NEAR(now.y, 130, 1e-6);
    EXPECT_EQ(undo->undoActionName(), "Reshape");
}

// A text-fitting shape dragged wider than it was made wraps its text at
// that width; one that ends no wider keeps growing with its text; a shape
// that does not fit its text keeps its setting.
TEST_F(ShapeEditing, ACreatedTextFittingShapeWrapsOnlyWhenDraggedWider) {
    auto* tool = dynamic_cast<ZDGraphicTool*>(modes()->toolWithLabel("Shape"));
    ASSERT_NE(tool, nullptr);
    struct Case {
        bool fits;
        bool wrapBefore;
        double dragTo;  // the release's x; the press is at 100
        bool wraps;
    };
    const Case cases[] = {
        {true, true, 172, false},   // as wide as made: no wrap
        {true, false, 240, true},   // wider: wraps
        {true, true, 130, false},   // narrower: no wrap
        {false, false, 240, false},  // not fitting its text: unchanged
        {false, true, 130, true},
    };
    for (const Case& c : cases) {
        auto proto = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72});
        proto->setTextFlow(c.fits ? TextPositionStyle::FlowResizeToFit : TextPositionStyle::FlowClip, nullptr);
        proto->setAutoWrap(c.wrapBefore, nullptr);
        tool->setPrototype(proto);
        modes()->setCurrentTool(tool);
        dragPath({100, 100}, {{c.dragTo - 10, 150}, {c.dragTo, 172}});
        auto made = std::dynamic_pointer_cast<ShapedGraphic>(tool->lastCreatedGraphic());
        ASSERT_NE(made, nullptr) << c.dragTo;
        EXPECT_EQ(made->textPositionStyle()->autoWrap(), c.wraps) << c.fits << " " << c.dragTo;
        // The text of a created text-fitting shape is edited for the first time next.
        ASSERT_NE(made->textArea(), nullptr);
        EXPECT_EQ(made->textArea()->itsMyFirstTimeEditing(), c.fits) << c.fits << " " << c.dragTo;
    }
}

// A creation gathers the drag's changes in the portfolio until it ends,
// also when the press makes nothing; what it makes is one "Create" step on
// the layer for new graphics, and on a shared layer it reads its canvas as
// the one looked at.
TEST_F(ShapeEditing, CreatingGathersItsChangesAndASharedLayersNewGraphicReadsAsTheCanvasLookedAt) {
    auto* tool = dynamic_cast<ZDGraphicTool*>(modes()->toolWithLabel("Shape"));
    ASSERT_NE(tool, nullptr);
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    auto master = portfolio->addMasterModelWithUndoManager(nullptr);
    master->setSheetTitle("Header", nullptr);
    auto shared = canvas->addMasterModel(master, 0, nullptr);
    ASSERT_NE(shared, nullptr);
    endTurn();
    struct Case {
        const char* name;
        ZDLayer* layer;  // the active layer
        draw::Point from;
        std::vector<draw::Point> path;
        bool makes;
    };
    ZDLayer* own = canvas->layers().back().get();
    const Case cases[] = {
        {"a drag on the canvas's layer", own, {100, 100}, {{150, 150}, {180, 170}}, true},
        {"a click makes nothing", own, {300, 100}, {}, false},
        {"a drag on the shared layer", shared.get(), {100, 300}, {{150, 350}, {180, 370}}, true},
    };
    for (const Case& k : cases) {
        gv->setActiveLayer(k.layer);
        modes()->setCurrentTool(tool);
        undo->removeAllActions();
        bool gathered = false;
        post(kit::EventType::LeftMouseDown, k.from);
        for (draw::Point p : k.path) post(kit::EventType::LeftMouseDragged, p);
        app->setIdleHandler([&] {
            gathered = portfolio->isAccumulatingGraphicChanges();
            post(kit::EventType::LeftMouseUp, k.path.empty() ? k.from : k.path.back());
            app->setIdleHandler(nullptr);
            return true;
        });
        app->processEvents();
        app->setIdleHandler(nullptr);
        EXPECT_TRUE(gathered) << k.name;
        EXPECT_FALSE(portfolio->isAccumulatingGraphicChanges()) << k.name;
        if (!k.makes) continue;
        auto made = tool->lastCreatedGraphic();
        ASSERT_NE(made, nullptr) << k.name;
        EXPECT_EQ(undo->undoActionName(), "Create") << k.name;
        if (k.layer == shared.get()) {
            EXPECT_EQ(made->model(), master.get()) << k.name;
            EXPECT_EQ(ZDDisplayModelOfGraphic(*made), canvas) << k.name;
        } else {
            EXPECT_EQ(made->layer(), own) << k.name;
        }
    }
    // Graphics added to the view (a paste) with the shared layer active land on its master.
    auto pasted = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 300, 20, 20});
    gv->setActiveLayer(shared.get());
    gv->addGraphic(pasted);
    EXPECT_EQ(pasted->model(), master.get());
}

}  // namespace
