#include "kit/ContextButton.h"

#include <algorithm>

#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace kit {

ContextButton::ContextButton(const draw::Rect& frame, std::shared_ptr<Menu> menu)
    : Button(frame, std::string(), ButtonType::MomentaryPushIn), menu_(std::move(menu)) {
    const double side = std::max(8.0, std::min(frame.size.width, frame.size.height) - 6);
    setImage(ImageRegistry::shared().render("ContextButton", draw::Size(side, side), 1.0));
    setImagePosition(ImagePosition::ImageOnly);
}

bool ContextButton::showContextMenu() {
    if (!menu_ || !window() || !isEnabled()) return false;
    // Below the bottom-left corner of the button, in the window's coordinates.
    const draw::Rect& b = bounds();
    draw::Point corner(b.minX(), isFlipped() ? b.maxY() : b.minY());
    Event at = Event::mouse(EventType::LeftMouseDown, convertPointToView(corner, nullptr), window());
    std::shared_ptr<Menu> keep = menu_;  // an item's action may replace the menu
    setHighlighted(true);
    Menu::popUpContextMenu(*keep, at, this);
    setHighlighted(false);
    return true;
}

void ContextButton::mouseDown(const Event&) { showContextMenu(); }
void ContextButton::performClick(Object*) { showContextMenu(); }

}  // namespace kit
