// The Window menu's Inspectors item is handed to the inspector registry at
// launch, which fills it with the inspectors of the workspace.

#include <gtest/gtest.h>

#include "app/DravelAppDelegate.h"
#include "app/ZDMainMenu.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/Menu.h"

namespace {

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
    for (const auto& item : menu.items())
        if (item->action() == kit::Selector("switchToZDInspector:")) switches = true;
    EXPECT_TRUE(switches);
    controller.setIsFinishingLaunch(false);
}

}  // namespace
