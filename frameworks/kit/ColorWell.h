#pragma once
// kit::ColorWell: a swatch of a colour; a click activates it and lets the
// user pick another colour in the shared colour panel: the panel shows the
// well's colour, and each colour picked there becomes the well's colour and
// sends the well's action, until the well deactivates (another well
// activates, the panel closes, or deactivate). A colour panel handler
// (setColorPanelHandler, for tests) answers at once instead.

#include <functional>
#include <optional>

#include "draw/Color.h"
#include "kit/Control.h"

namespace kit {

class ColorWell : public Control {
public:
    explicit ColorWell(const draw::Rect& frame = {}, draw::Color color = draw::Color::whiteColor());
    ~ColorWell() override;

    const draw::Color& color() const { return color_; }
    void setColor(const draw::Color& c);
    bool isActive() const { return active_; }
    bool isBordered() const { return bordered_; }
    void setBordered(bool on) { bordered_ = on; }
    // Activates the well and attaches it to the shared colour panel, which
    // comes to the front. With a handler: the handler's colour is set and
    // sent, and the well deactivates at once.
    void activate(bool exclusive = true);
    void deactivate();

    void mouseDown(const Event& e) override;
    void performClick(Object* sender = nullptr) override { (void)sender; activate(true); }

    // Answers the colour panel (tests; none = cancelled).
    static void setColorPanelHandler(std::function<std::optional<draw::Color>(ColorWell&)> handler);

    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    unsigned accessibilityActions() const override;

protected:
    void valueChanged() override;

private:
    draw::Color color_;
    bool active_ = false, bordered_ = true;
};

}  // namespace kit
