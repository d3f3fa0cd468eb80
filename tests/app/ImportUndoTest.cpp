// An imported drawing opens as it was laid out, with nothing to undo: the
// layout an import runs is where the document starts, not a step the user
// could take back (undoing it would pile the graph up where the import first
// put it). Each import kind, opened as File > Open and File > Open Folder as
// Diagram do, on the real event loop.

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ImportTestSupport.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/ZDDocumentController.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/OpenPanel.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first, since an output stream does not make them; this is how
// the framework and model packages come to exist as directories. The stream is a temporary, so the
// file is flushed and closed by the end of the statement.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Keyed by the graphic's address, so comparing two maps taken from one canvas shows a graphic
// added, removed or replaced as well as one moved. The keys mean something only while that canvas
// keeps its graphics.
std::map<const Graphic*, draw::Rect> framesOf(ZDModel& canvas) {
    std::map<const Graphic*, draw::Rect> out;
    for (Graphic* g : canvas.allGraphics()) out[g] = g->geometricBounds();
    return out;
}

TEST(ImportUndoTest, AnImportedDrawingOpensLaidOutWithNothingToUndo) {
    kit::Application::shared();
    apptest::TempHome home;
    ZDDocumentController controller;
    // Every plug-in at once: a module is loaded once in a process.
    apptest::installImportPlugin(home, ZD_GRAPHVIZ_PLUGIN_BUNDLE);
    // Copied directly because installImportPlugin begins by forgetting every registered bundle: a
    // second call would drop the Graphviz one.
    for (const char* bundle : {ZD_XCODE_PLUGIN_BUNDLE, ZD_EOMODEL_PLUGIN_BUNDLE, ZD_FOLDER_PLUGIN_BUNDLE,
                               ZD_TESSARY_PLUGIN_BUNDLE, ZD_PDF_PLUGIN_BUNDLE})
        fs::copy(bundle, home.root() / "plugins" / fs::path(bundle).filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The folder was registered when it held one bundle; this second pass picks up the five added
    // since.
    ZFBundleRegistry::registerBundlesInFolder((home.root() / "plugins").string());
    // Every options panel is answered with its first button (Import).
    kit::testing::setAlertResponder([](const kit::Alert&) { return kit::AlertFirstButtonReturn; });

    const fs::path graph = home.root() / "clusters.gv";
    // Eight nodes: two chains of three, each in its own cluster, joined by start and end.
    write(graph, "digraph G { graph [layout=dot];\n"
                 "  subgraph cluster_0 { a0 -> a1 -> a2; }\n"
                 "  subgraph cluster_1 { b0 -> b1 -> b2; }\n"
                 "  start -> a0; start -> b0; a2 -> end; b2 -> end; }\n");
    const fs::path framework = home.root() / "Kit.framework";
    // One protocol and three classes: two subclasses of KitView, one of which also adopts Drawing.
    write(framework / "Headers" / "View.h",
          "@protocol Drawing\n- (void)draw;\n@end\n@interface KitView : NSObject\n@end\n"
          "@interface KitButton : KitView <Drawing>\n@end\n@interface KitLabel : KitView\n@end\n");
    const fs::path model = home.root() / "Shop.eomodeld";
    write(model / "index.eomodeld", "{ entities = ( { name = Order; }, { name = Item; } ); }");
    // Order lists items as a class property and also describes it as a to-many relationship, whose
    // destination is the entity in the other plist.
    write(model / "Order.plist",
          "{ classProperties = ( number, items ); relationships = ( { name = items; destination = Item; isToMany = Y; } ); }");
    write(model / "Item.plist", "{ classProperties = ( price ); }");
    const fs::path outline = home.root() / "plan.xmltyline";
    // A single column and a small tree: Plan with the children Draft and Review.
    write(outline, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<outline><columns outline-column=\"t\">"
                   "<column id=\"t\" type=\"text\"><title><text><p><run><lit>Topic</lit></run></p></text></title>"
                   "</column></columns><root>"
                   "<item><values><text><p><run><lit>Plan</lit></run></p></text></values><children>"
                   "<item><values><text><p><run><lit>Draft</lit></run></p></text></values></item>"
                   "<item><values><text><p><run><lit>Review</lit></run></p></text></values></item>"
                   "</children></item></root></outline>");
    const fs::path pdf = home.root() / "page.pdf";
    {
        // A page of 200 by 100 points with one filled rectangle, spanning 20 to 80 across and 20
        // to 60 down.
        cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 200, 100);
        cairo_t* cr = cairo_create(s);
        cairo_rectangle(cr, 20, 20, 60, 40);
        cairo_fill(cr);
        cairo_destroy(cr);
        // Dropping the last reference finishes the PDF on disk, so this must come after the
        // context is destroyed and before the file is opened.
        cairo_surface_destroy(s);
    }
    const fs::path folder = home.root() / "Tree";
    write(folder / "a.txt", "a");
    write(folder / "sub" / "b.txt", "b");
    write(folder / "sub" / "c.txt", "c");

    struct Case {
        const char* what;
        fs::path file;
        bool asFolder;
    };
    const Case cases[] = {
        {"a DOT graph", graph, false},         {"a framework", framework, false}, {"an EOModel", model, false},
        {"an outline", outline, false},        {"a PDF", pdf, false},             {"a folder", folder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<fnd::Error> error;
        if (c.asFolder) {
            // Answers the panel with the case's folder. The lambda holds a reference to the loop's
            // case, so it is taken out as soon as openFolder returns.
            kit::testing::setOpenPanelResponder([&](const kit::OpenPanel&) { return std::vector<std::string>{c.file.string()}; });
            controller.openFolder(nullptr);
            kit::testing::setOpenPanelResponder(nullptr);
        } else {
            // Only this branch reports through the callback; for a folder, the document count
            // below shows whether it opened.
            controller.openDocumentWithContentsOfURL(
                c.file.string(), false, [&](std::shared_ptr<kit::Document>, bool, std::optional<fnd::Error> e) { error = e; });
        }
        kit::Application::shared().processEvents();
        ASSERT_FALSE(error) << error->localizedDescription;
        // Exactly one, because each pass closes and removes its document at the end.
        ASSERT_EQ(controller.documents().size(), 1u);
        auto* doc = dynamic_cast<GraphDocument*>(controller.documents().front().get());
        ASSERT_TRUE(doc && doc->undoManager());
        ZDModel& canvas = *doc->portfolio()->models()[0];
        // An empty canvas would pass the undo and frame checks below without proving anything.
        EXPECT_FALSE(canvas.graphics().empty());
        EXPECT_FALSE(doc->undoManager()->canUndo());
        const auto opened = framesOf(canvas);
        // Nothing lands later either: no layout still on its way moves the
        // drawing or leaves a step to undo.
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 1.0, 0.2);
        kit::Application::shared().processEvents();
        EXPECT_FALSE(doc->undoManager()->canUndo()) << "Undo " << doc->undoManager()->undoActionName();
        EXPECT_EQ(framesOf(canvas), opened);
        // Loops over a copy, as removeDocument changes the controller's own list; the copy also
        // keeps each document alive through both calls.
        for (auto& d : std::vector<std::shared_ptr<kit::Document>>(controller.documents())) {
            d->close();
            controller.removeDocument(d.get());
        }
    }
    // The responder is shared by the process, so it is cleared before another test can meet it.
    kit::testing::setAlertResponder(nullptr);
    apptest::uninstallImportPlugins();
}

}  // namespace
