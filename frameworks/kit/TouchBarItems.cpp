/*
 * Adds callbacks around a popover's life and builds rows of equally wide image buttons. The
 * popover item calls one callback before showing, then observes its bar's visibility until the bar
 * goes away, drops the observation and calls the other. The button row lives in a horizontal stack
 * view that is resized after each button is added, so its width follows the number of buttons.
 */
#include "kit/TouchBarItems.h"

#include "kit/ImageRegistry.h"
#include "kit/StackView.h"

namespace kit {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to its source file.
const double TouchBarItemWidth = 69.0;

// Tells the item's observation apart from any other on the same bar.
static const int popoverObservationContext = 0;

// ---- PopoverTouchBarItem

PopoverTouchBarItem::PopoverTouchBarItem(std::string identifier) : TouchBarPopoverItem(std::move(identifier)) {}

PopoverTouchBarItem::~PopoverTouchBarItem() {
    // The bar goes with the item; end the observation first all the same.
    if (observing_) popoverTouchBar().removeVisibilityObserver(&popoverObservationContext);
}

void PopoverTouchBarItem::showPopover(Object* sender) {
    if (willShow_) willShow_(*this);
    TouchBarPopoverItem::showPopover(sender);
    // The observation starts after the base has made the bar visible, so the showing itself is not
    // reported. The flag prevents a second entry when the popover is shown again while open.
    // Without a didHide callback at this point, nothing is observed until the next call.
    if (didHide_ && !observing_) {
        popoverTouchBar().addVisibilityObserver(&popoverObservationContext, [this] { popoverBarVisibilityChanged(); });
        observing_ = true;
    }
}

void PopoverTouchBarItem::popoverBarVisibilityChanged() {
    if (popoverTouchBar().isVisible()) return;
    // The observation ends before didHide runs, so a callback that shows the popover again can
    // start a fresh one. TouchBar::setVisible runs a copy of the observer, so removing the entry
    // here does not destroy the function being executed.
    if (observing_) {
        popoverTouchBar().removeVisibilityObserver(&popoverObservationContext);
        observing_ = false;
    }
    if (didHide_) didHide_(*this);
}

// ---- ButtonListTouchBarItem

ButtonListTouchBarItem::ButtonListTouchBarItem(std::string identifier) : CustomTouchBarItem(std::move(identifier)) {
    auto stack = std::make_unique<StackView>(draw::Rect{0, 0, 0, 30}, UserInterfaceLayoutOrientation::Horizontal);
    // With no gaps between them, the equal shares given out by setWidthConstraint add up to
    // exactly the row's width.
    stack->setSpacing(0);
    setView(std::move(stack));
}

ButtonListTouchBarItem::~ButtonListTouchBarItem() = default;

StackView* ButtonListTouchBarItem::stackView() const { return static_cast<StackView*>(view()); }

void ButtonListTouchBarItem::setWidthConstraint(std::optional<double> width) {
    width_ = width;
    // Clearing the constraint forgets the width but leaves the stack and its buttons at their
    // present sizes.
    if (!width_) return;
    // Equal widths: every button gets the same share of the row.
    StackView* stack = stackView();
    draw::Rect f = stack->frame();
    f.size.width = *width_;
    stack->setFrame(f);
    const auto& buttons = stack->arrangedSubviews();
    if (buttons.empty()) return;
    // Three buttons in a width of 207 get 69 each; in a width of 150 they get 50 each. An empty
    // row has returned above, with just the stack's own width set.
    const double each = *width_ / double(buttons.size());
    for (View* b : buttons) {
        draw::Rect bf = b->frame();
        bf.size.width = each;
        b->setFrame(bf);
    }
    stack->layout();
}

Button* ButtonListTouchBarItem::addWithImageName(const std::string& imageName, Responder* target, Selector action) {
    // Checked before anything is made, so an unknown name leaves the row and its width as they
    // were.
    if (!ImageRegistry::shared().imageNamed(imageName)) return nullptr;
    auto button = TouchBarButton::buttonWithImage(imageName, target, action);
    Button* added = static_cast<Button*>(stackView()->addArrangedSubview(std::move(button)));
    // Counted after the addition: the second button makes the row 2 × 69 = 138 wide. This replaces
    // a width set earlier by a caller. The stack owns the button, and the returned pointer is only
    // borrowed.
    setWidthConstraint(TouchBarItemWidth * double(stackView()->arrangedSubviews().size()));
    return added;
}

// ---- TouchBarButton

TouchBarButton::TouchBarButton(const draw::Rect& frame) : Button(frame) {}

void TouchBarButton::setImageNamed(const std::string& imageName) {
    imageName_ = imageName;
    Image::RenderOptions o;
    o.size = {20, 20};
    o.scale = 2.0;
    setImage(ImageRegistry::shared().render(imageName, o));
}

std::unique_ptr<TouchBarButton> TouchBarButton::buttonWithImage(const std::string& imageName, Responder* target,
                                                                Selector action) {
    auto button = std::make_unique<TouchBarButton>(draw::Rect{0, 0, TouchBarItemWidth, 30});
    button->setImageNamed(imageName);
    button->setImagePosition(ImagePosition::ImageOnly);
    button->setImageSize({20, 20});
    button->setTarget(target);
    button->setAction(action);
    return button;
}

}  // namespace kit
