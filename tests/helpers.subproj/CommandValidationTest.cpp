// The three-valued validation of the canvas commands and the context menu's
// entries for a click on a graphic and on the empty canvas.
#include <functional>
#include <set>

#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "DravelShapes/ZDGraphicOrdering.h"

using namespace helperstest;

namespace {

using CommandValidationTest = CanvasCommandsTest;

TEST_F(CommandValidationTest, ReadOnlyAndPresentationDisableWhatChangesTheDrawing) {
    struct Case {
        const char* action;
        unsigned normal, gated;
    };
    const Case cases[] = {
        {"copy:", 1, 0},          {"selectAll:", 1, 0},        {"alignLeftEdges:", 1, 0},
        {"group:", 1, 0},         {"selectAncestors:", 0, 0},  {"selectDescendents:", 0, 0},
        {"offsetVertically:", 1, 0}, {"unionShapes:", 1, 0},   {"bringToFront:", 1, 0},
        {"zoomToSelection:", 1, 1}, {"scrollSelectionToVisible:", 1, 1},
        {"noSuchCommand:", 2, 2},
    };
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        TearDown();
        SetUp();
        openCanvas(mode == 1);
        auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
        select({a, b});
        gv->setPresentationMode(mode == 2);
        for (const Case& k : cases) EXPECT_EQ(validate(k.action), mode ? k.gated : k.normal) << k.action;
    }
}

// A presentation fixes its own zoom: the window's zoom commands are off there.
TEST_F(CommandValidationTest, FitInWindowAndPreviousZoomAreOffWhilePresenting) {
    openCanvas();
    for (bool presenting : {false, true}) {
        SCOPED_TRACE(presenting);
        gv->setPresentationMode(presenting);
        for (const char* action : {"toggleFitInWindow:", "previousZoom:"}) {
            kit::MenuItem item("x", action);
            EXPECT_EQ(gv->validateMenuItem(item), !presenting) << action;
        }
    }
}

// A presentation refuses every menu command that the rules leave open, view
// toggles and zooms included; what the rules enable stays enabled.
TEST_F(CommandValidationTest, PresentingDisablesEveryMenuCommandTheRulesLeaveOpen) {
    openCanvas();
    auto a = box(0, 0);
    select({a});
    struct Case {
        const char* action;
        bool normal, presenting;
    };
    const Case cases[] = {
        {"showGuides:", true, false},       {"toggleSmartGuides:", true, false}, {"showsGridMenuAction:", true, false},
        {"togglePageBreaks:", true, false}, {"zoomIn:", true, false},            {"zoomOut:", true, false},
        {"toggleFitInWindow:", true, false}, {"previousZoom:", true, false},     {"convertLineToShape:", false, false},
        {"zoomToSelection:", true, true},   {"scrollSelectionToVisible:", true, true},
    };
    for (bool presenting : {false, true}) {
        SCOPED_TRACE(presenting);
        gv->setPresentationMode(presenting);
        for (const Case& c : cases) {
            kit::MenuItem item("x", c.action);
            EXPECT_EQ(gv->validateMenuItem(item), presenting ? c.presenting : c.normal) << c.action;
        }
    }
}

TEST_F(CommandValidationTest, TheTwoGraphicsCountTakesOneLockedGraphicOnly) {
    struct Case {
        int unlocked, locked;
        unsigned expected;
    };
    const Case cases[] = {{2, 0, 1}, {1, 1, 1}, {1, 3, 1}, {0, 2, 0}, {0, 5, 0}, {1, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unlocked) + " + " + std::to_string(c.locked) + " locked");
        TearDown();
        SetUp();
        openCanvas();
        std::vector<std::shared_ptr<Graphic>> sel;
        for (int i = 0; i < c.unlocked + c.locked; ++i) {
            auto g = box(i * 60.0, 0);
            if (i >= c.unlocked) g->setIsLocked(true, nullptr);
            sel.push_back(g);
        }
        select(sel);
        for (const char* action : {"alignLeftEdges:", "distributeRow:", "makeSameSize:", "spreadColumn:"})
            EXPECT_EQ(validate(action), c.expected) << action;
    }
}

TEST_F(CommandValidationTest, StackingOrderIsEnabledOnlyWhereABlockCanStillMove) {
    openCanvas();
    auto a = box(0, 0), b = box(60, 0), c = box(120, 0);  // c b a front to back
    ZDLayer* second = canvas->addLayerAtCombinedIndex(0, nullptr).get();
    auto x = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 100, 10, 10});
    second->addGraphic(x, nullptr);
    // Everything visible selected: nothing can move.
    select({a, b, c, x});
    for (const char* action : {"bringToFront:", "bringForward:", "sendBackward:", "sendToBack:"})
        EXPECT_EQ(validate(action), 0u) << action;
    // One layer whole, the other's front block: to front refused, to back allowed.
    select({x, c, b});
    EXPECT_EQ(validate("bringToFront:"), 0u);
    EXPECT_EQ(validate("sendToBack:"), 1u);
    // The front one alone can still go back.
    select({c});
    EXPECT_EQ(validate("sendToBack:"), 1u);
    // Each way answered for itself, whichever is asked first.
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Graphic>> selected;
        unsigned front, back;
    } cases[] = {
        {"the front one", {c}, 0, 1},
        {"the back one", {a}, 1, 0},
        {"the middle one", {b}, 1, 1},
        {"the back two", {b, a}, 1, 0},
    };
    for (const Case& k : cases)
        for (const bool backFirst : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (backFirst ? ", back asked first" : ""));
            select(k.selected);
            if (backFirst) {
                EXPECT_EQ(validate("sendBackward:"), k.back);
            }
            EXPECT_EQ(validate("bringToFront:"), k.front);
            EXPECT_EQ(validate("bringForward:"), k.front);
            EXPECT_EQ(validate("sendBackward:"), k.back);
            EXPECT_EQ(validate("sendToBack:"), k.back);
        }
}

// Working inside an open group, its members are neither locked, unlocked,
// laid out, made into a table nor reordered, and the lock button keeps
// whatever face it showed.
TEST_F(CommandValidationTest, InsideAnOpenGroupLockingLayoutTablesAndTheStackingOrderAreOff) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
    b->setIsLocked(true, nullptr);
    auto group = Group::groupGraphics({a, b, c}, nullptr);
    ASSERT_TRUE(group);
    const char* const actions[] = {"lock:",         "unlock:",      "autoLayoutSelection:", "makeTable:",
                                   "bringToFront:", "bringForward:", "sendBackward:",        "sendToBack:"};
    // Outside the group the same members would take some of them.
    select({a, b});
    EXPECT_EQ(validate("lock:"), 1u);
    EXPECT_EQ(validate("unlock:"), 1u);
    gv->resetOpenGroups(a.get());
    ASSERT_EQ(gv->openGroup(), group.get());
    for (const auto& chosen : std::vector<std::vector<std::shared_ptr<Graphic>>>{{a}, {b}, {a, b}, {c}}) {
        select(chosen);
        gv->resetOpenGroups(chosen.front().get());
        ASSERT_EQ(gv->openGroup(), group.get());
        for (const char* action : actions) EXPECT_EQ(validate(action), 0u) << action << " with " << chosen.size();
        for (const char* action : {"smartLock:", "smartUnlock:"})
            for (long tag : {0L, 1L}) {
                SCOPED_TRACE(std::string(action) + " tag " + std::to_string(tag));
                kit::ToolbarItem item(action);
                item.setAction(action);
                item.setTag(tag);
                item.setImageName(tag ? "Unlocked" : "Locked");
                item.setLabel(tag ? "Unlock" : "Lock");
                EXPECT_FALSE(gv->validateUserInterfaceItem(item));
                EXPECT_EQ(item.tag(), tag);
                EXPECT_EQ(item.imageName(), tag ? "Unlocked" : "Locked");
                EXPECT_EQ(item.label(), tag ? "Unlock" : "Lock");
            }
    }
}

// With only the label of a locked line selected there is nothing to lock or
// unlock: the button is off and keeps its face.
TEST_F(CommandValidationTest, TheLabelOfALockedLineAloneLeavesTheLockButtonAsItWas) {
    openCanvas();
    auto a = box(0, 0), b = box(300, 0);
    auto l = LineGraphic::lineWithPoints({a->center(), b->center()});
    canvas->addGraphic(l, nullptr);
    l->setTail(a.get(), nullptr);
    l->setHead(b.get(), nullptr);
    auto label = l->createLabel(nullptr);
    ASSERT_TRUE(label);
    l->setIsLocked(true, nullptr);
    label->setIsLocked(true, nullptr);
    select({label});
    EXPECT_EQ(validate("unlock:"), 0u) << "the label goes with its line";
    for (const char* action : {"smartLock:", "smartUnlock:"})
        for (long tag : {0L, 1L}) {
            SCOPED_TRACE(std::string(action) + " tag " + std::to_string(tag));
            kit::ToolbarItem item(action);
            item.setAction(action);
            item.setTag(tag);
            item.setImageName(tag ? "Unlocked" : "Locked");
            item.setLabel(tag ? "Unlock" : "Lock");
            EXPECT_FALSE(gv->validateUserInterfaceItem(item));
            EXPECT_EQ(item.tag(), tag);
            EXPECT_EQ(item.imageName(), tag ? "Unlocked" : "Locked");
            EXPECT_EQ(item.label(), tag ? "Unlock" : "Lock");
        }
    // With the line itself beside it, the button shows unlocking.
    select({label, l});
    kit::ToolbarItem item("smartLock:");
    item.setAction("smartLock:");
    EXPECT_TRUE(gv->validateUserInterfaceItem(item));
    EXPECT_EQ(item.tag(), 1);
    EXPECT_EQ(item.imageName(), "Unlocked");
}

TEST_F(CommandValidationTest, GroupingCountsWithoutUngroupablesAndUngroupNeedsAGroup) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    canvas->setCanvasBackgroundGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), nullptr);
    auto background = canvas->canvasBackgroundGraphic();
    select({a, b});
    EXPECT_EQ(validate("group:"), 1u);
    EXPECT_EQ(validate("ungroup:"), 0u);
    EXPECT_EQ(filterUngroupables({a, background}).size(), 1u);
    perform("group:");
    EXPECT_EQ(validate("ungroup:"), 1u);
    EXPECT_EQ(validate("group:"), 0u);
}

TEST_F(CommandValidationTest, AncestorsFollowLinesThatEndOnTheSelection) {
    openCanvas();
    auto tail = box(0, 0), head = box(200, 0);
    auto line = LineGraphic::lineWithPoints({{50, 20}, {200, 20}});
    canvas->addGraphic(line, nullptr);
    line->setTail(tail.get(), nullptr);
    line->setHead(head.get(), nullptr);
    ASSERT_EQ(line->headGraphic(), head.get());
    select({head});
    EXPECT_EQ(validate("selectAncestors:"), 1u);
    EXPECT_EQ(validate("selectDescendents:"), 0u);
    // Presenting, the ancestors keep their rule; the descendants are off.
    gv->setPresentationMode(true);
    EXPECT_EQ(validate("selectAncestors:"), 1u);
    select({tail});
    EXPECT_EQ(validate("selectDescendents:"), 0u);
    gv->setPresentationMode(false);
    select({tail});
    EXPECT_EQ(validate("selectAncestors:"), 0u);
    EXPECT_EQ(validate("selectDescendents:"), 1u);
    select({tail, line});  // the line itself selected
    EXPECT_EQ(validate("selectDescendents:"), 0u);
    gv->setContextMenuGraphic(nullptr);
    EXPECT_EQ(validate("selectRelatedGraphicsToTarget:"), 0u);
    gv->setContextMenuGraphic(head);
    EXPECT_EQ(validate("selectRelatedGraphicsToTarget:"), 1u);
}

// The titles of a menu's items (separators as "-"), submenus as "Title>".
std::vector<std::string> titles(const kit::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items())
        out.push_back(item->isSeparatorItem() ? "-" : item->title() + (item->submenu() ? ">" : ""));
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& title) {
    return std::find(list.begin(), list.end(), title) != list.end();
}

kit::Event clickAt(GraphicView* gv, draw::Point p) {
    return kit::Event::mouse(kit::EventType::RightMouseDown, gv->convertPointToView(p, nullptr), gv->window());
}

TEST_F(CommandValidationTest, TheContextMenuOfAGraphicSelectsItAndOffersWhatCanAct) {
    openCanvas();
    auto a = box(0, 0, 50, 40), b = box(100, 0, 50, 40);
    select({b});
    auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, {20, 20}));
    ASSERT_TRUE(menu);
    // The clicked graphic replaces the selection and is the menu's target.
    EXPECT_EQ(selection()->count(), 1u);
    EXPECT_TRUE(selection()->graphicIsSelected(a.get()));
    EXPECT_EQ(gv->contextMenuGraphic(), a);
    auto list = titles(*menu);
    for (const char* t : {"Cut", "Copy", "Order>", "Lock", "Align>", "Size>", "Select>"}) EXPECT_TRUE(has(list, t)) << t;
    // One graphic: no grouping and no booleans.
    for (const char* t : {"Group", "Ungroup", "Unlock", "Unite Shapes"}) EXPECT_FALSE(has(list, t)) << t;
    // Select: similar and connected objects; no lines, so no ancestors or descendants.
    kit::Menu* selectMenu = nullptr;
    for (const auto& item : menu->items())
        if (item->title() == "Select") selectMenu = item->submenu();
    ASSERT_TRUE(selectMenu);
    EXPECT_EQ(titles(*selectMenu), (std::vector<std::string>{"Similar Objects", "Connected Objects"}));
    // A graphic already selected keeps the selection: two shapes can be united.
    select({a, b});
    menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, {20, 20}));
    list = titles(*menu);
    EXPECT_EQ(selection()->count(), 2u);
    for (const char* t : {"Group", "Unite Shapes", "Intersect Shapes", "Subtract Shapes"}) EXPECT_TRUE(has(list, t)) << t;
    // Align's submenu: nine groups, two graphics enable the relative ones.
    kit::Menu* align = nullptr;
    for (const auto& item : menu->items())
        if (item->title() == "Align") align = item->submenu();
    ASSERT_TRUE(align);
    auto alignTitles = titles(*align);
    EXPECT_EQ(std::count(alignTitles.begin(), alignTitles.end(), "-"), 8);
    EXPECT_TRUE(has(alignTitles, "Align Left Edges"));
    EXPECT_TRUE(has(alignTitles, "Spread Horizontally"));
}

TEST_F(CommandValidationTest, TheCanvasContextMenuOffersPasteGridAndLayers) {
    openCanvas();
    box(0, 0);
    auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, {400, 400}));
    ASSERT_TRUE(menu);
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
    auto list = titles(*menu);
    for (const char* t : {"Paste", "Snap to Grid", "Smart Alignment Guides", "Smart Distance Guides", "Canvases>", "Layers>"}) EXPECT_TRUE(has(list, t)) << t;
    EXPECT_FALSE(has(list, "Lock"));
    // In presentation mode there is no menu.
    gv->setPresentationMode(true);
    EXPECT_FALSE(canvascommands::contextMenuForEvent(*gv, clickAt(gv, {400, 400})));
}

// The entries that depend on what was clicked, for given clicks: the empty
// canvas always offers the
// diagram style (for the window controller) and the ruler units, and no
// Select All of its own.
TEST_F(CommandValidationTest, TheContextMenusEntriesForGivenClicks) {
    openCanvas();
    auto line = LineGraphic::lineWithPoints({{50, 120}, {200, 120}});
    canvas->addGraphic(line, nullptr);
    auto locked = LineGraphic::lineWithPoints({{50, 220}, {200, 220}});
    canvas->addGraphic(locked, nullptr);
    locked->setIsLocked(true, nullptr);
    const std::string style = "Choose Diagram Style\u2026";
    struct Case {
        const char* what;
        draw::Point at;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"a line", {120, 120}, {"Draw Lines Like This"}, {style}},
        // The menu is about the locked line, without the line's own entries.
        {"a locked line", {120, 220}, {"Copy", "Unlock"}, {"Draw Lines Like This", "Lock", "Paste", style}},
        {"the empty canvas", {400, 400}, {"Paste", style, "Canvases>", "Layers>"}, {"Select All", "Draw Lines Like This"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, c.at));
        ASSERT_TRUE(menu);
        const auto list = titles(*menu);
        for (const auto& t : c.present) EXPECT_TRUE(has(list, t)) << t << " in " << ::testing::PrintToString(list);
        for (const auto& t : c.absent) EXPECT_FALSE(has(list, t)) << t;
    }
    auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, {400, 400}));
    ASSERT_TRUE(menu);
    const kit::MenuItem* styleItem = nullptr;
    const kit::MenuItem* units = nullptr;
    for (const auto& item : menu->items()) {
        if (item->title() == style) styleItem = item.get();
        if (item->title().rfind("Ruler Units", 0) == 0) units = item.get();
    }
    ASSERT_TRUE(styleItem);
    EXPECT_EQ(styleItem->target(), static_cast<kit::Responder*>(&windowController));
    ASSERT_TRUE(units) << "the canvas menu offers the ruler units";
    ASSERT_TRUE(units->submenu());
    EXPECT_GT(units->submenu()->numberOfItems(), 0u);
}

// Graphic tool tips are off while the context menu is open, and on again
// once it closed.
TEST_F(CommandValidationTest, ToolTipsAreOffWhileTheContextMenuIsOpen) {
    openCanvas();
    box(0, 0);
    std::vector<bool> switched;
    GraphicView::setToolTipSwitch([&](bool on) { switched.push_back(on); });
    std::vector<std::size_t> openAfter;
    kit::Menu::setPopUpHandler([&](kit::Menu&) {
        openAfter.push_back(switched.size());
        return -1L;
    });
    settle();
    for (draw::Point at : {draw::Point{20, 20}, draw::Point{400, 400}}) {
        switched.clear();
        openAfter.clear();
        gv->rightMouseDown(clickAt(gv, at));
        ASSERT_EQ(openAfter.size(), 1u);
        ASSERT_EQ(openAfter[0], 1u) << "one switch before the menu showed";
        EXPECT_FALSE(switched[0]);
        EXPECT_EQ(switched, (std::vector<bool>{false, true}));
    }
    kit::Menu::setPopUpHandler(nullptr);
    GraphicView::setToolTipSwitch(nullptr);
}

// Where magnets show, a right-click on one offers "Delete Magnet" (the menu
// form of the magnet tool's Alt-click), which deletes that magnet alone as
// one step; elsewhere on the graphic, or with magnets hidden, it is absent.
TEST_F(CommandValidationTest, ARightClickOnAShownMagnetOffersToDeleteIt) {
    openCanvas();
    auto a = box(0, 0, 50, 40);
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(a.get());
    ASSERT_NE(magnetic, nullptr);
    magnetic->setMagnetPositions({{-0.25, 0}, {0.25, 0}}, nullptr);  // inside, left and right of the middle
    const std::vector<draw::Point> at = magnetic->magnetLocations();
    ASSERT_EQ(at.size(), 2u);
    ZDPortfolio* portfolio = canvas->portfolio();
    ASSERT_NE(portfolio, nullptr);
    struct Case {
        const char* what;
        bool shown;
        draw::Point click;
        bool offered;
    };
    const Case cases[] = {
        {"a hidden magnet", false, at[1], false},
        {"a shown magnet", true, at[1], true},
        {"the body, magnets shown", true, {25, 20}, false},
    };
    for (const Case& c : cases) {
        portfolio->setMagnetsVisible(c.shown, nullptr);
        auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, c.click));
        ASSERT_TRUE(menu) << c.what;
        EXPECT_EQ(has(titles(*menu), "Delete Magnet"), c.offered) << c.what;
    }
    portfolio->setMagnetsVisible(true, nullptr);
    settle();
    kit::Menu::setPopUpHandler([](kit::Menu& menu) {
        for (std::size_t i = 0; i < menu.numberOfItems(); ++i)
            if (menu.itemAt(i)->title() == "Delete Magnet") return long(i);
        return -1L;
    });
    gv->rightMouseDown(clickAt(gv, at[1]));
    kit::Menu::setPopUpHandler(nullptr);
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(magnetic->magnetPositions(), (std::vector<draw::Point>{{-0.25, 0}}));
    EXPECT_EQ(um->undoActionName(), "Delete Magnet");
    um->undo();
    EXPECT_EQ(magnetic->magnetPositions().size(), 2u);
}

TEST_F(CommandValidationTest, AnItemChosenFromTheContextMenuActsOnItsTargetAndTheTargetIsForgotten) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    select({a, b});
    kit::Menu::setPopUpHandler([](kit::Menu& menu) {
        for (std::size_t i = 0; i < menu.numberOfItems(); ++i)
            if (menu.itemAt(i)->title() == "Group") return long(i);
        return -1L;
    });
    settle();
    gv->rightMouseDown(clickAt(gv, {20, 20}));
    kit::Menu::setPopUpHandler(nullptr);
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(canvas->graphics().size(), 1u);
    EXPECT_EQ(um->undoActionName(), "Group");
    kit::Application::shared().processEvents();
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
}

// A submenu's entry runs in the turn after the menu closed (as the desktop's
// menus deliver it): the clicked graphic is still the target then.
TEST_F(CommandValidationTest, ASubmenuEntryRunAfterTheMenuClosedStillActsOnTheClickedGraphic) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    select({a, b});
    kit::Menu::setPopUpHandler([](kit::Menu& menu) {
        for (std::size_t i = 0; i < menu.numberOfItems(); ++i)
            if (kit::Menu* sub = menu.itemAt(i)->submenu(); sub && menu.itemAt(i)->title() == "This Object Only")
                for (std::size_t j = 0; j < sub->numberOfItems(); ++j)
                    if (sub->itemAt(j)->title() == "Lock") {
                        auto keep = sub->shared_from_this();
                        fnd::RunLoop::main().performOnNextTurn([keep, j] { keep->performActionForItemAt(j); });
                    }
        return -1L;
    });
    settle();
    gv->rightMouseDown(clickAt(gv, {20, 20}));
    kit::Menu::setPopUpHandler(nullptr);
    kit::Application::shared().processEvents();
    um->endAutomaticGroupIfOpen();
    EXPECT_TRUE(a->isLocked());
    EXPECT_FALSE(b->isLocked());
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
}

long indexOf(const std::vector<std::string>& list, const std::string& title) {
    auto it = std::find(list.begin(), list.end(), title);
    return it == list.end() ? -1 : static_cast<long>(it - list.begin());
}

kit::Menu* submenuTitled(const kit::Menu& menu, const std::string& title) {
    for (const auto& item : menu.items())
        if (item->title() == title) return item->submenu();
    return nullptr;
}

// The menu's own entries keep their order; what it adds stands next to what
// it extends: a line's and a shape's own commands among the graphic's own
// entries, Outline after Diagram Layout, the grid sizing and the flips at
// the ends of Grid and Size, the favourites entry after Size.
TEST_F(CommandValidationTest, TheContextMenuKeepsItsOrderWithTheAdditionsBesideWhatTheyExtend) {
    openCanvas();
    auto shape = box(0, 0, 80, 40);
    shape->textArea()->setTextContents("Label", nullptr);
    auto line = LineGraphic::lineWithPoints({{200, 20}, {260, 20}, {300, 60}});
    canvas->addGraphic(line, nullptr);
    struct Case {
        const char* name;
        draw::Point click;
        std::vector<std::string> inOrder;  // each present, in this order
        std::vector<std::string> ownEntries;  // between the first separator and "Select"
    };
    const Case cases[] = {
        {"a shape with text", {40, 20},
         {"Cut", "Copy", "Copy Object Style", "Paste Object Style", "Duplicate and Maintain Layers", "Copy As>",
          "New Layer from Selection", "-", "Convert Text to Shapes", "Select>", "Order>", "Lock", "Align>", "Grid>",
          "Size>", "Add to Favorite Shape Styles", "Zoom to Selection"},
         {"Convert Text to Shapes"}},
        {"a line", {230, 20},
         {"Cut", "Copy", "Copy Object Style", "Paste Object Style", "Duplicate and Maintain Layers", "Copy As>",
          "New Layer from Selection", "-", "Draw Lines Like This", "Reverse Line", "Select>", "Order>", "Lock",
          "Align>", "Size>", "Zoom to Selection"},
         {"Draw Lines Like This", "Reverse Line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, c.click));
        ASSERT_TRUE(menu);
        const auto list = titles(*menu);
        long last = -1;
        for (const std::string& t : c.inOrder) {
            const long at = t == "-" ? indexOf(std::vector<std::string>(list.begin() + last + 1, list.end()), t) + last + 1
                                     : indexOf(list, t);
            ASSERT_GE(at, 0) << t << " missing";
            EXPECT_GT(at, last) << t << " out of order";
            last = at;
        }
        // The graphic's own entries lie between the first separator and Select.
        const long firstSeparator = indexOf(list, "-"), select = indexOf(list, "Select>");
        for (const std::string& t : c.ownEntries) {
            EXPECT_GT(indexOf(list, t), firstSeparator) << t;
            EXPECT_LT(indexOf(list, t), select) << t;
        }
        // The favourites entry follows Size and precedes the last separator.
        if (has(list, "Add to Favorite Shape Styles")) {
            EXPECT_EQ(indexOf(list, "Add to Favorite Shape Styles"), indexOf(list, "Size>") + 1);
            EXPECT_EQ(list[list.size() - 2], "-");
        }
        // Additions at the ends of their submenus.
        if (kit::Menu* grid = submenuTitled(*menu, "Grid")) {
            const auto g = titles(*grid);
            if (has(g, "Size Objects to Grid")) { EXPECT_EQ(g.back(), "Size Objects to Grid"); }
        }
        if (kit::Menu* size = submenuTitled(*menu, "Size")) {
            const auto z = titles(*size);
            if (has(z, "Flip Vertically")) { EXPECT_EQ(z.back(), "Flip Vertically"); }
            if (has(z, "Flip Horizontally")) { EXPECT_EQ(indexOf(z, "Flip Horizontally"), static_cast<long>(z.size()) - 2); }
        }
        if (has(list, "Outline>") && has(list, "Diagram Layout>")) {
            EXPECT_EQ(indexOf(list, "Outline>"), indexOf(list, "Diagram Layout>") + 1);
        }
    }
}

// With the clicked graphic one of several selected, "This Object Only"
// follows Lock ... Ungroup and offers the commands on it alone that apply
// now; each acts on the clicked graphic only.
TEST_F(CommandValidationTest, OneOfSeveralSelectedOffersTheCommandsOnItAlone) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
    select({a, b});
    auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, {20, 20}));
    ASSERT_TRUE(menu);
    auto list = titles(*menu);
    const long only = indexOf(list, "This Object Only>");
    ASSERT_GE(only, 0);
    EXPECT_GT(only, indexOf(list, "Group"));
    EXPECT_LT(only, indexOf(list, "Unite Shapes"));
    kit::Menu* sub = submenuTitled(*menu, "This Object Only");
    ASSERT_TRUE(sub);
    const auto entries = titles(*sub);
    for (const char* t : {"Cut", "Copy", "Lock", "Select Similar Objects", "Select Neighbors"})
        EXPECT_TRUE(has(entries, t)) << t;
    // Nothing to unlock, no group to take apart, no lines to follow.
    for (const char* t : {"Unlock", "Ungroup", "Select Connected Objects", "Select Ancestors", "Select Descendants"})
        EXPECT_FALSE(has(entries, t)) << t;
    // Every entry sends a target form to the canvas view.
    for (const auto& item : sub->items()) {
        EXPECT_EQ(item->target(), static_cast<kit::Responder*>(gv)) << item->title();
        const std::string action = item->action().name();
        EXPECT_NE(action.find("Target"), std::string::npos) << action;
    }
    // Lock from it locks the clicked graphic alone.
    for (std::size_t i = 0; i < sub->numberOfItems(); ++i)
        if (sub->itemAt(i)->title() == "Lock") sub->performActionForItemAt(i);
    um->endAutomaticGroupIfOpen();
    EXPECT_TRUE(a->isLocked());
    EXPECT_FALSE(b->isLocked());
    // The menu graphic locked (as from the sidebar's row): Unlock, not Lock,
    // and no Cut.
    select({a, b});
    gv->setContextMenuGraphic(a);
    const auto lockedEntries = titles(*canvascommands::targetFormsMenu(*gv, nullptr));
    EXPECT_TRUE(has(lockedEntries, "Unlock"));
    EXPECT_FALSE(has(lockedEntries, "Lock"));
    EXPECT_FALSE(has(lockedEntries, "Cut"));
    EXPECT_TRUE(has(lockedEntries, "Copy"));
    // One selected graphic: the menu's own entries do the same.
    select({c});
    menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, {220, 20}));
    EXPECT_FALSE(has(titles(*menu), "This Object Only>"));
    // A click on an unselected graphic selects it alone: no submenu either.
    select({a, b});
    menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, {220, 20}));
    EXPECT_FALSE(has(titles(*menu), "This Object Only>"));
}

// Copy Object Style in the menu and Edit ▸ Copy Style agree: one graphic
// to copy enables both.
TEST_F(CommandValidationTest, CopyObjectStyleIsOnForTheOneGraphicACopyWouldTake) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    struct Case {
        std::vector<std::shared_ptr<Graphic>> selected;
        unsigned expected;
    };
    for (const Case& k : {Case{{a}, 1u}, Case{{a, b}, 0u}, Case{{}, 0u}}) {
        select(k.selected);
        EXPECT_EQ(validate("copyObjectStyle:"), k.expected) << k.selected.size();
    }
}

// The menu item asks both the command's own check and the table's rule:
// neither may enable what the other refuses.
TEST_F(CommandValidationTest, TheMenuItemsOfCopyAndCutFollowTheRulesAsWellAsTheirOwnChecks) {
    GraphicViewPasteboard::registerCommands();  // the commands with their own checks, as at start-up
    struct Case {
        const char* action;
        bool lockedOnly, readOnly;
    };
    const Case cases[] = {
        {"cut:", false, false},        {"copy:", true, false},       {"copyAsPDF:", true, false},
        {"copyAsPNG:", true, false},   {"copyAsTIFF:", true, false}, {"copyAsEPS:", true, false},
        {"copyAsSVG:", true, false},   {"duplicate:", true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.action);
        TearDown();
        SetUp();
        openCanvas();
        auto a = box(0, 0);
        a->setIsLocked(true, nullptr);
        select({a});
        EXPECT_EQ(enabled(k.action), k.lockedOnly);
        a->setIsLocked(false, nullptr);
        select({a});
        EXPECT_TRUE(enabled(k.action));
        TearDown();
        SetUp();
        openCanvas(true);
        select({box(0, 0)});
        EXPECT_EQ(enabled(k.action), k.readOnly);
    }
}

TEST_F(CommandValidationTest, CuttingOnlyLockedGraphicsLeavesNoStep) {
    GraphicViewPasteboard::registerCommands();
    openCanvas();
    auto a = box(0, 0);
    a->setIsLocked(true, nullptr);
    select({a});
    settle();
    perform("cut:");
    EXPECT_EQ(canvas->graphics().size(), 1u);
    EXPECT_FALSE(um->canUndo()) << um->undoActionName();
    a->setIsLocked(false, nullptr);
    select({a});
    settle();
    perform("cut:");
    EXPECT_TRUE(canvas->graphics().empty());
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), "Cut");
}

}  // namespace

#include "kit/Toolbar.h"

namespace {

TEST_F(CommandValidationTest, TheCombinedToolbarButtonsShowWhatTheyWillDo) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
    auto button = [&](const char* action) {
        auto item = std::make_unique<kit::ToolbarItem>(action);
        item->setAction(action);
        return item;
    };
    struct Case {
        std::vector<std::shared_ptr<Graphic>> selected;
        const char* action;
        long tag;
        const char* image;
        bool enabled;
    };
    select({a, b});
    perform("group:");
    auto group = selection()->selectedGraphics().front();
    c->setIsLocked(true, nullptr);
    const Case cases[] = {
        {{group, c}, "smartGroup:", 0, "Group", true},   // can group
        {{group}, "smartGroup:", 1, "Ungroup", true},    // only ungroup
        {{}, "smartGroup:", 0, "Group", false},
        {{group}, "smartUngroup:", 0, "Group", false},
        {{c}, "smartLock:", 1, "Unlocked", true},
        {{group}, "smartLock:", 0, "Locked", true},
        {{group, c}, "smartUnlock:", 0, "Locked", true},
        {{c}, "smartUnlock:", 0, "Locked", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.action) + " " + k.image);
        select(k.selected);
        auto item = button(k.action);
        EXPECT_EQ(gv->validateUserInterfaceItem(*item), k.enabled);
        EXPECT_EQ(item->tag(), k.tag);
        if (k.enabled || !k.selected.empty()) {
            EXPECT_EQ(item->imageName(), k.image);
        }
    }
    // Snap to grid and smart guides show their state.
    auto snap = button("toggleSnapsToGrid:");
    EXPECT_TRUE(gv->validateUserInterfaceItem(*snap));
    EXPECT_EQ(snap->imageName(), "DontSnapToGrid");
    perform("toggleSnapsToGrid:");
    gv->validateUserInterfaceItem(*snap);
    EXPECT_EQ(snap->imageName(), "SnapToGrid");
    auto guides = button("toggleSmartAndDistanceGuides:");
    gv->validateUserInterfaceItem(*guides);
    EXPECT_EQ(guides->imageName(), "SmartGuidesOn");
    perform("toggleSmartAndDistanceGuides:");
    gv->validateUserInterfaceItem(*guides);
    EXPECT_EQ(guides->imageName(), "SmartGuidesOff");
    // Pressing the combined button with its tag does what it shows.
    select({group});
    perform("smartGroup:", 1);
    EXPECT_EQ(canvas->graphics().size(), 3u);
}

}  // namespace

namespace {

// A graphic's own entries: a line label adds its position and orientation
// (the current one checked), a plain shape or a locked label adds none.
TEST_F(CommandValidationTest, ALineLabelAddsItsOwnEntriesToTheContextMenu) {
    openCanvas();
    auto a = box(0, 0), b = box(300, 0);
    auto l = LineGraphic::lineWithPoints({a->center(), b->center()});
    canvas->addGraphic(l, nullptr);
    l->setTail(a.get(), nullptr);
    l->setHead(b.get(), nullptr);
    auto label = l->createLabel(nullptr);
    auto c = label->labelConnection()->copy();
    c->setPosition(0.25);
    c->setOffset(6);
    label->setLabelConnection(c, nullptr);
    label->computeLabelLocation();
    auto submenuOf = [](kit::Menu& menu, const std::string& title) -> kit::Menu* {
        for (const auto& item : menu.items())
            if (item->title() == title) return item->submenu();
        return nullptr;
    };
    {
        auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, label->center()));
        ASSERT_TRUE(menu);
        ASSERT_EQ(gv->contextMenuGraphic(), label);
        auto list = titles(*menu);
        EXPECT_TRUE(has(list, "Label Position>"));
        EXPECT_TRUE(has(list, "Label Orientation>"));
        EXPECT_EQ(std::adjacent_find(list.begin(), list.end(), [](auto& x, auto& y) { return x == "-" && y == "-"; }),
                  list.end());
    }
    // Locked, the label adds nothing.
    label->setIsLocked(true, nullptr);
    kit::Menu own("");
    canvascommands::addGraphicContextEntries(*gv, *label, own, label->center());
    EXPECT_EQ(own.numberOfItems(), 0u);
    label->setIsLocked(false, nullptr);
    auto menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, label->center()));
    kit::Menu* orientation = submenuOf(*menu, "Label Orientation");
    ASSERT_TRUE(orientation);
    ASSERT_EQ(titles(*orientation), (std::vector<std::string>{"Horizontal", "Vertical", "Parallel", "Perpendicular"}));
    EXPECT_EQ(orientation->itemAt(0)->state(), kit::ControlState::On);
    // Parallel, one step; the same again changes nothing.
    settle();
    kit::MenuItem* parallel = orientation->itemAt(2);
    gv->perform(parallel->action(), parallel);
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(label->labelConnection()->rotationType(), 2);
    EXPECT_EQ(um->undoStackDepth(), 1u);
    gv->perform(parallel->action(), parallel);
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(um->undoStackDepth(), 1u);
    // Center on Line: the middle, on the line.
    kit::Menu* position = submenuOf(*menu, "Label Position");
    ASSERT_TRUE(position);
    gv->perform(position->itemAt(0)->action(), position->itemAt(0));
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(label->labelConnection()->position(), 0.5);
    EXPECT_EQ(label->labelConnection()->offset(), 0);
    EXPECT_EQ(um->undoStackDepth(), 2u);
    um->undo();
    EXPECT_EQ(label->labelConnection()->position(), 0.25);
    EXPECT_EQ(label->labelConnection()->offset(), 6);
    um->undo();
    EXPECT_EQ(label->labelConnection()->rotationType(), 0);
    // A plain shape adds nothing of its own.
    menu = canvascommands::contextMenuForEvent(*gv, clickAt(gv, a->center()));
    EXPECT_FALSE(has(titles(*menu), "Label Position>"));
}

}  // namespace

namespace {

// The tool bar asks every turn while nothing changes; whatever changes the
// selection, its graphics, their order or the canvas between two asks shows
// in the next answers, notices held or not: each answer equals the one
// worked out afresh (after a change of nothing the answers depend on).
TEST_F(CommandValidationTest, AnswersAskedAgainFollowEveryChangeBetweenTheAsks) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0), c = box(200, 0);
    select({a, b});
    const char* const actions[] = {"unlock:", "lock:", "ungroup:", "group:", "bringToFront:", "sendToBack:"};
    struct Step {
        const char* name;
        std::function<void()> change;
        unsigned unlock, lock, ungroup;
    };
    const Step steps[] = {
        {"as selected", [] {}, 0, 1, 0},
        {"asked again", [] {}, 0, 1, 0},
        {"one locked", [&] { a->setIsLocked(true, nullptr); }, 1, 1, 0},
        {"the other locked with its notices held",
         [&] {
             b->disallowNotifications();
             b->setIsLocked(true, nullptr);
             b->allowNotifications();
         },
         1, 0, 0},
        {"both unlocked", [&] {
             a->setIsLocked(false, nullptr);
             b->setIsLocked(false, nullptr);
         }, 0, 1, 0},
        {"the front one sent to the back",
         [&] { canvas->layers()[0]->moveGraphic(*c, canvas->layers()[0]->graphicCount() - 1, nullptr); }, 0, 1, 0},
        {"both moved, then one locked",
         [&] {
             a->moveBy(10, 0, nullptr);
             b->moveBy(10, 0, nullptr);
             validate("unlock:");
             a->setIsLocked(true, nullptr);
         },
         1, 1, 0},
        {"moved again, then unlocked",
         [&] {
             a->moveBy(-10, 5, nullptr);
             validate("unlock:");
             a->setIsLocked(false, nullptr);
         },
         0, 1, 0},
        {"another selected", [&] { select({a, b, c}); }, 0, 1, 0},
        {"one deleted while selected", [&] { b->deleteGraphicWithUndoManager(nullptr); }, 0, 1, 0},
        {"grouped", [&] { perform("group:"); }, 0, 1, 1},
    };
    std::set<std::vector<unsigned>> orderAnswers;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        std::vector<unsigned> asked;
        for (const char* action : actions) asked.push_back(validate(action));
        EXPECT_EQ(asked[0], s.unlock);
        EXPECT_EQ(asked[1], s.lock);
        EXPECT_EQ(asked[2], s.ungroup);
        ZDModel::noteChange();
        for (std::size_t i = 0; i < std::size(actions); ++i) EXPECT_EQ(asked[i], validate(actions[i])) << actions[i];
        orderAnswers.insert({asked[3], asked[4], asked[5]});
    }
    EXPECT_GE(orderAnswers.size(), 3u) << "grouping and stacking answers change along the steps";
}

}  // namespace

namespace {

// What the tool bar keeps holds while graphics only move: the count that
// leaves moves out moves at every other change of a graphic, and both
// count a move.
TEST_F(CommandValidationTest, TheCountBesidesMovesLeavesOutOnlyAGraphicMovedWhole) {
    openCanvas();
    auto a = box(0, 0), b = box(100, 0);
    fnd::UndoManager undo;
    struct Case {
        const char* name;
        std::function<void()> change;
        bool onlyMoved;
    };
    const Case cases[] = {
        {"moved by an offset", [&] { a->moveBy(3, 4, nullptr); }, true},
        {"given its bounds at another place", [&] { a->setBounds({20, 30, 50, 40}, nullptr); }, true},
        {"moved with others", [&] {
             canvas->performMultiGraphicManipulationOnBaseGraphics({a, b}, [](Graphic& g) { g.moveBy(1, 0, nullptr); },
                                                                   nullptr);
         }, true},
        {"moved, the move undone", [&] {
             a->moveBy(5, 0, &undo);
             undo.undo();
         }, true},
        {"resized", [&] { a->setBounds({20, 30, 60, 40}, nullptr); }, false},
        {"moved and resized", [&] { a->setBounds({0, 0, 50, 41}, nullptr); }, false},
        {"rotated", [&] { a->setRotation(30, nullptr); }, false},
        {"flipped", [&] { a->setFlippedHorizontally(true, nullptr); }, false},
        {"locked", [&] { a->setIsLocked(true, nullptr); }, false},
        {"unlocked with its notices held", [&] {
             a->disallowNotifications();
             a->setIsLocked(false, nullptr);
             a->allowNotifications();
         }, false},
        {"its place in the stack changed", [&] {
             ZDLayer& layer = *canvas->layers()[0];
             layer.moveGraphic(*layer.modelGraphics().front(), layer.graphicCount() - 1, nullptr);
         }, false},
        {"a graphic added", [&] { box(300, 0); }, false},
        {"a graphic deleted", [&] { b->deleteGraphicWithUndoManager(nullptr); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const unsigned long all = ZDModel::changeStamp(), besides = ZDModel::changeStampBesidesMoves();
        k.change();
        EXPECT_NE(ZDModel::changeStamp(), all);
        EXPECT_EQ(ZDModel::changeStampBesidesMoves() == besides, k.onlyMoved);
    }
}

}  // namespace
