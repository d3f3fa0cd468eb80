// A window's tool bar offers its own menu at a right click: Hide Toolbar and,
// where the toolbar allows it, Customize Toolbar..., a sheet whose check boxes
// add and remove the allowed items. The choice is kept per toolbar
// identifier and comes back in the next toolbar of that identifier.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/UserDefaults.h"
#include "kit/QtInputTesting.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace kit;
using namespace kit::qtinput::testing;

namespace {

constexpr const char* Sheet = "kitToolbarCustomization";

struct Items : ToolbarDelegate {
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return {"Sidebar", "Export"}; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override {
        return {"Sidebar", "StyleTray", "Export", ToolbarFlexibleSpaceItemIdentifier};
    }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id == "StyleTray" ? "Styles" : id);
        return item;
    }
};

std::vector<std::string> identifiersOf(const Toolbar& bar) {
    std::vector<std::string> ids;
    for (auto& i : bar.items()) ids.push_back(i->itemIdentifier());
    return ids;
}

class ToolbarCustomization : public kittest::KitTest {
protected:
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Toolbar Configuration Custom");
        KitTest::TearDown();
    }
    std::shared_ptr<Toolbar> attach(Window& window, bool customizable) {
        auto bar = std::make_shared<Toolbar>("Custom");
        bar->setAllowsUserCustomization(customizable);
        bar->setAutosavesConfiguration(true);
        bar->setDelegate(&items);
        setWindowToolbar(window, bar);
        app->processEvents();
        return bar;
    }
    Items items;
};

TEST_F(ToolbarCustomization, TheBarsMenuHasReadableItems) {
    const std::pair<bool, std::vector<std::string>> cases[] = {
        {true, {"Hide Toolbar", "Customize Toolbar\u2026"}},
        {false, {"Hide Toolbar"}},
    };
    for (const auto& [customizable, titles] : cases) {
        SCOPED_TRACE(customizable);
        auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
        window->makeKeyAndOrderFront();
        auto bar = attach(*window, customizable);
        EXPECT_EQ(openToolbarContextMenu(*window), titles);
        ASSERT_TRUE(chooseFromOpenPopUpMenu("Hide Toolbar"));
        EXPECT_FALSE(bar->isVisible());
        setWindowToolbar(*window, nullptr);
    }
}

TEST_F(ToolbarCustomization, TheSheetAddsAndRemovesAllowedItemsAndTheChoiceIsKept) {
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
    window->makeKeyAndOrderFront();
    auto bar = attach(*window, true);
    ASSERT_FALSE(openToolbarContextMenu(*window).empty());
    ASSERT_TRUE(chooseFromOpenPopUpMenu("Customize Toolbar\u2026"));
    // The allowed items by their labels, the shown ones checked; no space items.
    EXPECT_EQ(dialogCheckBoxes(Sheet),
              (std::vector<std::pair<std::string, bool>>{{"Sidebar", true}, {"Styles", false}, {"Export", true}}));
    ASSERT_TRUE(clickDialogCheckBox(Sheet, "Styles"));
    EXPECT_EQ(identifiersOf(*bar), (std::vector<std::string>{"Sidebar", "StyleTray", "Export"}));
    ASSERT_TRUE(clickDialogCheckBox(Sheet, "Sidebar"));
    EXPECT_EQ(identifiersOf(*bar), (std::vector<std::string>{"StyleTray", "Export"}));
    closeDialog(Sheet);
    EXPECT_TRUE(dialogCheckBoxes(Sheet).empty());
    setWindowToolbar(*window, nullptr);

    // The next window's toolbar of that identifier has the user's items.
    auto next = std::make_unique<Window>(draw::Rect(120, 120, 600, 300));
    next->makeKeyAndOrderFront();
    auto again = attach(*next, true);
    EXPECT_EQ(identifiersOf(*again), (std::vector<std::string>{"StyleTray", "Export"}));
    setWindowToolbar(*next, nullptr);
}

// The sheet is wide enough for its whole title beside the title bar's icon
// and buttons (some 24 points each), not cut short to its check boxes' width.
TEST_F(ToolbarCustomization, TheSheetShowsItsWholeTitle) {
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
    window->makeKeyAndOrderFront();
    auto bar = attach(*window, true);
    ASSERT_FALSE(openToolbarContextMenu(*window).empty());
    ASSERT_TRUE(chooseFromOpenPopUpMenu("Customize Toolbar\u2026"));
    app->processEvents();
    EXPECT_EQ(dialogTitle(Sheet), "Customize Toolbar");
    const double title = boldTextWidthInDialog(Sheet, "Customize Toolbar");
    ASSERT_GT(title, 0);
    EXPECT_GE(dialogWidth(Sheet), title + 4 * 24);
    closeDialog(Sheet);
    setWindowToolbar(*window, nullptr);
}

}  // namespace
