// A drawing shown in two windows (View > New Window), each with its own
// selection: the application's style and font commands act in the window
// the user is in, not in the document's first window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDocumentController.h"
#include "app/ZDMainMenu.h"
#include "control.subproj/core/DravelViewModel.h"
#include "sidebar/ZDCanvasController.h"
#include "control.subproj/DravelWindowController.h"
#include "draw/Color.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"

namespace {

// Searches depth first and returns the first match, testing an item's own action before going into
// its submenu. Null means that no item sends the action.
std::shared_ptr<kit::MenuItem> menuItemWithAction(kit::Menu& menu, const std::string& action) {
    for (const auto& item : menu.items()) {
        if (item->action() && item->action().name() == action) return item;
        if (item->submenu())
            if (auto found = menuItemWithAction(*item->submenu(), action)) return found;
    }
    return nullptr;
}

// The cast is unchecked, so the graphic must be a ShapedGraphic, as the rectangles made in the
// test are.
void fill(const std::shared_ptr<Graphic>& g, const draw::Color& c) {
    std::static_pointer_cast<ShapedGraphic>(g)->setFillStyle(FillStyleElement::fillWithColor(c), nullptr);
}
draw::Color fillOf(const std::shared_ptr<Graphic>& g) {
    return std::static_pointer_cast<ShapedGraphic>(g)->fillStyle()->color();
}

// Three rectangles start red, blue and white. The second window copies from red and pastes on
// white, while the first keeps blue selected. Had the commands gone to the first window, blue
// would have been the style copied and white would not have turned red.
TEST(SecondWindowCommandsTest, StyleCommandsActOnTheSelectionOfTheWindowInUse) {
    apptest::TempHome home;
    kit::Application& app = kit::Application::shared();
    DravelWindowController::registerStoryboardController();
    auto controller = ZDMakeApplicationController();
    // The application is shared by the tests of the process and the new delegate is a local
    // object, so the old one is kept here and put back at the end.
    kit::ApplicationDelegate* previous = app.delegate();
    app.setDelegate(controller.get());
    auto bar = ZDMakeMainMenu(*controller);
    app.setMainMenu(bar);
    auto& documents = *ZDDocumentController::sharedController();
    // Whatever is pasted later can then come only from the copy made in this test.
    kit::Pasteboard::general().clearContents();
    // Sends the action to the item's own target with the item as sender, as choosing it from the
    // menu would. A missing item is reported and ends only this lambda; the test itself runs on.
    auto choose = [&](const char* action) {
        auto item = menuItemWithAction(*bar, action);
        ASSERT_TRUE(item) << action;
        app.sendAction(item->action(), item->target(), item.get());
    };

    controller->newDocumentFromTemplate(controller->defaultTemplateWithFallbackIfMissing(true));
    ASSERT_EQ(documents.documents().size(), 1u);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(documents.documents().back().get());
    ASSERT_TRUE(doc && doc->portfolio() && !doc->portfolio()->models().empty());
    auto* first = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
    ASSERT_TRUE(first && first->viewModel());
    std::shared_ptr<ZDModel> canvas = first->viewModel()->currentModel();
    ASSERT_TRUE(canvas);
    const auto red = draw::Color::calibratedRGB(1, 0, 0, 1), blue = draw::Color::calibratedRGB(0, 0, 1, 1),
               white = draw::Color::calibratedRGB(1, 1, 1, 1);
    std::vector<std::shared_ptr<Graphic>> shapes;
    for (const auto& colour : {red, blue, white}) {
        // The number of shapes so far sets the position: x is 10, 70 and 130, and at a width of 40
        // the rectangles don't overlap.
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10.0 + 60 * double(shapes.size()), 10, 40, 40});
        canvas->addGraphic(g, nullptr);
        fill(g, colour);
        shapes.push_back(g);
    }

    // The new window is asked for from the window in use, so the first one is brought forward
    // beforehand.
    first->window()->makeKeyAndOrderFront();
    choose("newEditorWindow:");
    ASSERT_EQ(doc->windowControllers().size(), 2u);
    auto* second = DravelWindowController::fromWindowController(doc->windowControllers().back().get());
    ASSERT_TRUE(second && second->viewModel() && second->window());
    // Both windows must show the same canvas object; then only their selections can make the
    // commands act differently.
    ASSERT_EQ(second->viewModel()->currentModel(), canvas);
    first->viewModel()->currentSelection()->clearAndSelectGraphics({shapes[1]});
    second->viewModel()->currentSelection()->clearAndSelectGraphics({shapes[0]});

    // The user works in the second window.
    second->window()->makeKeyAndOrderFront();
    // Checked before any command is sent, since the results below mean nothing if another window
    // is the main one.
    ASSERT_EQ(app.mainWindow(), second->window());
    EXPECT_EQ(ZDDocumentController::mainWindowController(), second);
    choose("copyGraphicStyle:");
    // Moving the selection between copy and paste keeps the source and the target apart, so a
    // paste that did nothing would leave white in place.
    second->viewModel()->currentSelection()->clearAndSelectGraphics({shapes[2]});
    choose("pasteGraphicStyle:");
    EXPECT_EQ(fillOf(shapes[2]), red) << "the second window's selection did not take the copied style";
    EXPECT_EQ(fillOf(shapes[1]), blue) << "the first window's selection changed";

    // Back in the first window, the commands follow it there.
    first->window()->makeKeyAndOrderFront();
    EXPECT_EQ(ZDDocumentController::mainWindowController(), first);
    // Nothing is copied again: the red style taken in the second window is still on the
    // pasteboard, and now goes to the first window's blue shape.
    choose("pasteGraphicStyle:");
    EXPECT_EQ(fillOf(shapes[1]), red);

    // Walks a copy of the list, because closing a document changes the controller's own list
    // during the loop.
    for (const auto& d : std::vector<std::shared_ptr<kit::Document>>(documents.documents())) d->close();
    app.setMainMenu(nullptr);
    app.setDelegate(previous);
}

