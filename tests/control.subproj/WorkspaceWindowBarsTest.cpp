// The workspace's toolbar and status bar flags: taken from the main
// document window when the workspace is saved, given to every document
// window when a workspace is switched to.
#include "ControlTestSupport.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"

#include "control.subproj/core/ZDShownObjectSet.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/DocumentController.h"

using namespace controltest;

namespace {

// Tests that build their own registry keep it in the fixture, so that TearDown can drop it before
// ControlTest takes the window and document down.
class WorkspaceWindowBarsTest : public ControlTest {
protected:
    void TearDown() override {
        // Takes back the tests' addDocument. The pointer is null when a test has closed and reset
        // the document itself.
        if (doc) kit::DocumentController::shared().removeDocument(doc.get());
        // The registry was given the window's shownWindow(), so it goes before the base class's
        // teardown.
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
    registry->addDocumentWindow(wc->shownWindow());
    // Both bars have to start shown; otherwise the false values expected below would prove
    // nothing.
    ASSERT_TRUE(wc->isToolbarShown());
    ASSERT_TRUE(wc->isShowingStatusBar());

    registry->workspace().setToolbarVisible(false);
    registry->workspace().setStatusbarVisible(false);
    registry->updateDocumentSidebars();
    EXPECT_FALSE(wc->isToolbarShown());
    EXPECT_FALSE(wc->isShowingStatusBar());
    registry->updateDocumentSidebars();
    EXPECT_FALSE(wc->isShowingStatusBar()) << "applied, not toggled, a second time";

    // Just the toolbar comes back, so the window now has true and false while the workspace still
    // holds false and false. Taking the bars must change one flag and leave the other.
    wc->setToolbarShown(true);
    registry->takeWindowBarsIntoWorkspace();
    EXPECT_TRUE(registry->workspace().toolbarVisible());
    EXPECT_FALSE(registry->workspace().statusbarVisible());
}

// The application's registry knows each document window while its document
// is attached to it.
TEST_F(WorkspaceWindowBarsTest, AWindowIsInTheRegistryWhileItHasItsDocument) {
    // This is the application's shared registry; the fixture's own stays null in this test.
    ZDInspectorRegistry* shared = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    // An entry counts when its document window and its command target are both this controller.
    // The lambda compares pointers and calls nothing on wc, which matters for the last check, made
    // after the document is gone.
    auto listed = [shared](DravelWindowController* wc) {
        for (const ZDShownWindow& w : shared->documentWindows())
            if (w.documentWindow() == wc) return w.windowCommands() == wc;
        return false;
    };
    DravelWindowController* wc = open();
    ASSERT_TRUE(wc);
    EXPECT_TRUE(listed(wc));
    DravelWindowController* other = attach();
    ASSERT_TRUE(other);
    EXPECT_TRUE(listed(wc));
    EXPECT_TRUE(listed(other));
    // Detaching one window of a document drops that window's entry and leaves its sibling's.
    doc->removeWindowController(other);
    EXPECT_FALSE(listed(other));
    EXPECT_TRUE(listed(wc));
    doc->close();
    doc.reset();
    EXPECT_FALSE(listed(wc));
}

// The inspector windows a switch shows read the document window's selection
// at once: their panes do not wait for the selection to change.
TEST_F(WorkspaceWindowBarsTest, WindowsShownByASwitchInspectTheSelection) {
    DravelWindowController* wc = open();
    ASSERT_TRUE(wc);
    kit::DocumentController::shared().addDocument(doc);
    registry = std::make_unique<ZDInspectorRegistry>();
    registry->addDocumentWindow(wc->shownWindow());
    auto box = addBox(doc->canvas(0), 10, 10);
    // The selection is made before any switch and not touched again, so a pane that shows it later
    // must have read it during the switch.
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({box});
    wc->inspectorCoordinator().performUpdateInspectorSidebar();
    display();
    const std::vector<std::shared_ptr<Graphic>> selected{box};
    // An ASSERT inside a lambda leaves just the lambda, so a failure here does not stop the checks
    // of the remaining windows.
    auto expectInspected = [&](ZDTabbedInspector* strip, const char* where) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(strip);
        const auto shown = strip->shownGroups();
        ASSERT_FALSE(shown.empty());
        for (ZDContainingInspector* g : shown) {
            if (g->identifier() == StencilInspectorGroupIdentifier) continue;
            // Compares shared pointers: the pane must hold this very box, not an equal one.
            EXPECT_EQ(g->selectedGraphics(), selected) << g->identifier();
        }
    };

    // 3 picks the tabless floating layout and 2 the tabbed call; the second switch starts from the
    // first one's windows.
    for (int mode : {3, 2}) {
        SCOPED_TRACE(mode);
        if (mode == 3) registry->switchToFloatingTabless();
        else registry->switchToFloating();
        int checked = 0;
        for (const auto& base : registry->controllers()) {
            auto* c = static_cast<ZDInspectorController*>(base.get());
            const auto& tabs = c->inspector()->tabIdentifiers();
            // Skips a window whose single tab is the stencils. Where stencils share a window with
            // other tabs, the window is checked and the lambda passes over that one group.
            if (tabs.size() == 1 && tabs.front() == StencilInspectorGroupIdentifier) continue;
            EXPECT_TRUE(c->isVisible());
            EXPECT_GT(c->inspector()->layoutCount(), 0);
            expectInspected(c->inspector(), c->inspectorIdentifier().c_str());
            ++checked;
        }
        // Without this count an empty controller list would pass unnoticed.
        EXPECT_GT(checked, 0);
    }

    // Back to the sidebar: its rebuilt tabs show the selection too.
    registry->switchToDefaultWorkspace();
    ASSERT_TRUE(wc->isShowingInspectorSidebar());
    expectInspected(wc->inspectorViewController()->loadedTabbedInspector(), "sidebar");
    registry->closeFloatingStencilWindows();
}

}  // namespace
