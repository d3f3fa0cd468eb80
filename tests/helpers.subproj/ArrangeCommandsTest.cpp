// Group, ungroup, lock, unlock and the stacking order: the model after each
// command, one named step, and no step for a command that changed nothing.
#include "CanvasCommandsTestSupport.h"
#include "tests/canvas/ViewBitmapSupport.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDToolManager.h"

using namespace helperstest;

namespace {

using ArrangeCommandsTest = CanvasCommandsTest;

TEST_F(ArrangeCommandsTest, GroupSelectsTheGroupAndUngroupItsMembers) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
    select({a, b});
    settle();
    perform("group:");
    ASSERT_EQ(selection()->count(), 1u);
    auto group = std::dynamic_pointer_cast<Group>(selection()->selectedGraphics().front());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->graphics().size(), 2u);
    EXPECT_EQ(um->undoActionName(), "Group");
    // The group stands in for its two members in the canvas list, so three graphics become the
    // group and c.
    EXPECT_EQ(canvas->graphics().size(), 2u);

    // Ungrouping a group and a plain shape: the members alone are selected.
    select({group, c});
    perform("ungroup:");
    EXPECT_EQ(um->undoActionName(), "Ungroup");
    // c was selected too but had nothing to ungroup, so it drops out of the selection and only the
    // freed members remain.
    EXPECT_EQ(selection()->count(), 2u);
    EXPECT_TRUE(selection()->graphicIsSelected(a.get()));
    EXPECT_TRUE(selection()->graphicIsSelected(b.get()));
    EXPECT_EQ(canvas->graphics().size(), 3u);
    // The steps are taken back one at a time: the first undo restores the group, giving two
    // graphics, and the second dissolves it again, giving three.
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), 2u);
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), 3u);
}

TEST_F(ArrangeCommandsTest, ACommandThatChangesNothingRecordsNoStepAndKeepsTheLastName) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    select({a, b});
    settle();
    perform("lock:");
    ASSERT_EQ(um->undoActionName(), "Lock");
    // By now both boxes are locked, neither is a group, and they already have the same size. Each
    // action is sent without validation, so the commands themselves must hold back from adding a
    // step or renaming the last one.
    for (const char* action : {"ungroup:", "lock:", "bringForward:", "makeSameSize:", "unionShapes:"}) {
        SCOPED_TRACE(action);
        perform(action);
        EXPECT_EQ(um->undoStackDepth(), 1u);
        EXPECT_EQ(um->undoActionName(), "Lock");
    }
}

TEST_F(ArrangeCommandsTest, AFailedGroupBeepsAndLeavesNoStep) {
    openCanvas();
    auto a = box(0, 0);
    select({a});
    settle();
    int beeps = app->beepCount();
    perform("group:");
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(um->undoStackDepth(), 0u);
    // The failing path has to close the undo group it may have opened. One left open would take in
    // the steps of the commands that follow.
    EXPECT_EQ(um->groupingLevel(), 0);
}

TEST_F(ArrangeCommandsTest, LockAndUnlockTheSelectionAndTheTarget) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    select({a, b});
    // A knob is selected beforehand so that the check after locking has something to find cleared.
    selection()->setSelectedKnob({1, 0});
    perform("lock:");
    EXPECT_TRUE(a->isLocked());
    EXPECT_TRUE(b->isLocked());
    EXPECT_TRUE(selection()->selectedKnobs().empty());
    // With the whole selection locked the two commands swap: lock is refused and unlock is
    // offered.
    EXPECT_EQ(validate("lock:"), 0u);
    EXPECT_EQ(validate("unlock:"), 1u);
    perform("unlock:");
    EXPECT_EQ(um->undoActionName(), "Unlock");
    EXPECT_FALSE(a->isLocked());

    // The target commands act on the graphic of the context menu, not on the selection. Both boxes
    // are still selected, yet only b may become locked.
    gv->setContextMenuGraphic(b);
    perform("lockTarget:");
    EXPECT_TRUE(b->isLocked());
    EXPECT_FALSE(a->isLocked());
    um->undo();
    EXPECT_FALSE(b->isLocked());

    // The toolbar's combined button: tag 1 unlocks, any other tag locks.
    perform("smartLock:", 0);
    EXPECT_TRUE(a->isLocked());
    perform("smartUnlock:", 1);
    EXPECT_FALSE(a->isLocked());
}

