// Copying canvases into a portfolio (also from another document, with the
// masters they show, each once), copying graphics for a canvas and placing
// graphics in layers and groups: each change undoes and redoes to exactly
// the property list before and after.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "DravelShapes/ZDModelStructureEditing.h"
#include "ZDModelTestSupport.h"
#include "foundation/UndoManager.h"

using namespace zdtest;

namespace {

// The property list used for comparisons. The "ActiveSheet" entry is taken out so that a different
// active canvas alone never makes two states unequal.
fnd::Value contents(const ZDPortfolio& p) {
    fnd::Value v = p.propertyListRepresentation();
    v.remove("ActiveSheet");
    return v;
}

// Runs change with undo on p; undo gives back the list before, redo the one after.
void expectUndoable(ZDPortfolio& p, fnd::UndoManager& um, const std::function<void()>& change) {
    const fnd::Value before = contents(p);
    // The group is opened by hand because the fixture turns grouping by event off; it makes
    // everything the change registers one single undo step.
    um.beginUndoGrouping();
    change();
    um.endUndoGrouping();
    const fnd::Value after = contents(p);
    // Without this check a change that does nothing would pass the undo and redo comparisons
    // trivially.
    EXPECT_NE(after, before);
    um.undo();
    EXPECT_EQ(contents(p), before);
    // The helper ends with the change redone, so callers can examine its result afterwards and
    // need one more undo to get rid of it.
    um.redo();
    EXPECT_EQ(contents(p), after);
}

// Collects the identifiers of all graphics on all canvases of p. A duplicate makes the set smaller
// than the count: 10 graphics with one shared identifier give 9 against 10. Each identifier must
// also be nonzero and lead back to its own graphic in its canvas.
void expectDistinctIdentifiers(const ZDPortfolio& p) {
    std::set<long> ids;
    std::size_t count = 0;
    for (const auto& m : p.models())
        for (Graphic* g : m->allGraphics()) {
            ids.insert(g->uniqueID());
            ++count;
            EXPECT_NE(g->uniqueID(), 0);
            EXPECT_EQ(m->getGraphicForUniqueID(g->uniqueID()), g);
        }
    EXPECT_EQ(ids.size(), count);
}

class ModelStructureEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both documents come from the same builder but share no objects; only the target gets the
        // undo manager, as only the target is changed.
        source = buildRichDocument();
        target = buildRichDocument();
        target.portfolio->setUndoManager(&um);
        um.setGroupsByEvent(false);
    }
    RichDocument source, target;
    fnd::UndoManager um;
};

TEST_F(ModelStructureEditingTest, CanvasesOfAnotherDocumentBringCopiesOfTheirMastersOnce) {
    ZDPortfolio& p = *target.portfolio;
    const std::size_t masters = p.masterModels().size();
    std::shared_ptr<ZDModel> first, second;
    expectUndoable(p, um, [&] {
        // One copier serves both calls, which is what lets the second copy reuse the master
        // brought in by the first. Both copies go in at index 1, so the one made last pushes the
        // other back: the order becomes old canvas, first, second, old canvas.
        ZDCanvasCopier copier(p);
        second = copier.duplicateModel(*source.second, 1, false, &um);
        first = copier.duplicateModel(*source.first, 1, false, &um);
    });
    ASSERT_TRUE(first && second);
    ASSERT_EQ(p.models().size(), 4u);
    EXPECT_EQ(p.models()[1], first);
    EXPECT_EQ(p.models()[2], second);
    // Both source canvases show the same master, yet the list grows by just one, and the copy is
    // found at its end.
    ASSERT_EQ(p.masterModels().size(), masters + 1);
    ZDModel* master = p.masterModels().back().get();
    EXPECT_NE(master, source.master.get());
    EXPECT_EQ(master->graphics().size(), source.master->graphics().size());
    ASSERT_EQ(first->sharedLayers().size(), 1u);
    ASSERT_EQ(second->sharedLayers().size(), 1u);
    EXPECT_EQ(first->sharedLayers().front()->masterModel().get(), master);
    EXPECT_EQ(second->sharedLayers().front()->masterModel().get(), master);
    // The clone's own flags come along (the second canvas's is locked).
    EXPECT_TRUE(second->sharedLayers().front()->isLocked());
    EXPECT_EQ(first->graphics().size(), source.first->graphics().size());
    expectDistinctIdentifiers(p);
    // The copied image is this document's own.
    bool sawImage = false;
    for (Graphic* g : first->allGraphics())
        if (auto fill = g->imageFill(); fill && fill->imageReference()) {
            sawImage = true;
            // Looking the identifier up in p must give the very same object the fill holds; a
            // reference still belonging to the source would fail here.
            EXPECT_EQ(p.imageReferenceForIdentifier(fill->imageReference()->identifier()), fill->imageReference());
        }
    // Guards the loop above, which checks nothing if no copied graphic has an image.
    EXPECT_TRUE(sawImage);
    EXPECT_EQ(source.portfolio->imageReferenceForIdentifier(source.image->identifier()), source.image);
    // The source is left as it was.
    EXPECT_EQ(source.first->sharedLayers().front()->masterModel(), source.master);
}

