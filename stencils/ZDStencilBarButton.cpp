/*
 * Draws a small framed button and runs its action or opens its menu when pressed. With a menu set,
 * mouse and accessibility presses open it and leave action_ alone. The face is the named image
 * where the registry can render it, otherwise the glyph as centred text.
 */
#include "stencils/ZDStencilBarButton.h"

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "kit/Accessibility.h"
#include "kit/Event.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "stencils/ZDStencilColors.h"

ZDStencilBarButton::ZDStencilBarButton(const draw::Rect& frame, std::string glyph, std::string toolTip)
    : kit::View(frame), glyph_(std::move(glyph)) {
    setToolTip(std::move(toolTip));
}

void ZDStencilBarButton::setGlyph(std::string glyph) {
    glyph_ = std::move(glyph);
    setNeedsDisplay(true);
}

void ZDStencilBarButton::setImageName(std::string name) {
    imageName_ = std::move(name);
    setNeedsDisplay(true);
}

void ZDStencilBarButton::drawRect(const draw::Rect&, draw::Context& context) {
    // A stroke lies half on each side of its path, so the inset of 0.5 keeps the 1 point frame
    // inside the bounds: at a width of 24 the path runs from 0.5 to 23.5.
    const draw::Rect b = draw::insetRect(bounds(), 0.5, 0.5);
    context.fillRect(b, pressed_ ? zdstencil::shade(0.22) : zdstencil::shade(0.03));
    context.setStrokeColor(zdstencil::shade(0.35));
    context.setLineWidth(1);
    context.strokeRect(b);
    if (!imageName_.empty()) {
        kit::Image::RenderOptions o;
        o.size = {16, 16};
        o.tint = zdstencil::shade(0.8);
        // If nothing is rendered for the name, drawing falls through to the glyph. The image is
        // centred: a width of 24 puts it at x = (24 - 16) / 2 = 4.
        if (auto image = kit::ImageRegistry::shared().render(imageName_, o)) {
            context.drawImage(*image, {(bounds().size.width - 16) / 2, (bounds().size.height - 16) / 2, 16, 16});
            return;
        }
    }
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = draw::Font::systemFont(13);
    a.foregroundColor = zdstencil::shade(0.8);
    draw::TextLayout layout(draw::AttributedString(glyph_, a));
    const draw::Size s = layout.usedSize();
    context.drawTextLayout(layout, {(bounds().size.width - s.width) / 2, (bounds().size.height - s.height) / 2});
}

void ZDStencilBarButton::mouseDown(const kit::Event& e) {
    // The menu comes first, and pressed_ is not set for it.
    if (menu_) {
        kit::Menu::popUpContextMenu(*menu_, e, this);
        return;
    }
    pressed_ = true;
    setNeedsDisplay(true);
    if (action_) action_();
    pressed_ = false;
    setNeedsDisplay(true);
}

void ZDStencilBarButton::performClick(kit::Object*) {
    if (action_) action_();
}

kit::AccessibilityRole ZDStencilBarButton::accessibilityRole() const { return kit::AccessibilityRole::Button; }

std::string ZDStencilBarButton::accessibilityLabel() const {
    // The tool tip says what the glyph stands for; a label beside the bar does not.
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    return toolTip();
}

unsigned ZDStencilBarButton::accessibilityActions() const {
    // Press is offered in every state, ShowMenu only while a menu is set.
    return kit::AccessibilityAction::Press | (menu_ ? kit::AccessibilityAction::ShowMenu : 0u);
}

bool ZDStencilBarButton::accessibilityPerformAction(unsigned action) {
    // Refuses what is not offered, such as ShowMenu without a menu. Past this test, Press and
    // ShowMenu do the same on a button with a menu.
    if (!(accessibilityActions() & action)) return false;
    if (menu_) {
        // The event for the menu needs a window to be placed in, so a button outside one reports
        // failure.
        if (!window()) return false;
        // The menu opens over the button, as for a click at its corner.
        kit::Event at = kit::Event::mouse(kit::EventType::LeftMouseDown,
                                          convertPointToView(bounds().origin, nullptr), window());
        kit::Menu::popUpContextMenu(*menu_, at, this);
        return true;
    }
    // False tells the caller that the press had no effect.
    if (!action_) return false;
    action_();
    return true;
}
