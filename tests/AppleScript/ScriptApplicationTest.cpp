// The application's documents as scripts make, open and import them:
// templates by title and by path, their errors, and imports that take their
// target from the receiver.

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDLineAdding.h"
#include "ScriptBridgeTestSupport.h"
#include "DravelShapes/Stencil.h"

namespace {

using kit::JSValue;

class ScriptApplicationTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        // An empty answer means that no template has the title, which scripts see as error 3.
        ZDApplicationServices::shared().templateWithTitle = [](const std::string& title) {
            return title == "Blank" ? std::string("/res/Templates/UX and UI/Blank.dvtemplate") : std::string();
        };
        ZDApplicationServices::shared().templatePaths = [] {
            return std::vector<std::string>{"/res/Templates/UX and UI/Blank.dvtemplate", "/res/Templates/Charts/Org Chart.dvtemplate"};
        };
        ZDScriptBridge::DocumentServices services;
        services.makeDocument = [this](const std::string& path, std::string& error) -> std::shared_ptr<ZDPortfolio> {
            // Noted before the failure check, so that made also shows requests that came to
            // nothing.
            made.push_back(path);
            if (path.find("missing") != std::string::npos) {
                error = "The file does not exist.";
                return nullptr;
            }
            auto p = std::make_shared<ZDPortfolio>();
            // This one canvas is what the scripts count through canvases.length.
            p->addModelWithUndoManager(nullptr);
            documents.push_back(p);
            return p;
        };
        services.openDocument = [this](const std::string& path, std::string& error) -> std::shared_ptr<ZDPortfolio> {
            if (path == "/files/keys.dravel-shortcuts") return nullptr;  // handed elsewhere: no document, no error
            if (path != "/files/other.dravel") {
                error = "No such file.";
                return nullptr;
            }
            // The same object is answered at each call, not a copy, which lets the import test
            // check that importing leaves it alone.
            return source;
        };
        // Imports and opening thus meet the same files and errors. The copy has to be made before
        // services is moved away.
        services.readDocument = services.openDocument;
        ZDScriptBridge::setDocumentServices(std::move(services));
        // The file to open or import: one canvas of two connected shapes.
        source = std::make_shared<ZDPortfolio>();
        auto canvas = source->addModelWithUndoManager(nullptr);
        canvas->setSheetTitle("Imported", nullptr);
        auto x = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
        auto y = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 0, 10, 10});
        canvas->addGraphic(x, nullptr);
        canvas->addGraphic(y, nullptr);
        // The line is the third graphic of the canvas, after the two rectangles; the import test
        // counts on 3.
        ASSERT_TRUE(addNewLineFromTail(x.get(), y.get(), nullptr, nullptr));
    }
    void TearDown() override {
        // The services are shared by the whole process and would otherwise keep pointers to a
        // fixture that is gone.
        ZDScriptBridge::setDocumentServices({});
        ZDApplicationServices::shared() = {};
        ScriptBridgeTest::TearDown();
    }

    std::vector<std::string> made;
    // Successful documents only, while made lists failed requests as well.
    std::vector<std::shared_ptr<ZDPortfolio>> documents;
    std::shared_ptr<ZDPortfolio> source;
};

TEST_F(ScriptApplicationTest, TemplatesAreFoundByTitleOrTakenAsPaths) {
    struct Case {
        const char* argument;
        const char* path;  // what the application is asked to read
    } cases[] = {
        {"", ""},                                    // no template: a plain new document
        {"Blank", "/res/Templates/UX and UI/Blank.dvtemplate"},
        {"/home/me/Mine.dvtemplate", "/home/me/Mine.dvtemplate"},
        {"Blank/", "Blank/"},                        // a "/" anywhere is a path, never a title
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison below also proves that exactly one document was
        // asked for.
        made.clear();
        const std::string call = std::string("app.makeDocument('") + c.argument + "')";
        EXPECT_EQ(run(call + ".canvases.length"), JSValue(1.0)) << c.argument;
        EXPECT_EQ(made, std::vector<std::string>{c.path}) << c.argument;
    }
    made.clear();
    // Leaving the argument out equals passing an empty title: the service gets an empty path.
    EXPECT_EQ(run("app.makeDocument().canvases.length"), JSValue(1.0));
    EXPECT_EQ(made, std::vector<std::string>{""});
}