// Names of the layer's graphics front to back.
std::string order(const ZDLayer& layer, const std::vector<std::pair<std::shared_ptr<Graphic>, char>>& names) {
    // Turns the stacking into a string that can be compared at once. Graphics are matched by
    // identity, and one without a letter in the list is skipped.
    std::string out;
    for (const auto& g : layer.graphics())
        for (const auto& [graphic, name] : names)
            if (graphic == g) out += name;
    return out;
}

TEST_F(ArrangeCommandsTest, OrderCommandsMoveWithinTheLayer) {
    struct Case {
        const char* action;
        std::vector<int> selected;  // indices into a..e
        const char* expected;       // front to back
        // Null marks a case in which nothing moves. It then also stands for a refused validation
        // and an empty undo stack.
        const char* undo;
    };
    // Added a first, so the layer reads e d c b a front to back.
    const Case cases[] = {
        {"bringToFront:", {2, 0}, "caedb", "Bring To Front"},
        {"sendToBack:", {3, 1}, "ecadb", "Send To Back"},
        {"bringForward:", {1}, "edbca", "Bring Forward"},
        {"bringForward:", {4}, "edcba", nullptr},  // already front-most
        {"sendBackward:", {3}, "ecdba", "Send Backward"},
        {"sendBackward:", {0}, "edcba", nullptr},  // already back-most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.expected);
        TearDown();
        SetUp();
        openCanvas();
        std::vector<std::shared_ptr<Graphic>> g;
        for (int i = 0; i < 5; ++i) g.push_back(box(i * 60.0, 0));
        std::vector<std::pair<std::shared_ptr<Graphic>, char>> names;
        for (int i = 0; i < 5; ++i) names.emplace_back(g[std::size_t(i)], char('a' + i));
        ZDLayer* layer = g[0]->layer();
        // The cases below rest on this starting order. Should a new box no longer go in front of
        // the older ones, the test stops here and not in a confusing later failure.
        ASSERT_EQ(order(*layer, names), "edcba");
        std::vector<std::shared_ptr<Graphic>> sel;
        for (int i : c.selected) sel.push_back(g[std::size_t(i)]);
        select(sel);
        settle();
        EXPECT_EQ(validate(c.action), c.undo ? 1u : 0u);
        perform(c.action);
        EXPECT_EQ(order(*layer, names), c.expected);
        EXPECT_EQ(um->undoStackDepth(), c.undo ? 1u : 0u);
        // Without a step there is neither a name to compare nor anything to undo.
        if (!c.undo) continue;
        EXPECT_EQ(um->undoActionName(), c.undo);
        um->undo();
        EXPECT_EQ(order(*layer, names), "edcba");
    }
}

TEST_F(ArrangeCommandsTest, ALockedGraphicIsNeverReordered) {
    openCanvas();
    auto a = box(0, 0), b = box(60, 0), c = box(120, 0);
    a->setIsLocked(true, nullptr);
    select({a});
    EXPECT_EQ(validate("bringToFront:"), 0u);
    perform("bringToFront:");
    // The list runs front to back and a was added first, so a is at its end. It must still be
    // there although the command was sent despite the refused validation.
    EXPECT_EQ(canvas->graphics().back(), a);
}

}  // namespace

#include "DravelShapes/Subgraph.h"