TEST_F(ModelStructureEditingTest, WithinOneDocumentCopiesShareTheMasters) {
    ZDPortfolio& p = *target.portfolio;
    const std::size_t masters = p.masterModels().size();
    std::shared_ptr<ZDModel> copy;
    // Index 99 is beyond the end of the canvas list, so the copy lands at the back. Its master
    // already belongs to this portfolio and is shared instead of copied.
    expectUndoable(p, um, [&] { copy = ZDCanvasCopier(p).duplicateModel(*target.first, 99, false, &um); });
    ASSERT_TRUE(copy);
    EXPECT_EQ(p.models().back(), copy);
    EXPECT_EQ(p.masterModels().size(), masters);
    EXPECT_EQ(copy->sharedLayers().front()->masterModel(), target.master);
    EXPECT_NE(copy->sheetTitle(), target.first->sheetTitle());
    expectDistinctIdentifiers(p);
    // A master copied as a master is a new master.
    std::shared_ptr<ZDModel> master;
    // The third argument is now true, so index 0 counts in the list of masters, not in that of
    // canvases.
    expectUndoable(p, um, [&] { master = ZDCanvasCopier(p).duplicateModel(*target.master, 0, true, &um); });
    ASSERT_TRUE(master);
    EXPECT_EQ(p.masterModels().front(), master);
}

TEST_F(ModelStructureEditingTest, GraphicsAreCopiedForACanvasAndInsertedInOrder) {
    ZDPortfolio& p = *target.portfolio;
    ZDLayer* layer = target.second->layers()[0].get();
    std::vector<Graphic*> originals;
    for (const auto& g : source.first->layers()[0]->graphics()) originals.push_back(g.get());
    auto copies = ZDDuplicatedGraphics(*target.second, originals);
    ASSERT_EQ(copies.size(), originals.size());
    for (const auto& c : copies) {
        // Fresh copies belong to nobody and have identifier 0; they get a real one when they are
        // inserted, as expectDistinctIdentifiers checks later on.
        EXPECT_EQ(c->owner(), nullptr);
        EXPECT_EQ(c->uniqueID(), 0);
    }
    const std::size_t before = layer->graphicCount();
    struct Case {
        const char* what;
        std::size_t index;
        std::size_t expectedAt;
    };
    // The first inserted graphic is expected at expectedAt and the others right behind it in
    // order. Index 500 is cut down to the old count, so with 4 graphics in the layer the copies
    // would start at 4.
    for (const Case& k : std::vector<Case>{{"at the front", 0, 0}, {"past the end: the back", 500, before}}) {
        SCOPED_TRACE(k.what);
        // New copies for each case, since the previous ones have already been through a layer.
        auto fresh = ZDDuplicatedGraphics(*target.second, originals);
        expectUndoable(p, um, [&] { ZDInsertGraphics(*target.second, fresh, k.index, *layer, &um); });
        ASSERT_EQ(layer->graphicCount(), before + fresh.size());
        for (std::size_t i = 0; i < fresh.size(); ++i)
            EXPECT_EQ(layer->graphics()[k.expectedAt + i], fresh[i]);
        expectDistinctIdentifiers(p);
        // Takes out the graphics that expectUndoable left redone, so that "before" is again the
        // true count for the next case.
        um.undo();
    }
    // Nothing goes onto a shared layer.
    ZDLayer* clone = target.second->sharedLayers().front().get();
    // Taken before the refused insertion; the list must come out equal although an undo manager
    // was passed along.
    const fnd::Value unchanged = contents(p);
    ZDInsertGraphics(*target.second, ZDDuplicatedGraphics(*target.second, originals), 0, *clone, &um);
    EXPECT_EQ(contents(p), unchanged);
    EXPECT_TRUE(ZDDuplicatedGraphics(*target.second, {}).empty());
}

TEST_F(ModelStructureEditingTest, AGraphicJoinsAGroupAtAnIndexAndNeverItsOwnAncestor) {
    ZDPortfolio& p = *target.portfolio;
    ZDLayer* main = target.first->layers()[0].get();
    std::shared_ptr<Group> group;
    // If the layer held several groups the last one would be used, as the loop does not stop at
    // the first.
    for (const auto& g : main->graphics())
        if (auto gr = std::dynamic_pointer_cast<Group>(g)) group = gr;
    ASSERT_TRUE(group);
    auto box = main->graphics().front();
    ASSERT_FALSE(box->isGroup());
    const auto members = group->graphics();
    expectUndoable(p, um, [&] { EXPECT_TRUE(ZDAddGraphicToGroup(*group, box, 1, &um)); });
    ASSERT_EQ(group->graphics().size(), members.size() + 1);
    EXPECT_EQ(group->graphics()[1], box);
    EXPECT_EQ(box->group(), group.get());
    // Joining the group takes the box out of the layer's own list; it must not be in both places.
    EXPECT_EQ(main->indexOfGraphic(box.get()), -1);
    // A member moved within its group; an index past the end: its back.
    expectUndoable(p, um, [&] { EXPECT_TRUE(ZDAddGraphicToGroup(*group, box, 99, &um)); });
    EXPECT_EQ(group->graphics().back(), box);
    // A group into itself or into its own member group: refused, nothing changes.
    auto inner = Group::groupWithGraphics({shape("Circle", {0, 0, 5, 5}), shape("Circle", {9, 9, 5, 5})});
    // With inner now a member of group, putting group into inner would close a circle. This step
    // passes no undo manager because it is only preparation.
    EXPECT_TRUE(ZDAddGraphicToGroup(*group, inner, 0, nullptr));
    const fnd::Value unchanged = contents(p);
    EXPECT_FALSE(ZDAddGraphicToGroup(*group, group, 0, &um));
    EXPECT_FALSE(ZDAddGraphicToGroup(*inner, group, 0, &um));
    EXPECT_EQ(contents(p), unchanged);
}

}  // namespace
