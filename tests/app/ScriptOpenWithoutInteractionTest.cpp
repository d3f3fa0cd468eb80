// A script's open and import with {interactionAllowed: false}: the imports
// that would ask (a graph naming no layout, a framework's options, an
// outline's template and mapping, a folder's limits) show no panel and go on with what the panel would start with, on the real event
// loop, and the script gets its document well within the console's limit.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ImportTestSupport.h"
#include "../support/RealLoopSteps.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/TestHooks.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;

namespace {

class ScriptOpenWithoutInteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        auto controller = std::make_unique<ZDDocumentController>();
        documents = controller.get();
        kit::DocumentController::setShared(std::move(controller));
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        // A panel shown would be an alert: it is counted and cancelled.
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            panels.push_back(alert.messageText());
            return kit::AlertSecondButtonReturn;
        });
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        for (auto& d : std::vector<std::shared_ptr<kit::Document>>(documents->documents())) d->close();
        front.reset();
        kit::DocumentController::setShared(nullptr);
        apptest::uninstallImportPlugins();
    }
    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // The front document, with its window, whose environment runs the scripts.
    std::shared_ptr<ZDScriptingEnvironment> frontEnvironment() {
        front = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        documents->addDocument(front);
        front->makeWindowControllers();
        front->showWindows();
        auto* wc = DravelWindowController::fromWindowController(front->windowControllers().front().get());
        return wc ? wc->scriptingEnvironment() : nullptr;
    }
    // Runs the script in the front document's environment; answers the front
    // canvas's title the script leaves, and how long the script took.
    std::string runScript(const std::string& script, double& seconds) {
        auto env = frontEnvironment();
        EXPECT_NE(env, nullptr);
        if (!env) return {};
        const auto start = std::chrono::steady_clock::now();
        if (auto error = env->runScript(script)) ADD_FAILURE() << error->localizedDescription;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return front->portfolio()->models().front()->sheetTitle();
    }
    void closeAll() {
        for (auto& d : std::vector<std::shared_ptr<kit::Document>>(documents->documents())) d->close();
        front.reset();
    }

    apptest::TempHome home;
    ZDDocumentController* documents = nullptr;
    std::shared_ptr<ZDDravelDocument> front;
    std::vector<std::string> panels;
};

// One run of the real loop (it ends once): a step per case. Allowed (the
// default), the graph's panel is asked, and cancelled the script's open fails.
TEST_F(ScriptOpenWithoutInteractionTest, OpenAndImportAskNothing) {
    const fs::path graph = home.root() / "graph.gv";
    write(graph, "digraph { a -> b -> c; a -> c }");
    const fs::path framework = home.root() / "Kit.framework";
    write(framework / "Headers" / "View.h", "@interface KitView : NSObject\n@end\n@interface KitButton : KitView\n@end\n");
    const fs::path outline = home.root() / "plan.xmltyline";
    write(outline, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<outline><columns outline-column=\"t\">"
                   "<column id=\"t\" type=\"text\"><title><text><p><run><lit>Topic</lit></run></p></text></title>"
                   "</column></columns><root>"
                   "<item><values><text><p><run><lit>Plan</lit></run></p></text></values><children>"
                   "<item><values><text><p><run><lit>Draft</lit></run></p></text></values></item>"
                   "</children></item></root></outline>");
    // Outline packages: a folder of an outline type holding contents.xml,
    // and one whose encryption.xml says it is encrypted.
    std::string outlineXML;
    {
        std::ifstream in(outline);
        outlineXML.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path package = home.root() / "pk.tyxline";
    write(package / "contents.xml", outlineXML);
    const fs::path encrypted = home.root() / "enc.tyline";
    write(encrypted / "contents.xml", "ciphertext");
    write(encrypted / "encryption.xml", "<encryption/>");
    const fs::path folder = home.root() / "Tree";
    write(folder / "a.txt", "a");
    write(folder / "sub" / "b.txt", "b");
    // Every plug-in at once: a module is loaded once in a process.
    apptest::installImportPlugin(home, ZD_GRAPHVIZ_PLUGIN_BUNDLE);
    for (const char* bundle : {ZD_XCODE_PLUGIN_BUNDLE, ZD_TESSARY_PLUGIN_BUNDLE, ZD_FOLDER_PLUGIN_BUNDLE})
        fs::copy(bundle, home.root() / "plugins" / fs::path(bundle).filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ZFBundleRegistry::registerBundlesInFolder((home.root() / "plugins").string());
    struct Case {
        const char* what;
        fs::path file;
        const char* script;  // %s: the file
        const char* answer;
        std::vector<std::string> panels;
    };
    const std::vector<Case> cases = {
        {"a graph naming no layout", graph,
         "var d = app.open('%s', {interactionAllowed: false});"
         "document.canvases[0].name = d ? 'opened ' + d.canvases[0].graphics.length : 'null';",
         "opened 6", {}},
        {"a framework", framework,
         "var d = app.open('%s', {interactionAllowed: false});"
         "document.canvases[0].name = d && d.canvases[0].graphics.length > 0 ? 'opened' : 'null';",
         "opened", {}},
        {"an outline", outline,
         "var d = app.open('%s', {interactionAllowed: false});"
         "document.canvases[0].name = d && d.canvases[0].graphics.length > 0 ? 'opened' : 'null';",
         "opened", {}},
        {"an outline package", package,
         "var d = app.open('%s', {interactionAllowed: false});"
         "document.canvases[0].name = d && d.canvases[0].graphicNamed('Draft') ? 'outline' : 'other';",
         "outline", {}},
        {"an encrypted outline package", encrypted,
         "try { app.open('%s', {interactionAllowed: false}); document.canvases[0].name = 'opened'; }"
         "catch (e) { document.canvases[0].name = e.message; }",
         "This document is encrypted.", {}},
        {"an encrypted outline package opened with interaction allowed", encrypted,
         "try { app.open('%s'); document.canvases[0].name = 'opened'; }"
         "catch (e) { document.canvases[0].name = e.message; }",
         "This document is encrypted.", {}},
        {"a folder imported into a canvas", folder,
         "document.canvases[0].import('%s', {interactionAllowed: false});"
         "document.canvases[0].name = document.canvases[0].graphics.length > 0 ? 'imported' : 'empty';",
         "imported", {}},
        {"a graph imported into a canvas", graph,
         "document.canvases[0].import('%s', {interactionAllowed: false});"
         "document.canvases[0].name = 'imported ' + document.canvases[0].graphics.length;",
         "imported 6", {}},
        {"a graph opened with interaction allowed", graph,
         "try { app.open('%s'); document.canvases[0].name = 'opened'; }"
         "catch (e) { document.canvases[0].name = 'failed'; }",
         "failed", {"Choose a layout for the graph"}},
    };
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (const Case& c : cases)
        steps.push_back([this, &c] {
            SCOPED_TRACE(c.what);
            panels.clear();
            std::string script = c.script;
            script.replace(script.find("%s"), 2, c.file.string());
            double seconds = 0;
            EXPECT_EQ(runScript(script, seconds), c.answer);
            EXPECT_EQ(panels, c.panels);
            EXPECT_LT(seconds, 30);
            closeAll();
        });
    testsupport::runRealLoopSteps(&kit::Application::shared(), steps);
}

}  // namespace
