#pragma once
// The strip's own item classes: a popover item that reports when its popover
// is about to show and when it has closed, an item holding a row of image
// buttons of equal width, and a button that carries an object.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/Button.h"
#include "kit/TouchBar.h"

namespace kit {

class StackView;

// The width of one strip button, in points.
extern const double TouchBarItemWidth;

class PopoverTouchBarItem : public TouchBarPopoverItem {
public:
    using Callback = std::function<void(PopoverTouchBarItem&)>;
    explicit PopoverTouchBarItem(std::string identifier);
    ~PopoverTouchBarItem() override;

    // Runs before every showing.
    const Callback& willShow() const { return willShow_; }
    void setWillShow(Callback cb) { willShow_ = std::move(cb); }
    // Runs once per showing, after the popover's bar has gone. Only an item
    // with this callback observes its bar.
    const Callback& didHide() const { return didHide_; }
    void setDidHide(Callback cb) { didHide_ = std::move(cb); }
    bool isObserving() const { return observing_; }

    void showPopover(Object* sender) override;

private:
    void popoverBarVisibilityChanged();
    Callback willShow_, didHide_;
    bool observing_ = false;
};

class ButtonListTouchBarItem : public CustomTouchBarItem {
public:
    explicit ButtonListTouchBarItem(std::string identifier);
    ~ButtonListTouchBarItem() override;

    // Adds a button showing the named image; none (and nothing added) when
    // there is no image of that name.
    Button* addWithImageName(const std::string& imageName, Responder* target, Selector action);
    // The width the row is held to: TouchBarItemWidth per button (none
    // before the first button).
    std::optional<double> widthConstraint() const { return width_; }
    void setWidthConstraint(std::optional<double> width);
    StackView* stackView() const;

private:
    std::optional<double> width_;
};

class TouchBarButton : public Button {
public:
    explicit TouchBarButton(const draw::Rect& frame = {});
    // A button of the named image (null image when the name has none).
    static std::unique_ptr<TouchBarButton> buttonWithImage(const std::string& imageName, Responder* target,
                                                           Selector action);
    // The name of the image shown (set by buttonWithImage and setImageNamed).
    const std::string& imageName() const { return imageName_; }
    void setImageNamed(const std::string& imageName);
    // What the button acts on (hides Control's value-typed one).
    const std::shared_ptr<Object>& representedObject() const { return object_; }
    void setRepresentedObject(std::shared_ptr<Object> object) { object_ = std::move(object); }

private:
    std::shared_ptr<Object> object_;
    std::string imageName_;
};

}  // namespace kit
