// The context menus of the sidebar rows, by row kind and in read-only documents.
#include <algorithm>

#include "DravelShapes/ZDLayer.h"
#include "control.subproj/ControlTestSupport.h"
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

// These tests build a small document, open it in a window and compare the menus the canvas
// controller makes for its sidebar rows. Graphics, layers and the selection are set up first, then
// the outline is reloaded and expanded, and only then are items turned into row numbers for
// menuForRows. What comes back is checked mainly by title, and in places by target, tag, submenu
// or represented object. Some tests also perform an item's action and look at the effect on the
// document, the user defaults or a second window. The window controller and the outline are raw
// pointers that are used only while the fixture's document is open.
class SidebarMenuTest : public ControlTest {
protected:
    // Separators are dropped, so the tests compare command titles only. A null menu gives an empty
    // list, which means that a case with nothing in its present list passes without a menu too.
    std::vector<std::string> titles(const std::shared_ptr<kit::Menu>& menu) {
        std::vector<std::string> out;
        if (menu)
            for (auto& item : menu->items())
                if (!item->isSeparatorItem()) out.push_back(item->title());
        return out;
    }
};

TEST_F(SidebarMenuTest, MenusPerRowKindAndReadOnly) {
    struct Case {
        const char* what;
        bool readOnly;
        int row;  // 0 canvas, 1 layer, 2 graphic
        std::vector<std::string> present, absent;
    };
    // The read-only rows keep what changes only the display or the current canvas and lose what
    // edits the document. "Use Small Icons" belongs to canvas and layer rows, so the graphic cases
    // expect it to be absent in both modes.
    const std::vector<Case> cases = {
        {"canvas", false, 0, {"New Canvas", "Delete Canvas", "Current Canvas", "New Layer", "Show Canvas Page Count", "Use Small Icons"}, {"Delete Layer", "Cut"}},
        {"layer", false, 1, {"New Layer", "Duplicate Layer", "Delete Layer", "Layer Settings", "Use Small Icons"}, {"New Canvas", "Cut"}},
        {"graphic", false, 2, {"Cut", "Copy", "Lock"}, {"Group", "Unlock", "New Canvas", "Delete Layer", "Use Small Icons"}},
        {"read-only canvas", true, 0, {"Current Canvas", "Show Canvas Page Count", "Use Small Icons"}, {"New Canvas", "Delete Canvas", "New Layer"}},
        {"read-only layer", true, 1, {"Use Small Icons"}, {"New Layer", "Delete Layer", "Layer Settings"}},
        {"read-only graphic", true, 2, {}, {"Cut", "Group", "Use Small Icons"}},
    };
    // Both registrations come before the first menu is built and serve all the cases, so they stay
    // outside the loop.
    installCanvasCommands();
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens its own document with two canvases, because the read-only flag is given
        // when the window is opened.
        DravelWindowController* wc = open(2, {}, c.readOnly);
        ZDModel* a = doc->canvas(0);
        auto box = addBox(a, 10, 10);
        if (c.row == 2) wc->viewModel()->currentSelection()->clearAndSelectGraphic(box);  // as a click on its row does
        a->addLayerAtCombinedIndex(1, nullptr);  // a layer that may be deleted
        ZDCanvasController* cc = wc->canvasController();
        ZDCanvasOutlineView* o = cc->canvasOutlineView();
        // The box and the second layer were added after the window opened, so the outline is
        // reloaded before rows are looked up. The layer is then expanded, since a box has a row
        // only while its layer is open.
        o->reloadData();
        o->expandItem(a->combinedLayers().front().get());
        // The order must match Case::row: with row 2, items[2] is the box and the menu is asked
        // for the box's row.
        kit::OutlineItem items[] = {a, a->combinedLayers().front().get(), box.get()};
        const auto got = titles(cc->menuForRows({o->rowForItem(items[c.row])}));
        for (const auto& t : c.present) EXPECT_NE(std::find(got.begin(), got.end(), t), got.end()) << t;
        for (const auto& t : c.absent) EXPECT_EQ(std::find(got.begin(), got.end(), t), got.end()) << t;
        // Closed and released before the next case opens its own, so no selection, layer or
        // read-only state carries over.
        doc->close();
        doc.reset();
    }
}

