// The workspace's toolbar and status bar flags: taken from the main
// document window when the workspace is saved, given to every document
// window when a workspace is switched to.
#include "../control.subproj/ControlTestSupport.h"

#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/DocumentController.h"

using namespace controltest;

namespace {

class WorkspaceWindowBarsTest : public ControlTest {
protected:
    void TearDown() override {
        if (doc) kit::DocumentController::shared().removeDocument(doc.get());
        registry.reset();
        ControlTest::TearDown();
    }
    std::unique_ptr<ZDInspectorRegistry> registry;
};

TEST_F(WorkspaceWindowBarsTest, TheBarsGoToAndComeFromTheDocumentWindows) {
    DravelWindowController* wc = open();
    ASSERT_TRUE(wc);
    kit::DocumentController::shared().addDocument(doc);
    registry = std::make_unique<ZDInspectorRegistry>();
    ASSERT_TRUE(wc->isToolbarShown());
    ASSERT_TRUE(wc->isShowingStatusBar());

    registry->workspace().setToolbarVisible(false);
    registry->workspace().setStatusbarVisible(false);
    registry->updateDocumentSidebars();
    EXPECT_FALSE(wc->isToolbarShown());
    EXPECT_FALSE(wc->isShowingStatusBar());
    registry->updateDocumentSidebars();
    EXPECT_FALSE(wc->isShowingStatusBar()) << "applied, not toggled, a second time";

    wc->setToolbarShown(true);
    registry->takeWindowBarsIntoWorkspace();
    EXPECT_TRUE(registry->workspace().toolbarVisible());
    EXPECT_FALSE(registry->workspace().statusbarVisible());
}

}  // namespace
