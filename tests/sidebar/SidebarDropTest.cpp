// Dragging sidebar rows: canvases and layers reordered, a layer shared onto
// another canvas, graphics moved to another layer or place or into a group,
// each drop one undo step; a graphic style styles the row it lands on;
// payloads naming what no longer exists, or that do
// not parse, are refused with a beep.
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/Log.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "tests/sidebar/SidebarHost.h"
#include "kit/DraggingSession.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

using canvashost::addBox;

namespace {

// Canvas a holds layers l1 and l2, and the boxes sit on l1. The tests aim real drops at rows by
// position, so a row must be expanded and laid out before it can be a target, and the undo stack
// starts empty so that canUndo() can tell one step from several.
class SidebarDropTest : public sidebarhost::SidebarHostTest {
protected:
    void SetUp() override {
        // The base SetUp sets only the clock and the application. The window, the sidebar, o and
        // cc exist once open(3) has run, so nothing that touches them may come earlier.
        SidebarHostTest::SetUp();
        open(3);
        window()->display();
        a = canvasAt(0);
        // Combined index 1 puts the new layer behind the canvas's first one, so l1 is at 0 and l2
        // at 1 in the lines below.
        a->addLayerAtCombinedIndex(1, nullptr);
        l1 = a->combinedLayers()[0].get();
        l2 = a->combinedLayers()[1].get();
        for (int i = 0; i < 3; ++i) boxes.push_back(addBox(a, 10 + 60 * i, 10));
        // addGraphic puts each on the active layer at its front: g3, g2, g1.
        undo->removeAllActions();
        // The sidebar reloads in run loop passes, so the new layer and boxes need these before l1
        // is expanded and its graphics get rows.
        turn();
        o->expandItem(l1);
        window()->display();
    }
    // Hides the base class's turn(int). Work queued by one pass gets a later pass to run in, up to
    // three.
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
    // Gives a window point on the item's row, centred across it and fraction of the way down. With
    // a row at y 40 and 20 high, 0.1 gives y 42, which the drops below take as above the row, 0.5
    // gives y 50, on it, and 0.9 gives y 58, below it. The item must have a row at the time of the
    // call, because the rectangle comes from the current layout.
    draw::Point at(kit::OutlineItem item, double fraction) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(item));
        return o->convertPointToView({r.midX(), r.origin.y + r.size.height * fraction}, nullptr);
    }
    // Carries the items through a pasteboard of their own, so no payload is left over from an
    // earlier drop. The mask allows every operation, which leaves the choice between move, copy
    // and refusal to the sidebar, and that choice is returned. The turn lets pending reloads
    // finish before the caller looks at rows.
    kit::DragOperation drop(const std::vector<kit::OutlineItem>& items, kit::OutlineItem onto, double fraction) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        EXPECT_TRUE(cc->writeItems(items, pb));
        const auto op = kit::testing::simulateDrop(*window(), at(onto, fraction), pb, kit::DragOperationEvery);
        turn();
        return op;
    }
    // Asks the outline view, not the portfolio, so the order compared is the one the sidebar has.
    // The name hides the base class's int canvases, which canvasCount() still returns.
    std::vector<ZDModel*> canvases() { return o->canvases(); }
    // Lists the layer's graphics front first as plain pointers, so comparing two lists checks
    // identity and order, not equal content.
    std::vector<Graphic*> graphicsOf(ZDLayer* l) {
        std::vector<Graphic*> out;
        for (auto& g : l->graphics()) out.push_back(g.get());
        return out;
    }
    // These plain pointers do not own anything; the canvas belongs to the portfolio and the layers
    // to their canvas.
    ZDModel* a = nullptr;
    ZDLayer *l1 = nullptr, *l2 = nullptr;
    // Shared ownership keeps each box alive even after a test takes it out of its layer. They are
    // in order of creation, the reverse of their front to back order: boxes[0] is at the back.
    std::vector<std::shared_ptr<Graphic>> boxes;
};

