// Keys on the canvas (arrows by modifier, one "Nudge" per run, dropped
// auto-repeats, Escape), the tools and their hot keys (a rectangle by
// dragging, lines by dragging and click by click, text), and gestures.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "foundation/NotificationCenter.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "draw/BezierPath.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"

using namespace canvashost;

namespace {

using Keys = WindowAreaToolCanvasHostTest;

// With snapping off, a plain arrow moves the box one point and Shift or Option moves it one grid
// spacing, here 10; with snapping on the two swap. The cases run on one box without being undone,
// x going 20, 21, 11, 12 and y 20, 10, 20, so each measures its move from the origin read just
// before its key.
TEST_F(Keys, ArrowsNudgeByTheStepTheirModifiersAndTheGridGive) {
    auto a = addBox(canvas, 20, 20);
    GridInfo grid = canvas->gridInfo();
    grid.gridSpacing = 10;
    struct Case {
        char32_t key;
        unsigned flags;
        bool snaps;
        draw::Point by;
    };
    const Case cases[] = {
        {kit::FunctionKey::RightArrow, 0, false, {1, 0}},
        {kit::FunctionKey::LeftArrow, kit::EventModifierFlags::Shift, false, {-10, 0}},
        {kit::FunctionKey::UpArrow, kit::EventModifierFlags::Option, false, {0, -10}},  // Option is alternate too
        {kit::FunctionKey::DownArrow, 0, true, {0, 10}},
        {kit::FunctionKey::RightArrow, kit::EventModifierFlags::Shift, true, {1, 0}},    // moves, not a selection change
    };
    for (const Case& c : cases) {
        grid.snapsToGrid = c.snaps;
        canvas->setGridInfo(grid, nullptr);
        sel->clearAndSelectGraphic(a);
        const draw::Point before = a->frame().origin;
        key(c.key, c.flags);
        EXPECT_DOUBLE_EQ(a->frame().x() - before.x, c.by.x) << static_cast<int>(c.key) << " " << c.flags;
        EXPECT_DOUBLE_EQ(a->frame().y() - before.y, c.by.y) << static_cast<int>(c.key) << " " << c.flags;
        // Closes the run before the next case changes the grid and the selection, so no later key
        // is counted into this one's step.
        gv->endNudgeRun();
    }
}

// A nudged artboard carries the unlocked graphics on it; one undo puts
// them all back.
TEST_F(Keys, ANudgedArtboardCarriesTheUnlockedGraphicsOnIt) {
    // The artboard covers 100 to 300 both ways. The box at (150, 150) and the locked one at (200,
    // 220) both start on it, so only the lock can hold the second back; the one at x 400 is clear
    // of it.
    auto on = addBox(canvas, 150, 150);
    auto locked = addBox(canvas, 200, 220);
    locked->setIsLocked(true, nullptr);
    auto off = addBox(canvas, 400, 150);
    // The board is an artboard through its layer: the rectangle itself is an ordinary shape, put
    // in a layer already marked as an artboard layer.
    auto layer = canvas->addLayerAtCombinedIndex(0, nullptr);
    layer->setIsArtboardLayer(true, nullptr);
    auto board = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 200, 200});
    layer->addGraphic(board, nullptr);
    sel->clearAndSelectGraphic(board);
    // The setup's turn ends before the undo stack is emptied, so the one undo further down can
    // only take back the nudges.
    endTurn();
    undo->removeAllActions();
    key(kit::FunctionKey::RightArrow);
    key(kit::FunctionKey::RightArrow);
    EXPECT_DOUBLE_EQ(board->frame().x(), 102);
    EXPECT_DOUBLE_EQ(on->frame().x(), 152);
    EXPECT_DOUBLE_EQ(locked->frame().x(), 200);
    EXPECT_DOUBLE_EQ(off->frame().x(), 400);
    // Both keys fell in one run, which took the board from 100 to 102. With the run closed, a
    // single undo must bring the board and the box it carried back the full two points.
    gv->endNudgeRun();
    undo->undo();
    EXPECT_DOUBLE_EQ(board->frame().x(), 100);
    EXPECT_DOUBLE_EQ(on->frame().x(), 150);
}

// In the point editor the selected points of a shape drawn with the pen
// nudge alone: they move one step, the other points and the rest of the
// shape stay, and one "Nudge" undoes them.
TEST_F(Keys, TheSelectedPointsOfABezierShapeNudgeAloneAsOneStep) {
    draw::BezierPath square;
    square.moveTo({100, 100});
    square.lineTo({200, 100});
    square.lineTo({200, 200});
    square.lineTo({100, 200});
    square.closePath();
    auto shape = std::make_shared<ShapedGraphic>();
    shape->setShape(BezierShape::shapeWithPath(square, square.bounds()), square.bounds(), nullptr);
    canvas->addGraphic(shape, nullptr);
    GridInfo grid = canvas->gridInfo();
    grid.gridSpacing = 10;  // the step with Shift
    grid.snapsToGrid = false;
    canvas->setGridInfo(grid, nullptr);
    modes()->setCurrentTool(modes()->toolWithLabel("Point Editor"));
    sel->clearAndSelectGraphic(shape);
    // The first and the third point (elements 0 and 6).
    sel->setSelectedKnob({11, 1});
    // A point's knob number is its element plus 11, so element 6 is knob 17. The last argument
    // adds the knob to the selection; without it the first point would no longer be selected.
    sel->setSelectedKnob({17, 1}, true);
    endTurn();
    undo->removeAllActions();
    // Reads the outline's own points where they now lie on the canvas. Elements come in threes, a
    // point and the control points around it, so the square's four corners are elements 0, 3, 6
    // and 9. A shape that is no longer a BezierShape gives an empty list, which the size checks
    // then catch.
    auto points = [&] {
        auto bez = std::dynamic_pointer_cast<const BezierShape>(shape->shape());
        std::vector<draw::Point> out;
        if (bez)
            for (std::size_t e = 0; e < bez->elementCount(); e += 3) out.push_back(bez->pointAtIndex(e, *shape));
        return out;
    };
    const std::vector<draw::Point> before = points();
    ASSERT_EQ(before.size(), 4u);
    struct Case {
        char32_t key;
        unsigned flags;
        draw::Point by;
    };
    const Case cases[] = {
        {kit::FunctionKey::RightArrow, 0, {1, 0}},
        {kit::FunctionKey::UpArrow, kit::EventModifierFlags::Shift, {0, -10}},
        {kit::FunctionKey::LeftArrow, kit::EventModifierFlags::Shift, {-10, 0}},
        {kit::FunctionKey::DownArrow, 0, {0, 1}},
    };
    // Each case undoes its own nudge, so the points read once before the loop stay the right
    // starting place for all four.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        key(c.key, c.flags);
        const std::vector<draw::Point> after = points();
        ASSERT_EQ(after.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // Moving two corners changes the bounds of the shape: after the right arrow the
            // corners are (101, 100), (200, 100), (201, 200) and (100, 200), and the width grows
            // from 100 to 101. The corners that were not selected must keep their place all the
            // same, not be stretched along with the bounds.
            const bool moves = i == 0 || i == 2;
            EXPECT_NEAR(after[i].x, before[i].x + (moves ? c.by.x : 0), 1e-9) << "point " << i;
            EXPECT_NEAR(after[i].y, before[i].y + (moves ? c.by.y : 0), 1e-9) << "point " << i;
        }
        EXPECT_EQ(undo->undoActionName(), "Nudge");
        EXPECT_EQ(undo->undoStackDepth(), 1u) << "one step";
        EXPECT_TRUE(sel->graphicIsSelected(shape.get()));
        // The run is still open here, as nothing has called endNudgeRun. Undo ends it, so the next
        // case's key opens a step of its own.
        undo->undo();
        EXPECT_FALSE(undo->canUndo());
        const std::vector<draw::Point> back = points();
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(back[i].x, before[i].x, 1e-9) << "point " << i;
            EXPECT_NEAR(back[i].y, before[i].y, 1e-9) << "point " << i;
        }
        // Drops what the undo left to redo, so that the depth of 1 checked in the next case counts
        // that case's nudge alone.
        undo->removeAllActions();
    }
}

