// Rows a user selects together are alike: the proposal's highest row decides;
// graphics go together only within one group; a selection the program makes
// is not filtered.
#include <set>

#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "tests/sidebar/SidebarHost.h"

using canvashost::addBox;

namespace {

class SidebarSelectionFilterTest : public sidebarhost::SidebarHostTest {
protected:
    void SetUp() override {
        open(2);
        a = canvasAt(0);
        a->addLayerAtCombinedIndex(1, nullptr);
        for (int i = 0; i < 3; ++i) boxes.push_back(addBox(a, 10 + 60 * i, 10));
        std::vector<std::shared_ptr<Graphic>> members{boxes[1], boxes[2]};
        group = Group::groupGraphics(members, nullptr);
        turn();
        o->expandItem(a, true);
        window()->display();
    }
    void click(kit::OutlineItem item, unsigned modifiers = 0) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(item));
        const draw::Point p = o->convertPointToView({r.midX(), r.midY()}, nullptr);
        window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window(), modifiers));
        window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, window(), modifiers));
        turn();
    }
    std::set<kit::OutlineItem> selected() {
        std::set<kit::OutlineItem> out;
        for (long r : o->selectedRowIndexes()) out.insert(o->itemAtRow(r));
        return out;
    }
    ZDModel* a = nullptr;
    std::vector<std::shared_ptr<Graphic>> boxes;
    std::shared_ptr<Group> group;
};

TEST_F(SidebarSelectionFilterTest, TheHighestRowAskedForDecidesWhichRowsGoTogether) {
    ZDLayer* l1 = a->combinedLayers()[0].get();
    ZDLayer* l2 = a->combinedLayers()[1].get();
    ZDModel* b = canvasAt(1);
    Graphic* top = boxes[0].get();
    Graphic* inGroup = boxes[1].get();
    ASSERT_GE(o->rowForItem(inGroup), 0) << "the group is expanded";
    // Rows: canvas, l1, the group, its two members, the top-level box, l2, then b.
    ASSERT_LT(o->rowForItem(l1), o->rowForItem(inGroup));
    ASSERT_LT(o->rowForItem(inGroup), o->rowForItem(top));
    ASSERT_LT(o->rowForItem(top), o->rowForItem(l2));
    const auto cmd = kit::EventModifierFlags::Command;
    struct Case {
        const char* name;
        kit::OutlineItem first, second;
        std::set<kit::OutlineItem> expected;
    };
    for (const Case& c : {
             Case{"two layers", l1, l2, {l1, l2}},
             Case{"a layer, then a canvas", l1, b, {b}},
             Case{"a canvas, then a layer", a, l2, {l2}},
             Case{"a group member, then a top-level graphic", inGroup, top, {top}},
             Case{"a top-level graphic, then its group", top, group.get(), {top, group.get()}},
             Case{"two members", boxes[2].get(), inGroup, {boxes[2].get(), inGroup}},
             // The row clicked second is not the one that decides when it lies higher up.
             Case{"a graphic, then a layer below it", top, l2, {l2}},
             Case{"a graphic, then its layer above it", top, l1, {top}},
             Case{"a layer, then a graphic below it", l1, top, {top}},
             Case{"a layer, then a graphic above it", l2, top, {l2}},
             Case{"a top-level graphic, then a group member above it", top, inGroup, {top}},
             Case{"a group member, then the other layer", inGroup, l2, {l2}},
         }) {
        SCOPED_TRACE(c.name);
        click(c.first);
        click(c.second, cmd);
        EXPECT_EQ(selected(), c.expected);
        // A later reload pass of the canvas leaves the filtered rows as they are.
        cc->reloadNextTurnOfRunLoop({a});
        turn();
        EXPECT_EQ(selected(), c.expected) << "after a pass";
    }
}

