// Reverting a document leaves its window where the user put it: the window
// is set up again on the contents read back, but a window on screen keeps
// its frame (the frame stored in the file is for opening it).

#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

TEST(RevertKeepsWindowFrame, ARevertedDocumentsWindowDoesNotMove) {
    kit::Application::shared();
    DravelWindowController::registerStoryboardController();
    apptest::TempHome home;
    const fs::path path = home.root() / "placed.dravel";
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    doc->makeWindowControllers();
    doc->showWindows();
    kit::Application::shared().processEvents();
    DravelWindowController* wc = doc->frontDravelWindowController();
    ASSERT_NE(wc, nullptr);
    kit::Window* w = wc->window();
    // Saved here (the file stores this frame), then moved and resized
    // (staying on the screen, where windows are kept).
    ASSERT_TRUE(doc->writeSafelyToURL(path.string(), fnd::TypeDravel, kit::SaveOperation::SaveAs));
    // (As wide as it is: on the 800-point test screen the window is as
    // wide as the screen allows, its minimum giving way.)
    const draw::Rect moved(w->frame().origin.x, w->frame().origin.y + 23, w->frame().size.width,
                           w->frame().size.height - 42);
    w->setFrame(moved, false);
    kit::Application::shared().processEvents();
    ASSERT_EQ(w->frame(), moved);

    ASSERT_TRUE(doc->revertToContentsOfURL(path.string(), fnd::TypeDravel));
    kit::Application::shared().processEvents();

    EXPECT_EQ(doc->frontDravelWindowController(), wc);
    EXPECT_EQ(w->frame(), moved);
    doc->close();
}

}  // namespace
