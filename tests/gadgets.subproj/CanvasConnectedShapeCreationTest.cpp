// Drawing out a connected shape: press-drag-release between two graphics
// connects both ends; a release over empty canvas leaves the head
// following the pointer until a click places it (on the guides and the
// grid); the tail's own graphic never takes the head; Option keeps an end
// free; Escape, a click outside the canvas and an activation change
// cancel, the last two handed back to the application. Undoing the
// creation detaches both ends.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include <functional>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "canvas/GraphicViewDirectEditing.h"


namespace {

// Drives the loop that creates a connected shape with scripted events, then checks the ends, the
// connections, the event queue and the undo stack. The fixture places a at x 100 to 200 and b at x
// 400 to 500, both at y 100 to 200, with empty canvas between and below them. Most tests go
// through create(), which hands the press to direct editing and lets an idle handler supply one
// step whenever the loop waits. The line tool tests call mouseDown with an idle handler of their
// own. These handlers refer to local variables, so they must be cleared before those variables go.
class ConnectedShapeCreation : public canvashost::ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        // The centres, (150, 150) and (450, 150), are the points the tests press and release at to
        // hit a and b.
        a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 100});
        b = ShapedGraphic::graphicWithShapeName("Rectangle", {400, 100, 100, 100});
        canvas->addGraphic(a, nullptr);
        canvas->addGraphic(b, nullptr);
        shape = std::make_shared<ConnectedGraphic>();
        shape->setThickness(20, nullptr);
        endTurn();
        // Adding a and b must not count as undoable work, or a test that undoes one step or reads
        // the action name could meet the setup instead.
        undo->removeAllActions();
    }
    void TearDown() override {
        // Cleared before the base class takes the host down, so that no step can run against a
        // canvas that is going away.
        app->setIdleHandler(nullptr);
        ToolCanvasHostTest::TearDown();
    }
    // The pointer moves there (the loop reads where it is, not the event's place).
    void pointerTo(draw::Point p) { app->setMouseLocation(window()->convertPointToScreen(win(p))); }
    // A Periodic event carries no place, so the pointer has to be moved before it is posted.
    void periodicAt(draw::Point p) {
        pointerTo(p);
        app->postEvent(kit::Event::other(kit::EventType::Periodic));
    }
    // Returns the press without posting it: the caller passes it straight to the creation or the
    // tool, as the event that started the loop. The pointer is moved as well, so both agree on the
    // starting place.
    kit::Event pressAt(draw::Point p, unsigned flags = 0) {
        pointerTo(p);
        return kit::Event::mouse(kit::EventType::LeftMouseDown, win(p), window(), flags, 1);
    }
    // Runs the creation with the steps posted one per turn while it waits;
    // an Escape after the last step bounds a loop that would not end.
    bool create(const kit::Event& press, std::vector<std::function<void()>> steps) {
        steps.push_back([this] { key(27); });
        std::size_t i = 0;
        // The index goes up before the step is called, so a step counts as run once it starts, and
        // a turn nested inside it would go on with the next step. False says that no steps are
        // left.
        app->setIdleHandler([&] {
            if (i >= steps.size()) return false;
            steps[i++]();
            return true;
        });
        // The shape has to be in a layer before the loop starts: one that is taken out of its
        // layer ends the loop with nothing made.
        canvas->layers().front()->addGraphic(shape, nullptr);
        gv->directEditing().beginCreatingGraphic(shape.get());
        const bool made = gv->directEditing().createConnectedShapeWithEvent(*shape, press);
        // Runs whether or not a shape was made, to match the begin call; the first test checks
        // that the creation flag is gone afterwards.
        gv->directEditing().endCreatingGraphic();
        // The handler refers to i and steps, which end with this call.
        app->setIdleHandler(nullptr);
        stepsRun = i;
        return made;
    }
    void key(char32_t c) {
        const std::string s = kit::utf8FromCodePoint(c);
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, false, window()));
    }
    std::shared_ptr<ShapedGraphic> a, b;
    std::shared_ptr<ConnectedGraphic> shape;
    // How many steps the last create() ran, the added Escape included. With three steps given, 3
    // means the loop ended by itself and 4 means that it took the Escape to end it.
    std::size_t stepsRun = 0;
};

