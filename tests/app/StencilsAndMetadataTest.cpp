// The stencil display mode, downloaded stencils, the metadata of resources
// (on file and in an open document) and the stencil documents handed to the
// automation module.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/Stencil.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "kit/DocumentController.h"
#include "foundation/Bundle.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "ZorvLibrary/ZLLibrary.h"

namespace fs = std::filesystem;

namespace {

// Writes a stencil with one canvas and one rectangle. User data is set only when it is not null,
// so a caller that passes none gets a file without any set here.
void writeStencil(const fs::path& path, fnd::Value userData = {}) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 20}), nullptr);
    if (!userData.isNull()) p.setUserData(userData, nullptr);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(writePortfolio(p, path.string(), {}).ok());
}

// Reads the file into a portfolio of its own, so changes in an open document that are not saved do
// not show. An unreadable file gives a null value, which then fails the caller's comparison.
fnd::Value userDataOnDisk(const fs::path& path) {
    ZDPortfolio p;
    if (!readPortfolio(p, path.string())) return {};
    return p.userData();
}

// Each test gets a delegate whose stencils folder lies in a temporary home, so downloads and
// metadata never touch the user's own files.
class StencilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        delegate = std::make_unique<DravelAppDelegate>(defaults, nullptr, (home.root() / "t").string(), stencils().string(), "");
    }
    // Builds the path only; the folder itself need not exist yet.
    fs::path stencils() const { return home.root() / "Stencils"; }
    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    // Declared last and so destroyed first, while the defaults and the home folder it was built on
    // are still there.
    std::unique_ptr<DravelAppDelegate> delegate;
};

TEST_F(StencilsTest, DisplayModesTwoAndThreeCloseTheFloatingStencilBrowser) {
    // The application's registry, with the stencil windows it hands it.
    ZDInspectorRegistry* registry = delegate->inspectorRegistryForWindow(nullptr);
    ASSERT_NE(registry, nullptr);
    registry->openStencilBrowserWindowAtPoint({100, 500});
    // The browser must be open beforehand, or finding it closed after the change would prove
    // nothing.
    ASSERT_TRUE(registry->isMainStencilWindowOpen());
    kit::MenuItem item("Stencils in the Sidebar", kit::Selector("changeStencilDisplayPreference:"));
    // The command takes the mode from the tag of the item that sends it.
    item.setTag(3);
    delegate->changeStencilDisplayPreference(&item);
    EXPECT_EQ(delegate->stencilDisplayPreference(), 3);
    EXPECT_FALSE(registry->isMainStencilWindowOpen());

    // Modes 0 and 1 apply at once; without a document window nothing opens.
    item.setTag(1);
    delegate->changeStencilDisplayPreference(&item);
    EXPECT_EQ(delegate->stencilDisplayPreference(), 1);
    EXPECT_FALSE(registry->isMainStencilWindowOpen());
    // Leaves no floating window on screen for the tests that follow in this process.
    registry->removeAllFloatingWindows();
}

// Reads in binary mode, so the comparison covers the exact bytes. A file that cannot be opened
// gives an empty string.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(StencilsTest, ADownloadedStencilIsStoredUnderAFreeName) {
    writeStencil(stencils() / "Network.dvstencil");
    // Taken before the download, to show afterwards that the file already there kept its bytes.
    const std::string before = contentsOf(stencils() / "Network.dvstencil");
    // The name is taken, so a number goes in before the extension: "Network.dvstencil" becomes
    // "Network 2.dvstencil". The bytes are no real stencil, yet they are stored and listed:
    // storing does not depend on reading them.
    auto result = delegate->didDownloadStencil({"Network.dvstencil", "downloaded"});
    ASSERT_TRUE(result.ok());
    const std::string stored = result.value();
    EXPECT_EQ(stored, (stencils() / "Network 2.dvstencil").string());
    EXPECT_EQ(contentsOf(stored), "downloaded");
    EXPECT_EQ(contentsOf(stencils() / "Network.dvstencil"), before) << "the stencil already there stays";
    // The browser lists it at once.
    bool listed = false;
    for (const auto& group : delegate->resourceManager().groupsForResourceType(ZUIResourceTypeStencil))
        for (const auto& url : group.urls) listed = listed || url == stored;
    EXPECT_TRUE(listed);
}

