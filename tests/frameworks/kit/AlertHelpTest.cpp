// The help button of an alert: the delegate is asked first (the
// application's delegate when the alert has none); unless it has shown the
// help, the help anchor goes to the application's help handler.

#include "KitTestEnvironment.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"

using namespace kit;

namespace {

// Notes the message text of each alert it is asked about and returns answer. False means the help
// was not shown, so the anchor handler gets its turn; true ends the search there.
struct HelpDelegate : AlertDelegate {
    bool answer = false;
    std::vector<std::string> asked;
    bool alertShowHelp(Alert& alert) override {
        asked.push_back(alert.messageText());
        return answer;
    }
};

class AlertHelp : public kittest::KitTest {
protected:
    // Both hooks outlive a test, and the closures in them refer to locals that are gone once the
    // test body returns, so they are cleared before the base class tears down.
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        Alert::setHelpAnchorHandler(nullptr);
        KitTest::TearDown();
    }
};

TEST_F(AlertHelp, DelegateFirstThenTheAnchorUnlessTheDelegateShowedTheHelp) {
    std::vector<std::string> anchors;
    Alert::setHelpAnchorHandler([&](const std::string& anchor) { anchors.push_back(anchor); });
    HelpDelegate delegate;
    Alert alert;
    alert.setMessageText("The file could not be read.");
    alert.addButtonWithTitle("OK");
    alert.setShowsHelp(true);
    alert.setHelpAnchor("templates");
    alert.setDelegate(&delegate);
    EXPECT_TRUE(alert.showsHelp());

    int answered = 0;
    // Stands in for the user: runModal calls it, and what it returns becomes the response.
    // Pressing help inside it must not answer the alert, so answered stays at 1.
    kit::testing::setAlertResponder([&](const Alert& a) {
        ++answered;
        EXPECT_TRUE(kit::testing::pressAlertHelpButton(a));  // the alert stays up after help
        return long(AlertFirstButtonReturn);
    });
    EXPECT_EQ(alert.runModal(), AlertFirstButtonReturn);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"The file could not be read."}));
    EXPECT_EQ(anchors, (std::vector<std::string>{"templates"}));

    // The same alert runs again with the same hooks: asked grows from 1 to 2 while anchors stays
    // at 1, since a true answer keeps the anchor from the handler.
    delegate.answer = true;  // the delegate showed the help itself
    alert.runModal();
    EXPECT_EQ(delegate.asked.size(), 2u);
    EXPECT_EQ(anchors.size(), 1u);
}

TEST_F(AlertHelp, WithoutADelegateTheApplicationsDelegateIsAsked) {
    // Registered with the application only as an ApplicationDelegate, yet its AlertDelegate side
    // must get the question.
    struct AppDelegate : ApplicationDelegate, HelpDelegate {};
    AppDelegate app;
    app.answer = true;
    ApplicationDelegate* before = Application::shared().delegate();
    Application::shared().setDelegate(&app);
    int handled = 0;
    Alert::setHelpAnchorHandler([&](const std::string&) { ++handled; });
    Alert alert;
    alert.setMessageText("Nothing to print.");
    alert.setShowsHelp(true);
    alert.showHelp();
    // Put back before the checks, because app is a local and the shared application lives on after
    // it.
    Application::shared().setDelegate(before);
    EXPECT_EQ(app.asked, (std::vector<std::string>{"Nothing to print."}));
    EXPECT_EQ(handled, 0);
}

TEST_F(AlertHelp, NoHelpButtonNoHelp) {
    int handled = 0;
    Alert::setHelpAnchorHandler([&](const std::string&) { ++handled; });
    Alert alert;
    alert.addButtonWithTitle("OK");
    EXPECT_FALSE(alert.showsHelp());
    // Starts as true, so the check below passes only if the responder ran and the press was
    // refused.
    bool pressed = true;
    kit::testing::setAlertResponder([&](const Alert& a) {
        pressed = kit::testing::pressAlertHelpButton(a);
        return long(AlertFirstButtonReturn);
    });
    alert.runModal();
    EXPECT_FALSE(pressed);
    EXPECT_EQ(handled, 0);
}

}  // namespace
