// What a screen reader finds in the stencil browser: the source list's rows
// as its items, by the names they show, with their selected state, and the
// bar's small buttons as buttons named by their tool tips.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StencilTestSupport.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilBarButton.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilSourceListView.h"

using namespace stenciltest;
namespace ax = kit::accessibility::testing;

namespace {

class StencilAccessibility : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        fs::create_directories(root / "Stencils" / "Network");
        writeStencil(root / "Stencils" / "Arrows.dvstencil", {{"Arrows", {{"Left"}, {"Right"}}}});
        writeStencil(root / "Stencils" / "Network" / "Racks.dvstencil", {{"Racks", {{"Server"}}}});
        ZDStencilLibrary::setStencilFolders({(root / "Stencils").string()});
    }
    void TearDown() override {
        ZDStencilLibrary::setStencilFolders({});
        StencilTest::TearDown();
    }
};

// The first shown object under object that answers pred, depth first.
ax::ObjectId findObject(ax::ObjectId object, const std::function<bool(ax::ObjectId)>& pred, int depth = 0) {
    if (!object || depth > 40 || !ax::isValid(object) || ax::hasState(object, "invisible")) return 0;
    if (pred(object)) return object;
    for (int i = 0, n = ax::childCount(object); i < n; ++i)
        if (ax::ObjectId found = findObject(ax::child(object, i), pred, depth + 1)) return found;
    return 0;
}

void barButtons(kit::View& v, std::vector<ZDStencilBarButton*>& out) {
    if (v.isHidden()) return;
    if (auto* b = dynamic_cast<ZDStencilBarButton*>(&v)) out.push_back(b);
    for (const auto& s : v.subviews()) barButtons(*s, out);
}

std::vector<std::string> childNames(ax::ObjectId object) {
    std::vector<std::string> out;
    for (int i = 0, n = ax::childCount(object); i < n; ++i) out.push_back(ax::name(ax::child(object, i)));
    return out;
}

TEST_F(StencilAccessibility, TheSourceRowsAndTheBarButtonsAreInTheTreeByName) {
    auto browser = std::make_shared<ZDIAllStencils>();
    kit::Window window({100, 100, 800, 520}, kit::WindowStyle::Titled);
    std::unique_ptr<kit::View> v = browser->takeView();
    v->setFrame(window.contentView()->bounds());
    kit::View* shown = window.contentView()->addSubview(std::move(v));
    window.makeKeyAndOrderFront();
    ZDStencilNavigationController& nav = browser->navigationController();
    ASSERT_TRUE(runUntil([&] { return nav.rows().size() >= 3; }));
    if (browser->isNavigationCollapsed()) browser->toggleSplitViewCollapsed();
    kit::Application::shared().processEvents();
    ASSERT_FALSE(browser->sourceListView()->isHiddenOrHasHiddenAncestor());

    const ax::ObjectId top = ax::windowObject(window);
    const ax::ObjectId list = findObject(top, [](ax::ObjectId o) {
        return ax::role(o) == "List" && ax::name(o) == "Stencil Sources";
    });
    ASSERT_NE(list, 0u) << "no list 'Stencil Sources' in the window";

    // Its items are the rows, named as they show.
    std::vector<std::string> rows;
    for (const auto& row : nav.rows()) rows.push_back(row.item->title);
    EXPECT_EQ(childNames(list), rows);
    for (const char* want : {"Network", "Racks", "Arrows"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), want), rows.end()) << want;
    for (int i = 0, n = ax::childCount(list); i < n; ++i) {
        const ax::ObjectId item = ax::child(list, i);
        EXPECT_EQ(ax::role(item), "ListItem") << ax::name(item);
        EXPECT_TRUE(ax::hasState(item, "selectable")) << ax::name(item);
        // On screen, inside the list.
        const draw::Rect r = ax::rect(item), l = ax::rect(list);
        EXPECT_GT(r.size.width, 0) << ax::name(item);
        EXPECT_GE(r.origin.y, l.origin.y - 1) << ax::name(item);
        EXPECT_LE(r.origin.y + r.size.height, l.origin.y + l.size.height + 1) << ax::name(item);
    }

    // A press on an item selects that row, as a click does, and the item says so.
    const auto racks = std::find(rows.begin(), rows.end(), "Racks");
    ASSERT_NE(racks, rows.end());
    const int at = static_cast<int>(racks - rows.begin());
    ax::doAction(ax::child(list, at), "Press");
    ASSERT_TRUE(runUntil([&] { return nav.selectedRows() == std::vector<long>{at}; }));
    kit::Application::shared().processEvents();
    EXPECT_TRUE(ax::hasState(ax::child(list, at), "selected"));
    for (int i = 0, n = ax::childCount(list); i < n; ++i) {
        if (i == at) continue;
        EXPECT_FALSE(ax::hasState(ax::child(list, i), "selected")) << ax::name(ax::child(list, i));
    }

    // The bar's buttons are buttons, named by their tool tips.
    std::vector<ZDStencilBarButton*> buttons;
    barButtons(*shown, buttons);
    ASSERT_GE(buttons.size(), 3u);
    for (ZDStencilBarButton* b : buttons) {
        ASSERT_FALSE(b->toolTip().empty()) << b->glyph();
        const ax::ObjectId o = findObject(top, [&](ax::ObjectId x) { return ax::name(x) == b->toolTip(); });
        ASSERT_NE(o, 0u) << "no '" << b->toolTip() << "' in the window";
        EXPECT_EQ(ax::role(o), "Button") << b->toolTip();
        const auto actions = ax::actionNames(o);
        EXPECT_NE(std::find(actions.begin(), actions.end(), "Press"), actions.end()) << b->toolTip();
    }
}

