/*
 * Keeps a button's kind, title, images and key equivalent in kit and mirrors them onto a Qt widget
 * picked by makeWidget(). The setters store their value and end in valueChanged(), which copies
 * the stored values to the widget; a change that needs another widget class goes through
 * makeWidget() first. Mouse, Space, key equivalent and Qt's own clicked signal meet in
 * performClick(), which settles the state and the radio group before it sends the action.
 */
#include "kit/Button.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "kit/Application.h"
#include "kit/ControlSupport.h"
#include "kit/Event.h"

namespace kit {

using namespace controls;

Button::Button(const draw::Rect& frame, std::string title, ButtonType type)
    : Control(frame), type_(type), title_(std::move(title)) {
    makeWidget();
}

std::unique_ptr<Button> Button::checkbox(const draw::Rect& frame, std::string title) {
    return std::make_unique<Button>(frame, std::move(title), ButtonType::Switch);
}
std::unique_ptr<Button> Button::radioButton(const draw::Rect& frame, std::string title) {
    return std::make_unique<Button>(frame, std::move(title), ButtonType::Radio);
}
std::unique_ptr<Button> Button::imageButton(const draw::Rect& frame, std::shared_ptr<const draw::Image> image) {
    auto b = std::make_unique<Button>(frame, std::string(), ButtonType::MomentaryPushIn);
    b->setImage(std::move(image));
    b->setImagePosition(ImagePosition::ImageOnly);
    return b;
}

// Picks the widget class from type_ and imagePosition_, so both must be stored before the call. It
// can run again later: the new widget replaces the old one through setNativeWidget() and is filled
// from the stored values.
void Button::makeWidget() {
    ensureQt();
    QAbstractButton* w = nullptr;
    switch (type_) {
    case ButtonType::Switch: {
        auto* c = new QCheckBox();
        // Lets the box show Mixed. Which states a click passes through is decided by nextState(),
        // not by Qt.
        c->setTristate(true);
        w = c;
        break;
    }
    case ButtonType::Radio: {
        auto* r = new QRadioButton();
        r->setAutoExclusive(false);  // kit keeps the group
        w = r;
        break;
    }
    default: {
        const bool checkable = type_ == ButtonType::PushOnPushOff || type_ == ButtonType::Toggle;
        if (imagePosition_ == ImagePosition::ImageAbove) {
            // A push button draws its image beside the title only.
            auto* t = new QToolButton();
            t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            t->setCheckable(checkable);
            w = t;
        } else {
            auto* p = new QPushButton();
            p->setCheckable(checkable);
            w = p;
        }
        break;
    }
    }
    letMouseThrough(w);
    // Qt's own clicks of the widget (the desktop's accessibility press)
    // click the button; kit tracks the mouse itself.
    QObject::connect(w, &QAbstractButton::clicked, w, [this] { performClick(this); });
    setNativeWidget(w);
    valueChanged();
}

void Button::setBordered(bool on) {
    bordered_ = on;
    valueChanged();
}

void Button::setKeyEquivalent(std::string k) {
    keyEquivalent_ = std::move(k);
    valueChanged();
}

void Button::setButtonType(ButtonType t) {
    if (t == type_) return;
    type_ = t;
    makeWidget();
    if (window()) setFrame(frame());  // the window places the new widget
}

void Button::setTitle(std::string t) {
    title_ = std::move(t);
    valueChanged();
}
void Button::setImage(std::shared_ptr<const draw::Image> image) {
    image_ = std::move(image);
    // At NoImage valueChanged() shows no icon, so a first image moves the position to ImageLeft.
    // Clearing the image later leaves the position alone.
    if (imagePosition_ == ImagePosition::NoImage && image_) imagePosition_ = ImagePosition::ImageLeft;
    valueChanged();
}
void Button::setAlternateImage(std::shared_ptr<const draw::Image> image) {
    alternateImage_ = std::move(image);
    valueChanged();
}
void Button::setImageSize(draw::Size size) {
    imageSize_ = size;
    valueChanged();
}

void Button::setImagePosition(ImagePosition p) {
    const bool above = p == ImagePosition::ImageAbove, wasAbove = imagePosition_ == ImagePosition::ImageAbove;
    imagePosition_ = p;
    // The widget is rebuilt just when ImageAbove is entered or left: ImageLeft to ImageAbove swaps
    // QPushButton for QToolButton, ImageLeft to ImageRight merely refreshes. Check boxes and radio
    // buttons keep their widget at every position.
    if (above != wasAbove && type_ != ButtonType::Switch && type_ != ButtonType::Radio) {
        makeWidget();
        if (window()) setFrame(frame());  // the window places the new widget
        return;
    }
    valueChanged();
}

void Button::setObjectValue(const fnd::Value& v) {
    // A value that is no number counts as 0 and turns the button off; 5 gives On and -1 gives
    // Mixed.
    long long n = v.isNumber() ? v.integerValue() : 0;
    setState(n > 0 ? ControlState::On : n < 0 ? ControlState::Mixed : ControlState::Off);
}

ControlState Button::nextState() const {
    switch (type_) {
    case ButtonType::MomentaryPushIn: return state();
    case ButtonType::Radio: return ControlState::On;
    default: break;
    }
    if (allowsMixed_) {
        switch (state()) {
        case ControlState::On: return ControlState::Off;
        case ControlState::Off: return ControlState::Mixed;
        case ControlState::Mixed: return ControlState::On;
        }
    }
    // A button set to Mixed by code while the mixed state is not allowed goes to On at its next
    // click.
    return state() == ControlState::On ? ControlState::Off : ControlState::On;
}

void Button::turnOffOtherRadios() {
    if (type_ != ButtonType::Radio || !superview()) return;
    for (auto& s : superview()->subviews()) {
        auto* b = dynamic_cast<Button*>(s.get());
        // Uses setState() and not performClick(), which would turn each of the others on and send
        // its action too.
        if (b && b != this && b->buttonType() == ButtonType::Radio && b->action() == action()) b->setState(ControlState::Off);
    }
}

void Button::performClick(Object*) {
    if (!isEnabled()) return;
    // The state and the group change before the action goes out, so a target that reads the
    // buttons sees the result of the click.
    setState(nextState());
    turnOffOtherRadios();
    sendAction();
}

void Button::mouseDown(const Event& down) {
    if (!isEnabled()) return;
    setHighlighted(true);
    // The highlight follows the pointer in and out during the press; the result, taken at the end,
    // decides whether it counts as a click.
    bool inside = trackPress(down, [this](const Event&, bool in) {
        setHighlighted(in);
        return true;
    });
    setHighlighted(false);
    if (inside) performClick(this);
}

bool Button::performKeyEquivalent(const Event& e) {
    // An empty key equivalent has to leave here, or a key event without characters would compare
    // equal to it below.
    if (keyEquivalent_.empty() || !isEnabled() || isHiddenOrHasHiddenAncestor()) return View::performKeyEquivalent(e);
    // Shift is not in the mask, so holding it does not by itself prevent a match.
    const unsigned mods = EventModifierFlags::Command | EventModifierFlags::Option | EventModifierFlags::Control;
    if (e.type == EventType::KeyDown && e.charactersIgnoringModifiers == keyEquivalent_ && !(e.modifierFlags & mods)) {
        performClick(this);
        return true;
    }
    return View::performKeyEquivalent(e);
}

void Button::keyDown(const Event& e) {
    if (!isSpaceKey(e) || !isEnabled()) {
        Control::keyDown(e);
        return;
    }
    // A held Space clicks once: its repeats end here and are not passed on to Control.
    if (!e.isARepeat) performClick(this);
}

void Button::valueChanged() {
    auto* w = static_cast<QAbstractButton*>(nativeWidget());
    if (!w) return;
    if (auto* p = qobject_cast<QPushButton*>(w)) {
        p->setDefault(keyEquivalent_ == "\r");
        p->setFlat(!bordered_);
    } else if (auto* t = qobject_cast<QToolButton*>(w)) {
        t->setAutoRaise(!bordered_);
    }
    w->setText(imagePosition_ == ImagePosition::ImageOnly ? QString() : qs(title_));
    // The alternate image stands in while the state is On; without one the normal image stays.
    auto img = (state() == ControlState::On && alternateImage_) ? alternateImage_ : image_;
    w->setIcon(imagePosition_ == ImagePosition::NoImage ? QIcon() : toQIcon(img));
    if (imageSize_.width > 0 && imageSize_.height > 0)
        w->setIconSize(QSize(static_cast<int>(imageSize_.width), static_cast<int>(imageSize_.height)));
    // Setting the check state from code does not emit Qt's clicked signal, so this cannot come
    // back as another performClick().
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->setCheckState(state() == ControlState::On      ? Qt::Checked
                         : state() == ControlState::Mixed ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    } else if (w->isCheckable()) {
        w->setChecked(state() == ControlState::On);
    }
}

void Button::appearanceChanged() {
    Control::appearanceChanged();
    if (auto* w = static_cast<QAbstractButton*>(nativeWidget())) w->setDown(isHighlighted());
}

}  // namespace kit
