// The console's Stop while an entry runs, on the real event loop: input comes
// from Qt's loop (real time) while the entry holds the main thread.

#include <chrono>
#include <functional>

#include "AppleScript/javascript/ZDScriptConsole.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/TextArea.h"
#include "ScriptBridgeTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

using namespace kit::qtinput::testing;
using Clock = std::chrono::steady_clock;

// Counts the presses that reach it. It takes a click even in a window that is not active, so a
// count of 0 cannot come from the window being in the background.
class PressView : public kit::View {
public:
    using kit::View::View;
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void mouseDown(const kit::Event&) override { ++presses; }
    int presses = 0;
};

// The stop input has to be scheduled before the entry is submitted, because submit does not return
// until the entry ends. The delayed callbacks then run from Qt's loop while the script is still
// going.
class ScriptConsoleStopTest : public ScriptBridgeTest {
public:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        console = ZDScriptConsole::consoleForPortfolio(portfolio, "Plan", "");
        ASSERT_NE(console, nullptr);
        // The console's context knows rectangle "a" by name.
        auto consoleContext = ZDScriptingEnvironment::environmentForPortfolio(portfolio)->context();
        // Entries run in the environment's context, not in the fixture's own, so the global has to
        // be set there as well.
        consoleContext->engine().setGlobal("a", consoleContext->scriptObjectForGraphic(a));
        console->show();
        kit::Application::shared().processEvents();
    }
    void TearDown() override {
        ZDScriptConsole::closeAllConsoles();
        console.reset();
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        kit::Application::shared().discardEventsMatchingMask(kit::EventMasks::Any);
    }
    // Submits source; answers how long the run took in seconds.
    double timedSubmit(const std::string& source, bool& ok) {
        // A steady clock is not moved by changes to the system time, so the differences can be
        // relied on.
        const auto start = Clock::now();
        ok = console->submit(source);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    draw::Point stopButtonCentre() const {
        kit::Button* stop = console->stopButton();
        // Converting to a null view gives window coordinates, which is where the mouse events are
        // sent.
        return stop->convertPointToView(stop->bounds().center(), nullptr);
    }
    void clickStopLater(double seconds) {
        // The button's centre is worked out when the callback fires, not when it is scheduled.
        callAfterRealDelay(seconds, [this] {
            sendMouse(*console->window(), QtMouse::Press, QtButton::Left, stopButtonCentre(), 0);
            sendMouse(*console->window(), QtMouse::Release, QtButton::Left, stopButtonCentre(), 0);
        });
    }
    std::shared_ptr<ZDScriptConsole> console;
};

TEST_F(ScriptConsoleStopTest, StopEndsARunningEntryWhichStaysOneUndoStep) {
    struct Case {
        const char* name;
        // Schedules one way of stopping and returns at once; the input itself follows 0.2 seconds
        // later.
        std::function<void(ScriptConsoleStopTest&)> stop;
    };
    const Case cases[] = {
        {"the Stop button", [](ScriptConsoleStopTest& t) { t.clickStopLater(0.2); }},
        {"Escape",
         [](ScriptConsoleStopTest& t) {
             callAfterRealDelay(0.2, [&t] { sendKey(*t.console->window(), QtKey::Escape, true, 0, "\x1b"); });
         }},
        {"Ctrl+.",
         [](ScriptConsoleStopTest& t) {
             callAfterRealDelay(0.2, [&t] {
                 sendKey(*t.console->window(), QtKey::Character, true, QtModifier::Ctrl, ".", '.');
             });
         }},
    };
    for (const Case& c : cases) {
        a->setTextContents("A", nullptr);
        settle();
        // With the history empty, finding nothing more to undo after one step proves that the
        // entry was a single step.
        um.removeAllActions();
        // The transcript grows over the cases, so only the text added after this point is
        // compared.
        const std::size_t transcriptBefore = console->transcript().size();
        c.stop(*this);
        // Starts as true so that the false expected below must come from submit.
        bool ok = true;
        const double seconds = timedSubmit("a.text = 'running'; while (true) {}", ok);
        EXPECT_FALSE(ok) << c.name;
        // The stop comes after 0.2 seconds; the rest is room for a slow machine. Without a stop
        // the loop would never end.
        EXPECT_LT(seconds, 1.5) << c.name;
        EXPECT_EQ(console->transcript().substr(transcriptBefore),
                  "> a.text = 'running'; while (true) {}\nError: The script was stopped.\n")
            << c.name;
        // What the entry did before it was stopped is its one undo step.
        EXPECT_EQ(a->textArea()->string(), "running") << c.name;
        settle();
        EXPECT_EQ(um.undoActionName(), "Run Script") << c.name;
        um.undo();
        EXPECT_EQ(a->textArea()->string(), "A") << c.name;
        EXPECT_FALSE(um.canUndo()) << c.name;
        // The console takes the next entry.
        EXPECT_FALSE(console->isRunning());
        EXPECT_TRUE(console->inputField()->isEnabled());
        EXPECT_TRUE(console->runButton()->isEnabled());
        // Stop is disabled again once nothing runs, while the input line and the run button are
        // back in use.
        EXPECT_FALSE(console->stopButton()->isEnabled());
        // Stopping an entry must not leave the context unable to evaluate the next one.
        EXPECT_TRUE(console->submit("6 * 7")) << c.name;
        EXPECT_EQ(console->transcript().substr(console->transcript().size() - 3), "42\n") << c.name;
    }
}

