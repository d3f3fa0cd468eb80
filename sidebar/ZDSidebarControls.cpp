/*
 * Paints a button that opens a menu, and a picture that hands its clicks to the view around it. A
 * mouse press, performClick() and the space key all end in showContextMenu(), which fetches the
 * menu, checks it and keeps the button highlighted around the popup. A picture set directly is
 * drawn as it is. A named one is rendered again at each call, so its ink follows the appearance
 * and its scale the window.
 */
#include "sidebar/ZDSidebarControls.h"

#include <cmath>

#include "draw/Context.h"
#include "kit/Accessibility.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PaletteColors.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

ZDContextButtonCell::ZDContextButtonCell(const draw::Rect& frame) : kit::Control(frame) {}

void ZDContextButtonCell::setImage(draw::Image::Ptr image) {
    image_ = std::move(image);
    setNeedsDisplay(true);
}

void ZDContextButtonCell::setImageName(std::string name) {
    imageName_ = std::move(name);
    // image() prefers image_, so a picture set earlier would hide the new name if it stayed.
    image_.reset();
    setNeedsDisplay(true);
}

namespace {
draw::Image::Ptr inked(const std::string& name, double scale) {
    kit::Image::RenderOptions o;
    o.lightInk = kit::appearanceIsDark();
    o.scale = scale;
    return kit::ImageRegistry::shared().render(name, o);
}
}  // namespace

draw::Image::Ptr ZDContextButtonCell::image() const {
    if (image_ || imageName_.empty()) return image_;
    // Outside a window there is no backing scale to ask for, so the picture is rendered at 1.
    return inked(imageName_, window() ? window()->backingScaleFactor() : 1);
}

draw::Image::Ptr ZDContextButtonCell::arrowImage() const {
    return inked("ContextArrow", window() ? window()->backingScaleFactor() : 1);
}

draw::Rect ZDContextButtonCell::imageRectForFrame(const draw::Rect& f, draw::Size s) {
    // Rounded down to whole points: a 15-point image in a 22-point frame has 3.5 to spare above
    // and gets 3.
    return {4, f.origin.y + std::floor((f.size.height - s.height) / 2), s.width, s.height};
}

draw::Rect ZDContextButtonCell::arrowRectForFrame(const draw::Rect& f, const draw::Rect& v, draw::Size s) {
    // A 7-point arrow in bounds 36 wide starts at 36 - (7 + 3) = 26.
    return {v.origin.x + v.size.width - (s.width + 3), f.origin.y + 5, s.width, s.height};
}

void ZDContextButtonCell::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    if (isHighlighted()) context.fillRect(b, kit::paletteColor(kit::PaletteRole::Mid).withAlpha(0.5));
    draw::ImageDrawing faded;
    faded.fraction = isEnabled() ? 1.0 : 0.4;
    if (auto picture = image()) context.drawImage(*picture, imageRectForFrame(b, picture->size()), faded);
    // Without the arrow's picture the button shows its image alone.
    if (auto arrow = arrowImage()) context.drawImage(*arrow, arrowRectForFrame(b, b, arrow->size()), faded);
}

bool ZDContextButtonCell::showContextMenu() {
    if (!isEnabled() || !window() || !provider_) return false;
    std::shared_ptr<kit::Menu> menu = provider_();
    if (!menu || menu->numberOfItems() == 0) return false;
    // Shares ownership, so the menu outlives this call even if the provider keeps no reference.
    lastMenu_ = menu;
    const draw::Rect b = bounds();
    // The view is flipped, so maxY is its bottom edge.
    kit::Event at = kit::Event::mouse(kit::EventType::LeftMouseDown,
                                      convertPointToView(draw::Point(b.minX(), b.maxY()), nullptr), window());
    setHighlighted(true);
    setNeedsDisplay(true);
    kit::Menu::popUpContextMenu(*menu, at, this);
    setHighlighted(false);
    setNeedsDisplay(true);
    return true;
}

void ZDContextButtonCell::mouseDown(const kit::Event&) { showContextMenu(); }
void ZDContextButtonCell::performClick(kit::Object*) { showContextMenu(); }

void ZDContextButtonCell::keyDown(const kit::Event& e) {
    if (isSpaceKey(e)) showContextMenu();
    else kit::Control::keyDown(e);
}

kit::AccessibilityRole ZDContextButtonCell::accessibilityRole() const { return kit::AccessibilityRole::MenuButton; }

void ZDDoNothingButton::mouseDown(const kit::Event& e) {
    // Without a superview the press is dropped.
    if (kit::View* row = superview()) row->mouseDown(e);
}

kit::AccessibilityRole ZDDoNothingButton::accessibilityRole() const { return kit::AccessibilityRole::Image; }
