// Graphic actions run from the document window: scripts with the clicked
// graphic, plug-in actions of graphics and of the toolbar, and script
// failures shown on the window.

#include <algorithm>
#include <chrono>

#include "AppleScript/javascript/ZDApplication.h"
#include "AppleScript/javascript/ZDAutomationMenu.h"
#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "AppleScript/javascript/ZDScriptApproval.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "ControlTestSupport.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Link.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/Application.h"

using namespace controltest;

namespace {

// The fixture puts recorders in place of the approval prompt and the alerts, so scripts run
// without anyone to answer. Both recorders capture the fixture itself and must be taken out again
// before it is destroyed, which TearDown does first.
class ScriptActionsTest : public ControlTest {
protected:
    // The context creator is what gives a window its scripting environment. With it set to null,
    // scriptingEnvironment() gives null, as the toolbar test checks.
    void SetUp() override {
        ControlTest::SetUp();
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        // Script actions are on, and the document's scripts are approved
        // unless a test answers otherwise.
        ZDScriptApproval::setAllowsScriptActions(true);
        // The handler reads answer when it is called, not when it is installed, so a test can
        // change the answer between two runs. Each prompt is recorded with the script's source,
        // which lets a test count how often it was asked.
        ZDScriptApproval::setPromptHandler([this](const std::string& script, const std::string&) {
            prompts.push_back(script);
            return answer;
        });
        // The title and the details are joined with " | ", so a script failure is recorded as
        // "Script Error | " followed by its message. The reply is the first button, which ends the
        // alert without a user.
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back(a.messageText() + " | " + a.informativeText());
            return kit::AlertFirstButtonReturn;
        });
    }
    // The recorders go first, then the state shared between tests: approvals of the session, the
    // clicked graphic, the context creator and the plug-ins. Without resetSession() a script
    // allowed once here would not ask in a later test. A test may have reset graph itself, hence
    // the null check.
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        ZDScriptApproval::setAllowsScriptActions(false);
        ZDScriptApproval::setPromptHandler(nullptr);
        ZDScriptApproval::resetSession();
        ZDApplication::shared().setClickedGraphic(nullptr);
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        ZDJavaScriptPlugIns::shared().removeAllPlugIns();
        if (graph) graph->close();
        graph.reset();
        ControlTest::TearDown();
    }
    // The raw pointer is taken before the controller is moved into the document, which owns it
    // from then on. It is valid as long as the document keeps that controller. Calling this again
    // replaces graph and lets go of the earlier document.
    DravelWindowController* openGraph() {
        graph = std::make_shared<GraphDocument>();
        // canvas() takes the front of the model list without a check, so there must be at least
        // one canvas.
        if (graph->portfolio()->models().empty()) graph->portfolio()->addModelAtIndex(0, nullptr);
        auto wc = DravelWindowController::makeFromStoryboard();
        auto* raw = DravelWindowController::fromWindowController(wc.get());
        graph->addWindowController(std::move(wc));
        return raw;
    }
    // Needs openGraph() first. It gives the first canvas, whichever canvas the window shows.
    ZDModel* canvas() const { return graph->portfolio()->models().front().get(); }
    // The box is on the canvas before it gets its link, and the null second argument is the undo
    // manager's place in the calls of this fixture's helpers. The canvas keeps the box too, so a
    // caller may drop the returned pointer.
    std::shared_ptr<Graphic> boxWithLink(std::shared_ptr<Link> link, const std::string& text = "box") {
        auto g = addBox(canvas(), 10, 10, text);
        g->setLink(std::move(link), nullptr);
        return g;
    }
    // Script failures reach the window's alert on a later turn of the run loop, not during the
    // call. Three passes let work queued by one pass run in the next. Nothing here waits for time
    // to go by, so a delay has to be run with runUntil instead.
    void turns() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending(fnd::DefaultRunLoopMode);
    }

    std::shared_ptr<GraphDocument> graph;
    std::vector<std::string> alerts;
    std::vector<std::string> prompts;
    // Tests that do not set this get their scripts run after one prompt.
    ZDScriptApproval::Answer answer = ZDScriptApproval::Answer::RunOnce;
};

// Traces the prompt count. Cancel gives 1 and leaves the text at "box". A cancelled answer is not
// kept, so the second click asks again and gives 2. The third click runs on the approval just
// given and stays at 2, and the changed source brings it to 3.
TEST_F(ScriptActionsTest, ADocumentsScriptActionAsksFirstAndCancelRunsNothing) {
    DravelWindowController* wc = openGraph();
    auto g = boxWithLink(Link::linkWithScriptSource("app.clickedGraphic.text = 'ran'"));
    answer = ZDScriptApproval::Answer::Cancel;
    wc->performLinkOfGraphic(g.get());
    EXPECT_EQ(g->textArea()->string(), "box");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "app.clickedGraphic.text = 'ran'");
    // Run Once holds for the session: the same script does not ask again.
    answer = ZDScriptApproval::Answer::RunOnce;
    wc->performLinkOfGraphic(g.get());
    EXPECT_EQ(g->textArea()->string(), "ran");
    wc->performLinkOfGraphic(g.get());
    EXPECT_EQ(prompts.size(), 2u);
    // An edited script asks again.
    g->setLink(Link::linkWithScriptSource("app.clickedGraphic.text = 'edited'"), nullptr);
    wc->performLinkOfGraphic(g.get());
    EXPECT_EQ(prompts.size(), 3u);
    EXPECT_EQ(g->textArea()->string(), "edited");
}

TEST_F(ScriptActionsTest, WithoutAnAnswerTheAlertsDefaultIsCancel) {
    // Without a handler the question goes through a real kit::Alert, which the responder below
    // then receives.
    ZDScriptApproval::setPromptHandler(nullptr);
    // Filled by the responder, so the check at the end also shows that an alert was put up at all.
    std::vector<std::string> buttons;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        buttons = a.buttonTitles();
        return kit::AlertFirstButtonReturn;  // what Return presses
    });
    DravelWindowController* wc = openGraph();
    auto g = boxWithLink(Link::linkWithScriptSource("app.clickedGraphic.text = 'ran'"));
    wc->performLinkOfGraphic(g.get());
    EXPECT_EQ(g->textArea()->string(), "box");
    EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "Run Once", "Always for This Document"}));
}

// The expected text carries two results. "true" means that the clicked graphic's canvas and the
// document's first canvas are the same script object under ===, and 2 counts the boxes on it, the
// clicked one and other.
TEST_F(ScriptActionsTest, AGraphicsScriptRunsWithTheClickedGraphicSetAndClearedAfter) {
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc, nullptr);
    auto other = addBox(canvas(), 200, 10, "other");
    auto g = boxWithLink(Link::linkWithScriptSource(
        "var c = app.clickedGraphic;"
        "c.text = 'clicked ' + (c.canvas === document.canvases[0]) + ' ' + document.canvases[0].graphics.length;"));
    wc->performLinkOfGraphic(g.get());
    EXPECT_EQ(g->textArea()->string(), "clicked true 2");
    EXPECT_EQ(other->textArea()->string(), "other");
    // Checked before turns(), so the clicked graphic must be cleared by the time the call returns,
    // not on some later pass.
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);
    turns();
    EXPECT_TRUE(alerts.empty());
    // A graphic without an action does nothing.
    wc->performLinkOfGraphic(other.get());
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);
}

// Covers a script that cannot be parsed, one that throws by itself, a refused value and an unknown
// property. Each has to end in exactly one alert.
TEST_F(ScriptActionsTest, ScriptFailuresShowOnTheWindowAndTheGraphicIsStillCleared) {
    DravelWindowController* wc = openGraph();
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"app.clickedGraphic.text = ;", "SyntaxError"},
        {"\nthrow new Error('the action failed')", "the action failed (line 2)"},
        {"app.clickedGraphic.size = [-1, 5]", "cannot be negative"},
        {"app.clickedGraphic.width = 5", "has no property \"width\""},
    };
    for (const auto& c : cases) {
        // The fixture's list goes on growing through the test, so it is emptied for the count of
        // one below to hold in each round.
        alerts.clear();
        auto g = boxWithLink(Link::linkWithScriptSource(c.script));
        wc->performLinkOfGraphic(g.get());
        EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);
        turns();
        ASSERT_EQ(alerts.size(), 1u) << c.script;
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // text begins with this prefix.
        EXPECT_EQ(alerts[0].rfind("Script Error | ", 0), 0u) << alerts[0];
        EXPECT_NE(alerts[0].find(c.message), std::string::npos) << alerts[0];
        // The alert has been answered by now, so no sheet may be left that would block the window
        // for the next case.
        EXPECT_EQ(wc->window()->attachedSheet(), nullptr);
    }
}

