// The Inspectors menu: its commands, the numbered inspector items, the
// workspace keys, the names made unique, and the identifiers of user-made
// containers.
#include "InspectorTestSupport.h"
#include "foundation/Log.h"
#include "kit/Event.h"
#include "kit/Menu.h"

using namespace inspectortest;

namespace {

// Writes three bytes whatever the value, which is right for U+0800 to U+FFFF, where the function
// keys lie. For U+F705 the parts are 0xF, 0x1C and 0x05, giving EF 9C 85.
std::string utf8(char32_t c) {
    std::string s;
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
    return s;
}

// A sidebar configuration with one tab for each identifier. No label is set, so the menu shows the
// identifier as the title, as with "Only" and "One" below.
fnd::Value tabs(const std::vector<std::string>& ids) {
    fnd::Array list;
    for (const auto& id : ids)
        list.push_back(fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDContainingInspector")},
                                                  {"identifier", fnd::Value(id)}}));
    return fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDTabbedInspector")}, {"tabs", fnd::Value(list)}});
}

// Each inner list becomes one floating window. The key here is "Tabs" with a capital, unlike the
// "tabs" of a sidebar configuration.
fnd::Value groups(const std::vector<std::vector<std::string>>& list) {
    fnd::Array out;
    for (const auto& g : list) {
        fnd::Array t;
        for (const auto& id : g) t.emplace_back(id);
        out.push_back(fnd::Value(fnd::Dictionary{{"Tabs", fnd::Value(t)}}));
    }
    return fnd::Value(out);
}

class InspectorsMenuTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Needs the registry made by the base SetUp. The item starts without a submenu; the
        // registry supplies it, and menu() relies on it being there.
        item = std::make_shared<kit::MenuItem>("Inspectors", kit::Selector());
        registry->setInspectorMainMenu(item);
    }
    // Finds items by their action, in menu order. The pointers belong to the menu, so the tests
    // ask again after a change of layout instead of keeping an old list.
    std::vector<kit::MenuItem*> items(const char* action) const {
        std::vector<kit::MenuItem*> out;
        for (auto& i : menu().items())
            if (i->action() == kit::Selector(action)) out.push_back(i.get());
        return out;
    }
    // Separators appear as "-", and section headers appear by title like other items, so one
    // comparison checks the whole structure.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (auto& i : menu().items()) out.push_back(i->isSeparatorItem() ? "-" : i->title());
        return out;
    }
    // The inspector items in menu order (tabs and floating windows).
    std::vector<kit::MenuItem*> inspectorItems() const {
        std::vector<kit::MenuItem*> out;
        for (auto& i : menu().items())
            if (i->action() == kit::Selector("switchToZDInspector:") ||
                i->action() == kit::Selector("toggleFloatingInspector:"))
                out.push_back(i.get());
        return out;
    }
    kit::Menu& menu() const { return *item->submenu(); }
    std::shared_ptr<kit::MenuItem> item;
};

TEST_F(InspectorsMenuTest, TheShippedSidebarListsItsTabsAndTheWorkspaces) {
    registry->restoreWorkspace();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Hide Inspectors", "Reset to Default", "-", "Sidebar", "Object", "Type",
                                                  "Properties", "Canvas", "Document", "-", "Workspaces", "Sidebar",
                                                  "Floating", "Palettes", "-", "Save Workspace…", "Edit Workspaces…"}));
    kit::MenuItem& hide = *menu().itemAt(0);
    EXPECT_EQ(hide.action(), kit::Selector("toggleInspectorVisibility:"));
    // The capital letter already stands for Shift, so the mask names Command alone.
    EXPECT_EQ(hide.keyEquivalent(), "I");  // Ctrl+Shift+I
    EXPECT_EQ(hide.keyEquivalentModifierMask(), kit::EventModifierFlags::Command);
    kit::MenuItem& reset = *menu().itemAt(1);
    EXPECT_EQ(std::any_cast<std::string>(reset.representedObject()), "Sidebar");
    EXPECT_TRUE(reset.keyEquivalent().empty());
    EXPECT_FALSE(menu().itemAt(3)->isEnabled()) << "the section header";
    for (auto* tab : items("switchToZDInspector:")) EXPECT_EQ(tab->indentationLevel(), 2);
}

