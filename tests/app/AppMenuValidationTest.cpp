// Validation of the application's menu items that look at windows: the
// inspectors item and the stencils item.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDravelDocument.h"
#include "DravelShapes/ImageFill.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace {

// Each test gets a fresh fixture, but the application, the shared document controller and the
// image settings belong to the whole process. What a test opens or switches there has to be put
// back before it ends.
class AppMenuValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called for its effect: the application object has to exist before a test makes windows
        // or processes events.
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
    }
    void TearDown() override {
        // Null in tests that keep no document here. The events that the close leaves behind run
        // while home, defaults and controller still exist, because members are destroyed after
        // TearDown.
        if (doc) doc->close();
        kit::Application::shared().processEvents();
    }

    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    // Built from home and defaults, so it has to stay declared after both; members are constructed
    // in declaration order.
    DravelAppDelegate controller{defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), ""};
    std::shared_ptr<ZDDravelDocument> doc;
};

TEST_F(AppMenuValidationTest, InspectorsItemIsAlwaysEnabledAndSaysWhatItWillDo) {
    kit::MenuItem item("Inspectors", kit::Selector("showInspectorPanelAction:"));
    EXPECT_TRUE(controller.validateMenuItem(item));
    // Validation rewrites the title: the item was made as "Inspectors" and comes back as "Show
    // Inspectors".
    EXPECT_EQ(item.title(), "Show Inspectors");  // none is visible
}

TEST_F(AppMenuValidationTest, StencilsItemNeedsADocumentWindowInFront) {
    kit::MenuItem item("Stencils", kit::Selector("showStencils:"));
    // The document controller is shared by the process, so the disabled case is checked just when
    // no document is current.
    if (!kit::DocumentController::shared().currentDocument()) {
        EXPECT_FALSE(controller.validateMenuItem(item));
    }

    doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    kit::DocumentController::shared().addDocument(doc);
    doc->makeWindowControllers();
    doc->showWindows();
    // front() needs a non-empty list, so makeWindowControllers has to come first.
    auto* window = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
    ASSERT_TRUE(window);
    window->window()->makeKeyAndOrderFront(nullptr);
    kit::Application::shared().processEvents();
    ASSERT_EQ(kit::DocumentController::shared().currentDocument(), doc.get());
    EXPECT_TRUE(controller.validateMenuItem(item));
}

// Choosing where stencils show, then pressing Stencils: a change to the
// floating window shows it at once, each time (the inspectors, which follow
// the preference too, may have shown it already), and each press then
// closes or opens it in turn.
TEST_F(AppMenuValidationTest, ChoosingTheFloatingStencilWindowShowsItEveryTime) {
    // The app works on the standard defaults instead of the fixture's private ones, so a
    // preference set here would outlast the test. The key is removed at the end for that reason.
    fnd::UserDefaults& standard = fnd::UserDefaults::standardUserDefaults();
    DravelAppDelegate app{standard, nullptr, (home.root() / "t2").string(), (home.root() / "s2").string(), ""};
    doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    kit::DocumentController::shared().addDocument(doc);
    doc->makeWindowControllers();
    doc->showWindows();
    auto* window = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
    ASSERT_TRUE(window);
    window->window()->makeKeyAndOrderFront(nullptr);
    kit::Application::shared().processEvents();
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    kit::MenuItem mode("Mode", kit::Selector("changeStencilDisplayPreference:"));
    // The tag carries the choice, as it would from a real menu item. Events are processed before
    // returning, so the checks see the windows after any queued work.
    auto choose = [&](long tag) {
        mode.setTag(tag);
        app.changeStencilDisplayPreference(&mode);
        kit::Application::shared().processEvents();
    };
    // The second round starts with the floating window open, left so by the last press of the
    // first. Its states run open, closed by 3, opened by 1, closed by a press, opened by a press.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        choose(3);
        EXPECT_FALSE(registry->isMainStencilWindowOpen());
        choose(1);
        EXPECT_TRUE(registry->isMainStencilWindowOpen()) << "shown by the change";
        app.showStencils(nullptr);
        EXPECT_FALSE(registry->isMainStencilWindowOpen()) << "the first press closes it";
        app.showStencils(nullptr);
        EXPECT_TRUE(registry->isMainStencilWindowOpen()) << "the second opens it";
    }
    // Choice 3 closes the floating window while the preference still exists; then the key and the
    // remaining floating windows go.
    choose(3);
    standard.removeObjectForKey("StencilBrowserDisplayPreference");
    registry->removeAllFloatingWindows();
}

// View > Image Tiling: each item is checked while its setting is on, and
// switching it redraws the canvases of every open drawing.
TEST_F(AppMenuValidationTest, ImageTilingItemsFollowTheirSettingsAndRedrawEveryCanvas) {
    // The views are raw pointers into the windows of these documents, so docs keeps the documents
    // alive until the loop below is done.
    std::vector<std::shared_ptr<ZDDravelDocument>> docs;
    std::vector<GraphicView*> views;
    for (int i = 0; i < 2; ++i) {
        auto d = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        kit::DocumentController::shared().addDocument(d);
        d->makeWindowControllers();
        d->showWindows();
        auto* window = DravelWindowController::fromWindowController(d->windowControllers().front().get());
        ASSERT_TRUE(window && window->graphicView());
        views.push_back(window->graphicView());
        docs.push_back(d);
    }
    struct Case {
        const char* action;
        void (DravelAppDelegate::*toggle)(kit::Object*);
        // Reads the setting in the sense of the check mark. Tiling is stored as "disabled", so its
        // entry negates the value.
        std::function<bool()> on;
    };
    const Case cases[] = {
        {"toggleImageTiling:", &DravelAppDelegate::toggleImageTiling, [] { return !ImageFill::isImageTilingDisabled(); }},
        {"toggleImageTileInterpolation:", &DravelAppDelegate::toggleImageTileInterpolation,
         [] { return ImageFill::imageTileInterpolation(); }},
        {"toggleImageTileBorders:", &DravelAppDelegate::toggleImageTileBorders, [] { return ImageFill::imageTileBorders(); }},
    };
    for (const Case& c : cases) {
        kit::MenuItem item(c.action, kit::Selector(c.action));
        // Two rounds switch a setting and switch it back, for example on, off, on, so each one
        // ends as it began.
        for (int round = 0; round < 2; ++round) {
            const bool before = c.on();
            EXPECT_TRUE(controller.validateMenuItem(item)) << c.action;
            EXPECT_EQ(item.state(), before ? kit::ControlState::On : kit::ControlState::Off) << c.action;
            // Drawing first clears the dirty marks left by opening the windows or by the previous
            // round. Without it the check after the toggle could pass although the toggle marked
            // nothing.
            for (GraphicView* v : views) v->window()->displayIfNeeded();
            for (GraphicView* v : views) ASSERT_FALSE(v->needsDisplay()) << c.action;
            (controller.*c.toggle)(&item);
            EXPECT_NE(c.on(), before) << c.action;
            for (GraphicView* v : views) EXPECT_TRUE(v->needsDisplay()) << c.action;
        }
    }
    // These documents are not in the fixture's doc, so TearDown would not close them.
    for (auto& d : docs) d->close();
}

}  // namespace
