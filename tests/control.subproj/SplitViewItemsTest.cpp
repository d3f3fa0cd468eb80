#include <gtest/gtest.h>

#include "control.subproj/ZDPaneController.h"

namespace {

// What the user sees of the split view: each pane's controller, frame and
// collapsed state, and the widths the side panes come back at.
struct PaneState {
    const ZDPaneController* controller;
    draw::Rect frame;
    bool collapsed, hidden;
    double thickness;
    bool operator==(const PaneState& o) const {
        return controller == o.controller && frame == o.frame && collapsed == o.collapsed && hidden == o.hidden &&
               thickness == o.thickness;
    }
};

std::vector<PaneState> panesOf(ZDSplitView* sv) {
    std::vector<PaneState> out;
    for (std::size_t i = 0; i < sv->splitViewItems().size(); ++i) {
        const ZDSplitViewItem& item = sv->splitViewItems()[i];
        kit::View* v = sv->paneAt(i);
        out.push_back({item.viewController.get(), v->frame(), item.collapsed, v->isHidden(), item.thickness});
    }
    return out;
}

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
    EXPECT_DOUBLE_EQ(sv.thicknessOfPane(1), 900 - 200 - ZDSplitView::DividerThickness);
    // Removing it again, or an item of no split view, does nothing.
    EXPECT_FALSE(sv.removeSplitViewItem(nullptr).has_value());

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
    EXPECT_TRUE(panesOf(&sv) == before);
}

}  // namespace