// Every case starts from the same arrangement, because the one before it is undone and checked at
// the end of the loop. The expected orders in the table all rely on that.
TEST_F(SidebarDropTest, RowsMoveAndEachDropIsOneUndoStep) {
    ZDModel* b = canvasAt(1);
    ZDModel* c = canvasAt(2);
    Graphic* g1 = boxes[0].get();
    Graphic* g2 = boxes[1].get();
    Graphic* g3 = boxes[2].get();
    // The expected graphic orders in the table are worked out from this start, so the test stops
    // here if it does not hold.
    ASSERT_EQ(graphicsOf(l1), (std::vector<Graphic*>{g3, g2, g1}));
    struct Case {
        const char* what;
        std::vector<kit::OutlineItem> dragged;
        kit::OutlineItem onto;
        double fraction;
        // Called after the drop, so it reads the arrangement at that moment and not the one from
        // when the table was built.
        std::function<bool()> moved;
        const char* undoName;
    };
    // On the middle of a row of its own kind, a dragged item goes after that row: a onto c turns
    // a, b, c into b, c, a. A graphic on a layer row goes into that layer instead. For the last
    // case, taking g3 and g2 out of g3, g2, g1 leaves g1, and they follow it as dragged: g1, g3,
    // g2.
    const std::vector<Case> cases = {
        {"a canvas above the first", {c}, a, 0.1, [&] { return canvases() == std::vector<ZDModel*>{c, a, b}; },
         "Move Canvas"},
        {"a canvas onto another: after it", {a}, c, 0.5, [&] { return canvases() == std::vector<ZDModel*>{b, c, a}; },
         "Move Canvas"},
        {"a layer above the first", {l2}, l1, 0.1,
         [&] { return a->combinedLayers()[0].get() == l2 && a->combinedLayers()[1].get() == l1; }, "Move Layer"},
        {"a layer onto another layer: after it", {l1}, l2, 0.5,
         [&] { return a->combinedLayers()[0].get() == l2 && a->combinedLayers()[1].get() == l1; }, "Move Layer"},
        {"a graphic onto another layer", {g2}, l2, 0.5,
         [&] { return graphicsOf(l2) == std::vector<Graphic*>{g2} && graphicsOf(l1) == std::vector<Graphic*>{g3, g1}; },
         "Move Graphic"},
        {"a graphic below another", {g3}, g1, 0.9, [&] { return graphicsOf(l1) == std::vector<Graphic*>{g2, g1, g3}; },
         "Move Graphic"},
        {"two graphics onto a row: after it, in dragged order", {g3, g2}, g1, 0.5,
         [&] { return graphicsOf(l1) == std::vector<Graphic*>{g1, g3, g2}; }, "Move Graphics"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<ZDModel*> canvasesBefore = canvases();
        const auto layersBefore = a->combinedLayers();
        const auto l1Before = graphicsOf(l1);
        const auto l2Before = graphicsOf(l2);
        // A refused drop stops the test, since the undo below would then have no move to take
        // back.
        ASSERT_EQ(drop(k.dragged, k.onto, k.fraction), kit::DragOperationMove);
        EXPECT_TRUE(k.moved());
        EXPECT_EQ(undo->undoActionName(), k.undoName);
        undo->undo();
        turn();
        EXPECT_EQ(canvases(), canvasesBefore);
        EXPECT_EQ(a->combinedLayers(), layersBefore);
        EXPECT_EQ(graphicsOf(l1), l1Before);
        EXPECT_EQ(graphicsOf(l2), l2Before);
        // The stack was empty before the drop, so nothing left after a single undo shows that the
        // whole drop was one step, also when two graphics moved.
        EXPECT_FALSE(undo->canUndo());
        // Later cases drag and aim at graphics inside l1, which have rows only while l1 is open,
        // and the reload after the undo may have left it closed.
        o->expandItem(l1);
    }
}

// A layer row cannot take a canvas, so the drop goes to the start of the canvas list. Here a, b, c
// becomes c, a, b, although l1 is a row inside a.
TEST_F(SidebarDropTest, ACanvasDroppedOnALayerGoesToTheTopOfTheList) {
    ZDModel* b = canvasAt(1);
    ZDModel* c = canvasAt(2);
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems({c}, pb));
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at(l1, 0.5), pb, kit::DragOperationEvery),
              kit::DragOperationMove);
    EXPECT_EQ(canvases(), (std::vector<ZDModel*>{c, a, b}));
    undo->undo();
    EXPECT_EQ(canvases(), (std::vector<ZDModel*>{a, b, c}));
    // Rows of different kinds do not drag together.
    EXPECT_FALSE(cc->writeItems({a, l1}, kit::Pasteboard::withUniqueName()));
}

