// Structural changes (grouping, tables, subgraphs, layer and canvas order)
// undo and redo to exactly the saved state: do, undo, redo, undo, comparing
// the portfolio's property list each time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "DravelShapes/Shape.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "ZDModelTestSupport.h"

using namespace zdtest;

namespace {

// The canvas keeps ownership; the raw pointer is good only while the document holds the layer.
// Reordering layers changes which one this returns, so tests that add or move layers take the
// pointer beforehand.
ZDLayer* mainLayer(RichDocument& d) { return d.first->layers()[0].get(); }

// The graphics of the first canvas's main layer, front first.
std::vector<std::shared_ptr<Graphic>> mainGraphics(RichDocument& d) { return mainLayer(d)->graphics(); }

// Looks only at the layer's own list, not inside groups, and returns the frontmost match. The
// result is null when the layer has no group; the cases below use it unchecked, so they depend on
// the fixture having one.
std::shared_ptr<Group> firstGroup(RichDocument& d) {
    for (const auto& g : mainGraphics(d))
        if (auto group = std::dynamic_pointer_cast<Group>(g)) return group;
    return nullptr;
}

// Adds a 2 x 2 table to the main layer without undo (part of the fixture).
std::shared_ptr<TableGroup> addTable(RichDocument& d) {
    std::vector<std::shared_ptr<Graphic>> cells;
    // All four cells start with the same rectangle. Two columns of 50 and two rows of 20 fill the
    // 100 by 40 table frame used below.
    for (int i = 0; i < 4; ++i) cells.push_back(shape("Rectangle", {0, 0, 50, 20}, "cell"));
    auto table = TableGroup::tableWithGraphics(cells, {400, 400, 100, 40}, 2, {20, 20}, 2, {50, 50});
    // The table cases find it again as the front graphic of this layer, so they depend on a newly
    // added graphic landing in front.
    mainLayer(d)->addGraphic(table, nullptr);
    return table;
}

// The subgraph is already on the layer when it gets its two members and its background. Every step
// passes a null undo manager, so a later undo cannot reach into the setup.
std::shared_ptr<Subgraph> addSubgraph(RichDocument& d) {
    auto sub = std::make_shared<Subgraph>();
    mainLayer(d)->addGraphic(sub, nullptr);
    sub->setGraphics({shape("Circle", {500, 100, 40, 40}), shape("Circle", {600, 100, 40, 40})}, nullptr);
    sub->setBackgroundGraphic(shape("Rectangle", {0, 0, 10, 10}), nullptr);
    return sub;
}

// One row of the test table. The change must alter the saved state and register everything it does
// with the manager it is given, because the loop expects a single undo to restore the whole
// portfolio.
struct StructuralCase {
    const char* name;
    // May be null when the plain fixture is enough. It runs before the first snapshot, so what it
    // builds belongs to the state that undo must return to.
    std::function<void(RichDocument&)> prepare;  // without undo
    std::function<void(RichDocument&, fnd::UndoManager*)> change;
};

}  // namespace