TEST_F(ConnectedShapeCreation, PressDragAndReleaseBetweenTwoShapesConnectsBothEnds) {
    const bool made = create(pressAt({150, 150}), {
                                                      [&] { periodicAt({300, 160}); },
                                                      [&] { periodicAt({450, 150}); },
                                                      [&] { post(kit::EventType::LeftMouseUp, {450, 150}); },
                                                  });
    EXPECT_TRUE(made);
    EXPECT_EQ(shape->tailGraphic(), a.get());
    EXPECT_EQ(shape->headGraphic(), b.get());
    EXPECT_EQ(stepsRun, 3u);  // the release ended it
    // The target shown during the drag must not outlast the loop.
    EXPECT_EQ(gv->directEditing().lineTarget(), nullptr);
    EXPECT_EQ(shape->flags() & (1u << 8), 0u);  // no longer being created
}

TEST_F(ConnectedShapeCreation, AReleaseOverEmptyCanvasLeavesTheHeadFollowingUntilAClickPlacesItOnTheGrid) {
    // Spacing 10 makes the rounding visible: the press at (252, 301) gives a tail at (250, 300),
    // and the click at (331, 367) gives a head at (330, 370).
    GridInfo grid = canvas->gridInfo();
    grid.gridSpacing = 10;
    grid.snapsToGrid = true;
    canvas->setGridInfo(grid, nullptr);
    draw::Point whileFollowing{};
    const bool made = create(pressAt({252, 301}), {
                                                      [&] { post(kit::EventType::LeftMouseUp, {252, 301}); },
                                                      [&] {
                                                          // Read one step after the release, when the loop has
                                                          // handled it and is waiting again. The pointer then
                                                          // goes to a place other than the final click's, so
                                                          // the head's last position must come from the click.
                                                          whileFollowing = shape->headPoint();
                                                          pointerTo({318, 354});
                                                          post(kit::EventType::MouseMoved, {318, 354});
                                                      },
                                                      [&] { post(kit::EventType::LeftMouseDown, {331, 367}); },
                                                  });
    EXPECT_TRUE(made);
    EXPECT_EQ(stepsRun, 3u);
    EXPECT_EQ(whileFollowing, (draw::Point{250, 300}));  // a release without a move: the ends coincide
    EXPECT_EQ(shape->tailGraphic(), nullptr);
    EXPECT_EQ(shape->headGraphic(), nullptr);
    EXPECT_EQ(shape->tailPoint(), (draw::Point{250, 300}));
    EXPECT_EQ(shape->headPoint(), (draw::Point{330, 370}));
}

TEST_F(ConnectedShapeCreation, FreeEndsSnapToAManualGuideBeforeTheGrid) {
    canvas->addVerticalGuide(std::make_shared<ZDManualGuide>(303, true), nullptr);
    // The rest of the test means nothing if the portfolio hides its guides.
    ASSERT_TRUE(canvas->portfolio()->showGuides());
    // No release is sent here: a second press alone is enough to place the head.
    const bool made = create(pressAt({250, 300}), {
                                                      [&] { periodicAt({300.5, 380}); },
                                                      [&] { post(kit::EventType::LeftMouseDown, {300.5, 380}); },
                                                  });
    EXPECT_TRUE(made);
    // The click at x 300.5 is 2.5 from the guide at 303 and goes onto it. No horizontal guide was
    // added, so y stays at 380.
    EXPECT_DOUBLE_EQ(shape->headPoint().x, 303);
    EXPECT_DOUBLE_EQ(shape->headPoint().y, 380);
}