TEST_F(SidebarMenuTest, LayerRowsOfferTheSharedAndSelectionCommands) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    auto box = addBox(a, 10, 10);
    // "Move Selection to Layer" needs something selected, and the box's layer decides below which
    // rows offer it.
    wc->viewModel()->currentSelection()->selectGraphic(box);
    a->addLayerAtCombinedIndex(1, nullptr);
    // The layer the selected box is not on.
    ZDLayer* own = a->combinedLayers()[0].get() == box->layer() ? a->combinedLayers()[1].get()
                                                                  : a->combinedLayers()[0].get();
    // The first layer of the second canvas becomes a shared one. The result is the layer that now
    // stands on that canvas, while its content and its title belong to the master model behind it.
    auto clone = b->convertLayerToShared(b->combinedLayers().front().get(), nullptr);
    ASSERT_TRUE(clone);
    // The title is set on the master, and the menu of the shared layer's row must pick it up:
    // "Letterhead" becomes "Delete Letterhead from All Canvases".
    clone->masterModel()->setSheetTitle("Letterhead", nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->reloadData();
    // The shared layer is a child of the second canvas, so that canvas must be open for the layer
    // to have a row.
    o->expandItem(b);

    // The menu itself is kept, not just its titles, because the "Layer Settings" submenu is walked
    // further down.
    auto ownMenu = cc->menuForRows({o->rowForItem(own)});
    const auto got = titles(ownMenu);
    for (const char* t : {"New Shared Layer", "Move Selection to Layer"})
        EXPECT_NE(std::find(got.begin(), got.end(), t), got.end()) << t;
    // The box's own layer: select all in it, not move the selection to it.
    const auto boxLayer = titles(cc->menuForRows({o->rowForItem(box->layer())}));
    EXPECT_NE(std::find(boxLayer.begin(), boxLayer.end(), "Select All in Layer"), boxLayer.end());
    EXPECT_EQ(std::find(boxLayer.begin(), boxLayer.end(), "Move Selection to Layer"), boxLayer.end());
    // The plain layer's menu must not name the shared layer, although one exists in the same
    // document.
    EXPECT_EQ(std::find(got.begin(), got.end(), "Delete Letterhead from All Canvases"), got.end());
    // Only the entries one level down are collected, from the submenu of "Layer Settings". If that
    // item or its submenu is absent the list stays empty and the three checks below fail.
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
    EXPECT_NE(std::find(two.begin(), two.end(), "New Shared Layer"), two.end());
    EXPECT_EQ(std::find(two.begin(), two.end(), "New Layer"), two.end());
    EXPECT_EQ(std::find(two.begin(), two.end(), "Duplicate Canvas"), two.end());
}

