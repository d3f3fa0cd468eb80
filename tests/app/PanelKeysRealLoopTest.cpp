// The application's panels beside a document window, on the real event loop
// with keys as the desktop delivers them: a panel carries no menu bar and
// never becomes the main window, the main menu's keys still act from it
// (Ctrl+W closes it), and Escape closes it. An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include "OneDocumentApp.h"
#include "Preferences/KeyboardShortcutsWindowController.h"
#include "Preferences/ZDPreferencePanes.h"
#include "ZorvAppKit/ZAPreferenceController.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDMainMenu.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/ColorPanel.h"
#include "kit/DocumentController.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Popover.h"
#include "kit/PopUpButton.h"
#include "kit/QtInputTesting.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;

// Adds no state of its own: it ties the base fixture's start and stop to each test, with 40
// seconds before the alarm signal ends the process.
class PanelKeysRealLoopTest : public apptest::OneDocumentApp {
protected:
    void SetUp() override {
        startWithOneDocument(40);
    }
    void TearDown() override { stop(); }
};

TEST_F(PanelKeysRealLoopTest, PanelsCarryNoMenuBarNeverBecomeMainAndCloseWithEscapeOrCtrlW) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // One panel to try: the selector that shows it and a function that finds its window. The
    // window is looked up when a step runs, not when the table is built, because the panel is
    // asked for only by an earlier step.
    struct Case {
        const char* name;
        const char* action;
        std::function<kit::Window*()> window;
    };
    const Case cases[] = {
        {"Preferences", "showPreferencesPanelAction:",
         [] { return ZAPreferenceController::sharedPreferenceController().window(); }},
        {"Customize Keyboard Shortcuts", "editKeyboardShortcuts:",
         [this] {
             // The controller may be null, and the null window returned then fails the step's
             // ASSERT_NE instead of crashing here.
             auto* shortcuts = controller->keyboardShortcutsWindowController();
             return shortcuts ? shortcuts->window() : nullptr;
         }},
        {"Fonts", "showFontPanelAction:", [] { return kit::FontManager::shared().fontPanel(false); }},
        {"Colors", "showColorPanelAction:", [] { return &kit::ColorPanel::shared(); }},
    };
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (const Case& c : cases) {
        // Each panel is shown and closed twice, first with Escape and then with Ctrl+W. Four
        // panels, two keys and three steps a round put 24 steps in the list before the Preferences
        // check.
        for (bool escape : {true, false}) {
            steps.push_back([&, c] { send(c.action); });
            // The steps run only in runRealLoopSteps, after these loops have ended, so c and
            // escape are captured by value. What is captured by reference, such as the fixture,
            // outlives that call.
            steps.push_back([&, c, escape] {
                SCOPED_TRACE(c.name);
                kit::Window* panel = c.window();
                ASSERT_NE(panel, nullptr);
                ASSERT_TRUE(panel->isVisible());
                EXPECT_FALSE(kit::testing::windowHasMenuBar(*panel));
                EXPECT_TRUE(kit::testing::windowHasMenuBar(*documentWindow));
                // The desktop activating the panel leaves the document window main.
                kit::testing::activateFromWindowSystem(*panel);
                EXPECT_EQ(app->mainWindow(), documentWindow);
                // Activation by the desktop and an explicit request to become key are separate
                // ways in, so the main window is checked after each. The panel must be the key
                // window before the keys are sent to it.
                panel->makeKeyAndOrderFront(nullptr);
                EXPECT_EQ(app->mainWindow(), documentWindow);
                ASSERT_EQ(app->keyWindow(), panel);
                if (escape) {
                    // Each key goes out as a press (true) and then a release (false), so that no
                    // key is left held for the next round.
                    qi::sendKey(*panel, qi::QtKey::Escape, true, 0);
                    qi::sendKey(*panel, qi::QtKey::Escape, false, 0);
                } else {
                    qi::sendKey(*panel, qi::QtKey::Character, true, qi::QtModifier::Ctrl, "w", 'w');
                    qi::sendKey(*panel, qi::QtKey::Character, false, qi::QtModifier::Ctrl, "w", 'w');
                }
            });
            // The result is looked at in a step of its own, not straight after the key was sent.
            // The document window must have stayed open, which shows that Ctrl+W acted on the
            // panel and not on the drawing. It is then made key again, so that the next round
            // starts from the same state.
            steps.push_back([&, c, escape] {
                SCOPED_TRACE(std::string(c.name) + (escape ? ", Escape" : ", Ctrl+W"));
                EXPECT_FALSE(c.window()->isVisible());
                EXPECT_TRUE(documentWindow->isVisible());
                documentWindow->makeKeyAndOrderFront(nullptr);
            });
        }
    }
    // Ctrl+, from a panel opens Preferences.
    steps.push_back([&] { send("showFontPanelAction:"); });
    // The font panel is the key window here, so Ctrl+comma has to reach the main menu's command
    // from a panel rather than from the document window.
    steps.push_back([&] {
        kit::Window* fonts = kit::FontManager::shared().fontPanel(false);
        ASSERT_TRUE(fonts);
        fonts->makeKeyAndOrderFront(nullptr);
        qi::sendKey(*fonts, qi::QtKey::Character, true, qi::QtModifier::Ctrl, ",", ',');
        qi::sendKey(*fonts, qi::QtKey::Character, false, qi::QtModifier::Ctrl, ",", ',');
    });
    steps.push_back([&] {
        kit::Window* preferences = ZAPreferenceController::sharedPreferenceController().window();
        ASSERT_TRUE(preferences);
        EXPECT_TRUE(preferences->isVisible());
    });
    testsupport::runRealLoopSteps(app, steps);
}

