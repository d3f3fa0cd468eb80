// The inspector registry's set-up: the Window menu's Inspectors item is
// handed to it at launch, which fills it with the inspectors of the
// workspace; the shared window cascade keeps new windows clear of its
// floating windows and of the font and colour panels.

#include <gtest/gtest.h>

#include "app/DravelAppDelegate.h"
#include "ZorvAppKit/ZAWindowCascade.h"
#include "app/ZDMainMenu.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/Menu.h"

namespace {

// Building the main menu has a side effect on the delegate: afterwards inspectorMainMenu() answers
// an item whose submenu is still empty. The menu must therefore be made before
// applicationWillFinishLaunching, which fills that same submenu.
TEST(InspectorMenu, TheLaunchHandsTheWindowMenusItemToTheRegistry) {
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller(defaults, nullptr, "", "", "");
    auto bar = ZDMakeMainMenu(controller);
    ASSERT_TRUE(controller.inspectorMainMenu());
    ASSERT_TRUE(controller.inspectorMainMenu()->submenu());
    EXPECT_EQ(controller.inspectorMainMenu()->submenu()->numberOfItems(), 0u);

    controller.applicationWillFinishLaunching(kit::Application::shared());
    const kit::Menu& menu = *controller.inspectorMainMenu()->submenu();
    ASSERT_GT(menu.numberOfItems(), 0u);
    bool switches = false;
    // The item is looked for by its action, so its title and position may change without breaking
    // the test.
    for (const auto& item : menu.items())
        if (item->action() == kit::Selector("switchToZDInspector:")) switches = true;
    EXPECT_TRUE(switches);
    controller.setIsFinishingLaunch(false);
}

TEST(InspectorMenu, TheSharedCascadeAvoidsTheFontPanelOnceTheRegistryIsMade) {
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller(defaults, nullptr, "", "", "");
    // Asking twice for the null window must give the same pointer, because the rest of the test
    // relies on one registry holding the state.
    ZDInspectorRegistry* registry = controller.inspectorRegistryForWindow(nullptr);
    ASSERT_EQ(registry, controller.inspectorRegistryForWindow(nullptr));
    EXPECT_TRUE(registry->windowFramesToAvoidForWindowCascade(ZAWindowCascade::sharedInstance()).empty());

    ZAWindowCascade& cascade = ZAWindowCascade::sharedInstance();
    // A fixed screen makes the result independent of the display and leaves free space around the
    // starting frame.
    cascade.setScreenFrame(draw::Rect(0, 0, 1280, 800));
    const draw::Rect start(500, 200, 400, 300);
    kit::FontManager& fonts = kit::FontManager::shared();
    fonts.orderFrontFontPanel(nullptr);
    kit::FontPanel* panel = fonts.fontPanel(false);
    ASSERT_TRUE(panel);
    // The start frame spans x 500 to 900 and y 200 to 500, so a panel with its origin at (600,
    // 250) overlaps it. The list of frames passed in is empty, so the cascade must find the panel
    // by itself.
    panel->setFrameOrigin({600, 250});
    EXPECT_FALSE(draw::intersectsRect(cascade.nextWindowFrameFromStartingFrame(start, std::vector<draw::Rect>{}),
                                      panel->frame()));
    panel->orderOut(nullptr);
    EXPECT_EQ(cascade.nextWindowFrameFromStartingFrame(start, std::vector<draw::Rect>{}), start);
    // The cascade and the font manager are shared by the whole process, so their changed state is
    // put back here.
    cascade.setScreenFrame(std::nullopt);
    fonts.resetForTesting();

    // Shown floating inspectors are frames to avoid as well.
    registry->setFloatingInspectorGroups(ZDInspectorRegistry::defaultFloatingInspectorGroups());
    registry->showAllInspectors();
    const auto frames = registry->windowFramesToAvoidForWindowCascade(cascade);
    EXPECT_EQ(frames.size(), registry->controllers().size());
    EXPECT_FALSE(frames.empty());
    registry->removeAllFloatingWindows();
    EXPECT_TRUE(registry->windowFramesToAvoidForWindowCascade(cascade).empty());
}

}  // namespace