// The second undo matters as much as the first: it passes only if redo has itself registered a
// complete way back.
TEST(StructuralUndo, DoUndoRedoUndoComparesTheSavedState) {
    const std::vector<StructuralCase> cases = {
        {"group two shapes", nullptr,
         [](RichDocument& d, fnd::UndoManager* um) {
             // This is a copy of the layer's list, so the indexes stay valid while grouping
             // rearranges the layer. An ASSERT in these lambdas leaves only the lambda; the loop
             // then carries on with its own checks.
             auto g = mainGraphics(d);
             ASSERT_TRUE(Group::groupGraphics({g[0], g[1]}, um));
         }},
        {"group a group and a shape", nullptr,
         [](RichDocument& d, fnd::UndoManager* um) {
             auto g = mainGraphics(d);
             // The front graphic must not be the group itself, or the list would name one graphic
             // twice and no group would be made.
             ASSERT_TRUE(Group::groupGraphics({firstGroup(d), g[0]}, um));
         }},
        {"ungroup", nullptr,
         [](RichDocument& d, fnd::UndoManager* um) { EXPECT_EQ(firstGroup(d)->ungroupWithUndoManager(um).size(), 2u); }},
        {"group inside a group",
         [](RichDocument& d) { firstGroup(d)->setGraphics({shape("Circle", {0, 0, 5, 5}), shape("Circle", {9, 9, 5, 5}), shape("Circle", {20, 20, 5, 5})}, nullptr); },
         [](RichDocument& d, fnd::UndoManager* um) {
             // The prepared group has three members and two of them are grouped, so one stays
             // beside the new group and the outer group is not simply replaced.
             auto members = firstGroup(d)->graphics();
             ASSERT_TRUE(Group::groupGraphics({members[0], members[1]}, um));
         }},
        {"table: duplicate a row", [](RichDocument& d) { addTable(d); },
         [](RichDocument& d, fnd::UndoManager* um) {
             auto t = std::dynamic_pointer_cast<TableGroup>(mainGraphics(d).front());
             // Copying row 0 of a 2 by 2 table gives three rows; the column case does the same
             // with the last column, index 1.
             t->duplicateRow(0, um);
             EXPECT_EQ(t->rows(), 3);
         }},
        {"table: duplicate a column", [](RichDocument& d) { addTable(d); },
         [](RichDocument& d, fnd::UndoManager* um) {
             auto t = std::dynamic_pointer_cast<TableGroup>(mainGraphics(d).front());
             t->duplicateColumn(1, um);
             EXPECT_EQ(t->columns(), 3);
         }},
        {"table: remove a row", [](RichDocument& d) { addTable(d); },
         [](RichDocument& d, fnd::UndoManager* um) {
             auto t = std::dynamic_pointer_cast<TableGroup>(mainGraphics(d).front());
             // The last row goes here, while the column case removes the first, so the cases cover
             // both ends of a table.
             t->removeRow(1, um);
             EXPECT_EQ(t->rows(), 1);
         }},
        {"table: remove a column", [](RichDocument& d) { addTable(d); },
         [](RichDocument& d, fnd::UndoManager* um) {
             auto t = std::dynamic_pointer_cast<TableGroup>(mainGraphics(d).front());
             t->removeColumn(0, um);
             EXPECT_EQ(t->columns(), 1);
         }},
        {"subgraph: collapse", [](RichDocument& d) { addSubgraph(d); },
         [](RichDocument& d, fnd::UndoManager* um) {
             auto s = std::dynamic_pointer_cast<Subgraph>(mainGraphics(d).front());
             s->collapseWithUndoManager(um);
             EXPECT_TRUE(s->isCollapsed());
         }},
        {"subgraph: expand",
         [](RichDocument& d) { addSubgraph(d)->collapseWithUndoManager(nullptr); },
         [](RichDocument& d, fnd::UndoManager* um) {
             auto s = std::dynamic_pointer_cast<Subgraph>(mainGraphics(d).front());
             // The preparation collapsed the subgraph with a null manager, so the expansion is the
             // only step the undo manager knows about.
             s->expandWithUndoManager(um);
             EXPECT_FALSE(s->isCollapsed());
         }},
        {"move a layer", nullptr,
         [](RichDocument& d, fnd::UndoManager* um) { d.first->moveLayer(d.first->layers()[0].get(), 1, um); }},
        {"move a canvas", nullptr,
         [](RichDocument& d, fnd::UndoManager* um) { d.portfolio->moveModel(d.second, 0, um); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new document and a new undo manager, so no change or undo entry carries
        // over to the next.
        RichDocument d = buildRichDocument();
        if (c.prepare) c.prepare(d);
        fnd::UndoManager um;
        // Event grouping is off, so the step's extent comes from undoStep and not from an event
        // loop, which a test does not run.
        um.setGroupsByEvent(false);
        d.portfolio->setUndoManager(&um);
        fnd::Value before = snapshot(*d.portfolio);
        undoStep(um, [&] { c.change(d, &um); });
        fnd::Value after = snapshot(*d.portfolio);
        // Without this check a change that did nothing would pass every comparison below, since
        // before and after would be equal.
        ASSERT_NE(before, after);
        ASSERT_TRUE(um.canUndo());
        um.undo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
        ASSERT_TRUE(um.canRedo());
        um.redo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), after);
        um.undo();
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
    }
}

// Removes graphics from two layers in one call, so the undo has to put each one back in its own
// layer at its former index, between neighbours that stayed.
TEST(StructuralUndo, DeletingManyGraphicsAtOnceUndoesToTheirPlaces) {
    RichDocument d = buildRichDocument();
    ZDLayer* main = mainLayer(d);
    auto group = firstGroup(d);
    ASSERT_TRUE(group);
    auto second = d.first->addLayerAtCombinedIndex(0, nullptr);
    std::vector<std::shared_ptr<Graphic>> extra;
    for (int i = 0; i < 40; ++i) extra.push_back(shape("Rectangle", {i * 10.0, 500, 8, 8}));
    // The first twenty new shapes join what the fixture already put on the main layer; the other
    // twenty are given to the new layer.
    main->addGraphics({extra.begin(), extra.begin() + 20}, nullptr);
    second->addGraphics({extra.begin() + 20, extra.end()}, nullptr);
    fnd::UndoManager um;
    um.setGroupsByEvent(false);
    d.portfolio->setUndoManager(&um);
    // Every other graphic of both layers, a group member, and one named twice.
    std::vector<Graphic*> doomed;
    for (const auto& layer : {main, second.get()}) {
        auto list = layer->graphics();
        // Taking indexes 0, 2, 4 and so on leaves gaps throughout the list, so putting everything
        // back at one end would not restore the order.
        for (std::size_t i = 0; i < list.size(); i += 2) doomed.push_back(list[i].get());
    }
    // This member sits in the group's list, not the layer's, so removing it leaves the layer's
    // count alone. The repeated pointer after it must not count as a second removal either.
    doomed.push_back(group->graphics()[0].get());
    doomed.push_back(doomed.front());
    fnd::Value before = snapshot(*d.portfolio);
    std::size_t mainCount = main->graphics().size();
    undoStep(um, [&] { d.first->removeGraphics(doomed, &um); });
    fnd::Value after = snapshot(*d.portfolio);
    // Even indexes make up half the list, rounded up: of 23 graphics, (23 + 1) / 2 = 12 go and 11
    // stay.
    EXPECT_EQ(main->graphics().size(), mainCount - (mainCount + 1) / 2);
    EXPECT_EQ(second->graphics().size(), 10u);
    um.undo();
    EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
    um.redo();
    EXPECT_PLIST_EQ(snapshot(*d.portfolio), after);
    um.undo();
    EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
}

