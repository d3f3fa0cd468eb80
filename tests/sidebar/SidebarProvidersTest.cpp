// The sidebar's providers: canvases moved in dragged order or copied with
// their masters, layers and graphics moved or copied onto layers, canvases
// and into groups (locked layers refuse),
// guides copied onto the selected canvases. Every drop is one undo step:
// undo gives back the document's property list, redo the one after.
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "canvas/GraphicView.h"
#include "tests/sidebar/SidebarHost.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarDragAndDrop.h"
#include "tests/sidebar/SidebarDropSupport.h"

using canvashost::addBox;

namespace {

using sidebardrop::DefaultProvider;
using sidebardrop::FakeDrag;

// Shared fixture for the drop tests, which follow one path: build the canvases, clear the undo
// manager, show the rows, take the document's property list, drag through the controller, then
// compare the answered operation, place and result. SidebarHostTest supplies the window, portfolio
// and outline, while SidebarDrops supplies the drag and the undo checks. Set-up left on the undo
// manager would mix with the drop's own step, so tests that count undo steps after more set-up
// clear it first. The using declaration settles which turn() the tests call.
class SidebarProvidersTest : public sidebarhost::SidebarHostTest, public sidebardrop::SidebarDrops {
protected:
    using sidebardrop::SidebarDrops::turn;