// The selected points of a line nudge alone, and the document gathers
// their changes: it tells the line's change once, as one accumulated change.
TEST_F(Keys, TheSelectedPointsOfALineNudgeAloneAndTheirChangesAreGathered) {
    // Point knobs of a line count from 1, so knobs 2 and 3 are points()[1] and points()[2], and
    // the first point stays as the control.
    auto line = LineGraphic::lineWithPoints({{100, 300}, {300, 300}, {500, 300}});
    canvas->addGraphic(line, nullptr);
    GridInfo grid = canvas->gridInfo();
    grid.snapsToGrid = false;
    canvas->setGridInfo(grid, nullptr);
    sel->clearAndSelectGraphic(line);
    sel->setSelectedKnob({2, ZDKnob::PointKnob});
    sel->setSelectedKnob({3, ZDKnob::PointKnob}, true);
    endTurn();
    undo->removeAllActions();
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    int told = 0;
    auto toldObserver = fnd::NotificationCenter::defaultCenter().addObserver(
        AccumulatedGraphicChangeNotification, line.get(), [&](const fnd::Notification&) { ++told; });
    key(kit::FunctionKey::DownArrow);
    // Two points moved, yet the observer is told once: the changes are gathered while the points
    // move and told together when the gathering ends. The check after it makes sure the portfolio
    // is not left gathering.
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(portfolio->isAccumulatingGraphicChanges());
    ASSERT_EQ(line->points().size(), 3u);
    EXPECT_EQ(line->points()[0], (draw::Point{100, 300}));
    EXPECT_EQ(line->points()[1], (draw::Point{300, 301}));
    EXPECT_EQ(line->points()[2], (draw::Point{500, 301}));
    EXPECT_EQ(undo->undoActionName(), "Nudge");
    gv->endNudgeRun();
    undo->undo();
    EXPECT_EQ(line->points()[1], (draw::Point{300, 300}));
    EXPECT_EQ(line->points()[2], (draw::Point{500, 300}));
}

// An end attached to a shape is placed by its connection, so a nudge leaves
// it where it is and leaves no undo step of its own; with a free point
// selected beside it, only the free point moves.
TEST_F(Keys, ANudgeLeavesAnAttachedLineEndAndNamesNoEmptyStep) {
    // The line runs from the centre of one box through a free bend at (300, 200) to the centre of
    // the other, with both ends attached. Knob 3 is its head, so at first the selection holds
    // nothing that a nudge may move.
    auto a = addBox(canvas, 100, 280);
    auto b = addBox(canvas, 400, 280);
    auto line = LineGraphic::lineWithPoints({a->center(), {300, 200}, b->center()});
    canvas->addGraphic(line, nullptr);
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);
    GridInfo grid = canvas->gridInfo();
    grid.snapsToGrid = false;
    canvas->setGridInfo(grid, nullptr);
    sel->clearAndSelectGraphic(line);
    sel->setSelectedKnob({3, ZDKnob::PointKnob});
    endTurn();
    undo->removeAllActions();
    // An earlier step keeps its name.
    auto other = addBox(canvas, 600, 500);
    other->moveBy(10, 0, undo);
    undo->setActionName("Move");
    // The turn that made the step ends, closing it.
    fnd::RunLoop::main().performOnNextTurn([] {});
    endTurn();
    ASSERT_EQ(undo->undoStackDepth(), 1u);
    const std::vector<draw::Point> before = line->points();
    // Five keys that move nothing, and then the end of the run, must leave the stack as it was:
    // one step, still called \"Move\". A run that named its step without having changed anything
    // would rename that earlier step or put an empty one on top of it.
    for (int i = 0; i < 5; ++i) key(kit::FunctionKey::LeftArrow);
    gv->endNudgeRun();
    endTurn();
    EXPECT_EQ(line->points(), before);
    EXPECT_EQ(undo->undoStackDepth(), 1u);
    EXPECT_EQ(undo->undoActionName(), "Move");

    // Adds the free bend to the attached head. One left arrow takes the bend from x 300 to 299,
    // and now that something has moved the run does leave a step, so the depth goes from 1 to 2.
    sel->setSelectedKnob({2, ZDKnob::PointKnob}, true);
    key(kit::FunctionKey::LeftArrow);
    gv->endNudgeRun();
    endTurn();
    EXPECT_EQ(line->points()[1], (draw::Point{299, 200}));
    EXPECT_EQ(undo->undoStackDepth(), 2u);
    EXPECT_EQ(undo->undoActionName(), "Nudge");
}

