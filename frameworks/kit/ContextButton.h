#pragma once
// kit::ContextButton: a small image button that shows a menu as soon as it is
// pressed (the "action" button with a gear or an ellipsis beside a list).
//
// The button has no action of its own: choosing an item performs the item's
// action. The menu opens below the button; a click from the keyboard
// (performClick) opens it too. The image is the registry's "ContextButton"
// unless another is set.

#include <memory>

#include "kit/Button.h"

namespace kit {

class ContextButton : public Button {
public:
    explicit ContextButton(const draw::Rect& frame = draw::Rect(0, 0, 28, 22), std::shared_ptr<Menu> menu = nullptr);
    ~ContextButton() override;

    Menu* contextMenu() const { return menu_.get(); }
    void setContextMenu(std::shared_ptr<Menu> menu) { menu_ = std::move(menu); }
    // Shows the menu below the button; false without a menu (or a window).
    bool showContextMenu();

    void mouseDown(const Event& e) override;
    void performClick(Object* sender = nullptr) override;

    AccessibilityRole accessibilityRole() const override;
    unsigned accessibilityActions() const override;

private:
    // The registry picture in the current appearance's ink.
    std::shared_ptr<const draw::Image> ownPicture() const;
    std::shared_ptr<Menu> menu_;
    // The registry picture last shown; another image set in its place stays.
    std::shared_ptr<const draw::Image> picture_;
};

}  // namespace kit