namespace {

TEST_F(ArrangeCommandsTest, SubgraphsAreMadeCollapsedAndExpandedAsNamedSteps) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(300, 300);
    select({a, b});
    settle();
    // Two plain boxes are selected, so there is no subgraph to collapse yet. The same question is
    // answered with 1 once the group exists.
    EXPECT_EQ(validate("collapseSubgraph:"), 0u);
    perform("groupAsSubgraph:");
    ASSERT_EQ(selection()->count(), 1u);
    auto sub = std::dynamic_pointer_cast<Subgraph>(selection()->selectedGraphics().front());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->graphics().size(), 3u);  // the two and their background
    ASSERT_TRUE(sub->backgroundGraphic());
    EXPECT_EQ(gv->editingGraphic(), sub->backgroundGraphic());  // the label is typed at once
    // The new subgraph is left with its label being edited. The editing is ended first and any
    // undo group still open is closed after it, so that the name read next is that of the finished
    // step.
    gv->endEditing();
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(um->undoActionName(), "Group as Subgraph");
    EXPECT_EQ(validate("collapseSubgraph:"), 1u);
    perform("collapseSubgraph:");
    EXPECT_TRUE(sub->isCollapsed());
    EXPECT_EQ(um->undoActionName(), "Collapse");
    // The depth is compared with itself and not with a fixed number, so the test does not depend
    // on how many steps came before.
    const std::size_t steps = um->undoStackDepth();
    perform("collapseSubgraph:");  // nothing left to collapse
    EXPECT_EQ(um->undoStackDepth(), steps);
    perform("expandSubgraph:");
    EXPECT_FALSE(sub->isCollapsed());
    EXPECT_EQ(um->undoActionName(), "Expand");
}

// A subgraph drawn without a background has no box to collapse into: the
// command is offered, changes nothing, names no step and beeps.
TEST_F(ArrangeCommandsTest, CollapsingASubgraphWithoutABackgroundBeeps) {
    openCanvas();
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 0, 40, 40});
    auto sub = std::make_shared<Subgraph>();
    // Members are set directly on the subgraph and not through the grouping command, which would
    // have added a background.
    sub->setGraphics({a, b}, nullptr);
    canvas->addGraphic(sub, nullptr);
    ASSERT_FALSE(sub->backgroundGraphic());
    const draw::Rect frame = sub->frame();
    select({sub});
    settle();
    EXPECT_EQ(validate("collapseSubgraph:"), 1u);
    const int beeps = app->beepCount();
    perform("collapseSubgraph:");
    EXPECT_FALSE(sub->isCollapsed());
    EXPECT_EQ(sub->frame(), frame);
    // settle() emptied the undo stack just before the command, so anything to undo here could only
    // have come from the failed collapse.
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(app->beepCount(), beeps + 1);
    // With an expanded subgraph that has one beside it, that one collapses, silently.
    auto c = box(300, 0), d = box(400, 0);
    select({c, d});
    perform("groupAsSubgraph:");
    gv->endEditing();
    um->endAutomaticGroupIfOpen();
    auto framed = std::dynamic_pointer_cast<Subgraph>(selection()->selectedGraphics().front());
    ASSERT_TRUE(framed && framed->backgroundGraphic());
    select({sub, framed});
    perform("collapseSubgraph:");
    EXPECT_TRUE(framed->isCollapsed());
    EXPECT_EQ(um->undoActionName(), "Collapse");
    // Still the one beep from before: the command beeps only when no selected subgraph could
    // collapse, and here one of the two did.
    EXPECT_EQ(app->beepCount(), beeps + 1);
}

// Undoing the grouping gives back every member exactly where and as large as
// it was, and redoing it makes the same subgraph again.
TEST_F(ArrangeCommandsTest, UndoingGroupAsSubgraphGivesBackEveryMembersFrame) {
    openCanvas();
    auto a = box(20, 30, 80, 50);
    auto b = oval(160, 40, 30, 30);
    auto c = box(300, 300, 20, 20);
    const std::vector<std::shared_ptr<Graphic>> all{a, b, c};
    // The frames are noted before grouping, and that of c too, which is never grouped and so must
    // not move at all.
    std::vector<draw::Rect> before;
    for (const auto& g : all) before.push_back(g->frame());
    select({a, b});
    settle();
    perform("groupAsSubgraph:");
    gv->endEditing();
    um->endAutomaticGroupIfOpen();
    ASSERT_EQ(um->undoActionName(), "Group as Subgraph");
    auto sub = std::dynamic_pointer_cast<Subgraph>(selection()->selectedGraphics().front());
    ASSERT_TRUE(sub);
    ASSERT_TRUE(sub->backgroundGraphic());
    const draw::Rect grouped = sub->frame();
    const auto members = sub->graphics();
    // Two rounds, because the first redo has to record enough for the next undo to work just as
    // exactly.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        um->undo();
        EXPECT_EQ(canvas->graphics().size(), 3u);
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(all[i]->frame(), before[i]);
            // The frame alone would not show a member that still belongs to the subgraph. Undoing
            // must also hand it back to the layer. The cast makes both pointers of one type for
            // the comparison.
            EXPECT_EQ(all[i]->owner(), static_cast<GraphicOwner*>(a->layer()));
        }
        EXPECT_EQ(canvas->graphics().size(), 3u);
        um->redo();
        // The members are compared as shared pointers, so redo has to bring back the same objects
        // in the same order, background included, and not equal copies.
        EXPECT_EQ(sub->graphics(), members);
        EXPECT_EQ(sub->frame(), grouped);
        EXPECT_EQ(a->frame(), before[0]);
        EXPECT_EQ(b->frame(), before[1]);
    }
}