// Three right arrows take x from 20 to 23 as one step. After a pause the down arrow takes y from
// 20 to 21 as a second one. The undos show where the boundary lies: the first puts back y alone,
// the second all three points of x at once, and redo brings the three back together.
TEST_F(Keys, ARunOfNudgesIsOneUndoStepUntilItsSecondPasses) {
    auto a = addBox(canvas, 20, 20);
    sel->clearAndSelectGraphic(a);
    endTurn();
    undo->removeAllActions();
    for (int i = 0; i < 3; ++i) key(kit::FunctionKey::RightArrow);
    EXPECT_TRUE(gv->isNudging());
    // Time passes with no key pressed, longer than a run lasts, so the run closes by itself;
    // endNudgeRun is left out on purpose because the timed end is what is tested.
    app->runFor(1.5);  // the run ends
    EXPECT_FALSE(gv->isNudging());
    key(kit::FunctionKey::DownArrow);
    app->runFor(1.5);
    EXPECT_DOUBLE_EQ(a->frame().x(), 23);
    EXPECT_DOUBLE_EQ(a->frame().y(), 21);
    EXPECT_EQ(undo->undoActionName(), "Nudge");
    undo->undo();
    EXPECT_DOUBLE_EQ(a->frame().y(), 20);
    EXPECT_DOUBLE_EQ(a->frame().x(), 23);
    undo->undo();  // the three of the first run together
    EXPECT_DOUBLE_EQ(a->frame().x(), 20);
    undo->redo();
    EXPECT_DOUBLE_EQ(a->frame().x(), 23);
}

// The first two keys are one open run, 20 to 22, and one undo takes both back. If the run outlived
// that undo, the third key would be counted into a step already undone; instead it moves the box
// to 21 as a new step, which the last undo takes back to 20.
TEST_F(Keys, UndoInsideARunEndsItSoTheNextNudgeIsAStepOfItsOwn) {
    auto a = addBox(canvas, 20, 20);
    sel->clearAndSelectGraphic(a);
    endTurn();
    undo->removeAllActions();
    key(kit::FunctionKey::RightArrow);
    key(kit::FunctionKey::RightArrow);
    undo->undo();
    EXPECT_DOUBLE_EQ(a->frame().x(), 20);
    key(kit::FunctionKey::RightArrow);
    EXPECT_DOUBLE_EQ(a->frame().x(), 21);
    undo->undo();
    EXPECT_DOUBLE_EQ(a->frame().x(), 20);
}

// Repeats queued behind one another move the selection in one change, and
// each meets the guides as it would alone: held on an alignment, then carried
// past it by the steps held back.
TEST_F(Keys, QueuedRepeatsNearAGuideLandWhereTheRepeatsOneByOneWould) {
    // Only the left edges matter here: the second box lies well below, at y 200, so the alignment
    // the moving box meets is x 30, ten points from its start.
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 30, 200);  // left edges align at x 30
    (void)b;
    struct Case {
        char32_t key;
        int repeats;
        double x;
    };
    // The expected values follow from where the repeats aim. Nine to the right aim at 29 and are
    // pulled to the guide at 30. Fourteen aim at 34, and 34 / 1.125 is about 30.2, so the box
    // lands on step 30, at 33.75. Six to the left aim at 14, about 12.4 steps, so it lands on step
    // 12, at 13.5.
    const Case cases[] = {{kit::FunctionKey::RightArrow, 9, 30},   // pulled onto the guide a step early
                          // held there, then carried past; off a guide every
                          // repeat lands on the 1/64 in (1.125 pt) step nearest
                          // where the repeats aimed: 34 and 14
                          {kit::FunctionKey::RightArrow, 14, 33.75},
                          {kit::FunctionKey::LeftArrow, 6, 13.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeats);
        // Each call of key is handled before the next is sent, so the canvas sees one repeat at a
        // time. This gives the reference the queued run is held against.
        auto oneByOne = [&] {
            sel->clearAndSelectGraphic(a);
            for (int i = 0; i < c.repeats; ++i) key(c.key, 0, true);
            return a->frame().origin;
        };
        // All repeats are posted before any is processed, so the first one handled finds the
        // others waiting behind it and can take them in one move. The key-up closes the row of
        // repeats.
        auto queued = [&] {
            sel->clearAndSelectGraphic(a);
            const std::string s = kit::utf8FromCodePoint(c.key);
            for (int i = 0; i < c.repeats; ++i)
                app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, kit::EventModifierFlags::Function, 0, true,
                                               window()));
            app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, kit::EventModifierFlags::Function, 0, false, window()));
            app->processEvents();
            return a->frame().origin;
        };
        const draw::Point alone = oneByOne();
        EXPECT_DOUBLE_EQ(alone.x, c.x);
        // Puts the box back at 20 for the queued run. Both ways have to start from the same place,
        // since the guide's pull depends on the distance to it, so the test stops here if the undo
        // fell short.
        undo->undo();
        gv->endNudgeRun();
        ASSERT_DOUBLE_EQ(a->frame().x(), 20);
        const draw::Point together = queued();
        EXPECT_DOUBLE_EQ(together.x, alone.x);
        EXPECT_DOUBLE_EQ(together.y, alone.y);
        undo->undo();
        gv->endNudgeRun();
        EXPECT_DOUBLE_EQ(a->frame().x(), 20);  // one step
    }
}

// The held key-down is handed straight to the view and is not in the queue. Behind it wait two
// repeats, the key-up and a fresh press. The two repeats go, so the count falls by 2; the search
// must stop at the key-up, or the fresh press could be lost as well.
TEST_F(Keys, AutoRepeatsOfAnUnhandledKeyAreDroppedUpToItsQueuedKeyUp) {
    const std::string x = "x";
    double t = clock->now();
    // Each event is stamped 0.05 s after the one before, so the queue holds them in the order they
    // would really arrive.
    auto down = [&](bool repeat) {
        return kit::Event::key(kit::EventType::KeyDown, x, x, 0, 0, repeat, window(), t += 0.05);
    };
    const kit::Event held = down(true);
    app->postEvent(down(true));
    app->postEvent(down(true));
    app->postEvent(kit::Event::key(kit::EventType::KeyUp, x, x, 0, 0, false, window(), t += 0.05));
    app->postEvent(down(false));  // after the key-up: kept
    const std::size_t before = app->queuedEventCount();
    gv->keyDown(held);
    EXPECT_EQ(app->queuedEventCount(), before - 2);
    // The key-up and the later press are still queued; they are thrown away unhandled so that they
    // reach no tool or view after the test.
    app->discardEventsMatchingMask(kit::EventMasks::Any);
}

