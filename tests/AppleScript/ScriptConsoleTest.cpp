// The console: entries, results, errors, history, one undo step per entry.

#include "AppleScript/javascript/ZDScriptConsole.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/TextArea.h"
#include "ScriptBridgeTestSupport.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {

// Drives the console through its own methods, without key presses: submit() runs an entry in the
// document's scripting context, appends the entry and its result or error to the transcript, and
// tells by its return value whether it ran without error. The tests compare that transcript, walk
// the history and undo entries on the document's undo manager. The later ones resize the console's
// window and check where its views end up. Consoles are shared per document and registered
// globally, so the fixture closes them all after each test.
class ScriptConsoleTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        console = ZDScriptConsole::consoleForPortfolio(portfolio, "Plan", "");
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override {
        ZDScriptConsole::closeAllConsoles();
        console.reset();
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
    }
    std::shared_ptr<ZDScriptConsole> console;
};

TEST_F(ScriptConsoleTest, EntriesShowTheirResultsAndErrors) {
    // Asking again for the same document must return the console already there, not a second one.
    EXPECT_EQ(ZDScriptConsole::consoleForPortfolio(portfolio, "Plan", ""), console);
    EXPECT_TRUE(console->submit("document.canvases.length"));
    // The variable s stays defined for later entries; the next one uses it.
    EXPECT_TRUE(console->submit("var s = document.canvases[0].makeShape({text: 'Hi'}); [s.text, s.size]"));
    EXPECT_FALSE(console->submit("s.origin = 'top'"));
    EXPECT_FALSE(console->submit("nothing()"));
    // Text inside a list is shown in quotes. An error raised by the bridge carries its number, as
    // in "Error 6", while one from JavaScript itself carries its name instead.
    EXPECT_EQ(console->transcript(),
              "> document.canvases.length\n2\n"
              "> var s = document.canvases[0].makeShape({text: 'Hi'}); [s.text, s.size]\n[\"Hi\", [100, 50]]\n"
              "> s.origin = 'top'\nError 6: Attempted to set origin to a value of type text (must be point) (line 1)\n"
              "> nothing()\nError: ReferenceError: nothing is not defined (line 1)\n");
}

TEST_F(ScriptConsoleTest, EachEntryIsOneUndoStep) {
    // Each entry comes in an event of its own.
    console->submit("var c = document.canvases[0]; var x = c.makeShape({}); var y = c.makeShape({}); x.connect(y)");
    // Ends the first entry's undo step; the second entry then gets its own.
    settle();
    console->submit("x.text = 'changed'");
    // Two graphics to begin with, two new shapes and the line between them make 5.
    ASSERT_EQ(first->graphics().size(), 5u);
    settle();
    EXPECT_EQ(um.undoActionName(), "Run Script");
    um.undo();
    // The first undo takes back only the text, so all 5 graphics remain; the second removes what
    // the first entry made.
    EXPECT_EQ(first->graphics().size(), 5u);
    um.undo();
    EXPECT_EQ(first->graphics().size(), 2u);
    // Edit > Undo in the console window reaches the document's undo manager.
    EXPECT_EQ(console->window()->undoManager(), &um);
}

TEST_F(ScriptConsoleTest, TheHistoryRecallsEntries) {
    console->submit("1");
    console->submit("2");
    console->submit("2");
    // An entry equal to the one just before it is not stored again.
    EXPECT_EQ(console->history(), (std::vector<std::string>{"1", "2"}));
    console->previousHistoryEntry();
    EXPECT_EQ(console->inputField()->stringValue(), "2");
    console->previousHistoryEntry();
    // One step more than there are entries: the walk stops at "1" and does not wrap round.
    console->previousHistoryEntry();
    EXPECT_EQ(console->inputField()->stringValue(), "1");
    console->nextHistoryEntry();
    // The first step forward shows "2", and this one passes the newest entry and empties the line.
    console->nextHistoryEntry();
    EXPECT_EQ(console->inputField()->stringValue(), "");
}

TEST_F(ScriptConsoleTest, AClosedDocumentsConsoleRunsNothing) {
    // The console is still held by the fixture, so the document can count as closed only if the
    // console does not keep it alive. The context is let go as well, so that it cannot do so
    // either.
    portfolio.reset();
    context.reset();
    EXPECT_FALSE(console->submit("1"));
    EXPECT_NE(console->transcript().find("The document is closed."), std::string::npos);
}

TEST_F(ScriptConsoleTest, TheDocumentWindowStaysMainWhileTheConsoleIsKey) {
    // The menus act on the main window's document; the console must not take that place.
    kit::Window documentWindow(draw::Rect(0, 0, 300, 200), kit::WindowStyle::Standard);
    documentWindow.makeKeyAndOrderFront(nullptr);
    // The starting point has to be certain, or the same check after show() would say nothing about
    // the console.
    ASSERT_EQ(kit::Application::shared().mainWindow(), &documentWindow);
    console->show();
    EXPECT_EQ(kit::Application::shared().keyWindow(), console->window());
    EXPECT_EQ(kit::Application::shared().mainWindow(), &documentWindow);
    EXPECT_FALSE(console->window()->canBecomeMainWindow());
    console->close();
    documentWindow.orderOut(nullptr);
    // With the document window gone too, no window may be left as main; the console must not have
    // stepped in.
    EXPECT_EQ(kit::Application::shared().mainWindow(), nullptr);
}

}  // namespace

