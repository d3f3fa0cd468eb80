// Connections inside whole documents: written and read back with the
// portfolio, duplicated with their shapes, and canvas geometry snapshots.

#include <gtest/gtest.h>

#include <functional>

#include "DravelShapes/Connection.h"
#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "ZDModelTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"

namespace {

// A small document shared by the tests: a line from shape A to shape B with a label halfway along
// it. The portfolio owns the model, so the raw pointer is good only as long as the portfolio
// lives. The shared pointers keep the graphics alive after a test has taken them off the canvas,
// which lets it go on asking about their connections.
struct Doc {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::shared_ptr<ShapedGraphic> a = zdtest::shape("Rectangle", {0, 0, 100, 100}, "A");
    std::shared_ptr<ShapedGraphic> b = zdtest::shape("Circle", {300, 0, 100, 100}, "B");
    // The line is drawn between the centres of the two shapes, (50, 50) and (350, 50). The label
    // is connected at (200, 50), the middle of that stretch.
    std::shared_ptr<LineGraphic> line = LineGraphic::lineWithPoints({{50, 50}, {350, 50}});
    std::shared_ptr<ShapedGraphic> label = zdtest::shape("Rectangle", {0, 0, 30, 12}, "yes");
    Doc() {
        model = portfolio->addModelAtIndex(0, nullptr).get();
        model->layers()[0]->addGraphics({label, line, a, b}, nullptr);
        line->setTail(a.get(), nullptr);
        line->setHead(b.get(), nullptr);
        auto c = line->createConnectionAtPoint({200, 50}, -1);
        label->setLabelConnection(c, nullptr);
    }
};

// Compares by identity, so it works only with graphics of the same document, not with those of a
// copy read back. Members of groups count as on the canvas too, which the grouped case of the last
// test relies on.
bool onCanvas(ZDModel& m, const Graphic* g) {
    for (Graphic* each : m.allGraphics())
        if (each == g) return true;
    return false;
}

// Returns the first line met, which is the right one only because these documents hold a single
// line. Gives null when there is none, so callers assert before using it. The cast is guarded by
// the isLineGraphic test.
LineGraphic* onlyLine(ZDModel& m) {
    for (Graphic* g : m.allGraphics())
        if (g->isLineGraphic()) return static_cast<LineGraphic*>(g);
    return nullptr;
}

TEST(DocumentConnections, SurviveASaveAndAReadAndStillFollow) {
    Doc d;
    auto plist = d.portfolio->propertyListRepresentation();
    ZDPortfolio back;
    ASSERT_TRUE(back.loadPropertyListRepresentation(plist));
    ZDModel& m = *back.models()[0];
    LineGraphic* line = onlyLine(m);
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->tailGraphic());
    ASSERT_TRUE(line->headGraphic());
    // Reading makes new objects, so the shapes are recognised by their text and not by pointer.
    EXPECT_EQ(line->tailGraphic()->displayText(), "A");
    EXPECT_EQ(line->headGraphic()->displayText(), "B");
    EXPECT_EQ(line->points(), d.line->points());
    Graphic* label = nullptr;
    for (Graphic* g : m.allGraphics())
        if (g->isLineLabel()) label = g;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->labelConnectionLine(), line);
    // Equal positions alone would not prove a live connection. Moving B down must pull the line's
    // head below y 50, and the label must then sit at the line's new halfway point.
    line->headGraphic()->moveBy(0, 100, nullptr);
    EXPECT_GT(line->headPoint().y, 50);
    EXPECT_TRUE(draw::nearlyEqual(label->center(), line->getPointForPosition(0.5, 0), 1e-6));
}

// A line copied on its own has no copies of A and B to attach to. It must not hold on to the
// originals either, so both ends are null while the points stay where they were.
TEST(DocumentConnections, CopiesOfALineWithoutItsShapesComeUnattached) {
    Doc d;
    auto copy = d.line->copy();
    auto* line = static_cast<LineGraphic*>(copy.get());
    EXPECT_EQ(line->tailGraphic(), nullptr);
    EXPECT_EQ(line->headGraphic(), nullptr);
    EXPECT_EQ(line->points(), d.line->points());
}

