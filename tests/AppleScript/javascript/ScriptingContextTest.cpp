/*
 * Runs scripts against a small live document and checks both ends: the value or error the script
 * hands back, and the state of the native model afterwards. Scripts expected to succeed mostly go
 * through the fixture's eval(), while those expected to fail call evaluate() or an environment's
 * run methods, so that the error can be examined. Globals a script declares stay in its context,
 * and later scripts in the same test build on them. The clicked graphic, run observer, context
 * creator and plug-in registry are shared beyond one fixture, so they are cleared after each test.
 * A last test, without the fixture, checks the configuration the script classes are registered in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppleScript/javascript/ZDApplication.h"
#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

namespace {

using kit::JSValue;

// A document of two canvases; the first holds a rectangle with text and a line.
class ScriptingContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio = std::make_shared<ZDPortfolio>();
        portfolio->setUndoManager(&um);
        // The changes made here pass a null undo manager and so are not recorded. Tests that undo
        // until nothing is left therefore come back to this state, two canvases and the text
        // "Start", and not to an empty document.
        auto first = portfolio->addModelWithUndoManager(nullptr);
        first->setSheetTitle("Plan", nullptr);
        portfolio->addModelWithUndoManager(nullptr)->setSheetTitle("Detail", nullptr);
        // The rectangle is x, y, width, height: scripts see it as origin 10,20 and size 100,50.
        box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 20, 100, 50});
        box->setTextContents("Start", nullptr);
        first->addGraphic(box, nullptr);
        context = ZDScriptingContext::makeContextWithPortfolio(portfolio);
    }
    // What is cleared here outlives the fixture. Some tests install lambdas that capture their own
    // locals by reference, and these would dangle in the next test; another test starts by
    // expecting that no creator is set.
    void TearDown() override {
        ZDApplication::shared().setClickedGraphic(nullptr);
        ZDScriptingContext::setRunObserver(nullptr);
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        ZDJavaScriptPlugIns::shared().removeAllPlugIns();
    }
    // Evaluates a script that must succeed. It uses EXPECT because the ASSERT macros cannot return
    // from a function with a result, so after a failure the test goes on with whatever value came
    // back.
    JSValue eval(const std::string& source) {
        auto r = context->evaluate(source);
        EXPECT_TRUE(r.ok()) << source << ": " << (r.error ? r.error->description() : "");
        return r.value;
    }

    // Members are built in this order and destroyed in reverse. The undo manager keeps pointers to
    // the loop and the center, and the portfolio is given a pointer to the undo manager, so each
    // must stand before its user.
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    std::shared_ptr<ZDPortfolio> portfolio;
    // A second owner of the graphic besides the canvas. Tests that need the graphic to die must
    // reset this as well as remove it from the canvas.
    std::shared_ptr<ShapedGraphic> box;
    std::shared_ptr<ZDScriptingContext> context;
};

TEST_F(ScriptingContextTest, AScriptSeesTheDocumentsCanvasesAndGraphics) {
    EXPECT_EQ(eval("document.canvases.map(function (c) { return c.name + '#' + c.id; }).join(',')"),
              JSValue("Plan#0,Detail#1"));
    // join() turns each point into text, so origin appears as "10,20" and size as "100,50". The
    // variable g stays global and is used by the next two scripts.
    EXPECT_EQ(eval("var g = document.canvases[0].graphics[0]; [g.className, g.text, g.origin, g.size].join(' ')"),
              JSValue("ShapedGraphic Start 10,20 100,50"));
    // Strict equality holds only if the same native object yields the same script object each time
    // it is reached, by whatever path.
    EXPECT_EQ(eval("g.canvas === document.canvases[0] && g === document.canvases[0].graphics[0]"), JSValue(true));
    EXPECT_EQ(eval("g.id"), JSValue(box->uniqueID()));
}

TEST_F(ScriptingContextTest, DocumentsGoByTheApplicationsDocumentClassName) {
    // Only the document carries a name of its own; every other object keeps its class name.
    EXPECT_EQ(eval("String(document)"), JSValue("[object DravelDocument]"));
    EXPECT_EQ(eval("document.toString()"), JSValue("[object DravelDocument]"));
    EXPECT_EQ(eval("String(document.canvases[0])"), JSValue("[object Canvas]"));
    EXPECT_EQ(eval("String(app)"), JSValue("[object Application]"));
    // A document still passes where the scripting classes ask for one.
    EXPECT_EQ(eval("document.canvases[0].document.canvases.length"), JSValue(2.0));
}

TEST_F(ScriptingContextTest, AScriptChangesTheDocumentUndoably) {
    // Points are taken in two forms: origin as an array, and size as an object whose x is the
    // width and y the height. addCanvas() returns the new canvas, so it can be named in the same
    // expression.
    eval("var c = document.canvases[0]; var g = c.graphics[0];"
         "g.text = 'Changed'; g.origin = [200, 20]; g.size = {x: 40, y: 50}; g.notes = 'see me'; c.name = 'Overview';"
         "document.addCanvas().name = 'Third';");
    EXPECT_EQ(box->textArea()->string(), "Changed");
    EXPECT_EQ(box->bounds(), draw::Rect(200, 20, 40, 50));
    EXPECT_EQ(box->notesString(), "see me");
    EXPECT_EQ(portfolio->models()[0]->sheetTitle(), "Overview");
    // An ASSERT, because the next line indexes the third canvas.
    ASSERT_EQ(portfolio->models().size(), 3u);
    EXPECT_EQ(portfolio->models()[2]->sheetTitle(), "Third");
    // All of it went through the document's undo manager.
    loop.processPending(fnd::DefaultRunLoopMode);
    // This is asked after the loop's pending work has run. The undo manager is built on that loop,
    // which turns here only when the test turns it.
    ASSERT_TRUE(um.canUndo());
    while (um.canUndo()) um.undo();
    EXPECT_EQ(box->textArea()->string(), "Start");
    EXPECT_EQ(box->bounds(), draw::Rect(10, 20, 100, 50));
    EXPECT_EQ(portfolio->models().size(), 2u);
    EXPECT_EQ(portfolio->models()[0]->sheetTitle(), "Plan");
}

TEST_F(ScriptingContextTest, AScriptReadsAndSetsTheGraphicsStylePropertiesByKey) {
    // Both set() and g remain as globals, and the scripts further down call them.
    eval("var g = document.canvases[0].graphics[0];"
         "function set(k, v) { g.setValueForKey(k, v); }"
         "set('filterMode', 1); set('blurRadius', 12); set('shadowType', 2); set('strokeType', 2); set('textFlow', 3);"
         "set('strokeGapColor', {r: 1, g: 0, b: 0, a: 1}); set('textOffset', '{0.5, 0}');");
    // The values are checked on the native style objects, not read back by script, so a setter
    // that merely remembered the value under its key would not pass.
    EXPECT_EQ(box->fillStyle()->filterMode(), 1);
    EXPECT_EQ(box->fillStyle()->blurRadius(), 12);
    EXPECT_EQ(box->strokeStyle()->strokeKind(), 2);
    EXPECT_TRUE(box->strokeStyle()->gapColor().isSimilarTo(draw::Color::calibratedRGB(1, 0, 0, 1), 1e-9));
    EXPECT_EQ(box->textPositionStyle()->textFlow(), 3);
    // Reading goes the other way: textOffset was given as a string and comes back in the same
    // form. fitToTextIsPossible can be read here, although setting it below is an error.
    EXPECT_EQ(eval("['blurRadius', 'shadowType', 'textOffset', 'fitToTextIsPossible'].map(function (k) {"
                   " return g.valueForKey(k); }).join(' ')"),
              JSValue("12 2 {0.5, 0} true"));
    EXPECT_EQ(eval("g.valueForKey('strokeGapColor').r"), JSValue(1.0));
    // Values that do not fit are errors and change nothing.
    for (const char* bad : {"set('filterMode', 9)", "set('textPaddingTop', -3)", "set('fitToTextIsPossible', false)",
                            "set('blurRadius', 'much')", "set('noSuchKey', 1)"}) {
        // evaluate() is called directly because eval() would record the expected failure as a test
        // failure. The five scripts differ in kind: two numbers refused for their key, a key that
        // can only be read, text where a number belongs, and an unknown key.
        auto r = context->evaluate(bad);
        EXPECT_FALSE(r.ok()) << bad;
    }
    // The refused 9 left the 1 set earlier in place.
    EXPECT_EQ(box->fillStyle()->filterMode(), 1);
    loop.processPending(fnd::DefaultRunLoopMode);
    while (um.canUndo()) um.undo();
    // Changes made by key are undoable like the others: with nothing left to undo, the graphic has
    // the filter mode and text flow it started with.
    EXPECT_EQ(box->fillStyle()->filterMode(), 0);
    EXPECT_EQ(box->textPositionStyle()->textFlow(), TextPositionStyle::FlowClip);
}

TEST_F(ScriptingContextTest, BadChangesAreErrorsAndChangeNothing) {
    auto line = std::make_shared<LineGraphic>();
    portfolio->models()[0]->addGraphic(line, nullptr);
    // Pairs a script with a fragment of the message it must give. Only the fragment is searched
    // for, so the rest of the wording may change without breaking the test.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"box.size = [-5, 5]", "cannot be negative"},
        {"box.origin = 'left'", "must be point"},
        {"line.source = 5", "must be Graphic"},
        {"box.id = 7", "read-only"},
        {"document.canvases = []", "read-only"},
        {"document.save()", "not a function"},
    };
    // Graphics are looked up by class name, so the test does not depend on their order on the
    // canvas. The globals box and line are what the scripts in the table refer to.
    eval("function find(type) { return document.canvases[0].graphics.filter(function (g) { return g.className == type; })[0]; }"
         "var box = find('ShapedGraphic'), line = find('LineGraphic');");
    for (const auto& c : cases) {
        auto r = context->evaluate(c.source);
        // The test has to stop here if the script succeeded, since the next line reads through the
        // error.
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_NE(r.error->message.find(c.message), std::string::npos) << c.source << ": " << r.error->message;
    }
    EXPECT_EQ(box->bounds(), draw::Rect(10, 20, 100, 50));
    // A read-only document refuses changes.
    portfolio->setReadOnly(true);
    // The same kind of assignment works on a writable document, so the refusal comes from the
    // read-only state and not from the value.
    auto r = context->evaluate("box.text = 'no'");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error->message.find("read-only"), std::string::npos);
    EXPECT_EQ(box->textArea()->string(), "Start");
    EXPECT_FALSE(context->evaluate("document.addCanvas()").ok());
    EXPECT_EQ(portfolio->models().size(), 2u);
}

TEST_F(ScriptingContextTest, ObjectsThatWentAwayAreErrorsNotCrashes) {
    // The script variables go on naming objects that the native side is about to destroy. Holding
    // them in a script must not keep the graphic or the canvas alive.
    eval("var kept = document.canvases[0].graphics[0]; var canvas = document.canvases[1];");
    // The graphic has to lose its holders one after the other: its place on the canvas, the
    // fixture's pointer, and the list of graphics the canvas gave out earlier. While one remains,
    // kept.text would still find it.
    portfolio->models()[0]->removeGraphics({box.get()}, nullptr);
    box.reset();
    (void)portfolio->models()[0]->graphics();  // the canvas lets go of its list of graphics
    portfolio->deleteModels({portfolio->models()[1].get()}, {}, nullptr);
    for (const char* source : {"kept.text", "canvas.graphics"}) {
        auto r = context->evaluate(source);
        ASSERT_FALSE(r.ok()) << source;
        EXPECT_NE(r.error->message.find("no longer exists"), std::string::npos) << r.error->message;
    }
    // The context does not own the document: once the fixture's pointer is gone, the document is
    // gone too, and the script gets an error instead.
    portfolio.reset();
    auto r = context->evaluate("document.canvases");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error->message.find("Document no longer exists"), std::string::npos);
}

TEST_F(ScriptingContextTest, TheDocumentationContextHasNoDocument) {
    auto doc = ZDScriptingContext::makeContextWithPortfolio(nullptr);
    EXPECT_FALSE(doc->hasDocument());
    // typeof is used because it gives "undefined" for a name that was never declared, where a
    // plain mention of document would throw. The clicked graphic is null when none is set, which
    // joins in as the text "null".
    auto r = doc->evaluate("typeof document + ' ' + typeof app + ' ' + app.clickedGraphic");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, JSValue("undefined object null"));
}

TEST_F(ScriptingContextTest, TheClickedGraphicIsHeldWeakly) {
    ZDApplication::shared().setClickedGraphic(box.get());
    // The clicked graphic is the very script object that the canvas hands out, not a second
    // wrapper around the same graphic.
    EXPECT_EQ(eval("app.clickedGraphic === document.canvases[0].graphics[0]"), JSValue(true));
    portfolio->models()[0]->removeGraphics({box.get()}, nullptr);
    box.reset();
    (void)portfolio->models()[0]->graphics();  // the canvas lets go of its list of graphics
    // A clicked graphic that has died reads as none, natively and in scripts. This differs from a
    // script variable kept on a dead graphic, where using it is an error.
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);
    EXPECT_EQ(eval("app.clickedGraphic"), JSValue::null());
}

TEST_F(ScriptingContextTest, RunsAreAnnouncedOnceEvenWhenTheyFail) {
    std::vector<bool> heard;
    // The observer hears true when a run starts and false when it ends. The script that throws
    // must still give its false, or a listener would believe it is running forever; two runs make
    // four entries.
    ZDScriptingContext::setRunObserver([&](bool running) { heard.push_back(running); });
    context->evaluate("1");
    context->evaluate("throw new Error('x')");
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ScriptingContextTest, EnvironmentsArePerPortfolioAndOnlyWithACreator) {
    EXPECT_FALSE(ZDScriptingEnvironment::enabled());
    EXPECT_EQ(ZDScriptingEnvironment::environmentForPortfolio(portfolio), nullptr);
    int made = 0;
    // Counts its calls, so the test can tell an environment that was found again from one made
    // anew.
    ZDScriptingEnvironment::setScriptingContextCreator([&](const std::shared_ptr<ZDPortfolio>& p) {
        ++made;
        return ZDScriptingContext::makeContextWithPortfolio(p);
    });
    // This lookup creates nothing: with a creator set but no environment asked for yet, it returns
    // null.
    EXPECT_EQ(ZDScriptingEnvironment::environmentIfConfigured(portfolio.get()), nullptr);
    auto env = ZDScriptingEnvironment::environmentForPortfolio(portfolio);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(ZDScriptingEnvironment::environmentForPortfolio(portfolio), env);
    EXPECT_EQ(ZDScriptingEnvironment::environmentIfConfigured(portfolio.get()), env);
    // Two requests and one lookup share a single environment, so the creator has run once.
    EXPECT_EQ(made, 1);
    // A temporary environment has a context of its own over the same document.
    auto temporary = ZDScriptingEnvironment::makeScriptingEnvironmentForPortfolio(portfolio);
    EXPECT_NE(temporary->context(), env->context());
    EXPECT_EQ(temporary->context()->portfolio(), portfolio);
    // The variable becomes a global of the temporary context only. The next script, run in the
    // portfolio's own environment, must fail to find it.
    ASSERT_FALSE(temporary->runScript("var leaked = 1;").has_value());
    // value_or() stands in a default error when there is none, so an empty optional is not
    // dereferenced if the script unexpectedly succeeds.
    EXPECT_FALSE(env->runScript("leaked").value_or(fnd::Error()).localizedDescription.empty());
    // Failures come back as errors with the script's message.
    auto error = env->runScript("\nnull.x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, ZDJavaScriptErrorDomain);
    EXPECT_EQ(error->code, ZDJavaScriptExceptionError);
    EXPECT_NE(error->localizedDescription.find("(line 2)"), std::string::npos) << error->localizedDescription;
}

TEST_F(ScriptingContextTest, ARunawayScriptIsStoppedAndReportedAsInterrupted) {
    // Built directly over the fixture's context, without a creator, so that the limit set on that
    // context's engine governs the run and eval() can use the same context afterwards.
    auto env = std::make_shared<ZDScriptingEnvironment>(context);
    context->engine().setTimeLimit(0.05);
    // The rename comes before the endless loop, so it shows whether finished work survives the
    // stop.
    auto error = env->runScript("document.canvases[0].name = 'before'; for (;;) {}");
    ASSERT_TRUE(error.has_value());
    // A stopped script has its own code, so a caller can tell it from one that threw.
    EXPECT_EQ(error->code, ZDJavaScriptInterruptedError);
    EXPECT_NE(error->localizedDescription.find("ran longer than"), std::string::npos) << error->localizedDescription;
    // What it did before it was stopped stays done (and undoable), and the context still works.
    EXPECT_EQ(portfolio->models()[0]->sheetTitle(), "before");
    EXPECT_EQ(eval("document.canvases.length"), JSValue(2));
}

TEST_F(ScriptingContextTest, AnActionLineEndedByTheContinuationMarkGoesOnOnTheNextLine) {
    // The escape is the not sign, AppleScript's continuation mark. JavaScript has no such token,
    // so the script can only parse if the mark is taken out before the line break. The two halves
    // then add up to "continued".
    const std::string continued = "document.canvases[0].name = 'con' +\u00AC\n  'tinued';";
    // The mark counts before a carriage return and line feed as well as before a lone line feed.
    // No value means no syntax error.
    EXPECT_FALSE(ZDScriptingEnvironment::checkScriptSyntax("var a = f(1,\u00AC\r\n 2);").has_value());
    EXPECT_FALSE(ZDScriptingEnvironment::checkScriptSyntax(continued).has_value());
    // A mark anywhere else is the character it is: here a syntax error on the line it stands on.
    auto misplaced = ZDScriptingEnvironment::checkScriptSyntax("var a = 1;\nvar b = \u00AC 2;");
    ASSERT_TRUE(misplaced.has_value());
    EXPECT_EQ(misplaced->line, 2);
    // The line break stays: an error after a continued line names its own line.
    auto later = ZDScriptingEnvironment::checkScriptSyntax("var a = 1 +\u00AC\n 2;\nvar = ;");
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->line, 3);
    auto env = std::make_shared<ZDScriptingEnvironment>(context);
    EXPECT_FALSE(env->runScriptAction(continued).has_value());
    EXPECT_EQ(portfolio->models()[0]->sheetTitle(), "continued");
}

TEST_F(ScriptingContextTest, AScriptsUnusedResultIsNeverConverted) {
    // Setting length to 1e7 gives an array of ten million empty places without storing them. It
    // costs little to make, and only a conversion of the result would be expensive.
    auto env = std::make_shared<ZDScriptingEnvironment>(context);
    // A result far beyond what the engine converts: the run only reports success.
    EXPECT_FALSE(env->runScript("document.canvases[0].name = 'big'; var a = []; a.length = 1e7; a").has_value());
    // The rename shows that the script really ran, so success was not reported for a script that
    // was skipped.
    EXPECT_EQ(portfolio->models()[0]->sheetTitle(), "big");
    // Asked for, the same result fails as too large.
    auto r = context->evaluate("var a = []; a.length = 1e7; a");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error->message.find("too large"), std::string::npos);
}

TEST_F(ScriptingContextTest, PlugInActionsRunWithTheirSelection) {
    ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
    auto env = ZDScriptingEnvironment::environmentForPortfolio(portfolio);
    ZDJavaScriptPlugIns::shared().registerPlugIn(
        "com.example.tools", {{"shout", "selection.graphics.forEach(function (g) { g.text = g.text.toUpperCase(); });"
                                        "selection.canvas.name = 'Shouted';", ""},
                              {"broken", "\nselection.nothing.here = 1;", ""}});
    // The canvas is given as a function and not as a pointer; selection.canvas in the script
    // reaches the canvas it returns, here the first one.
    auto selection = env->context()->selection({box}, [this] { return portfolio->models()[0]; });
    std::vector<std::optional<fnd::Error>> results;
    auto handler = [&](std::optional<fnd::Error> e) { results.push_back(e); };
    env->performAction("com.example.tools", "shout", {selection}, handler);
    env->performAction("com.example.tools", "broken", {selection}, handler);
    env->performAction("com.example.tools", "missing", {selection}, handler);
    env->performAction("com.example.other", "shout", {selection}, handler);
    // The results are read straight after the calls, so each action must have reported to its
    // handler before performAction() returned, and in the order of the calls.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_FALSE(results[0].has_value());
    EXPECT_EQ(box->textArea()->string(), "START");
    EXPECT_EQ(portfolio->models()[0]->sheetTitle(), "Shouted");
    ASSERT_TRUE(results[1].has_value());
    EXPECT_NE(results[1]->localizedDescription.find("(line 2)"), std::string::npos) << results[1]->localizedDescription;
    // An unknown action of a known plug-in and a known action of an unknown plug-in give the same
    // code.
    for (int i : {2, 3}) {
        ASSERT_TRUE(results[i].has_value());
        EXPECT_EQ(results[i]->code, ZDJavaScriptNoSuchActionError);
    }
}

TEST_F(ScriptingContextTest, PlugInsAreReadFromTheirFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share the temporary folder apart.
    fs::path root = fs::temp_directory_path() / ("zd-plugins-" + std::to_string(::getpid()));
    fs::create_directories(root / "com.example.one");
    fs::create_directories(root / "empty");
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before the folder is loaded.
    std::ofstream(root / "com.example.one" / "hello.js") << "return 'hello';";
    std::ofstream(root / "com.example.one" / "notes.txt") << "not an action";
    // The result counts plug-ins, not folders: the empty folder has no action and does not count.
    EXPECT_EQ(ZDJavaScriptPlugIns::shared().loadPlugInsInFolder(root.string()), 1);
    EXPECT_EQ(ZDJavaScriptPlugIns::shared().plugInIdentifiers(), (std::vector<std::string>{"com.example.one"}));
    // An action is named after its file without the extension, and notes.txt is passed over.
    EXPECT_EQ(ZDJavaScriptPlugIns::shared().actionIdentifiers("com.example.one"), (std::vector<std::string>{"hello"}));
    // A folder that does not exist gives zero and no exception.
    EXPECT_EQ(ZDJavaScriptPlugIns::shared().loadPlugInsInFolder((root / "missing").string()), 0);
    fs::remove_all(root);
}

}  // namespace

#include "AppleScript/ZDScriptBridge.h"

namespace {

// Every call makes a configuration of its own over the one module value,
// with the seven classes scripts meet, in order, and a new checker on
// every call of its factory.
TEST(RuntimeConfigurationTest, EachCallGivesANewConfigurationOfTheSameModule) {
    using Kind = zjs::Configuration::Kind;
    zjs::Configuration first = RuntimeConfiguration();
    zjs::Configuration second = RuntimeConfiguration();
    ASSERT_EQ(first.modules().size(), 1u);
    ASSERT_EQ(second.modules().size(), 1u);
    // Compares the pointers, so both configurations must refer to one module and not to equal
    // copies.
    EXPECT_EQ(first.modules()[0], second.modules()[0]);
    EXPECT_EQ(first.modules()[0], ZDScriptBridge::module());
    EXPECT_FALSE(first.modules()[0]->classes.empty());

    // The order counts, since entries are compared by index. The script name given for Document is
    // the one String(document) shows in the fixture's tests.
    const struct {
        const char* objectType;
        Kind kind;
        const char* scriptName;
    } expected[] = {
        {"Application", Kind::DirectObject, ""}, {"NSDocumentProxy", Kind::Proxy, ""},
        {"Document", Kind::Proxy, "DravelDocument"}, {"ToolbarItemProxy", Kind::Proxy, ""},
        {"MenuItemProxy", Kind::Proxy, ""},      {"Window", Kind::Proxy, ""},
        {"GraphicView", Kind::Proxy, ""},
    };
    // Stops the test on a wrong count, because the loop indexes classes() by the table's length.
    ASSERT_EQ(first.classes().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].objectType);
        EXPECT_EQ(first.classes()[i].objectType, expected[i].objectType);
        EXPECT_EQ(first.classes()[i].kind, expected[i].kind);
        EXPECT_EQ(first.classes()[i].scriptName, expected[i].scriptName);
    }
    // Independent: what is added to one is not in the other.
    first.add("Canvas", Kind::Proxy, "Sheet");
    EXPECT_EQ(first.classes().size(), std::size(expected) + 1);
    EXPECT_EQ(second.classes().size(), std::size(expected));
    // A new checker on every call.
    auto a = first.makeChecker();
    auto b = first.makeChecker();
    ASSERT_NE(a, nullptr);
    // Both checkers are still held here, so different pointers do mean different objects; a freed
    // one could have had its address used again.
    EXPECT_NE(a, b);
    EXPECT_NE(a, second.makeChecker());
}

}  // namespace