// The selection starts on a box inside the group with the group opened down to it. The first
// Escape moves the selection out to the group itself, and the second, with no open group left,
// clears it.
TEST_F(Keys, EscapeClosesTheOpenGroupToItsTopThenClearsTheSelection) {
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 50, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {120, 20, 50, 40});
    auto group = Group::groupWithGraphics({a, b});
    canvas->addGraphic(group, nullptr);
    sel->clearAndSelectGraphic(a);
    gv->resetOpenGroups(a.get());
    key(27);
    EXPECT_TRUE(sel->graphicIsSelected(group.get()));
    key(27);
    EXPECT_TRUE(sel->isEmpty());
}

// The canvas must be made first responder again after editing, or the Delete key would not reach
// it. The box is held by the test's own pointer, so it can still be asked for its layer once it is
// off the canvas; no layer means it was removed.
TEST_F(Keys, ReturnOpensTheSelectedTextAndDeleteRemovesTheSelection) {
    auto a = addBox(canvas, 20, 20, "Text");
    sel->clearAndSelectGraphic(a);
    key(13);
    ASSERT_NE(gv->editorView(), nullptr);
    gv->endEditing();
    window()->makeFirstResponder(gv);
    key(127);
    EXPECT_EQ(a->layer(), nullptr);
}

// A tap is a key-down and key-up with nothing between them, and the tool stays. A press of the
// mouse made while the key is down turns the same key into a hold, and the key-up then gives back
// the tool that was current before it.
TEST_F(Keys, HotKeysTappedMakeATollCurrentHeldOnlyForThePress) {
    key('s');
    EXPECT_EQ(toolLabel(), "Shape");
    key('v');
    EXPECT_EQ(toolLabel(), "Selection");
    key('c');
    EXPECT_EQ(toolLabel(), "Line");
    key('t');
    EXPECT_EQ(toolLabel(), "Text");
    // Makes the selection tool current again, as the tool before the key-down is the one the hold
    // has to return to.
    key('v');
    // Held through a press: back to the selection tool at the key-up.
    const std::string s = "s";
    app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, false, window()));
    app->processEvents();
    EXPECT_EQ(toolLabel(), "Shape");
    dragPath({300, 300}, {{320, 320}, {340, 330}});
    app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, 0, 0, false, window()));
    app->processEvents();
    EXPECT_EQ(toolLabel(), "Selection");
    // With Command the key is no hot key.
    key('s', kit::EventModifierFlags::Command);
    EXPECT_EQ(toolLabel(), "Selection");
}

// The rectangle spans from the press to the last point of the drag, whatever lies between: (100,
// 100) to (160, 130) gives 60 by 30. The tool gives way to the selection tool after one shape,
// which is why the second drag needs the hot key again.
TEST_F(Keys, TheShapeToolDrawsARectangleAsOneCreateStepAndGivesWay) {
    key('s');
    undo->removeAllActions();
    const std::size_t before = canvas->allGraphics().size();
    dragPath({100, 100}, {{140, 120}, {160, 130}});
    ASSERT_EQ(canvas->allGraphics().size(), before + 1);
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front()->geometricBounds(), (draw::Rect{100, 100, 60, 30}));
    EXPECT_EQ(toolLabel(), "Selection");
    EXPECT_EQ(undo->undoActionName(), "Create");
    undo->undo();
    EXPECT_EQ(canvas->allGraphics().size(), before);
    // A drag of a point or less makes nothing and records nothing.
    key('s');
    undo->removeAllActions();
    dragPath({100, 100}, {{101, 100.5}});
    EXPECT_EQ(canvas->allGraphics().size(), before);
    EXPECT_FALSE(undo->canUndo());
}

// While a new shape is dragged out and the pointer rests, the size tip
// comes back on every fifth event; each step redraws the shape's area, not
// the whole canvas.
TEST_F(Keys, CreatingAShapeRedrawsItsAreaAndARestingPointerGetsItsTipBack) {
    // The press and the first drag are queued, and processEvents then stays in the tool's tracking
    // loop until the mouse goes up. The idle handler is called when that loop runs out of events,
    // and it feeds in the next one, so each call sees the result of exactly the event posted by
    // the call before.
    key('s');
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    std::vector<bool> shown;
    // Both flags start at the failing value, so the test cannot pass if the handler never gets as
    // far as looking at the dirty areas.
    bool farDirty = true, shapeDirty = false;
    int step = 0;
    app->setIdleHandler([&] {
        if (step == 0) {
            // The first step is done: the next one is watched.
            gv->setNeedsDisplay(false);
            post(kit::EventType::LeftMouseDragged, {160, 130});
        } else if (step == 1) {
            farDirty = shapeDirty = false;
            // The corner of the view farthest from the drag stands for the rest of the canvas: a
            // redraw of everything would cover it. The shape's own bounds, on the other hand, must
            // lie whole within one of the dirty rectangles.
            Graphic* made = gv->directEditing().creatingGraphic();
            const draw::Point far{gv->bounds().maxX() - 2, gv->bounds().maxY() - 2};
            for (const draw::Rect& d : gv->dirtyRects()) {
                if (draw::pointInRect(far, d)) farDirty = true;
                if (made && draw::containsRect(d, made->geometricBounds())) shapeDirty = true;
            }
            tip.hide();  // as though it had been covered since
        } else {
            shown.push_back(tip.isVisible());
        }
        // Calls 1 to 6 each post one periodic event, and calls 2 to 7 each note whether the tip
        // shows after it. The tip was hidden in call 1, so the first four notes are false and the
        // fifth, in call 6, is true. Call 7 lets the mouse go and so ends the tracking.
        if (step++ < 7) {
            if (step > 1) app->postEvent(kit::Event::other(kit::EventType::Periodic));
            return true;
        }
        post(kit::EventType::LeftMouseUp, {160, 130});
        step = 100;
        return true;
    });
    post(kit::EventType::LeftMouseDown, {100, 100});
    post(kit::EventType::LeftMouseDragged, {140, 120});
    app->processEvents();
    app->setIdleHandler(nullptr);
    EXPECT_TRUE(shapeDirty);
    EXPECT_FALSE(farDirty);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(std::vector<bool>(shown.begin(), shown.begin() + 5), (std::vector<bool>{false, false, false, false, true}));
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front()->geometricBounds(), (draw::Rect{100, 100, 60, 30}));
}