TEST(DocumentConnections, DuplicatesOfShapesAndTheirLineConnectToEachOther) {
    Doc d;
    DuplicationContext dup(d.model);
    // The copies come back in the order asked for, so index 2 is the line's copy, and its ends
    // must lead to copies 0 and 1 and not to the original shapes.
    auto copies = dup.duplicateGraphics({d.a, d.b, d.line});
    ASSERT_EQ(copies.size(), 3u);
    auto* line = static_cast<LineGraphic*>(copies[2].get());
    EXPECT_EQ(line->tailGraphic(), copies[0].get());
    EXPECT_EQ(line->headGraphic(), copies[1].get());
}

TEST(DocumentConnections, DeletingAShapeOfTheCanvasDetachesInOneUndoStep) {
    Doc d;
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    d.b->deleteGraphicWithUndoManager(&um);
    // Undo steps are grouped by event here, so letting the loop process its pending work closes
    // the current group. The deletion and the detaching of the line's head then form one step, and
    // one undo restores both.
    loop.processPending(fnd::DefaultRunLoopMode);
    EXPECT_EQ(d.line->headGraphic(), nullptr);
    EXPECT_EQ(d.model->allGraphics().size(), 3u);
    um.undo();
    EXPECT_EQ(d.model->allGraphics().size(), 4u);
    EXPECT_EQ(d.line->headGraphic(), d.b.get());
}

TEST(DocumentConnections, AnEfficientMoveIsOneUndoStepOfTheDocument) {
    Doc d;
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    // The controller calls below are not given an undo manager, so the portfolio has to know the
    // one the finished change is recorded with.
    d.portfolio->setUndoManager(&um);
    auto points = d.line->points();
    draw::Point labelAt = d.label->center();
    auto prepared = prepareToEfficientlyMoveBaseGraphics({d.b});
    EXPECT_EQ(prepared.size(), 3u);  // the shape, its line and the line's label
    // The order matters: the change begins before the first move, while the old geometry is still
    // in place, and ends after the accumulated moves have been finished, so that one step spans
    // from the first state to the last.
    UndoableModelManipulationController::beginChangeType(0, prepared);
    d.portfolio->setIsAccumulatingGraphicChanges(true);
    // Twenty moves of (5, 5) add up to (100, 100), taking B from (300, 0) to (400, 100). They pass
    // no undo manager, so they record nothing themselves and the stack holds one step, not twenty.
    for (int i = 0; i < 20; ++i) d.b->moveBy(5, 5, nullptr);
    d.portfolio->setIsAccumulatingGraphicChanges(false);
    finishEfficientMoveOfModifiableGraphics(prepared, nullptr);
    UndoableModelManipulationController::endChangeWithAppropriateUndoManager(prepared);
    loop.processPending(fnd::DefaultRunLoopMode);
    EXPECT_EQ(d.b->geometricBounds(), (draw::Rect{400, 100, 100, 100}));
    EXPECT_NE(d.label->center(), labelAt);
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(d.b->geometricBounds(), (draw::Rect{300, 0, 100, 100}));
    EXPECT_EQ(d.line->points(), points);
    EXPECT_TRUE(draw::nearlyEqual(d.label->center(), labelAt, 1e-9));
    um.redo();
    EXPECT_EQ(d.b->geometricBounds(), (draw::Rect{400, 100, 100, 100}));
    // The undo manager was declared after the document and is destroyed before it, so the
    // portfolio must let go of the pointer first.
    d.portfolio->setUndoManager(nullptr);
}

TEST(DocumentConnections, GroupingOnALayerKeepsConnectionsAndUndoes) {
    Doc d;
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    ZDLayer* layer = d.model->layers()[0].get();
    // The shapes are passed back to front on purpose: the group must take its order from the
    // layer, A before B, and not from the list it was given.
    auto group = Group::groupGraphics({d.b, d.a}, &um);
    ASSERT_TRUE(group);
    // The loop is run after each of the three operations so that grouping, moving and ungrouping
    // become separate undo steps. Without this they could merge, and the undos counted one by one
    // below would not match.
    loop.processPending(fnd::DefaultRunLoopMode);
    EXPECT_EQ(layer->graphicCount(), 3u);  // label, line, group
    EXPECT_EQ(layer->indexOfGraphic(group.get()), 2);  // where the frontmost of them was
    EXPECT_EQ(group->graphics()[0].get(), d.a.get());  // front to back as on the layer
    EXPECT_EQ(d.line->headGraphic(), d.b.get());
    group->moveBy(0, 50, &um);
    // The line is outside the group, yet its tail follows A when the group moves: from y 50 down
    // by 50 to 100.
    EXPECT_NEAR(d.line->tailPoint().y, 100, 1e-9);
    loop.processPending(fnd::DefaultRunLoopMode);
    auto members = group->ungroupWithUndoManager(&um);
    loop.processPending(fnd::DefaultRunLoopMode);
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(layer->graphicCount(), 4u);
    EXPECT_EQ(d.a->layer(), layer);
    um.undo();  // ungroup
    EXPECT_EQ(layer->graphicCount(), 3u);
    EXPECT_EQ(d.a->group(), group.get());
    um.undo();  // move
    um.undo();  // group
    EXPECT_EQ(layer->graphicCount(), 4u);
    EXPECT_EQ(d.a->layer(), layer);
    EXPECT_EQ(d.a->geometricBounds(), (draw::Rect{0, 0, 100, 100}));
    EXPECT_NEAR(d.line->tailPoint().y, 50, 1e-9);
    // One graphic is not enough to make a group, and the result is null.
    EXPECT_FALSE(Group::groupGraphics({d.a}, &um));
}