// The script never ends by itself, and performLinkOfGraphic does not return while it runs. Only
// the time limit can bring the test past that call.
TEST_F(ScriptActionsTest, AScriptActionRunningTooLongIsStoppedAndReported) {
    DravelWindowController* wc = openGraph();
    // Read from the shared defaults, so it has to be removed again below. That happens before the
    // first ASSERT, which could leave the test early and keep the short limit for later tests.
    fnd::UserDefaults::standardUserDefaults().setDouble("ZDScriptActionTimeLimit", 0.3);
    auto g = boxWithLink(Link::linkWithScriptSource("while (true) {}"));
    const auto start = std::chrono::steady_clock::now();
    wc->performLinkOfGraphic(g.get());
    // The bound is far above the limit of 0.3, so a slow machine passes while a limit that was not
    // read still shows.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("ZDScriptActionTimeLimit");
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);
    turns();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Script Error | ", 0), 0u) << alerts[0];
}

// The window has another graphic selected throughout. The plug-in's selection must hold the
// clicked graphic in its place, with the canvas the graphic is on.
TEST_F(ScriptActionsTest, APlugInActionOfAGraphicActsOnTheClickedGraphicOnly) {
    DravelWindowController* wc = openGraph();
    ZDJavaScriptPlugIns::shared().registerPlugIn(
        "com.example.tools",
        {{"mark", "selection.graphics.forEach(function (g) { g.text = 'marked on ' + selection.canvas.name; });", ""},
         {"fail", "selection.graphics[0].nothing.here = 1;", ""}});
    // Scripts read this title as the canvas's name, which is where "Board" in the expected text
    // comes from.
    canvas()->setSheetTitle("Board", nullptr);
    auto selected = addBox(canvas(), 300, 10, "selected");
    wc->viewModel()->currentSelection()->selectGraphic(selected);
    auto g = boxWithLink(Link::linkWithJavascriptPlugin("com.example.tools", "mark"));
    wc->performLinkOfGraphic(g.get());
    EXPECT_EQ(g->textArea()->string(), "marked on Board");
    EXPECT_EQ(selected->textArea()->string(), "selected");  // the window's selection is not used
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);

    // Without a clicked graphic nothing runs.
    wc->invokeJavascriptAction("mark", "com.example.tools");
    EXPECT_EQ(selected->textArea()->string(), "selected");

    // A failing or missing action is reported on standard output, not on the window.
    testing::internal::CaptureStdout();
    // The temporary pointer lives to the end of the whole statement, so the graphic stays valid
    // during the call. The first action is installed and throws, the second names a plug-in that
    // was never registered.
    wc->performLinkOfGraphic(boxWithLink(Link::linkWithJavascriptPlugin("com.example.tools", "fail")).get());
    wc->performLinkOfGraphic(boxWithLink(Link::linkWithJavascriptPlugin("com.example.gone", "mark")).get());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error: TypeError"), std::string::npos) << out;
    EXPECT_NE(out.find("Error: The action \"mark\" of the plug-in \"com.example.gone\" is not installed."),
              std::string::npos)
        << out;
    // Gives an alert that was queued by mistake several passes to appear before the list is
    // checked.
    turns();
    turns();
    EXPECT_TRUE(alerts.empty());
}

// A plug-in action of a clicked graphic that is gone runs nothing and says nothing.
TEST_F(ScriptActionsTest, APlugInActionWithoutItsClickedGraphicRunsNothingAndPrintsNothing) {
    // The script both changes a text and throws. If it ran at all, the test would see it in
    // other's text, on standard output or among the alerts.
    DravelWindowController* wc = openGraph();
    ZDJavaScriptPlugIns::shared().registerPlugIn(
        "com.example.tools", {{"mark", "selection.graphics[0].text = 'marked'; throw new Error('it ran');", ""}});
    auto other = addBox(canvas(), 300, 10, "other");
    // Two ways to have no clicked graphic: none was set, or the one that was set has since been
    // destroyed.
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "released" : "none");
        if (released) {
            // This shape is never put on a canvas, so g is the owner the test controls. After the
            // reset the application must see no clicked graphic, which requires that
            // setClickedGraphic does not keep it alive.
            std::shared_ptr<Graphic> g = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 10, 40, 30});
            ZDApplication::shared().setClickedGraphic(g);
            g.reset();
        } else {
            ZDApplication::shared().setClickedGraphic(nullptr);
        }
        testing::internal::CaptureStdout();
        wc->invokeJavascriptAction("mark", "com.example.tools");
        turns();
        // The captured text is compared whole, so even an "Error: " line about the absent graphic
        // would fail here.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(other->textArea()->string(), "other");
        EXPECT_TRUE(alerts.empty());
    }
}

// On the real event loop, with no recorder in place of alerts: a failing
// plug-in action writes its "Error: " line and opens no sheet or window.
TEST_F(ScriptActionsTest, AFailingPlugInActionPrintsItsErrorAndOpensNoAlert) {
    // Removes the recorder that SetUp installed. An alert would now take its real path and show up
    // as a sheet, a window or an unanswered dialog.
    kit::testing::setAlertResponder(nullptr);
    DravelWindowController* wc = openGraph();
    ZDJavaScriptPlugIns::shared().registerPlugIn("com.example.tools",
                                                 {{"fail", "throw new Error('the plug-in failed');", ""}});
    wc->showWindow(nullptr);
    // The condition never holds, so the loop runs for its full time. The window has then finished
    // opening before the counts are taken.
    fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.2, 0.2);
    // Taken as a baseline, since other windows may be open and dialogs may have been counted
    // before this test.
    const std::size_t windowsBefore = kit::Application::shared().orderedWindows().size();
    const int unansweredBefore = kit::testing::unansweredDialogCount();
    testing::internal::CaptureStdout();
    wc->performLinkOfGraphic(boxWithLink(Link::linkWithJavascriptPlugin("com.example.tools", "fail")).get());
    // A sheet would be attached at once, and answered (as unanswered) on a later turn.
    EXPECT_EQ(wc->window()->attachedSheet(), nullptr);
    fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.5, 0.5);
    EXPECT_EQ(kit::testing::unansweredDialogCount(), unansweredBefore);
    const std::string out = testing::internal::GetCapturedStdout();
    // "Error: " stands twice because the first is the prefix of the printed line and the second is
    // the name of the JavaScript error itself. A TypeError printed the same way reads "Error:
    // TypeError".
    EXPECT_NE(out.find("Error: Error: the plug-in failed"), std::string::npos) << out;
    EXPECT_EQ(wc->window()->attachedSheet(), nullptr);
    EXPECT_EQ(kit::Application::shared().orderedWindows().size(), windowsBefore);
    EXPECT_TRUE(alerts.empty());
}

// Unlike the action of a clicked graphic, a toolbar action works on the window's selection and
// shows its failure as an alert on the window.
TEST_F(ScriptActionsTest, ToolbarPlugInActionsGetTheWindowsSelectionAndShowTheirErrors) {
    DravelWindowController* wc = openGraph();
    // The action reports through the canvas's name, which the test reads back as sheetTitle().
    ZDJavaScriptPlugIns::shared().registerPlugIn(
        "com.example.tools", {{"count", "selection.canvas.name = 'picked ' + selection.graphics.length;", ""},
                              {"fail", "throw new Error('toolbar action failed');", ""}});
    auto a = addBox(canvas(), 10, 10, "a");
    auto b = addBox(canvas(), 100, 10, "b");
    addBox(canvas(), 200, 10, "c");
    // selectGraphic adds to the selection, so two calls leave both a and b selected. The box "c"
    // stays out, and the action must count 2 and not 3.
    wc->viewModel()->currentSelection()->selectGraphic(a);
    wc->viewModel()->currentSelection()->selectGraphic(b);
    ASSERT_EQ(wc->toolbarArgumentsForPlugInAction("com.example.tools", "count").size(), 1u);
    wc->performToolbarPlugInAction("com.example.tools", "count");
    EXPECT_EQ(canvas()->sheetTitle(), "picked 2");
    turns();
    // Proves that the successful action raised nothing, so the single alert below belongs to
    // "fail".
    EXPECT_TRUE(alerts.empty());
    wc->performToolbarPlugInAction("com.example.tools", "fail");
    turns();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("toolbar action failed"), std::string::npos) << alerts[0];

    // Without automation there is no environment and no argument.
    ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
    EXPECT_EQ(wc->scriptingEnvironment(), nullptr);
    EXPECT_TRUE(wc->toolbarArgumentsForPlugInAction("com.example.tools", "count").empty());
}