TEST_F(ConnectedShapeCreation, TheTailsOwnGraphicIsTheTargetButNeverTakesTheHead) {
    Graphic* shown = nullptr;
    // Press and release are at different points, (120, 120) and (170, 180), but both lie inside a.
    const bool made = create(pressAt({120, 120}), {
                                                      [&] {
                                                          periodicAt({170, 180});
                                                      },
                                                      [&] {
                                                          // The target is read while the loop still runs,
                                                          // after the periodic event over a was handled,
                                                          // because the end of the loop clears it.
                                                          shown = gv->directEditing().lineTarget();
                                                          post(kit::EventType::LeftMouseUp, {170, 180});
                                                      },
                                                      [&] {
                                                          post(kit::EventType::LeftMouseDown, {170, 180});
                                                      },
                                                  });
    EXPECT_TRUE(made);
    EXPECT_EQ(shown, a.get());
    EXPECT_EQ(shape->tailGraphic(), a.get());
    EXPECT_EQ(shape->headGraphic(), nullptr);
    EXPECT_EQ(stepsRun, 3u);  // the release over it did not finish
}

TEST_F(ConnectedShapeCreation, OptionKeepsAnEndFreeAtTheStepItIsHeld) {
    struct Case {
        unsigned pressFlags, releaseFlags;
        bool tail, head;
    };
    // With Option at the press, the tail stays free over a and the head still joins b. With Option
    // at the release, the tail joins a but the release over b connects nothing, so the head goes
    // on following and the click that places it needs Option too.
    for (Case c : {Case{kit::EventModifierFlags::Option, 0, false, true}, Case{0, kit::EventModifierFlags::Option, true, false}}) {
        shape = std::make_shared<ConnectedGraphic>();
        create(pressAt({150, 150}, c.pressFlags), {
                                                      [&] { periodicAt({450, 150}); },
                                                      [&] { post(kit::EventType::LeftMouseUp, {450, 150}, c.releaseFlags); },
                                                      [&] { post(kit::EventType::LeftMouseDown, {450, 150}, c.releaseFlags); },
                                                  });
        EXPECT_EQ(shape->tailGraphic() != nullptr, c.tail) << c.pressFlags;
        EXPECT_EQ(shape->headGraphic() != nullptr, c.head) << c.releaseFlags;
        // Takes the shape out so that the next case again starts with a and b alone.
        canvas->layers().front()->takeOutGraphic(*shape, nullptr);
    }
}

TEST_F(ConnectedShapeCreation, EscapeCancelsWithBothEndsFree) {
    const bool made = create(pressAt({150, 150}), {
                                                      [&] { periodicAt({450, 150}); },
                                                      [&] { key(27); },
                                                  });
    EXPECT_FALSE(made);
    EXPECT_EQ(shape->tail(), nullptr);
    EXPECT_EQ(shape->head(), nullptr);
    // A connection shows both on the shape's end and in the list of the graphic it joins, so the
    // cancel is checked from both sides.
    EXPECT_TRUE(a->connections().empty());
    EXPECT_TRUE(b->connections().empty());
    EXPECT_EQ(app->queuedEventCount(), 0u);  // nothing handed back
}

TEST_F(ConnectedShapeCreation, AClickOutsideTheVisibleCanvasOrAnActivationChangeCancelsAndIsHandedBack) {
    // Taken before the loop: the first case clicks 40 to the right of this area's edge.
    const draw::Rect v = gv->visibleRect();
    struct Case {
        std::function<kit::Event()> make;
        kit::EventType type;
    };
    const std::vector<Case> cases{
        {[&] { return kit::Event::mouse(kit::EventType::LeftMouseDown, win({v.maxX() + 40, v.y() + 10}), window(), 0, 1); },
         kit::EventType::LeftMouseDown},
        {[] { return kit::Event::other(kit::EventType::ApplicationDefined, 1); }, kit::EventType::ApplicationDefined},
    };
    for (const Case& c : cases) {
        shape = std::make_shared<ConnectedGraphic>();
        const kit::Event ending = c.make();
        // The release falls on a, the tail's own graphic, so it leaves the head following and the
        // loop still waiting when the ending event comes.
        const bool made = create(pressAt({150, 150}), {
                                                          [&] { post(kit::EventType::LeftMouseUp, {150, 150}); },
                                                          [&] {
                                                              // Only the mouse event has a window and a place. Its
                                                              // window coordinates are turned back into canvas
                                                              // coordinates because pointerTo() expects those; for
                                                              // the other event the pointer stays put.
                                                              if (ending.window) pointerTo(gv->convertPointFromView(ending.locationInWindow, nullptr));
                                                              app->postEvent(ending);
                                                          },
                                                      });
        EXPECT_FALSE(made);
        EXPECT_EQ(shape->tail(), nullptr);
        ASSERT_GE(app->queuedEventCount(), 1u);
        // Asks with the present time as the limit, so an empty queue fails the test instead of
        // blocking it.
        auto back = app->nextEventMatchingMask(kit::EventMasks::Any, fnd::RunLoop::main().now(), fnd::EventTrackingRunLoopMode, true);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type, c.type);  // first in the queue
        // Whatever is still queued would otherwise be read by the next case's loop.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        canvas->layers().front()->takeOutGraphic(*shape, nullptr);
    }
}

