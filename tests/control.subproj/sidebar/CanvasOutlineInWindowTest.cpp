// The sidebar's outline in a document window: clicks and the arrow keys make
// the row's canvas current and give the outline the keys as the window's
// focus rules say, a long document scrolls to the canvas whose title the
// window edits with views only for the rows shown, and disclosure clicks
// with modifier keys, each on a document of its own.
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
