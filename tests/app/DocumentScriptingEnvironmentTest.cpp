// The document's JavaScript environment is its portfolio's: scripts run in it
// act on that document, and every caller gets the same one.

#include <gtest/gtest.h>

#include "AppleScript/javascript/ZDScriptConsole.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"

namespace {

// Whether a document gets an environment depends on one static context creator, so each test picks
// its state itself and the fixture turns scripting off afterwards.
class DocumentScriptingEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { kit::Application::shared(); }
    // The creator outlives a test. Left set, it would leave automation on for whichever test runs
    // next in the process.
    void TearDown() override { ZDScriptingEnvironment::setScriptingContextCreator(nullptr); }
    static void enableScripting() {
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
    }
};

TEST_F(DocumentScriptingEnvironmentTest, NoneWhileAutomationIsOff) {
    ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    EXPECT_EQ(doc->scriptingEnvironment(), nullptr);
}

TEST_F(DocumentScriptingEnvironmentTest, EachDocumentHasThePortfoliosOneEnvironmentAndScriptsActOnIt) {
    enableScripting();
    auto a = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    auto b = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    auto envA = a->scriptingEnvironment();
    ASSERT_NE(envA, nullptr);
    // Asking again, or going through the portfolio, must give the same object. A second
    // environment would lose the variables that earlier scripts defined.
    EXPECT_EQ(a->scriptingEnvironment(), envA);
    EXPECT_EQ(ZDScriptingEnvironment::environmentForPortfolio(a->portfolio()), envA);
    auto envB = b->scriptingEnvironment();
    ASSERT_NE(envB, nullptr);
    EXPECT_NE(envB, envA);

    // Variables live on in the document's environment, not in the other's.
    EXPECT_FALSE(envA->runScript("var kept = 3; document.canvases[0].name = 'Scripted'").has_value());
    // canvases[0] in the script is the portfolio's front model, so the new name is read there in
    // C++. Document b must not show it.
    EXPECT_EQ(a->portfolio()->models().front()->sheetTitle(), "Scripted");
    EXPECT_NE(b->portfolio()->models().front()->sheetTitle(), "Scripted");
    EXPECT_FALSE(a->scriptingEnvironment()->runScript("kept").has_value());
    // runScript gives an empty optional on success and a value on failure. The name is unknown in
    // b's environment, so here a value is expected.
    EXPECT_TRUE(envB->runScript("kept").has_value());
}

TEST_F(DocumentScriptingEnvironmentTest, TheEnvironmentsGoWithTheirDocumentsOnceTheApplicationEnds) {
    enableScripting();
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    // Held weakly, so that the test itself doesn't keep the environment alive and expired() tells
    // whether anyone else does.
    std::weak_ptr<ZDScriptingEnvironment> env = doc->scriptingEnvironment();
    ASSERT_FALSE(env.expired());
    fnd::NotificationCenter::defaultCenter().post(kit::ApplicationWillTerminateNotification, &kit::Application::shared());
    doc.reset();
    EXPECT_TRUE(env.expired()) << "nothing keeps the engine for the exit handlers";
}

// The program never destroys its open documents: the console a document
// keeps must let go of the document's engine when the application ends.
TEST_F(DocumentScriptingEnvironmentTest, AnOpenDocumentsConsoleLetsGoOfItsEngineOnceTheApplicationEnds) {
    enableScripting();
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    auto& documents = kit::DocumentController::shared();
    documents.addDocument(doc);
    std::weak_ptr<ZDScriptConsole> console = ZDScriptConsole::consoleForDocument(*doc);
    ASSERT_FALSE(console.expired());
    std::weak_ptr<ZDScriptingEnvironment> env = doc->scriptingEnvironment();
    ASSERT_FALSE(env.expired());
    fnd::NotificationCenter::defaultCenter().post(kit::ApplicationWillTerminateNotification, &kit::Application::shared());
    // Both this test and the controller still hold the document here, so the release can only come
    // from the notification, not from the document's destruction.
    EXPECT_TRUE(console.expired());
    EXPECT_TRUE(env.expired()) << "the open document still keeps an engine at exit";
    // The shared controller lasts beyond this test and would otherwise go on holding the document.
    documents.removeDocument(doc.get());
}

}  // namespace
