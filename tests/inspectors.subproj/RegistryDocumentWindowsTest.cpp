// The document windows handed to the registry: the workspace's sidebar,
// toolbar and status bar go to each of them, the bars come back from the
// main one (else the first), a switch's floating inspectors show what the
// main one shows, and the Inspectors menu lists the main one's sidebar tabs.
// A window taken out, or gone, is passed over.
#include <algorithm>

#include "InspectorTestSupport.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/Menu.h"
#include "support/FakeDocumentWindow.h"
#include "support/FakeWindowCommands.h"

using namespace inspectortest;

namespace {

// A fake document window with its commands and the token that ends with it.
struct DocumentWindow {
    FakeDocumentWindow window;
    FakeWindowCommands commands;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ZDShownWindow shown() { return ZDShownWindow(&window, &commands, alive); }
    long count(const std::string& command) const { return std::count(commands.sent.begin(), commands.sent.end(), command); }
};

std::unique_ptr<ZDTabbedInspector> stripOf(const std::vector<std::string>& ids) {
    fnd::Array tabs;
    for (const auto& id : ids)
        tabs.push_back(fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDContainingInspector")},
                                                  {"identifier", fnd::Value(id)}}));
    std::string error;
    auto strip = ZDTabbedInspector::makeWithDictionary(
        fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDTabbedInspector")}, {"tabs", fnd::Value(tabs)}}), &error);
    EXPECT_NE(strip, nullptr) << error;
    return strip;
}

class RegistryDocumentWindowsTest : public RegistryTest {
protected:
    void makeMain(DocumentWindow& w) {
        w.window.window()->makeKeyAndOrderFront(nullptr);
        ASSERT_EQ(app->mainWindow(), w.window.window());
    }
    // The titles of the menu's tab items (the sidebar's: no window floats).
    static std::vector<std::string> tabItems(kit::MenuItem& item) {
        std::vector<std::string> out;
        for (auto& i : item.submenu()->items())
            if (i->action() == kit::Selector("switchToZDInspector:")) out.push_back(i->title());
        return out;
    }
    DocumentWindow first, second;
};

TEST_F(RegistryDocumentWindowsTest, TheWorkspaceGoesToEveryWindowHandedInAndIsApplied) {
    DocumentWindow removed, gone;
    gone.commands.statusBarShown = false;
    for (DocumentWindow* w : {&first, &removed, &gone, &second}) registry->addDocumentWindow(w->shown());
    registry->removeDocumentWindow(&removed.window);
    *gone.alive = false;
    gone.alive.reset();

    registry->restoreWorkspace();
    registry->workspace().setToolbarVisible(false);
    registry->workspace().setStatusbarVisible(false);
    const std::vector<std::string> expected{"showInspectors", "hideToolbar", "toggleStatusBar"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (DocumentWindow* w : {&first, &second}) w->commands.sent.clear();
        registry->updateDocumentSidebars();
        for (DocumentWindow* w : {&first, &second}) {
            // The second time the bars are as asked already: shown again, not toggled back.
            EXPECT_EQ(w->commands.sent, round == 0 ? expected : std::vector<std::string>{"showInspectors"});
            EXPECT_FALSE(w->commands.isToolbarShown());
            EXPECT_FALSE(w->commands.isShowingStatusBar());
        }
    }
    EXPECT_TRUE(removed.commands.sent.empty());
    EXPECT_TRUE(gone.commands.sent.empty());
    EXPECT_EQ(registry->documentWindows().size(), 2u);

    // A switch to floating inspectors takes the sidebar away from each window.
    registry->switchToFloating();
    for (DocumentWindow* w : {&first, &second}) EXPECT_EQ(w->count("hideInspectors"), 1) << &w->window;
    registry->closeFloatingStencilWindows();
}

TEST_F(RegistryDocumentWindowsTest, TheBarsComeFromTheMainWindowElseTheFirst) {
    registry->takeWindowBarsIntoWorkspace();  // none handed in: nothing changes
    EXPECT_TRUE(registry->workspace().toolbarVisible());
    EXPECT_TRUE(registry->workspace().statusbarVisible());

    first.commands.statusBarShown = false;
    second.commands.toolbarShown = false;
    registry->addDocumentWindow(first.shown());
    registry->addDocumentWindow(second.shown());
    registry->takeWindowBarsIntoWorkspace();
    EXPECT_TRUE(registry->workspace().toolbarVisible());
    EXPECT_FALSE(registry->workspace().statusbarVisible());

    makeMain(second);
    registry->takeWindowBarsIntoWorkspace();
    EXPECT_FALSE(registry->workspace().toolbarVisible());
    EXPECT_TRUE(registry->workspace().statusbarVisible());
    EXPECT_EQ(registry->mainDocumentWindow().documentWindow(), &second.window);
    EXPECT_EQ(registry->mainDocumentWindow().windowCommands(), &second.commands);
}

TEST_F(RegistryDocumentWindowsTest, TheFloatingInspectorsOfASwitchShowTheMainWindowsObjects) {
    EXPECT_EQ(registry->mainWindowInspection()->count(), 0u);
    registry->addDocumentWindow(first.shown());
    registry->addDocumentWindow(second.shown());
    EXPECT_EQ(registry->mainWindowInspection()->identities(), std::vector<const void*>{&first.window});
    makeMain(second);
    EXPECT_EQ(registry->mainWindowInspection()->identities(), std::vector<const void*>{&second.window});

    // The windows a switch shows take the main window's objects at once.
    first.window.calls.clear();
    second.window.calls.clear();
    registry->switchToFloating();
    ASSERT_FALSE(registry->controllers().empty());
    EXPECT_EQ(second.window.calls, std::vector<std::string>{"addInspectedObjects"});
    EXPECT_TRUE(first.window.calls.empty());
    registry->closeFloatingStencilWindows();
}

TEST_F(RegistryDocumentWindowsTest, TheMenuListsTheSidebarTabsOfTheMainWindow) {
    auto item = std::make_shared<kit::MenuItem>("Inspectors", kit::Selector());
    registry->restoreWorkspace();
    const std::vector<std::string> configured{"Object", "Type", "Properties", "Canvas", "Document"};
    auto firstTabs = stripOf({"Alpha"});
    auto secondTabs = stripOf({"Beta", "Gamma"});
    first.window.sidebarTabs = firstTabs.get();
    second.window.sidebarTabs = secondTabs.get();
    registry->addDocumentWindow(first.shown());
    registry->addDocumentWindow(second.shown());

    // No document window is main: the sidebar configuration's tabs.
    registry->setInspectorMainMenu(item);
    EXPECT_EQ(tabItems(*item), configured);
    makeMain(second);
    registry->updateInspectorMainMenu();
    EXPECT_EQ(tabItems(*item), (std::vector<std::string>{"Beta", "Gamma"}));
    // A window becoming key names itself.
    registry->updateInspectorMainMenuForWindowController(&first.window);
    EXPECT_EQ(tabItems(*item), std::vector<std::string>{"Alpha"});
    // One whose strip is not loaded yet lists the configuration's.
    second.window.sidebarTabs = nullptr;
    registry->updateInspectorMainMenu();
    EXPECT_EQ(tabItems(*item), configured);
}

}  // namespace
