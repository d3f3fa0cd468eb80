#pragma once
// ZDStencilBarButton: a small self-drawn button of the stencil browser's bar
// (a glyph in a rounded box): a press opens its menu or runs its action. Self
// drawn, it behaves alike in every host of the browser, the popover included.

#include <functional>
#include <memory>
#include <string>

#include "kit/View.h"

namespace kit {
class Menu;
class Object;
}

class ZDStencilBarButton : public kit::View {
public:
    ZDStencilBarButton(const draw::Rect& frame, std::string glyph, std::string toolTip);
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;

    const std::string& glyph() const { return glyph_; }
    void setGlyph(std::string glyph);
    // A template image drawn in place of the glyph (in the glyph's colour);
    // the glyph shows while the image cannot be found.
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name);
    // The menu shown on a press (when set), else the action runs.
    kit::Menu* contextMenu() const { return menu_.get(); }
    void setContextMenu(std::shared_ptr<kit::Menu> menu) { menu_ = std::move(menu); }
    void setActionHandler(std::function<void()> fn) { action_ = std::move(fn); }
    // As a click: the action runs (a button with a menu opens nothing headless).
    void performClick(kit::Object* sender = nullptr);

    // A push button named by its tool tip; a press does what a click does
    // (opens the menu over the button, or runs the action).
    kit::AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

private:
    std::string glyph_;
    std::string imageName_;
    std::shared_ptr<kit::Menu> menu_;
    std::function<void()> action_;
    bool pressed_ = false;
};
