// The ordinary road of opening through the application's document controller:
// recent documents, resource documents opened for editing, and the Open
// command while an Open panel is up.

#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDDocumentController.h"
#include "app/ZDResourceSaveSheet.h"
#include "kit/Application.h"
#include "kit/OpenPanel.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own home folder and its own document controller. The home is declared first
// and so destroyed last, after the controller whose documents lie in it.
class OpenRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        controller.clearRecentDocuments(nullptr);
    }
    void TearDown() override {
        controller.clearRecentDocuments(nullptr);
        kit::testing::setOpenPanelResponder(nullptr);
        // Loops over a copy of the list, because closing a document can change the controller's
        // own list during the loop.
        for (const auto& d : std::vector<std::shared_ptr<kit::Document>>(controller.documents())) d->close();
    }
    // An ASSERT in a helper leaves only the helper, so after a failed write the test itself still
    // goes on to its next line.
    void writeNative(const fs::path& path) {
        fs::create_directories(path.parent_path());
        ZDPortfolio p;
        p.addModelWithUndoManager(nullptr);
        ASSERT_TRUE(writePortfolio(p, path.string(), {NativeFileTypeSingleFile, false}));
    }
    // Events are processed before returning so that a completion delivered through the event loop
    // still finds the local variable it writes to. The result is null when the open gave no
    // document.
    std::shared_ptr<kit::Document> open(const fs::path& path, bool display) {
        std::shared_ptr<kit::Document> opened;
        controller.openDocumentWithContentsOfURL(
            path.string(), display, [&](std::shared_ptr<kit::Document> d, bool, std::optional<fnd::Error>) { opened = d; });
        kit::Application::shared().processEvents();
        return opened;
    }
    bool isRecent(const fs::path& path) const {
        const auto recent = controller.recentDocumentURLs();
        return std::find(recent.begin(), recent.end(), path.string()) != recent.end();
    }

    apptest::TempHome home;
    ZDDocumentController controller;
};

// The hidden file is opened first and checked again at the end, so a later open with display must
// not bring it into the list either.
TEST_F(OpenRoadTest, OnlyOpensWithDisplayGoToTheRecentDocuments) {
    const fs::path hidden = home.root() / "hidden.dravel", shown = home.root() / "shown.dravel";
    writeNative(hidden);
    writeNative(shown);
    ASSERT_TRUE(open(hidden, false));
    EXPECT_FALSE(isRecent(hidden));
    EXPECT_FALSE(controller.doNotAddToRecent());  // restored after the open
    ASSERT_TRUE(open(shown, true));
    EXPECT_TRUE(isRecent(shown));
    EXPECT_FALSE(isRecent(hidden));
}

// The same file is opened twice, and only the display flag differs: without it there is no palette
// editing and no sheet, with it there are both, and the sheet is the one for moving.
TEST_F(OpenRoadTest, StencilFromElsewhereIsEditedAndOfferedAMoveOnlyWhenDisplayed) {
    const fs::path outside = home.root() / "home/Downloads/Parts.dvstencil";
    writeNative(outside);
    auto quiet = std::dynamic_pointer_cast<ZDAbstractDocument>(open(outside, false));
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(quiet->shouldEditPalette());
    EXPECT_FALSE(quiet->resourceSaveSheet());
    // Closed first, so that the second open does not meet a document already open for this path.
    quiet->close();

    auto shown = std::dynamic_pointer_cast<ZDAbstractDocument>(open(outside, true));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->shouldEditPalette());
    ASSERT_TRUE(shown->resourceSaveSheet());
    EXPECT_TRUE(shown->resourceSaveSheet()->isMoveVariant());
}

// The responder stands for the user in the panel and sends the command again before it answers. If
// that inner command were carried out, the responder would be entered again and the count would
// pass 1. The last checks show that the running flag is cleared and that the outer command still
// opened the chosen file.
TEST_F(OpenRoadTest, OpenCommandDoesNothingWhileAnOpenPanelIsUp) {
    const fs::path path = home.root() / "chosen.dravel";
    writeNative(path);
    int panels = 0;
    kit::testing::setOpenPanelResponder([&](const kit::OpenPanel&) -> std::optional<std::vector<std::string>> {
        ++panels;
        // The Open command sent again while this panel is up.
        controller.tryToPerform("openDocument:", nullptr);
        return std::vector<std::string>{path.string()};
    });
    controller.tryToPerform("openDocument:", nullptr);
    kit::Application::shared().processEvents();
    EXPECT_EQ(panels, 1);
    EXPECT_FALSE(controller.isRunningOpenPanel());
    EXPECT_TRUE(controller.documentForURL(path.string()));
}

}  // namespace
