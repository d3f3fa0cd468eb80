// The context menus of the sidebar rows in a document window, whose window
// controller carries out their canvas and layer commands: by row kind and in
// read-only documents, the canvases counted by their rows, and the page-count
// toggle reaching every window's canvas rows.
#include <algorithm>

#include "DravelShapes/ZDLayer.h"
#include "control.subproj/ControlTestSupport.h"
#include "tests/sidebar/SidebarHost.h"
#include "foundation/UserDefaults.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "foundation/NotificationCenter.h"
#include "kit/TextField.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"

using namespace controltest;

namespace {

// Builds sidebar context menus through the canvas controller's menuForRows and checks which titles
// they do and don't offer. The tests arrange canvases, layers and graphics in the model, then
// reload and expand the outline so that each object has a row, and only then turn objects into row
// numbers. That order matters, because menuForRows takes rows, not objects. What a menu offers
// depends on the kind and number of rows, on whether the document is read-only and on whether the
// context button asked for it. The last test goes further and performs a menu item, to see its
// effect in a second window.
class SidebarMenuTest : public ControlTest {
protected:
    std::vector<std::string> titles(const std::shared_ptr<kit::Menu>& menu) { return sidebarhost::menuTitles(menu); }
};

TEST_F(SidebarMenuTest, MenusPerRowKindAndReadOnly) {
    struct Case {
        const char* what;
        bool readOnly;
        // Indexes the items array built in the loop below, so the two must keep the same order.
        int row;  // 0 canvas, 1 layer, 2 graphic
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"canvas", false, 0, {"New Canvas", "Delete Canvas", "Current Canvas", "New Layer", "Show Canvas Page Count", "Use Small Icons"}, {"Delete Layer", "Cut"}},
        {"layer", false, 1, {"New Layer", "Duplicate Layer", "Delete Layer", "Layer Settings", "Use Small Icons"}, {"New Canvas", "Cut"}},
        {"graphic", false, 2, {"Cut", "Copy", "Lock"}, {"Group", "Unlock", "New Canvas", "Delete Layer", "Use Small Icons"}},
        {"read-only canvas", true, 0, {"Current Canvas", "Show Canvas Page Count", "Use Small Icons"}, {"New Canvas", "Delete Canvas", "New Layer"}},
        {"read-only layer", true, 1, {"Use Small Icons"}, {"New Layer", "Delete Layer", "Layer Settings"}},
        {"read-only graphic", true, 2, {}, {"Cut", "Group", "Use Small Icons"}},
    };
    // The Cut, Copy and Lock entries expected on graphic rows come from commands registered with
    // the canvas, so both registrations precede the first menu.
    installCanvasCommands();
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read-only is chosen when the document is opened, so each case opens its own and closes
        // it at the end.
        DravelWindowController* wc = open(2, {}, c.readOnly);
        ZDModel* a = doc->canvas(0);
        auto box = addBox(a, 10, 10);
        if (c.row == 2) wc->viewModel()->currentSelection()->clearAndSelectGraphic(box);  // as a click on its row does
        a->addLayerAtCombinedIndex(1, nullptr);  // a layer that may be deleted
        ZDCanvasController* cc = wc->canvasController();
        ZDCanvasOutlineView* o = cc->canvasOutlineView();
        // The box and the layer were added straight to the model; the reload brings the outline up
        // to date before rows are looked up.
        o->reloadData();
        // A graphic has a row only while its layer is open, and the box is taken to be on the
        // front layer.
        o->expandItem(a->combinedLayers().front().get());
        kit::OutlineItem items[] = {a, a->combinedLayers().front().get(), box.get()};
        const auto got = titles(cc->menuForRows({o->rowForItem(items[c.row])}));
        for (const auto& t : c.present) EXPECT_NE(std::find(got.begin(), got.end(), t), got.end()) << t;
        // An absent title has to be missing from the menu altogether; a disabled entry would still
        // be found and fail.
        for (const auto& t : c.absent) EXPECT_EQ(std::find(got.begin(), got.end(), t), got.end()) << t;
        doc->close();
        doc.reset();
    }
}

