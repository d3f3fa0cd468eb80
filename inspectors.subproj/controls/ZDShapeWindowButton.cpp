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

// The press is tracked as any button's; the release inside opens the
// picker (a transient popover opened at the press would close at once, the
// press being a click outside it).
void ZDShapeWindowButton::mouseDown(const kit::Event& e) { kit::Button::mouseDown(e); }

void ZDShapeWindowButton::performClick(kit::Object*) {
    if (!isEnabled() || !pickerMaker()) return;
    std::shared_ptr<kit::ViewController> picker = pickerMaker()(*this);
    if (!picker) return;
    popover_ = std::make_shared<kit::Popover>();
    popover_->setBehavior(kit::PopoverBehavior::Transient);
    popover_->setDelegate(this);
    popover_->setContentViewController(picker);
    popover_->showRelativeToRect(bounds(), this, draw::RectEdge::MinX);
}
