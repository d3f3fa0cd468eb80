/*
 * Opens a menu from a button, on a mouse press or on performClick(), both through
 * showContextMenu(). The button draws its own picture from the image registry and renders it again
 * when the system colours change, unless another image has been set in the meantime.
 */
#include "kit/ContextButton.h"

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace kit {

ContextButton::ContextButton(const draw::Rect& frame, std::shared_ptr<Menu> menu)
    : Button(frame, std::string(), ButtonType::MomentaryPushIn), menu_(std::move(menu)) {
    picture_ = ownPicture();
    setImage(picture_);
    setImagePosition(ImagePosition::ImageOnly);
    // The picture is a bitmap of line art: a light/dark switch draws it anew.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) {
            // Compares pointers: an image other than the one last made here was set from outside
            // and must stay.
            if (image() != picture_) return;
            picture_ = ownPicture();
            setImage(picture_);
        });
}

// The observer's callback captures this, so it must be gone before the button is.
ContextButton::~ContextButton() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<const draw::Image> ContextButton::ownPicture() const {
    const draw::Rect& f = frame();
    // Leaves 3 points on each side of the shorter edge, but no less than 8 in all: 28 by 22 gives
    // 16.
    const double side = std::max(8.0, std::min(f.size.width, f.size.height) - 6);
    Image::RenderOptions o;
    o.size = draw::Size(side, side);
    o.lightInk = appearanceIsDark();
    return ImageRegistry::shared().render("ContextButton", o);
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