TEST_F(SidebarMenuTest, LayerRowsOfferTheSharedAndSelectionCommands) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    auto box = addBox(a, 10, 10);
    // Move Selection to Layer needs a selection to move, and the tests below tell the box's layer
    // from the other by it.
    wc->viewModel()->currentSelection()->selectGraphic(box);
    a->addLayerAtCombinedIndex(1, nullptr);
    // The layer the selected box is not on.
    ZDLayer* own = a->combinedLayers()[0].get() == box->layer() ? a->combinedLayers()[1].get()
                                                                  : a->combinedLayers()[0].get();
    auto clone = b->convertLayerToShared(b->combinedLayers().front().get(), nullptr);
    ASSERT_TRUE(clone);
    // The master's title appears in the shared layer's delete command, which is how the checks
    // below recognise it.
    clone->masterModel()->setSheetTitle("Letterhead", nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->reloadData();
    // Opens b so that the shared layer on it has a row; without one rowForItem has nothing to give
    // the menu.
    o->expandItem(b);

    auto ownMenu = cc->menuForRows({o->rowForItem(own)});
    const auto got = titles(ownMenu);
    for (const char* t : {"New Shared Layer", "Move Selection to Layer"})
        EXPECT_NE(std::find(got.begin(), got.end(), t), got.end()) << t;
    // The box's own layer: select all in it, not move the selection to it.
    const auto boxLayer = titles(cc->menuForRows({o->rowForItem(box->layer())}));
    EXPECT_NE(std::find(boxLayer.begin(), boxLayer.end(), "Select All in Layer"), boxLayer.end());
    EXPECT_EQ(std::find(boxLayer.begin(), boxLayer.end(), "Move Selection to Layer"), boxLayer.end());
    // A layer that isn't shared must not offer the delete across canvases, even though the
    // document holds a shared layer.
    EXPECT_EQ(std::find(got.begin(), got.end(), "Delete Letterhead from All Canvases"), got.end());
    // The settings sit in a submenu, so they are gathered separately from its entries, leaving out
    // the separators.
    std::vector<std::string> settings;
    for (auto& item : ownMenu->items())
        if (item->title() == "Layer Settings" && item->submenu())
            for (auto& entry : item->submenu()->items())
                if (!entry->isSeparatorItem()) settings.push_back(entry->title());
    for (const char* t : {"Visible", "Shared Layer", "Artboard Layer"})
        EXPECT_NE(std::find(settings.begin(), settings.end(), t), settings.end()) << t;

    const auto shared = titles(cc->menuForRows({o->rowForItem(clone.get())}));
    EXPECT_NE(std::find(shared.begin(), shared.end(), "Delete Letterhead from All Canvases"), shared.end());
    // Two canvases: a shared layer for both, no single-canvas commands.
    const auto two = titles(cc->menuForRows({o->rowForItem(a), o->rowForItem(b)}));
    // The shared layer is offered for several canvases at once, while New Layer and Duplicate
    // Canvas need exactly one.
    EXPECT_NE(std::find(two.begin(), two.end(), "New Shared Layer"), two.end());
    EXPECT_EQ(std::find(two.begin(), two.end(), "New Layer"), two.end());
    EXPECT_EQ(std::find(two.begin(), two.end(), "Duplicate Canvas"), two.end());
}

}  // namespace

