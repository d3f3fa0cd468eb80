// The Outline view's provider: the outline cache, the rows' counts, graphics
// and topics, and the selection handed over after a reload.
#include <gtest/gtest.h>

#include <functional>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/UndoManager.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"
#include "OutlineTestSupport.h"

namespace {

using outlinetest::firstDifference;
using outlinetest::join;

// Each test builds a small portfolio of canvases, hands their raw pointers to a provider and
// compares the outline trees it returns with the graphics they were built from. The provider keeps
// one tree for a canvas that has topics, and later calls read that same tree until a change or a
// deletion is reported for the canvas. Nodes come back as plain pointers into those trees, while
// reload selections are handed over as shared pointers. The document is declared before the
// provider in the tests, so the canvases outlive it.
std::shared_ptr<ShapedGraphic> box(ZDModel* m, double x, double y, const char* text) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 60, 30});
    if (g->textArea()) g->textArea()->setTextContents(text, nullptr);
    m->addGraphic(g, nullptr);
    return g;
}

// Canvas 0: P -> A, P -> B; canvas 1: X -> Y; canvas 2 empty.
struct Document {
    // The portfolio owns the canvases, so m0, m1 and m2 stay valid only while it lives. The shapes
    // are shared pointers because the tests compare them with what nodes and selections return.
    ZDPortfolio portfolio;
    ZDModel *m0, *m1, *m2;
    std::shared_ptr<ShapedGraphic> p, a, b, x, y;
    Document() {
        m0 = portfolio.addModelAtIndex(0, nullptr).get();
        m1 = portfolio.addModelAtIndex(1, nullptr).get();
        m2 = portfolio.addModelAtIndex(2, nullptr).get();
        p = box(m0, 0, 0, "P");
        a = box(m0, 0, 100, "A");
        b = box(m0, 100, 100, "B");
        // The line's tail becomes the parent and its head the child, which makes P the single
        // top-level topic, with A and B below it.
        join(m0, p.get(), a.get());
        join(m0, p.get(), b.get());
        x = box(m1, 0, 0, "X");
        y = box(m1, 0, 100, "Y");
        join(m1, x.get(), y.get());
    }
    std::vector<ZDModel*> models() const { return {m0, m1, m2}; }
};

TEST(OutlineProvider, CountsCanvasesTopicsAndThePlaceholder) {
    Document d;
    OutliningSidebarLogicProvider provider(d.models());
    EXPECT_EQ(provider.numberOfChildrenOfRoot(), 3);
    EXPECT_EQ(provider.numberOfChildrenOfModel(*d.m0), 1);  // P
    EXPECT_EQ(provider.numberOfChildrenOfModel(*d.m2), 1);  // the placeholder
    // The tree's root stands above the topics, so its first child is P. The raw pointer stays
    // usable after this statement because canvas 0 has topics and its tree is therefore held in
    // the cache.
    ZDOutlineNode* p = provider.outlineForModel(*d.m0)->rootNode()->childAt(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->graphic(), d.p);
    EXPECT_EQ(OutliningSidebarLogicProvider::numberOfChildrenOfNode(*p), 2);
    // A canvas without topics is never cached: each request builds its own tree.
    auto first = provider.outlineForModel(*d.m2), second = provider.outlineForModel(*d.m2);
    // Both trees are still held here, so different addresses really mean two trees and not one
    // address used twice.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->count(), 0u);
    EXPECT_FALSE(provider.isCached(*d.m2));
    EXPECT_TRUE(provider.isCached(*d.m0));
}

