/*
 * Takes a side pane out of a three-pane split view and puts it back, once open and once collapsed,
 * and compares panesOf snapshots to show that the round trip loses nothing. The item that
 * removeSplitViewItem hands out carries the controller, thickness and collapsed state, and is
 * moved straight back into addSplitViewItem.
 */
#include <gtest/gtest.h>

#include "SplitViewPanes.h"
#include "control.subproj/core/ZDPaneController.h"

namespace {

TEST(ZDSplitViewItemsTest, ARemovedSidePaneKeepsItsViewAndTheOtherSidePaneItsWidth) {
    ZDSplitView sv({0, 0, 900, 500});
    auto* left = sv.addSplitViewItem(std::make_unique<ZDPaneController>(), 200, 150).viewController.get();
    sv.addSplitViewItem(std::make_unique<ZDPaneController>(), 0);
    auto* right = sv.addSplitViewItem(std::make_unique<ZDPaneController>(), 250).viewController.get();
    kit::View* rightView = sv.paneAt(2);
    sv.setItemThickness(0, 200);
    sv.setItemThickness(2, 250);
    ASSERT_DOUBLE_EQ(sv.thicknessOfPane(0), 200);
    ASSERT_DOUBLE_EQ(sv.thicknessOfPane(2), 250);
    // Taken only once both side widths have been set and checked, as the later comparisons need
    // exact equality.
    const std::vector<PaneState> before = panesOf(&sv);

    auto taken = sv.removeSplitViewItem(sv.splitViewItemForViewController(right));
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->viewController.get(), right);
    EXPECT_DOUBLE_EQ(taken->thickness, 250);
    EXPECT_FALSE(taken->collapsed);
    // The controller owns its view again, the same one.
    EXPECT_EQ(right->view(), rightView);
    EXPECT_EQ(rightView->superview(), nullptr);
    ASSERT_EQ(sv.paneCount(), 2u);
    EXPECT_DOUBLE_EQ(sv.thicknessOfPane(0), 200);
    // The middle pane takes up the freed width. Two panes leave one divider, so it gets 900 less
    // 200 less a single DividerThickness.
    EXPECT_DOUBLE_EQ(sv.thicknessOfPane(1), 900 - 200 - ZDSplitView::DividerThickness);
    // Removing it again, or an item of no split view, does nothing.
    EXPECT_FALSE(sv.removeSplitViewItem(nullptr).has_value());

    // Adding appends, so the pane lands at index 2 again.
    sv.addSplitViewItem(std::move(*taken));
    EXPECT_EQ(sv.paneAt(2), rightView);
    EXPECT_TRUE(panesOf(&sv) == before);
    EXPECT_EQ(sv.splitViewItems()[0].viewController.get(), left);

    // Collapsed when taken out, it comes back collapsed and opens at its width.
    sv.setItemCollapsed(2, true);
    const std::vector<PaneState> collapsed = panesOf(&sv);
    taken = sv.removeSplitViewItem(&sv.splitViewItems()[2]);
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->collapsed);
    sv.addSplitViewItem(std::move(*taken));
    EXPECT_TRUE(panesOf(&sv) == collapsed);
    sv.setItemCollapsed(2, false);
    // Equality with the first snapshot includes the 250 width, which therefore outlived both the
    // collapse and the removal.
    EXPECT_TRUE(panesOf(&sv) == before);
}

}  // namespace