// A layer dropped where it would stay (onto the layer just above it, or its
// own row) is refused while it hovers, so no drop point promises a move.
TEST_F(SidebarDropTest, ALayerDropThatWouldMoveNothingIsRefusedBeforehand) {
    // l2 is at index 1, and a drop on the middle of l1 means the place after l1, which is index 1
    // again. A drop on its own row leaves it there as well.
    const auto before = a->combinedLayers();
    for (kit::OutlineItem onto : {static_cast<kit::OutlineItem>(l1), static_cast<kit::OutlineItem>(l2)}) {
        SCOPED_TRACE(onto == l1 ? "onto the layer above" : "onto its own row");
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        ASSERT_TRUE(cc->writeItems({l2}, pb));
        // The answer while hovering is checked apart from the drop, because it is what shows the
        // user whether a drop will be taken.
        EXPECT_EQ(kit::testing::simulateDragOver(*window(), at(onto, 0.5), pb, kit::DragOperationEvery),
                  kit::DragOperationNone);
        EXPECT_EQ(drop({l2}, onto, 0.5), kit::DragOperationNone);
        EXPECT_EQ(a->combinedLayers(), before);
        EXPECT_FALSE(undo->canUndo());
    }
    // Copying it there still adds a layer.
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    // With a mask of copy alone the same spot is accepted: a second layer beside l2 is a real
    // change, so the check against moving nothing must not apply to copies.
    ASSERT_TRUE(cc->writeItems({l2}, pb));
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at(l1, 0.5), pb, kit::DragOperationCopy),
              kit::DragOperationCopy);
    turn();
    EXPECT_EQ(a->combinedLayers().size(), before.size() + 1);
}