TEST(DocumentConnections, SnapshotsPutTheGeometryBackUndoably) {
    Doc d;
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    // The two snapshots are values taken before and after the change, so they stay as they were
    // while the canvas moves on. The changes between them are made without an undo manager and
    // leave nothing on the stack.
    fnd::Value before = snapshotForUndoIncludeLayoutInfo(*d.model, true);
    auto points = d.line->points();
    // A layout moves everything without undo...
    d.a->moveBy(0, 200, nullptr);
    d.b->setBounds({500, 500, 50, 50}, nullptr);
    fnd::Value after = snapshotForUndoIncludeLayoutInfo(*d.model, true);
    // ...and its snapshot pair makes it one undoable step.
    applySnapshotPropertyList(*d.model, before, nullptr);
    EXPECT_EQ(d.a->geometricBounds(), (draw::Rect{0, 0, 100, 100}));
    EXPECT_EQ(d.line->points(), points);
    // The canvas was first put back to the earlier snapshot without undo. Applying the later one
    // with the manager therefore records the whole layout as a single step, whose undo leads to
    // the starting geometry and whose redo leads to the new one.
    applySnapshotPropertyList(*d.model, after, &um);
    loop.processPending(fnd::DefaultRunLoopMode);
    EXPECT_EQ(d.b->geometricBounds(), (draw::Rect{500, 500, 50, 50}));
    um.undo();
    EXPECT_EQ(d.b->geometricBounds(), (draw::Rect{300, 0, 100, 100}));
    EXPECT_EQ(d.line->points(), points);
    um.redo();
    EXPECT_EQ(d.a->geometricBounds(), (draw::Rect{0, 200, 100, 100}));
}

