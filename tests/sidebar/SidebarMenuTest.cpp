// The context menus of the sidebar rows on a sidebar of its own: the row of
// one of several selected, the display options, the canvas menu, the graphics
// section and no menu over a sheet.
#include <algorithm>

#include "DravelShapes/ZDLayer.h"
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

using canvashost::addBox;

namespace {

class SidebarMenuTest : public sidebarhost::SidebarHostTest {
protected:
    std::vector<std::string> titles(const std::shared_ptr<kit::Menu>& menu) { return sidebarhost::menuTitles(menu); }
};

// A right-click on the row of one of several selected graphics offers the
// commands on that graphic alone; it is the canvas view's menu graphic while
// the menu is open, and is let go after the menu closed and its command ran.
TEST_F(SidebarMenuTest, TheRowOfOneOfSeveralSelectedOffersTheCommandsOnItAlone) {
    installCanvasCommands();
    open(1);
    ZDModel* a = canvasAt(0);
    auto one = addBox(a, 10, 10), two = addBox(a, 100, 10);
    ASSERT_NE(gv, nullptr);
    auto only = [](const std::shared_ptr<kit::Menu>& menu) -> kit::Menu* {
        for (auto& item : menu->items())
            if (item->title() == "This Object Only") return item->submenu();
        return nullptr;
    };
    // One selected: no submenu, no menu graphic.
    (&host.model)->currentSelection()->clearAndSelectGraphic(one);
    o->reloadData();
    o->expandItem(a->combinedLayers().front().get());
    auto menu = cc->menuForRows({o->rowForItem(one.get())}, o->rowForItem(one.get()));
    EXPECT_EQ(only(menu), nullptr);
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
    // Both selected, the second's row clicked.
    (&host.model)->currentSelection()->clearAndSelectGraphics({one, two});
    o->reloadData();
    const long row = o->rowForItem(two.get());
    ASSERT_GE(row, 0);
    menu = cc->menuForRows({row}, row);
    kit::Menu* sub = only(menu);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(gv->contextMenuGraphic(), two);
    std::vector<std::string> entries;
    for (auto& item : sub->items()) {
        entries.push_back(item->title());
        EXPECT_EQ(item->target(), static_cast<kit::Responder*>(gv)) << item->title();
    }
    for (const char* t : {"Cut", "Copy", "Lock", "Select Similar Objects"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), t), entries.end()) << t;
    // Chosen from the shown menu: Lock locks the clicked row's graphic alone,
    // and the menu graphic goes afterwards.
    kit::Menu::setPopUpHandler([&](kit::Menu& m) {
        for (std::size_t i = 0; i < m.numberOfItems(); ++i)
            if (m.itemAt(i)->submenu() == sub)
                for (std::size_t j = 0; j < sub->numberOfItems(); ++j)
                    if (sub->itemAt(j)->title() == "Lock") {
                        sub->performActionForItemAt(j);
                        return -1L;
                    }
        return -1L;
    });
    kit::Menu::popUpContextMenu(*menu, kit::Event::mouse(kit::EventType::RightMouseDown, {10, 10}, window()), o);
    kit::Menu::setPopUpHandler(nullptr);
    EXPECT_TRUE(two->isLocked());
    EXPECT_FALSE(one->isLocked());
    EXPECT_EQ(gv->contextMenuGraphic(), two) << "kept until the command is done";
    app->processEvents();
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
}

TEST_F(SidebarMenuTest, DisplayOptionsToggleAndShowTheirState) {
    open(1);
    o->reloadData();
    auto menu = cc->menuForRows({0});
    kit::MenuItem* small = nullptr;
    for (auto& item : menu->items())
        if (item->title() == "Use Small Icons") small = item.get();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->state(), kit::ControlState::Off);
    EXPECT_EQ(small->target(), cc);
    cc->perform(small->action(), small);
    EXPECT_TRUE(cc->useSmallIcons());
    EXPECT_EQ(o->rectOfRow(0).size.height, 24);
    cc->validateMenuItem(*small);
    EXPECT_EQ(small->state(), kit::ControlState::On);
    // Windows opened later start in the mode chosen; choosing the item again turns it off.
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.boolForKey("ZDAlwaysUseSmallIcons"));
    cc->perform(small->action(), small);
    EXPECT_FALSE(cc->useSmallIcons());
    EXPECT_FALSE(defaults.boolForKey("ZDAlwaysUseSmallIcons"));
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
    const bool shown = ZDCanvasController::showsCanvasPageCount();
    const kit::ControlState state = count->state();
    EXPECT_EQ(state, shown ? kit::ControlState::On : kit::ControlState::Off);
    cc->perform(count->action(), count);
    EXPECT_NE(ZDCanvasController::showsCanvasPageCount(), shown);
    EXPECT_NE(count->state(), state);
    cc->perform(count->action(), count);
    EXPECT_EQ(ZDCanvasController::showsCanvasPageCount(), shown);
    EXPECT_EQ(count->state(), state);
    EXPECT_EQ(posted, 2);
}

}  // namespace

TEST_F(SidebarMenuTest, TheCanvasMenuListsTheCanvasesAndIsRebuiltWhenItOpens) {
    open(2);
    ZDModel* a = canvasAt(0);
    ZDModel* b = canvasAt(1);
    a->setSheetTitle("Plan", nullptr);
    b->setSheetTitle("Site", nullptr);
    o->reloadData();
    auto menu = cc->menuForRows({o->rowForItem(a)});
    ASSERT_TRUE(menu);
    kit::Menu* canvases = nullptr;
    for (auto& item : menu->items())
        if (item->title() == "Current Canvas") canvases = item->submenu();
    ASSERT_TRUE(canvases);
    ASSERT_NE(canvases->delegate(), nullptr);
    auto check = [&](std::vector<std::string> expected) {
        std::vector<std::string> got;
        for (auto& item : canvases->items())
            if (!item->isSeparatorItem()) got.push_back(item->title());
        EXPECT_EQ(got, expected);
        const auto& items = canvases->items();
        ASSERT_GE(items.size(), 3u);
        EXPECT_TRUE(items[items.size() - 3]->isSeparatorItem());
        EXPECT_EQ(items[0]->action(), kit::Selector("moveToCanvas:"));
        for (std::size_t i = items.size() - 2; i < items.size(); ++i) EXPECT_EQ(items[i]->tag(), 7566690) << i;
        EXPECT_EQ(std::any_cast<ZDModel*>(items.back()->representedObject()), (&host.model)->currentModel().get());
    };
    check({"Plan", "Site", "New Canvas", "Duplicate Canvas"});
    // A canvas added while the menu is closed shows the next time it opens.
    portfolio.addModelAtIndex(2, nullptr);
    canvasAt(2)->setSheetTitle("Third", nullptr);
    canvases->delegate()->menuNeedsUpdate(*canvases);
    check({"Plan", "Site", "Third", "New Canvas", "Duplicate Canvas"});
}

namespace {

using Titles = std::vector<std::string>;

bool has(const Titles& titles, const std::string& t) { return std::find(titles.begin(), titles.end(), t) != titles.end(); }

kit::Menu* submenuTitled(const std::shared_ptr<kit::Menu>& menu, const std::string& title) {
    for (auto& item : menu->items())
        if (item->title() == title) return item->submenu();
    return nullptr;
}

// The graphics section: the canvas view's commands, each only when the view
// accepts it for the selection now, under the titles of the sidebar.
TEST_F(SidebarMenuTest, TheGraphicsSectionOffersWhatTheCanvasViewAccepts) {
    installCanvasCommands();
    GraphicViewPasteboard::registerCommands();  // the canvas view's commands, as at start-up
    open(2);
    ZDModel* a = canvasAt(0);
    auto one = addBox(a, 10, 10), two = addBox(a, 100, 10);
    ZDSelection* sel = (&host.model)->currentSelection().get();
    o->reloadData();
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    const long rowOne = o->rowForItem(one.get()), rowTwo = o->rowForItem(two.get());
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Graphic>> selected;
        Titles present, absent;
    };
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
        kit::IndexSet rows{rowOne};
        if (c.selected.size() == 2) rows = kit::IndexSet{rowOne, rowTwo};
        auto menu = cc->menuForRows(rows, rowOne);
        const Titles got = titles(menu);
        for (const auto& t : c.present) EXPECT_TRUE(has(got, t)) << t;
        for (const auto& t : c.absent) EXPECT_FALSE(has(got, t)) << t;
        // Each item is aimed at a target that accepts it now.
        for (auto& item : menu->items())
            if (item->action() && item->target()) {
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
    const Titles locked = titles(cc->menuForRows({rowOne}, rowOne));
    EXPECT_TRUE(has(locked, "Unlock"));
    EXPECT_FALSE(has(locked, "Lock"));
    EXPECT_FALSE(has(locked, "Cut"));
    one->setIsLocked(false, nullptr);
}

// No menu while a sheet is attached; a row's name being edited is ended
// (and kept) before the menu is built.
TEST_F(SidebarMenuTest, NoMenuOverASheetAndEditingEndsFirst) {
    open(2);
    ZDModel* a = canvasAt(0);
    o->reloadData();
    const long row = o->rowForItem(a);
    o->selectRowIndexes({row}, false);
    o->editColumn(0, row, nullptr, true);
    ASSERT_TRUE(o->isEditingTitle());
    o->titleEditor()->setStringValue("Renamed");
    auto menu = cc->menuForRows({row}, row);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(a->sheetTitle(), "Renamed");
    EXPECT_EQ(window()->firstResponder(), o);

    auto sheet = std::make_shared<kit::Window>(draw::Rect{0, 0, 200, 100});
    window()->beginSheet(sheet.get(), nullptr);
    ASSERT_EQ(window()->attachedSheet(), sheet.get());
    EXPECT_EQ(cc->menuForRows({row}, row), nullptr);
    EXPECT_EQ(cc->menuForContextControl(), nullptr);
    window()->endSheet(sheet.get());
    EXPECT_NE(cc->menuForRows({row}, row), nullptr);
}

}  // namespace

namespace {

}  // namespace