TEST_F(ScriptConsoleStopTest, OtherInputIsRefusedWhileAnEntryRuns) {
    kit::Window documentWindow(draw::Rect(600, 100, 300, 200), kit::WindowStyle::Standard);
    auto* canvasView = documentWindow.contentView()->addSubview(std::make_unique<PressView>(draw::Rect(0, 0, 300, 200)));
    auto* field = documentWindow.contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect(10, 150, 200, 24), "kept"));
    documentWindow.orderFront();
    // Brings the console forward again after the document window was ordered to the front.
    console->show();
    kit::Application::shared().processEvents();
    // The count belongs to the shared application and may not be 0, so later beeps are measured
    // against it.
    const int beeps = kit::Application::shared().beepCount();
    // Fires at 0.1 seconds, well before the stop at 0.3, so this input arrives during the endless
    // loop. The captured locals are still alive because submit has not returned.
    callAfterRealDelay(0.1, [&] {
        // A click on the canvas, typing, closing the document window, and a
        // second entry in the console: all refused.
        sendMouse(documentWindow, QtMouse::Press, QtButton::Left, {50, 50}, 0);
        sendMouse(documentWindow, QtMouse::Release, QtButton::Left, {50, 50}, 0);
        typeIntoNativeWidget(*field, "x");
        requestCloseAsTheDesktop(documentWindow);
        typeIntoNativeWidget(*console->inputField(), "1");
        sendKey(*console->window(), QtKey::Return, true, 0, "\r");
        // A plain letter without a modifier is none of the ways to stop, so the entry must keep
        // running.
        sendKey(*console->window(), QtKey::Character, true, 0, "w", 'w');
    });
    clickStopLater(0.3);
    bool ok = true;
    const double seconds = timedSubmit("while (true) {}", ok);
    EXPECT_FALSE(ok);
    EXPECT_LT(seconds, 1.5);
    // Gives input that was only held back a chance to arrive, so the checks below also catch
    // events delivered late.
    kit::Application::shared().processEvents();
    EXPECT_EQ(static_cast<PressView*>(canvasView)->presses, 0);
    EXPECT_EQ(field->stringValue(), "kept");
    EXPECT_TRUE(documentWindow.isVisible());
    EXPECT_EQ(console->inputField()->stringValue(), "");
    // The typed "1" and Return started nothing: the history has only the entry that was stopped.
    EXPECT_EQ(console->history(), (std::vector<std::string>{"while (true) {}"}));
    // The keys that reached the console and were not Stop's beep.
    EXPECT_GT(kit::Application::shared().beepCount(), beeps);
    // The window is a local of this test, so it is taken off the screen before it is destroyed.
    documentWindow.orderOut();
}

TEST_F(ScriptConsoleStopTest, AnEntryThatEndsByItselfGivesTheInterfaceTurns) {
    // Qt's loop runs while the entry does (the callback comes well before
    // the end), and the entry finishes with its result.
    bool turnCame = false;
    Clock::time_point turnAt{};
    callAfterRealDelay(0.05, [&] {
        turnCame = true;
        turnAt = Clock::now();
    });
    bool ok = false;
    const auto start = Clock::now();
    // The script is busy for about 300 milliseconds and never gives way by itself.
    timedSubmit("var t0 = Date.now(); while (Date.now() - t0 < 300) {\n  t0 = t0;\n}\n'finished'", ok);
    const auto end = Clock::now();
    EXPECT_TRUE(ok);
    EXPECT_EQ(console->transcript().substr(console->transcript().size() - 9), "finished\n");
    ASSERT_TRUE(turnCame);
    // The callback is due at 50 milliseconds and the entry ends near 300, so a gap of 100 before
    // the end shows that it ran during the entry and not after it.
    EXPECT_LT(turnAt, end - std::chrono::milliseconds(100));
    EXPECT_GT(turnAt, start);
}

TEST_F(ScriptConsoleStopTest, TheCanvasHearsOfTheEntrysChangesWhileItRuns) {
    // Inside a turn of the main loop the document gathers its changes until
    // the turn ends; an entry's turns send them out, so the canvas follows.
    Clock::time_point heardAt{};
    fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        GraphicsInvalidationNotification, first.get(), [&](const fnd::Notification&) {
            // Only the first notification counts, since later ones could hide how early the canvas
            // was told.
            if (heardAt == Clock::time_point{}) heardAt = Clock::now();
        });
    Clock::time_point end{};
    bool ok = false;
    // The entry is submitted from within a turn of the main loop, which is the case where changes
    // would otherwise wait for the turn to end.
    fnd::RunLoop::main().performOnNextTurn(
        [&] {
            ok = console->submit("a.text = 'moved';\nvar t0 = Date.now(); while (Date.now() - t0 < 300) {\n  t0 = t0;\n}");
            // Taken inside the turn, right after submit returns, so a notification sent when the
            // turn ends would come later than this.
            end = Clock::now();
        },
        fnd::DefaultRunLoopMode);
    fnd::RunLoop::main().processPending(fnd::DefaultRunLoopMode);
    EXPECT_TRUE(ok);
    ASSERT_NE(heardAt, Clock::time_point{});
    // The text changes at the start and the script then spins for 300 milliseconds, so news of it
    // must come at least 100 before the end.
    EXPECT_LT(heardAt, end - std::chrono::milliseconds(100));
}

TEST_F(ScriptConsoleStopTest, AnEntryLoopingInsideFunctionsIsStoppedToo) {
    // Here the endless loop sits two calls deep, inside a callback of forEach, so the stop has to
    // end all the calls around it and not just the top level of the entry.
    clickStopLater(0.2);
    bool ok = true;
    const double seconds =
        timedSubmit("function spin() { while (true) {} } [1, 2].forEach(function () { spin(); })", ok);
    EXPECT_FALSE(ok);
    EXPECT_LT(seconds, 1.5);
    EXPECT_NE(console->transcript().rfind("Error: The script was stopped.\n"), std::string::npos);
    // The console still takes entries after being stopped inside nested calls.
    EXPECT_TRUE(console->submit("'again'"));
}

}  // namespace