// A host may keep the list after its browser (and with it the rows) went:
// a screen reader asking then gets nothing, and reads no freed rows.
TEST_F(StencilAccessibility, AListWhoseRowsWentAnswersNothing) {
    auto browser = std::make_shared<ZDIAllStencils>();
    std::unique_ptr<kit::View> v = browser->takeView();
    ZDStencilNavigationController& nav = browser->navigationController();
    ASSERT_TRUE(runUntil([&] { return nav.rows().size() >= 3; }));
    ZDStencilSourceListView* list = browser->sourceListView();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->accessibilityChildElements().empty());
    ASSERT_FALSE(list->titleOfRow(0).empty());
    browser.reset();
    EXPECT_FALSE(list->hasController());
    EXPECT_TRUE(list->accessibilityChildElements().empty());
    EXPECT_EQ(list->titleOfRow(0), "");
    EXPECT_EQ(list->accessibilityFocusedElement(), nullptr);
    EXPECT_EQ(list->accessibilityValue(), "");
    list->selectRow(0);  // nothing to select
}


// The stencil's shapes in the detail pane, in each of its three ways of
// showing them: items of a list, named by the shapes' names, where the pane
// draws them, each at a place of its own (a grid cell within its row); a
// press selects the shape as a click does. Enough shapes to fill several
// rows of the grid.
TEST_F(StencilAccessibility, TheShapesOfTheDetailPaneAreItemsByNameInEachMode) {
    std::vector<ShapeSpec> shapes{{"Start", {10, 10, 40, 30}}, {"Decide", {80, 10, 40, 30}}, {"Stop", {150, 10, 40, 30}}};
    for (int i = 3; i < 14; ++i)
        shapes.push_back({"Shape " + std::to_string(i + 1), {10.0 + 70 * (i % 7), 10.0 + 50 * (i / 7), 40, 30}});
    writeStencil(root / "Stencils" / "Flow.dvstencil", {{"Flow", shapes}});
    auto browser = std::make_shared<ZDIAllStencils>();
    kit::Window window({100, 100, 800, 520}, kit::WindowStyle::Titled);
    std::unique_ptr<kit::View> v = browser->takeView();
    v->setFrame(window.contentView()->bounds());
    window.contentView()->addSubview(std::move(v));
    window.makeKeyAndOrderFront();
    ZDStencilNavigationController& nav = browser->navigationController();
    ASSERT_TRUE(runUntil([&] { return nav.rows().size() >= 4; }));
    if (browser->isNavigationCollapsed()) browser->toggleSplitViewCollapsed();
    long flow = -1;
    for (std::size_t i = 0; i < nav.rows().size(); ++i)
        if (nav.rows()[i].item && nav.rows()[i].item->title == "Flow") flow = static_cast<long>(i);
    ASSERT_GE(flow, 0);
    browser->sourceListView()->selectRow(flow);
    ZDStencilDetailController& detail = browser->detailController();
    std::vector<std::string> names;
    for (const ShapeSpec& shape : shapes) names.push_back(shape.name);
    const ax::ObjectId top = ax::windowObject(window);
    auto shapesList = [&] {
        return findObject(top, [](ax::ObjectId o) { return ax::role(o) == "List" && ax::name(o) == "Stencil Shapes"; });
    };
    struct Mode {
        int mode;
        const char* what;
    } modes[] = {{ZDStencilDetailController::StencilWellViewMode, "grid"},
                 {ZDStencilDetailController::StencilListViewMode, "list"},
                 {ZDStencilDetailController::StencilPaletteViewMode, "palette"}};
    for (const Mode& m : modes) {
        detail.setStencilViewMode(m.mode);
        ASSERT_TRUE(runUntil([&] {
            const ax::ObjectId list = shapesList();
            return list && childNames(list) == names;
        })) << m.what << ": " << (shapesList() ? testing::PrintToString(childNames(shapesList())) : "no list 'Stencil Shapes'");
        const ax::ObjectId list = shapesList();
        const draw::Rect l = ax::rect(list);
        std::vector<draw::Rect> before;
        for (int i = 0, n = ax::childCount(list); i < n; ++i) {
            const ax::ObjectId item = ax::child(list, i);
            EXPECT_EQ(ax::role(item), "ListItem") << m.what << " " << ax::name(item);
            EXPECT_TRUE(ax::hasState(item, "selectable")) << m.what << " " << ax::name(item);
            EXPECT_FALSE(ax::hasState(item, "selected")) << m.what << " " << ax::name(item);
            // On screen inside the pane, each at a place of its own; the list's
            // tall rows run past the pane's bottom, and those scrolled out of
            // sight have no frame.
            const draw::Rect r = ax::rect(item);
            if (r.size.width <= 0 && m.mode == ZDStencilDetailController::StencilListViewMode && i >= 3) continue;
            EXPECT_GT(r.size.width, 0) << m.what << " " << ax::name(item);
            EXPECT_TRUE(draw::containsRect(draw::insetRect(l, -1, -1), r)) << m.what << " " << ax::name(item);
            for (std::size_t j = 0; j < before.size(); ++j)
                EXPECT_FALSE(draw::intersectsRect(before[j], r))
                    << m.what << " " << ax::name(item) << " overlaps " << ax::name(ax::child(list, int(j)));
            before.push_back(r);
            const auto actions = ax::actionNames(item);
            EXPECT_NE(std::find(actions.begin(), actions.end(), "Press"), actions.end()) << m.what;
        }
        // A press on "Decide" selects it, and it alone reads selected.
        ax::doAction(ax::child(list, 1), "Press");
        ASSERT_TRUE(runUntil([&] { return ax::hasState(ax::child(shapesList(), 1), "selected"); })) << m.what;
        EXPECT_FALSE(ax::hasState(ax::child(shapesList(), 0), "selected")) << m.what;
        EXPECT_FALSE(ax::hasState(ax::child(shapesList(), 2), "selected")) << m.what;
        auto* pane = dynamic_cast<ZDStencilDetailView*>(window.firstResponder());
        ASSERT_NE(pane, nullptr) << m.what << ": the press did not give the pane the focus";
        const std::shared_ptr<Graphic> chosen =
            m.mode == ZDStencilDetailController::StencilPaletteViewMode
                ? pane->paletteSelection()
                : (detail.selectedGraphics().size() == 1 ? detail.selectedGraphics().front() : nullptr);
        ASSERT_NE(chosen, nullptr) << m.what;
        EXPECT_EQ(chosen->graphicName(), "Decide") << m.what;
    }
}

}  // namespace