TEST_F(SidebarDropTest, ALayerDroppedOnAnotherCanvasMovesThereAsOneStep) {
    ZDModel* b = canvasAt(1);
    ZDModel* c = canvasAt(2);
    // These lists hold the layers themselves, so after the undo they match only if the very same
    // layers are back in the same order, not copies of them.
    const auto aBefore = a->combinedLayers();
    const auto bBefore = b->combinedLayers();
    const auto l1Before = graphicsOf(l1);
    ASSERT_EQ(drop({l1}, b, 0.5), kit::DragOperationMove);
    // A copy with its graphics lands on b (in front), l1 leaves a.
    ASSERT_EQ(b->combinedLayers().size(), bBefore.size() + 1);
    ZDLayer* moved = b->combinedLayers().front().get();
    EXPECT_EQ(moved->graphicCount(), l1Before.size());
    // -1 means the canvas does not have the layer. Together with the layer added to b, it shows
    // that the drop was a move, made of an insertion there and a removal here under one undo.
    EXPECT_EQ(a->indexOfLayer(l1), -1);
    EXPECT_EQ(undo->undoActionName(), "Move Layer");
    undo->undo();
    turn();
    EXPECT_EQ(a->combinedLayers(), aBefore);
    EXPECT_EQ(b->combinedLayers(), bBefore);
    EXPECT_EQ(graphicsOf(l1), l1Before);
    EXPECT_FALSE(undo->canUndo());

    // Onto a layer row of b: after that layer.
    o->expandItem(a);
    // The next drop aims at a layer row of b, which exists only while b is open and is laid out by
    // the display that follows.
    o->expandItem(b);
    window()->display();
    ZDLayer* bFirst = b->combinedLayers().front().get();
    // The drop on the canvas row put the layer at index 0. On the row of b's first layer it goes
    // after it, at index 1, so bFirst stays in front.
    ASSERT_EQ(drop({l1}, bFirst, 0.5), kit::DragOperationMove);
    ASSERT_EQ(b->combinedLayers().size(), bBefore.size() + 1);
    EXPECT_EQ(b->combinedLayers()[0].get(), bFirst);
    EXPECT_EQ(b->combinedLayers()[1]->graphicCount(), l1Before.size());
    EXPECT_EQ(a->indexOfLayer(l1), -1);
    undo->undo();
    turn();
    EXPECT_EQ(b->combinedLayers(), bBefore);

    // A shared layer dragged to c shows the same master there and stays on a.
    auto clone = a->convertLayerToShared(l2, nullptr);
    ASSERT_TRUE(clone);
    turn();
    o->expandItem(a);
    o->expandItem(c);
    window()->display();
    // Shared layers of other canvases only ever copy.
    ASSERT_EQ(drop({clone.get()}, c->combinedLayers().front().get(), 0.5), kit::DragOperationCopy);
    ASSERT_EQ(c->sharedLayers().size(), 1u);
    // Comparing the master by pointer tells a layer that shares the master's content from one that
    // merely has an equal duplicate of it.
    EXPECT_EQ(c->sharedLayers().front()->masterModel(), clone->masterModel());
    EXPECT_EQ(a->sharedLayers().size(), 1u);
    // A canvas that shows it already refuses it.
    o->expandItem(a);
    window()->display();
    EXPECT_EQ(drop({clone.get()}, c, 0.5), kit::DragOperationNone);
    EXPECT_EQ(c->sharedLayers().size(), 1u);
    // The refused drop before this added no step, so the undo takes back the copy that c accepted.
    undo->undo();
    turn();
    EXPECT_TRUE(c->sharedLayers().empty());

    // A read-only document refuses the drop.
    o->expandItem(a);
    window()->display();
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    // The payload is written while the document can still be edited, so the refusal below comes
    // from the drop and not from the dragging side.
    ASSERT_TRUE(cc->writeItems({l1}, pb));
    (&host.model)->setReadOnly(true);
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at(b, 0.5), pb, kit::DragOperationEvery),
              kit::DragOperationNone);
    EXPECT_EQ(b->combinedLayers(), bBefore);
}

