#pragma once
// ZDLabelButton: a button that names the control beside it (a pane's "Width"
// or "X" title). It never takes the keyboard focus, so Tab goes from field to
// field past the titles, with full keyboard access too.

#include "kit/Button.h"

class ZDLabelButton : public kit::Button {
public:
    using kit::Button::Button;
    bool acceptsFirstResponder() const override { return false; }
};
