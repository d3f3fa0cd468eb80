// The sidebar's providers between two documents, each in its own window:
// canvases, layers, graphics and guides copied into another document, and
// rows of a sidebar of another view type refused. Every drop is one undo
// step: undo gives back the document's property list, redo the one after.
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ControlTestSupport.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarDragAndDrop.h"
#include "tests/sidebar/SidebarDropSupport.h"

using namespace controltest;

namespace {

// The fixture opens a document with four canvases, and tests that need a source elsewhere open a
// second document with its own window. A test fills the source, clears its undo history, takes
// property lists of the documents and then drops through the helpers drag or dropPasteboard, whose
// result tells the operation and whether the drop was accepted. Afterwards it checks the copies,
// that the source is unchanged, and that the target gained one named undo step. The controller and
// outline pointers are not owned here: they are good only while the document of their window is
// open.
class SidebarProvidersTest : public ControlTest, public sidebardrop::SidebarDrops {
protected:
    // The base class is set up first, because open() and the document belong to it.
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(4);
        cc = wc->canvasController();
        o = cc->canvasOutlineView();
        wc->window()->display();
        turn();
    }
    // The second document goes first, while the base class is still intact. It is null in tests
    // that never opened one.
    void TearDown() override {
        if (doc2) doc2->close();
        doc2.reset();
        ControlTest::TearDown();
    }
    // A second document with its own window.
    void openSecond(int canvases) {
        doc2 = std::make_shared<TestDocument>(canvases);
        auto w = kit::Storyboard::instantiate<DravelWindowController>(DravelWindowController::StoryboardName,
                                                                      DravelWindowController::StoryboardIdentifier);
        // The plain pointer is taken before the move, since w is empty afterwards and the document
        // then owns the controller.
        wc2 = w.get();
        doc2->addWindowController(std::move(w));
        cc2 = wc2->canvasController();
        o2 = cc2->canvasOutlineView();
        wc2->window()->display();
        turn();
    }

    DravelWindowController* wc = nullptr;
    ZDCanvasController* cc = nullptr;
    ZDCanvasOutlineView* o = nullptr;
    std::shared_ptr<TestDocument> doc2;
    DravelWindowController* wc2 = nullptr;
    ZDCanvasController* cc2 = nullptr;
    ZDCanvasOutlineView* o2 = nullptr;
};

// ---- canvases ----------------------------------------------------------------------------

TEST_F(SidebarProvidersTest, CanvasesCopiedIntoAnotherDocumentBringTheirMastersOnce) {
    openSecond(2);
    ZDModel* X = doc2->canvas(0);
    ZDModel* Y = doc2->canvas(1);
    box(X);
    // The box drawn just before lies on this layer, so it moves into the master together with it.
    auto shared = X->convertLayerToShared(X->combinedLayers().front().get(), nullptr);
    ASSERT_TRUE(shared);
    box(shared->masterModel().get());
    // The second canvas gets the same master, so two dragged canvases now refer to one.
    Y->addMasterModel(shared->masterModel(), 0, nullptr);
    box(Y);
    // With the history cleared, canUndo at the end of the test can only be true if the drop itself
    // changed the source.
    doc2->undoManager()->removeAllActions();
    turn();
    const fnd::Value before = plist(*doc);
    const fnd::Value sourceBefore = plist(*doc2);
    const std::size_t masters = doc->portfolio.masterModels().size();

    // Dropped between the canvases at index 1, in the order dragged: Y lands at 1 and X at 2, and
    // 4 + 2 gives six canvases.
    Result r = drag(cc2, {Y, X}, cc, nullptr, 1);
    ASSERT_EQ(r.op, kit::DragOperationCopy);
    ASSERT_TRUE(r.accepted);
    ASSERT_EQ(doc->portfolio.models().size(), 6u);
    // One master more, not two: both copies must share the one that was brought along.
    ASSERT_EQ(doc->portfolio.masterModels().size(), masters + 1);
    ZDModel* master = doc->portfolio.masterModels().back().get();
    ZDModel* copyY = doc->canvas(1);
    ZDModel* copyX = doc->canvas(2);
    std::set<std::string> titles;
    for (auto& m : doc->portfolio.models()) titles.insert(m->sheetTitle());
    // A set drops repeats, so six titles for six canvases means that no copy kept a name already
    // in use.
    EXPECT_EQ(titles.size(), 6u);
    ASSERT_EQ(copyY->sharedLayers().size(), 1u);
    ASSERT_EQ(copyX->sharedLayers().size(), 1u);
    EXPECT_EQ(copyY->sharedLayers().front()->masterModel().get(), master);
    EXPECT_EQ(copyX->sharedLayers().front()->masterModel().get(), master);
    EXPECT_EQ(master->graphics().size(), shared->masterModel()->graphics().size());
    // This is Y's own box; the one on the shared layer is counted on the master.
    EXPECT_EQ(copyY->graphics().size(), 1u);
    // The copies take this document's identifiers: none is found twice.
    std::set<long> ids;
    std::size_t count = 0;
    for (auto& m : doc->portfolio.models())
        for (Graphic* g : m->allGraphics()) {
            ids.insert(g->uniqueID());
            ++count;
            EXPECT_EQ(m->getGraphicForUniqueID(g->uniqueID()), g);
        }
    // Each graphic is counted but each identifier is kept once, so the two numbers differ as soon
    // as one identifier occurs twice in the document.
    EXPECT_EQ(ids.size(), count);
    EXPECT_EQ(plist(*doc2), sourceBefore);
    expectOneUndoStep(*doc, before, "Copy Canvases");
    EXPECT_FALSE(doc2->undoManager()->canUndo());
}