TEST_F(ConnectedShapeCreation, APointerHeldOutsideTheCanvasScrollsOnEveryPeriodicEvent) {
    // Starts at the top of the canvas, so there is room to scroll down.
    gv->scrollRectToVisible({0, 0, 10, 10});
    endTurn();
    const draw::Rect v0 = gv->visibleRect();
    std::vector<double> tops;
    const draw::Point below{v0.midX(), v0.maxY() + 30};
    create(pressAt({150, 150}), {
                                    [&] { periodicAt(below); },
                                    [&] {
                                        tops.push_back(gv->visibleRect().y());
                                        // The view has scrolled since the first event, so the
                                        // point is worked out again from the present bottom edge;
                                        // the old one might now lie inside the visible area.
                                        periodicAt({below.x, gv->visibleRect().maxY() + 30});
                                    },
                                    [&] { tops.push_back(gv->visibleRect().y()); },
                                });
    // Nothing in these steps ends the loop; the Escape added by create() does. The count is
    // checked first because the next lines index the list.
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_GT(tops[0], v0.y());
    EXPECT_GT(tops[1], tops[0]);
}

TEST_F(ConnectedShapeCreation, AShapeAScriptRemovesEndsTheLoopWithNothingMade) {
    const bool made = create(pressAt({150, 150}), {
                                                      [&] { periodicAt({300, 150}); },
                                                      [&] {
                                                          canvas->layers().front()->takeOutGraphic(*shape, nullptr);
                                                          // The loop is waiting when the shape is taken out,
                                                          // and this event wakes it to find the shape gone.
                                                          periodicAt({450, 150});
                                                      },
                                                  });
    EXPECT_FALSE(made);
    // The test's own pointer keeps the shape alive after its removal, so its ends can still be
    // read.
    EXPECT_EQ(shape->tail(), nullptr);
    // Two steps, so the loop ended without the added Escape.
    EXPECT_EQ(stepsRun, 2u);
}

TEST_F(ConnectedShapeCreation, TheLineToolMakesOneCreateStepWhoseUndoDetachesBothEnds) {
    auto prototype = std::make_shared<ConnectedGraphic>();
    prototype->setThickness(20, nullptr);
    ZDLineTool tool;
    tool.setPrototype(prototype);
    // Full property lists of both rectangles, compared after the undo to show that nothing of the
    // connection stays behind in them.
    const fnd::Value aBefore = a->propertyListRepresentation(nullptr), bBefore = b->propertyListRepresentation(nullptr);
    std::size_t i = 0;
    std::vector<std::function<void()>> steps{
        [&] { periodicAt({450, 150}); },
        [&] { post(kit::EventType::LeftMouseUp, {450, 150}); },
    };
    app->setIdleHandler([&] {
        if (i >= steps.size()) return false;
        steps[i++]();
        return true;
    });
    // Returns once the tool's loop has ended, so the handler can be cleared right after it.
    tool.mouseDown(pressAt({150, 150}), *gv);
    app->setIdleHandler(nullptr);
    ASSERT_EQ(sel->selectedGraphics().size(), 1u);
    // The tool makes the shape itself, so the test finds it through the selection. Holding a
    // shared pointer keeps it readable after the undo has taken it out of its layer.
    auto made = std::dynamic_pointer_cast<ConnectedGraphic>(sel->selectedGraphics().front());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->tailGraphic(), a.get());
    EXPECT_EQ(made->headGraphic(), b.get());
    EXPECT_EQ(undo->undoActionName(), "Create");
    const fnd::Value after = made->propertyListRepresentation(nullptr);
    // A single undo has to take the shape out and free both ends; the redo below has to bring back
    // the same property list.
    undo->undo();
    EXPECT_EQ(made->layer(), nullptr);
    EXPECT_EQ(made->tail(), nullptr);
    EXPECT_EQ(made->head(), nullptr);
    EXPECT_TRUE(a->connections().empty());
    EXPECT_TRUE(b->connections().empty());
    EXPECT_EQ(a->propertyListRepresentation(nullptr), aBefore);
    EXPECT_EQ(b->propertyListRepresentation(nullptr), bBefore);
    undo->redo();
    EXPECT_NE(made->layer(), nullptr);
    EXPECT_EQ(made->tailGraphic(), a.get());
    EXPECT_EQ(made->headGraphic(), b.get());
    EXPECT_EQ(made->propertyListRepresentation(nullptr), after);
}

}  // namespace