// Tool tips are off for exactly the press the tool tracks.
TEST_F(Keys, ToolTipsAreOffWhileAPressIsTrackedAndOnAgainAfter) {
    // The switch notes each change in order. Copied in the middle of the drag, the list holds only
    // the switching off; after the mouse is up it holds off and then on, once each.
    auto a = addBox(canvas, 100, 100);
    std::vector<bool> switched;
    GraphicView::setToolTipSwitch([&](bool on) { switched.push_back(on); });
    std::vector<bool> duringDrag;
    app->setIdleHandler([&] {
        // Once the copy is taken there is nothing left to feed in, and the handler reports that it
        // did nothing.
        if (!duringDrag.empty()) return false;
        duringDrag = switched;
        post(kit::EventType::LeftMouseUp, {160, 130});
        return true;
    });
    post(kit::EventType::LeftMouseDown, {120, 120});
    post(kit::EventType::LeftMouseDragged, {160, 130});
    app->processEvents();
    app->setIdleHandler(nullptr);
    // The switch belongs to the class and outlives the test, while its function writes to a local
    // list, so it has to be taken away before that list is gone.
    GraphicView::setToolTipSwitch(nullptr);
    EXPECT_EQ(duringDrag, (std::vector<bool>{false}));
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
    EXPECT_GT(a->frame().x(), 100);  // the press reached the tool
}

// The press on the first box sets the tail and the release on the second the head, so the
// direction of the drag decides which end is which.
TEST_F(Keys, ALineDraggedBetweenTwoShapesConnectsThem) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 220, 20);
    key('c');
    dragPath(a->frame().center(), {{150, 60}, b->frame().center()});
    ASSERT_EQ(sel->count(), 1u);
    auto* line = dynamic_cast<LineGraphic*>(sel->selectedGraphics().front().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->tailGraphic(), a.get());
    EXPECT_EQ(line->headGraphic(), b.get());
    EXPECT_EQ(undo->undoActionName(), "Create");
}

// A press and release on one spot begins a line that goes on following the pointer. Each Option
// click then adds a bend and a click without Option ends the line, so the number of points is the
// starting point plus one for each click, less one for a Delete.
TEST_F(Keys, ALineClickByClickEndsAtTheNextClickAndOptionClicksBendIt) {
    const unsigned opt = kit::EventModifierFlags::Option;
    const std::string del(1, 127);
    struct Case {
        std::vector<std::pair<draw::Point, unsigned>> clicks;  // after the first press and release
        bool deleteBeforeLast;
        std::vector<draw::Point> points;
    };
    const Case cases[] = {
        {{{{200, 300}, 0}}, false, {{100, 300}, {200, 300}}},
        {{{{200, 300}, opt}, {{200, 400}, opt}, {{300, 400}, 0}}, false, {{100, 300}, {200, 300}, {200, 400}, {300, 400}}},
        // Delete takes back the last bend point.
        {{{{200, 300}, opt}, {{200, 400}, opt}, {{300, 400}, 0}}, true, {{100, 300}, {200, 300}, {300, 400}}},
    };
    for (const Case& c : cases) {
        key('c');
        const std::size_t before = canvas->allGraphics().size();
        post(kit::EventType::LeftMouseDown, {100, 300});
        post(kit::EventType::LeftMouseUp, {100, 300});
        // In the third case Delete comes after the two Option clicks and before the closing one.
        // It takes back (200, 400), so the line goes from (200, 300) straight to (300, 400).
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            if (c.deleteBeforeLast && i + 1 == c.clicks.size())
                app->postEvent(kit::Event::key(kit::EventType::KeyDown, del, del, 0, 0, false, window()));
            post(kit::EventType::LeftMouseDown, c.clicks[i].first, c.clicks[i].second);
            post(kit::EventType::LeftMouseUp, c.clicks[i].first, c.clicks[i].second);
        }
        app->processEvents();
        ASSERT_EQ(canvas->allGraphics().size(), before + 1);
        auto* line = dynamic_cast<LineGraphic*>(sel->selectedGraphics().front().get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->points(), c.points);
        EXPECT_EQ(toolLabel(), "Selection");
    }
}

// Delete takes back the last bend, but here only the starting point has been placed, so there is
// nothing left to draw from and it cancels like Escape. Neither may leave a graphic or an undo
// step behind.
TEST_F(Keys, EscapeOrDeleteOfTheOnlyPointCancelsTheLineAndADoubleClickIsPutBack) {
    const std::string del(1, 127), esc(1, 27);
    for (const std::string& k : {esc, del}) {
        key('c');
        const std::size_t before = canvas->allGraphics().size();
        undo->removeAllActions();
        post(kit::EventType::LeftMouseDown, {100, 300});
        post(kit::EventType::LeftMouseDragged, {150, 320});
        post(kit::EventType::LeftMouseUp, {150, 320});  // released over nothing: still drawing
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, k, k, 0, 0, false, window()));
        app->processEvents();
        EXPECT_EQ(canvas->allGraphics().size(), before);
        EXPECT_FALSE(undo->canUndo());
    }
    // A double click on a two-point line cancels it; the press is put back
    // and reaches the canvas (here the selection tool: it selects the box).
    auto box = addBox(canvas, 300, 300);
    key('c');
    post(kit::EventType::LeftMouseDown, {100, 100});
    post(kit::EventType::LeftMouseUp, {100, 100});
    post(kit::EventType::LeftMouseDown, box->frame().center(), 0, 2);
    post(kit::EventType::LeftMouseUp, box->frame().center(), 0, 2);
    app->processEvents();
    // The one graphic is the box. A line that had been kept, from (100, 100) to the box, would
    // make two.
    EXPECT_EQ(canvas->allGraphics().size(), 1u);
}