TEST_F(SidebarProvidersTest, AReadOnlyDocumentAndASidebarOfAnotherViewTypeRefuseEveryDrop) {
    ZDModel* A = doc->canvas(0);
    auto g = box(A);
    A->addHorizontalGuide(std::make_shared<ZDManualGuide>(30, false), nullptr);
    turn();
    showRows(o);
    std::vector<kit::Pasteboard*> drags;
    // One item of each kind, each on a pasteboard of its own: a canvas, a layer and a graphic.
    for (kit::OutlineItem item : std::vector<kit::OutlineItem>{doc->canvas(2), A->combinedLayers().front().get(), g.get()}) {
        drags.push_back(&kit::Pasteboard::withUniqueName());
        ASSERT_TRUE(cc->writeItems({item}, *drags.back()));
    }
    kit::Pasteboard& guide = kit::Pasteboard::withUniqueName();
    // The controller shows layers at this point, so the guide is written through the helper and
    // not through the controller.
    ASSERT_TRUE(SidebarDragHelper::writeItems({static_cast<ZDGuide*>(A->horizontalGuides().front().get())}, guide));
    drags.push_back(&guide);
    const fnd::Value before = plist(*doc);
    // Set only after the pasteboards were written, so that it is the drop that gets refused and
    // not the start of the drag.
    wc->viewModel()->setReadOnly(true);
    for (kit::Pasteboard* pb : drags) {
        // Each pasteboard is tried on a canvas, where -1 means on the row itself, and then between
        // canvases at index 1.
        EXPECT_EQ(dropPasteboard(*pb, cc, cc, doc->canvas(1), -1).op, kit::DragOperationNone);
        EXPECT_EQ(dropPasteboard(*pb, cc, cc, nullptr, 1).op, kit::DragOperationNone);
    }
    // Editing is allowed again, so that the next refusal can only come from the differing view
    // types.
    wc->viewModel()->setReadOnly(false);
    // Rows dragged from a sidebar showing guides do not drop on one showing layers.
    openSecond(1);
    cc2->setViewType(1);
    EXPECT_EQ(dropPasteboard(*drags[0], cc2, cc, nullptr, 1).op, kit::DragOperationNone);
    // The list was taken before the first drop, so this covers the whole series of refused drops.
    EXPECT_EQ(plist(*doc), before);
}

// ---- layers ------------------------------------------------------------------------------