// Sends the same command from each window in turn and reads both sidebars. View type 4 is the one
// expected when stencils are shown.
TEST(SecondWindowCommandsTest, StencilsShowInTheWindowTheUserPressedItIn) {
    apptest::TempHome home;
    kit::Application& app = kit::Application::shared();
    DravelWindowController::registerStoryboardController();
    auto controller = ZDMakeApplicationController();
    kit::ApplicationDelegate* previous = app.delegate();
    app.setDelegate(controller.get());
    auto bar = ZDMakeMainMenu(*controller);
    app.setMainMenu(bar);
    auto& documents = *ZDDocumentController::sharedController();
    auto choose = [&](const char* action) {
        auto item = menuItemWithAction(*bar, action);
        ASSERT_TRUE(item) << action;
        app.sendAction(item->action(), item->target(), item.get());
    };
    // Stencils in the canvas sidebar: the window they show in is plain to see.
    fnd::UserDefaults::standardUserDefaults().setInteger(StencilBrowserDisplayPreference, 3);

    controller->newDocumentFromTemplate(controller->defaultTemplateWithFallbackIfMissing(true));
    ASSERT_EQ(documents.documents().size(), 1u);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(documents.documents().back().get());
    ASSERT_TRUE(doc);
    auto* first = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
    ASSERT_TRUE(first && first->window());
    first->window()->makeKeyAndOrderFront();
    choose("newEditorWindow:");
    ASSERT_EQ(doc->windowControllers().size(), 2u);
    auto* second = DravelWindowController::fromWindowController(doc->windowControllers().back().get());
    ASSERT_TRUE(second && second->window() && second->canvasController() && first->canvasController());
    // The first window's list is remembered to show later that it did not move. Neither window may
    // start at 4, or the checks below would pass without the command doing anything.
    const long firstList = first->canvasController()->viewType();
    ASSERT_NE(firstList, 4);
    ASSERT_NE(second->canvasController()->viewType(), 4);

    second->window()->makeKeyAndOrderFront();
    ASSERT_EQ(app.mainWindow(), second->window());
    choose("showStencils:");
    EXPECT_EQ(second->canvasController()->viewType(), 4) << "the window Stencils was pressed in shows no stencils";
    // The view type alone could change in a sidebar that is hidden, so the sidebar must be showing
    // as well.
    EXPECT_TRUE(second->isShowingOutlineSidebar());
    EXPECT_EQ(first->canvasController()->viewType(), firstList) << "the stencils went to the document's other window";

    // The second window already shows stencils by now; the command must still act on the window
    // brought forward, not on the one that served it last.
    first->window()->makeKeyAndOrderFront();
    choose("showStencils:");
    EXPECT_EQ(first->canvasController()->viewType(), 4);

    // Clean-up order matters: documents are closed while the menu and the delegate are still set,
    // and the delegate is put back before the local controller is destroyed.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(StencilBrowserDisplayPreference);
    for (const auto& d : std::vector<std::shared_ptr<kit::Document>>(documents.documents())) d->close();
    app.setMainMenu(nullptr);
    app.setDelegate(previous);
}

}  // namespace
