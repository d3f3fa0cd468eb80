// The sidebar's outline of canvases and layers on the kit outline view:
// canvases hold their layers as child rows, clicks and the arrow keys make
// the canvas current, collapsing and reloading keep what the user chose, and
// a long document scrolls with views only for the rows shown.
#include "control.subproj/ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "kit/Menu.h"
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
    // Clicks in the window the user works in (the click that activates a
    // window gives the outline the keys).
    wc->window()->makeKeyWindow();
    ZDCanvasOutlineView* o = outline(wc);
    ASSERT_EQ(wc->currentModel(), doc->canvas(0));
    // Canvas 1, layer, Canvas 2, layer, Canvas 3, layer.
    click(wc, 3);  // the layer of Canvas 2
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    EXPECT_EQ(doc->canvas(1)->activeLayer(), doc->canvas(1)->combinedLayers().front().get());
    EXPECT_NE(wc->window()->firstResponder(), o) << "a click that only selects leaves the keys where they were";
    click(wc, 3);
    EXPECT_EQ(wc->window()->firstResponder(), o) << "a click on the selected row gives the outline the keys";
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

// "Expand All Below" is offered on the rows that have rows below them only:
// a canvas, a layer with graphics, a group; not an empty layer or a graphic.
TEST_F(CanvasOutlineTest, ExpandAllBelowIsOfferedOnlyOnRowsWithChildren) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto group = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}),
                                           ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10})});
    a->addGraphic(group, nullptr);
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 0, 10, 10});
    a->addGraphic(box, nullptr);
    a->addLayerAtCombinedIndex(1, nullptr);
    ZDLayer* filled = a->combinedLayers().at(0).get();
    ZDLayer* empty = a->combinedLayers().at(1).get();
    ASSERT_TRUE(empty->graphics().empty());
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = outline(wc);
    o->reloadData();
    o->expandItem(a);
    o->expandItem(filled);
    o->expandItem(group.get());
    const struct {
        const char* row;
        kit::OutlineItem item;
        bool offered;
    } cases[] = {
        {"the canvas", a, true},
        {"a layer with graphics", filled, true},
        {"a group", group.get(), true},
        {"an empty layer", empty, false},
        {"a graphic on its own", box.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const long row = o->rowForItem(c.item);
        ASSERT_GE(row, 0);
        auto menu = cc->menuForRows({row}, row);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->itemWithTitle("Expand All Below") != nullptr, c.offered);
    }
}

// A click on a row's triangle, with its modifier keys, and the context
// menu's "Expand All Below" (the menu form of Alt-click, which window
// managers often take) on the same rows: two canvases, the first with a
// layer holding a group and a layer holding a box.
TEST_F(CanvasOutlineTest, DisclosureClicksFollowTheirModifierKeys) {
    enum Row { A, L1, G, L2, B, Count };
    struct Case {
        const char* what;
        int viewType;
        std::vector<Row> openBefore;
        Row clicked;
        unsigned modifiers;
        std::vector<Row> openAfter;
    };
    using kit::EventModifierFlags::Command;
    using kit::EventModifierFlags::Option;
    const Case cases[] = {
        {"a plain click closes an open canvas", 0, {A, B}, A, 0, {B}},
        {"a plain click opens a closed canvas, not its layers", 0, {B}, A, 0, {A, B}},
        {"a plain click on an open layer closes it, whatever is open beside it", 0, {A, B, L1, L2}, L1, 0, {A, B, L2}},
        {"Alt on a closed canvas opens all below it and closes the other canvas", 0, {B}, A, Option, {A, L1, G, L2}},
        {"Alt on an open canvas keeps it as it is and closes the other canvas", 0, {A, B}, A, Option, {A}},
        {"Ctrl on a layer closes the canvas's other layers and opens this one alone", 0, {A, B, L2}, L1, Command,
         {A, B, L1}},
        {"Ctrl on an open layer closes it with its siblings", 0, {A, B, L1, L2}, L1, Command, {A, B}},
        {"Alt on a closed group opens it, and a group has no siblings to close", 0, {A, B, L1}, G, Option,
         {A, B, L1, G}},
        {"in the Guides view Ctrl only toggles the canvas", 1, {A, B}, A, Command, {B}},
        {"in the Guides view Alt keeps an open canvas open and the other too", 1, {A, B}, A, Option, {A, B}},
    };
    for (const Case& c : cases) {
        for (const bool byMenu : {false, true}) {
            if (byMenu && c.modifiers != Option) continue;
            SCOPED_TRACE(std::string(c.what) + (byMenu ? ", by the menu" : ", by a click"));
            DravelWindowController* wc = open(2);
            ZDModel* a = doc->canvas(0);
            ZDModel* b = doc->canvas(1);
            auto group = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}),
                                                   ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10})});
            a->addGraphic(group, nullptr);
            a->addLayerAtCombinedIndex(1, nullptr);
            ZDLayer* l2 = a->combinedLayers().at(1).get();
            l2->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {40, 0, 10, 10}), nullptr);
            addBox(b, 0, 0);
            ZDCanvasController* cc = wc->canvasController();
            cc->setViewType(c.viewType);
            ZDCanvasOutlineView* o = outline(wc);
            o->reloadData();
            const kit::OutlineItem items[Count] = {a, a->combinedLayers().at(0).get(), group.get(), l2, b};
            ASSERT_EQ(group->layer(), items[L1]);
            auto has = [](const std::vector<Row>& rows, int r) {
                return std::find(rows.begin(), rows.end(), r) != rows.end();
            };
            // Inner rows first, so that closing a canvas leaves its rows' state as asked.
            for (int r = Count - 1; r >= 0; --r)
                if (o->rowForItem(items[r]) >= 0 || r == A || r == B) {
                    if (has(c.openBefore, r)) o->expandItem(items[r]);
                    else o->collapseItem(items[r]);
                }
            for (Row r : c.openBefore) ASSERT_TRUE(o->isItemExpanded(items[r])) << r;
            o->tile();
            const long row = o->rowForItem(items[c.clicked]);
            ASSERT_GE(row, 0);
            if (byMenu) {
                auto menu = cc->menuForRows({row}, row);
                ASSERT_NE(menu, nullptr);
                kit::MenuItem* below = menu->itemWithTitle("Expand All Below");
                ASSERT_NE(below, nullptr);
                menu->performActionForItemAt(static_cast<std::size_t>(menu->indexOfItem(below)));
            } else {
                const draw::Rect d = o->disclosureRectOfRow(row);
                const draw::Point p = o->convertPointToView({d.midX(), d.midY()}, nullptr);
                wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window(), c.modifiers));
                wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window(), c.modifiers));
                EXPECT_EQ(o->modifiersAtLastMouseDown(), c.modifiers);
            }
            for (int r = 0; r < Count; ++r) {
                if (c.viewType != 0 && r != A && r != B) continue;  // the Guides view shows no layers
                EXPECT_EQ(o->isItemExpanded(items[r]), has(c.openAfter, r)) << "row kind " << r;
            }
            doc->close();
            doc.reset();
        }
    }
}

}  // namespace