// The observer is told of the start and the end of a run, and passes both on to the window
// controller's shared state. The test then reads that state through the controller's static
// methods.
TEST_F(ScriptActionsTest, AScriptRunCountsAsAScriptCommandForTheWindow) {
    DravelWindowController* wc = openGraph();
    std::vector<bool> running;
    ZDScriptingContext::setRunObserver([&](bool on) {
        running.push_back(on);
        DravelWindowController::setScriptCommandRunning(on);
        // Called at the end of the run as well as at its start, so the time since the last script
        // command is measured from when the script finished.
        DravelWindowController::noteScriptCommand();
    });
    auto g = boxWithLink(Link::linkWithScriptSource("app.clickedGraphic.x = 40;"));
    wc->performLinkOfGraphic(g.get());
    // Removed before the checks, because the observer refers to the local vector and must not be
    // called after the test returns.
    ZDScriptingContext::setRunObserver(nullptr);
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_FALSE(DravelWindowController::isScriptCommandRunning());
    // Right after the script the window's redisplay waits for the quiet time.
    EXPECT_LT(DravelWindowController::timeSinceLastScriptCommand(), DravelWindowController::ScriptInspectorUpdateDelay);
}

}  // namespace

namespace {

// Follows one window through zoom, selection and canvas changes made by script, and compares each
// with what the controller and the canvas view report. The scripts share one context, so w, a and
// b stay defined from one call to the next.
TEST_F(ScriptActionsTest, ScriptsDriveTheDocumentsWindow) {
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc->window(), nullptr);
    // Scripts find the document's windows among the open documents.
    kit::DocumentController::shared().addDocument(graph);
    // Takes the document out of the shared controller on every way out of the test, a failed
    // ASSERT included. The raw pointer holds because graph belongs to the fixture and outlives
    // this local.
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    };
    Remove remove{graph.get()};
    auto a = addBox(canvas(), 10, 10, "a");
    auto b = addBox(canvas(), 100, 10, "b");
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    // Uses EXPECT and not ASSERT, because a lambda that returns a value cannot leave through
    // ASSERT. A failing script is reported with its source and the test goes on.
    auto run = [&](const std::string& source) {
        auto r = env->context()->evaluate(source);
        EXPECT_TRUE(r.ok()) << source << ": " << (r.error ? r.error->description() : "");
        return r.value;
    };
    EXPECT_EQ(run("document.windows.length"), kit::JSValue(1));
    run("var w = document.windows[0]; w.zoom = 2");
    EXPECT_DOUBLE_EQ(wc->graphicView()->zoom(), 2.0);
    EXPECT_EQ(run("w.zoom"), kit::JSValue(2.0));
    // Evaluated directly, since run() would report the expected failure as an error of the test.
    EXPECT_FALSE(env->context()->evaluate("w.zoom = 0").ok());
    // The zoom is the window's: the zoom box and the stored window information follow it.
    EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), 2.0);
    // Out of range: the script is told why, with the window's range.
    struct Case {
        // The value is pasted into the script as text. A zoomAfter of 0 means that the stored zoom
        // is not checked for that case.
        const char* value;
        double zoomAfter;
    };
    for (const Case& c : {Case{"0", 2.0}, Case{"-1", 2.0}, Case{"2e9", 0}}) {
        // Puts the zoom back before each case. The huge zoom should stay last, since the check
        // after the loop looks at the view it leaves behind.
        wc->viewModel()->setZoomLevel(2.0);
        // The script catches its own error and returns number and message as a string, so run()
        // sees a script that succeeded and the exact text can be compared.
        EXPECT_EQ(run(std::string("try { w.zoom = ") + c.value + "; 'no error' } catch (e) { e.number + ' ' + e.message }").toString(),
                  "-15279 Zoom value is out of range (0.05 ... 64)")
            << c.value;
        // A refused zoom leaves the window's; a huge one is kept, shown at the largest.
        if (c.zoomAfter > 0) {
            EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), c.zoomAfter) << c.value;
        }
    }
    EXPECT_DOUBLE_EQ(wc->graphicView()->zoom(), 64.0) << "the canvas view shows a huge zoom at its largest";
    // Shows that an ordinary zoom still takes effect after the huge one.
    run("w.zoom = 0.5");
    EXPECT_DOUBLE_EQ(wc->graphicView()->zoom(), 0.5);
    EXPECT_EQ(run("w.zoom"), kit::JSValue(0.5));
    // Selecting replaces the selection unless it extends it.
    env->context()->engine().setGlobal("a", env->context()->scriptObjectForGraphic(a));
    // Makes the C++ graphic known to the script by name. The same script object must come back
    // from the selection for the === test below to hold.
    env->context()->engine().setGlobal("b", env->context()->scriptObjectForGraphic(b));
    run("w.select([a])");
    // The count goes 1, 2, 1: a alone, then b added by the true argument, then b alone because the
    // argument was left out.
    EXPECT_EQ(run("w.selection.graphics.length"), kit::JSValue(1));
    run("w.select([b], true)");
    EXPECT_EQ(run("w.selection.graphics.length"), kit::JSValue(2));
    run("w.select([b])");
    // In JavaScript && gives its right side when the left is true, so the result is the number 1
    // and not true. A wrong graphic would give false.
    EXPECT_EQ(run("w.selection.graphics[0] === b && w.selection.graphics.length"), kit::JSValue(1));
    // The window shows the canvas it is given; one of another document is refused.
    run("var second = document.addCanvas(); w.canvas = second");
    // addCanvas() puts the new canvas at the end of the list, so the back of the list is the one
    // the window must show.
    EXPECT_EQ(wc->currentModel(), graph->portfolio()->models().back().get());
    EXPECT_EQ(run("try { w.canvas = 5 } catch (e) { e.number }"), kit::JSValue(6));
    // A canvas of another document is refused.
    auto other = std::make_shared<GraphDocument>();
    // The script below reads this document's first canvas, so there has to be one.
    if (other->portfolio()->models().empty()) other->portfolio()->addModelAtIndex(0, nullptr);
    kit::DocumentController::shared().addDocument(other);
    // Declared after other, so it is destroyed first and the document is removed from the
    // controller while it still exists.
    Remove removeOther{other.get()};
    // filter() picks the open document that is not this one, which requires both to be registered
    // with the document controller. The names theirs and theirDocument stay defined for the next
    // script.
    EXPECT_EQ(run("var theirs = app.documents.filter(function (d) { return d !== document; })[0].canvases[0];"
                  "try { w.canvas = theirs; 'shown' } catch (e) { e.number + ' ' + e.message }"),
              kit::JSValue("3 The window cannot show that canvas."));
    // The refusal must leave the canvas added above on show.
    EXPECT_EQ(wc->currentModel(), graph->portfolio()->models().back().get());
    // A canvas of another open document names that document.
    EXPECT_EQ(run("var theirDocument = theirs.document; theirDocument !== null && theirDocument !== document && "
                  "theirDocument.canvases[0] === theirs && theirDocument === theirs.document"),
              kit::JSValue(true));
}