TEST_F(SidebarProvidersTest, LayersFromAnotherDocumentAreCopiedWithTheirMasters) {
    openSecond(1);
    ZDModel* X = doc2->canvas(0);
    box(X);
    X->addLayerAtCombinedIndex(1, nullptr);
    // Only the second layer becomes shared, so the drag below carries one plain layer and one
    // shared one.
    auto shared = X->convertLayerToShared(X->combinedLayers()[1].get(), nullptr);
    box(shared->masterModel().get());
    doc2->undoManager()->removeAllActions();
    turn();
    showRows(o2);
    ZDModel* A = doc->canvas(0);
    const fnd::Value before = plist(*doc);
    const fnd::Value sourceBefore = plist(*doc2);
    // Both go to the front of a canvas that has one layer, which makes three, with the plain layer
    // and its box at index 0.
    Result r = drag(cc2, {X->combinedLayers()[0].get(), shared.get()}, cc, A, 0);
    ASSERT_EQ(r.op, kit::DragOperationCopy);
    ASSERT_TRUE(r.accepted);
    ASSERT_EQ(A->combinedLayers().size(), 3u);
    EXPECT_EQ(A->combinedLayers()[0]->graphicCount(), 1u);
    ASSERT_EQ(A->sharedLayers().size(), 1u);
    ZDModel* master = A->sharedLayers().front()->masterModel().get();
    // The copied layer must point to a master in the receiving document. A link to the source's
    // master would tie the two documents together.
    EXPECT_EQ(master->portfolio(), &doc->portfolio);
    EXPECT_EQ(master->graphics().size(), 1u);
    EXPECT_EQ(plist(*doc2), sourceBefore);
    expectOneUndoStep(*doc, before, "Copy Layers");
}

// ---- graphics ----------------------------------------------------------------------------

TEST_F(SidebarProvidersTest, GraphicsFromAnotherDocumentAreCopied) {
    openSecond(1);
    ZDModel* X = doc2->canvas(0);
    auto x = box(X);
    doc2->undoManager()->removeAllActions();
    turn();
    showRows(o2);
    showRows(o);
    ZDModel* A = doc->canvas(0);
    const fnd::Value sourceBefore = plist(*doc2);
    const fnd::Value before = plist(*doc);
    // The target is a layer this time, so the layers of both outlines were made visible first.
    Result r = drag(cc2, {x.get()}, cc, A->combinedLayers().front().get(), 0);
    ASSERT_EQ(r.op, kit::DragOperationCopy);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(A->graphics().size(), 1u);
    // The dragged box still belongs to its own canvas: between documents a drop copies and does
    // not move.
    EXPECT_EQ(x->model(), X);
    EXPECT_EQ(plist(*doc2), sourceBefore);
    expectOneUndoStep(*doc, before, "Copy Graphic");
}

// ---- guides ------------------------------------------------------------------------------

class GuidesProviderTest : public SidebarProvidersTest {
protected:
    void SetUp() override {
        SidebarProvidersTest::SetUp();
        // The view type is switched before the rows are shown, so that the outline lists guides
        // and not layers. D gets no guides, which lets a test count what it receives.
        cc->setViewType(1);
        A = doc->canvas(0);
        B = doc->canvas(1);
        C = doc->canvas(2);
        D = doc->canvas(3);
        addGuides(A, B);
        doc->undoManager()->removeAllActions();
        turn();
        showRows(o);
    }
    std::vector<kit::OutlineItem> guidesOfA() { return guidesOf(*A); }
    ZDModel *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

TEST_F(GuidesProviderTest, GuidesFromAnotherDocumentKeepOrientationPositionAndColour) {
    openSecond(1);
    ZDModel* X = doc2->canvas(0);
    auto red = std::make_shared<ZDManualGuide>(42, true);
    red->setGuideColor(draw::Color::deviceRGB(1, 0, 0), nullptr);
    X->addVerticalGuide(red, nullptr);
    // The source sidebar must show guides as well, because rows from a sidebar of another view
    // type are refused.
    cc2->setViewType(1);
    turn();
    showRows(o2);
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc2->writeItems({red.get()}, pb));
    Result r = dropPasteboard(pb, cc2, cc, D, -1);
    ASSERT_EQ(r.op, kit::DragOperationCopy);
    ASSERT_TRUE(r.accepted);
    ASSERT_EQ(D->verticalGuides().size(), 1u);
    // Comparing the whole property lists covers position and colour at once, without naming each
    // value.
    EXPECT_EQ(D->verticalGuides().front()->propertyListRepresentation(), red->propertyListRepresentation());
    EXPECT_EQ(X->verticalGuides().size(), 1u);
    // A guide drag means nothing to the Layers view.
    cc->setViewType(0);
    // The same pasteboard was accepted a moment ago. Only the target's view type has changed, and
    // no source controller is given.
    EXPECT_EQ(dropPasteboard(pb, nullptr, cc, D, -1).op, kit::DragOperationNone);
}

}  // namespace