namespace {

using Titles = std::vector<std::string>;

// Exact match on the whole title, so "New Layer" is not found in "New Shared Layer".
bool has(const Titles& titles, const std::string& t) { return std::find(titles.begin(), titles.end(), t) != titles.end(); }

// The rows' canvases are counted, one entry per row: the context button with
// two graphics or two layers of one canvas offers no single-canvas command.
TEST_F(SidebarMenuTest, CanvasesAreCountedByTheRowsThatBringThem) {
    installCanvasCommands();
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    // Two graphics on one canvas and one on the other, so the cases can tell two rows of one
    // canvas from rows of two canvases.
    auto one = addBox(a, 10, 10), two = addBox(a, 100, 10);
    auto other = addBox(b, 10, 10);
    a->addLayerAtCombinedIndex(1, nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    // Both boxes stay selected through all the cases, so the case with one graphic also shows that
    // canvases are counted from the rows passed in, not from the selected graphics.
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({one, two});
    o->reloadData();
    o->expandItem(a);
    o->expandItem(b);
    // Every layer of a is opened, as a graphic in a closed layer would have no row to pass.
    for (auto& l : a->combinedLayers()) o->expandItem(l.get());
    o->expandItem(b->combinedLayers().front().get());
    ZDLayer* l0 = a->combinedLayers()[0].get();
    ZDLayer* l1 = a->combinedLayers()[1].get();
    auto row = [&](kit::OutlineItem item) { return o->rowForItem(item); };
    struct Case {
        const char* what;
        std::vector<kit::OutlineItem> rows;
        // True asks for the menu of the context button, which adds canvas commands to those of the
        // rows; false is a right-click on the rows.
        bool contextButton;
        Titles present, absent;
    };
    // With the button, rows one and two each bring canvas a, which counts as two, so Duplicate
    // Canvas and New Layer drop out although only one canvas is involved. With one alone the count
    // is one and both are offered.
    const std::vector<Case> cases = {
        {"button, one graphic", {one.get()}, true, {"New Canvas", "Duplicate Canvas", "Delete Canvas", "New Layer", "Cut"}, {}},
        {"button, two graphics of one canvas", {one.get(), two.get()}, true, {"New Canvas", "Delete Canvas", "Cut"},
         {"Duplicate Canvas", "New Layer"}},
        {"right-click, two graphics", {one.get(), two.get()}, false, {"Cut"}, {"New Canvas", "Duplicate Canvas"}},
        {"button, two layers of one canvas", {l0, l1}, true, {"New Canvas", "Delete Layer"}, {"Duplicate Canvas", "New Layer"}},
        {"right-click, two layers", {l0, l1}, false, {"Delete Layer"}, {"New Canvas", "New Layer", "Duplicate Layer"}},
        {"button, one layer", {l0}, true, {"Duplicate Canvas", "New Layer", "Duplicate Layer"}, {}},
        // Graphics on two canvases: no graphics section.
        {"button, graphics of two canvases", {one.get(), other.get()}, true, {"New Canvas"}, {"Cut", "Copy", "Lock"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows go in as a set of indexes, so the order in which a case lists its items has no
        // effect.
        kit::IndexSet rows;
        for (auto item : c.rows) rows.insert(row(item));
        auto menu = cc->menuForRows(rows, -1, c.contextButton);
        const Titles got = titles(menu);
        for (const auto& t : c.present) EXPECT_TRUE(has(got, t)) << t;
        for (const auto& t : c.absent) EXPECT_FALSE(has(got, t)) << t;
        // Every canvas and layer command the sidebar builds carries its tag.
        for (auto& item : menu->items())
            if (item->target() == static_cast<kit::Responder*>(wc)) {
                EXPECT_EQ(item->tag(), 7566690) << item->title();
            }
        // Delete Canvas stands for each canvas once.
        for (auto& item : menu->items())
            if (item->title() == "Delete Canvas") {
                // Throws if the item carries another type, so this also pins the canvases being
                // passed as a vector of ZDModel pointers.
                auto list = std::any_cast<std::vector<ZDModel*>>(item->representedObject());
                // Sorting brings equal pointers together, which adjacent_find needs: two graphics
                // of a must give a once, where a list of a and a would be caught.
                std::sort(list.begin(), list.end());
                EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
            }
    }
    // Rows that stand for nothing: the outline's selected items instead.
    o->selectRowIndexes({row(b)}, false);
    const Titles none = titles(cc->menuForRows({}, -1, true));
    EXPECT_TRUE(has(none, "Duplicate Canvas"));
    EXPECT_TRUE(has(none, "New Layer"));
}

}  // namespace

namespace {

// The page count toggled from one window's sidebar menu: the canvas rows of
// the document's other window follow it too.
TEST_F(SidebarMenuTest, ThePageCountToggleReachesEveryWindowsCanvasRows) {
    DravelWindowController* first = open(1);
    // A second window on the same document, with its own sidebar and its own cells.
    DravelWindowController* second = attach();
    ZDModel* a = doc->canvas(0);
    for (DravelWindowController* wc : {first, second}) {
        // A real size, a reload and a layout pass give both outlines rows before a cell is asked
        // for.
        wc->window()->setFrame({0, 0, 900, 700}, false);
        wc->canvasController()->canvasOutlineView()->reloadData();
        wc->canvasController()->canvasOutlineView()->tile();
    }
    ZDCanvasOutlineView* other = second->canvasController()->canvasOutlineView();
    auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(other->viewAtColumn(0, other->rowForItem(a), true));
    ASSERT_NE(cell, nullptr);
    // The cell counts its updates, so the test can see a refresh without reading pixels. More than
    // before is enough, as one toggle may cause several.
    const long before = cell->updates();
    // The menu is built first and kept to the end, because the page count item fetched next is one
    // of its entries.
    auto menu = first->canvasController()->menuForRows({0});
    kit::MenuItem* count = first->canvasController()->showPageCountMenuItem();
    ASSERT_NE(count, nullptr);
    // Performs the item's own action on the first window's controller, as choosing it would, and
    // never touches the second window directly.
    first->canvasController()->perform(count->action(), count);
    EXPECT_GT(cell->updates(), before) << "the other window's canvas row is drawn again";
    first->canvasController()->perform(count->action(), count);  // the default as it was
}

}  // namespace
