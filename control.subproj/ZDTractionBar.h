#pragma once
// ZDTractionBar: a small grip that moves the nearest divider of the split
// view it sits in: a drag moves that divider with the pointer, a double click
// closes the sidebar next to it, or opens it again at the first place the
// split view allows. Outside a split view, in a split view of one pane or
// with no divider near enough, it ignores presses.

#include "kit/View.h"

namespace kit {
class SplitView;
}

class ZDTractionBar : public kit::View {
public:
    using kit::View::View;
    bool mouseDownCanMoveWindow() const override { return false; }
    void mouseDown(const kit::Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    // The split view it works on (the nearest enclosing one) and the divider
    // nearest to its middle; -1 when there is none.
    kit::SplitView* enclosingSplitView() const;
    long nearestDivider() const;
    // What a double click does to that divider.
    void toggleSidebarAtDivider(long divider);
};
