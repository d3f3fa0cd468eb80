/*
 * Checks that presenting takes the inspector pane out of the split view, not merely collapses it,
 * and that ending puts the same controller back with the same pane states. The first test runs a
 * table of sidebar and inspector settings through one window, so widths set in one case carry over
 * to the next, and its closing checks depend on that order. The second detaches the document while
 * the inspector pane is held outside the split view.
 */
#include "ControlTestSupport.h"
#include "SplitViewPanes.h"
#include "control.subproj/core/ZDPaneController.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

using PresentationSplitViewTest = ControlTest;

TEST_F(PresentationSplitViewTest, TheInspectorPaneLeavesWhilePresentingAndComesBackExactlyAsItWas) {
    DravelWindowController* wc = open(2);
    display();
    ZDSplitView* sv = wc->splitView();
    ASSERT_NE(sv, nullptr);
    ASSERT_EQ(sv->splitViewItems().size(), 3u);
    ZDInspectorViewController* inspector = wc->inspectorViewController();
    ASSERT_NE(inspector, nullptr);

    // A width of 0 means the case sets none and keeps what the pane had from the cases before.
    struct Case {
        const char* name;
        bool sidebar, inspector;
        double sidebarWidth, inspectorWidth;
    };
    const Case cases[] = {
        {"both shown", true, true, 0, 0},
        {"both shown, widened", true, true, 230, 310},
        {"inspector hidden", true, false, 0, 0},
        {"canvas sidebar hidden", false, true, 0, 340},
        {"both hidden", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both panes are opened before their widths are set, and the case's own visibility is
        // applied last. That way a hidden pane also has a width to come back to.
        wc->setIsShowingOutlineSidebar(true);
        wc->setIsShowingInspectorSidebar(true);
        if (c.sidebarWidth > 0) sv->setItemThickness(0, c.sidebarWidth);
        if (c.inspectorWidth > 0) sv->setItemThickness(2, c.inspectorWidth);
        wc->setIsShowingOutlineSidebar(c.sidebar);
        wc->setIsShowingInspectorSidebar(c.inspector);
        const std::vector<PaneState> before = panesOf(sv);
        const draw::Rect windowFrame = wc->window()->frame();

        wc->showPresentation(nullptr);
        ASSERT_TRUE(wc->isPresenting());
        // Only the canvas sidebar (collapsed) and the canvas area remain; the
        // inspector controller is still the window's.
        ASSERT_EQ(sv->splitViewItems().size(), 2u);
        EXPECT_EQ(sv->splitViewItemForViewController(inspector), nullptr);
        EXPECT_TRUE(sv->splitViewItems()[0].collapsed);
        EXPECT_EQ(wc->inspectorViewController(), inspector);
        EXPECT_FALSE(wc->isShowingInspectorSidebar());
        // Item 1, the canvas area, fills the split view except for one divider, the one beside the
        // collapsed sidebar.
        EXPECT_DOUBLE_EQ(sv->paneAt(1)->frame().size.width, sv->bounds().size.width - ZDSplitView::DividerThickness);

        wc->showPresentation(nullptr);
        ASSERT_FALSE(wc->isPresenting());
        EXPECT_EQ(wc->window()->frame(), windowFrame);
        EXPECT_EQ(wc->inspectorViewController(), inspector);
        ASSERT_EQ(sv->splitViewItems().size(), 3u);
        // Comparing the pointer shows that the same controller returned, not a new one of the same
        // kind.
        EXPECT_EQ(sv->splitViewItems().back().viewController.get(), inspector);
        EXPECT_TRUE(panesOf(sv) == before);
        EXPECT_EQ(wc->isShowingOutlineSidebar(), c.sidebar);
        EXPECT_EQ(wc->isShowingInspectorSidebar(), c.inspector);
    }

    // A pane that came back opens again at the width it had before presenting.
    wc->setIsShowingInspectorSidebar(true);
    // The expected widths are the last ones the table set: 230 for the sidebar from the second
    // case, and 340 for the inspector from the fourth, which replaced the second case's 310. The
    // fifth case sets neither and hides both.
    wc->setIsShowingOutlineSidebar(true);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 230);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(2), 340);
}

TEST_F(PresentationSplitViewTest, DetachingTheDocumentWhilePresentingStopsTheHeldInspectorPane) {
    DravelWindowController* wc = open(1);
    display();
    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    // Fetched before the document goes, since the check afterwards needs this very controller.
    ZDInspectorViewController* inspector = wc->inspectorViewController();
    ASSERT_NE(inspector, nullptr);
    wc->setDocument(nullptr);
    // The pane held outside the split view is stopped with the others.
    EXPECT_TRUE(inspector->isInvalid());
}

}  // namespace