// The menu is built from the registered plug-ins, so the plug-in and its title have to be in place
// before it is made.
TEST_F(ScriptActionsTest, TheAutomationMenuListsThePlugInsAndRunsOnTheSelection) {
    DravelWindowController* wc = openGraph();
    ZDJavaScriptPlugIns::shared().registerPlugIn(
        "com.example.tools", {{"mark", "selection.graphics.forEach(function (g) { g.text = 'marked'; });", ""}});
    ZDJavaScriptPlugIns::shared().setPlugInTitle("com.example.tools", "Example Tools");
    auto menu = ZDMakeAutomationMenu("Automation");
    // Show Console, Stop Script, Plug-In Action Shortcuts…, a separator, the plug-in
    ASSERT_EQ(menu->items().size(), 5u);
    EXPECT_EQ(menu->items()[0]->action(), kit::Selector("showScriptConsole:"));
    EXPECT_EQ(menu->items()[1]->action(), kit::Selector("stopScriptConsoleEntry:"));
    // The window stops its console's entry; with none running there is nothing to stop.
    EXPECT_TRUE(wc->respondsTo(kit::Selector("stopScriptConsoleEntry:")));
    // The window answers to the selector at any time. Whether the item is enabled is a separate
    // question, and without a running entry the answer is no.
    EXPECT_FALSE(wc->validateMenuItem(*menu->items()[1]));
    // Index 4 follows from the order listed above: three fixed items, the separator, then the
    // first plug-in.
    kit::MenuItem* plugIn = menu->items()[4].get();
    EXPECT_EQ(plugIn->title(), "Example Tools");
    ASSERT_TRUE(plugIn->submenu());
    ASSERT_EQ(plugIn->submenu()->items().size(), 1u);
    kit::MenuItem* action = plugIn->submenu()->items()[0].get();
    EXPECT_EQ(action->title(), "mark");
    auto selected = addBox(canvas(), 300, 10, "selected");
    auto other = addBox(canvas(), 10, 10, "other");
    wc->viewModel()->currentSelection()->selectGraphic(selected);
    // The menu item is handed over as the sender, and the controller finds from it which action to
    // run.
    wc->performAutomationPlugInAction(action);
    EXPECT_EQ(selected->textArea()->string(), "marked");
    EXPECT_EQ(other->textArea()->string(), "other");
    // Rebuilt as the plug-ins change.
    ZDJavaScriptPlugIns::shared().removeAllPlugIns();
    // The same menu object is brought up to date in place. It shrinks from 5 items to 3, so the
    // separator goes together with the last plug-in.
    ZDUpdateAutomationMenu(*menu);
    EXPECT_EQ(menu->items().size(), 3u);
}

}  // namespace

#include "AppleScript/javascript/ZDScriptConsole.h"

namespace {

// Two ways of closing are told apart here. closeAllConsoles() leaves the record that the console
// was open, as at quitting, while close() on the console itself removes it.
TEST_F(ScriptActionsTest, AConsoleOpenAtQuitComesBackWithItsDocument) {
    DravelWindowController* wc = openGraph();
    // The record is kept under the document's path, so the document needs one before its console
    // can be remembered.
    graph->setFileURL("/tmp/zd-console-restore.dravel");
    ASSERT_NE(wc->window(), nullptr);
    EXPECT_EQ(ZDScriptConsole::restoreConsoleForWindow(*wc->window()), nullptr);  // not open at the last quit
    wc->showScriptConsole(nullptr);
    auto console = ZDScriptConsole::existingConsole(graph->portfolio().get());
    ASSERT_NE(console, nullptr);
    // Recorded as soon as the console is shown, not when it is closed.
    EXPECT_TRUE(ZDScriptConsole::wasOpenForPath("/tmp/zd-console-restore.dravel"));
    // A new session: the console is gone but remembered.
    ZDScriptConsole::closeAllConsoles();
    // The test's own reference would keep the old console alive, so it is dropped before the
    // restore.
    console.reset();
    // The restore starts from the window and gets to the document from there, using the record
    // that closeAllConsoles() left.
    auto restored = ZDScriptConsole::restoreConsoleForWindow(*wc->window());
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->isVisible());
    // Closing it forgets it.
    restored->close();
    EXPECT_FALSE(ZDScriptConsole::wasOpenForPath("/tmp/zd-console-restore.dravel"));
    ZDScriptConsole::closeAllConsoles();
}

// The console is its document's: closed and destroyed with it (closed or
// let go of), never left for the end of the process.
// Typing left open in the canvas's text editor is a step of its own when a
// console entry then changes that text: Undo takes back the script's change,
// then the typing, and Redo brings both back.
TEST_F(ScriptActionsTest, TypingOpenWhenAScriptRunsIsAStepOfItsOwn) {
    // Two undo steps come from two sources: the editor's typing, which is not yet in the undo
    // manager, and the script's change. The first has to be closed and recorded before the second
    // is made.
    DravelWindowController* wc = openGraph();
    wc->showWindow(nullptr);
    wc->window()->makeKeyAndOrderFront();
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    } remove{graph.get()};
    // The application's observer of script runs.
    ZDScriptingContext::setRunObserver([](bool running) {
        // Keeps the running flag in step with the script and restarts the quiet time on each call,
        // at the start and at the end of a run.
        DravelWindowController::setScriptCommandRunning(running);
        DravelWindowController::noteScriptCommand();
    });
    // Also clears the running flag, so a test that ends in the middle of a run does not leave
    // later ones with windows that think a script is running.
    struct NoObserver {
        ~NoObserver() { ZDScriptingContext::setRunObserver(nullptr); DravelWindowController::setScriptCommandRunning(false); }
    } noObserver;
    auto box = addBox(canvas(), 20, 20, "one");
    fnd::UndoManager* um = graph->undoManager();
    // Drops any step made while the box was added, so that canUndo() below speaks for the typing
    // alone.
    um->removeAllActions();
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    // Puts the caret behind the three letters of "one", so the typing is appended and does not
    // replace anything.
    editor->setSelectedRange({3, 0});
    // The five characters go through the window as key events, one by one, as real typing does.
    // They make "one zeta" out of "one".
    for (char c : std::string(" zeta")) {
        const std::string k(1, c);
        wc->window()->sendEvent(kit::Event::key(kit::EventType::KeyDown, k, k, 0, 0, false, wc->window()));
    }
    ASSERT_EQ(box->textArea()->string(), "one zeta");
    EXPECT_FALSE(um->canUndo()) << "the typing is still the editor's";

    wc->showScriptConsole(nullptr);
    auto console = ZDScriptConsole::existingConsole(graph->portfolio().get());
    ASSERT_NE(console, nullptr);
    // The entry changes the text that is still open in the editor, which is the case this test is
    // about.
    EXPECT_TRUE(console->submit("document.canvases[0].graphics[0].text = 'SCRIPT'"));
    turns();
    EXPECT_EQ(box->textArea()->string(), "SCRIPT");
    // The newest step is the script's. Undoing takes the text from "SCRIPT" to "one zeta" and then
    // to "one", after which nothing is left. Redoing goes the same way back and ends with nothing
    // to redo.
    EXPECT_EQ(um->undoActionName(), "Run Script");
    um->undo();
    EXPECT_EQ(box->textArea()->string(), "one zeta") << "the script's change alone is taken back";
    EXPECT_EQ(um->undoActionName(), "Typing");
    um->undo();
    EXPECT_EQ(box->textArea()->string(), "one");
    EXPECT_FALSE(um->canUndo());
    um->redo();
    EXPECT_EQ(box->textArea()->string(), "one zeta");
    um->redo();
    EXPECT_EQ(box->textArea()->string(), "SCRIPT");
    EXPECT_FALSE(um->canRedo());
    // Ends the console here, while the document and the window it belongs to still exist.
    ZDScriptConsole::closeAllConsoles();
}

// Runs twice, once with the document closed first and once with its last reference simply dropped.
// The console must be destroyed in both cases.
TEST_F(ScriptActionsTest, TheConsoleGoesWithItsDocument) {
    for (bool close : {true, false}) {
        DravelWindowController* wc = openGraph();
        wc->showScriptConsole(nullptr);
        // A weak pointer, so that the test does not itself keep alive the console whose end it
        // checks. Each lock() below lasts for one statement only.
        std::weak_ptr<ZDScriptConsole> console = ZDScriptConsole::existingConsole(graph->portfolio().get());
        ASSERT_FALSE(console.expired());
        EXPECT_EQ(graph->consoleWindowController(), console.lock());
        wc->showScriptConsole(nullptr);
        EXPECT_EQ(ZDScriptConsole::existingConsole(graph->portfolio().get()), console.lock()) << "one per document";
        // Used as an address to search for. After the document has gone it must not be
        // dereferenced.
        const kit::Window* window = console.lock()->window();
        // A reference to the application's own list, not a copy, so the second search sees the
        // list as it is after the console is gone.
        const auto& windows = kit::Application::shared().windows();
        ASSERT_NE(std::find(windows.begin(), windows.end(), window), windows.end());
        if (close) graph->close();
        // Drops the fixture's reference, which leaves TearDown without a graph and lets the next
        // round of the loop start afresh.
        graph.reset();
        EXPECT_TRUE(console.expired()) << (close ? "closed" : "let go of");
        EXPECT_EQ(std::find(windows.begin(), windows.end(), window), windows.end()) << (close ? "closed" : "let go of");
    }
}

