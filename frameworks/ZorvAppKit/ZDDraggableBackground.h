#pragma once
// Backgrounds that move their window, and backgrounds that do not.
//
// ZDDraggableBackgroundSplitView: a press on the split view's own background
// (or on views over it that all answer mouseDownCanMoveWindow) followed by a
// drag moves the window. A press that a pane passes on from its own
// background does not, nor do presses that something else takes: controls,
// the canvas and the dividers (a divider drag sets inMouseDown while it
// lasts, so it never moves the window).
//
// ZDNondraggableBackgroundView: a background whose presses go nowhere, so
// the split view around it never moves the window from it.

#include "kit/SplitView.h"
#include "kit/View.h"

class ZDDraggableBackgroundSplitView : public kit::SplitView {
public:
    using kit::SplitView::SplitView;
    bool inMouseDown() const { return inMouseDown_; }
    void setInMouseDown(bool on) { inMouseDown_ = on; }
    bool mouseDownCanMoveWindow() const override { return !inMouseDown_; }
    void mouseDown(const kit::Event& event) override;

private:
    bool inMouseDown_ = false;
};

class ZDNondraggableBackgroundView : public kit::View {
public:
    using kit::View::View;
    bool mouseDownCanMoveWindow() const override { return false; }
    // Taken here, so no enclosing view moves the window from it.
    void mouseDown(const kit::Event&) override {}
};