TEST(OutlineProvider, KeepsTheCachedTreeUntilToldTheCanvasChanged) {
    Document d;
    OutliningSidebarLogicProvider provider(d.models());
    auto tree = provider.outlineForModel(*d.m0);
    box(d.m0, 300, 0, "Q");  // a new top-level topic
    // The provider does not watch the canvas: until it is told of the change it hands out the same
    // tree, and the count below comes from that tree, 1 for P without Q.
    EXPECT_EQ(provider.outlineForModel(*d.m0), tree);
    EXPECT_EQ(provider.numberOfChildrenOfModel(*d.m0), 1);
    // Without an outline view the change only forgets the cache.
    provider.structuralChange(d.m0, nullptr);
    EXPECT_FALSE(provider.isCached(*d.m0));
    auto again = provider.outlineForModel(*d.m0);
    EXPECT_NE(again, tree);
    // The count covers top-level topics only: P and the unconnected Q make 2, while A and B below
    // P are left out.
    EXPECT_EQ(again->count(), 2u);
    // The old tree's nodes stay readable until the rows have been reloaded.
    EXPECT_NE(tree->rootNode()->childAt(0)->graphic(), nullptr);
    // The request for the second tree cached the canvas again, so there is something here for the
    // deletion to drop.
    provider.didDelete(d.m0);
    EXPECT_FALSE(provider.isCached(*d.m0));
    provider.didDelete(d.m2);  // nothing cached: nothing happens
}

TEST(OutlineProvider, TurnsGraphicsIntoTopicsAcrossCanvasesInTheirOrder) {
    Document d;
    OutliningSidebarLogicProvider provider(d.models());
    auto loose = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});  // on no canvas
    auto line = d.m0->graphics().front();                                           // a line: no topic
    // Five graphics go in and three nodes come out: the loose shape and the line are dropped
    // without leaving a gap or a null. The order is that of the argument, so Y of canvas 1 comes
    // before A of canvas 0.
    std::vector<ZDOutlineNode*> nodes = provider.nodesFor({d.y.get(), loose.get(), d.a.get(), line.get(), d.x.get()});
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->graphic(), d.y);
    EXPECT_EQ(nodes[1]->graphic(), d.a);
    EXPECT_EQ(nodes[2]->graphic(), d.x);
    // Looking up topics builds and caches the trees of the canvases involved, so no earlier call
    // to outlineForModel is needed.
    EXPECT_TRUE(provider.isCached(*d.m0));
    EXPECT_TRUE(provider.isCached(*d.m1));
    ZDOutlineNode root;
    // A node without a graphic is skipped on the way back, so three nodes give the two graphics Y
    // and X, still in the order asked for.
    auto graphics = OutliningSidebarLogicProvider::existingGraphicsForNodes({nodes[0], &root, nodes[2]});
    EXPECT_EQ(graphics, (std::vector<std::shared_ptr<Graphic>>{d.y, d.x}));
}

TEST(OutlineProvider, AppliesThePendingSelectionOnceForTheGivenCanvas) {
    Document d;
    OutliningSidebarLogicProvider provider(d.models());
    ZDSelection selection;
    selection.clearAndSelectGraphic(d.p);
    EXPECT_FALSE(provider.hasSelectionToApplyAfterReload());
    provider.updateSelectionAfterReload(selection, d.m0);  // nothing pending: nothing happens
    EXPECT_TRUE(selection.graphicIsSelected(d.p.get()));

    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Graphic>> pending;
        ZDModel* canvas;
        std::vector<std::shared_ptr<Graphic>> selected;
    };
    const std::vector<Case> cases = {
        {"topics of the canvas", {d.a, d.b}, d.m0, {d.a, d.b}},
        {"topics of another canvas select nothing", {d.x}, d.m0, {}},
        {"only the given canvas's", {d.x, d.a}, d.m0, {d.a}},
        {"an empty list clears the selection", {}, d.m0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Graphic*> graphics;
        for (auto& g : c.pending) graphics.push_back(g.get());
        std::vector<std::shared_ptr<ZDOutlineNode>> pending;
        // The pending list shares ownership of its nodes, so they survive even if their tree is
        // dropped before the reload. shared_from_this works only on nodes already owned by a
        // shared pointer, which those of a cached tree are.
        for (ZDOutlineNode* n : provider.nodesFor(graphics)) pending.push_back(n->shared_from_this());
        provider.setItemsToSelectOnNextReload(pending);
        // P is in none of the expected results, so a selection that was left alone shows up as a
        // failure in each case.
        selection.clearAndSelectGraphic(d.p);
        // This holds for the empty list too: a pending empty list clears the selection, whereas no
        // pending list leaves it as it is.
        EXPECT_TRUE(provider.hasSelectionToApplyAfterReload());
        provider.updateSelectionAfterReload(selection, c.canvas);
        EXPECT_FALSE(provider.hasSelectionToApplyAfterReload());
        std::vector<std::shared_ptr<Graphic>> now(selection.selectedGraphics().begin(),
                                                  selection.selectedGraphics().end());
        // Both sides are sorted by address, so only which graphics are selected matters and not
        // their order.
        std::sort(now.begin(), now.end());
        std::vector<std::shared_ptr<Graphic>> want = c.selected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(now, want);
    }
}

