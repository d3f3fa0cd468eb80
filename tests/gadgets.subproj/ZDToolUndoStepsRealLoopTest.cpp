// The undo steps the magnet tool and the style brush leave, on the real event
// loop and clock, where each event's undo group closes when its turn ends: a
// gesture that changes nothing leaves no step and renames none, and Escape
// during a magnet drag puts the magnets back without a step. An alarm bounds
// a run that stalls.
#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "kit/Application.h"
#include "support/RealLoopSteps.h"
#include "canvas/OverlayView.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

namespace F = kit::EventModifierFlags;

class ToolStepsRealLoop : public ToolCanvasRealLoopTest {
protected:
    void escape() { app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, window())); }

    // What the Edit menu would show, read between steps.
    struct Stack {
        // Plain copies, so a reading taken in one step still stands when the checks run after the
        // loop has ended.
        std::string undoName, redoName;
        std::size_t depth = 0;
        bool canRedo = false;
        // Stays empty when stack() is called without a graphic.
        std::vector<draw::Point> magnets;
    };
    // Fills the struct by position, so a new field has to be added at the same place in both.
    Stack stack(const ZDMagneticGraphic* g = nullptr) const {
        return {undo->undoActionName(), undo->redoActionName(), undo->undoStackDepth(), undo->canRedo(),
                g ? g->magnetPositions() : std::vector<draw::Point>{}};
    }
};

