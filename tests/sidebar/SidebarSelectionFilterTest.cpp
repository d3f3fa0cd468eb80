// Rows a user selects together are alike: the last row asked for decides;
// graphics go together only within one group; a selection the program makes
// is not filtered.
#include "DravelShapes/Group.h"
#include "control.subproj/ControlTestSupport.h"
#include "control.subproj/DravelViewModel.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class SidebarSelectionFilterTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(2);
        a = doc->canvas(0);
        a->addLayerAtCombinedIndex(1, nullptr);
        for (int i = 0; i < 3; ++i) boxes.push_back(addBox(a, 10 + 60 * i, 10));
        std::vector<std::shared_ptr<Graphic>> members{boxes[1], boxes[2]};
        group = Group::groupGraphics(members, nullptr);
        cc = wc->canvasController();
        o = cc->canvasOutlineView();
        turn();
        o->expandItem(a, true);
        wc->window()->display();
    }
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
    void click(kit::OutlineItem item, unsigned modifiers = 0) {
        const draw::Rect r = o->rectOfRow(o->rowForItem(item));
        const draw::Point p = o->convertPointToView({r.midX(), r.midY()}, nullptr);
        wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window(), modifiers));
        wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window(), modifiers));
        turn();
    }
    std::set<kit::OutlineItem> selected() {
        std::set<kit::OutlineItem> out;
        for (long r : o->selectedRowIndexes()) out.insert(o->itemAtRow(r));
        return out;
    }
    DravelWindowController* wc = nullptr;
    ZDCanvasController* cc = nullptr;
    ZDCanvasOutlineView* o = nullptr;
    ZDModel* a = nullptr;
    std::vector<std::shared_ptr<Graphic>> boxes;
    std::shared_ptr<Group> group;
};

TEST_F(SidebarSelectionFilterTest, TheLastRowAskedForDecidesWhichRowsGoTogether) {
    ZDLayer* l1 = a->combinedLayers()[0].get();
    ZDLayer* l2 = a->combinedLayers()[1].get();
    ZDModel* b = doc->canvas(1);
    Graphic* top = boxes[0].get();
    Graphic* inGroup = boxes[1].get();
    ASSERT_GE(o->rowForItem(inGroup), 0) << "the group is expanded";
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
         }) {
        SCOPED_TRACE(c.name);
        click(c.first);
        click(c.second, cmd);
        EXPECT_EQ(selected(), c.expected);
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

}  // namespace
