// The application-kit controller (one shared controller, the feedback
// address as a user default, the plain feedback message, the message of the
// day) and the desktop's handlers and mail (xdg-mime queried from an
// argument list, scheme validation, mail with copies and attachments).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAController.h"
#include "ZorvAppKit/ZAInternetConfig.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/TestHooks.h"
#include "kit/Workspace.h"

namespace {

// Runs mail, handler lookup and feedback code with the desktop replaced by recorders. A fixture
// installs hooks that store each workspace operation and each process argument list, and hands
// back a canned process result, so the tests compare what would have been started. The controller
// tests go through the same hooks: feedback mail ends up in the workspace record, while the
// message of the day is caught by an alert responder. Hooks and user defaults are global, so every
// test depends on the fixture's cleanup.
struct Recorded {
    std::string operation;
    std::vector<std::string> arguments;
};

// Both lambdas capture the fixture, so they may only stay installed while it lives. SetUp installs
// them before the test body and TearDown takes them out again.
struct DesktopCalls : ::testing::Test {
    void SetUp() override {
        kit::Application::shared();
        kit::testing::setWorkspaceRecorder([this](const std::string& op, const std::vector<std::string>& args) {
            workspace.push_back({op, args});
        });
        ZAInternetConfig::setProcessRunner([this](const std::vector<std::string>& args) {
            processes.push_back(args);
            return answer;
        });
    }
    // The alert responder is cleared here too, although only one test sets it, so that a failed
    // assertion in that test cannot leave it behind.
    void TearDown() override {
        kit::testing::setWorkspaceRecorder(nullptr);
        ZAInternetConfig::setProcessRunner(nullptr);
        kit::testing::setAlertResponder(nullptr);
        auto& d = fnd::UserDefaults::standardUserDefaults();
        // Values written to the standard defaults outlive a controller, so a leftover address or
        // message would change what the next test reads.
        for (auto* k : {ZAController::FeedbackAddressDefaultsKey, ZAController::MessageOfTheDayDefaultsKey,
                        ZAController::LastMessageOfTheDayDefaultsKey})
            d.removeObjectForKey(k);
    }
    std::vector<Recorded> workspace;
    std::vector<std::vector<std::string>> processes;
    // A successful run with exit status 0. Tests that need another outcome assign to this member
    // before they make the call.
    ZAInternetConfig::ProcessResult answer{true, 0, "org.mozilla.Thunderbird.desktop\n"};
};

}  // namespace

