#pragma once
// kit::ColorWell: a swatch of a colour; a click activates it and lets the
// user pick another colour in the colour panel (Qt's colour dialog in the
// application). A picked colour becomes the well's colour and the action is
// sent. Headless, the panel is answered by setColorPanelHandler (without a
// handler under tests the well is left as it was).

#include <functional>
#include <optional>

#include "draw/Color.h"
#include "kit/Control.h"

namespace kit {

class ColorWell : public Control {
public:
    explicit ColorWell(const draw::Rect& frame = {}, draw::Color color = draw::Color::whiteColor());

    const draw::Color& color() const { return color_; }
    void setColor(const draw::Color& c);
    bool isActive() const { return active_; }
    bool isBordered() const { return bordered_; }
    void setBordered(bool on) { bordered_ = on; }
    // Activates the well and runs the colour panel; the colour the user
    // picked is set and sent (the action). Deactivates at the end.
    void activate(bool exclusive = true);
    void deactivate();

    void mouseDown(const Event& e) override;
    void performClick(Object* sender = nullptr) override { (void)sender; activate(true); }

    // Answers the colour panel (tests; none = cancelled).
    static void setColorPanelHandler(std::function<std::optional<draw::Color>(ColorWell&)> handler);

protected:
    void valueChanged() override;

private:
    draw::Color color_;
    bool active_ = false, bordered_ = true;
};

}  // namespace kit