// The click lands on a shape, so its own text is opened for editing; the graphic being edited must
// be that very box, not a new text.
TEST_F(Keys, ATextToolClickOnAShapeEditsItsText) {
    auto a = addBox(canvas, 20, 20, "Hi");
    key('t');
    click(a->frame().center());
    ASSERT_NE(gv->editorView(), nullptr);
    EXPECT_EQ(gv->editingGraphic(), a.get());
}

// A pinch adds its magnification at or below 100 %, and the magnification
// times the zoom above it; clamped, then rounded to two decimals.
TEST_F(Keys, APinchStepGrowsWithTheZoomAboveOneHundredPercent) {
    struct Case {
        double from;
        std::vector<double> steps;  // kit's changes since the previous update
        double expected;
    };
    // The first case adds plainly, 0.5 + 0.1, while at 2.0 the same pinch adds 0.1 x 2.0 and gives
    // 2.2. The limits are 0.05 and 64: 60 would grow to 66 and is held at 64, and 0.1 less 0.2
    // falls below zero and is held at 0.05.
    const Case cases[] = {
        {0.5, {0.1}, 0.6},
        {2.0, {0.1}, 2.2},
        {2.0, {0.05, 0.05}, 2.21},  // 2.1, then 2.1 + 2.1 x 0.05 = 2.205, half up
        {60.0, {0.1}, 64.0},
        {0.1, {-0.2}, 0.05},
        {1.0, {0.2345}, 1.23},
    };
    for (const Case& c : cases) {
        gv->setZoom(c.from);
        kit::Event pinch = kit::Event::other(kit::EventType::Magnify);
        pinch.phase = kit::EventPhase::Began;
        // The first update carries the Began phase and the rest Changed, and the magnification of
        // the Began event already counts. The closing event carries 0, so that ending the gesture
        // changes no zoom.
        for (double step : c.steps) {
            pinch.magnification = step;
            gv->magnify(pinch);
            pinch.phase = kit::EventPhase::Changed;
        }
        EXPECT_NEAR(gv->zoom(), c.expected, 1e-6) << c.from << " + " << c.steps.front();
        pinch.phase = kit::EventPhase::Ended;
        pinch.magnification = 0;
        gv->magnify(pinch);
        EXPECT_FALSE(gv->directEditing().gestureTracking());
    }
}

// Whether a pinch counts is settled when it begins. This one begins over open text, so its later
// updates are passed over even after the editing has ended; only its Ended phase clears the way,
// and the next Began zooms from 1.0 to 1.2.
TEST_F(Keys, APinchBegunWhileTextIsEditedIsIgnoredUntilItEnds) {
    auto a = addBox(canvas, 20, 20, "Hi");
    gv->setZoom(1.0);
    gv->editTextArea(a->textArea());
    ASSERT_NE(gv->editorView(), nullptr);
    kit::Event pinch = kit::Event::other(kit::EventType::Magnify);
    pinch.phase = kit::EventPhase::Began;
    pinch.magnification = 0.2;
    gv->magnify(pinch);
    gv->endEditing();  // editing ends, the pinch goes on: still ignored
    pinch.phase = kit::EventPhase::Changed;
    gv->magnify(pinch);
    EXPECT_DOUBLE_EQ(gv->zoom(), 1.0);
    pinch.phase = kit::EventPhase::Ended;
    pinch.magnification = 0;
    gv->magnify(pinch);
    // The next pinch zooms.
    pinch.phase = kit::EventPhase::Began;
    pinch.magnification = 0.2;
    gv->magnify(pinch);
    EXPECT_NEAR(gv->zoom(), 1.2, 1e-9);
}

// The Multi-touch pane's switches: a pinch zooms and a two-finger rotation
// turns the selection only while the gesture's switch and the pane's master
// switch are both on (unset reads as on); otherwise the gesture is ignored.
TEST_F(Keys, SwitchedOffMultiTouchGesturesAreIgnored) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    const char* keys[] = {"EnableMultiTouchGestures", "EnableMultiTouchZoomGesture", "EnableMultiTouchRotationGesture"};
    // Takes the settings away again however the test is left, so that no later test reads them. It
    // points at the array of keys declared before it, which outlives it because locals are
    // destroyed in reverse order.
    struct Restore {
        const char* const* keys;
        ~Restore() {
            for (int i = 0; i < 3; ++i) fnd::UserDefaults::standardUserDefaults().removeObjectForKey(keys[i]);
        }
    } restore{keys};
    struct Case {
        const char* name;
        int all, zoom, rotation;  // -1: unset
        bool zooms, turns;
    } cases[] = {
        {"unset", -1, -1, -1, true, true},
        {"all on", 1, 1, 1, true, true},
        {"master off", 0, 1, 1, false, false},
        {"zoom off", 1, 0, 1, false, true},
        {"rotation off", 1, 1, 0, true, false},
    };
    auto a = addBox(canvas, 20, 20);
    for (const Case& c : cases) {
        // The values stand in the order of the keys, and -1 removes the key instead of writing it,
        // since an unset switch has to be told from one written as off.
        const int values[] = {c.all, c.zoom, c.rotation};
        for (int i = 0; i < 3; ++i) {
            if (values[i] < 0) defaults.removeObjectForKey(keys[i]);
            else defaults.setBool(keys[i], values[i] == 1);
        }
        gv->setZoom(1.0);
        kit::Event pinch = kit::Event::other(kit::EventType::Magnify);
        pinch.phase = kit::EventPhase::Began;
        pinch.magnification = 0.2;
        gv->magnify(pinch);
        pinch.phase = kit::EventPhase::Ended;
        pinch.magnification = 0;
        gv->magnify(pinch);
        EXPECT_NEAR(gv->zoom(), c.zooms ? 1.2 : 1.0, 1e-9) << c.name;

        // The turn of the case before is undone by hand, so the 20 or 0 degrees expected below is
        // this case's turn alone.
        a->setRotation(0, nullptr);
        sel->clearAndSelectGraphic(a);
        endTurn();
        kit::Event r = kit::Event::other(kit::EventType::Rotate);
        r.rotation = -10;
        gv->rotate(r);
        gv->rotate(r);
        gv->endGesture(kit::Event::other(kit::EventType::EndGesture));
        EXPECT_NEAR(a->rotation(), c.turns ? 20 : 0, 1e-9) << c.name;
        EXPECT_FALSE(gv->directEditing().isRotating()) << c.name;
    }
}