TEST_F(InspectorsMenuTest, RepeatedNamesAreNumberedInOrder) {
    // A name that occurs once stays bare. A repeated name is numbered from its first occurrence,
    // so the first "Shape" becomes "Shape 1" and does not keep its plain form.
    EXPECT_EQ(ZDInspectorRegistry::uniqueDisplayNames({"Shape", "Line", "Shape", "Text", "Shape"}),
              (std::vector<std::string>{"Shape 1", "Line", "Shape 2", "Text", "Shape 3"}));
    // Two tabs whose labels are both Shape.
    fnd::Value sidebar = tabs({"com.example.shape", "com.example.shape2"});
    // The identifiers stay different and only the labels are made equal, which shows that the
    // numbering goes by the name shown.
    for (std::size_t i = 0; i < 2; ++i) sidebar.mutableDictionary()["tabs"].mutableArray()[i].set("label", "Shape");
    registry->setSidebarConfiguration(sidebar);
    std::vector<std::string> shown;
    for (auto* i : items("switchToZDInspector:")) shown.push_back(i->title());
    EXPECT_EQ(shown, (std::vector<std::string>{"Shape 1", "Shape 2"}));
}

TEST_F(InspectorsMenuTest, OnlyTheFirstNineInspectorItemsHaveKeys) {
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("Tab" + std::to_string(i));
    registry->setSidebarConfiguration(tabs(twelve));
    const auto list = inspectorItems();
    ASSERT_EQ(list.size(), 12u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i]->title());
        // Index 8 gets the key "9"; the items from the tenth on have no key, as a key equivalent
        // here is a single digit.
        if (i < 9) {
            EXPECT_EQ(list[i]->keyEquivalent(), std::to_string(i + 1));
            EXPECT_EQ(list[i]->keyEquivalentModifierMask(), kit::EventModifierFlags::Command);
        } else {
            EXPECT_TRUE(list[i]->keyEquivalent().empty());
        }
    }
}

TEST_F(InspectorsMenuTest, TheFirstSevenWorkspacesGetF2ToF8) {
    registry->restoreWorkspace();
    for (int i = 1; i <= 9; ++i) ZIWorkspace::updateWorkspaces([i](auto& names) { names.push_back("Saved " + std::to_string(i)); });
    // The nine names were added to the workspace list directly, so the menu is brought up to date
    // by hand. With the three shipped workspaces there are now twelve.
    registry->updateInspectorMainMenu();
    const auto list = items("switchToWorkspace:");
    ASSERT_EQ(list.size(), 13u);  // Reset to Default and twelve workspaces
    for (std::size_t row = 0; row < 12; ++row) {
        // Reset to Default shares the action and comes first, so the workspaces start at index 1.
        kit::MenuItem* w = list[row + 1];
        SCOPED_TRACE(w->title());
        EXPECT_EQ(std::any_cast<std::string>(w->representedObject()), w->title());
        EXPECT_EQ(w->target(), registry->workspaceMenuTarget());
        if (row < 7) {
            // Row 0 gives F1 + 1, which is F2, and row 6 gives F8. These keys work without a
            // modifier, hence the empty mask below.
            EXPECT_EQ(w->keyEquivalent(), utf8(kit::FunctionKey::F1 + char32_t(row + 1)));
            EXPECT_EQ(w->keyEquivalentModifierMask(), 0u);
        } else {
            EXPECT_TRUE(w->keyEquivalent().empty());
        }
    }
    EXPECT_EQ(list[1]->keyEquivalent(), "\xEF\x9C\x85");  // U+F705, F2
}

TEST_F(InspectorsMenuTest, OneSidebarTabAndAThreeTabWindowNumberOnWithoutASeparator) {
    registry->setSidebarConfiguration(tabs({"Only"}));
    registry->setFloatingInspectorGroups(groups({{"A", "B", "C"}}));
    const auto list = inspectorItems();
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> keys;
    for (auto* i : list) keys.push_back(i->keyEquivalent());
    // The numbers run on from the sidebar into the window: "Only" has 1 and the window's tabs A, B
    // and C have 2 to 4.
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(titles()[3], "Sidebar");
    EXPECT_EQ(titles()[4], "Only");
    EXPECT_EQ(titles()[5], "Floating") << "a separator comes only after two or more sidebar items";
    // With one window its tabs are listed, not the window.
    EXPECT_TRUE(items("toggleFloatingInspector:").empty());

    // Two sidebar tabs and two windows: a separator, then a window item with its tabs under it.
    registry->setSidebarConfiguration(tabs({"One", "Two"}));
    registry->setFloatingInspectorGroups(groups({{"A"}, {"B", "C"}}));
    const auto t = titles();
    // The range skips the two commands and their separator. The window with the one tab A is a
    // single item; the other takes the name of its first tab and is followed by both its tabs, so
    // B appears twice and is not numbered.
    EXPECT_EQ(std::vector<std::string>(t.begin() + 3, t.begin() + 12),
              (std::vector<std::string>{"Sidebar", "One", "Two", "-", "Floating", "A", "B", "B", "C"}));
    const auto windows = items("toggleFloatingInspector:");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]->indentationLevel(), 2);
    // Item 10 is the tab B, right after its window's item at 9, and is indented two levels further
    // than that item.
    EXPECT_EQ(menu().itemAt(10)->indentationLevel(), 4);
    EXPECT_EQ(registry->controllers()[1]->menuName(), "B");
}

