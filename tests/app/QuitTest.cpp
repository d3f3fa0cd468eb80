/*
 * Checks the Quit item of the main menu and that Control-Q really ends the application. The item's
 * action, key and modifier are read in the test process; the keystroke is posted in a child
 * process, which reports through its exit code.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDMainMenu.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"

namespace {

// Quitting ends the shared application, so it runs in a child process.
void quitWithControlQ() {
    apptest::TempHome home;
    fnd::UserDefaults defaults("");
    DravelAppDelegate controller(defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), "");
    kit::Application& app = kit::Application::shared();
    app.setDelegate(&controller);
    app.setMainMenu(ZDMakeMainMenu(controller));
    app.finishLaunching();
    // Posted only after the delegate and menu are set and launching is finished, since the key
    // equivalent is looked up in that menu.
    app.postEvent(kit::Event::key(kit::EventType::KeyDown, "q", "q", kit::EventModifierFlags::Command));
    app.processEvents();
    // Handling the event does not end the process by itself here; status 1 tells the parent that
    // the application did not terminate.
    std::exit(app.hasTerminated() ? 0 : 1);
}

TEST(MainMenu, QuitItemAndControlQEndTheApplication) {
    apptest::TempHome home;
    fnd::UserDefaults defaults("");
    DravelAppDelegate controller(defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), "");
    auto menu = ZDMakeMainMenu(controller);
    kit::MenuItem* quit = apptest::findMenuItem(*menu, "Quit ZorvDravel");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->action(), kit::Selector("terminate:"));
    EXPECT_EQ(quit->keyEquivalent(), "q");
    EXPECT_EQ(quit->keyEquivalentModifierMask(), kit::EventModifierFlags::Command);
    EXPECT_TRUE(controller.respondsTo(kit::Selector("terminate:")));
    // The Insert menu of the bar is the controller's.
    kit::MenuItem* insert = apptest::findMenuItem(*menu, "Insert");
    ASSERT_TRUE(insert && insert->submenu());
    EXPECT_EQ(insert->submenu(), controller.insertTagSubmenu().get());

    // This style runs the test program afresh for the child instead of continuing from a fork, so
    // the child has its own clean start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWithControlQ(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