// Follows the record through three names. The first save creates it, a move to another path
// carries it along and clears the old one, and closing the console removes it for good.
TEST_F(ScriptActionsTest, AConsoleOpenedBeforeTheFirstSaveIsRememberedByTheNewFile) {
    DravelWindowController* wc = openGraph();
    ASSERT_TRUE(graph->fileURL().empty());
    wc->showScriptConsole(nullptr);
    auto console = ZDScriptConsole::existingConsole(graph->portfolio().get());
    ASSERT_NE(console, nullptr);
    // Saved: the console is the new file's, under its name.
    graph->setFileURL("/tmp/zd-console-saved.dravel");
    EXPECT_TRUE(ZDScriptConsole::wasOpenForPath("/tmp/zd-console-saved.dravel"));
    // The title has to follow the new name, since the console was opened while the document had
    // none.
    EXPECT_NE(console->window()->title().find(graph->displayName()), std::string::npos) << console->window()->title();
    // Saved again elsewhere: only the latest file brings it back.
    graph->setFileURL("/tmp/zd-console-moved.dravel");
    EXPECT_FALSE(ZDScriptConsole::wasOpenForPath("/tmp/zd-console-saved.dravel"));
    EXPECT_TRUE(ZDScriptConsole::wasOpenForPath("/tmp/zd-console-moved.dravel"));
    // Closing removes the record under the latest path, the one the document has now.
    console->close();
    EXPECT_FALSE(ZDScriptConsole::wasOpenForPath("/tmp/zd-console-moved.dravel"));
    // A closed console is not remembered when its document moves.
    graph->setFileURL("/tmp/zd-console-again.dravel");
    EXPECT_FALSE(ZDScriptConsole::wasOpenForPath("/tmp/zd-console-again.dravel"));
    ZDScriptConsole::closeAllConsoles();
}

}  // namespace

namespace {

// A document-like window that refuses to close, and a panel that never is a main window.
struct RefusingDelegate : kit::WindowDelegate {
    // Refuses every time, so the window stays open until the delegate is taken away.
    bool windowShouldClose(kit::Window&) override { return false; }
};
class PanelWindow : public kit::Window {
public:
    using kit::Window::Window;
    // This answer is what sets the panel apart from the stubborn window. Both are plain windows in
    // front, but the panel can never be a main window and closeAll() has to pass it by.
    bool canBecomeMainWindow() const override { return false; }
};

// Three windows stand for three outcomes: the drawing's window closes, the one whose delegate
// refuses stays, and the panel is not asked to close.
TEST_F(ScriptActionsTest, CloseAllClosesEveryMainWindowButOneThatRefuses) {
    DravelWindowController* wc = openGraph();
    wc->showWindow(nullptr);
    kit::Window* drawing = wc->window();
    // Declared before the window that uses it, so it is destroyed after it.
    RefusingDelegate refusing;
    kit::Window stubborn(draw::Rect(50, 50, 200, 100));
    stubborn.setDelegate(&refusing);
    stubborn.orderFront();
    PanelWindow panel(draw::Rect(80, 80, 200, 100));
    panel.orderFront();
    turns();
    auto environment = wc->scriptingEnvironment();
    ASSERT_TRUE(environment);
    auto r = environment->context()->evaluate("app.closeAll()");
    EXPECT_TRUE(r.ok()) << (r.error ? r.error->description() : "");
    turns();
    // Compares addresses and does not touch the window it is given. That matters for the drawing's
    // window, which may have been destroyed when it closed.
    auto shown = [](const kit::Window* w) {
        for (kit::Window* now : kit::Application::shared().orderedWindows())
            if (now == w) return true;
        return false;
    };
    EXPECT_FALSE(shown(drawing));
    // The document has let go of its controller too, so wc and drawing must not be used from here
    // on.
    EXPECT_TRUE(graph->windowControllers().empty());
    EXPECT_TRUE(shown(&stubborn));
    EXPECT_TRUE(panel.isVisible());
    // Takes the refusing delegate off before both locals are destroyed.
    stubborn.setDelegate(nullptr);
    graph.reset();
}

}  // namespace

#include <filesystem>

#include "DravelShapes/ZDSelection.h"
#include "draw/Image.h"

namespace {

// A script's export goes through the window's selected canvases and selection.
TEST_F(ScriptActionsTest, AScriptExportsTheWindowsCanvasAndSelection) {
    // Both exports run in the same context. The script names an area, and what that area covers
    // comes from the state of the window at that moment.
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc, nullptr);
    graph->showWindows();
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    } remove{graph.get()};
    auto a = addBox(canvas(), 10, 10, "a");
    auto b = addBox(canvas(), 300, 200, "b");
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    // The process number keeps runs that happen at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zd-script-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Deletes the folder with everything in it, also when an ASSERT ends the test early.
    struct Clean {
        std::filesystem::path p;
        ~Clean() { std::filesystem::remove_all(p); }
    } clean{dir};
    // A file that cannot be read gives an empty size, which the two width checks below then catch.
    auto sizeOf = [](const std::filesystem::path& p) {
        auto image = draw::Image::fromFile(p.string());
        return image.ok() ? (*image)->size() : draw::Size{};
    };
    // The paths are pasted between single quotes in the script, so they must not contain a quote
    // or a backslash.
    const std::string all = (dir / "all.png").string(), some = (dir / "some.png").string();
    auto r = env->context()->evaluate("document.export({to: '" + all + "', area: 'all objects'})");
    ASSERT_TRUE(r.ok()) << (r.error ? r.error->description() : "");
    // Made between the two exports, since the second one reads the selection when it runs.
    wc->graphicView()->selection()->clearAndSelectGraphic(a);
    r = env->context()->evaluate("document.export({to: '" + some + "', area: 'selection', properties: {scale: 2}})");
    ASSERT_TRUE(r.ok()) << (r.error ? r.error->description() : "");
    const draw::Size whole = sizeOf(all), selected = sizeOf(some);
    ASSERT_GT(whole.width, 0);
    ASSERT_GT(selected.width, 0);
    // The selection is the one box (at twice the scale), the whole drawing both.
    EXPECT_LT(selected.width / 2, whole.width / 2);
    (void)b;
}

}  // namespace

#include "sidebar/ZDCanvasController.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

namespace {

// Graphics a script adds or removes show in the window's Layers rows after the
// sidebar's next pass, as edits of the window itself do, while the script
// runs as a script command (the windows defer their redraws).
TEST_F(ScriptActionsTest, TheSidebarsRowsFollowWhatAScriptAddsAndRemoves) {
    // Compares the sidebar's rows with the canvas after each script, while the run observer marks
    // the scripts as running just as the application does.
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc, nullptr);
    graph->showWindows();
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    } remove{graph.get()};
    // With this observer the window defers its redraws around a script. The rows have to follow
    // even so, which would go untested without it.
    ZDScriptingContext::setRunObserver([](bool running) {
        DravelWindowController::setScriptCommandRunning(running);
        DravelWindowController::noteScriptCommand();
    });
    // Undoes the observer and the running flag however the test ends.
    struct NoObserver {
        ~NoObserver() { ZDScriptingContext::setRunObserver(nullptr); DravelWindowController::setScriptCommandRunning(false); }
    } noObserver;
    for (int i = 0; i < 3; ++i) addBox(canvas(), 10 + 100 * i, 10, "box");
    ZDCanvasController* cc = wc->canvasController();
    ASSERT_NE(cc, nullptr);
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    cc->setViewType(0);
    // Lets the sidebar take in the three boxes before its rows are counted for the first time.
    turns();
    auto rowsShown = [&] {
        // Rows inside a closed item are not part of numberOfRows(), so each canvas is opened
        // first. This is repeated on every call because added canvases or rebuilt items may be
        // closed.
        for (ZDModel* m : o->canvases()) ::expandItemAndChildren(*o, m);
        std::vector<Graphic*> out;
        // The outline has rows for other things than graphics. For those graphicOfItem() gives
        // null and the row is skipped.
        for (long row = 0; row < o->numberOfRows(); ++row)
            if (Graphic* g = o->graphicOfItem(o->itemAtRow(row))) out.push_back(g);
        return out;
    };
    // Compares by address, so a row that shows another graphic with the same text does not count.
    auto shows = [&](const std::shared_ptr<Graphic>& g) {
        const auto rows = rowsShown();
        return std::find(rows.begin(), rows.end(), g.get()) != rows.end();
    };
    ASSERT_EQ(rowsShown().size(), 3u);
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    // The rows go from 3 to 4, to 5, and back to 4. The first script keeps its shape in s, and the
    // third deletes it, which works because the steps share one context.
    struct Step {
        const char* script;
        std::size_t rows;
    } steps[] = {
        {"var s = document.canvases[0].makeShape({origin:[400,50], size:[120,60], text:'Scripted'}); s", 4},
        {"document.canvases[0].makeShape({origin:[400,250], size:[120,60], text:'More'})", 5},
        {"s.delete()", 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.script);
        auto r = env->context()->evaluate(step.script);
        ASSERT_TRUE(r.ok()) << (r.error ? r.error->description() : "");
        turns();
        EXPECT_EQ(rowsShown().size(), step.rows);
        // Checked against the canvas as well, so a wrong number in the table cannot agree with a
        // wrong sidebar by chance.
        EXPECT_EQ(rowsShown().size(), canvas()->graphics().size());
    }
    // Equal counts could still hide a wrong row, so each graphic left on the canvas is looked up
    // by itself.
    for (const auto& g : canvas()->graphics()) EXPECT_TRUE(shows(g));
    EXPECT_EQ(graph->undoManager()->undoActionName(), "Run Script");
}

