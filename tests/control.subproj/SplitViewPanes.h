#pragma once
// What the user sees of a split view, for tests that compare it before and
// after a change: each pane's controller, frame and collapsed state, and the
// widths the side panes come back at.

#include <vector>

#include "control.subproj/core/ZDPaneController.h"
#include "kit/View.h"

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

inline std::vector<PaneState> panesOf(ZDSplitView* sv) {
    std::vector<PaneState> out;
    for (std::size_t i = 0; i < sv->splitViewItems().size(); ++i) {
        const ZDSplitViewItem& item = sv->splitViewItems()[i];
        kit::View* v = sv->paneAt(i);
        out.push_back({item.viewController.get(), v->frame(), item.collapsed, v->isHidden(), item.thickness});
    }
    return out;
}
