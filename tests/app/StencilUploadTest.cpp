// File > Upload Stencil to Kessavale: when it is enabled, the sheet it
// opens on the stencil's window, and the preview of the stencil it shows.

#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "ZorvUI/ZUIResourceUpload.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// Writes a file with one canvas and one rectangle for each entry of shapes, as a single file
// unless the caller asks for a package. A failed write is recorded as a failure here but does not
// stop the calling test.
void writeStencil(const fs::path& path, const std::vector<draw::Rect>& shapes, int fileType = NativeFileTypeSingleFile) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    for (const auto& r : shapes) canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", r), nullptr);
    fs::create_directories(path.parent_path());
    NativeWriteOptions options;
    options.preferredFileType = fileType;
    ASSERT_TRUE(writePortfolio(p, path.string(), options).ok());
}

// Holds a delegate under test and at most one open stencil document. Alerts are collected as
// texts, so a test can tell a quiet success from a presented error.
class StencilUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // Installed before any document is opened, since openStencil adds to the shared controller
        // and the tests ask that same controller for the topmost document.
        kit::DocumentController::setShared(std::make_unique<ZDDocumentController>());
        DravelWindowController::registerStoryboardController();
        // Answers each alert at once, so no test waits for a person to press a button. It captures
        // this fixture and is therefore taken out again in TearDown.
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back(a.messageText());
            return 1000L;
        });
    }
    void TearDown() override {
        // Null in a test that opens no document, such as the preview test.
        if (doc) doc->close();
        kit::Application::shared().processEvents();
        kit::testing::setAlertResponder(nullptr);
        // The service address lives in the shared defaults and would outlast the fixture; a later
        // test that expects the command disabled without an address would then fail.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZLLibraryServiceURLKey);
    }
    // A stencil document of the file, in front in its window.
    void openStencil(const fs::path& path) {
        // The document starts empty and is only given the path; its contents are not read from the
        // file here. What a test finds in an upload or a preview therefore comes from the file on
        // disk.
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeStencil);
        doc->setFileURL(path.string());
        kit::DocumentController::shared().addDocument(doc);
        doc->makeWindowControllers();
        doc->showWindows();
        // The window has to be in front, and the pending events handled, for the document to count
        // as the topmost one.
        doc->windowControllers().back()->window()->makeKeyAndOrderFront(nullptr);
        kit::Application::shared().processEvents();
    }
    bool enabled() {
        // A new item for each question, so no state carries over from an earlier validation.
        kit::MenuItem item("Upload Stencil to Kessavale\u2026", kit::Selector("submitToKessavale:"));
        return controller.validateMenuItem(item);
    }

    // The order of these members matters: the delegate's initializer uses the home folder and the
    // defaults, so both are declared before it and destroyed after it.
    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller{defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), ""};
    std::shared_ptr<ZDDravelDocument> doc;
    std::vector<std::string> alerts;
};

TEST_F(StencilUploadTest, TheItemNeedsASavedStencilInFrontAndALibraryService) {
    const fs::path path = home.root() / "Gear.dvstencil";
    writeStencil(path, {{10, 10, 40, 40}});
    openStencil(path);
    // Asserted first, so that the refusal below is due to the missing address and not to a
    // document that is not in front.
    ASSERT_EQ(ZDDocumentController::sharedController()->topmostDocument(), doc.get());
    EXPECT_FALSE(enabled()) << "no service address";
    // The address is the only thing that changes between the two checks. It stays set for the rest
    // of the test, so the later refusals come from the document's path alone.
    fnd::UserDefaults::standardUserDefaults().setString(ZLLibraryServiceURLKey, "https://stencils.example.org/api");
    EXPECT_TRUE(enabled());
    doc->setFileURL("");
    EXPECT_FALSE(enabled()) << "an unsaved stencil";
    doc->setFileURL((home.root() / "Drawing.dravel").string());
    EXPECT_FALSE(enabled()) << "not a stencil";
}

TEST_F(StencilUploadTest, TheCommandOpensTheUploadSheetOnTheStencilsWindow) {
    const fs::path path = home.root() / "Gear.dvstencil";
    writeStencil(path, {{10, 10, 40, 40}});
    openStencil(path);
    fnd::UserDefaults::standardUserDefaults().setString(ZLLibraryServiceURLKey, "https://stencils.example.org/api");
    controller.submitToKessavale(nullptr);
    ZUIResourceUploadController* upload = controller.uploadController();
    ASSERT_TRUE(upload);
    // A stencil that is already a single file is sent from its own path, unlike the package
    // further below.
    EXPECT_EQ(upload->resourceURL(), path.string());
    kit::Window* window = doc->windowControllers().back()->window();
    EXPECT_EQ(window->attachedSheet(), upload->window());
    EXPECT_EQ(upload->nameField()->stringValue(), "Gear.dvstencil");
    EXPECT_TRUE(alerts.empty());
    // The sheet's names are the model's upload names.
    const std::string longName = std::string(250, 'g') + ".dvstencil";
    // The long name has 250 letters plus the 10 characters of ".dvstencil", 260 in all, and is cut
    // to 255.
    EXPECT_EQ(controller.validFilenameForUploading(longName, true),
              ZDPortfolio::truncatedFilenameForUploadingToKessavale(longName, true));
    EXPECT_EQ(controller.validFilenameForUploading(longName, true).size(), 255u);
    // Cancelling takes the sheet off the window, which also leaves it free of a sheet when
    // TearDown closes the document.
    upload->cancel(nullptr);
    EXPECT_EQ(window->attachedSheet(), nullptr);
}

