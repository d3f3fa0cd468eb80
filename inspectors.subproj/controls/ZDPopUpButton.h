#pragma once
// ZDPopUpButton: a pop-up button with an alternate action: a press with Alt
// (Option) held sends it to the target instead of opening the menu.

#include "kit/PopUpButton.h"

class ZDPopUpButton : public kit::PopUpButton {
public:
    using kit::PopUpButton::PopUpButton;
    kit::Selector alternateAction() const { return alternate_; }
    void setAlternateAction(kit::Selector s) { alternate_ = s; }
    void mouseDown(const kit::Event& e) override;

private:
    kit::Selector alternate_;
};
