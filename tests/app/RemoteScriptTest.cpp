// Scripts that arrive by zorvdravel: URL: after the user approved them they
// run on the front document, and their failures are shown, not dropped.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvJS/ZJSURLDownloader.h"
#include "app/DravelAppDelegate.h"
#include "app/DravelAppDelegateScripting.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/TestHooks.h"

namespace {

// Sets up a document controller and delegate as the running application has them, and answers the
// alerts. Each URL that carries a script first asks for approval; a failure then brings a second
// alert, so the number and text of the alerts tell what happened.
class RemoteScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        auto controller = std::make_unique<ZDDocumentController>();
        // The plain pointer is taken before ownership moves to the shared slot. It is valid until
        // TearDown empties that slot.
        documents = controller.get();
        kit::DocumentController::setShared(std::move(controller));
        delegate = std::make_unique<DravelAppDelegate>(defaults, nullptr, (home.root() / "t").string(),
                                                       (home.root() / "s").string(), "");
        // Connects script URLs to the scripting code through static hooks, which TearDown has to
        // clear again.
        DravelAppDelegateScripting::install();
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            alerts.push_back(alert.messageText() + " | " + alert.informativeText());
            // The alert is already in the list when it is counted, so size 1 means the first one,
            // the approval. Later alerts get the first button whatever approval holds.
            return alerts.size() == 1 ? approval : kit::AlertFirstButtonReturn;
        });
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        DravelAppDelegate::setRemoteScriptRunner(nullptr);
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        ZDScriptingContext::setRunObserver(nullptr);
        DravelWindowController::setScriptCommandRunning(false);
        // The document is closed while the delegate and the shared document controller still
        // exist; the controller goes last.
        if (doc) doc->close();
        doc.reset();
        delegate.reset();
        kit::DocumentController::setShared(nullptr);
    }
    // The front document, with its window shown.
    ZDDravelDocument& openFrontDocument() {
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        // The document has to be known to the controller to be found as the topmost one, and its
        // window is shown for the same reason.
        documents->addDocument(doc);
        doc->makeWindowControllers();
        doc->showWindows();
        kit::Application::shared().processEvents();
        return *doc;
    }
    // The script must come percent-encoded: "var%20x" stands for "var x". The path prefix is taken
    // from the downloader, so the test follows it if it changes.
    static std::string scriptURL(const std::string& encodedScript) {
        return std::string("zorvdravel:") + ZJSURLDownloader::urlRunPathPrefix() + "?script=" + encodedScript;
    }
    // Needs an open document; doc is null until openFrontDocument has run.
    std::string firstCanvasTitle() const { return doc->portfolio()->models().front()->sheetTitle(); }

    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    ZDDocumentController* documents = nullptr;
    std::unique_ptr<DravelAppDelegate> delegate;
    std::shared_ptr<ZDDravelDocument> doc;
    std::vector<std::string> alerts;
    long approval = kit::AlertFirstButtonReturn;
};

TEST_F(RemoteScriptTest, AnApprovedScriptRunsOnTheFrontDocument) {
    openFrontDocument();
    ASSERT_EQ(documents->topmostDocument(), doc.get());
    EXPECT_TRUE(DravelAppDelegate::openURL(scriptURL("document.canvases%5B0%5D.name%20%3D%20%22From%20a%20link%22"),
                                           "org.example.browser", nullptr));
    EXPECT_EQ(firstCanvasTitle(), "From a link");
    // The list is not cleared, so the approval of the next URL counts as a later alert and is
    // answered with the first button.
    ASSERT_EQ(alerts.size(), 1u);  // the approval, nothing else
    // It ran in a context of its own: the document's context did not see its variables.
    EXPECT_TRUE(DravelAppDelegate::openURL(scriptURL("var fromOutside%20%3D%201"), "", nullptr));
    auto env = ZDScriptingEnvironment::environmentForPortfolio(doc->portfolio());
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->runScript("fromOutside").has_value());
}

TEST_F(RemoteScriptTest, ADeclinedScriptDoesNotRun) {
    openFrontDocument();
    const std::string before = firstCanvasTitle();
    approval = kit::AlertSecondButtonReturn;
    // True although the user said no: the URL was recognised and dealt with.
    EXPECT_TRUE(DravelAppDelegate::openURL(scriptURL("document.canvases%5B0%5D.name%20%3D%20%22x%22"), "", nullptr));
    EXPECT_EQ(firstCanvasTitle(), before);
    // Declining is no failure, so no second alert follows the question.
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(RemoteScriptTest, FailuresAreShownWithTheScriptsMessage) {
    // The scripts read "var x = ;", a throw of "no canvas", and "document.canvases". They fail at
    // parsing, by their own error and by a missing name.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"var%20x%20%3D%20%3B", "SyntaxError"},
        {"throw%20new%20Error(%22no%20canvas%22)", "no canvas"},
        {"document.canvases", "ReferenceError"},  // no front document: no document
    };
    for (const auto& c : cases) {
        // Makes the next alert the first again, so each case starts with its own approval.
        alerts.clear();
        EXPECT_TRUE(DravelAppDelegate::openURL(scriptURL(c.script), "", nullptr)) << c.script;
        ASSERT_EQ(alerts.size(), 2u) << c.script;
        // rfind with position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(alerts[1].rfind("The script from outside ZorvDravel failed. | ", 0), 0u) << alerts[1];
        EXPECT_NE(alerts[1].find(c.message), std::string::npos) << alerts[1];
    }
}

TEST_F(RemoteScriptTest, TheFrontDocumentsEnvironmentIsTheOriginalOne) {
    EXPECT_EQ(DravelAppDelegateScripting::defaultScriptingEnvironmentForRemoteScript(), nullptr);
    openFrontDocument();
    auto original = DravelAppDelegateScripting::defaultScriptingEnvironmentForRemoteScript();
    ASSERT_NE(original, nullptr);
    // The lookup must give the document's existing environment, not a second one for the same
    // portfolio.
    EXPECT_EQ(original, ZDScriptingEnvironment::environmentIfConfigured(doc->portfolio().get()));
    auto temporary = DravelAppDelegateScripting::temporaryEnvironmentForExternalScript(original);
    // The temporary environment remembers where it came from and works on the same portfolio, yet
    // has a context of its own; that is how a script can change the document without leaving
    // variables behind.
    EXPECT_EQ(temporary->originalEnvironment(), original);
    EXPECT_EQ(temporary->context()->portfolio(), doc->portfolio());
    // An environment of no open document gives a script without a document.
    auto stray = ZDScriptingEnvironment::makeScriptingEnvironmentForPortfolio(nullptr);
    EXPECT_FALSE(DravelAppDelegateScripting::temporaryEnvironmentForExternalScript(stray)->context()->hasDocument());
    // With automation off there is no original environment.
    ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
    // The document is still open, so null here comes from the missing context creator and not from
    // a missing front document.
    EXPECT_EQ(DravelAppDelegateScripting::defaultScriptingEnvironmentForRemoteScript(), nullptr);
    EXPECT_FALSE(DravelAppDelegateScripting::menuControllerDocumentationContext()->hasDocument());
}

}  // namespace