// Choosing where the stencils show, in Preferences, changes the setting and
// nothing in front of the user: no stencil popover opens over Preferences.
// The popover is the stencils' place the next time they are asked for.
TEST_F(PanelKeysRealLoopTest, ChoosingThePopoverInPreferencesOpensNoPopover) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto* wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
    ASSERT_NE(wc, nullptr);
    fnd::UserDefaults& standard = fnd::UserDefaults::standardUserDefaults();
    // The setting starts at a value other than 0, because 0 is what the choice stores and also
    // what integerForKey gives for a missing key. Starting from 3, the later check for 0 shows
    // that the choice was really written.
    standard.setInteger("StencilBrowserDisplayPreference", 3);
    ZAPreferenceController& preferences = ZAPreferenceController::sharedPreferenceController();
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] { send("showPreferencesPanelAction:"); });
    steps.push_back([&] {
        // The General pane has to be the current one before currentClient is cast to its type;
        // with another pane current the cast would give null. A failed ASSERT inside a step
        // returns from that step's lambda only, not from the test.
        ASSERT_TRUE(preferences.setCurrentClientByIdentifier("com.zorvworks.ZorvDravel.General"));
        auto* general = dynamic_cast<ZDGeneralPreferences*>(preferences.currentClient());
        ASSERT_NE(general, nullptr);
        ASSERT_NE(general->stencilDisplayPopUp(), nullptr);
        preferences.window()->makeKeyAndOrderFront(nullptr);
        general->stencilDisplayPopUp()->chooseItemAtIndex(0);  // "In a popover"
    });
    // The pop-up was used in the step before, so a popover opened by the choice would be seen
    // here. Only after these checks is the document window brought forward and the stencils asked
    // for.
    steps.push_back([&] {
        EXPECT_EQ(standard.integerForKey("StencilBrowserDisplayPreference"), 0);
        EXPECT_EQ(wc->currentStencilPopover(), nullptr) << "the choice opened the popover over Preferences";
        ASSERT_NE(preferences.window(), nullptr);
        EXPECT_TRUE(preferences.window()->isVisible());
        EXPECT_EQ(app->keyWindow(), preferences.window());
        documentWindow->makeKeyAndOrderFront(nullptr);
        send("showStencils:");
    });
    steps.push_back([&] {
        ASSERT_NE(wc->currentStencilPopover(), nullptr) << "Stencils, asked for, show in the popover chosen";
        wc->currentStencilPopover()->close();
    });
    testsupport::runRealLoopSteps(app, steps);
    // This key lives in the process's standard defaults, not in the fixture's own defaults object,
    // so it is removed by hand. Failed assertions inside the steps do not skip this line.
    standard.removeObjectForKey("StencilBrowserDisplayPreference");
}

}  // namespace
