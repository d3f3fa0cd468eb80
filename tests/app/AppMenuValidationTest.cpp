// Validation of the application's menu items that look at windows: the
// inspectors item and the stencils item.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace {

class AppMenuValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
    }
    void TearDown() override {
        if (doc) doc->close();
        kit::Application::shared().processEvents();
    }

    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller{defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), ""};
    std::shared_ptr<ZDDravelDocument> doc;
};

TEST_F(AppMenuValidationTest, InspectorsItemIsAlwaysEnabledAndSaysWhatItWillDo) {
    kit::MenuItem item("Inspectors", kit::Selector("showInspectorPanelAction:"));
    EXPECT_TRUE(controller.validateMenuItem(item));
    EXPECT_EQ(item.title(), "Show Inspectors");  // none is visible
}

TEST_F(AppMenuValidationTest, StencilsItemNeedsADocumentWindowInFront) {
    kit::MenuItem item("Stencils", kit::Selector("showStencils:"));
    if (!kit::DocumentController::shared().currentDocument()) {
        EXPECT_FALSE(controller.validateMenuItem(item));
    }

    doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    kit::DocumentController::shared().addDocument(doc);
    doc->makeWindowControllers();
    doc->showWindows();
    auto* window = dynamic_cast<DravelWindowController*>(doc->windowControllers().front().get());
    ASSERT_TRUE(window);
    window->window()->makeKeyAndOrderFront(nullptr);
    kit::Application::shared().processEvents();
    ASSERT_EQ(kit::DocumentController::shared().currentDocument(), doc.get());
    EXPECT_TRUE(controller.validateMenuItem(item));
}

}  // namespace