TEST(OutlineProvider, KnowsTheRelationshipsByTheirValues) {
    for (long v = 0; v <= 4; ++v) EXPECT_EQ(OutliningSidebarLogicProvider::relationshipFromRawValue(v), v);
    // The result is optional: 0 to 4 are returned as they are, and the values just outside that
    // range give an empty result.
    EXPECT_FALSE(OutliningSidebarLogicProvider::relationshipFromRawValue(-1));
    EXPECT_FALSE(OutliningSidebarLogicProvider::relationshipFromRawValue(5));
}

TEST(OutlineProvider, NewTopicsGoOnALayerThatTakesThem) {
    struct Case {
        const char* what;
        std::function<void(Document&, fnd::UndoManager&)> setUp;
    };
    const std::vector<Case> cases = {
        {"the active layer is a shared layer's appearance",
         [](Document& d, fnd::UndoManager& um) {
             auto own = d.m0->addLayerAtCombinedIndex(0, nullptr);
             auto clone = d.m0->convertLayerToShared(own.get(), &um);
             ASSERT_NE(clone, nullptr);
             d.m0->setActiveLayer(clone.get());
         }},
        {"the neighbours lie on a locked layer, the only one",
         [](Document& d, fnd::UndoManager&) { d.m0->layers().front()->setIsLocked(true, nullptr); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Document d;
        fnd::UndoManager um;
        d.portfolio.setUndoManager(&um);
        k.setUp(d, um);
        // Whatever the setup recorded is dropped here, so the single undo below can only take back
        // the new topic.
        um.removeAllActions();
        // The snapshot is taken after the setup, because undo must bring back the prepared canvas
        // with its shared or locked layer, not the document as first built.
        const fnd::Value before = d.portfolio.propertyListRepresentation();
        OutliningSidebarLogicProvider provider(d.models());
        auto made = provider.createWithRelationship(OutliningSidebarLogicProvider::Child, provider.nodesFor({d.p.get()}),
                                                    *d.m0, &um);
        ASSERT_EQ(made.size(), 1u);
        Graphic* g = made.front()->graphic().get();
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->layer(), nullptr);
        // The new graphic may lie neither on a shared layer's appearance nor on a locked layer. In
        // the second case the canvas's only layer is locked, so the topic has to end up on another
        // one, and the undo below must take that back as well.
        EXPECT_FALSE(g->layer()->isLayerClone());
        EXPECT_FALSE(g->layer()->isLocked());
        EXPECT_EQ(g->model(), d.m0);
        EXPECT_EQ(made.front()->parentNode()->graphic(), d.p);
        // One step puts the canvas back.
        um.undo();
        EXPECT_EQ(firstDifference(d.portfolio.propertyListRepresentation(), before), "");
        // With the stack empty after one undo, the graphic, its connection to P and any layer
        // change must have been recorded as one step.
        EXPECT_FALSE(um.canUndo());
    }
}

}  // namespace