// A right-click on the row of one of several selected graphics offers the
// commands on that graphic alone; it is the canvas view's menu graphic while
// the menu is open, and is let go after the menu closed and its command ran.
TEST_F(SidebarMenuTest, TheRowOfOneOfSeveralSelectedOffersTheCommandsOnItAlone) {
    installCanvasCommands();
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto one = addBox(a, 10, 10), two = addBox(a, 100, 10);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    // The pointer returned belongs to an item of the menu passed in, so that menu has to stay
    // alive while it is used. Unlike titles(), this lambda needs a menu that is not null.
    auto only = [](const std::shared_ptr<kit::Menu>& menu) -> kit::Menu* {
        for (auto& item : menu->items())
            if (item->title() == "This Object Only") return item->submenu();
        return nullptr;
    };
    // One selected: no submenu, no menu graphic.
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(one);
    o->reloadData();
    o->expandItem(a->combinedLayers().front().get());
    // The second argument is the row that was clicked; the first is the set of rows the menu is
    // for.
    auto menu = cc->menuForRows({o->rowForItem(one.get())}, o->rowForItem(one.get()));
    EXPECT_EQ(only(menu), nullptr);
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
    // Both selected, the second's row clicked.
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({one, two});
    o->reloadData();
    const long row = o->rowForItem(two.get());
    // The layer is not expanded again after this second reload, so the test makes sure that the
    // box still has a row before it uses the number.
    ASSERT_GE(row, 0);
    // Again a single row is passed, as for the first menu. What differs is the selection, which
    // now holds two graphics, and that is what brings the submenu.
    menu = cc->menuForRows({row}, row);
    kit::Menu* sub = only(menu);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(gv->contextMenuGraphic(), two);
    std::vector<std::string> entries;
    for (auto& item : sub->items()) {
        entries.push_back(item->title());
        // The commands go straight to the canvas view, which knows the menu graphic. The cast
        // makes both sides pointers to the same base class before they are compared.
        EXPECT_EQ(item->target(), static_cast<kit::Responder*>(gv)) << item->title();
    }
    for (const char* t : {"Cut", "Copy", "Lock", "Select Similar Objects"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), t), entries.end()) << t;
    // Chosen from the shown menu: Lock locks the clicked row's graphic alone,
    // and the menu graphic goes afterwards.
    kit::Menu::setPopUpHandler([&](kit::Menu& m) {
        // The handler plays the user: it finds the submenu by its address, then the entry titled
        // "Lock", and performs it while the menu counts as open.
        for (std::size_t i = 0; i < m.numberOfItems(); ++i)
            if (m.itemAt(i)->submenu() == sub)
                for (std::size_t j = 0; j < sub->numberOfItems(); ++j)
                    if (sub->itemAt(j)->title() == "Lock") {
                        sub->performActionForItemAt(j);
                        // The result is -1 whether or not "Lock" was found, so the two isLocked
                        // checks below are what prove that the command ran.
                        return -1L;
                    }
        return -1L;
    });
    kit::Menu::popUpContextMenu(*menu, kit::Event::mouse(kit::EventType::RightMouseDown, {10, 10}, wc->window()), o);
    // The handler holds references to locals of this test, so it is taken away before they go out
    // of scope.
    kit::Menu::setPopUpHandler(nullptr);
    EXPECT_TRUE(two->isLocked());
    // Both boxes are still selected. Had the command worked on the selection instead of the menu
    // graphic, this one would be locked as well.
    EXPECT_FALSE(one->isLocked());
    EXPECT_EQ(gv->contextMenuGraphic(), two) << "kept until the command is done";
    // The menu graphic is let go in a later pass of the event loop, not when the menu closes. A
    // command that is sent after closing can therefore still ask for it.
    app->processEvents();
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
}

TEST_F(SidebarMenuTest, DisplayOptionsToggleAndShowTheirState) {
    DravelWindowController* wc = open(1);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->reloadData();
    auto menu = cc->menuForRows({0});
    // This points into the menu, which has to outlive it; the same item is performed twice and
    // validated in between.
    kit::MenuItem* small = nullptr;
    for (auto& item : menu->items())
        if (item->title() == "Use Small Icons") small = item.get();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->state(), kit::ControlState::Off);
    EXPECT_EQ(small->target(), cc);
    // The action is sent to the controller directly, with the item as sender, so no menu needs to
    // be shown.
    cc->perform(small->action(), small);
    EXPECT_TRUE(cc->useSmallIcons());
    EXPECT_EQ(o->rectOfRow(0).size.height, 24);
    // The item was made while the mode was off. It is validated again before its state is read,
    // which brings the check mark in line with the mode.
    cc->validateMenuItem(*small);
    EXPECT_EQ(small->state(), kit::ControlState::On);
    // Windows opened later start in the mode chosen; choosing the item again turns it off.
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.boolForKey("ZDAlwaysUseSmallIcons"));
    cc->perform(small->action(), small);
    EXPECT_FALSE(cc->useSmallIcons());
    EXPECT_FALSE(defaults.boolForKey("ZDAlwaysUseSmallIcons"));
    // The key is removed, not left at false, so that tests running later in the same process find
    // no stored choice.
    defaults.removeObjectForKey("ZDAlwaysUseSmallIcons");

    // The page count: one item in every menu, its check mark following the
    // default, and a notification each time for every window's rows.
    kit::MenuItem* count = cc->showPageCountMenuItem();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(cc->menuForRows({0})->indexOfItem(count) >= 0, true) << "the same item in the next menu";
    EXPECT_EQ(count->target(), cc);
    int posted = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "ShowCanvasPageSizes", nullptr, [&](const fnd::Notification&) { ++posted; });
    // The starting value is read, not assumed, since the default may be either. If it is true, the
    // state must be On, the first choice gives false and the second gives true again.
    const bool shown = ZDCanvasController::showsCanvasPageCount();
    const kit::ControlState state = count->state();
    EXPECT_EQ(state, shown ? kit::ControlState::On : kit::ControlState::Off);
    cc->perform(count->action(), count);
    EXPECT_NE(ZDCanvasController::showsCanvasPageCount(), shown);
    EXPECT_NE(count->state(), state);
    // The second choice puts the default back as it was found, and brings the number of
    // notifications to two, one for each change.
    cc->perform(count->action(), count);
    EXPECT_EQ(ZDCanvasController::showsCanvasPageCount(), shown);
    EXPECT_EQ(count->state(), state);
    EXPECT_EQ(posted, 2);
}

}  // namespace