// Artboards draw above every ordinary layer while clicks reach the graphics
// in front of them: the board is a frame, and what it was made under stays
// in sight.
TEST_F(ArrangeCommandsTest, AnArtboardMadeUnderTheSelectionLeavesItInSight) {
    openCanvas();
    auto a = box(100, 100, 60, 40);
    a->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    select({a});
    perform("makeArtboardForSelectedGraphics:");
    auto board = selection()->selectedGraphics().front();
    ASSERT_TRUE(board->layer()->isArtboardLayer());
    EXPECT_TRUE(board->strokeStyle() && board->strokeStyle()->draws()) << "the board shows its outline";
    auto image = canvastest::drawView(*gv, {0, 0, 300, 300});
    // The point is the centre of the red box: 100 + 60 / 2 = 130 and 100 + 40 / 2 = 120.
    const draw::Rgba8 inside = image->pixelAt(130, 120);
    EXPECT_GT(inside.r, 200);
    // Red alone proves little, since a white board on top has full red as well. Low green is what
    // tells the box from white; the limits leave room for small colour shifts.
    EXPECT_LT(inside.g, 60) << "the board hides the shape it was made under";
    EXPECT_EQ(gv->graphicUnderPoint({130, 120}, 0).get(), a.get()) << "the shape seen is the shape clicked";
}

TEST_F(ArrangeCommandsTest, AnArtboardGoesBehindTheBoardsAndCoversTheSelection) {
    openCanvas();
    auto a = box(10, 20, 50, 40), b = box(200, 100, 30, 30);
    select({a});
    perform("makeArtboardForSelectedGraphics:");
    auto first = selection()->selectedGraphics().front();
    ASSERT_TRUE(first->layer()->isArtboardLayer());
    // The canvas had no artboard layer: a new one, named as one, just after the active layer.
    EXPECT_EQ(first->layer()->name(), "Artboard Layer 1");
    // The place is given relative to the active layer, so the check holds wherever that layer
    // stands in the canvas.
    EXPECT_EQ(canvas->indexOfLayer(first->layer()), canvas->indexOfLayer(a->layer()) + 1);
    select({a, b});
    perform("makeArtboardForSelectedGraphics:");
    ASSERT_EQ(selection()->count(), 1u);
    auto board = selection()->selectedGraphics().front();
    // The second board goes into the artboard layer that the first one made; no further layer is
    // added for it.
    EXPECT_EQ(board->layer(), first->layer());
    EXPECT_EQ(board->layer()->graphics().back(), board);  // behind the first board
    draw::Rect extent = ZDModel::integralDrawingBoundsForGraphics({a, b});
    EXPECT_EQ(board->geometricBounds(), extent);
    EXPECT_EQ(um->undoActionName(), "New Artboard Under Selection");
    um->undo();
    // Only the second board is taken back. The layer and the first board belong to an earlier step
    // and stay.
    EXPECT_EQ(first->layer()->graphics().size(), 1u);
}

}  // namespace

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/TextArea.h"