TEST_F(SidebarSelectionFilterTest, AProposalKeepsTheRowsLikeItsLastAndProgramSelectionsPass) {
    ZDLayer* l1 = a->combinedLayers()[0].get();
    Graphic* top = boxes[0].get();
    const long canvasRow = o->rowForItem(a), layerRow = o->rowForItem(l1), graphicRow = o->rowForItem(top);
    // A proposal keeps only the rows like its last one.
    EXPECT_EQ(cc->selectionIndexesForProposedSelection({canvasRow, layerRow, graphicRow}), kit::IndexSet{graphicRow});
    EXPECT_TRUE(cc->selectionIndexesForProposedSelection({}).empty());
    // The program selects what it asks for.
    o->selectRowIndexes({canvasRow, layerRow}, false);
    EXPECT_EQ(o->selectedRowIndexes(), (kit::IndexSet{canvasRow, layerRow}));
}

// Every pair of row kinds of the Layers view, one Ctrl-click after a click:
// both rows stay selected only when they are alike (canvases; plain layers;
// shared layers; graphics of one group, top-level graphics counting as one
// group, those seen through a shared layer too); otherwise the higher row's
// kind decides, as its row alone.
TEST_F(SidebarSelectionFilterTest, EveryPairOfRowKindsIsFiltered) {
    ZDModel* b = canvasAt(1);
    ZDLayer* l1 = a->combinedLayers()[0].get();
    ZDLayer* l2 = a->combinedLayers()[1].get();
    Graphic* top = boxes[0].get();
    auto top2 = addBox(a, 300, 10);
    // Two shared layers on a; the first shows a top-level box and a group of two.
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    auto sharedTop = addBox(master.get(), 5, 5);
    std::vector<std::shared_ptr<Graphic>> sharedMembers{addBox(master.get(), 80, 5), addBox(master.get(), 160, 5)};
    auto sharedGroup = Group::groupGraphics(sharedMembers, nullptr);
    auto* clone1 = a->addMasterModel(master, 0, nullptr).get();
    auto master2 = portfolio.addMasterModelWithUndoManager(nullptr);
    addBox(master2.get(), 5, 5);
    auto* clone2 = a->addMasterModel(master2, 0, nullptr).get();
    cc->reloadNextTurnOfRunLoop({a, master.get(), master2.get()});
    turn();
    o->reloadData();
    o->expandItem(a, true);
    o->expandItem(b, true);
    turn();
    auto wrapper = [&](Graphic* g) -> kit::OutlineItem { return o->sharedLayerGraphicFor(a, clone1, g); };
    o->expandItem(wrapper(sharedGroup.get()));
    struct Row {
        const char* name;
        kit::OutlineItem item;
        const char* kind;  // rows of one kind go together
    };
    const std::vector<Row> rows = {
        {"canvas a", a, "canvas"},
        {"canvas b", b, "canvas"},
        {"layer 1", l1, "layer"},
        {"layer 2", l2, "layer"},
        {"shared layer 1", clone1, "shared layer"},
        {"shared layer 2", clone2, "shared layer"},
        {"top-level box", top, "top"},
        {"another top-level box", top2.get(), "top"},
        {"a group", group.get(), "top"},
        {"a group member", boxes[1].get(), "group"},
        {"the other member", boxes[2].get(), "group"},
        {"a shared top-level box", wrapper(sharedTop.get()), "top"},
        {"a shared group", wrapper(sharedGroup.get()), "top"},
        {"a shared group member", o->sharedLayerGraphicFor(a, clone1, sharedMembers[0].get()), "shared group"},
        {"the other shared member", o->sharedLayerGraphicFor(a, clone1, sharedMembers[1].get()), "shared group"},
    };
    for (const Row& r : rows) ASSERT_GE(o->rowForItem(r.item), 0) << r.name;
    const auto cmd = kit::EventModifierFlags::Command;
    for (const Row& first : rows)
        for (const Row& second : rows) {
            if (first.item == second.item) continue;
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            click(first.item);
            ASSERT_EQ(selected(), std::set<kit::OutlineItem>{first.item});
            click(second.item, cmd);
            const bool alike = std::string(first.kind) == second.kind;
            const Row& higher = o->rowForItem(first.item) > o->rowForItem(second.item) ? first : second;
            const std::set<kit::OutlineItem> expected =
                alike ? std::set<kit::OutlineItem>{first.item, second.item} : std::set<kit::OutlineItem>{higher.item};
            EXPECT_EQ(selected(), expected);
        }
}

}  // namespace
