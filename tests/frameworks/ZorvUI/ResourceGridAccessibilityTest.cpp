// What a screen reader finds in the resource browser's grid: a list holding
// each section's title (a disclosure button that folds the section) and the
// shown items of each section by their titles, which a press selects.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZorvUI/ZUIResourceGridView.h"
#include "foundation/RunLoop.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Application.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace ax = kit::accessibility::testing;

namespace {

// Searches depth first and tests an object before its children, so the outermost match wins; 0
// means none. An invisible object ends the search of its whole branch, even if something below it
// would match, and the depth limit of 40 stops a tree that loops back on itself from recursing
// without end.
ax::ObjectId findObject(ax::ObjectId object, const std::function<bool(ax::ObjectId)>& pred, int depth = 0) {
    if (!object || depth > 40 || !ax::isValid(object) || ax::hasState(object, "invisible")) return 0;
    if (pred(object)) return object;
    for (int i = 0, n = ax::childCount(object); i < n; ++i)
        if (ax::ObjectId found = findObject(ax::child(object, i), pred, depth + 1)) return found;
    return 0;
}

// Lists direct children in tree order as (role, name). Unlike findObject it does not pass over
// invisible ones, so a folded item that was merely hidden would still show up in the comparison.
std::vector<std::pair<std::string, std::string>> children(ax::ObjectId object) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0, n = ax::childCount(object); i < n; ++i)
        out.emplace_back(ax::role(ax::child(object, i)), ax::name(ax::child(object, i)));
    return out;
}

// Returns the first direct child of that name, or 0; the names in this test's grid are distinct,
// so the first is the right one.
ax::ObjectId childNamed(ax::ObjectId object, const std::string& name) {
    for (int i = 0, n = ax::childCount(object); i < n; ++i)
        if (ax::name(ax::child(object, i)) == name) return ax::child(object, i);
    return 0;
}

// Tests the condition before turning the loop, so one that already holds returns true at once. The
// deadline is looked at after a turn, so the loop runs at least once before false is returned.
template <typename Pred>
bool turnUntil(Pred pred) {
    const auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.05);
        kit::Application::shared().processEvents();
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    }
    return true;
}

TEST(ResourceGridAccessibility, SectionTitlesAndItemsAreInTheTreeAndPressesSelectAndFold) {
    kit::Application::shared();
    kit::Window window(draw::Rect(100, 100, 600, 400), kit::WindowStyle::Titled);
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect(0, 0, 600, 400));
    scroll->setHasVerticalScroller(true);
    auto owned = std::make_unique<ZUIResourceGridView>(draw::Rect(0, 0, 600, 400));
    // Take the raw pointer before the moves below hand the grid to the scroll view and that to the
    // window; owned is empty afterwards.
    ZUIResourceGridView* grid = owned.get();
    scroll->setDocumentView(std::move(owned));
    window.contentView()->addSubview(std::move(scroll));
    grid->setAccessibilityTitle("Templates");
    // Sections refer to items by index into the second list: {2} puts "Blank" under "UX and UI".
    grid->setContents({{"Diagrams", {0, 1}}, {"UX and UI", {2}}}, {{"Diagram", nullptr}, {"Flowchart", nullptr},
                                                                   {"Blank", nullptr}});
    std::vector<std::pair<std::size_t, bool>> selected;
    grid->setSelectionHandler([&](std::size_t i, bool extend) {
        selected.emplace_back(i, extend);
        grid->setSelection({i});
    });
    grid->setSectionToggleHandler([&](std::size_t s) { grid->setSectionCollapsed(s, !grid->isSectionCollapsed(s)); });
    window.makeKeyAndOrderFront();
    kit::Application::shared().processEvents();

    const ax::ObjectId list = findObject(ax::windowObject(window), [](ax::ObjectId o) {
        return ax::role(o) == "List" && ax::name(o) == "Templates";
    });
    ASSERT_NE(list, 0u) << "no list 'Templates' in the window";
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(children(list), (std::vector<Row>{{"Button", "Diagrams"}, {"ListItem", "Diagram"},
                                                {"ListItem", "Flowchart"}, {"Button", "UX and UI"},
                                                {"ListItem", "Blank"}}));
    for (int i = 0, n = ax::childCount(list); i < n; ++i) {
        const ax::ObjectId c = ax::child(list, i);
        EXPECT_GT(ax::rect(c).size.width, 0) << ax::name(c);
        if (ax::role(c) == "Button") EXPECT_TRUE(ax::hasState(c, "expanded")) << ax::name(c);
        else EXPECT_FALSE(ax::hasState(c, "selected")) << ax::name(c);
    }

    // A press on an item selects it, as a click does.
    ax::doAction(childNamed(list, "Flowchart"), "Press");
    // Holds whether the press calls the handler at once or from a later turn of the loop.
    ASSERT_TRUE(turnUntil([&] { return !selected.empty(); }));
    // Index 1 is the place of "Flowchart" in the item list, not its row in the tree, where the
    // title comes first and makes it 2.
    EXPECT_EQ(selected, (std::vector<std::pair<std::size_t, bool>>{{1, false}}));
    EXPECT_TRUE(ax::hasState(childNamed(list, "Flowchart"), "selected"));
    EXPECT_FALSE(ax::hasState(childNamed(list, "Diagram"), "selected"));

    // A press on a section's title folds it: its items leave the tree.
    ax::doAction(childNamed(list, "UX and UI"), "Press");
    ASSERT_TRUE(turnUntil([&] { return grid->isSectionCollapsed(1); }));
    kit::Application::shared().processEvents();
    // Titles and items are siblings, so folding section 1 drops just the row after its title.
    EXPECT_EQ(children(list), (std::vector<Row>{{"Button", "Diagrams"}, {"ListItem", "Diagram"},
                                                {"ListItem", "Flowchart"}, {"Button", "UX and UI"}}));
    EXPECT_FALSE(ax::hasState(childNamed(list, "UX and UI"), "expanded"));
}

}  // namespace