TEST(StructuralUndo, AGraphicNamedTwiceIsGroupedOnce) {
    RichDocument d = buildRichDocument();
    auto g = mainGraphics(d);
    std::size_t before = mainLayer(d)->graphics().size();
    // The two names come down to one distinct graphic, so the result is null. The layer must stay
    // as it was, because the count check below still starts from the first size.
    EXPECT_FALSE(Group::groupGraphics({g[0], g[0]}, nullptr)) << "one graphic makes no group";
    auto group = Group::groupGraphics({g[0], g[1], g[0]}, nullptr);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->graphics().size(), 2u);
    // Two graphics leave the layer's list and one group enters it, a net loss of one.
    EXPECT_EQ(mainLayer(d)->graphics().size(), before - 1);
    EXPECT_EQ(g[0]->group(), group.get());
}

// A list given to a layer may name a graphic twice: each goes in once, at
// its first place, and the undo takes out just those.
TEST(StructuralUndo, AGraphicAddedTwiceGoesInOnceAtItsFirstPlace) {
    struct Case {
        const char* name;
        // The numbers index the array of made shapes: 0 is the rectangle, 1 is the circle. Every
        // list names both at least once, so two graphics are always added.
        std::vector<int> list;  // the new shapes, by number
    };
    const Case cases[] = {
        {"each once", {0, 1}},
        {"the first twice", {0, 1, 0}},
        {"the second twice, first", {1, 0, 1}},
        {"the first three times", {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d = buildRichDocument();
        ZDLayer* main = mainLayer(d);
        // A copy taken before the change; it serves to check that the old graphics keep their
        // order behind the new ones, and that undo restores the very same objects.
        const auto on = main->graphics();
        ASSERT_FALSE(on.empty());
        std::shared_ptr<Graphic> made[] = {shape("Rectangle", {0, 0, 10, 10}), shape("Circle", {20, 0, 10, 10})};
        std::vector<std::shared_ptr<Graphic>> list;
        for (int i : c.list) list.push_back(made[i]);
        fnd::UndoManager um;
        um.setGroupsByEvent(false);
        d.portfolio->setUndoManager(&um);
        const fnd::Value before = snapshot(*d.portfolio);
        undoStep(um, [&] { main->addGraphics(list, &um); });
        const auto after = main->graphics();
        ASSERT_EQ(after.size(), on.size() + 2);
        // In the order first met.
        const int first = c.list.front() == 1 ? 1 : 0;
        EXPECT_EQ(after[0], made[first]);
        EXPECT_EQ(after[1], made[1 - first]);
        EXPECT_TRUE(std::equal(on.begin(), on.end(), after.begin() + 2));
        for (const auto& g : made) EXPECT_EQ(g->owner(), main);
        um.undo();
        EXPECT_EQ(main->graphics(), on);
        EXPECT_PLIST_EQ(snapshot(*d.portfolio), before);
    }
}

namespace {

// Storage that outlives its graphic, as the blocks a Duplicate's copies are
// made in do: what is let go is kept, filled with a pattern, so a graphic
// used after it was freed finds its owner pointing nowhere (and not its
// old, intact fields), in every build.
std::vector<void*>& keptStorage() {
    static std::vector<void*> kept;
    return kept;
}

// A stateless allocator for allocate_shared, which rebinds it to its own block type holding both
// the reference counts and the object. The size computed from T therefore covers the whole block.
template <class T>
struct KeptStorage {
    using value_type = T;
    KeptStorage() = default;
    template <class U>
    KeptStorage(const KeptStorage<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    // Runs after the destructor, once the last shared and weak references are gone. The memory is
    // overwritten but not returned, so the address cannot be handed out again while a stale
    // pointer may still be used.
    void deallocate(T* p, std::size_t n) {
        std::memset(static_cast<void*>(p), 0xa5, n * sizeof(T));
        keptStorage().push_back(p);
    }
    // Instances hold no state, so one can release what another allocated, and they all compare
    // equal.
    template <class U>
    bool operator==(const KeptStorage<U>&) const { return true; }
};

template <class T>
std::shared_ptr<T> inKeptStorage() {
    return std::allocate_shared<T>(KeptStorage<T>());
}

// When no shape is found under the name, the graphic still gets its bounds and is returned, so the
// result is never null.
std::shared_ptr<ShapedGraphic> keptShape(const char* name, draw::Rect r) {
    auto g = inKeptStorage<ShapedGraphic>();
    if (auto s = Shape::shapeWithShapeName(name)) g->setShape(s, r, nullptr);
    else g->setBounds(r, nullptr);
    return g;
}

}  // namespace

// A group given together with the graphics inside it (as the canvas's list
// of all graphics names them) leaves whole: nothing inside it is touched
// after a group that leaves was let go, and the undo gives the group back
// with its members.
TEST(StructuralUndo, AGroupGivenWithTheGraphicsInsideItLeavesWhole) {
    struct Case {
        const char* name;
        bool undo;
        bool innerFirst;  // the list from the inside out, not the canvas's order
    };
    const Case cases[] = {
        {"the canvas's order, no undo", false, false},
        {"the canvas's order, with undo", true, false},
        {"from the inside out, no undo", false, true},
        {"from the inside out, with undo", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            RichDocument d = buildRichDocument();
            ZDLayer* main = mainLayer(d);
            // These shared pointers keep the fixture's top-level graphics alive through the
            // removal, so the nested group added below is what can really be freed.
            const auto on = main->graphics();
            const std::size_t allBefore = d.first->allGraphics().size();
            // A group holding a group of a shape, and a shape; nothing but
            // the canvas holds them.
            {
                // The inner scope drops the local pointers at its end. Were they to live on,
                // removal would free nothing and a use after freeing would go unseen.
                auto inner = inKeptStorage<Group>();
                inner->setGraphics({keptShape("Rectangle", {150, 360, 30, 30})}, nullptr);
                auto outer = inKeptStorage<Group>();
                outer->setGraphics({inner, keptShape("Circle", {60, 350, 40, 40})}, nullptr);
                main->addGraphic(outer, nullptr);
            }
            fnd::UndoManager um;
            um.setGroupsByEvent(false);
            d.portfolio->setUndoManager(&um);
            const fnd::Value with = snapshot(*d.portfolio);
            // Raw pointers own nothing: once the outer group is let go, the entries for its
            // contents may point to freed storage while the list is still being worked through.
            std::vector<Graphic*> all = d.first->allGraphics();
            // The four extra entries are the outer group, the inner group, the rectangle and the
            // circle.
            ASSERT_EQ(all.size(), allBefore + 4);
            if (c.innerFirst) std::reverse(all.begin(), all.end());
            if (c.undo) undoStep(um, [&] { d.first->removeGraphics(all, &um); });
            else d.first->removeGraphics(all, nullptr);
            EXPECT_TRUE(d.first->graphics().empty());
            // This ends the whole pass, skipping the release of kept storage below as well. The
            // blocks then wait for the next case, which in this table is always one with undo.
            if (!c.undo) continue;
            um.undo();
            EXPECT_PLIST_EQ(snapshot(*d.portfolio), with);
            ASSERT_EQ(main->graphics().size(), on.size() + 1);
            auto* outer = dynamic_cast<Group*>(main->graphics().front().get());
            ASSERT_TRUE(outer);
            ASSERT_EQ(outer->graphics().size(), 2u);
            // Equal snapshots do not prove the links in memory, so the owner, group and layer
            // pointers are checked at each level of nesting.
            EXPECT_EQ(outer->owner(), main);
            auto* inner = dynamic_cast<Group*>(outer->graphics().front().get());
            ASSERT_TRUE(inner);
            EXPECT_EQ(inner->group(), outer);
            ASSERT_EQ(inner->graphics().size(), 1u);
            EXPECT_EQ(inner->graphics().front()->group(), inner);
            EXPECT_EQ(inner->graphics().front()->layer(), main);
            um.redo();
            EXPECT_TRUE(d.first->graphics().empty());
            um.undo();
            EXPECT_PLIST_EQ(snapshot(*d.portfolio), with);
        }
        // The document and the undo manager went out of scope with the block above, so nothing
        // refers to these blocks now. Their destructors have already run, and only the raw memory
        // is left to free.
        for (void* p : keptStorage()) ::operator delete(p);
        keptStorage().clear();
    }
}