// A script sizes the canvas in points, a canvas measured in pages too, as one
// undoable "Run Script" step; a size that is no [width, height] fails.
TEST_F(ScriptActionsTest, ScriptsSetTheCanvasSizeInOneUndoableStep) {
    // The size is set and taken back in both ways of measuring, and then a few malformed sizes are
    // tried.
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc, nullptr);
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    for (bool inPages : {true, false}) {
        SCOPED_TRACE(inPages ? "measured in pages" : "measured in points");
        canvas()->setCanvasSizeIsMeasuredInPages(inPages, nullptr);
        canvas()->setHorizontalPages(1, 1, nullptr);
        canvas()->setCanvasSize({612, 792}, nullptr);
        // Clears the steps of the preparation above, so whatever can be undone afterwards comes
        // from the script.
        graph->undoManager()->removeAllActions();
        // Read from the canvas instead of taken from the numbers set above, because this is
        // exactly what undoing has to bring back.
        const draw::Size before = canvas()->finiteCanvasRect().size;
        auto r = env->context()->evaluate("document.canvases[0].canvasSize = [595.28, 841.89]");
        ASSERT_TRUE(r.ok()) << (r.error ? r.error->description() : "");
        EXPECT_NEAR(canvas()->finiteCanvasRect().size.width, 595.28, 1e-9);
        EXPECT_NEAR(canvas()->finiteCanvasRect().size.height, 841.89, 1e-9);
        // Reading the property must give points again, also for a canvas measured in pages.
        auto back = env->context()->evaluate("document.canvases[0].canvasSize");
        ASSERT_TRUE(back.ok());
        ASSERT_TRUE(back.value.isArray());
        EXPECT_NEAR(back.value.array().at(0).toNumber(), 595.28, 1e-9);
        ASSERT_TRUE(graph->undoManager()->canUndo());
        EXPECT_EQ(graph->undoManager()->undoActionName(), "Run Script");
        graph->undoManager()->undo();
        EXPECT_EQ(canvas()->finiteCanvasRect().size, before);
        // The way of measuring has to come back along with the size, in the same step.
        EXPECT_EQ(canvas()->canvasSizeIsMeasuredInPages(), inPages);
        EXPECT_FALSE(graph->undoManager()->canUndo()) << "one step";
    }
    // A word, a width of zero and an array with one number. Each must fail as a whole and leave
    // the canvas at the size it had.
    for (const char* bad : {"'large'", "[0, 100]", "[100]"}) {
        SCOPED_TRACE(bad);
        const draw::Size before = canvas()->finiteCanvasRect().size;
        auto r = env->context()->evaluate(std::string("document.canvases[0].canvasSize = ") + bad);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(canvas()->finiteCanvasRect().size, before);
    }
}

}  // namespace

#include <fstream>

namespace {

// The export command's formats and properties: resolution in pixels per point,
// scale as a size of the export, the outline and PSD formats of the Export
// sheet, and failures that say what went wrong.
TEST_F(ScriptActionsTest, ScriptExportsReadTheirPropertiesAndEveryFormatOfTheSheet) {
    // Works through three tables: exports that succeed and whose size is checked, exports that
    // must fail with a clear message, and the areas that can be exported.
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc, nullptr);
    graph->showWindows();
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    } remove{graph.get()};
    // A fixed size in points, small enough that the pictures stay small. The expected pixel sizes
    // are multiples of it.
    canvas()->setCanvasSizeIsMeasuredInPages(false, nullptr);
    canvas()->setCanvasSize({240, 180}, nullptr);
    auto a = addBox(canvas(), 10, 10, "a");
    auto b = addBox(canvas(), 100, 80, "b");
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zd-script-formats-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Clean {
        std::filesystem::path p;
        ~Clean() { std::filesystem::remove_all(p); }
    } clean{dir};
    const draw::Rect area = canvas()->finiteCanvasRect();
    ASSERT_GT(area.size.width, 0);
    // The picture's pixel size: from the PNG or PSD header.
    auto pixelsOf = [](const std::filesystem::path& p) -> std::pair<long, long> {
        // The buffer starts as zeros, so a file that is short or cannot be opened matches neither
        // signature and gives 0 by 0.
        std::ifstream in(p, std::ios::binary);
        unsigned char h[32] = {};
        in.read(reinterpret_cast<char*>(h), sizeof h);
        // Puts four bytes together with the highest first, as both formats store their numbers.
        // The bytes 0, 0, 1, 224 give 256 + 224 = 480.
        auto be32 = [&](int at) { return (long(h[at]) << 24) | (long(h[at + 1]) << 16) | (long(h[at + 2]) << 8) | long(h[at + 3]); };
        // A PNG has its width at byte 16 and its height at byte 20, in its first chunk.
        if (h[1] == 'P' && h[2] == 'N' && h[3] == 'G') return {be32(16), be32(20)};
        // A PSD stores the height first, at byte 14, and the width after it at byte 18. The
        // offsets are therefore swapped to return width and height in the same order as for a PNG.
        if (h[0] == '8' && h[1] == 'B' && h[2] == 'P' && h[3] == 'S') return {be32(18), be32(14)};
        return {0, 0};
    };
    // For a canvas of 240 by 180 points, resolution 2 and scale 2 both have to give 480 by 360
    // pixels, and a scale of 1 gives 240 by 180.
    const long w = std::lround(area.size.width), h = std::lround(area.size.height);
    struct Case {
        const char* name;
        std::string properties;
        long width, height;  // 0: no picture (the file is checked otherwise)
    } cases[] = {
        {"a.png", "{resolution: 2}", 2 * w, 2 * h},
        {"b.png", "{scale: 2}", 2 * w, 2 * h},
        {"c.png", "{scale: 1}", w, h},
        {"d.psd", "{}", w, h},
        {"e.xmltyline", "{}", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path out = dir / c.name;
        auto r = env->context()->evaluate("document.export({to: '" + out.string() + "', properties: " + c.properties + "})");
        ASSERT_TRUE(r.ok()) << (r.error ? r.error->description() : "");
        ASSERT_TRUE(std::filesystem::exists(out));
        // A width of 0 marks the outline, which has no pixels to count and is checked by its text
        // below.
        if (c.width) {
            EXPECT_EQ(pixelsOf(out), std::make_pair(c.width, c.height));
            continue;
        }
        // The outline: the Tessary package the sheet writes, its XML naming the topics.
        std::string text;
        // An outline may be a package, that is a folder, so the text of all files in it is joined
        // and searched as one.
        for (const auto& e : std::filesystem::recursive_directory_iterator(out))
            if (e.is_regular_file()) {
                std::ifstream in(e.path());
                text += std::string(std::istreambuf_iterator<char>(in), {});
            }
        if (std::filesystem::is_regular_file(out)) {
            std::ifstream in(out);
            text = std::string(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_NE(text.find("<?xml"), std::string::npos);
    }
    // Failures name what went wrong.
    struct Failure {
        // The fragments in says must each occur somewhere in the message. Their order and the
        // words between them are left open.
        std::string script;
        std::vector<std::string> says;
    } failures[] = {
        {"document.export({to: '" + (dir / "f.qqq").string() + "'})", {"Unknown export format", "qqq"}},
        {"document.export({to: '" + (dir / "g.png").string() + "', format: 'nope'})", {"Unknown export format", "nope"}},
        // No export writes a canvas range: the failure says so, by term or by code, for pictures and the rest.
        {"document.export({to: '" + (dir / "r.png").string() + "', area: 'canvas range'})", {"\"canvas range\" cannot be exported", "current canvas"}},
        {"document.export({to: '" + (dir / "r.svg").string() + "', area: 'ZDe2'})", {"\"canvas range\" cannot be exported"}},
        {"document.export({to: '" + (dir / "r.pdf").string() + "', area: 'canvas range'})", {"\"canvas range\" cannot be exported"}},
        // 144 pixels per point: far wider than one bitmap can be.
        {"document.export({to: '" + (dir / "h.png").string() + "', properties: {resolution: 144}})",
         {std::to_string(144 * w) + " \u00d7 " + std::to_string(144 * h) + " pixels", "32768"}},
    };
    // In the case with resolution 144, a canvas of 240 by 180 asks for 34560 by 25920 pixels. The
    // width is above 32768, and the message has to name both the size asked for and that limit.
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.script);
        auto r = env->context()->evaluate(f.script);
        ASSERT_FALSE(r.ok());
        // The description is what a user gets to read, so the checks are made on it and not on an
        // error number.
        const std::string message = r.error ? r.error->description() : "";
        for (const std::string& part : f.says) EXPECT_NE(message.find(part), std::string::npos) << message;
        EXPECT_EQ(message.find("type  -"), std::string::npos) << message;
        EXPECT_EQ(message.find("Failure when trying"), std::string::npos) << message;
    }
    // A refused export must not leave an empty or partial file behind.
    for (const char* name : {"r.png", "r.svg", "r.pdf"}) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    // The other areas still export.
    for (const char* area : {"selection", "all objects", "current canvas", "entire document"}) {
        SCOPED_TRACE(area);
        // Done in each round, because the "selection" area needs something selected. The other
        // areas do not depend on it.
        wc->viewModel()->currentSelection()->clearAndSelectGraphic(a);
        const std::filesystem::path out = dir / (std::string(area) + ".png");
        auto r = env->context()->evaluate("document.export({to: '" + out.string() + "', area: '" + area + "'})");
        ASSERT_TRUE(r.ok()) << (r.error ? r.error->description() : "");
        // An area may be written as one file or as a folder named without the extension, so either
        // is accepted.
        EXPECT_TRUE(std::filesystem::exists(out) || std::filesystem::is_directory(dir / area));
    }
    (void)a;
    (void)b;
}

