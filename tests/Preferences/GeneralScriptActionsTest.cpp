// The General pane's script-actions controls: the checkbox asks before it
// allows them (Cancel keeps them off), turns them off at once, the reset
// button forgets trusted scripts, and restoring defaults disallows them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "AppleScript/javascript/ZDScriptApproval.h"
#include "Preferences/ZDPreferencePanes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;

namespace {

// Drives a general preferences pane without a user: a test puts ZDScriptApproval into a starting
// state, refreshes the pane, calls an action and compares the controls with the stored setting.
// That setting is reached through static functions, so it outlives any one pane; SetUp and
// TearDown both turn it off to keep tests independent. Alerts are answered by a responder that
// records what was asked and returns the response field. A change made directly on
// ZDScriptApproval is followed by updateUI() before the controls are used.
class GeneralScriptActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("general-scripts-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ZDScriptApproval::setFallbackStorePath((folder / "ScriptApprovals.plist").string());
        ZDScriptApproval::setAllowsScriptActions(false);
        ASSERT_NE(pane.controlBox(), nullptr);
        pane.updateUI();
        // The responder reads response when the alert is shown, so a test can change the answer
        // between clicks.
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back(a.messageText());
            buttons = a.buttonTitles();
            return response;
        });
    }
    void TearDown() override {
        // The responder captures this fixture, so it has to go before the fixture is destroyed.
        kit::testing::setAlertResponder(nullptr);
        ZDScriptApproval::setAllowsScriptActions(false);
        ZDScriptApproval::resetSession();
        ZDScriptApproval::setFallbackStorePath("");
        fs::remove_all(folder);
    }
    // Clicks the checkbox into state and lets a sheet answer.
    void click(bool on) {
        kit::Button* box = pane.allowRunningScriptActionsCheckbox();
        box->setState(on ? kit::ControlState::On : kit::ControlState::Off);
        pane.updateAllowRunningScriptActions(box);
        // The result of a sheet may arrive through queued work, so both queues are run several
        // times before the caller checks anything.
        for (int i = 0; i < 5; ++i) {
            kit::Application::shared().processEvents();
            fnd::RunLoop::main().processPending();
        }
    }

    fs::path folder;
    ZDGeneralPreferences pane;
    // Alert texts accumulate until a test clears them, while the button titles are those of the
    // latest alert.
    std::vector<std::string> alerts, buttons;
    long response = kit::AlertFirstButtonReturn;
};

TEST_F(GeneralScriptActionsTest, TheCheckboxAsksBeforeAllowingAndTurnsOffAtOnce) {
    // The "off" row holds the Enable answer but expects no alert, so that answer goes unused:
    // allowed at the start, one click, disallowed at the end.
    const struct Case {
        const char* name;
        bool startAllowed;
        bool clickOn;
        long answer;
        bool asks;
        bool allowed;
    } cases[] = {
        {"Cancel", false, true, kit::AlertFirstButtonReturn, true, false},
        {"Enable", false, true, kit::AlertSecondButtonReturn, true, true},
        {"off", true, false, kit::AlertSecondButtonReturn, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own start, because the one before may leave the setting on, as
        // "Enable" does.
        ZDScriptApproval::setAllowsScriptActions(c.startAllowed);
        pane.updateUI();
        alerts.clear();
        response = c.answer;
        click(c.clickOn);
        // Fatal on purpose: alerts.front() below needs an element.
        ASSERT_EQ(alerts.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(alerts.front(), "Allow AppleScript actions?");
            EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "Enable AppleScript Actions"}));
        }
        EXPECT_EQ(ZDScriptApproval::allowsScriptActions(), c.allowed);
        // The pane shows the setting: Cancel turns the checkbox off again.
        EXPECT_EQ(pane.allowRunningScriptActionsCheckbox()->state() == kit::ControlState::On, c.allowed);
        EXPECT_EQ(pane.resetTrustedScriptActionsButton()->isEnabled(), c.allowed);
        // Script actions are off by default, so the pane reports a change exactly when they are
        // allowed.
        EXPECT_EQ(pane.haveAnyDefaultsChanged(), c.allowed);
    }
}

TEST_F(GeneralScriptActionsTest, ResetForgetsTrustedScripts) {
    ZDScriptApproval::setAllowsScriptActions(true);
    ZDScriptApproval::setUserAttributesDisabled(true);
    const std::string document = (folder / "Doc.dravel").string();
    { std::FILE* f = std::fopen(document.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    ZDScriptApproval::approveForDocument("go()", document);
    ZDScriptApproval::approveForDocument("once()", "");
    // Without this check the expectations after the reset would also pass if no approval had ever
    // been recorded.
    ASSERT_TRUE(ZDScriptApproval::isApproved("go()", document));
    pane.updateUI();
    ASSERT_TRUE(pane.resetTrustedScriptActionsButton()->isEnabled());
    pane.resetTrustedScriptActions(pane.resetTrustedScriptActionsButton());
    EXPECT_FALSE(ZDScriptApproval::isApproved("go()", document));
    EXPECT_FALSE(ZDScriptApproval::isApproved("once()", ""));
    EXPECT_TRUE(ZDScriptApproval::storedDigests(document).empty());
    // Resetting trust leaves the switch as it was.
    EXPECT_TRUE(ZDScriptApproval::allowsScriptActions());
    ZDScriptApproval::setUserAttributesDisabled(false);
}

TEST_F(GeneralScriptActionsTest, RestoringDefaultsDisallowsScriptActions) {
    ZDScriptApproval::setAllowsScriptActions(true);
    pane.updateUI();
    int posts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ListViewPreferencesDidChangeNotification, nullptr, [&](const fnd::Notification&) { ++posts; });
    pane.restoreDefaultsNoPrompt();
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(ZDScriptApproval::allowsScriptActions());
    EXPECT_EQ(pane.allowRunningScriptActionsCheckbox()->state(), kit::ControlState::Off);
    EXPECT_FALSE(pane.resetTrustedScriptActionsButton()->isEnabled());
    // While off, a document's script neither runs nor asks.
    int asked = 0;
    // The handler would agree to run, so a refusal below comes from the switch and not from the
    // answer.
    ZDScriptApproval::setPromptHandler([&](const std::string&, const std::string&) {
        ++asked;
        return ZDScriptApproval::Answer::RunOnce;
    });
    EXPECT_FALSE(ZDScriptApproval::mayRunScript("x()", ZDScriptOrigin::Document, "", "Doc"));
    EXPECT_FALSE(ZDScriptApproval::mayRunScript("x()", ZDScriptOrigin::Stencil, "", "Stencil"));
    // Console scripts are exempt from the switch and run without a prompt.
    EXPECT_TRUE(ZDScriptApproval::mayRunScript("x()", ZDScriptOrigin::Console, "", ""));
    EXPECT_EQ(asked, 0);
    // The handler refers to the local counter, so it is removed before the test returns.
    ZDScriptApproval::setPromptHandler(nullptr);
}

}  // namespace
