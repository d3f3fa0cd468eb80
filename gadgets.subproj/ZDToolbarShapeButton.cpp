/*
 * Changes to the button's look end in tintsDidChange(), which works out the colour name and
 * opacity and renders the picture afresh. The tint default and the system colours reach it through
 * observers set up in the constructor, the key state through those setWindow() installs, and the
 * small size and enabled flag through their setters. picture() is static and works from its
 * arguments alone, without reading a button's state.
 */
#include "gadgets.subproj/ZDToolbarShapeButton.h"

#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "kit/ImageRegistry.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

ZDToolbarShapeButton::ZDToolbarShapeButton(const draw::Rect& frame) : kit::Button(frame) {
    setImagePosition(kit::ImagePosition::ImageOnly);
    setBordered(false);
    setImageSize(frame.size);  // the picture fills the button
    tintObserver_ = fnd::UserDefaults::standardUserDefaults().addObserver(
        TintDefaultsKey, [this](const std::string&) { tintsDidChange(); });
    colorsObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) { tintsDidChange(); });
    tintsDidChange();
}

ZDToolbarShapeButton::~ZDToolbarShapeButton() = default;

// The match is exact, so "dark" in lower case counts as automatic, which picks the colour that
// contrasts with the palette.
const char* ZDToolbarShapeButton::tintColorName(const std::string& tint, bool dark) {
    if (tint == "Dark") return "DarkToolColor";
    if (tint == "Light") return "LightToolColor";
    return dark ? "LightToolColor" : "DarkToolColor";
}

std::shared_ptr<const draw::Image> ZDToolbarShapeButton::picture(draw::Size size, double scale,
                                                                 const std::string& colorName, double opacity,
                                                                 bool small) {
    if (size.width <= 0 || size.height <= 0) return nullptr;
    // A small picture of 32 by 32 is drawn 28 by 28 at (2, 2); the bitmap itself keeps the full
    // size.
    const double inset = small ? 2 : 0;
    kit::Image::RenderOptions o;
    o.size = {size.width - 2 * inset, size.height - 2 * inset};
    o.scale = scale;
    o.tint = draw::Color::named(colorName).value_or(draw::Color::darkGrayColor());
    auto drawing = kit::ImageRegistry::shared().render(PictureName, o);
    if (!drawing) return nullptr;
    draw::BitmapOptions options;
    options.scale = scale;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(size, options);
    if (!target.ok()) return nullptr;
    draw::ImageDrawing how;
    how.fraction = opacity;
    (*target)->context().drawImage(*drawing, {inset, inset, o.size.width, o.size.height}, how);
    auto image = (*target)->makeImage();
    return image.ok() ? std::shared_ptr<const draw::Image>(*image) : nullptr;
}

// window_ serves only as an identity, for this comparison and as the observed sender. With a null
// window key_ becomes true, so the picture is not dimmed for lack of one.
void ZDToolbarShapeButton::setWindow(const kit::Window* window) {
    if (window && window == window_) return;
    window_ = window;
    key_ = !window || window->isKeyWindow();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Cleared even when the new window is null, so the old window can no longer change key_.
    becameKey_ = {};
    resignedKey_ = {};
    if (window) {
        becameKey_ = center.addObserver(kit::WindowDidBecomeKeyNotification, window_, [this](const fnd::Notification&) {
            key_ = true;
            tintsDidChange();
        });
        resignedKey_ = center.addObserver(kit::WindowDidResignKeyNotification, window_, [this](const fnd::Notification&) {
            key_ = false;
            tintsDidChange();
        });
    }
    tintsDidChange();
}

void ZDToolbarShapeButton::setSmallSize(bool on) {
    if (small_ == on) return;
    small_ = on;
    tintsDidChange();
}

void ZDToolbarShapeButton::setEnabled(bool on) {
    // Read before the base class stores the new value, or the change would go unnoticed.
    const bool changed = on != isEnabled();
    kit::Button::setEnabled(on);
    if (changed) tintsDidChange();
}

void ZDToolbarShapeButton::tintsDidChange() {
    colorName_ = tintColorName(fnd::UserDefaults::standardUserDefaults().stringForKey(TintDefaultsKey),
                               kit::appearanceIsDark());
    // The two dimming factors multiply: a disabled button in a window that is not key is drawn at
    // 0.4 * 0.4 = 0.16.
    setImage(picture(frame().size, 2.0, colorName_, pictureOpacity(isEnabled(), key_), small_));
}