// Every way of taking a shape off the canvas detaches the line ends on it in
// the same undo step; one undo gives them back, and the saved document keeps
// the line with the point it was left at.
TEST(DocumentConnections, RemovingAShapeByAnyPathDetachesItsLinesUndoably) {
    // One way of removing shape A, with the name shown in the trace when a case fails. Each case
    // runs on a fresh document, so no removal sees the effects of another.
    struct Path {
        const char* name;
        std::function<void(Doc&, fnd::UndoManager*)> remove;
    };
    const Path paths[] = {
        {"model removeGraphics", [](Doc& d, fnd::UndoManager* um) { d.model->removeGraphics({d.a.get()}, um); }},
        {"layer removeGraphic", [](Doc& d, fnd::UndoManager* um) { d.model->layers()[0]->removeGraphic(*d.a, um); }},
        {"layer removeGraphics", [](Doc& d, fnd::UndoManager* um) { d.model->layers()[0]->removeGraphics({d.a.get()}, um); }},
        {"removing its layer", [](Doc& d, fnd::UndoManager* um) {
             // A is moved to a layer of its own first, so that removing the layer removes A and
             // nothing else. Both preparing calls pass no undo manager, which leaves the removal
             // as the only thing to undo.
             auto layer = d.model->addLayerAtCombinedIndex(1, nullptr);
             d.model->moveGraphicsToLayer({d.a.get()}, layer.get(), nullptr);
             // A failing ASSERT returns from this lambda only, not from the test; the checks after
             // it would still run.
             ASSERT_EQ(d.line->tailGraphic(), d.a.get());  // a move keeps the connection
             d.model->removeLayer(layer.get(), um);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        Doc d;
        fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
        fnd::NotificationCenter center;
        fnd::UndoManager um{&loop, &center};
        // Taken before the removal, as the point where the loosened end has to stay, both in the
        // live document and after a save.
        draw::Point tail = d.line->tailPoint();
        path.remove(d, &um);
        loop.processPending(fnd::DefaultRunLoopMode);
        EXPECT_FALSE(onCanvas(*d.model, d.a.get()));
        EXPECT_EQ(d.line->tailGraphic(), nullptr);
        // The connection is checked from the shape's side as well, since a line left in its list
        // would still be treated as attached. The head on B must be untouched.
        EXPECT_TRUE(d.a->connectedGraphics().empty());
        EXPECT_TRUE(draw::nearlyEqual(d.line->tailPoint(), tail, 1e-9));
        EXPECT_EQ(d.line->headGraphic(), d.b.get());

        // Saved and read back: the line is there, loose at the same point.
        ZDPortfolio back;
        ASSERT_TRUE(back.loadPropertyListRepresentation(d.portfolio->propertyListRepresentation()));
        LineGraphic* line = onlyLine(*back.models()[0]);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->tailGraphic(), nullptr);
        ASSERT_TRUE(line->headGraphic());
        EXPECT_EQ(line->headGraphic()->displayText(), "B");
        EXPECT_TRUE(draw::nearlyEqual(line->tailPoint(), tail, 1e-6));

        // One undo: the shape is back and the line follows it again.
        um.undo();
        EXPECT_TRUE(onCanvas(*d.model, d.a.get()));
        EXPECT_EQ(d.line->tailGraphic(), d.a.get());
        // Moving A down by 100 shows that undo restored a working connection and not just the
        // pointer. The moves record no undo, so the redo below is still available, and A is put
        // back first so that redo starts from the state the undo left.
        d.a->moveBy(0, 100, nullptr);
        EXPECT_GT(d.line->tailPoint().y, 100);
        d.a->moveBy(0, -100, nullptr);
        um.redo();
        EXPECT_EQ(d.line->tailGraphic(), nullptr);
        EXPECT_FALSE(onCanvas(*d.model, d.a.get()));
    }
}

// Graphics removed together keep the connections among them; graphics left
// behind that were attached to them let go (the removed line keeps its own
// end on the shape that stays, for undo). A line's label leaves with it.
TEST(DocumentConnections, ShapesRemovedWithTheirLineKeepTheirConnections) {
    Doc d;
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    // The label is not in the list, yet it must leave with its line and stay attached to it while
    // both are off the canvas.
    d.model->removeGraphics({d.a.get(), d.line.get()}, &um);
    EXPECT_EQ(d.line->tailGraphic(), d.a.get());
    EXPECT_FALSE(onCanvas(*d.model, d.label.get()));
    EXPECT_EQ(d.label->labelConnectionLine(), d.line.get());
    um.undo();
    EXPECT_EQ(d.line->headGraphic(), d.b.get());
    EXPECT_TRUE(onCanvas(*d.model, d.label.get()));
    EXPECT_EQ(d.label->labelConnectionLine(), d.line.get());
}

// Removing a line, alone or inside a group, takes its labels off the canvas
// in the same undo step; undo brings both back, the label attached.
TEST(DocumentConnections, ALineRemovedTakesItsLabelsAlongInOneStep) {
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a group" : "alone");
        Doc d;
        fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
        fnd::NotificationCenter center;
        fnd::UndoManager um{&loop, &center};
        Graphic* removed = d.line.get();
        if (grouped) {
            // Grouped without undo, so the undo below brings back the group with the line in it
            // and does not take the grouping apart. The label stays outside the group and must
            // still leave when the group is removed.
            auto group = Group::groupGraphics({d.line, d.b}, nullptr);
            ASSERT_TRUE(group);
            removed = group.get();
        }
        // The loop is not run in this test, so the step is bracketed by hand; the line and its
        // label must go and return within it.
        um.beginUndoGrouping();
        d.model->removeGraphics({removed}, &um);
        um.endUndoGrouping();
        EXPECT_FALSE(onCanvas(*d.model, d.line.get()));
        EXPECT_FALSE(onCanvas(*d.model, d.label.get()));
        EXPECT_TRUE(onCanvas(*d.model, d.a.get()));
        um.undo();
        EXPECT_TRUE(onCanvas(*d.model, d.line.get()));
        EXPECT_TRUE(onCanvas(*d.model, d.label.get()));
        EXPECT_EQ(d.label->labelConnectionLine(), d.line.get());
        um.redo();
        EXPECT_FALSE(onCanvas(*d.model, d.label.get()));
    }
}

}  // namespace
