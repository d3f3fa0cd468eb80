#include "inspectors.subproj/controls/ZDShapeWindowButton.h"

#include "kit/ViewController.h"

namespace {
ZDShapeWindowButton::PickerMaker& pickerMaker() {
    static ZDShapeWindowButton::PickerMaker maker;
    return maker;
}
}  // namespace

ZDShapeWindowButton::~ZDShapeWindowButton() {
    if (popover_) {
        popover_->setDelegate(nullptr);
        popover_->close();
    }
}

void ZDShapeWindowButton::setPickerMaker(PickerMaker maker) { pickerMaker() = std::move(maker); }

void ZDShapeWindowButton::mouseDown(const kit::Event&) {
    if (!isEnabled() || !pickerMaker()) return;
    std::shared_ptr<kit::ViewController> picker = pickerMaker()(*this);
    if (!picker) return;
    popover_ = std::make_shared<kit::Popover>();
    popover_->setBehavior(kit::PopoverBehavior::Transient);
    popover_->setDelegate(this);
    popover_->setContentViewController(picker);
    popover_->showRelativeToRect(bounds(), this, draw::RectEdge::MinX);
}