TEST_F(InspectorsMenuTest, NothingToListLeavesTheTwoCommands) {
    // An empty dictionary stands for a sidebar without inspectors. With the windows removed too,
    // the separator after the commands is still there.
    registry->setSidebarConfiguration(fnd::Value(fnd::Dictionary{}));
    registry->removeAllFloatingWindows();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Hide Inspectors", "Reset to Default", "-"}));
}

TEST_F(InspectorsMenuTest, TheWorkspaceItemsSwitchTheLayout) {
    registry->restoreWorkspace();
    // Index 0 is Reset to Default and 1 is Sidebar, so Floating is at 2. The title is checked
    // next, before the item is used.
    kit::MenuItem* floating = items("switchToWorkspace:")[2];
    ASSERT_EQ(floating->title(), "Floating");
    ASSERT_TRUE(floating->performAction());
    EXPECT_FALSE(registry->hasEmbeddedInspectors());
    EXPECT_EQ(registry->controllers().size(), 2u);
    // The menu now lists the floating window's tabs.
    EXPECT_FALSE(items("switchToZDInspector:").empty());
    ASSERT_TRUE(items("switchToWorkspace:")[0]->performAction());  // Reset to Default
    EXPECT_TRUE(registry->hasEmbeddedInspectors());
}

TEST_F(InspectorsMenuTest, UserMadeContainersTakeTheFirstFreeIdentifier) {
    const std::string group = ZDInspectorRegistry::CustomGroupIdentifierPrefix;
    // With no container given, no identifier is taken and the numbering starts at 1.
    EXPECT_EQ(registry->unusedTabIdentifier(nullptr), group + "1");
    ZDTabbedInspector two({group + "1", group + "2"});
    EXPECT_EQ(registry->unusedTabIdentifier(&two), group + "3");
    std::vector<std::string> all;
    for (int i = 1; i <= 10; ++i) all.push_back(group + std::to_string(i));
    ZDTabbedInspector full(all);
    // A container has room for ten tabs of this kind; with 1 to 10 taken there is no identifier
    // left, and the result is empty.
    EXPECT_EQ(registry->unusedTabIdentifier(&full), std::nullopt);

    // A new window starts visible, selects its tabs by itself, and reaches the menu half a second later.
    const fnd::Value pane(fnd::Dictionary{{"class", fnd::Value("ZDIFill")}, {"image", fnd::Value("Fill")}});
    ZDInspectorController* made = registry->addANewTabbedInspectorWithInspector(pane);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->inspectorIdentifier(), std::string(ZDInspectorRegistry::CustomWindowIdentifierPrefix) + "1");
    EXPECT_TRUE(made->inspector()->isAutoSelection());
    EXPECT_EQ(made->inspector()->configuration()["tabs"][0]["image"], fnd::Value("Fill"));
    // The pane is not a tab of the window by itself: it is wrapped in a user-made group, which
    // takes the first identifier.
    EXPECT_EQ(made->inspector()->tabIdentifiers(), std::vector<std::string>{group + "1"});
    // The menu has not changed yet and still lists the five sidebar tabs.
    EXPECT_TRUE(items("toggleFloatingInspector:").empty() && items("switchToZDInspector:").size() == 5);
    // 0.4 seconds is short of the half second, and the further 0.2 passes it. The sixth item is
    // the new window's tab: as the only window, it is listed by its tabs.
    app->runFor(0.4);
    EXPECT_EQ(items("switchToZDInspector:").size(), 5u);
    app->runFor(0.2);
    EXPECT_EQ(items("switchToZDInspector:").size(), 6u);

    // The thirty-first window is refused with a beep and a line.
    for (int i = 2; i <= 30; ++i) ASSERT_NE(registry->addANewTabbedInspectorWithInspector(pane), nullptr) << i;
    // The first window and the 29 made in the loop hold the identifiers 1 to 30, so none is free.
    EXPECT_EQ(registry->unusedMainIdentifier(), std::nullopt);
    // The application is shared and may have beeped before, so the test compares with the count
    // before the call.
    const int beeps = app->beepCount();
    fnd::LogCapture log;
    EXPECT_EQ(registry->addANewTabbedInspectorWithInspector(pane), nullptr);
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(log.count("No new inspector window"), 1u);
    // Closing one frees its identifier.
    registry->removeTabbedInspector(made->inspector());
    // Numbers 2 to 30 are still taken, so the answer 1 shows that the search starts from the
    // lowest number and does not count on from the last one used.
    EXPECT_EQ(registry->unusedMainIdentifier(), std::string(ZDInspectorRegistry::CustomWindowIdentifierPrefix) + "1");
}

}  // namespace