// Slashes become colons, which leaves a single file name inside the folder. Names that are empty,
// start with a dot or contain a line break are refused.
TEST_F(StencilsTest, ADownloadedNameNeverLeadsOutOfTheStencilsFolder) {
    struct Case {
        std::string name;
        std::string stored;  // empty: refused
    } cases[] = {
        {"Net/Gear.dvstencil", "Net:Gear.dvstencil"},
        // It would land as "..:..:escape.dvstencil", a hidden file the list never shows: refused.
        {"../../escape.dvstencil", ""},
        {".hidden.dvstencil", ""},
        {"/tmp/abs.dvstencil", ":tmp:abs.dvstencil"},
        {"..", ""},
        {"", ""},
        {"two\nlines.dvstencil", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = delegate->didDownloadStencil({c.name, "bytes"});
        // A refusal comes back as an error result, not as an empty path, so the caller has a
        // message to show.
        if (c.stored.empty()) {
            ASSERT_FALSE(stored.ok());
            EXPECT_EQ(stored.error().localizedDescription, "The downloaded stencil has an unusable name.")
                << "the refusal is answered, for the browser to present";
        } else {
            ASSERT_TRUE(stored.ok());
            // Joining a folder with an absolute path discards the folder in std::filesystem, so
            // "/tmp/abs.dvstencil" would leave it if the slashes stayed. As ":tmp:abs.dvstencil"
            // it is an ordinary name in the folder.
            EXPECT_EQ(stored.value(), (stencils() / c.stored).string());
            EXPECT_EQ(contentsOf(stored.value()), "bytes");
        }
    }
    // Nothing outside the folder was written.
    EXPECT_FALSE(fs::exists(home.root() / "escape.dvstencil"));
    EXPECT_FALSE(fs::exists("/tmp/abs.dvstencil"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(stencils())) files += entry.is_regular_file();
    // Of the seven names two are accepted, "Net:Gear.dvstencil" and ":tmp:abs.dvstencil"; a third
    // file would mean that a refused name had still left something behind.
    EXPECT_EQ(files, 2u);
}

TEST_F(StencilsTest, AStencilThatCannotBeCopiedIsReported) {
    // A file where the stencils folder should be: nothing can be copied into it.
    fs::remove_all(stencils());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the delegate tries to use its path as a folder.
    std::ofstream(stencils()) << "not a folder";
    auto stored = delegate->didDownloadStencil({"Locked.dvstencil", "bytes"});
    ASSERT_FALSE(stored.ok());
    // The name is a usable one, so the message speaks of the copy and differs from the one for a
    // refused name.
    EXPECT_EQ(stored.error().localizedDescription, "The stencil could not be copied into your stencils folder.");
    EXPECT_FALSE(fs::exists(stencils() / "Locked.dvstencil"));
    fs::remove(stencils());
}

TEST_F(StencilsTest, MetadataIsWrittenIntoTheFileOrIntoTheOpenDocument) {
    const fs::path path = stencils() / "Shapes.dvstencil";
    fnd::Value initial;
    // One entry is a metadata key and the other is not, to show that an update replaces the first
    // kind and leaves the second alone.
    initial.set("kMDItemDescription", fnd::Value("old"));
    initial.set("Owner", fnd::Value("Ann"));
    writeStencil(path, initial);
    EXPECT_EQ(delegate->spotlightMetadataForResourceAtURL(path.string()), initial);

    fnd::Value metadata;
    metadata.set("kMDItemSubject", fnd::Value("Networks"));
    delegate->updateSpotlightMetadata(metadata, path.string());
    // Pending events are handled before the file is read back.
    kit::Application::shared().processEvents();
    // The update holds only a subject, so the result has the new subject, no description and the
    // old owner.
    fnd::Value onDisk = userDataOnDisk(path);
    EXPECT_EQ(onDisk["kMDItemSubject"].stringValue(), "Networks");
    EXPECT_TRUE(onDisk["kMDItemDescription"].isNull()) << "absent from the metadata: removed";
    EXPECT_EQ(onDisk["Owner"].stringValue(), "Ann") << "other entries stay";

    // Open as a document: the document changes (undoably), the file does not.
    auto doc = std::make_shared<ZDDravelDocument>();
    doc->setFileType(fnd::TypeStencil);
    ASSERT_TRUE(doc->readFromURL(path.string(), fnd::TypeStencil).ok());
    // The path and the entry in the shared controller are what tie this document to the file;
    // without them the update would go to the file, as in the first half.
    doc->setFileURL(path.string());
    kit::DocumentController::shared().addDocument(doc);
    fnd::Value other;
    other.set("kMDItemSubject", fnd::Value("Racks"));
    delegate->updateSpotlightMetadata(other, path.string());
    EXPECT_EQ(doc->portfolio()->userData()["kMDItemSubject"].stringValue(), "Racks");
    // The file still has the subject from the first half, so the change is in the document alone
    // until it is saved.
    EXPECT_EQ(userDataOnDisk(path)["kMDItemSubject"].stringValue(), "Networks");
    // The change sits in an undo group that is still open; closing it makes it a finished step
    // that undo() can take back.
    doc->undoManager()->endAutomaticGroupIfOpen();
    doc->undoManager()->undo();
    EXPECT_EQ(doc->portfolio()->userData()["kMDItemSubject"].stringValue(), "Networks");
    // The shared controller outlives the test and would otherwise keep the document.
    kit::DocumentController::shared().removeDocument(doc.get());
}

TEST_F(StencilsTest, StencilDocumentsForTheAutomationModule) {
    const fs::path good = stencils() / "Good.dvstencil", bad = stencils() / "Bad.dvstencil";
    writeStencil(good);
    apptest::writeFile(bad, "not a stencil");
    // Counts the answers. The total is checked right after the last request, without running the
    // event loop, so each request must have answered before it returned.
    int calls = 0;
    DravelAppDelegate::loadStencilDocument(good.string(), [&](std::shared_ptr<kit::Document> d, std::shared_ptr<ZDPortfolio> p) {
        ++calls;
        ASSERT_TRUE(d && p);
        EXPECT_EQ(p->models().size(), 1u);
    });
    // A file with the right extension but unreadable contents answers with neither document nor
    // portfolio, so a caller needs to test only for null.
    DravelAppDelegate::loadStencilDocument(bad.string(), [&](std::shared_ptr<kit::Document> d, std::shared_ptr<ZDPortfolio> p) {
        ++calls;
        EXPECT_FALSE(d || p);
    });
    // This file is never written and is not named as a stencil either; the request is answered all
    // the same.
    DravelAppDelegate::loadStencilDocument((home.root() / "notes.txt").string(),
                                           [&](std::shared_ptr<kit::Document> d, std::shared_ptr<ZDPortfolio> p) {
                                               ++calls;
                                               EXPECT_FALSE(d || p);
                                           });
    EXPECT_EQ(calls, 3);
}

// The application controller hands its loader to the automation module:
// the Stencil objects the module makes open their file through it.
TEST(StencilLoaderTest, TheApplicationsLoaderReachesTheAutomationModulesStencils) {
    apptest::TempHome home;
    // No loader may be set beforehand, or the one found below could not be credited to the
    // controller.
    EXPECT_FALSE(ZDApplicationServices::shared().stencilLoader);
    const fs::path good = home.root() / "Good.dvstencil";
    writeStencil(good);
    {
        auto controller = ZDMakeApplicationController();
        // Refers to the shared entry itself and not to a copy, so it is used only inside this
        // block, while the controller keeps it filled.
        const Stencil::Loader& loader = ZDApplicationServices::shared().stencilLoader;
        ASSERT_TRUE(loader);
        std::shared_ptr<kit::Document> document;
        std::shared_ptr<ZDPortfolio> portfolio;
        // The Stencil is a temporary that is gone after this statement; the document and portfolio
        // stay alive through the shared pointers moved out here.
        Stencil(good.string(), loader).loadDocument([&](auto d, auto p) {
            document = std::move(d);
            portfolio = std::move(p);
        });
        ASSERT_TRUE(document && portfolio);
        // The portfolio handed over is the document's own object, not a second reading of the
        // file, so a change to one is a change to the other.
        EXPECT_EQ(dynamic_cast<ZDDravelDocument*>(document.get())->portfolio(), portfolio);
        EXPECT_EQ(portfolio->models().size(), 1u);
        bool answered = false;
        // A missing file must still call back. The flag shows that it did, since the expectation
        // inside the callback would go unchecked if it were never called.
        Stencil((home.root() / "none.dvstencil").string(), loader).loadDocument([&](auto d, auto p) {
            answered = true;
            EXPECT_FALSE(d || p);
        });
        EXPECT_TRUE(answered);
    }
    // Gone with the controller; a stencil without a loader answers none and none.
    EXPECT_FALSE(ZDApplicationServices::shared().stencilLoader);
    bool answered = false;
    // The file itself is good, so the empty answer is due to the missing loader alone.
    Stencil(good.string(), nullptr).loadDocument([&](auto d, auto p) {
        answered = true;
        EXPECT_FALSE(d || p);
    });
    EXPECT_TRUE(answered);
}

}  // namespace

namespace {

TEST(DiagramStyle, ATemplateBecomesTheStyleOfOneCanvasUndoably) {
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller(defaults, nullptr, "", "", "");
    ZDPortfolio portfolio;
    fnd::UndoManager um;
    // applyTemplate is given only a canvas, so its undo step reaches this manager through the
    // portfolio that owns the canvas. The canvases are added with no manager of their own.
    portfolio.setUndoManager(&um);
    auto first = portfolio.addModelWithUndoManager(nullptr);
    auto second = portfolio.addModelWithUndoManager(nullptr);
    // The test makes no template file; what is checked is the path recorded on the canvas. The
    // second canvas shows that the style belongs to one canvas and not to the whole portfolio.
    controller.applyTemplate("/styles/Org Chart.dvtemplate", first.get());
    EXPECT_EQ(first->outlineStyleURL(), "/styles/Org Chart.dvtemplate");
    EXPECT_EQ(second->outlineStyleURL(), "");
    controller.applyTemplate("/styles/Other.dvtemplate", nullptr);  // no canvas: nothing
    // Closes the group opened by the change, so that the step can be named and undone.
    um.endAutomaticGroupIfOpen();
    ASSERT_TRUE(um.canUndo());
    EXPECT_EQ(um.undoActionName(), "Apply Diagram Style");  // Edit > Undo names the step
    // One undo brings back the state before the template: the canvas has no style path again.
    um.undo();
    EXPECT_EQ(first->outlineStyleURL(), "");
}

}  // namespace