// Each scheme goes through both the validator and the lookup, which have to agree: a valid one
// starts exactly one process, an invalid one starts none and yields no identifier.
TEST_F(DesktopCalls, SchemesAreCheckedBeforeAnyProgramRuns) {
    struct Case {
        const char* scheme;
        bool valid;
    } cases[] = {
        {"mailto", true},       {"MailTo", true},     {"x-scheme+v1.2", true}, {"a", true},
        {"", false},            {"1mail", false},     {"+mail", false},        {"mail to", false},
        {"mail;rm -rf", false}, {"mail/../x", false}, {"mail\n", false},       {"m\xc3\xa4il", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        // The record grows with every lookup, so it is emptied for each case to make the count of
        // one meaningful.
        processes.clear();
        EXPECT_EQ(ZAInternetConfig::isValidScheme(c.scheme), c.valid);
        auto id = ZAInternetConfig::internetConfig().helperApplicationBundleIdentifierForScheme(c.scheme);
        if (c.valid) {
            ASSERT_EQ(processes.size(), 1u);
            // One argument list, the scheme lowered, never a shell.
            std::string lowered(c.scheme);
            // The cast matters because std::tolower is undefined for negative values other than
            // EOF, and plain char may be signed.
            for (char& ch : lowered) ch = char(std::tolower((unsigned char)ch));
            EXPECT_EQ(processes[0], (std::vector<std::string>{"xdg-mime", "query", "default", "x-scheme-handler/" + lowered}));
            EXPECT_EQ(id, "org.mozilla.Thunderbird");
        } else {
            EXPECT_TRUE(processes.empty());
            EXPECT_FALSE(id.has_value());
            // An empty argument list is how the query builder reports a scheme it will not accept.
            EXPECT_TRUE(ZAInternetConfig::handlerQueryArguments(c.scheme).empty());
        }
    }
}

// Feeds canned process results through the lookup. An identifier comes back only if the process
// started, exited with 0 and printed a name; the name is the first line, trimmed and without its
// .desktop suffix, so "  kmail2.desktop  " followed by a second line gives "kmail2".
TEST_F(DesktopCalls, TheHandlersAnswerIsReadSoundly) {
    auto run = [](bool started, int status, const char* output) {
        ZAInternetConfig::ProcessResult r;
        r.started = started;
        r.exitStatus = status;
        r.output = output;
        return r;
    };
    struct Case {
        ZAInternetConfig::ProcessResult result;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases{
        {run(true, 0, "evolution.desktop"), "evolution"},
        {run(true, 0, "  kmail2.desktop  \nsecond.desktop\n"), "kmail2"},
        {run(true, 0, ""), std::nullopt},                   // no handler registered
        {run(true, 0, "\n"), std::nullopt},
        {run(true, 4, "evolution.desktop"), std::nullopt},  // xdg-mime failed
        {run(false, -1, ""), std::nullopt},                 // xdg-mime missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.output);
        // The process hook reads this member when it is called, so assigning it here is enough to
        // change the next lookup's result.
        answer = c.result;
        EXPECT_EQ(ZAInternetConfig::internetConfig().helperApplicationBundleIdentifierForScheme("mailto"), c.id);
    }
}

TEST_F(DesktopCalls, MailWithCopiesAndAttachments) {
    auto& config = ZAInternetConfig::internetConfig();
    std::string file = (std::filesystem::temp_directory_path() / "za-attach-test.dravel").string();
    // The temporary stream closes at the end of this statement, so the file exists on disk before
    // the launch checks for it.
    std::ofstream(file) << "x";
    fnd::Error error;
    ASSERT_TRUE(config.launchMailTo({"a@example.com"}, {}, {}, "Subject", "Body", {file}, &error));
    ASSERT_EQ(workspace.size(), 1u);
    EXPECT_EQ(workspace[0].operation, "composeMail");
    // Options come first and the recipient last, and each value is its own argument, so spaces in
    // a subject or path need no quoting.
    EXPECT_EQ(workspace[0].arguments, (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "Subject", "--body",
                                                                "Body", "--attach", file, "a@example.com"}));
    // Copies travel in a mailto: address, encoded.
    workspace.clear();
    ASSERT_TRUE(config.launchMailTo({"a@example.com"}, {"c@example.com"}, {"b d@example.com"}, "S", "", {}, &error));
    ASSERT_EQ(workspace.size(), 1u);
    // The space in "b d" becomes %20 while the @ stays as it is. The address is the last argument.
    EXPECT_EQ(workspace[0].arguments.back(), "mailto:a@example.com?cc=c@example.com&bcc=b%20d@example.com");

    // A missing attachment or nobody to send to is an error, and nothing starts.
    workspace.clear();
    EXPECT_FALSE(config.launchMailTo({"a@example.com"}, {}, {}, "S", "", {file + ".missing"}, &error));
    EXPECT_EQ(error.code, ZAInternetConfigMissingAttachment);
    // A list holding just an empty string counts as no recipient, so it is not enough to check
    // that the list has entries.
    EXPECT_FALSE(config.launchMailTo({""}, {}, {}, "S", "", {}, &error));
    EXPECT_EQ(error.code, ZAInternetConfigNoRecipient);
    EXPECT_TRUE(workspace.empty());
    std::filesystem::remove(file);
}

// Follows the address from the registered default, through a user value that overrides it, to an
// empty user value that blocks sending.
TEST_F(DesktopCalls, FeedbackGoesToTheAddressInTheDefaults) {
    ZAController controller;
    // Constructing a controller makes it the shared one, so code that asks for the shared
    // controller sees this local object.
    EXPECT_EQ(&ZAController::sharedController(), &controller);
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // The build's address is the registered default; the user's value wins.
    const std::string built = defaults.registeredDefault(ZAController::FeedbackAddressDefaultsKey).stringValue();
    EXPECT_EQ(controller.feedbackAddress(), built);
    defaults.setString(ZAController::FeedbackAddressDefaultsKey, "someone@example.org");
    std::string address, subject;
    controller.getFeedbackAddress(address, subject);
    EXPECT_EQ(address, "someone@example.org");
    EXPECT_EQ(subject, controller.applicationName() + " " + controller.applicationVersion() + " Feedback");
    EXPECT_FALSE(controller.applicationName().empty());

    // Without a body the --body option is left out altogether, as the argument list below shows.
    ASSERT_TRUE(controller.sendFeedbackEmailWithBody(std::nullopt));
    ASSERT_EQ(workspace.size(), 1u);
    EXPECT_EQ(workspace[0].arguments,
              (std::vector<std::string>{"xdg-email", "--utf8", "--subject", subject, "someone@example.org"}));

    // With no address at all the message cannot be opened, and says so.
    workspace.clear();
    // An empty string is still a set value and hides the registered address; removing the key
    // would bring that address back.
    defaults.setString(ZAController::FeedbackAddressDefaultsKey, "");
    fnd::Error error;
    EXPECT_FALSE(controller.sendFeedbackEmailWithBody(std::string("text"), &error));
    EXPECT_EQ(error.domain, ZAInternetConfigErrorDomain);
    EXPECT_TRUE(workspace.empty());
}

// Counts alerts through the responder. The first check shows "Hello" and returns true, the second
// returns false and shows nothing, and the explicit request shows it again, which makes two
// entries in all.
TEST_F(DesktopCalls, MessageOfTheDayShownOnceAndAgainOnRequest) {
    ZAController controller;
    std::vector<std::string> shown;
    // Answers the alert as if its first button had been pressed, so no test waits for a user.
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        shown.push_back(a.messageText());
        return long(kit::AlertFirstButtonReturn);
    });
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    EXPECT_FALSE(controller.checkMessageOfTheDay());  // none set
    // With no message set, even an explicit request shows no alert.
    controller.showMessageOfTheDay(nullptr);
    EXPECT_TRUE(shown.empty());
    defaults.setString(ZAController::MessageOfTheDayDefaultsKey, "Hello");
    EXPECT_TRUE(controller.checkMessageOfTheDay());
    EXPECT_FALSE(controller.checkMessageOfTheDay());
    controller.showMessageOfTheDay(nullptr);  // shown on request even when seen
    EXPECT_EQ(shown, (std::vector<std::string>{"Hello", "Hello"}));
}