#include "kit/Button.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/TextView.h"

namespace {

// Resizing the console keeps its layout: the transcript and its text fill the
// window above the input row, the input widens up to Run and Stop, which stay
// at the right edge, and a click in the input lands in it.
TEST_F(ScriptConsoleTest, TheLayoutFollowsTheWindowsSize) {
    kit::View* content = console->window()->contentView();
    kit::Button *run = nullptr, *stop = nullptr;
    kit::ScrollView* scroll = nullptr;
    for (const auto& v : content->subviews()) {
        // Any button not titled "Run" is taken for Stop, so a third button in the window would
        // upset this search.
        if (auto* b = dynamic_cast<kit::Button*>(v.get())) (b->title() == "Run" ? run : stop) = b;
        if (auto* s = dynamic_cast<kit::ScrollView*>(v.get())) scroll = s;
    }
    ASSERT_TRUE(run && stop && scroll);
    kit::TextField* input = console->inputField();
    auto* text = dynamic_cast<kit::TextView*>(scroll->documentView());
    ASSERT_NE(text, nullptr);
    struct Case {
        // The sizes go up and down in both directions on one window, so an error left by one
        // resize would show in the next.
        double width, height;
    } cases[] = {{800, 700}, {560, 380}, {1000, 300}, {400, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + " x " + std::to_string(int(c.height)));
        console->window()->setContentSize({c.width, c.height});
        const draw::Size size = content->bounds().size;
        ASSERT_EQ(size, (draw::Size{c.width, c.height}));
        // The margin is 12 on each side: at a width of 800, Stop ends at 788 and the transcript is
        // 776 wide.
        EXPECT_DOUBLE_EQ(stop->frame().maxX(), size.width - 12);
        EXPECT_LT(run->frame().maxX(), stop->frame().minX());
        EXPECT_LT(input->frame().maxX(), run->frame().minX());
        // Together with the line before, this keeps the gap between the input and Run above 0 and
        // below 20, so the input really widens with the window.
        EXPECT_GT(input->frame().maxX(), run->frame().minX() - 20);
        EXPECT_DOUBLE_EQ(input->frame().minX(), 12);
        EXPECT_DOUBLE_EQ(scroll->frame().size.width, size.width - 24);
        // Coordinates grow upward here: the transcript's upper edge lies 12 below the window's
        // top, and its lower edge clears the input row.
        EXPECT_DOUBLE_EQ(scroll->frame().maxY(), size.height - 12);
        EXPECT_GT(scroll->frame().minY(), input->frame().maxY());
        EXPECT_DOUBLE_EQ(text->frame().size.width, scroll->contentView()->bounds().size.width);
        // Short output must still fill the visible height; longer output may exceed it.
        EXPECT_GE(text->frame().size.height, scroll->contentView()->bounds().size.height);
        const draw::Rect f = input->frame();
        // Tests the middle of the input, where an overlapping sibling would take the click
        // instead.
        EXPECT_EQ(content->hitTest({f.midX(), f.midY()}), input);
    }
}

// Output past the transcript's height scrolls it: the newest lines are the
// ones in sight, after an entry and after a resize alike.
TEST_F(ScriptConsoleTest, TheTranscriptKeepsTheNewestOutputInSight) {
    kit::ScrollView* scroll = nullptr;
    for (const auto& v : console->window()->contentView()->subviews())
        if (auto* s = dynamic_cast<kit::ScrollView*>(v.get())) scroll = s;
    ASSERT_NE(scroll, nullptr);
    auto* text = dynamic_cast<kit::TextView*>(scroll->documentView());
    ASSERT_NE(text, nullptr);
    // The caret stands for the newest line, which works only while it sits at the end of the text.
    // Half a point of tolerance at the lower edge allows for rounding.
    auto newestInSight = [&] {
        const draw::Rect shown = scroll->documentVisibleRect();
        const draw::Rect caret = text->caretRectInView();
        return shown.minY() <= caret.minY() && caret.maxY() <= shown.maxY() + 0.5;
    };
    // Each entry adds two lines, the echoed script and its result, so 40 entries write 80.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(console->submit("'line " + std::to_string(i) + "'"));
    // If everything fitted, the newest line would be in sight without any scrolling.
    ASSERT_GT(text->frame().size.height, scroll->contentView()->bounds().size.height) << "the output overflows";
    // Confirms that the caret is at the end, which newestInSight() depends on.
    EXPECT_EQ(text->selectedRange().location, text->string().size());
    EXPECT_TRUE(newestInSight()) << "after the entries";
    console->window()->setContentSize({800, 500});
    EXPECT_TRUE(newestInSight()) << "after a resize";
    // A lower window shows fewer lines, so the text has to scroll further to keep its end visible.
    console->window()->setContentSize({560, 300});
    EXPECT_TRUE(newestInSight()) << "after a smaller size";
}

}  // namespace
