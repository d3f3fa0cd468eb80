// The sidebar's outline of canvases and layers on the kit outline view:
// canvases hold their layers as child rows, clicks and the arrow keys make
// the canvas current, collapsing and reloading keep what the user chose, and
// a long document scrolls with views only for the rows shown.
#include "control.subproj/ControlTestSupport.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class CanvasOutlineTest : public ControlTest {
protected:
    ZDCanvasOutlineView* outline(DravelWindowController* wc) { return wc->canvasController()->canvasOutlineView(); }
    draw::Point rowCenter(ZDCanvasOutlineView* o, long row) {
        draw::Rect r = o->rectOfRow(row);
        return o->convertPointToView({r.midX(), r.midY()}, nullptr);
    }
    void click(DravelWindowController* wc, long row) {
        ZDCanvasOutlineView* o = outline(wc);
        wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, rowCenter(o, row), wc->window()));
        wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, rowCenter(o, row), wc->window()));
    }
    void key(DravelWindowController* wc, char32_t c) {
        const std::string s = kit::utf8FromCodePoint(c);
        wc->window()->sendEvent(kit::Event::key(kit::EventType::KeyDown, s, s, kit::EventModifierFlags::Function, 0,
                                                false, wc->window()));
    }
};

TEST_F(CanvasOutlineTest, CanvasesShowTheirLayersAsChildRows) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    a->addLayerAtCombinedIndex(1, nullptr);
    ZDCanvasOutlineView* o = outline(wc);
    o->reloadData();
    // Canvas 1, its two layers, Canvas 2, its layer.
    ASSERT_EQ(o->numberOfRows(), 5);
    EXPECT_EQ(o->rowForItem(a), 0);
    EXPECT_EQ(o->rowForItem(b), 3);
    EXPECT_EQ(o->levelForRow(1), 1);
    EXPECT_EQ(o->parentForItem(o->itemAtRow(4)), b);
    EXPECT_TRUE(o->isItemExpanded(a));

    // Layers keep their selection order; each canvas counts once.
    ZDLayer* second = a->combinedLayers().at(1).get();
    ZDLayer* first = a->combinedLayers().at(0).get();
    o->selectItems({}, {second, first});
    EXPECT_EQ(o->selectedLayers(), (std::vector<ZDLayer*>{second, first}));
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{a});
    EXPECT_TRUE(o->hasSelectedLayerRows());
    EXPECT_FALSE(o->hasSelectedCanvasRows());
    o->selectItems({b}, {first});
    EXPECT_EQ(o->selectedCanvases(), (std::vector<ZDModel*>{a, b}));
}

TEST_F(CanvasOutlineTest, ClicksAndArrowKeysMakeTheRowsCanvasCurrent) {
    DravelWindowController* wc = open(3);
    wc->window()->display();
    ZDCanvasOutlineView* o = outline(wc);
    ASSERT_EQ(wc->currentModel(), doc->canvas(0));
    // Canvas 1, layer, Canvas 2, layer, Canvas 3, layer.
    click(wc, 3);  // the layer of Canvas 2
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    EXPECT_EQ(doc->canvas(1)->activeLayer(), doc->canvas(1)->combinedLayers().front().get());
    EXPECT_EQ(wc->window()->firstResponder(), o);
    EXPECT_EQ(o->selectedLayers().size(), 1u);

    key(wc, kit::FunctionKey::DownArrow);
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{doc->canvas(2)});
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
    key(wc, kit::FunctionKey::UpArrow);
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));

    // A double click on a canvas row renames it in place; on a layer row it renames the layer.
    const draw::Point canvasRow = rowCenter(o, 2);
    wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, canvasRow, wc->window(), 0, 2));
    ASSERT_TRUE(o->isEditingTitle());
    EXPECT_EQ(o->editedCanvas(), doc->canvas(1));
    EXPECT_EQ(wc->window()->firstResponder(), o->titleEditor());
    o->endTitleEditing(false);
    wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, rowCenter(o, 3), wc->window(), 0, 2));
    ASSERT_TRUE(o->isEditingTitle());
    EXPECT_EQ(o->editedItem(), doc->canvas(1)->combinedLayers().front().get());
    EXPECT_EQ(o->editedCanvas(), nullptr);
    o->endTitleEditing(false);
    click(wc, 4);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));

    auto box = addBox(doc->canvas(2), 10, 10);
    wc->viewModel()->currentSelection()->selectGraphic(box);
    // The canvas selection shows in the rows once the pending pass ran: the
    // box has no row (its layer is collapsed), so its layer's row is selected.
    fnd::RunLoop::main().processPending();
    EXPECT_EQ(o->selectedLayers(), std::vector<ZDLayer*>{doc->canvas(2)->combinedLayers().front().get()});
    click(wc, 4);

    // Left collapses the canvas; a reload keeps it collapsed.
    key(wc, kit::FunctionKey::LeftArrow);
    EXPECT_FALSE(o->isItemExpanded(doc->canvas(2)));
    o->reloadData();
    EXPECT_FALSE(o->isItemExpanded(doc->canvas(2)));
    EXPECT_EQ(o->numberOfRows(), 5);
    // Selecting a layer of the collapsed canvas opens it.
    o->selectItems({}, {doc->canvas(2)->combinedLayers().front().get()});
    EXPECT_TRUE(o->isItemExpanded(doc->canvas(2)));
    EXPECT_EQ(o->selectedRow(), 5);
}

TEST_F(CanvasOutlineTest, ALongDocumentScrollsWithViewsOnlyForTheRowsShown) {
    DravelWindowController* wc = open(200);
    wc->window()->display();
    ZDCanvasOutlineView* o = outline(wc);
    ASSERT_EQ(o->numberOfRows(), 400);
    kit::ScrollView* scroll = o->enclosingScrollView();
    ASSERT_NE(scroll, nullptr);
    const double visible = scroll->documentVisibleRect().size.height;
    ASSERT_GT(visible, 0);
    const long shown = static_cast<long>(visible / ZDCanvasOutlineView::RowHeight) + 2;
    EXPECT_LE(o->numberOfRowsLaidOut(), shown);
    EXPECT_GT(o->frame().size.height, 400 * ZDCanvasOutlineView::RowHeight);

    // The title editing of a canvas far down scrolls its row into sight.
    wc->editCanvasTitle(doc->canvas(150));
    ASSERT_TRUE(o->isEditingTitle());
    const draw::Rect row = o->rectOfRow(o->rowForItem(doc->canvas(150)));
    EXPECT_TRUE(draw::intersectsRect(scroll->documentVisibleRect(), row));
    EXPECT_LE(o->numberOfViewsMade(), 2 * shown);
    o->endTitleEditing(false);
}

// A document of many canvases (a long PDF opens as one canvas a page)
// builds its outline with every canvas expanded in one pass: the rows are
// laid out a few times in all, never once per canvas.
TEST_F(CanvasOutlineTest, ManyCanvasesAreExpandedInOnePass) {
    DravelWindowController* wc = open(500);
    ZDCanvasOutlineView* o = outline(wc);
    ASSERT_EQ(o->numberOfRows(), 1000);
    for (int i : {0, 250, 499}) EXPECT_TRUE(o->isItemExpanded(doc->canvas(i)));
    EXPECT_LT(o->numberOfRowHeightsAsked(), 20 * o->numberOfRows());
}

}  // namespace