namespace {

using GuideSnapping = ConnectedShapeCreation;

// Runs under a suite name of its own on the same fixture, so a, b and the unplaced shape are set
// up here too.
TEST_F(GuideSnapping, AConnectedShapesFreedEndAndANewLinesFreeEndGoOntoAManualGuide) {
    canvas->addVerticalGuide(std::make_shared<ZDManualGuide>(303, true), nullptr);
    canvas->addHorizontalGuide(std::make_shared<ZDManualGuide>(396, false), nullptr);
    canvas->addVerticalGuide(std::make_shared<ZDManualGuide>(503, true), nullptr);
    canvas->addHorizontalGuide(std::make_shared<ZDManualGuide>(296, false), nullptr);
    // A connected shape's end dragged to empty canvas.
    shape->setTailPoint({250, 300}, {300, 300}, nullptr);
    canvas->addGraphic(shape, nullptr);
    sel->clearAndSelectGraphic(shape);
    endTurn();
    // Knob 6 is the one that moves the head; the tail stays at (250, 300).
    const draw::Point head = shape->resizeKnobPoints()[6];
    dragPath(head, {{301, 360}, {300.5, 392.5}});
    // The drag ends at (300.5, 392.5), 2.5 and 3.5 away from the guides at 303 and 396, and each
    // coordinate goes onto its own guide.
    EXPECT_EQ(shape->headPoint(), (draw::Point{303, 396}));
    EXPECT_EQ(undo->undoActionName(), "Reshape");
    // A line drawn out to another place within the visible canvas.
    auto prototype = std::make_shared<LineGraphic>();
    ZDLineTool tool;
    tool.setPrototype(prototype);
    std::size_t i = 0;
    std::vector<std::function<void()>> steps{
        [&] { post(kit::EventType::LeftMouseDragged, {500.5, 292.5}); },
        [&] { post(kit::EventType::LeftMouseUp, {500.5, 292.5}); },
        // Released over empty canvas the line goes on: a click ends it there.
        [&] { post(kit::EventType::LeftMouseDown, {500.5, 292.5}); },
        [&] { post(kit::EventType::LeftMouseUp, {500.5, 292.5}); },
        [&] { key(27); },  // bounds a loop that would not end
    };
    app->setIdleHandler([&] {
        if (i >= steps.size()) return false;
        steps[i++]();
        return true;
    });
    // The press at (201, 220) lies just outside a, which ends at (200, 200), so the line starts
    // over empty canvas.
    tool.mouseDown(pressAt({201, 220}), *gv);
    app->setIdleHandler(nullptr);
    auto line = std::dynamic_pointer_cast<LineGraphic>(tool.lastCreatedGraphic());
    ASSERT_TRUE(line);
    // The same distances as before at the other pair of guides: (500.5, 292.5) goes to (503, 296).
    EXPECT_EQ(line->points().back(), (draw::Point{503, 296}));
}

}  // namespace