TEST_F(ScriptApplicationTest, AnUnknownTitleIsError3AndAnUnreadableFileError6) {
    // failure gives the error number and message joined by "|". An unknown title stops before
    // makeDocument is called, which is why made holds only the second path below.
    EXPECT_EQ(failure("app.makeDocument('Nothing')"), "3|No template named Nothing");
    EXPECT_EQ(failure("app.makeDocument('/t/missing.dvtemplate')"), "6|/t/missing.dvtemplate: The file does not exist.");
    // Neither made a document.
    EXPECT_EQ(made, std::vector<std::string>{"/t/missing.dvtemplate"});
    EXPECT_TRUE(documents.empty());
}

TEST_F(ScriptApplicationTest, StencilsAreTheKnownStencilFiles) {
    std::vector<std::string> loaded;
    // Answers at once and with nulls: the test is about which files are asked for and whether the
    // completion arrives, not about their content.
    ZDApplicationServices::shared().stencilLoader = [&](const Stencil& s, const Stencil::Completion& done) {
        loaded.push_back(s.url());
        done(nullptr, nullptr);
    };
    EXPECT_EQ(run("app.stencils.length"), JSValue(0)) << "none known";
    ZDApplicationServices::shared().stencilPaths = [] {
        return std::vector<std::string>{"/res/Stencils/Basic Shapes.dvstencil", "/home/u/Stencils/Network Gear.dvstencil"};
    };
    // The name is the file name without folder and extension; the file is the full path.
    EXPECT_EQ(run("app.stencils.map(function (s) { return s.name + '=' + s.file; }).join('|')"),
              JSValue("Basic Shapes=/res/Stencils/Basic Shapes.dvstencil|"
                      "Network Gear=/home/u/Stencils/Network Gear.dvstencil"));
    // Each carries the application's loader, which opens its file when asked.
    const kit::JSValue list = run("app.stencils");
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.array().size(), 2u);
    int answered = 0;
    for (const auto& value : list.array()) {
        // Gets the native stencil behind the script object, so that its loader can be called
        // directly.
        auto stencil = context->bridge().runtime().target<Stencil>(value, "Stencil");
        ASSERT_NE(stencil, nullptr);
        stencil->loadDocument([&](std::shared_ptr<kit::Document>, std::shared_ptr<ZDPortfolio>) { ++answered; });
    }
    // Compares order and number as well: one load for each stencil, in the order of the list.
    EXPECT_EQ(loaded, (std::vector<std::string>{"/res/Stencils/Basic Shapes.dvstencil",
                                                "/home/u/Stencils/Network Gear.dvstencil"}));
    EXPECT_EQ(answered, 2);
    // The loader refers to the local vector loaded and must not outlive it.
    ZDApplicationServices::shared().stencilLoader = nullptr;
}

TEST_F(ScriptApplicationTest, AvailableTemplatesNameFolderAndTemplate) {
    // Just the last folder and the bare file name remain: "/res/Templates/Charts/Org
    // Chart.dvtemplate" becomes "Charts/Org Chart".
    EXPECT_EQ(run("app.availableTemplates.join('|')"), JSValue("UX and UI/Blank|Charts/Org Chart"));
}

TEST_F(ScriptApplicationTest, OpenAnswersTheDocument) {
    EXPECT_EQ(run("app.open('/files/other.dravel').canvases[0].name"), JSValue("Imported"));
    // The seven characters are the error number with its "|"; the message is left open here and
    // checked in the import test.
    EXPECT_EQ(failure("app.open('/files/none.dravel')").substr(0, 7), "-10024|");
    EXPECT_EQ(failure("app.open(5)").substr(0, 2), "6|");
    // A file that opens no document (a shortcut set) answers null, no error.
    EXPECT_EQ(run("app.open('/files/keys.dravel-shortcuts') === null"), JSValue(true));
}

TEST_F(ScriptApplicationTest, ImportsAddToTheirReceiverAsOneUndoStep) {
    // Sent to the document: the file's canvases are added after the last one.
    run("document.import('/files/other.dravel')");
    // The document starts with two canvases and the file brings one, which lands at index 2.
    ASSERT_EQ(portfolio->models().size(), 3u);
    EXPECT_EQ(portfolio->models()[2]->graphics().size(), source->models()[0]->graphics().size());
    // Sent to a canvas: the graphics land on that canvas, connected as before.
    const std::size_t before = second->graphics().size();
    run("document.canvases[1].import('/files/other.dravel')");
    ASSERT_EQ(second->graphics().size(), before + source->models()[0]->graphics().size());
    // Counts lines attached at both ends. The single one expected is the imported line, whose ends
    // must lead to the imported rectangles for the count to hold.
    std::size_t connected = 0;
    for (const auto& g : second->graphics())
        if (auto* l = dynamic_cast<LineGraphic*>(g.get()); l && l->head() && l->tail()) ++connected;
    EXPECT_EQ(connected, 1u);
    // The file itself is untouched.
    EXPECT_EQ(source->models()[0]->graphics().size(), 3u);
    EXPECT_EQ(failure("c.import('/files/none.dravel')"), "-10024|/files/none.dravel: No such file.");
    // Both imports must be taken back: the added canvas, and the graphics that went onto the
    // second one.
    undoAll();
    EXPECT_EQ(portfolio->models().size(), 2u);
    EXPECT_EQ(second->graphics().size(), before);
}

}  // namespace

