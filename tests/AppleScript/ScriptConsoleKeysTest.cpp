// The console's history with real keys: Qt key presses to the focused input
// line on the real event loop.

#include "AppleScript/javascript/ZDScriptConsole.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "ScriptBridgeTestSupport.h"
#include "kit/Application.h"
#include "kit/KeyboardTesting.h"
#include "kit/TextField.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

using namespace kit::keyboard::testing;

class ScriptConsoleKeysTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        // The creator is set through a static call and so outlasts the test object; it is in place
        // before the console is asked for, and TearDown() takes it out again.
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        console = ZDScriptConsole::consoleForPortfolio(portfolio, "Plan", "");
        // A fatal failure in SetUp() makes GoogleTest skip the test's body, so no test goes on
        // with a null console.
        ASSERT_NE(console, nullptr);
        console->show();
        settleQt();
    }
    void TearDown() override {
        ZDScriptConsole::closeAllConsoles();
        console.reset();
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        // Events still queued would otherwise be delivered during the next test.
        kit::Application::shared().discardEventsMatchingMask(kit::EventMasks::Any);
    }
    void settleQt() {
        kit::Application::shared().processEvents();
    }
    void key(Key k) {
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
    // Being first responder does not by itself show that Qt's key events arrive here, so both are
    // required before the first key.
    ASSERT_TRUE(hasQtFocus(*console->window(), input));
    key(Key::Up);
    EXPECT_EQ(lineEditText(*input), "'two'");
    key(Key::Up);
    // The history holds "1 + 1" and "'two'". The first Up shows the newer, the second the older,
    // and this third has nowhere further to go.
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
    EXPECT_NE(console->transcript().rfind("> 'two'\ntwo\n"), std::string::npos) << console->transcript();
}

}  // namespace

namespace {

// Stands for a document's canvas: it takes the Edit menu's commands.
class EditTarget : public kit::View {
public:
    using kit::View::View;
    bool acceptsFirstResponder() const override { return true; }
    const kit::ActionTable& actionTable() const override {
        // Built on the first call and shared by every instance. The handlers therefore find their
        // view through the responder they are given and not through the captured this, which
        // serves only to fetch the base class's table.
        static const kit::ActionTable table = [this] {
            kit::ActionTable t = kit::ActionTable::of<EditTarget>(kit::View::actionTable(), {});
            for (const char* s : {"selectAll:", "copy:", "cut:", "paste:", "delete:"})
                t.add(kit::Selector(s), [s](kit::Responder& r, kit::Object*) {
                    static_cast<EditTarget&>(r).received.push_back(s);
                });
            return t;
        }();
        return table;
    }
    // Names of the commands that got through to this view, in order of arrival; the test wants it
    // empty.
    std::vector<std::string> received;
};

// The Edit menu's commands with the console key: each stays in the input
// line, whether or not the line holds Qt's focus (a click can take it away),
// and none reaches the document window behind.
TEST_F(ScriptConsoleKeysTest, EditingKeysStayInTheInputLine) {
    auto edit = std::make_shared<kit::Menu>("Edit");
    edit->addItem("Select All", kit::Selector("selectAll:"), "a");
    edit->addItem("Copy", kit::Selector("copy:"), "c");
    edit->addItem("Cut", kit::Selector("cut:"), "x");
    edit->addItem("Paste", kit::Selector("paste:"), "v");
    auto bar = std::make_shared<kit::Menu>("Main");
    bar->addItem("Edit", kit::Selector())->setSubmenu(edit);
    kit::Menu* before = kit::Application::shared().mainMenu();
    // An owning pointer taken before the swap, so the earlier menu stays alive and can be put back
    // at the end. It is null if there was none.
    std::shared_ptr<kit::Menu> kept = before ? before->shared_from_this() : nullptr;
    kit::Application::shared().setMainMenu(bar);

    kit::Window documentWindow(draw::Rect(0, 0, 300, 200), kit::WindowStyle::Standard);
    // The window owns the view; canvas is a plain pointer, valid as long as documentWindow is.
    auto* canvas = documentWindow.contentView()->addSubview(std::make_unique<EditTarget>(draw::Rect(0, 0, 300, 200)));
    documentWindow.makeKeyAndOrderFront(nullptr);
    documentWindow.makeFirstResponder(canvas);
    console->show();
    settleQt();
    // The document window was key a moment ago. Had the console not taken over, the command keys
    // would be tested against the wrong window.
    ASSERT_EQ(kit::Application::shared().keyWindow(), console->window());
    kit::TextField* input = console->inputField();
    ASSERT_TRUE(console->window()->makeFirstResponder(input));

    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "the line has Qt's focus" : "the line lost Qt's focus");
        input->setStringValue("");
        if (focused) giveQtFocus(*input);
        else giveQtFocus(*console->runButton());
        settleQt();
        for (char letter : {'a', 'c', 'x', 'v'}) {
            typeCommandKey(*console->window(), letter);
            settleQt();
        }
        EXPECT_TRUE(canvas->received.empty()) << ::testing::PrintToString(canvas->received);
        // Keeps commands that strayed in the first round from being reported again in the second.
        canvas->received.clear();
    }

    // With text in the line, Select All then typing replaces all of it.
    input->setStringValue("");
    giveQtFocus(*console->runButton());
    settleQt();
    typeText(*console->window(), "12");
    typeCommandKey(*console->window(), 'a');
    settleQt();
    // If Select All had missed the line, the 7 would be added to the text instead of replacing
    // "12".
    typeText(*console->window(), "7");
    settleQt();
    EXPECT_EQ(lineEditText(*input), "7");
    // Cut and Paste move the line's text, and only it.
    typeCommandKey(*console->window(), 'a');
    typeCommandKey(*console->window(), 'x');
    settleQt();
    EXPECT_EQ(lineEditText(*input), "");
    // The line is empty after the cut, so the 7 can only come back from what Cut put away.
    typeCommandKey(*console->window(), 'v');
    settleQt();
    EXPECT_EQ(lineEditText(*input), "7");
    EXPECT_TRUE(canvas->received.empty()) << ::testing::PrintToString(canvas->received);

    console->close();
    documentWindow.orderOut(nullptr);
    // The main menu belongs to the application and not to this test, so the earlier one goes back.
    kit::Application::shared().setMainMenu(kept);
}

}  // namespace
