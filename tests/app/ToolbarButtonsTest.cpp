// The document window's Sidebar and Stencils buttons, pressed as a click
// does: the action goes along the responder chain to whoever performs it.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

namespace {

// Each test gets one document in a real window, with the application delegate built by the
// fixture. The tests press buttons by identifier and then read the sidebar's visibility and the
// canvas controller's view type.
class ToolbarButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared().setDelegate(&controller);
        DravelWindowController::registerStoryboardController();
        // A screen wide enough for the whole toolbar (the window fits its screen).
        DravelWindowController::setScreenFramesForTesting({{0, 0, 1440, 900}});
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        kit::DocumentController::shared().addDocument(doc);
        doc->makeWindowControllers();
        doc->showWindows();
        wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
        ASSERT_TRUE(wc);
        wc->window()->makeKeyAndOrderFront(nullptr);
        kit::Application::shared().processEvents();
    }
    // The window is closed and its events handled while the delegate is still set. The delegate is
    // then cleared, because the application was given the address of a fixture member that is
    // about to be destroyed.
    void TearDown() override {
        if (doc) doc->close();
        kit::Application::shared().processEvents();
        kit::Application::shared().setDelegate(nullptr);
        DravelWindowController::useDesktopScreens();
    }
    // Presses the toolbar button with the identifier.
    void press(const char* identifier) {
        kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
        ASSERT_TRUE(toolbar);
        // Only visible items are searched, so a button that did not fit the window would be
        // reported as missing.
        for (kit::ToolbarItem* item : toolbar->visibleItems())
            if (item->itemIdentifier() == identifier) {
                EXPECT_TRUE(item->performAction()) << identifier << " did nothing";
                // Pending events are handled before returning, so a test can check the sidebar
                // straight after a press.
                kit::Application::shared().processEvents();
                return;
            }
        ADD_FAILURE() << "no " << identifier << " button";
    }

    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    // Built from home and defaults, so it has to be declared after both: members are initialized
    // in the order of their declaration.
    DravelAppDelegate controller{defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), ""};
    std::shared_ptr<ZDDravelDocument> doc;
    DravelWindowController* wc = nullptr;
};

TEST_F(ToolbarButtonsTest, SidebarButtonHidesAndShowsTheCanvasSidebar) {
    ASSERT_TRUE(wc->isShowingOutlineSidebar());
    press("Sidebar");
    EXPECT_FALSE(wc->isShowingOutlineSidebar());
    press("Sidebar");
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
}

TEST_F(ToolbarButtonsTest, StencilsButtonInTheCanvasSidebarGoesBackToTheCanvasListTheSecondTime) {
    // Set before the first press, on the same defaults object the delegate was given.
    defaults.setInteger(StencilBrowserDisplayPreference, 3);
    ZDCanvasController* canvases = wc->canvasController();
    ASSERT_TRUE(canvases);
    ASSERT_EQ(canvases->viewType(), 0);
    // With the sidebar hidden, the first press has two things to do: open it and change its list
    // from 0 to 4.
    wc->setIsShowingOutlineSidebar(false);
    press("ShowStencils");
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
    EXPECT_EQ(canvases->viewType(), 4);
    press("ShowStencils");
    EXPECT_EQ(canvases->viewType(), 0);
    // Going back changes the list only; the sidebar stays open.
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
    // From another list, back to that one.
    wc->showOutline(nullptr);
    ASSERT_EQ(canvases->viewType(), 2);
    press("ShowStencils");
    EXPECT_EQ(canvases->viewType(), 4);
    press("ShowStencils");
    EXPECT_EQ(canvases->viewType(), 2);
    // With the sidebar hidden on the stencils, a press shows them again.
    press("ShowStencils");
    // The view type is still 4 here. A button that looked at the type alone would go back to list
    // 2 on the next press; visibility has to count as well.
    wc->setIsShowingOutlineSidebar(false);
    press("ShowStencils");
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
    EXPECT_EQ(canvases->viewType(), 4);
}

}  // namespace
