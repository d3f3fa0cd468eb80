// The application controller base: one shared instance, the launch and
// terminate hooks in order with the base in the middle / last, and the
// message of the day shown once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZorvUI/ZUIController.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"

namespace {

// Writes a line before and after each call to the base, so the log shows where the base's own work
// falls among the hooks of a derived controller.
struct AppController : ZUIController {
    std::vector<std::string> log;
    unsigned exceptionHandlingMask() const override {
        return ZUIController::exceptionHandlingMask() | ZUIExceptionHandling::HandleAssertionFailures;
    }
    void applicationWillFinishLaunching(kit::Application& app) override {
        log.push_back("before will-finish");
        ZUIController::applicationWillFinishLaunching(app);
        // Read after the base call, since that call is what installs the mask. Equality with the
        // overridden method shows that the added flag was taken in.
        log.push_back(installedExceptionHandlingMask() == exceptionHandlingMask() ? "mask installed" : "no mask");
    }
    void applicationDidFinishLaunching(kit::Application& app) override {
        log.push_back("before did-finish");
        ZUIController::applicationDidFinishLaunching(app);
        log.push_back("after did-finish");
    }
    // The base calls this from its did-finish hook, so the override's entry lands between "before
    // did-finish" and "after did-finish".
    bool checkMessageOfTheDay() override {
        bool shown = ZUIController::checkMessageOfTheDay();
        log.push_back(shown ? "message shown" : "no message");
        return shown;
    }
};

}  // namespace

// Needs a process in which no controller is alive yet, as the first check expects none.
TEST(ZUIController, OneSharedControllerAndHookOrder) {
    EXPECT_EQ(ZUIController::sharedController(), nullptr);
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Forgets the message shown last, so that the one set next counts as new.
    defaults.removeObjectForKey("ZUILastMessageOfTheDay");
    defaults.setString("ZUIMessageOfTheDay", "Welcome to the new version");
    std::vector<std::string> alerts;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.push_back(a.messageText());
        return kit::AlertFirstButtonReturn;
    });
    {
        // The inner block ends the controller's life before the test does, so that the return to
        // null can be checked.
        AppController controller;
        EXPECT_TRUE(ZUIController::isClassInitialized());
        EXPECT_EQ(ZUIController::sharedController(), &controller);
        {
            // A second controller neither takes the shared place while it lives nor clears it when
            // it goes.
            AppController second;  // not the shared one
            EXPECT_EQ(ZUIController::sharedController(), &controller);
        }
        EXPECT_EQ(ZUIController::sharedController(), &controller);

        auto& app = kit::Application::shared();
        controller.applicationWillFinishLaunching(app);
        controller.applicationDidFinishLaunching(app);
        EXPECT_EQ(controller.log, (std::vector<std::string>{"before will-finish", "mask installed", "before did-finish",
                                                           "message shown", "after did-finish"}));
        EXPECT_EQ(alerts, (std::vector<std::string>{"Welcome to the new version"}));
        // The same message is not shown twice; a new one is.
        EXPECT_FALSE(controller.checkMessageOfTheDay());
        defaults.setString("ZUIMessageOfTheDay", "Another message");
        // The text decides: "Another message" differs from the one shown last, so it appears and
        // brings the alerts to two.
        EXPECT_TRUE(controller.checkMessageOfTheDay());
        EXPECT_EQ(alerts.size(), 2u);
        controller.applicationWillTerminate(app);
        // Terminating has saved the settings changed above.
        EXPECT_FALSE(defaults.hasUnsavedChanges());
    }
    EXPECT_EQ(ZUIController::sharedController(), nullptr);
    // The responder refers to the local alerts, so it is cleared before they go out of scope.
    kit::testing::setAlertResponder(nullptr);
    defaults.removeObjectForKey("ZUIMessageOfTheDay");
    defaults.removeObjectForKey("ZUILastMessageOfTheDay");
}