// Goes through the members of the script's window that move the view, then those that select and
// edit. Each result is read from the canvas view itself and not just from the script.
TEST_F(ScriptActionsTest, ScriptsScrollZoomAndEditThroughTheWindowsCanvasView) {
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc->window(), nullptr);
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    };
    Remove remove{graph.get()};
    // Sixteen pages give the view room to scroll. On a small canvas a point such as 1000, 1200
    // could not be brought to the centre.
    canvas()->setHorizontalPages(4, 4, nullptr);
    auto a = addBox(canvas(), 10, 10, "a");
    auto b = addBox(canvas(), 100, 10, "b");
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    auto run = [&](const std::string& source) {
        auto r = env->context()->evaluate(source);
        EXPECT_TRUE(r.ok()) << source << ": " << (r.error ? r.error->description() : "");
        return r.value;
    };
    env->context()->engine().setGlobal("a", env->context()->scriptObjectForGraphic(a));
    env->context()->engine().setGlobal("b", env->context()->scriptObjectForGraphic(b));
    run("var w = document.windows[0]");
    // A plain check that the members exist, so that a name that is not there fails here by name
    // and not further down in a longer script.
    for (const char* member : {"visibleRect", "centerVisiblePoint", "setViewForCanvas", "deselect", "edit"})
        EXPECT_NE(run(std::string("typeof w.") + member), kit::JSValue("undefined")) << member;
    GraphicView* gv = wc->graphicView();
    // The visible rectangle, and its centre scrolled to a point.
    const draw::Rect shown = gv->visibleRect();
    // The rectangle comes as [x, y, width, height], so index 2 is its width.
    EXPECT_EQ(run("w.visibleRect[2]"), kit::JSValue(shown.size.width));
    run("w.centerVisiblePoint = [1000, 1200]");
    // One point of tolerance, since scrolling may settle on whole pixels.
    EXPECT_NEAR(gv->visibleRect().midX(), 1000, 1);
    EXPECT_NEAR(gv->visibleRect().midY(), 1200, 1);
    EXPECT_EQ(run("Math.round(w.centerVisiblePoint[0])"), kit::JSValue(1000));
    // A rectangle set is zoomed to fit and scrolled into view.
    run("w.visibleRect = [400, 400, 200, 100]");
    const draw::Rect fitted = gv->visibleRect();
    // A negative inset makes the visible rectangle one point larger on each side, which allows for
    // rounding at its edges.
    EXPECT_TRUE(draw::containsRect(draw::insetRect(fitted, -1, -1), draw::Rect(400, 400, 200, 100)));
    // The side that fits more tightly decides the zoom. If the view shows 260 by 100 points, the
    // ratios are 1.3 and 1, and the smaller one must be close to 1. A larger value would mean that
    // the view is zoomed out further than needed.
    EXPECT_NEAR(std::min(fitted.size.width / 200, fitted.size.height / 100), 1, 0.05) << "fitted to it";
    // A rectangle without width has no zoom that fits it, so it is refused.
    EXPECT_FALSE(env->context()->evaluate("w.visibleRect = [0, 0, 0, 10]").ok());
    // Another canvas keeps its zoom and centre for when it is shown; the view stays.
    const double zoom = gv->zoom();
    // The new canvas is added but not shown, so its zoom and centre can only go into the window's
    // stored settings.
    run("var second = document.addCanvas(); w.setViewForCanvas(second, 3, [100, 150])");
    ZDModel* second = graph->portfolio()->models().back().get();
    EXPECT_NE(wc->currentModel(), second);
    EXPECT_DOUBLE_EQ(gv->zoom(), zoom);
    EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevelForModel(second), 3);
    // Exact, unlike the checks on the view, because the stored rectangle has not gone through any
    // scrolling.
    EXPECT_EQ(wc->viewModel()->settingsForModel(second).scrollRect().midX(), 100);
    EXPECT_EQ(wc->viewModel()->settingsForModel(second).scrollRect().midY(), 150);
    // The shown canvas takes them at once.
    run("w.setViewForCanvas(w.canvas, 2, [600, 700])");
    EXPECT_DOUBLE_EQ(gv->zoom(), 2);
    EXPECT_TRUE(draw::pointInRect({600, 700}, gv->visibleRect())) << "the centre is in view";
    // The point asked is the centre of what the view shows at the new zoom,
    // whether the zoom rises or falls.
    struct ViewCase {
        // The table has a rise by two, a rise by four, a fall to a quarter, and one case where the
        // zoom stays and only the centre moves.
        double fromZoom, zoom;
        draw::Point center;
    } viewCases[] = {{1, 2, {300, 350}}, {1, 4, {900, 1000}}, {2, 0.5, {1200, 1400}}, {1, 1, {500, 600}}};
    for (const ViewCase& c : viewCases) {
        // Starts each case from its own zoom, so that no case depends on where the one before it
        // ended.
        gv->setZoom(c.fromZoom);
        run("w.setViewForCanvas(w.canvas, " + std::to_string(c.zoom) + ", [" + std::to_string(c.center.x) + ", " +
            std::to_string(c.center.y) + "])");
        EXPECT_DOUBLE_EQ(gv->zoom(), c.zoom);
        EXPECT_NEAR(gv->visibleRect().midX(), c.center.x, 1) << c.fromZoom << " to " << c.zoom;
        EXPECT_NEAR(gv->visibleRect().midY(), c.center.y, 1) << c.fromZoom << " to " << c.zoom;
    }
    // Deselecting takes graphics out of the selection; edit opens a text editor.
    run("w.select([a, b]); w.deselect([a])");
    // Both conditions are needed: the count alone would also be right if b had been taken out
    // instead of a.
    EXPECT_EQ(run("w.selection.graphics.length === 1 && w.selection.graphics[0] === b"), kit::JSValue(true));
    run("w.edit(b)");
    ASSERT_NE(gv->editorView(), nullptr);
}