TEST_F(SidebarMenuTest, TheCanvasMenuListsTheCanvasesAndIsRebuiltWhenItOpens) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    a->setSheetTitle("Plan", nullptr);
    b->setSheetTitle("Site", nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->reloadData();
    auto menu = cc->menuForRows({o->rowForItem(a)});
    ASSERT_TRUE(menu);
    kit::Menu* canvases = nullptr;
    for (auto& item : menu->items())
        if (item->title() == "Current Canvas") canvases = item->submenu();
    ASSERT_TRUE(canvases);
    // The delegate is what refills the submenu when it opens, and the test calls it directly
    // below.
    ASSERT_NE(canvases->delegate(), nullptr);
    // The whole list is compared, so order counts and an extra or missing title fails. An ASSERT
    // that fails in here leaves only the lambda; the test goes on after the call.
    auto check = [&](std::vector<std::string> expected) {
        std::vector<std::string> got;
        for (auto& item : canvases->items())
            if (!item->isSeparatorItem()) got.push_back(item->title());
        EXPECT_EQ(got, expected);
        const auto& items = canvases->items();
        // This guards the index arithmetic below: the size is unsigned, and with fewer than three
        // items size() - 3 would wrap round to a huge index.
        ASSERT_GE(items.size(), 3u);
        // The separator stands just before the last two commands. With "Plan" and "Site" and this
        // one separator there are five items, and 5 - 3 gives index 2, right after the canvases.
        EXPECT_TRUE(items[items.size() - 3]->isSeparatorItem());
        EXPECT_EQ(items[0]->action(), kit::Selector("moveToCanvas:"));
        for (std::size_t i = items.size() - 2; i < items.size(); ++i) EXPECT_EQ(items[i]->tag(), 7566690) << i;
        // The object must be stored as exactly a ZDModel*, because any_cast throws on any other
        // type, even a related one. "Duplicate Canvas" thereby carries the window's current
        // canvas.
        EXPECT_EQ(std::any_cast<ZDModel*>(items.back()->representedObject()), wc->viewModel()->currentModel().get());
    };
    check({"Plan", "Site", "New Canvas", "Duplicate Canvas"});
    // A canvas added while the menu is closed shows the next time it opens.
    doc->portfolio.addModelAtIndex(2, nullptr);
    doc->canvas(2)->setSheetTitle("Third", nullptr);
    // This is the call a menu makes before it opens. The submenu object stays the same and its
    // items are replaced, so the pointer taken earlier is still good for the second check.
    canvases->delegate()->menuNeedsUpdate(*canvases);
    check({"Plan", "Site", "Third", "New Canvas", "Duplicate Canvas"});
}

