// The console's history with real keys: Qt key presses to the focused input
// line on the real event loop.

#include "AppleScript/javascript/ZDScriptConsole.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "ScriptBridgeTestSupport.h"
#include "kit/Application.h"
#include "kit/KeyboardTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

using namespace kit::keyboard::testing;

// Shows a real console window for the fixture's document. The context creator is in place before
// the console is asked for and is cleared only after the consoles are closed.
class ScriptConsoleKeysTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        console = ZDScriptConsole::consoleForPortfolio(portfolio, "Plan", "");
        ASSERT_NE(console, nullptr);
        console->show();
        settleQt();
    }
    void TearDown() override {
        ZDScriptConsole::closeAllConsoles();
        console.reset();
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        // Events still waiting are dropped so that they cannot reach the next test.
        kit::Application::shared().discardEventsMatchingMask(kit::EventMasks::Any);
    }
    void settleQt() {
        kit::Application::shared().processEvents();
    }
    void key(Key k) {
        // The key is fully handled before this returns, so a test can read the input line straight
        // afterwards.
        typeKey(*console->window(), k);
        settleQt();
    }
    std::shared_ptr<ZDScriptConsole> console;
};

TEST_F(ScriptConsoleKeysTest, UpAndDownWalkTheHistory) {
    console->submit("1 + 1");
    console->submit("'two'");
    kit::TextField* input = console->inputField();
    ASSERT_TRUE(console->window()->makeFirstResponder(input));
    // Being first responder is not enough here: Qt must have given the line its focus too, or the
    // keys would go elsewhere.
    ASSERT_TRUE(hasQtFocus(*console->window(), input));
    key(Key::Up);
    EXPECT_EQ(lineEditText(*input), "'two'");
    key(Key::Up);
    key(Key::Up);  // stays at the first entry
    EXPECT_EQ(lineEditText(*input), "1 + 1");
    key(Key::Down);
    EXPECT_EQ(lineEditText(*input), "'two'");
    // Going down past the newest entry leaves the history and empties the line.
    key(Key::Down);
    EXPECT_EQ(lineEditText(*input), "");
    // Return runs the recalled entry.
    key(Key::Up);
    key(Key::Return);
    // A string result is printed without its quotes.
    EXPECT_NE(console->transcript().rfind("> 'two'\ntwo\n"), std::string::npos) << console->transcript();
}

}  // namespace
