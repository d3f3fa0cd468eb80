// Escape in the Keyboard Shortcuts window's fields on the real event loop,
// with keys as the desktop delivers them to the field that has the focus:
// in the rename field Escape cancels the rename (the set keeps its name, the
// window stays open), in the search field it takes back the query; in both
// the next Escape closes the window. An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OneDocumentApp.h"
#include "Preferences/KeyboardShortcutsWindowController.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDMainMenu.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/PopUpButton.h"
#include "kit/QtInputTesting.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

namespace fs = std::filesystem;
namespace qi = kit::qtinput::testing;

// Drives the window through a list of steps on the real event loop. Input is sent at the end of
// one step and its effect is read at the start of the next, so the loop can deliver it in between.
class ShortcutsWindowEscapeRealLoopTest : public apptest::OneDocumentApp {
protected:
    void SetUp() override {
        startWithOneDocument(60);
        // The process id keeps the folders of tests apart that run at the same time, each in a
        // process of its own.
        dir = fs::temp_directory_path() / ("zdshortcutsescape-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error code overload keeps a failed removal from throwing, so stop() is still
        // reached.
        std::error_code ec;
        fs::remove_all(dir, ec);
        stop();
    }
    // Null is possible until the window has been asked for, so the step after the first command
    // asserts on it before any other use.
    KeyboardShortcutsWindowController* shortcuts() const { return controller->keyboardShortcutsWindowController(); }
    // The gear menu's item whose title starts with prefix, chosen as a click does.
    void chooseGearItem(const std::string& prefix) {
        auto menu = shortcuts()->gearMenu();
        for (const auto& item : menu->items()) {
            // rfind at position 0 can only match at the start: "Rename" finds a title that begins
            // with it and passes over one that merely contains it.
            if (item->isSeparatorItem() || item->title().rfind(prefix, 0) != 0) continue;
            app->sendAction(item->action(), item->target(), item.get());
            return;
        }
        // This records the failure but does not end the calling step; for a rename, the next step
        // then stops at isRenamingCustomShortcut().
        ADD_FAILURE() << "no gear menu item " << prefix;
    }
    // A failed ASSERT leaves only this helper, so the calling step goes on after it.
    void pressEscape() { ASSERT_TRUE(qi::pressAndReleaseKeyToFocus(qi::QtKey::Escape, 0)); }

    fs::path dir;
};

TEST_F(ShortcutsWindowEscapeRealLoopTest, EscapeTakesBackTheFieldFirstAndThenClosesTheWindow) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // A set of the user's own, which the gear menu can rename.
    const std::string setFile = (dir / "Mine.dravel-shortcuts").string();
    // Both dictionaries are empty because only the set's name matters here. The name comes from
    // the file: "Mine.dravel-shortcuts" is imported as "Mine".
    ASSERT_TRUE(fnd::writePropertyListFile(fnd::Value(fnd::Dictionary{{"menu", fnd::Value(fnd::Dictionary{})},
                                                                       {"tools", fnd::Value(fnd::Dictionary{})}}),
                                           setFile)
                    .ok());
    // The steps capture these locals by reference and run inside runRealLoopSteps below, so both
    // must outlive that call. The pointer is set in the second step and used again after the
    // window is closed and reopened.
    kit::Window* panel = nullptr;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] { send("editKeyboardShortcuts:"); });
    steps.push_back([&] {
        ASSERT_NE(shortcuts(), nullptr);
        panel = shortcuts()->window();
        ASSERT_TRUE(panel && panel->isVisible());
        shortcuts()->importShortcutsFromURLs({setFile});
        ASSERT_EQ(shortcuts()->activeSetName(), "Mine");
        // Typed keys go to whatever has the focus, so the window is activated and made key here,
        // and the next step confirms it.
        kit::testing::activateFromWindowSystem(*panel);
        panel->makeKeyAndOrderFront(nullptr);
    });

    // The rename field: Escape cancels the rename.
    steps.push_back([&] {
        ASSERT_EQ(app->keyWindow(), panel);
        chooseGearItem("Rename");
    });
    steps.push_back([&] {
        // Mode and focus are asserted before typing; otherwise "Zed" could land elsewhere and the
        // later checks would fail for a misleading reason.
        ASSERT_TRUE(shortcuts()->isRenamingCustomShortcut());
        ASSERT_TRUE(qi::hasKeyboardFocus(*shortcuts()->renameField())) << "the rename field takes the keys";
        ASSERT_TRUE(qi::typeIntoFocusedWidget("Zed"));
    });
    steps.push_back([&] {
        // The typed name must have arrived before Escape, or there would be nothing to cancel and
        // the checks that "Zed" is gone would prove nothing.
        ASSERT_EQ(shortcuts()->renameField()->stringValue(), "Zed");
        pressEscape();
    });
    steps.push_back([&] {
        ASSERT_TRUE(panel->isVisible()) << "Escape in the rename field closed the window";
        // The field and the pop-up button share the place: ending the rename hides the one and
        // shows the other. The name is then checked as the active set, as the selected title and
        // as a key of the stored sets.
        EXPECT_FALSE(shortcuts()->isRenamingCustomShortcut());
        EXPECT_TRUE(shortcuts()->renameField()->isHidden());
        EXPECT_FALSE(shortcuts()->setChooser()->isHidden());
        EXPECT_EQ(shortcuts()->activeSetName(), "Mine") << "the typed name was kept";
        EXPECT_EQ(shortcuts()->setChooser()->titleOfSelectedItem(), "Mine");
        EXPECT_EQ(shortcuts()->customSets().count("Mine"), 1u);
        EXPECT_EQ(shortcuts()->customSets().count("Zed"), 0u);
        pressEscape();
    });
    steps.push_back([&] {
        EXPECT_FALSE(panel->isVisible()) << "the second Escape closes the window";
        // Checked again because closing the window could also have committed the text left in the
        // field.
        EXPECT_EQ(shortcuts()->activeSetName(), "Mine");
        EXPECT_EQ(shortcuts()->customSets().count("Zed"), 0u);
        send("editKeyboardShortcuts:");
    });

    // The search field: Escape takes back the query.
    steps.push_back([&] {
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(shortcuts()->setChooser()->titleOfSelectedItem(), "Mine") << "reopened, the set keeps its name";
        kit::testing::activateFromWindowSystem(*panel);
        panel->makeKeyAndOrderFront(nullptr);
        // The rename field takes the focus by itself, but the search field is clicked first to get
        // it.
        ASSERT_TRUE(qi::clickNativeWidgetAsTheDesktop(*shortcuts()->searchField()));
    });
    steps.push_back([&] {
        ASSERT_TRUE(qi::hasKeyboardFocus(*shortcuts()->searchField()));
        ASSERT_TRUE(qi::typeIntoFocusedWidget("Save"));
    });
    steps.push_back([&] {
        // A query must be there for the first Escape to take back; with an empty one this Escape
        // would be the one that closes the window.
        ASSERT_EQ(shortcuts()->searchText(), "Save");
        pressEscape();
    });
    steps.push_back([&] {
        ASSERT_TRUE(panel->isVisible()) << "Escape in the search field closed the window";
        EXPECT_EQ(shortcuts()->searchText(), "");
        pressEscape();
    });
    steps.push_back([&] { EXPECT_FALSE(panel->isVisible()) << "the second Escape closes the window"; });
    // Nothing queued above has run before this call. The run leaves the application terminated,
    // which is why the test skips itself in a process where that has already happened.
    testsupport::runRealLoopSteps(app, steps);
    EXPECT_TRUE(app->hasTerminated());
}

}  // namespace