// The kit's rotation and a graphic's have opposite signs, so two updates of -10 turn the box by
// +20. The first update starts the rotation, the gesture stays open between them, and endGesture
// closes it as one step, so a single undo returns to 0.
TEST_F(Keys, ATwoFingerRotationTurnsTheSelectionAsOneRotationStep) {
    auto a = addBox(canvas, 20, 20);
    sel->clearAndSelectGraphic(a);
    endTurn();
    undo->removeAllActions();
    kit::Event r = kit::Event::other(kit::EventType::Rotate);
    r.rotation = -10;
    gv->rotate(r);
    gv->rotate(r);
    EXPECT_TRUE(gv->directEditing().isRotating());
    gv->endGesture(kit::Event::other(kit::EventType::EndGesture));
    EXPECT_NEAR(a->rotation(), 20, 1e-9);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    undo->undo();
    EXPECT_NEAR(a->rotation(), 0, 1e-9);
}

}  // namespace

namespace {

// The same double click, in the middle of the line, is made with the setting on and then off. On,
// it adds a graphic connected to the line, with its editor open; off, it selects the line. The
// text tool needs only a single click.
TEST_F(Keys, ADoubleClickOrATextToolClickOnALineAddsALabelToTypeInto) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool("DoubleClickCreatesLabel", true);
    auto line = LineGraphic::lineWithPoints({{100, 300}, {400, 300}});
    canvas->addGraphic(line, nullptr);
    endTurn();
    undo->removeAllActions();
    post(kit::EventType::LeftMouseDown, {250, 300}, 0, 1);
    post(kit::EventType::LeftMouseUp, {250, 300}, 0, 1);
    post(kit::EventType::LeftMouseDown, {250, 300}, 0, 2);
    post(kit::EventType::LeftMouseUp, {250, 300}, 0, 2);
    app->processEvents();
    ASSERT_EQ(sel->count(), 1u);
    Graphic* label = sel->selectedGraphics().front().get();
    EXPECT_EQ(label->labelConnectionLine(), line.get());
    EXPECT_NE(gv->editorView(), nullptr);
    gv->endEditing();
    EXPECT_EQ(undo->undoActionName(), "Label");
    undo->undo();
    EXPECT_EQ(label->layer(), nullptr);
    // Off, a double click on the line only selects it.
    defaults.setBool("DoubleClickCreatesLabel", false);
    // Editing the label took the keyboard away from the canvas, so the canvas gets it back before
    // the next clicks and the hot key further down.
    window()->makeFirstResponder(gv);
    post(kit::EventType::LeftMouseDown, {250, 300}, 0, 1);
    post(kit::EventType::LeftMouseUp, {250, 300}, 0, 1);
    post(kit::EventType::LeftMouseDown, {250, 300}, 0, 2);
    post(kit::EventType::LeftMouseUp, {250, 300}, 0, 2);
    app->processEvents();
    EXPECT_TRUE(sel->graphicIsSelected(line.get()));
    defaults.removeObjectForKey("DoubleClickCreatesLabel");
    // The text tool's click adds one too.
    key('t');
    click({250, 300});
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front()->labelConnectionLine(), line.get());
}

}  // namespace

namespace {

// The doubling starts from the zoom the pinch began at, not the one it has reached: 0.5 gives 1.0,
// where 0.6 would give 1.2. The result becomes the new starting zoom, so a second one gives 2.0.
// This half runs with nothing selected.
TEST_F(Keys, ASmartZoomDoublesTheStartingZoomOrZoomsToTheSelection) {
    gv->setZoom(0.5);
    kit::Event pinch = kit::Event::other(kit::EventType::Magnify);
    pinch.phase = kit::EventPhase::Began;
    pinch.magnification = 0.1;
    gv->magnify(pinch);  // starts at 50 %, now 60 %
    gv->directEditing().smartZoomWithGesture(kit::Event::other(kit::EventType::Magnify));
    EXPECT_DOUBLE_EQ(gv->zoom(), 1.0) << "twice the starting zoom";
    gv->directEditing().smartZoomWithGesture(kit::Event::other(kit::EventType::Magnify));
    EXPECT_DOUBLE_EQ(gv->zoom(), 2.0) << "the starting zoom followed";
    pinch.phase = kit::EventPhase::Ended;
    pinch.magnification = 0;
    gv->magnify(pinch);

    auto a = addBox(canvas, 200, 200);
    sel->clearAndSelectGraphic(a);
    gv->setZoom(1.0);
    gv->directEditing().smartZoomWithGesture(kit::Event::other(kit::EventType::Magnify));
    // Plain doubling from 1.0 would stop at exactly 2.0, so a larger zoom shows that the selection
    // was fitted to the view instead.
    EXPECT_GT(gv->zoom(), 2.0) << "a 50-point box fills the view";
    const draw::Rect visible = gv->visibleRect();
    EXPECT_TRUE(draw::containsRect(visible, a->frame())) << "the selection is in sight";
}
}  // namespace