#include "AppleScript/javascript/ZDApplication.h"
#include "DravelShapes/ZDExportSettings.h"

namespace {

TEST_F(ScriptBridgeTest, TheApplicationsExportSettings) {
    // The application object outlives the test, so a destructor resets it even when an ASSERT
    // returns early.
    struct Forget {
        ~Forget() { ZDApplication::shared().setScriptExportSettings(nullptr); }
    } forget;
    // Both names give new defaults on every read.
    for (const char* name : {"defaultExportSettings", "newExportSettings"}) {
        SCOPED_TRACE(name);
        // Kept as source text, so that each use in a script is a read of its own.
        const std::string read = std::string("app.") + name;
        // Checks two things in one value: d differs from a fresh read, and only then does the
        // expression give that read's scale, still 1 although d was set to 3.
        EXPECT_EQ(run("var d = " + read + "; d.scale = 3; d !== " + read + " && " + read + ".scale"), JSValue(1));
        EXPECT_EQ(run("d.scale"), JSValue(3));
    }
    // The kept settings: none at first, then the object a script stores, held by the application.
    EXPECT_EQ(run("app.exportSettings"), JSValue::null());
    // Setting kept to null drops the script's own reference, leaving the application to hold the
    // object.
    run("var kept = app.defaultExportSettings; kept.scale = 2; kept.area = 'entire document'; app.exportSettings = kept; kept = null");
    auto held = ZDApplication::shared().scriptExportSettings();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->exportAreaType(), ZDExportAreaEntireDocument);
    // Unlike the defaults above, the kept settings are the same object at every read.
    EXPECT_EQ(run("app.exportSettings === app.exportSettings && app.exportSettings.scale"), JSValue(2));
    // Setting the scale leaves one size with no suffix, whatever sizes there were.
    held->setExportSizes({fnd::Value(1.0), fnd::Value(std::string()), fnd::Value(2.0), fnd::Value(std::string("@2x"))});
    EXPECT_EQ(run("app.exportSettings.scale = 4; app.exportSettings.scale"), JSValue(4));
    EXPECT_EQ(held->exportSizePairs(), (std::vector<std::pair<double, std::string>>{{4, ""}}));
    // rfind from position 0 can match only at the start, so this asks whether the error begins
    // with "6|". The refused assignment must leave the stored settings in place, as the next line
    // checks.
    EXPECT_EQ(failure("app.exportSettings = document").rfind("6|", 0), 0u);
    EXPECT_EQ(ZDApplication::shared().scriptExportSettings(), held);
    run("app.exportSettings = null");
    EXPECT_EQ(ZDApplication::shared().scriptExportSettings(), nullptr);
    EXPECT_EQ(run("app.exportSettings"), JSValue::null());
    // No document's own settings were touched.
    EXPECT_EQ(portfolio->exportSettings()->exportAreaType(), ZDExportSettings().exportAreaType());
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, ScriptsReadAndSetTheClickedGraphicWhichIsHeldWeakly) {
    // Resets the shared application on every way out of the test.
    struct Forget {
        ~Forget() { ZDApplication::shared().setClickedGraphic(nullptr); }
    } forget;
    // The test must not depend on a graphic clicked in an earlier one.
    ZDApplication::shared().setClickedGraphic(nullptr);
    EXPECT_EQ(run("app.clickedGraphic"), JSValue::null());
    run("app.clickedGraphic = a");
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), a);
    EXPECT_EQ(run("app.clickedGraphic === a"), JSValue(true));
    EXPECT_EQ(failure("app.clickedGraphic = c").rfind("6|", 0), 0u) << "a canvas is no graphic";
    // The refused canvas has not displaced the graphic set before.
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), a);
    run("app.clickedGraphic = null");
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);
    // A graphic that goes is forgotten.
    ZDApplication::shared().setClickedGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 5, 5}));
    // The rectangle's only shared pointer was the temporary passed in, which ended with that
    // statement; a null here shows that the application does not keep the graphic alive.
    EXPECT_EQ(run("app.clickedGraphic"), JSValue::null());
}

}  // namespace