// The view that a script gets from w.view is an object apart from the window, with fewer members.
// The test checks which members it has, that they act on the same canvas view, and where its
// behaviour differs from the window's.
TEST_F(ScriptActionsTest, AWindowsCanvasViewIsAGraphicViewOfItsOwn) {
    DravelWindowController* wc = openGraph();
    ASSERT_NE(wc->window(), nullptr);
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    };
    Remove remove{graph.get()};
    canvas()->setHorizontalPages(4, 4, nullptr);
    auto a = addBox(canvas(), 10, 10, "a");
    auto b = addBox(canvas(), 100, 10, "b");
    // This document is not registered with the document controller. The scripts reach it through
    // the graphic set as a global below.
    auto other = std::make_shared<GraphDocument>();
    if (other->portfolio()->models().empty()) other->portfolio()->addModelAtIndex(0, nullptr);
    auto elsewhere = addBox(other->portfolio()->models().front().get(), 10, 10, "elsewhere");
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    auto run = [&](const std::string& source) {
        auto r = env->context()->evaluate(source);
        EXPECT_TRUE(r.ok()) << source << ": " << (r.error ? r.error->description() : "");
        return r.value;
    };
    env->context()->engine().setGlobal("a", env->context()->scriptObjectForGraphic(a));
    env->context()->engine().setGlobal("b", env->context()->scriptObjectForGraphic(b));
    env->context()->engine().setGlobal("elsewhere", env->context()->scriptObjectForGraphic(elsewhere));
    run("var w = document.windows[0]; var v = w.view");
    // The same object must come back on each read. The window's selection behaves differently and
    // is new each time.
    EXPECT_EQ(run("v !== null && v !== w && v === w.view"), kit::JSValue(true));
    struct Member {
        const char* name;
        const char* kind;
    };
    // The last two are expected to be undefined: zoom and setViewForCanvas belong to the window
    // and must not turn up on the view.
    for (const Member& m : {Member{"visibleRect", "object"}, Member{"canvas", "object"}, Member{"select", "function"},
                            Member{"deselect", "function"}, Member{"edit", "function"}, Member{"zoom", "undefined"},
                            Member{"setViewForCanvas", "undefined"}})
        EXPECT_EQ(run(std::string("typeof v.") + m.name), kit::JSValue(m.kind)) << m.name;
    GraphicView* gv = wc->graphicView();
    EXPECT_EQ(run("v.visibleRect[2]"), kit::JSValue(gv->visibleRect().size.width));
    run("v.visibleRect = [400, 400, 200, 100]");
    EXPECT_TRUE(draw::containsRect(draw::insetRect(gv->visibleRect(), -1, -1), draw::Rect(400, 400, 200, 100)));
    // Selection: replaced, extended, taken from.
    run("v.select([a])");
    EXPECT_EQ(run("w.selection.graphics.length === 1 && w.selection.graphics[0] === a"), kit::JSValue(true));
    run("v.select([b], true)");
    EXPECT_EQ(run("w.selection.graphics.length"), kit::JSValue(2));
    // An explicit false has to act like leaving the argument out, so b replaces the selection of
    // two.
    run("v.select([b], false)");
    EXPECT_EQ(run("w.selection.graphics.length === 1 && w.selection.graphics[0] === b"), kit::JSValue(true));
    run("v.deselect([b])");
    EXPECT_EQ(run("w.selection.graphics.length"), kit::JSValue(0));
    run("v.edit(b)");
    EXPECT_NE(gv->editorView(), nullptr);
    // Closes the editor before the canvas is changed, so the switch is tested without open typing.
    gv->endEditing();
    // The canvas: one of the same document is shown, one of another is not and no error is raised.
    EXPECT_EQ(run("v.canvas === w.canvas"), kit::JSValue(true));
    run("var second = document.addCanvas(); v.canvas = second");
    EXPECT_EQ(wc->currentModel(), graph->portfolio()->models().back().get());
    // The window's own canvas property raises an error for a canvas of another document. Here
    // run() would report an error, so the setter must do nothing and stay silent.
    run("v.canvas = elsewhere.canvas");
    EXPECT_EQ(wc->currentModel(), graph->portfolio()->models().back().get());
    // Setting the canvas that is already shown must change nothing either.
    run("v.canvas = v.canvas");
    EXPECT_EQ(wc->currentModel(), graph->portfolio()->models().back().get());
    // The window's own members still work beside it.
    run("w.canvas = document.canvases[0]; w.zoom = 2");
    EXPECT_DOUBLE_EQ(gv->zoom(), 2);
    EXPECT_EQ(run("document.portfolio.document === document"), kit::JSValue(true));
    // TearDown looks after graph alone, so this second document is closed here.
    other->close();
}

// Each action writes what it finds into the canvas's name, and the test reads that back as the
// title. The first runs from the toolbar, the second from a clicked graphic.
TEST_F(ScriptActionsTest, APlugInActionsSelectionNamesItsDocumentAndView) {
    DravelWindowController* wc = openGraph();
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    };
    Remove remove{graph.get()};
    // The three results stand for: the selection's document is this one, its view shows the
    // selection's canvas, and that view is the very object the window gives out.
    ZDJavaScriptPlugIns::shared().registerPlugIn(
        "com.example.where", {{"where",
                               "selection.canvas.name = (selection.document === document) + ' ' + "
                               "(selection.view !== null && selection.view.canvas === selection.canvas) + ' ' + "
                               "(selection.view === document.windows[0].view);",
                               ""}});
    // The toolbar takes its arguments from the window's selection, so there has to be something in
    // it.
    wc->viewModel()->currentSelection()->selectGraphic(addBox(canvas(), 10, 10, "a"));
    wc->performToolbarPlugInAction("com.example.where", "where");
    EXPECT_EQ(canvas()->sheetTitle(), "true true true");
    // A clicked graphic's action acts on the graphic and its canvas: no canvas view is among them.
    ZDJavaScriptPlugIns::shared().registerPlugIn(
        "com.example.clicked", {{"where", "selection.canvas.name = (selection.document === document) + ' ' + selection.view;", ""}});
    wc->performLinkOfGraphic(boxWithLink(Link::linkWithJavascriptPlugin("com.example.clicked", "where")).get());
    // A null joined to a string in JavaScript reads "null", so the text shows that view is null
    // and not undefined.
    EXPECT_EQ(canvas()->sheetTitle(), "true null");
}

// A script can keep a selection it has read. The test changes the window's selection and then the
// canvas, and looks at what happens to the one that was kept.
TEST_F(ScriptActionsTest, AWindowsSelectionIsANewActionSelectionOverWhatItsInspectorsShow) {
    DravelWindowController* wc = openGraph();
    kit::DocumentController::shared().addDocument(graph);
    struct Remove {
        kit::Document* d;
        ~Remove() { kit::DocumentController::shared().removeDocument(d); }
    };
    Remove remove{graph.get()};
    auto a = addBox(canvas(), 10, 10, "a");
    auto b = addBox(canvas(), 100, 10, "b");
    auto env = wc->scriptingEnvironment();
    ASSERT_NE(env, nullptr);
    auto run = [&](const std::string& source) {
        auto r = env->context()->evaluate(source);
        EXPECT_TRUE(r.ok()) << source << ": " << (r.error ? r.error->description() : "");
        return r.value;
    };
    env->context()->engine().setGlobal("a", env->context()->scriptObjectForGraphic(a));
    env->context()->engine().setGlobal("b", env->context()->scriptObjectForGraphic(b));
    wc->graphicView()->selection()->clearAndSelectGraphics({a, b});
    run("var w = document.windows[0]; var s = w.selection");
    EXPECT_EQ(run("s !== w.selection"), kit::JSValue(true)) << "a new selection on every read";
    // The position of a and b is left open, so the test does not depend on the order in which they
    // were selected.
    EXPECT_EQ(run("s.graphics.length === 2 && s.graphics.indexOf(a) >= 0 && s.graphics.indexOf(b) >= 0"),
              kit::JSValue(true));
    EXPECT_EQ(run("s.canvas === w.canvas && s.document === document && s.view === w.view && s.view !== null"),
              kit::JSValue(true));
    // The script returns "set" if the assignment goes through without an error, which would not
    // match the number expected.
    EXPECT_EQ(run("try { w.selection = [a]; 'set' } catch (e) { e.number }"), kit::JSValue(6)) << "read-only";
    // An earlier selection keeps its graphics; a deleted one drops out.
    wc->graphicView()->selection()->clearAndSelectGraphic(b);
    // The kept selection still has 2 graphics while a fresh one has 1, so s does not follow the
    // window.
    EXPECT_EQ(run("s.graphics.length + ' ' + w.selection.graphics.length"), kit::JSValue("2 1"));
    // The local a still owns the graphic, so it is not destroyed here. It has to drop out of s
    // because it has left its canvas, not because it is gone from memory.
    canvas()->removeGraphics({a.get()}, nullptr);
    EXPECT_EQ(run("s.graphics.length === 1 && s.graphics[0] === b"), kit::JSValue(true));
}

}  // namespace