namespace {

// The graphic stays the same object and only its shape is replaced, so the tests look at what kind
// of shape it holds. A double click is sent as two presses with click counts 1 and 2, as the
// system would send them.
TEST_F(Keys, APointEditorDoubleClickOnAShapesOutlineMakesItABezierShape) {
    auto a = std::static_pointer_cast<ShapedGraphic>(addBox(canvas, 100, 100));
    modes()->setCurrentTool(modes()->toolWithLabel("Point Editor"));
    ASSERT_EQ(toolLabel(), "Point Editor");
    undo->removeAllActions();
    // Inside the shape: no conversion.
    for (int clicks : {1, 2}) {
        post(kit::EventType::LeftMouseDown, {125, 120}, 0, clicks);
        post(kit::EventType::LeftMouseUp, {125, 120}, 0, clicks);
    }
    app->processEvents();
    EXPECT_EQ(dynamic_cast<const BezierShape*>(a->shape().get()), nullptr);
    gv->endEditing();  // the double click inside opened its text
    window()->makeFirstResponder(gv);
    // On its left edge, away from the knobs.
    for (int clicks : {1, 2}) {
        post(kit::EventType::LeftMouseDown, {100, 110}, 0, clicks);
        post(kit::EventType::LeftMouseUp, {100, 110}, 0, clicks);
    }
    app->processEvents();
    EXPECT_NE(dynamic_cast<const BezierShape*>(a->shape().get()), nullptr);
    EXPECT_TRUE(undo->canUndo());
}

// The point editor's click meets a locked shape in front: the outline of
// the shape behind it is not edited through it.
TEST_F(Keys, APointEditorDoubleClickOnALockedShapeLeavesTheShapeBehindAlone) {
    // The click goes to the same spot on the left edge that converts a shape when nothing covers
    // it. The locked box is added later, so it lies in front, and with its corner at (80, 90) it
    // takes the click itself.
    auto behind = std::static_pointer_cast<ShapedGraphic>(addBox(canvas, 100, 100));
    auto front = addBox(canvas, 80, 90);
    front->setIsLocked(true, nullptr);
    modes()->setCurrentTool(modes()->toolWithLabel("Point Editor"));
    undo->removeAllActions();
    for (int clicks : {1, 2}) {
        post(kit::EventType::LeftMouseDown, {100, 110}, 0, clicks);
        post(kit::EventType::LeftMouseUp, {100, 110}, 0, clicks);
    }
    app->processEvents();
    EXPECT_EQ(dynamic_cast<const BezierShape*>(behind->shape().get()), nullptr);
    EXPECT_FALSE(undo->canUndo()) << undo->undoActionName();
}

}  // namespace

namespace {

TEST_F(Keys, WhilePresentingUpClearsTheSelectionAndNoMenuShows) {
    auto a = addBox(canvas, 20, 20);
    sel->clearAndSelectGraphic(a);
    gv->setPresentationMode(true);
    const draw::Point before = a->frame().origin;
    key(kit::FunctionKey::UpArrow);
    EXPECT_TRUE(sel->isEmpty());
    EXPECT_EQ(a->frame().origin, before);  // nothing nudged
    // Counts the menus asked for, by a right click and by a Control click; both ways must be
    // silent while presenting.
    int shown = 0;
    GraphicView::setContextMenuPresenter([&](GraphicView&, const kit::Event&) { ++shown; });
    gv->rightMouseDown(kit::Event::mouse(kit::EventType::RightMouseDown, win({30, 30}), window()));
    gv->directEditing().popupContextMenu(kit::Event::mouse(kit::EventType::LeftMouseDown, win({30, 30}), window(),
                                           kit::EventModifierFlags::Control));
    // The presenter belongs to the class and writes to a local counter, so it is removed before
    // the counter goes.
    GraphicView::setContextMenuPresenter(nullptr);
    EXPECT_EQ(shown, 0);
    gv->setPresentationMode(false);
}

}  // namespace

#include "gadgets.subproj/ZDHandTool.h"
#include "kit/ImageRegistry.h"

namespace {

using HandTool = WindowAreaToolCanvasHostTest;

// The sum needs no canvas: it takes the origin at the press, the hand's travel in window points
// and the zoom. The origin moves against the hand, so a drag to the right brings into view what
// lies to the left.
TEST(CanvasHandTool, TheDrawingFollowsTheHand) {
    // 100 window points right at zoom 2: the visible origin 50 points left.
    EXPECT_EQ(ZDHandTool::scrolledOrigin({300, 200}, {100, 0}, 2), (draw::Point{250, 200}));
    // Window y grows upwards, the canvas downwards.
    EXPECT_EQ(ZDHandTool::scrolledOrigin({300, 200}, {0, 40}, 1), (draw::Point{300, 240}));
}

// A drag of 40 window points to the left at zoom 4 moves the visible origin 40 / 4 = 10 points to
// the right. The key-down is sent without its key-up, so the hand stays the tool through the drag
// and the selection tool returns at the release.
TEST_F(HandTool, HoldingSpaceDragsTheCanvasAndTheToolComesBack) {
    gv->setZoom(4);  // room to scroll
    display();
    const draw::Rect before = gv->visibleRect();
    const draw::Point start{before.midX(), before.midY()};
    // The space bar held: the hand is the tool while it is down.
    const std::string space(" ");
    app->postEvent(kit::Event::key(kit::EventType::KeyDown, space, space, 0, 0, false, window()));
    app->processEvents();
    EXPECT_EQ(toolLabel(), "Hand");
    // All three window points are worked out before any event is processed. Worked out after the
    // scroll had begun, the same canvas point would give another place in the window.
    postAtWindow(kit::EventType::LeftMouseDown, win(start));
    postAtWindow(kit::EventType::LeftMouseDragged, {win(start).x - 40, win(start).y});
    postAtWindow(kit::EventType::LeftMouseUp, {win(start).x - 40, win(start).y});
    app->processEvents();
    EXPECT_NEAR(gv->visibleRect().x(), before.x() + 10, 1e-6);  // 40 window points at 400 %
    app->postEvent(kit::Event::key(kit::EventType::KeyUp, space, space, 0, 0, false, window()));
    app->processEvents();
    EXPECT_EQ(toolLabel(), "Selection");
    EXPECT_FALSE(undo->canUndo());  // nothing in the document changed
}

// The loop only shows that whatever name a tool gives has a picture. The three names looked up
// after it fix the exact spelling, capitals included, so that a changed label or stem is noticed.
TEST_F(HandTool, EveryToolHasItsPalettePictureAmongTheResources) {
    std::vector<std::string> names;
    for (ZDTool* tool : modes()->activeTools()) {
        names.push_back(tool->imageName());
        EXPECT_TRUE(kit::ImageRegistry::shared().hasImageNamed(tool->imageName())) << tool->imageName();
    }
    // The stems: the label, or the tool's own.
    EXPECT_NE(std::find(names.begin(), names.end(), "BezierPointsTool-Normal"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "BrowseActiontool-Normal"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "HandTool-Normal"), names.end());
}

}  // namespace