    // The base set-up has to run first because open() works on what it prepares. Four canvases are
    // opened, so canvasAt(0) to canvasAt(3) are valid in every test built on this fixture.
    void SetUp() override {
        SidebarHostTest::SetUp();
        open(4);
        window()->display();
        turn();
    }
    // The shown portfolio and its undo manager, as its document holds them.
    struct Document {
        // A reference and a plain pointer, so this view owns nothing and must not outlive the
        // fixture. It exists to give the property list and undo helpers one object with both a
        // portfolio and an undoManager().
        ZDPortfolio& portfolio;
        fnd::UndoManager* undo;
        fnd::UndoManager* undoManager() const { return undo; }
    };
    // Built anew on each call, so it picks up the undo manager and portfolio the fixture holds at
    // that moment.
    Document document() { return {portfolio, undo}; }
};

// ---- canvases ----------------------------------------------------------------------------

TEST_F(SidebarProvidersTest, CanvasesMoveToTheGapInDraggedOrder) {
    ZDModel* A = canvasAt(0);
    ZDModel* B = canvasAt(1);
    ZDModel* C = canvasAt(2);
    ZDModel* D = canvasAt(3);
    struct Case {
        const char* what;
        std::vector<kit::OutlineItem> dragged;
        long gap;
        std::vector<ZDModel*> expected;
    };
    // The gap counts the rows as they stand before the drag, dragged ones included. For A and B at
    // gap 3 the place is before D; taking the two out leaves C, D, and they go in between as C, A,
    // B, D. A gap past the last row, such as 99, means the end.
    const std::vector<Case> cases = {
        {"C and D after A", {C, D}, 1, {A, C, D, B}},
        {"D and C after A", {D, C}, 1, {A, D, C, B}},
        {"A and B before D", {A, B}, 3, {C, A, B, D}},
        {"B past the end", {B}, 99, {A, C, D, B}},
        {"A to the top", {A}, 0, {A, B, C, D}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const fnd::Value before = plist(document());
        Result r = drag(cc, k.dragged, cc, nullptr, k.gap);
        ASSERT_EQ(r.op, kit::DragOperationMove);
        EXPECT_EQ(r.item, nullptr);
        EXPECT_EQ(r.index, k.gap);  // between top-level rows the place stands
        ASSERT_TRUE(r.accepted);
        EXPECT_EQ(canvasesOf(document()), k.expected);
        std::vector<ZDModel*> dragged;
        for (auto item : k.dragged) dragged.push_back(kit::itemAs<ZDModel>(item));
        // Only the number of selected canvases is compared, not which they are or their order.
        EXPECT_EQ(o->selectedCanvases().size(), dragged.size());
        // A drop that leaves A, B, C, D in place must leave the property list unchanged. The undo
        // check is skipped for it, since the expected order brings no change that a step could
        // take back.
        if (k.expected == std::vector<ZDModel*>{A, B, C, D}) {
            EXPECT_EQ(plist(document()), before);
            continue;
        }
        expectOneUndoStep(document(), before, "Move Canvas");
        // The check above ends with the drop redone, so one more undo restores A, B, C, D for the
        // next case. Clearing the actions afterwards also discards the redo of this case.
        undo->undo();
        undo->removeAllActions();
        turn();
    }
}

TEST_F(SidebarProvidersTest, ACanvasDropOntoOrBetweenRowsGoesToTheTopLevel) {
    ZDModel* A = canvasAt(0);
    ZDModel* B = canvasAt(1);
    showRows(o);
    ZDLayer* layerOfB = B->combinedLayers().front().get();
    auto shape = box(B, layerOfB);
    // The rows are shown a second time because the graphic was added after the first call and its
    // own row is a drop target below.
    showRows(o);
    struct Case {
        const char* what;
        kit::OutlineItem item;
        long index;
        long expectedIndex;
    };
    // The index of -1 means onto the row itself. B stands at index 1, so after it is gap 2. In the
    // last case the index 0 is a place among B's layers, not among the canvases, and it too
    // becomes gap 2 at the top level.
    const std::vector<Case> cases = {
        {"onto the first canvas: before it", A, -1, 0},
        {"onto B: after it", B, -1, 2},
        {"onto a layer of B: to the top", layerOfB, -1, 0},
        {"onto a graphic of B: to the top", shape.get(), -1, 0},
        {"between B's layers: after B", B, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The final false leaves the drop unaccepted: only the proposed operation and place are
        // read. The canvas at index 3 therefore stays there for each case, and no undo is needed
        // between them.
        Result r = drag(cc, {canvasAt(3)}, cc, k.item, k.index, kit::DragOperationEvery, false);
        EXPECT_EQ(r.op, kit::DragOperationMove);
        EXPECT_EQ(r.item, nullptr);
        EXPECT_EQ(r.index, k.expectedIndex);
    }
}

TEST_F(SidebarProvidersTest, WithoutMoveInTheMaskCanvasesAreCopiedAtTheEndOfTheList) {
    ZDModel* B = canvasAt(1);
    const fnd::Value before = plist(document());
    // With only Copy in the mask the gap of 50 has no say in the result: the four canvases become
    // five and the copy stands at index 4, while B itself keeps index 1.
    Result r = drag(cc, {B}, cc, nullptr, 50, kit::DragOperationCopy);
    ASSERT_EQ(r.op, kit::DragOperationCopy);
    ASSERT_TRUE(r.accepted);
    ASSERT_EQ(portfolio.models().size(), 5u);
    EXPECT_EQ(canvasAt(1), B);
    EXPECT_NE(canvasAt(4), B);
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{canvasAt(4)});
    // B has no shared layer, so its copy must not bring a master canvas with it.
    EXPECT_TRUE(portfolio.masterModels().empty());
    expectOneUndoStep(document(), before, "Copy Canvas");
}

TEST_F(SidebarProvidersTest, InPresentationModeEveryDragIsRefused) {
    ZDModel* A = canvasAt(0);
    // One of A's layers becomes an artboard and a second layer is added beside it. Presentation
    // mode then counts one child for A instead of two, which shows that the other provider is
    // answering.
    A->convertLayerToArtboard(A->combinedLayers().front().get(), true, nullptr);
    A->addLayerAtCombinedIndex(1, nullptr);
    cc->setPresentationMode(true);
    ASSERT_NE(dynamic_cast<PresentationModeSidebarLogicProvider*>(cc->currentLogicProvider()), nullptr);
    EXPECT_EQ(cc->currentLogicProvider()->numberOfChildrenOfItem(*o, nullptr), 4);
    EXPECT_EQ(cc->currentLogicProvider()->numberOfChildrenOfItem(*o, A), 1);
    const fnd::Value before = plist(document());
    EXPECT_EQ(drag(cc, {canvasAt(2)}, cc, nullptr, 0).op, kit::DragOperationNone);
    EXPECT_EQ(plist(document()), before);
}

TEST_F(SidebarProvidersTest, TheDefaultAnswersRefuseAndSaySo) {
    // This provider stands for one that overrides neither drop method, so the base class answers
    // are what is tested. The drag offers every operation, which means the refusal comes from the
    // provider and not from the mask.
    DefaultProvider p({canvasAt(0)});
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems({canvasAt(1)}, pb));
    FakeDrag info(pb, kit::DragOperationEvery, o);
    EXPECT_EQ(p.validateDrop(*o, info, nullptr, 0, &portfolio), kit::DragOperationNone);
    // The refusal is also reported on standard output, so the output is captured around this one
    // call and compared exactly, class name and line end included.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.acceptDrop(*o, info, nullptr, 0, &portfolio));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "acceptDrop not yet implemented for DefaultProvider\n");
}

// ---- layers ------------------------------------------------------------------------------

TEST_F(SidebarProvidersTest, ALayerDroppedOnALayerGoesAfterIt) {
    ZDModel* A = canvasAt(0);
    A->addLayerAtCombinedIndex(1, nullptr);
    A->addLayerAtCombinedIndex(2, nullptr);
    undo->removeAllActions();
    turn();
    showRows(o);
    const auto layers = A->combinedLayers();
    const fnd::Value before = plist(document());
    // Dropped onto the middle layer, the first layer is redirected to the canvas at index 2, the
    // gap after the middle one counted with the dragged layer still in place. Once it is taken out
    // of 0, 1, 2 the order is 1, 0, 2.
    Result r = drag(cc, {layers[0].get()}, cc, layers[1].get(), -1);
    EXPECT_EQ(r.op, kit::DragOperationMove);
    EXPECT_EQ(r.item, A);
    EXPECT_EQ(r.index, 2);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(A->combinedLayers(), (std::vector<std::shared_ptr<ZDLayer>>{layers[1], layers[0], layers[2]}));
    expectOneUndoStep(document(), before, "Move Layer");
}

TEST_F(SidebarProvidersTest, ACanvasKeepsItsLastOwnLayerWhenItIsDraggedAway) {
    ZDModel* B = canvasAt(1);
    ZDModel* C = canvasAt(2);
    box(C);
    undo->removeAllActions();
    turn();
    showRows(o);
    ZDLayer* only = C->combinedLayers().front().get();
    const fnd::Value before = plist(document());
    // C has just this one layer. B goes from one layer to two and its new front layer carries the
    // graphic, yet C must still have a layer, and it is the same object as before, not a fresh
    // one.
    Result r = drag(cc, {only}, cc, B, 0);
    ASSERT_EQ(r.op, kit::DragOperationMove);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(B->combinedLayers().size(), 2u);
    EXPECT_EQ(B->combinedLayers().front()->graphicCount(), 1u);
    ASSERT_EQ(C->combinedLayers().size(), 1u);
    EXPECT_EQ(C->combinedLayers().front().get(), only);
    expectOneUndoStep(document(), before);
}

TEST_F(SidebarProvidersTest, ALayerOfALockedOrMasterPlaceStillReordersButGraphicsRespectLocks) {
    ZDModel* A = canvasAt(0);
    ZDModel* B = canvasAt(1);
    auto g = box(A);
    ZDLayer* onB = B->combinedLayers().front().get();
    // Only B's first layer is locked; the one added next stays free. That lets the cases tell a
    // drop on the canvas row, which is aimed at the first layer, from a drop below the last layer.
    onB->setIsLocked(true, nullptr);
    B->addLayerAtCombinedIndex(1, nullptr);
    undo->removeAllActions();
    turn();
    showRows(o);
    // Graphics onto a canvas row go onto its first layer; refused when it is locked.
    struct Case {
        const char* what;
        kit::OutlineItem item;
        long index;
        kit::DragOperation op;
        kit::OutlineItem retargeted;
    };
    ZDLayer* lastOfB = B->combinedLayers()[1].get();
    // B has two layers, so index 5 lies past them and is turned into a drop onto the last one,
    // with index -1. For refused drops the target is left null here, which skips the check of the
    // place.
    const std::vector<Case> cases = {
        {"onto B: its locked first layer", B, -1, kit::DragOperationNone, nullptr},
        {"below B's last layer: onto it", B, 5, kit::DragOperationMove, lastOfB},
        {"onto B's locked layer", onB, -1, kit::DragOperationNone, nullptr},
        {"onto the canvas C: its layer", canvasAt(2), -1, kit::DragOperationMove,
         canvasAt(2)->combinedLayers().front().get()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Result r = drag(cc, {g.get()}, cc, k.item, k.index, kit::DragOperationEvery, false);
        EXPECT_EQ(r.op, k.op);
        if (k.retargeted) {
            EXPECT_EQ(r.item, k.retargeted);
            EXPECT_EQ(r.index, -1);
        }
    }
    // Onto a graphic of a locked layer.
    auto lockedBox = box(B, lastOfB);
    // Locked only now: the cases above need this layer free to accept graphics, and the box that
    // serves as the target is put on it first.
    lastOfB->setIsLocked(true, nullptr);
    turn();
    showRows(o);
    EXPECT_EQ(drag(cc, {g.get()}, cc, lockedBox.get(), -1, kit::DragOperationEvery, false).op, kit::DragOperationNone);
}

TEST_F(SidebarProvidersTest, TheProvidersCountTheChildrenTheRowsShow) {
    ZDModel* A = canvasAt(0);
    ZDModel* B = canvasAt(1);
    auto m1 = box(A), m2 = box(A);
    // The document is given each kind of row whose children could be counted differently: a group,
    // a plain graphic, a shared layer that appears on two canvases, an ordinary layer, and a
    // canvas with a guide beside canvases without one.
    ASSERT_TRUE(Group::groupGraphics({m1, m2}, nullptr));
    box(A);
    auto shared = A->convertLayerToShared(A->combinedLayers().front().get(), nullptr);
    B->addMasterModel(shared->masterModel(), 0, nullptr);
    A->addLayerAtCombinedIndex(1, nullptr);
    B->addVerticalGuide(std::make_shared<ZDManualGuide>(5, true), nullptr);
    turn();
    for (int viewType : {0, 1}) {
        SCOPED_TRACE(viewType);
        cc->setViewType(viewType);
        showRows(o);
        SidebarLogicProvider* p = cc->currentLogicProvider();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->numberOfChildrenOfItem(*o, nullptr), static_cast<long>(o->childrenOfItem(nullptr).size()));
        // The provider's count is compared with the outline's own list row by row. If the two
        // disagreed, drop indexes worked out from one would not fit the rows of the other.
        for (long row = 0; row < o->numberOfRows(); ++row) {
            kit::OutlineItem item = o->itemAtRow(row);
            EXPECT_EQ(p->numberOfChildrenOfItem(*o, item), static_cast<long>(o->childrenOfItem(item).size()))
                << "row " << row;
        }
    }
}

TEST_F(SidebarProvidersTest, GraphicsDroppedOnASharedLayerGoOntoItsMaster) {
    ZDModel* A = canvasAt(0);
    ZDModel* B = canvasAt(1);
    box(A);
    auto shared = A->convertLayerToShared(A->combinedLayers().front().get(), nullptr);
    A->addLayerAtCombinedIndex(1, nullptr);
    auto g = box(B);
    undo->removeAllActions();
    turn();
    showRows(o);
    ZDModel* master = shared->masterModel().get();
    const std::size_t before = master->graphics().size();
    // Taken as a copy, because the drop changes the master's list. The loop below finds the new
    // graphic as the one that is not in this earlier list.
    const auto earlier = master->graphics();
    const fnd::Value contents = plist(document());
    Result r = drag(cc, {g.get()}, cc, shared.get(), 0);
    ASSERT_EQ(r.op, kit::DragOperationMove);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(master->graphics().size(), before + 1);
    EXPECT_TRUE(B->graphics().empty());
    // The dropped graphic is seen on the canvas of the shared layer it was dropped on.
    for (const auto& added : master->graphics()) {
        if (std::find(earlier.begin(), earlier.end(), added) != earlier.end()) continue;
        EXPECT_EQ(added->model(), master);
        // The model that owns the graphic and the canvas it is displayed on differ here: the
        // graphic belongs to the master, but it is shown on A because A's shared layer was the
        // target.
        EXPECT_EQ(ZDDisplayModelOfGraphic(*added), A);
    }
    expectOneUndoStep(document(), contents);
    // A locked shared layer refuses.
    shared->setIsLocked(true, nullptr);
    // Layers still reorder onto it: the third goes in after it.
    A->addLayerAtCombinedIndex(2, nullptr);
    turn();
    showRows(o);
    EXPECT_EQ(drag(cc, {A->combinedLayers()[2].get()}, cc, shared.get(), -1, kit::DragOperationEvery, false).op,
              kit::DragOperationMove);
    auto other = box(canvasAt(2));
    turn();
    showRows(o);
    EXPECT_EQ(drag(cc, {other.get()}, cc, shared.get(), 0, kit::DragOperationEvery, false).op, kit::DragOperationNone);
}

// ---- graphics ----------------------------------------------------------------------------

TEST_F(SidebarProvidersTest, DraggingRowsEndsTextEditingOnTheCanvas) {
    ZDModel* A = canvasAt(0);
    auto g = box(A);
    turn();
    showRows(o);
    ASSERT_NE(gv, nullptr);
    ASSERT_NE(g->textArea(), nullptr);
    ASSERT_TRUE(gv->startEditingText(g->textArea()));
    ASSERT_EQ(gv->editingGraphic(), g.get());
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    // Writing the rows to the pasteboard is enough to end the editing; no drop follows. Text still
    // being typed is thus finished before the dragged graphics are put on the pasteboard's way to
    // a target.
    ASSERT_TRUE(cc->writeItems({g.get()}, pb));
    EXPECT_EQ(gv->editingGraphic(), nullptr);
}

TEST_F(SidebarProvidersTest, GraphicsAcceptedOnACanvasGoToAnUnlockedOwnLayer) {
    ZDModel* B = canvasAt(1);
    ZDModel* A = canvasAt(0);
    auto g = box(A);
    ZDLayer* first = B->combinedLayers().front().get();
    B->addLayerAtCombinedIndex(1, nullptr);
    ZDLayer* second = B->combinedLayers()[1].get();
    turn();
    showRows(o);
    LayersSidebarLogicProvider& p = cc->layersLogicProvider();
    struct Case {
        const char* what;
        std::function<void()> setUp;
        // A function rather than a pointer, since in the last case the expected layer is made by
        // the drop itself and can only be looked up afterwards.
        std::function<ZDLayer*()> expected;
    };
    const std::vector<Case> cases = {
        {"the active layer", [&] { B->setActiveLayer(second); }, [&] { return second; }},
        {"the active layer locked: the first free own layer",
         [&] {
             B->setActiveLayer(first);
             first->setIsLocked(true, nullptr);
         },
         [&] { return second; }},
        {"every layer locked: a new one at the front",
         [&] {
             first->setIsLocked(true, nullptr);
             second->setIsLocked(true, nullptr);
         },
         [&] { return B->combinedLayers().front().get(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The locks are reset by hand because the actions that set them are cleared before each
        // drop, so the undo at the end of a case does not take them back.
        first->setIsLocked(false, nullptr);
        second->setIsLocked(false, nullptr);
        k.setUp();
        undo->removeAllActions();
        const fnd::Value before = plist(document());
        // The provider is called directly, past validation, so it has to choose a usable layer
        // itself. The last argument false makes it a copy: the target gets a different object and
        // g stays on A.
        ASSERT_TRUE(p.acceptGraphicDrop(*o, {g.get()}, B, -1, false));
        ZDLayer* into = k.expected();
        ASSERT_EQ(into->graphicCount(), 1u);
        EXPECT_NE(into->graphics().front(), g);
        EXPECT_EQ(g->model(), A);
        // A single undo must restore the whole document, in the last case both the new layer and
        // the copy on it.
        undo->undo();
        EXPECT_EQ(plist(document()), before);
    }
}

TEST_F(SidebarProvidersTest, GraphicsMovedToAnotherCanvasGoInDraggedOrderAndLeaveTheirCanvas) {
    ZDModel* A = canvasAt(0);
    ZDModel* B = canvasAt(1);
    auto g1 = box(A), g2 = box(A), g3 = box(A);
    auto b1 = box(B), b2 = box(B);
    undo->removeAllActions();
    turn();
    showRows(o);
    ZDLayer* target = B->combinedLayers().front().get();
    // A graphic of A is selected beforehand, so the checks after the drop prove that the selection
    // moved on to rows of B instead of staying where it was.
    o->selectRowIndexes({o->rowForItem(g1.get())}, false);
    const fnd::Value before = plist(document());
    // Newer boxes stand in front, so B's layer reads b2, b1 and index 1 lies between them. The
    // rows of A show g3 above g1, but the drag lists g1 first, and that order decides: b2, g1's
    // copy, g3's copy, b1.
    Result r = drag(cc, {g1.get(), g3.get()}, cc, target, 1);
    ASSERT_EQ(r.op, kit::DragOperationMove);
    ASSERT_TRUE(r.accepted);
    const auto onB = graphicsOf(target);
    ASSERT_EQ(onB.size(), 4u);
    EXPECT_EQ(onB[0], b2.get());
    EXPECT_EQ(onB[3], b1.get());
    // The copies of g1 then g3, in that order, where the drop was.
    EXPECT_EQ(onB[1]->bounds(), g1->bounds());
    EXPECT_EQ(onB[2]->bounds(), g3->bounds());
    EXPECT_EQ(graphicsOf(A->combinedLayers().front().get()), std::vector<Graphic*>{g2.get()});
    EXPECT_EQ(undo->undoActionName(), "Move Graphics");
    // The target canvas is current, and the rows shown selected are its own.
    EXPECT_EQ((&host.model)->currentModel().get(), B);
    EXPECT_FALSE(o->selectedRowIndexes().empty());
    for (long row : o->selectedRowIndexes()) EXPECT_EQ(o->canvasOfItem(o->itemAtRow(row)), B);
    EXPECT_EQ(o->selectedRowIndexes().count(o->rowForItem(target)), 0u);
    expectOneUndoStep(document(), before);
}

TEST_F(SidebarProvidersTest, GraphicsMovedWithinALayerKeepTheirDraggedOrder) {
    ZDModel* A = canvasAt(0);
    auto g1 = box(A), g2 = box(A), g3 = box(A), g4 = box(A);
    ZDLayer* l = A->combinedLayers().front().get();
    // Needed for the loop below that undoes until nothing is left: with the set-up still recorded
    // it would take back the four boxes as well.
    undo->removeAllActions();
    turn();
    showRows(o);
    ASSERT_EQ(graphicsOf(l), (std::vector<Graphic*>{g4.get(), g3.get(), g2.get(), g1.get()}));
    struct Case {
        const char* what;
        std::vector<kit::OutlineItem> dragged;
        long index;
        std::vector<Graphic*> expected;
    };
    // The index counts the dragged rows too. Index 3 is the gap before g1 in g4, g3, g2, g1; with
    // g4 and g3 taken out and put there the result is g2, g4, g3, g1. Index 2 for g3 and g2 lies
    // between the two themselves, so the order stays as it was.
    const std::vector<Case> cases = {
        {"down, in dragged order", {g4.get(), g3.get()}, 3, {g2.get(), g4.get(), g3.get(), g1.get()}},
        {"up, reversed", {g1.get(), g2.get()}, 0, {g1.get(), g2.get(), g4.get(), g3.get()}},
        {"around a dragged one", {g3.get(), g2.get()}, 2, {g4.get(), g3.get(), g2.get(), g1.get()}},
        {"to the back", {g4.get()}, 4, {g3.get(), g2.get(), g1.get(), g4.get()}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Result r = drag(cc, k.dragged, cc, l, k.index);
        ASSERT_TRUE(r.accepted);
        EXPECT_EQ(graphicsOf(l), k.expected);
        while (undo->canUndo()) undo->undo();
        // The loop above undoes as many steps as there are, which also suits the case whose order
        // does not change. Clearing then drops the redo steps before the next case.
        undo->removeAllActions();
        ASSERT_EQ(graphicsOf(l), (std::vector<Graphic*>{g4.get(), g3.get(), g2.get(), g1.get()}));
        turn();
        showRows(o);
    }
}

TEST_F(SidebarProvidersTest, AGroupTheDraggedMembersLeaveKeepsTwoMembersOrGoes) {
    ZDModel* A = canvasAt(0);
    ZDModel* B = canvasAt(1);
    ZDLayer* layerA = A->combinedLayers().front().get();
    ZDLayer* layerB = B->combinedLayers().front().get();
    struct Case {
        const char* what;
        int members;
        int dragged;
        std::size_t leftOnA;  // graphics of A's layer after the drop
    };
    // Each count includes the box outside the group. One of two dragged leaves that box and the
    // freed member, so 2; one of three leaves the box and the group, also 2. The count alone
    // cannot tell these apart, hence the look at the remaining groups below.
    for (const Case& k : std::vector<Case>{{"one of two: the other takes its place", 2, 1, 2},
                                           {"both of two: the group goes", 2, 2, 1},
                                           {"two of three: a group of one is no group", 3, 2, 2},
                                           {"one of three: the group stays", 3, 1, 2}}) {
        SCOPED_TRACE(k.what);
        auto before1 = box(A);
        std::vector<std::shared_ptr<Graphic>> members;
        for (int i = 0; i < k.members; ++i) members.push_back(box(A));
        auto group = Group::groupGraphics(members, nullptr);
        ASSERT_TRUE(group);
        undo->removeAllActions();
        turn();
        showRows(o);
        std::vector<kit::OutlineItem> rows;
        // The members are dragged as rows of their own from inside the group; the group's row is
        // not among them.
        for (int i = 0; i < k.dragged; ++i) rows.push_back(members[static_cast<std::size_t>(i)].get());
        const fnd::Value before = plist(document());
        Result r = drag(cc, rows, cc, layerB, 0);
        ASSERT_TRUE(r.accepted);
        EXPECT_EQ(layerB->graphicCount(), static_cast<std::size_t>(k.dragged));
        EXPECT_EQ(layerA->graphicCount(), k.leftOnA);
        for (auto& g : layerA->graphics()) {
            if (g->isGroup()) {
                EXPECT_GE(static_cast<Group*>(g.get())->graphics().size(), 2u);
            }
        }
        expectOneUndoStep(document(), before);
        undo->undo();
        undo->removeAllActions();
        // The undo has put the group back together, so removing the box and the group empties A's
        // layer. Every case builds its own graphics and relies on both layers being empty at the
        // start.
        A->removeGraphics({before1.get(), group.get()}, nullptr);
        ASSERT_EQ(layerA->graphicCount(), 0u);
        ASSERT_EQ(layerB->graphicCount(), 0u);
    }
}

TEST_F(SidebarProvidersTest, GraphicsGoIntoAGroupInDraggedOrder) {
    ZDModel* A = canvasAt(0);
    auto m1 = box(A), m2 = box(A);
    auto group = Group::groupGraphics({m1, m2}, nullptr);
    ASSERT_TRUE(group);
    auto g1 = box(A), g2 = box(A);
    ZDModel* B = canvasAt(1);
    auto fromB = box(B);
    undo->removeAllActions();
    turn();
    showRows(o);
    // Its own row, and a group into its own member, refuse.
    EXPECT_EQ(drag(cc, {group.get()}, cc, group.get(), -1, kit::DragOperationEvery, false).op, kit::DragOperationNone);
    EXPECT_EQ(drag(cc, {group.get()}, cc, group->graphics()[0].get(), -1, kit::DragOperationEvery, false).op,
              kit::DragOperationNone);
    const fnd::Value before = plist(document());
    // A copy of the two members before the drop, whereas the list read after it is a reference to
    // the group's current one.
    const auto members = group->graphics();
    // Index 1 lies between the two members. Graphics of A come first as g2, g1 although B's was
    // dragged between them, which gives first member, g2, g1, the copy from B, second member.
    // Those of A are the same objects as before; the one from another canvas is replaced by a
    // copy.
    Result r = drag(cc, {g2.get(), fromB.get(), g1.get()}, cc, group.get(), 1);
    ASSERT_EQ(r.op, kit::DragOperationMove);
    ASSERT_TRUE(r.accepted);
    const auto& now = group->graphics();
    ASSERT_EQ(now.size(), 5u);
    // The graphics of each canvas in their dragged order (canvas after canvas).
    EXPECT_EQ(now[0], members[0]);
    EXPECT_EQ(now[1], g2);
    EXPECT_EQ(now[2], g1);
    EXPECT_EQ(now[4], members[1]);
    EXPECT_EQ(now[3]->model(), A);  // fromB's copy
    EXPECT_NE(now[3], fromB);
    EXPECT_TRUE(B->graphics().empty());
    expectOneUndoStep(document(), before, "Move Graphics");
    // The group's layer locked: refused.
    group->layer()->setIsLocked(true, nullptr);
    auto free = box(B);
    turn();
    showRows(o);
    EXPECT_EQ(drag(cc, {free.get()}, cc, group.get(), 0, kit::DragOperationEvery, false).op, kit::DragOperationNone);
}

// ---- guides ------------------------------------------------------------------------------

class GuidesProviderTest : public SidebarProvidersTest {
protected:
    // The guides view is chosen before the rows are shown. Guides go onto A and B only, so C and D
    // serve as canvases without any, and adding them is cleared from the undo manager so that a
    // drop is the first step recorded.
    void SetUp() override {
        SidebarProvidersTest::SetUp();
        cc->setViewType(1);
        A = canvasAt(0);
        B = canvasAt(1);
        C = canvasAt(2);
        D = canvasAt(3);
        addGuides(A, B);
        undo->removeAllActions();
        turn();
        showRows(o);
    }
    std::vector<kit::OutlineItem> guidesOfA() { return guidesOf(*A); }
    ZDModel *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

TEST_F(GuidesProviderTest, ACanvasWithoutGuidesHasItsPlaceholderAndDropsLandOnTheCanvas) {
    GuidesSidebarLogicProvider& p = cc->guidesLogicProvider();
    EXPECT_EQ(p.numberOfChildrenOfItem(*o, C), 1);
    EXPECT_EQ(p.numberOfChildrenOfItem(*o, A), 3);
    EXPECT_EQ(p.numberOfChildrenOfItem(*o, nullptr), 4);
    const std::vector<kit::OutlineItem> guides = guidesOfA();
    EXPECT_EQ(static_cast<const ZDManualGuide*>(guides[0])->isVertical(), true);
    kit::OutlineItem placeholder = o->placeholderFor(C);
    ASSERT_GE(o->rowForItem(placeholder), 0);
    EXPECT_EQ(p.numberOfChildrenOfItem(*o, placeholder), 0);
    // The placeholder comes first, while C still has no guides. Both targets, the placeholder with
    // index -1 and C with index 0, must be answered with C and index -1, since guides have no
    // place in an order to drop into.
    for (kit::OutlineItem onto : {placeholder, static_cast<kit::OutlineItem>(C)}) {
        const fnd::Value before = plist(document());
        Result r = drag(cc, guides, cc, onto, onto == C ? 0 : -1);
        EXPECT_EQ(r.op, kit::DragOperationCopy);
        EXPECT_EQ(r.item, C);
        EXPECT_EQ(r.index, -1);
        ASSERT_TRUE(r.accepted);
        EXPECT_EQ(C->verticalGuides().size(), 1u);
        EXPECT_EQ(C->horizontalGuides().size(), 2u);
        expectOneUndoStep(document(), before);
        undo->undo();
        undo->removeAllActions();
        turn();
        showRows(o);
    }
}

TEST_F(GuidesProviderTest, GuidesGoToTheSelectedCanvasesWhenTheTargetIsAmongThem) {
    o->selectItems({A, B, C}, {});
    const fnd::Value before = plist(document());
    // Onto a guide row of B: its canvas, and with it A and C.
    Result r = drag(cc, guidesOfA(), cc, B->verticalGuides().front().get(), -1);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.item, B);
    // A is among the selected canvases and so also receives its own guides, but each has its equal
    // there already and the count stays at three.
    EXPECT_EQ(A->verticalGuides().size() + A->horizontalGuides().size(), 3u);  // similar ones skipped
    EXPECT_EQ(B->verticalGuides().size(), 2u);
    EXPECT_EQ(B->horizontalGuides().size(), 2u);
    EXPECT_EQ(C->verticalGuides().size(), 1u);
    EXPECT_EQ(C->horizontalGuides().size(), 2u);
    EXPECT_TRUE(D->verticalGuides().empty());
    expectOneUndoStep(document(), before);
    undo->undo();
    turn();
    showRows(o);
    // The selection is made again after the undo and the new display of the rows, so that the next
    // drop is tested with D clearly outside it.
    o->selectItems({A, B, C}, {});
    // D is not selected: D alone.
    r = drag(cc, guidesOfA(), cc, D, -1);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(D->horizontalGuides().size(), 2u);
    EXPECT_EQ(C->horizontalGuides().size(), 0u);
}

TEST_F(GuidesProviderTest, SimilarGuidesAreSkippedAlsoAmongTheDroppedOnes) {
    // Only 0.0001 away from 80, this guide counts as similar without being equal, so the
    // comparison has to allow a small difference.
    A->addHorizontalGuide(std::make_shared<ZDManualGuide>(80.0001, false), nullptr);
    turn();
    showRows(o);
    const std::size_t before = A->horizontalGuides().size();
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems(guidesOfA(), pb));
    // Back onto their own canvas: nothing new.
    Result r = dropPasteboard(pb, cc, cc, A, -1);
    // The drop counts as accepted even though it adds nothing. The same pasteboard is then used
    // for a second drop.
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(A->horizontalGuides().size(), before);
    // Onto D: of the two similar ones only the first.
    r = dropPasteboard(pb, cc, cc, D, -1);
    ASSERT_TRUE(r.accepted);
    // A offers three horizontal guides, two of them similar. D starts empty, so the second can
    // only be skipped by comparing it with the one just added.
    EXPECT_EQ(D->horizontalGuides().size(), 2u);
    EXPECT_EQ(D->verticalGuides().size(), 1u);
}

}  // namespace