// The first click makes one real step. Three gestures that must come to nothing follow, and the
// stack is read after each; a last undo then proves that the remaining step is still the first.
TEST_F(ToolStepsRealLoop, AMagnetClickOrACancelledMagnetDragLeavesNoStepAndRenamesNone) {
    auto a = std::dynamic_pointer_cast<ZDMagneticGraphic>(addBox(canvas, 100, 100));  // 100...150 x 100...140
    ASSERT_TRUE(a);
    const std::vector<draw::Point> start = a->magnetPositions();
    modes()->switchToTool(modes()->toolWithLabel("Magnet"), true);
    // Drops the step that adding the box may have left, so a depth of 1 means the magnet's step
    // alone.
    undo->removeAllActions();
    const draw::Point magnet{100, 120};  // where the first click puts one, on the left edge
    Stack added, clicked, cancelledMove, cancelledAdd, undone;
    // A step only queues events. They are handled, and their undo group closes, before the next
    // step runs, which is why each step begins by reading the outcome of the one before.
    testsupport::runRealLoopSteps(app, {
        [&] {
            // Half a unit inside the edge at x 100; the magnet lands on the edge itself, at (100,
            // 120).
            post(kit::EventType::LeftMouseDown, {100.5, 120});
            post(kit::EventType::LeftMouseUp, {100.5, 120});
        },
        [&] {
            added = stack(a.get());
            // A press and release on the magnet, no drag.
            post(kit::EventType::LeftMouseDown, magnet);
            post(kit::EventType::LeftMouseUp, magnet);
        },
        [&] {
            clicked = stack(a.get());
            // A drag of the magnet, cancelled.
            post(kit::EventType::LeftMouseDown, magnet);
            post(kit::EventType::LeftMouseDragged, {100, 126});
            post(kit::EventType::LeftMouseDragged, {100, 131});
            // Queued ahead of the release, so it arrives while the button is still down and the
            // magnet has been dragged from y 120 to 131.
            escape();
            post(kit::EventType::LeftMouseUp, {100, 131});
        },
        [&] {
            cancelledMove = stack(a.get());
            // A new magnet on the right edge, dragged and cancelled.
            post(kit::EventType::LeftMouseDown, {149.5, 110});
            // The press has already added a magnet here, so the cancel has to take it out again,
            // not just move it back.
            post(kit::EventType::LeftMouseDragged, {150, 115});
            escape();
            post(kit::EventType::LeftMouseUp, {150, 115});
        },
        [&] {
            cancelledAdd = stack(a.get());
            // Undo acts at once, unlike the posted events, so its result can be read in the same
            // step.
            undo->undo();
            undone = stack(a.get());
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(added.magnets.size(), start.size() + 1);
    EXPECT_EQ(added.undoName, "Add Magnet");
    EXPECT_EQ(added.depth, 1u);
    struct Case {
        const char* what;
        // A reference to the local reading; the readings are declared before the loop and outlive
        // the cases.
        const Stack& seen;
    };
    for (const Case& c : {Case{"a click on the magnet", clicked}, Case{"Escape during its drag", cancelledMove},
                          Case{"Escape while adding another", cancelledAdd}}) {
        SCOPED_TRACE(c.what);
        // Compared with the state after the first click, not with the start: that magnet has to
        // stay at its place.
        EXPECT_EQ(c.seen.magnets, added.magnets);
        EXPECT_EQ(c.seen.undoName, "Add Magnet");
        EXPECT_EQ(c.seen.depth, 1u);
        // A cancel carried out as an undo would restore the magnets too, but leave something to
        // redo.
        EXPECT_FALSE(c.seen.canRedo);
    }
    // The one step left is the added magnet's.
    EXPECT_EQ(undone.magnets, start);
    EXPECT_EQ(undone.redoName, "Add Magnet");
    EXPECT_EQ(undone.depth, 0u);
}

// The overlay's marks for the magnets, built as the next drawing would.
std::size_t overlayLayers(GraphicView& gv) {
    OverlayView* overlay = gv.overlayView();
    if (!overlay) return 0;
    overlay->applyRequestedFeedback();
    return overlay->animationLayerCount();
}

TEST_F(ToolStepsRealLoop, EscapeOnANewMagnetTakesItsMarkAwayAtOnce) {
    auto a = std::dynamic_pointer_cast<ZDMagneticGraphic>(addBox(canvas, 100, 100));  // 100...150 x 100...140
    ASSERT_TRUE(a);
    ASSERT_NE(gv->overlayView(), nullptr);
    const std::size_t magnets = a->magnetPositions().size();
    modes()->switchToTool(modes()->toolWithLabel("Magnet"), true);
    std::size_t cancelled = 0, fresh = 0, left = 0, dragged = 0;
    using Steps = testsupport::RealLoopSteps;
    // The steps run inside the drag's own loop too.
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {
            [&] {
                // A new magnet on the right edge, dragged; once the window has
                // drawn its mark there, cancelled with no move after it.
                post(kit::EventType::LeftMouseDown, {149.5, 110});
                post(kit::EventType::LeftMouseDragged, {150, 115});
            },
            Steps::until(
                [&] {
                    return gv->directEditing().isMouseDown() && a->magnetPositions().size() > magnets &&
                           overlayLayers(*gv) > 0;
                },
                "the new magnet dragged with its mark",
                [&] {
                    dragged = a->magnetPositions().size();
                    escape();
                    post(kit::EventType::LeftMouseUp, {150, 115});
                }),
            Steps::until([&] { return !gv->directEditing().isMouseDown(); }, "the drag over",
                         [&] {
                             left = a->magnetPositions().size();
                             cancelled = overlayLayers(*gv);
                             // The marks a fresh highlight of the shape makes.
                             gv->directEditing().showTargetInOverlay();
                             fresh = overlayLayers(*gv);
                         }),
        },
        0.05, {std::string(fnd::CommonModes)});
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(dragged, magnets + 1);
    EXPECT_EQ(left, magnets);
    EXPECT_GT(fresh, 0u);
    EXPECT_EQ(cancelled, fresh) << "the cancelled magnet's mark is still shown";
}

// A press on the bare edge adds and then drags; a press on the resulting magnet only moves it. The
// y values read between the steps, 126, then 133, then 126 again, tell the two undo steps apart.
TEST_F(ToolStepsRealLoop, AMagnetDragIsOneMoveStepAndAnAddWithADragOneAddStep) {
    auto a = std::dynamic_pointer_cast<ZDMagneticGraphic>(addBox(canvas, 100, 100));
    ASSERT_TRUE(a);
    const std::vector<draw::Point> start = a->magnetPositions();
    modes()->switchToTool(modes()->toolWithLabel("Magnet"), true);
    undo->removeAllActions();
    // Free dragging: Command with smart guides on, none with them off.
    const unsigned free = canvas->portfolio()->smartGuidesEnabled() ? F::Command : 0u;
    Stack added, moved, undoneMove;
    double addedY = 0, movedY = 0, undoneY = 0;
    testsupport::runRealLoopSteps(app, {
        [&] {
            // The press adds the magnet at y 120, and the same gesture carries it to 126 before
            // the release.
            post(kit::EventType::LeftMouseDown, {100.5, 120}, free);
            post(kit::EventType::LeftMouseDragged, {100, 123}, free);
            post(kit::EventType::LeftMouseDragged, {100, 126}, free);
            post(kit::EventType::LeftMouseUp, {100, 126}, free);
        },
        [&] {
            added = stack(a.get());
            addedY = a->magnetLocations().back().y;
            // Presses exactly where the first gesture left the magnet, so it is grabbed and no
            // second one is added.
            post(kit::EventType::LeftMouseDown, {100, 126}, free);
            post(kit::EventType::LeftMouseDragged, {100, 129}, free);
            post(kit::EventType::LeftMouseDragged, {100, 133}, free);
            post(kit::EventType::LeftMouseUp, {100, 133}, free);
        },
        [&] {
            moved = stack(a.get());
            movedY = a->magnetLocations().back().y;
            undo->undo();
            undoneMove = stack(a.get());
            undoneY = a->magnetLocations().back().y;
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(added.magnets.size(), start.size() + 1);
    EXPECT_NEAR(addedY, 126, 0.5);
    EXPECT_EQ(added.undoName, "Add Magnet");
    EXPECT_EQ(added.depth, 1u);
    EXPECT_NEAR(movedY, 133, 0.5);
    EXPECT_EQ(moved.undoName, "Move Magnet");
    EXPECT_EQ(moved.depth, 2u);
    // Back to 126, where the move began, and not to 120, where the magnet was first put down.
    EXPECT_NEAR(undoneY, 126, 0.5);
    EXPECT_EQ(undoneMove.undoName, "Add Magnet");
    EXPECT_EQ(undoneMove.redoName, "Move Magnet");
    // Undoing the add takes the magnet away: the drag was part of its step.
    undo->undo();
    // The whole set is compared: had the first drag been a step of its own, this undo would only
    // have returned the magnet to y 120.
    EXPECT_EQ(a->magnetPositions(), start);
    EXPECT_FALSE(undo->canUndo());
}

// Makes a brush step and a move step, then brushes the moved shape with the fill it already has.
// An empty step there would show as a third entry, or as an undo that leaves the shape where it
// is.
TEST_F(ToolStepsRealLoop, ABrushingThatChangesNothingLeavesThePreviousStepAsItWas) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    auto plain = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 300, 100));
    ASSERT_TRUE(red && plain);
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    ZDTool* brush = modes()->toolWithLabel("Style Brush");
    ZDTool* selection = modes()->toolWithLabel("Selection");
    modes()->switchToTool(brush, true);
    undo->removeAllActions();
    Stack brushed, movedStep, again;
    double movedX = 0, afterUndoX = 0;
    int beeps = 0;
    testsupport::runRealLoopSteps(app, {
        [&] {
            post(kit::EventType::LeftMouseDown, {120, 120}, F::Option);  // picks up red
            post(kit::EventType::LeftMouseUp, {120, 120}, F::Option);
            // Inside the second box, which starts at x 300; with the style loaded, this plain
            // click applies it.
            post(kit::EventType::LeftMouseDown, {320, 120});
            post(kit::EventType::LeftMouseUp, {320, 120});
        },
        [&] {
            brushed = stack();
            // The switch happens at once, before the posted events are handled, so the selection
            // tool gets the whole drag, 20 units to the right.
            modes()->switchToTool(selection, false);
            post(kit::EventType::LeftMouseDown, {320, 120});
            post(kit::EventType::LeftMouseDragged, {330, 120});
            post(kit::EventType::LeftMouseDragged, {340, 120});
            post(kit::EventType::LeftMouseUp, {340, 120});
        },
        [&] {
            movedStep = stack();
            movedX = plain->frame().x();
            modes()->switchToTool(brush, true);
            // Holds the count before the brushing; the next step turns it into the difference.
            beeps = app->beepCount();
            // The moved shape is red already: the brush changes nothing.
            post(kit::EventType::LeftMouseDown, {340, 120});
            post(kit::EventType::LeftMouseUp, {340, 120});
        },
        [&] {
            again = stack();
            beeps = app->beepCount() - beeps;
            // Has to take back the move, which the position read next shows.
            undo->undo();
            afterUndoX = plain->frame().x();
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(brushed.undoName, "Brush");
    EXPECT_EQ(brushed.depth, 1u);
    EXPECT_EQ(movedStep.undoName, "Move");
    EXPECT_EQ(movedStep.depth, 2u);
    // The pointer travels from 320 to 340; the check asks only that the shape clearly moved, not
    // for an exact end.
    EXPECT_GT(movedX, 310);
    EXPECT_EQ(again.undoName, "Move");
    EXPECT_EQ(again.depth, 2u);
    EXPECT_EQ(beeps, 0);  // the style is taken; it only changes nothing
    EXPECT_EQ(plain->fillStyle()->color(), draw::Color::redColor());
    EXPECT_DOUBLE_EQ(afterUndoX, 300);
    // The undo leaves the brush step next in line and the move ready to be redone, so the order of
    // the steps is intact.
    EXPECT_EQ(undo->undoActionName(), "Brush");
    EXPECT_EQ(undo->redoActionName(), "Move");
}

}  // namespace