namespace {

using DiagramCommandsTest = ArrangeCommandsTest;

TEST_F(DiagramCommandsTest, NewGraphicsGoBesideTheSelectionAtTheCanvasGaps) {
    struct Case {
        const char* action;
        draw::Point origin;  // of the copy of the 50 x 40 box at (100, 100)
    };
    // All four are 18 away from the box: right 100 + 50 + 18 = 168, left 100 - 50 - 18 = 32, below
    // 100 + 40 + 18 = 158, above 100 - 40 - 18 = 42. The other coordinate stays at 100.
    const Case cases[] = {{"newGraphicRight:", {168, 100}}, {"newGraphicLeft:", {32, 100}},
                          {"newGraphicBelow:", {100, 158}}, {"newGraphicAbove:", {100, 42}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TearDown();
        SetUp();
        openCanvas();
        auto a = box(100, 100);
        a->setNotesString("a note", nullptr);
        a->textArea()->setTextContents("label", nullptr);
        select({a});
        settle();
        perform(c.action);
        ASSERT_EQ(canvas->graphics().size(), 2u);
        auto copy = selection()->selectedGraphics().front();
        EXPECT_NE(copy, a);
        EXPECT_EQ(origin(copy), c.origin);
        // The original was given a note above, so this shows that the new graphic does not carry
        // it over.
        EXPECT_FALSE(copy->notes().has_value());
        EXPECT_EQ(gv->editingGraphic(), copy.get());  // ready for typing
        gv->endEditing();
        um->endAutomaticGroupIfOpen();
        EXPECT_EQ(um->undoActionName(), "New Graphic");
    }
}

TEST_F(DiagramCommandsTest, SeveralCopiesAreSelectedAndConnectedOnesGetALine) {
    openCanvas();
    auto a = box(0, 0), b = box(0, 200), c = box(0, 400);
    select({a, b, c});
    perform("newConnectedGraphicRight:");
    EXPECT_EQ(selection()->count(), 3u);
    // Typing starts at once only for a single new graphic. With three there is no one text to
    // open.
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    int lines = 0;
    for (const auto& g : canvas->graphics())
        if (auto* line = dynamic_cast<LineGraphic*>(g.get())) {
            ++lines;
            EXPECT_TRUE(line->tailGraphic() == a.get() || line->tailGraphic() == b.get() || line->tailGraphic() == c.get());
            // After the command the selection holds the three new graphics, so a selected head
            // means that the line runs from an original to a copy.
            EXPECT_TRUE(line->headGraphic() && selection()->graphicIsSelected(line->headGraphic()));
        }
    EXPECT_EQ(lines, 3);
    // A line alone is copied too; nothing copyable beeps.
    int beeps = app->beepCount();
    select({});
    perform("newGraphicLeft:");
    EXPECT_EQ(app->beepCount(), beeps + 1);
}

// A graphic with no outgoing line of its own is connected in the line tool's
// current style; once it has one, its newest outgoing line is followed.
TEST_F(DiagramCommandsTest, NewConnectingLinesTakeTheLineToolsStyle) {
    openCanvas();
    auto* tool = ZDToolManager::sharedToolManager().firstToolOfClass<ZDLineTool>();
    ASSERT_TRUE(tool && tool->prototype());
    std::shared_ptr<Graphic> proto = tool->prototype();
    // The tool comes from the shared manager and outlives this test. Its stroke is kept here and
    // put back at the end, so that tests run later do not draw green lines.
    auto saved = proto->strokeStyle();
    const draw::Color green = draw::Color::greenColor();
    proto->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithColor(green), nullptr);
    struct Case {
        const char* action;
        bool newIsTail;  // the new graphic is the line's tail (a parent)
    } cases[] = {{"newConnectedGraphicRight:", false}, {"addChild:", false}, {"addParent:", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // A new box for each case, so that it has no outgoing line whose style could be taken in
        // place of the tool's.
        auto a = box(0, 400);
        select({a});
        perform(c.action);
        gv->endEditing();
        auto added = selection()->selectedGraphics().front();
        ASSERT_NE(added, a);
        LineGraphic* made = nullptr;
        for (Graphic* l : added->connectedLinelikeGraphics())
            if (auto* line = dynamic_cast<LineGraphic*>(l)) made = line;
        ASSERT_TRUE(made);
        // For a child the line leaves the original; for a parent it leaves the new graphic, so the
        // ends change places.
        EXPECT_EQ(made->tailGraphic(), c.newIsTail ? added.get() : a.get());
        ASSERT_TRUE(made->strokeStyle());
        EXPECT_TRUE(made->strokeStyle()->color().isSimilarTo(green));
    }
    // The tail's own outgoing line wins over the tool.
    auto a = box(0, 600);
    select({a});
    perform("newConnectedGraphicRight:");
    gv->endEditing();
    Graphic* first = nullptr;
    for (Graphic* l : a->connectedLinelikeGraphics()) first = l;
    ASSERT_TRUE(first);
    const draw::Color red = draw::Color::redColor();
    // The line just made is green like the tool's. Painting it red while the tool stays green
    // means that a red line next can only have come from this one.
    first->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithColor(red), nullptr);
    select({a});
    perform("newConnectedGraphicBelow:");
    gv->endEditing();
    auto added = selection()->selectedGraphics().front();
    LineGraphic* made = nullptr;
    for (Graphic* l : added->connectedLinelikeGraphics())
        if (auto* line = dynamic_cast<LineGraphic*>(l)) made = line;
    ASSERT_TRUE(made && made->strokeStyle());
    EXPECT_TRUE(made->strokeStyle()->color().isSimilarTo(red));
    proto->setStrokeStyle(saved, nullptr);
}

TEST_F(DiagramCommandsTest, ChildrenSiblingsAndParentsFollowTheHierarchy) {
    openCanvas();
    // The layout is read, changed in two fields and set again as a whole, which leaves its other
    // settings as they were.
    LayoutInfo info = canvas->layoutInfo();
    info.layoutType = 1;
    info.hierarchicalOrientation = 1;  // top to bottom
    canvas->setLayoutInfo(info, nullptr);
    auto root = box(100, 0);
    select({root});
    perform("addChild:");
    auto child = selection()->selectedGraphics().front();
    // The root is 40 high and starts at 0, so with the gap of 18 the child starts at 58.
    EXPECT_DOUBLE_EQ(child->frame().minY(), 58);  // below, the column gap apart
    EXPECT_EQ(um->undoActionName(), "Add Child");
    perform("addSibling:");
    auto sibling = selection()->selectedGraphics().front();
    EXPECT_DOUBLE_EQ(sibling->frame().minX(), child->frame().maxX() + canvas->spaceBetweenObjectsInRow());
    // The sibling has the child's parent link.
    bool linked = false;
    for (Graphic* l : sibling->connectedLinelikeGraphics())
        if (auto* line = dynamic_cast<LineGraphic*>(l)) linked = linked || line->tailGraphic() == root.get();
    EXPECT_TRUE(linked);
    // A parent of the root (which has none) goes to the other side: above.
    select({root});
    perform("addParent:");
    auto parent = selection()->selectedGraphics().front();
    // The root's top is at 0, so the parent has to lie wholly above it, at negative coordinates.
    EXPECT_LT(parent->frame().maxY(), root->frame().minY());
}

}  // namespace