TEST_F(SidebarDropTest, GraphicsDroppedOnAGroupRowGoIntoTheGroupAsOneStep) {
    Graphic* g1 = boxes[0].get();
    // Leaves two items on l1, the group and g1, so each drop below can move g1 from the layer into
    // the group.
    auto group = Group::groupGraphics({boxes[1], boxes[2]}, nullptr);
    ASSERT_TRUE(group);
    undo->removeAllActions();
    turn();
    o->expandItem(l1);
    // Members have rows only while the group is open, and the group has one only while l1 is, so
    // l1 is expanded first.
    o->expandItem(group.get());
    window()->display();
    const auto members = group->graphics();
    ASSERT_EQ(members.size(), 2u);
    const auto l1Before = graphicsOf(l1);

    struct Case {
        const char* what;
        kit::OutlineItem onto;
        std::size_t index;  // where g1 lands among the members
    };
    // The middle of a member's row means in front of that member, unlike a graphic directly on a
    // layer, where it means after the row. Dropped on members[1], g1 takes index 1 and that member
    // moves to 2.
    const std::vector<Case> cases = {
        {"onto the group: its front", group.get(), 0},
        {"onto a member: in front of it", members[1].get(), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(drop({g1}, k.onto, 0.5), kit::DragOperationMove);
        ASSERT_EQ(group->graphics().size(), 3u);
        EXPECT_EQ(group->graphics()[k.index].get(), g1);
        // The graphic's own link to its group must change along with the group's list, and the
        // undo must clear it again.
        EXPECT_EQ(g1->group(), group.get());
        EXPECT_EQ(graphicsOf(l1), std::vector<Graphic*>{group.get()});
        EXPECT_EQ(undo->undoActionName(), "Move Graphic");
        undo->undo();
        turn();
        EXPECT_EQ(group->graphics(), members);
        EXPECT_EQ(graphicsOf(l1), l1Before);
        EXPECT_EQ(g1->group(), nullptr);
        EXPECT_FALSE(undo->canUndo());
        o->expandItem(l1);
        o->expandItem(group.get());
        window()->display();
    }
    // A group does not go into itself, through its own row or a member's.
    EXPECT_EQ(drop({group.get()}, group.get(), 0.5), kit::DragOperationNone);
    // A member's row stands for a place inside its group, so this drop too would put the group
    // into itself.
    EXPECT_EQ(drop({group.get()}, members[0].get(), 0.5), kit::DragOperationNone);
    // A read-only document refuses the drop.
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems({g1}, pb));
    (&host.model)->setReadOnly(true);
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at(group.get(), 0.5), pb, kit::DragOperationEvery),
              kit::DragOperationNone);
    EXPECT_EQ(group->graphics(), members);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(SidebarDropTest, APayloadNamingWhatIsGoneOrOfTheWrongShapeIsRefused) {
    Graphic* g1 = boxes[0].get();
    kit::Pasteboard& gone = kit::Pasteboard::withUniqueName();
    // The payload is written while g1 is still on the canvas and g1 is removed afterwards. boxes
    // keeps the object alive, so what is tested is a graphic that exists but is no longer in the
    // document.
    ASSERT_TRUE(cc->writeItems({g1}, gone));
    a->removeGraphics({g1}, nullptr);
    turn();
    kit::Pasteboard& canvas = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems({canvasAt(2)}, canvas));
    portfolio.deleteModels({canvasAt(2)}, {}, nullptr);
    turn();
    kit::Pasteboard& garbage = kit::Pasteboard::withUniqueName();
    // The pasteboard offers the layer type, so the sidebar has to look at the data, and only then
    // can it find that it does not parse.
    garbage.declareTypes({ZDLayerOrderPboardType}, nullptr);
    garbage.setString("not a payload", ZDLayerOrderPboardType);
    kit::Pasteboard& unknown = kit::Pasteboard::withUniqueName();
    unknown.declareTypes({ZDPageOrderPboardType}, nullptr);
    // The list has the right form, but its entry names no canvas of this document, so the refusal
    // has to come from the lookup and not from the parsing.
    unknown.setPropertyList(fnd::array({fnd::Value("987654")}), ZDPageOrderPboardType);
    kit::Pasteboard& wrongShape = kit::Pasteboard::withUniqueName();
    wrongShape.declareTypes({ZDGraphicOrderPboardType}, nullptr);
    // This entry is a number where the list above has a string, so the data is a valid property
    // list of the wrong shape.
    wrongShape.setPropertyList(fnd::array({fnd::Value(1)}), ZDGraphicOrderPboardType);

    const auto before = graphicsOf(l1);
    const auto order = canvases();
    // Each payload is tried at two places that take good ones: the middle of a layer row, which
    // accepts a graphic, and the top edge of the first canvas's row, which accepts a canvas.
    for (kit::Pasteboard* pb : {&gone, &canvas, &garbage, &unknown, &wrongShape}) {
        EXPECT_EQ(kit::testing::simulateDrop(*window(), at(l2, 0.5), *pb, kit::DragOperationEvery),
                  kit::DragOperationNone);
        EXPECT_EQ(kit::testing::simulateDrop(*window(), at(a, 0.1), *pb, kit::DragOperationEvery),
                  kit::DragOperationNone);
    }
    EXPECT_EQ(graphicsOf(l1), before);
    EXPECT_EQ(canvases(), order);
    EXPECT_TRUE(graphicsOf(l2).empty());
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace

namespace {

// A graphic style dropped on a row styles that row's graphic; on a layer row
// it styles the layer's canvas (its background); each drop one "Set Style" step.
class SidebarStyleDropTest : public SidebarDropTest {
protected:
    // Makes a new pasteboard on each call, holding a style with nothing but a blue fill, so the
    // fill is all that a drop needs to be checked for.
    static kit::Pasteboard& bluePasteboard() {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        StyleDictionary style;
        style[FillElementName] = FillStyleElement::fillWithColor(draw::Color::blueColor());
        ZDWriteStylePropertyList(styleDictionaryPropertyList(style), pb);
        return pb;
    }
    // A missing graphic or fill gives nullopt, which equals no colour, so a comparison with blue
    // or red fails cleanly instead of reading through a null pointer.
    static std::optional<draw::Color> fillOf(const Graphic* g) {
        if (!g || !g->fillStyle()) return std::nullopt;
        return g->fillStyle()->color();
    }
};

TEST_F(SidebarStyleDropTest, AStyleLandsOnTheRowsGraphicOrTheLayersCanvasAsOneStep) {
    auto background = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    // Everything that could be styled starts red. Blue then shows where the style landed, and red
    // again shows that the undo restored the earlier fill and did not just remove the new one.
    background->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    a->setCanvasBackgroundGraphic(background, nullptr);
    for (auto& b : boxes) b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    undo->removeAllActions();
    turn();
    Graphic* g1 = boxes[0].get();
    struct Case {
        const char* name;
        kit::OutlineItem row;
        Graphic* styled;
    };
    // The layer row and the canvas row lead to the same graphic, a's background. The layer row
    // uses l2, which has no graphics of its own.
    for (const Case& c : {Case{"graphic row", g1, g1}, Case{"layer row", l2, background.get()},
                          Case{"canvas row", a, background.get()}}) {
        SCOPED_TRACE(c.name);
        kit::Pasteboard& pb = bluePasteboard();
        // The hover must promise the same operation as the drop. It is a copy even though the mask
        // allows a move, since the source of a style loses nothing.
        EXPECT_EQ(kit::testing::simulateDragOver(*window(), at(c.row, 0.5), pb, kit::DragOperationEvery),
                  kit::DragOperationCopy);
        EXPECT_EQ(kit::testing::simulateDrop(*window(), at(c.row, 0.5), pb, kit::DragOperationEvery),
                  kit::DragOperationCopy);
        turn();
        EXPECT_EQ(fillOf(c.styled), draw::Color::blueColor());
        EXPECT_EQ(undo->undoActionName(), "Set Style");
        undo->undo();
        EXPECT_EQ(fillOf(c.styled), draw::Color::redColor());
        EXPECT_FALSE(undo->canUndo()) << "one step";
        EXPECT_EQ(fillOf(boxes[1].get()), draw::Color::redColor()) << "other graphics keep theirs";
    }
}

TEST_F(SidebarStyleDropTest, ALockedGraphicACanvasWithoutBackgroundAndJunkDataAreRefused) {
    Graphic* g1 = boxes[0].get();
    Graphic* g2 = boxes[1].get();
    g1->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    g2->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    g1->setIsLocked(true, nullptr);
    // Without a background graphic there is nothing to style for the canvas row or for l2's row,
    // so both are refused along with the locked g1.
    a->setCanvasBackgroundGraphic(nullptr, nullptr);
    undo->removeAllActions();
    turn();
    for (kit::OutlineItem row : {kit::OutlineItem(g1), kit::OutlineItem(a), kit::OutlineItem(l2)})
        EXPECT_EQ(kit::testing::simulateDrop(*window(), at(row, 0.5), bluePasteboard(), kit::DragOperationEvery),
                  kit::DragOperationNone);
    kit::Pasteboard& junk = kit::Pasteboard::withUniqueName();
    junk.declareTypes({GraphicStyleType}, nullptr);
    junk.setData(std::string("not a property list"), GraphicStyleType);
    // Capturing starts after the three refusals above, so the message checked below can come only
    // from the junk data.
    fnd::LogCapture log;
    // g2 is not locked and has a fill, so a readable style could land on it; the data alone is the
    // reason for this refusal.
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at(g2, 0.5), junk, kit::DragOperationEvery),
              kit::DragOperationNone);
    EXPECT_TRUE(log.contains("Data is not a property list: "));
    EXPECT_EQ(fillOf(g1), draw::Color::redColor());
    EXPECT_EQ(fillOf(g2), draw::Color::redColor());
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace

