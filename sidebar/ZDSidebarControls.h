#pragma once
// Small controls of the canvas sidebar.
//
// ZDContextButtonCell: the context button below the outline. It shows its
// image at the left and a small "ContextArrow" at the right, and at each
// press (or Space with full keyboard access) asks its provider for a menu
// and shows it below the button; no menu, no reaction.
//
// ZDDoNothingButton: a picture inside a row. It never takes the keyboard
// focus and passes presses on to the row, so a click on it is a click on the
// row.

#include <functional>
#include <memory>
#include <string>

#include "draw/Image.h"
#include "kit/Control.h"

namespace kit {
class Menu;
}

class ZDContextButtonCell : public kit::Control {
public:
    explicit ZDContextButtonCell(const draw::Rect& frame = draw::Rect(0, 0, 36, 22));
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }

    // The image drawn: the one set, else the registry's image of that name
    // in the appearance's ink (a light/dark switch shows it anew).
    draw::Image::Ptr image() const;
    void setImage(draw::Image::Ptr image);
    void setImageName(std::string name);
    // The arrow drawn at the right ("ContextArrow" from the image registry).
    draw::Image::Ptr arrowImage() const;

    // Asked afresh at every press.
    using MenuProvider = std::function<std::shared_ptr<kit::Menu>()>;
    void setMenuProvider(MenuProvider provider) { provider_ = std::move(provider); }
    // Shows the provider's menu below the button; false when there is none.
    bool showContextMenu();
    // The menu last shown (tests read it).
    kit::Menu* lastMenu() const { return lastMenu_.get(); }

    // Where an image of that size is drawn for the cell frame: at x 4,
    // centred vertically.
    static draw::Rect imageRectForFrame(const draw::Rect& frame, draw::Size imageSize);
    // Where the arrow of that size is drawn: 3 points in from the right edge
    // of the view's bounds, 5 points below the frame's top.
    static draw::Rect arrowRectForFrame(const draw::Rect& frame, const draw::Rect& viewBounds, draw::Size arrowSize);

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    void performClick(kit::Object* sender = nullptr) override;
    bool acceptsFirstResponder() const override { return takesKeyboardFocus(); }
    void keyDown(const kit::Event& e) override;
    kit::AccessibilityRole accessibilityRole() const override;

private:
    draw::Image::Ptr image_;
    std::string imageName_;
    MenuProvider provider_;
    std::shared_ptr<kit::Menu> lastMenu_;
};

class ZDDoNothingButton : public kit::Control {
public:
    using kit::Control::Control;
    bool acceptsFirstResponder() const override { return false; }
    // The row's, not the button's.
    void mouseDown(const kit::Event& e) override;
    // A picture to a screen reader: it does nothing of its own.
    kit::AccessibilityRole accessibilityRole() const override;
};
