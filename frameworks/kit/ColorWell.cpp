/*
 * Shows a colour as the background of a flat Qt push button and links the well to the shared
 * colour panel while it is active. Changes go through setColor(), which stores the colour and
 * rebuilds the button's style sheet. A handler set for the panel replaces it: its answer is
 * applied and sent within activate().
 */
#include "kit/ColorWell.h"

#include <QPushButton>

#include "kit/ColorPanel.h"
#include "kit/ControlSupport.h"
#include "kit/QtBridge.h"

namespace kit {

using namespace controls;

static std::function<std::optional<draw::Color>(ColorWell&)>& panelHandler() {
    static std::function<std::optional<draw::Color>(ColorWell&)> h;
    return h;
}
void ColorWell::setColorPanelHandler(std::function<std::optional<draw::Color>(ColorWell&)> handler) {
    panelHandler() = std::move(handler);
}

ColorWell::ColorWell(const draw::Rect& frame, draw::Color color) : Control(frame), color_(std::move(color)) {
    ensureQt();
    auto* w = new QPushButton();
    letMouseThrough(w);
    setNativeWidget(w);
    valueChanged();
}

ColorWell::~ColorWell() {
    // The panel may hold this well, so it must let go before the memory does. Asking first avoids
    // creating a panel just to detach from it.
    if (ColorPanel::sharedColorPanelExists()) ColorPanel::shared().detachColorWell(this);
}

void ColorWell::setColor(const draw::Color& c) {
    color_ = c;
    valueChanged();
    setNeedsDisplay(true);
}

void ColorWell::valueChanged() {
    auto* w = static_cast<QPushButton*>(nativeWidget());
    if (!w) return;
    QColor q = toQColor(color_);
    w->setStyleSheet(QString("QPushButton { background-color: %1; border: %2; }")
                         .arg(q.name(QColor::HexArgb), bordered_ ? "1px solid gray" : "none"));
}

void ColorWell::activate(bool) {
    if (!isEnabled() || active_) return;
    active_ = true;
    setHighlighted(true);
    if (panelHandler()) {
        if (std::optional<draw::Color> picked = panelHandler()(*this)) {
            setColor(*picked);
            sendAction();
        }
        deactivate();
        return;
    }
    // The shared panel sends this well what the user picks until it deactivates.
    ColorPanel& panel = ColorPanel::shared();
    panel.attachColorWell(this);
    panel.orderFrontPanel();
}

void ColorWell::deactivate() {
    active_ = false;
    setHighlighted(false);
    if (ColorPanel::sharedColorPanelExists()) ColorPanel::shared().detachColorWell(this);
}

void ColorWell::mouseDown(const Event& down) {
    if (!isEnabled()) return;
    // The step lets tracking run until the button is released, and only a release inside the well
    // activates it.
    if (trackPress(down, [](const Event&, bool) { return true; })) activate(true);
}

}  // namespace kit