namespace {

using Titles = std::vector<std::string>;

bool has(const Titles& titles, const std::string& t) { return std::find(titles.begin(), titles.end(), t) != titles.end(); }

// The first item with the title decides. Null means either that no item has it or that the item
// has no submenu.
kit::Menu* submenuTitled(const std::shared_ptr<kit::Menu>& menu, const std::string& title) {
    for (auto& item : menu->items())
        if (item->title() == title) return item->submenu();
    return nullptr;
}

// The graphics section: the canvas view's commands, each only when the view
// accepts it for the selection now, under the titles of the sidebar.
TEST_F(SidebarMenuTest, TheGraphicsSectionOffersWhatTheCanvasViewAccepts) {
    installCanvasCommands();
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);  // as at start-up
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    auto one = addBox(a, 10, 10), two = addBox(a, 100, 10);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    o->reloadData();
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    // The row numbers are taken once for all cases. That holds because the loop changes only the
    // selection and never reloads, adds or collapses rows.
    const long rowOne = o->rowForItem(one.get()), rowTwo = o->rowForItem(two.get());
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Graphic>> selected;
        Titles present, absent;
    };
    // The number of graphics chooses the commands: "Copy Object Style" needs exactly one here,
    // while "Group" and "Group as Subgraph" appear with two. Plain "Duplicate" is absent because
    // the sidebar offers "Duplicate and Maintain Layers".
    const std::vector<Case> cases = {
        {"one graphic", {one},
         {"Cut", "Copy", "Copy Object Style", "Duplicate and Maintain Layers", "Copy As", "New Layer From Selection",
          "Lock", "Scroll To Selection", "Zoom To Selection"},
         {"Duplicate", "Group", "Unlock", "Ungroup", "Expand Subgraph", "Collapse Subgraph",
          "Show Canvas Page Count", "Use Small Icons", "New Canvas"}},
        {"two graphics", {one, two},
         {"Cut", "Copy", "Duplicate and Maintain Layers", "Lock", "Group", "Group as Subgraph", "Zoom To Selection"},
         {"Copy Object Style", "Unlock", "Ungroup", "Show Canvas Page Count"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sel->clearAndSelectGraphics(c.selected);
        // The rows are kept in step with the selection: one graphic gives the first row, two give
        // both. The clicked row is the first in either case.
        kit::IndexSet rows{rowOne};
        if (c.selected.size() == 2) rows = kit::IndexSet{rowOne, rowTwo};
        auto menu = cc->menuForRows(rows, rowOne);
        const Titles got = titles(menu);
        for (const auto& t : c.present) EXPECT_TRUE(has(got, t)) << t;
        for (const auto& t : c.absent) EXPECT_FALSE(has(got, t)) << t;
        // Each item is aimed at a target that accepts it now.
        for (auto& item : menu->items())
            if (item->action() && item->target()) {
                // Items without an action or a target are passed over. For the others the target
                // itself is asked, so a command that is shown but refused now would fail here.
                EXPECT_TRUE(item->target()->validateMenuItem(*item)) << item->title();
            }
        kit::Menu* copyAs = submenuTitled(menu, "Copy As");
        ASSERT_NE(copyAs, nullptr);
        Titles forms;
        for (auto& item : copyAs->items()) forms.push_back(item->title());
        for (const char* t : {"PDF", "PNG", "TIFF", "SVG"}) EXPECT_TRUE(has(forms, t)) << t;
    }
    // Locked: Unlock instead of Lock, and nothing that changes it.
    sel->clearAndSelectGraphic(one);
    one->setIsLocked(true, nullptr);
    // The menu is built anew after the lock changed, because the choice between "Lock" and
    // "Unlock" is made while building.
    const Titles locked = titles(cc->menuForRows({rowOne}, rowOne));
    EXPECT_TRUE(has(locked, "Unlock"));
    EXPECT_FALSE(has(locked, "Lock"));
    EXPECT_FALSE(has(locked, "Cut"));
    one->setIsLocked(false, nullptr);
}

// The rows' canvases are counted, one entry per row: the context button with
// two graphics or two layers of one canvas offers no single-canvas command.
TEST_F(SidebarMenuTest, CanvasesAreCountedByTheRowsThatBringThem) {
    installCanvasCommands();
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    auto one = addBox(a, 10, 10), two = addBox(a, 100, 10);
    // A graphic on the second canvas, for the case whose rows come from two canvases.
    auto other = addBox(b, 10, 10);
    a->addLayerAtCombinedIndex(1, nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({one, two});
    o->reloadData();
    o->expandItem(a);
    o->expandItem(b);
    // Canvases are expanded before their layers, so that the layers have rows of their own.
    // Afterwards both layers and all three boxes can be found by row.
    for (auto& l : a->combinedLayers()) o->expandItem(l.get());
    o->expandItem(b->combinedLayers().front().get());
    ZDLayer* l0 = a->combinedLayers()[0].get();
    ZDLayer* l1 = a->combinedLayers()[1].get();
    auto row = [&](kit::OutlineItem item) { return o->rowForItem(item); };
    struct Case {
        const char* what;
        std::vector<kit::OutlineItem> rows;
        // Passed as the third argument of menuForRows. It decides whether graphic and layer rows
        // also bring commands for their canvas: the same two graphics give "New Canvas" with true
        // and not with false.
        bool contextButton;
        Titles present, absent;
    };
    // Two graphics of one canvas bring that canvas twice, so the count is 2 and "Duplicate Canvas"
    // and "New Layer" go, though only one canvas is meant. One graphic gives a count of 1 and
    // keeps both.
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
        kit::IndexSet rows;
        for (auto item : c.rows) rows.insert(row(item));
        // The -1 says that no row was clicked, as is the case for the context button.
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
                // The list must be stored as exactly this vector type, or any_cast throws and the
                // test fails.
                auto list = std::any_cast<std::vector<ZDModel*>>(item->representedObject());
                // adjacent_find sees only equal neighbours, so the list is sorted first. A list
                // holding the same canvas twice would then be caught wherever the two entries
                // stood.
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

// No menu while a sheet is attached; a row's name being edited is ended
// (and kept) before the menu is built.
TEST_F(SidebarMenuTest, NoMenuOverASheetAndEditingEndsFirst) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->reloadData();
    const long row = o->rowForItem(a);
    o->selectRowIndexes({row}, false);
    o->editColumn(0, row, nullptr, true);
    ASSERT_TRUE(o->isEditingTitle());
    // The new name is only in the text field at this point; the canvas must have it once the menu
    // has been built.
    o->titleEditor()->setStringValue("Renamed");
    auto menu = cc->menuForRows({row}, row);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(a->sheetTitle(), "Renamed");
    // Ending the edit gives the keyboard back to the outline, not to the text field that was
    // removed.
    EXPECT_EQ(wc->window()->firstResponder(), o);

    auto sheet = std::make_shared<kit::Window>(draw::Rect{0, 0, 200, 100});
    // The window is handed a plain pointer, so the shared pointer above must keep the sheet alive
    // until endSheet.
    wc->window()->beginSheet(sheet.get(), nullptr);
    ASSERT_EQ(wc->window()->attachedSheet(), sheet.get());
    EXPECT_EQ(cc->menuForRows({row}, row), nullptr);
    // The context button's menu goes by the same rule as the menu for rows.
    EXPECT_EQ(cc->menuForContextControl(), nullptr);
    wc->window()->endSheet(sheet.get());
    // The same call gives a menu again, which shows that the sheet alone held it back.
    EXPECT_NE(cc->menuForRows({row}, row), nullptr);
}

}  // namespace

namespace {

// The page count toggled from one window's sidebar menu: the canvas rows of
// the document's other window follow it too.
TEST_F(SidebarMenuTest, ThePageCountToggleReachesEveryWindowsCanvasRows) {
    DravelWindowController* first = open(1);
    // A second window on the same document, not a second document, so both sidebars show the same
    // canvas.
    DravelWindowController* second = attach();
    ZDModel* a = doc->canvas(0);
    for (DravelWindowController* wc : {first, second}) {
        // Both windows get a real size and their outlines are laid out, so that the canvas row has
        // room for a cell view.
        wc->window()->setFrame({0, 0, 900, 700}, false);
        wc->canvasController()->canvasOutlineView()->reloadData();
        wc->canvasController()->canvasOutlineView()->tile();
    }
    ZDCanvasOutlineView* other = second->canvasController()->canvasOutlineView();
    auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(other->viewAtColumn(0, other->rowForItem(a), true));
    ASSERT_NE(cell, nullptr);
    // The cell counts its own updates. The count so far is kept, because loading and layout may
    // already have raised it.
    const long before = cell->updates();
    auto menu = first->canvasController()->menuForRows({0});
    kit::MenuItem* count = first->canvasController()->showPageCountMenuItem();
    ASSERT_NE(count, nullptr);
    first->canvasController()->perform(count->action(), count);
    // Only a higher count is asked for, not an exact one, since the number of redraws per change
    // is not part of the rule.
    EXPECT_GT(cell->updates(), before) << "the other window's canvas row is drawn again";
    first->canvasController()->perform(count->action(), count);  // the default as it was
}

}  // namespace
