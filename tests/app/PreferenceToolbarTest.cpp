// The preferences window shown again after it was left on the presentation
// pane comes back on its first pane.

#include <gtest/gtest.h>

#include "ZorvAppKit/ZAPreferenceClient.h"
#include "ZorvAppKit/ZAPreferenceClientRecord.h"
#include "ZorvAppKit/ZAPreferenceController.h"
#include "app/DravelAppDelegate.h"
#include "foundation/ClassRegistry.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Toolbar.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

// The smallest client that can be shown: an empty box of 320 by 160. The controller finds it by
// the class name in the records, so it must be registered under that same name.
struct Pane : ZAPreferenceClient {
    std::unique_ptr<kit::View> makeControlBox() override { return std::make_unique<kit::View>(draw::Rect(0, 0, 320, 160)); }
};

// The identifier serves as title too. Ordering decides which pane is first: "general" with 10
// comes before the presentation pane with 20.
ZAPreferenceClientRecord record(const std::string& identifier, long ordering) {
    fnd::Dictionary d{{"identifier", identifier}, {"class", std::string("AppTestPane")}, {"title", identifier},
                      {"ordering", ordering}};
    return ZAPreferenceClientRecord::recordWithDescription(fnd::Value(d));
}

TEST(PreferenceToolbar, ThePresentationPaneIsNotShownAgain) {
    kit::Application::shared();
    fnd::ClassRegistry::shared().add<Pane, ZAPreferenceClient>("AppTestPane");
    const std::string presentation = DravelAppDelegate::PresentationPreferencesIdentifier;
    // Drops a shared controller that may exist already, so that the next request goes to the maker
    // set below.
    ZAPreferenceController::resetSharedPreferenceController();
    ZAPreferenceController::setSharedPreferenceControllerMaker([presentation] {
        return std::make_unique<ZAPreferenceController>(
            std::vector<ZAPreferenceClientRecord>{record("general", 10), record(presentation, 20)}, ".apptest");
    });
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller(defaults, nullptr, "", "", "");

    controller.showPreferencesPanelAction(nullptr);
    ZAPreferenceController& preferences = ZAPreferenceController::sharedPreferenceController();
    ASSERT_TRUE(preferences.window() && preferences.window()->isVisible());
    // The window stays open on this pane, so the change to "general" checked below comes from the
    // action alone and not from closing and reopening.
    ASSERT_TRUE(preferences.setCurrentClientByIdentifier(presentation));
    ASSERT_EQ(preferences.toolbar()->selectedItemIdentifier(), presentation);

    controller.showPreferencesPanelAction(nullptr);
    ASSERT_NE(preferences.currentClient(), nullptr);
    EXPECT_EQ(preferences.currentClient()->identifier(), "general");
    EXPECT_EQ(preferences.toolbar()->selectedItemIdentifier(), "general");

    // Left on another pane, that pane stays.
    controller.showPreferencesPanelAction(nullptr);
    EXPECT_EQ(preferences.toolbar()->selectedItemIdentifier(), "general");

    // The shared controller, its maker and the standard defaults outlive this test. The saved
    // selection is removed so that a later controller does not start from it; it lies in the
    // standard defaults, not in the local object. The window is put away before the reset, as the
    // preferences reference is not to be used after it, and pending run loop work is dropped last.
    preferences.window()->orderOut();
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
        std::string(ZAPreferenceController::SelectedClientDefaultsKeyPrefix) + ".apptest");
    ZAPreferenceController::resetSharedPreferenceController();
    ZAPreferenceController::setSharedPreferenceControllerMaker(nullptr);
    fnd::RunLoop::main().removeAllPending();
}

}  // namespace
