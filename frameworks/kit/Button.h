#pragma once
// kit::Button: push, toggle, check box, radio and image-only buttons.
//
// A click (press, then release inside) moves toggle, check and radio buttons
// to nextState() and sends the action on the release; a release outside
// does nothing. Radio buttons with the same superview and the same action
// form a group: turning one on turns the others off.

#include <memory>
#include <string>

#include "kit/Control.h"

namespace draw {
class Image;
}

namespace kit {

enum class ButtonType {
    MomentaryPushIn = 0,  // a push button: no state
    PushOnPushOff = 1,    // a toggle: the state flips on each click
    Switch = 3,           // a check box
    Radio = 4,
    Toggle = 6,           // like PushOnPushOff (shows its alternate image when on)
};

enum class ImagePosition { NoImage = 0, ImageOnly = 1, ImageLeft = 2, ImageRight = 3, ImageBelow = 4, ImageAbove = 5 };

class Button : public Control {
public:
    explicit Button(const draw::Rect& frame = {}, std::string title = {}, ButtonType type = ButtonType::MomentaryPushIn);
    static std::unique_ptr<Button> checkbox(const draw::Rect& frame, std::string title);
    static std::unique_ptr<Button> radioButton(const draw::Rect& frame, std::string title);
    static std::unique_ptr<Button> imageButton(const draw::Rect& frame, std::shared_ptr<const draw::Image> image);

    ButtonType buttonType() const { return type_; }
    void setButtonType(ButtonType t);
    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    std::shared_ptr<const draw::Image> image() const { return image_; }
    void setImage(std::shared_ptr<const draw::Image> image);
    std::shared_ptr<const draw::Image> alternateImage() const { return alternateImage_; }
    void setAlternateImage(std::shared_ptr<const draw::Image> image);
    ImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(ImagePosition p);
    // The size in points the image is shown at (the platform's small icon
    // size while unset).
    draw::Size imageSize() const { return imageSize_; }
    void setImageSize(draw::Size size);
    bool allowsMixedState() const { return allowsMixed_; }
    void setAllowsMixedState(bool on) { allowsMixed_ = on; }
    // The key equivalent that clicks the button: "\r" makes it the window's
    // default button (drawn as the default; Return and Enter click it when
    // the focused view does not take them), "\x1b" answers Escape. It
    // matches the key without Command, Option or Control.
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string k);
    // A push button without a bezel shows its title (or image) flat, as in a
    // status bar; the bezel shows while it is pressed or on.
    bool isBordered() const { return bordered_; }
    void setBordered(bool on);

    // The state a click moves to: Off <-> On for toggles and check boxes;
    // with the mixed state allowed On -> Off -> Mixed -> On; radio -> On;
    // push buttons keep theirs.
    ControlState nextState() const;
    // Clicks the button: next state, radio group, action.
    void performClick(Object* sender = nullptr) override;

    void mouseDown(const Event& e) override;
    bool performKeyEquivalent(const Event& e) override;
    // With full keyboard access a button takes the focus; Space clicks it.
    bool acceptsFirstResponder() const override { return takesKeyboardFocus(); }
    void keyDown(const Event& e) override;
    fnd::Value objectValue() const override { return fnd::Value(static_cast<long long>(state())); }
    void setObjectValue(const fnd::Value& v) override;

    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    void accessibilityState(AccessibilityState& state) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

protected:
    void valueChanged() override;
    void appearanceChanged() override;

    std::string accessibilityShownTitle() const override;

private:
    void makeWidget();
    void turnOffOtherRadios();
    ButtonType type_;
    std::string title_;
    std::shared_ptr<const draw::Image> image_, alternateImage_;
    ImagePosition imagePosition_ = ImagePosition::NoImage;
    draw::Size imageSize_{};
    bool bordered_ = true;
    bool allowsMixed_ = false;
    std::string keyEquivalent_;
};

}  // namespace kit
