#pragma once
// ZDDraggableButton: a borderless button on a window's bar (the status bar's
// selection summary) that also moves its window: a press that becomes a
// drag moves the window from the press on, and a press released without
// moving is the button's click.

#include "kit/Button.h"

class ZDDraggableButton : public kit::Button {
public:
    using kit::Button::Button;
    bool mouseDownCanMoveWindow() const override { return true; }
    void mouseDown(const kit::Event& event) override;
};