namespace {

using DeleteCommandsTest = ArrangeCommandsTest;

TEST_F(DeleteCommandsTest, DeleteLeavesLockedGraphicsAndSelectAllSkipsLockedLayers) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), locked = box(200, 0);
    locked->setIsLocked(true, nullptr);
    select({a, locked});
    settle();
    perform("delete:");
    // The test's own pointer keeps the deleted graphic alive, so it can still be asked for its
    // model, which is null until the undo puts it back.
    EXPECT_EQ(a->model(), nullptr);
    EXPECT_EQ(locked->model(), canvas);
    EXPECT_EQ(um->undoActionName(), "Delete");
    select({locked});
    perform("delete:");  // only locked ones: nothing, no step
    // Still the one step of the first delete. The undo below relies on this: a step added here
    // would be undone in place of the one that removed a.
    EXPECT_EQ(um->undoStackDepth(), 1u);
    int beeps = app->beepCount();
    select({});
    perform("delete:");
    EXPECT_EQ(app->beepCount(), beeps + 1);
    um->undo();
    EXPECT_EQ(a->model(), canvas);

    // Despite its name this layer is locked, not hidden. The box is added before the lock is set.
    ZDLayer* hidden = canvas->addLayerAtCombinedIndex(0, nullptr).get();
    auto onLocked = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 300, 10, 10});
    hidden->addGraphic(onLocked, nullptr);
    hidden->setIsLocked(true, nullptr);
    perform("selectAll:");
    // The three are a, b and the box that is locked itself. A lock on a graphic does not keep it
    // from being selected by this command; a lock on its layer does.
    EXPECT_EQ(selection()->count(), 3u);
    EXPECT_FALSE(selection()->graphicIsSelected(onLocked.get()));
}

}  // namespace
