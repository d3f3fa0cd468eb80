// A new drawing made with File > New (Ctrl+N) is made as the launch makes
// its first one: from the default template, which its canvases keep as
// their diagram style, so Restyle acts alike in both.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDocumentController.h"
#include "app/ZDMainMenu.h"
#include "control.subproj/DravelWindowController.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "foundation/RunLoop.h"

namespace {

// Gives the first item directly in the File menu with this key and exactly the Command modifier,
// so a Shift variant does not match. Nested submenus are not searched; null means no match.
std::shared_ptr<kit::MenuItem> fileMenuItemWithKey(kit::Menu& bar, const std::string& key) {
    for (const auto& top : bar.items()) {
        if (!top->submenu() || top->title() != "File") continue;
        for (const auto& item : top->submenu()->items())
            if (item->keyEquivalent() == key && item->keyEquivalentModifierMask() == kit::EventModifierFlags::Command)
                return item;
    }
    return nullptr;
}

// One entry for each canvas, in the portfolio's order. The document must have a portfolio, which
// the tests assert before calling.
std::vector<std::string> styleURLs(const ZDAbstractDocument& doc) {
    std::vector<std::string> urls;
    for (const auto& model : doc.portfolio()->models()) urls.push_back(model->outlineStyleURL());
    return urls;
}

// Makes one drawing by the launch's route and one through the real menu item, then compares the
// style URLs of their canvases.
TEST(NewDrawingTest, FileNewMakesTheDrawingTheLaunchMakes) {
    apptest::TempHome home;
    kit::Application& app = kit::Application::shared();
    DravelWindowController::registerStoryboardController();
    auto controller = ZDMakeApplicationController();
    // The application is shared by the tests of this process and is handed a raw pointer to a
    // local controller, so the old delegate is kept and put back before that controller goes.
    kit::ApplicationDelegate* previous = app.delegate();
    app.setDelegate(controller.get());
    auto bar = ZDMakeMainMenu(*controller);
    app.setMainMenu(bar);
    auto& documents = *ZDDocumentController::sharedController();

    // The launch: the untitled-document rule's new drawing from the default template.
    const std::string templateURL = controller->defaultTemplateWithFallbackIfMissing(true);
    ASSERT_FALSE(templateURL.empty());
    controller->newDocumentFromTemplate(templateURL);
    // Counts are absolute, so the shared document controller must hold no documents when the test
    // starts.
    ASSERT_EQ(documents.documents().size(), 1u);
    auto* launched = dynamic_cast<ZDAbstractDocument*>(documents.documents().back().get());
    ASSERT_TRUE(launched && launched->portfolio());

    auto item = fileMenuItemWithKey(*bar, "n");
    ASSERT_TRUE(item);
    // Sends the item's own action and target, so the wiring of the menu is tested along with the
    // command.
    app.sendAction(item->action(), item->target(), item.get());
    ASSERT_EQ(documents.documents().size(), 2u);
    auto* made = dynamic_cast<ZDAbstractDocument*>(documents.documents().back().get());
    ASSERT_TRUE(made && made->portfolio());

    // The expected list repeats the template's URL once for each canvas: two canvases must give
    // {templateURL, templateURL}.
    EXPECT_EQ(styleURLs(*launched), std::vector<std::string>(styleURLs(*launched).size(), templateURL));
    EXPECT_EQ(styleURLs(*made), styleURLs(*launched)) << "Ctrl+N's drawing has another diagram style";

    // Goes through a copy, because closing a document changes the controller's list while the loop
    // is running.
    for (const auto& doc : std::vector<std::shared_ptr<kit::Document>>(documents.documents())) doc->close();
    app.setMainMenu(nullptr);
    app.setDelegate(previous);
}

// The desktop launcher's "New Window" action (--new-window, also when handed
// over by a second launch) makes the same drawing as Ctrl+N: the default
// template's, kept as its diagram style.
TEST(NewDrawingTest, TheLauncherNewWindowMakesTheDrawingFileNewMakes) {
    apptest::TempHome home;
    kit::Application& app = kit::Application::shared();
    DravelWindowController::registerStoryboardController();
    auto controller = ZDMakeApplicationController();
    kit::ApplicationDelegate* previous = app.delegate();
    app.setDelegate(controller.get());
    auto bar = ZDMakeMainMenu(*controller);
    app.setMainMenu(bar);
    auto& documents = *ZDDocumentController::sharedController();
    // Fetched before the arguments are handled, to have the URL the new window's canvases are
    // compared with.
    const std::string templateURL = controller->defaultTemplateWithFallbackIfMissing(true);
    ASSERT_FALSE(templateURL.empty());

    app.handleArguments({"--new-window"});
    // The window may be made on a later turn of the run loop, so the loop runs until a document
    // appears or the time limit passes; the count below then reports a document that never came.
    fnd::RunLoop::main().runUntil([&] { return !documents.documents().empty(); }, fnd::DefaultRunLoopMode, 1.0);
    ASSERT_EQ(documents.documents().size(), 1u);
    auto* launched = dynamic_cast<ZDAbstractDocument*>(documents.documents().back().get());
    ASSERT_TRUE(launched && launched->portfolio());
    EXPECT_EQ(styleURLs(*launched), std::vector<std::string>(styleURLs(*launched).size(), templateURL))
        << "the launcher's new window has no diagram style";

    // Documents are closed while the menu bar and the delegate are still in place, and those are
    // reset afterwards so the next test starts without them.
    for (const auto& doc : std::vector<std::shared_ptr<kit::Document>>(documents.documents())) doc->close();
    app.setMainMenu(nullptr);
    app.setDelegate(previous);
}

}  // namespace