// A stencil saved as a package folder goes up as the one file it makes,
// under the package's name, with every graphic of it.
TEST_F(StencilUploadTest, AStencilPackageIsSentAsOneFile) {
    const fs::path path = home.root() / "Gears.dvstencil";
    writeStencil(path, {{10, 10, 40, 40}, {80, 10, 40, 40}, {10, 80, 40, 40}}, NativeFileTypePackage);
    // Makes sure the file type really produced a folder; a single file would pass the later checks
    // without testing the conversion.
    ASSERT_TRUE(fs::is_directory(path));
    openStencil(path);
    fnd::UserDefaults::standardUserDefaults().setString(ZLLibraryServiceURLKey, "https://stencils.example.org/api");
    ASSERT_TRUE(enabled());
    controller.submitToKessavale(nullptr);
    ZUIResourceUploadController* upload = controller.uploadController();
    ASSERT_TRUE(upload);
    EXPECT_TRUE(alerts.empty());
    // The package's path is a folder, so a regular file here must be another file made for the
    // upload. The name field still shows the package's own name.
    const fs::path sent = upload->resourceURL();
    ASSERT_TRUE(fs::is_regular_file(sent)) << sent;
    EXPECT_EQ(upload->nameField()->stringValue(), "Gears.dvstencil");
    // The file is read back to show that it is a complete stencil: one canvas with the three
    // rectangles written above.
    ZDPortfolio read;
    ASSERT_TRUE(readPortfolio(read, sent.string()).ok());
    ASSERT_EQ(read.models().size(), 1u);
    EXPECT_EQ(read.models().front()->allGraphics().size(), 3u);
    EXPECT_TRUE(fs::is_directory(path)) << "the package itself stays as it is";
    upload->cancel(nullptr);
}

TEST_F(StencilUploadTest, PreviewShowsTheTopLeftOfALargeStencil) {
    // The drawing bounds (stroke included) of the rectangles, 8 points around.
    auto sizeOf = [](const std::vector<draw::Rect>& shapes) {
        std::vector<std::shared_ptr<Graphic>> graphics;
        for (const auto& r : shapes) graphics.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", r));
        // For the first case the rectangles span x 10 to 80 and y 10 to 50, so 70 by 40 before the
        // stroke, and 86 by 56 with 8 points added on each side.
        const draw::Rect b = ZDModel::integralDrawingBoundsForGraphics(graphics);
        return draw::Size{b.size.width + 16, b.size.height + 16};
    };
    // The 780 points count from the canvas origin, not from the drawing's own corner: otherwise
    // the rectangle at 1000 would lie inside the square in the third case, and only it would be
    // shown.
    const draw::Rect near{10, 10, 40, 40}, far{2000, 10, 40, 40}, farther{1000, 10, 40, 40};
    struct Case {
        const char* what;
        std::vector<draw::Rect> shapes;
        std::vector<draw::Rect> shown;
    } cases[] = {
        {"a small stencil: its graphics", {near, {60, 10, 20, 20}}, {near, {60, 10, 20, 20}}},
        {"a large one: only what lies in the top-left 780 points", {near, far}, {near}},
        {"nothing in the top-left square: all of it", {farther, far}, {farther, far}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = home.root() / ("case" + std::to_string(n++) + ".dvstencil");
        writeStencil(path, c.shapes);
        draw::Image::Ptr preview = controller.previewImageForUploadAtURL(path.string());
        ASSERT_TRUE(preview);
        // Only sizes are compared, but they tell the outcomes apart. Before the stroke, the second
        // case is 56 points wide with the near rectangle alone and 2046 with both. The tolerance
        // of 1 allows for rounding.
        const draw::Size expected = sizeOf(c.shown);
        EXPECT_NEAR(preview->size().width, expected.width, 1);
        EXPECT_NEAR(preview->size().height, expected.height, 1);
    }
    // A file that is no document: presented, no preview.
    apptest::writeFile(home.root() / "junk.dvstencil", "junk");
    EXPECT_FALSE(controller.previewImageForUploadAtURL((home.root() / "junk.dvstencil").string()));
    // Exactly one alert also shows that the three previews above raised none.
    EXPECT_EQ(alerts.size(), 1u);
}

}  // namespace