namespace {

// Graphics dragged from a canvas view (here: another document's) are copied
// onto the layer, the group or the canvas row they are dropped on, in one step.
TEST_F(SidebarDropTest, GraphicsFromACanvasViewAreCopiedOntoTheRowAsOneStep) {
    // A separate portfolio with its own undo manager, so undo in this document cannot reach the
    // source.
    auto other = std::make_shared<sidebarhost::Canvases>(1);
    auto source = addBox(other->canvas(0), 300, 300);
    auto members = std::vector<std::shared_ptr<Graphic>>{boxes[1], boxes[2]};
    auto group = Group::groupGraphics(members, nullptr);
    ASSERT_NE(group, nullptr);
    undo->removeAllActions();
    turn();
    o->expandItem(l1);
    window()->display();
    struct Case {
        const char* name;
        kit::OutlineItem row;
        // A function and not a number, because the count is read again after the drop and after
        // the undo.
        std::function<std::size_t()> count;
    };
    Group* g = group.get();
    // A drop on the canvas row goes to the active layer, so that case counts the graphics there.
    // The group is a target with its row closed, since only l1 was expanded.
    for (const Case& c : {Case{"layer row", l2, [&] { return l2->graphics().size(); }},
                          Case{"group row", g, [&] { return g->graphics().size(); }},
                          Case{"canvas row", a, [&] { return a->activeLayer()->graphics().size(); }}}) {
        SCOPED_TRACE(c.name);
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        PasteboardHelper::pasteboardHelper()->loadGraphics({source}, std::nullopt, 1, pb);
        const std::size_t before = c.count();
        EXPECT_EQ(kit::testing::simulateDragOver(*window(), at(c.row, 0.5), pb, kit::DragOperationEvery),
                  kit::DragOperationCopy);
        EXPECT_EQ(kit::testing::simulateDrop(*window(), at(c.row, 0.5), pb, kit::DragOperationEvery),
                  kit::DragOperationCopy);
        turn();
        EXPECT_EQ(c.count(), before + 1);
        EXPECT_EQ(other->canvas(0)->graphics().size(), 1u) << "the source keeps its graphic";
        undo->undo();
        turn();
        EXPECT_EQ(c.count(), before);
        EXPECT_FALSE(undo->canUndo()) << "one step";
        // The next case finds its row by position, so the rows are laid out again after the undo.
        window()->display();
    }
    // Graphics data that does not parse is refused; nothing is added.
    kit::Pasteboard& junk = kit::Pasteboard::withUniqueName();
    junk.declareTypes({GraphicsPasteboardType}, nullptr);
    junk.setData(std::string("not a property list"), GraphicsPasteboardType);
    const std::size_t before = l2->graphics().size();
    // l2 accepted real graphics in the first case, so only the unreadable data can be the cause of
    // this refusal.
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at(l2, 0.5), junk, kit::DragOperationEvery),
              kit::DragOperationNone);
    EXPECT_EQ(l2->graphics().size(), before);
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace
