// The three-valued validation of the canvas commands and the context menu's
// entries for a click on a graphic and on the empty canvas.
#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "DravelShapes/ZDGraphicOrdering.h"

using namespace canvastest;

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
    // Inside an open group nothing is reordered.
    select({c});
    EXPECT_EQ(validate("sendToBack:"), 1u);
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
    for (const char* t : {"Paste", "Snap to Grid", "Smart Alignment Guides", "Smart Distance Guides", "Select All", "Canvases>", "Layers>"}) EXPECT_TRUE(has(list, t)) << t;
    EXPECT_FALSE(has(list, "Lock"));
    // In presentation mode there is no menu.
    gv->setPresentationMode(true);
    EXPECT_FALSE(canvascommands::contextMenuForEvent(*gv, clickAt(gv, {400, 400})));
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
    EXPECT_EQ(gv->contextMenuGraphic(), nullptr);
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
        {{group, c}, "smartGroup:", 0, "ToolbarGroup", true},   // can group
        {{group}, "smartGroup:", 1, "ToolbarUngroup", true},    // only ungroup
        {{}, "smartGroup:", 0, "ToolbarGroup", false},
        {{group}, "smartUngroup:", 0, "ToolbarGroup", false},
        {{c}, "smartLock:", 1, "ToolbarUnlock", true},
        {{group}, "smartLock:", 0, "ToolbarLock", true},
        {{group, c}, "smartUnlock:", 0, "ToolbarLock", true},
        {{c}, "smartUnlock:", 0, "ToolbarLock", false},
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
    EXPECT_EQ(snap->imageName(), "ToolbarDontSnapToGrid");
    perform("toggleSnapsToGrid:");
    gv->validateUserInterfaceItem(*snap);
    EXPECT_EQ(snap->imageName(), "ToolbarSnapToGrid");
    auto guides = button("toggleSmartAndDistanceGuides:");
    gv->validateUserInterfaceItem(*guides);
    EXPECT_EQ(guides->imageName(), "ToolbarSmartGuides");
    perform("toggleSmartAndDistanceGuides:");
    gv->validateUserInterfaceItem(*guides);
    EXPECT_EQ(guides->imageName(), "ToolbarSmartGuidesOff");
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
