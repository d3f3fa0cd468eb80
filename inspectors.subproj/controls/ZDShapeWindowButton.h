#pragma once
// ZDShapeWindowButton: a click opens the shape picker in a transient popover
// beside the button, showing the represented shape as selected; the picked
// shape goes to the shape inspector. The picker comes with the shape
// inspector: until one is registered (setPickerMaker) a click opens nothing.

#include <functional>
#include <memory>
#include <string>

#include "kit/Button.h"
#include "kit/Popover.h"

namespace kit {
class ViewController;
}

class ZDShapeWindowButton : public kit::Button, public kit::PopoverDelegate {
public:
    using kit::Button::Button;
    ~ZDShapeWindowButton() override;

    const std::string& representedShape() const { return shape_; }
    void setRepresentedShape(std::string shapeName) { shape_ = std::move(shapeName); }
    kit::Responder* strokeInspector() const { return inspector_; }
    void setStrokeInspector(kit::Responder* inspector) { inspector_ = inspector; }  // non-owning

    // Makes the picker's view controller for a button (its shape and inspector).
    using PickerMaker = std::function<std::shared_ptr<kit::ViewController>(ZDShapeWindowButton&)>;
    static void setPickerMaker(PickerMaker maker);

    void mouseDown(const kit::Event& e) override;
    // A click (the release of a press inside, or the keyboard) opens the picker.
    void performClick(kit::Object* sender = nullptr) override;
    kit::Popover* popover() const { return popover_.get(); }
    bool popoverShouldClose(kit::Popover&) override { return true; }

private:
    std::string shape_;
    kit::Responder* inspector_ = nullptr;
    std::shared_ptr<kit::Popover> popover_;
};
