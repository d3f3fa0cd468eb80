/*
 * Shows a disc of hues and saturations and picks from it with the mouse. Hue is the angle around
 * the centre as a fraction of a full turn, saturation the distance from it as a fraction of the
 * radius. pickAt turns a point into these two and drawRect turns them back into the marker's
 * place, so both have to agree on centre and radius. A change of brightness, size or scale leads
 * to a new disc at the next drawing; a new hue or saturation only moves the marker.
 */
#include "inspectors.subproj/controls/ZDColorPickerWheelView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "kit/Accessibility.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "ZorvAppKit/ZAPatternColors.h"

namespace {
constexpr double TwoPi = 6.283185307179586;

}  // namespace

ZDColorPickerWheelView::ZDColorPickerWheelView(const draw::Rect& frame) : kit::View(frame) {}

draw::Color ZDColorPickerWheelView::color() const { return draw::Color::calibratedHSB(hue_, saturation_, brightness_, 1.0); }

// The alpha is dropped, since color() returns an opaque colour.
void ZDColorPickerWheelView::setColor(const draw::Color& color) {
    double h = 0, s = 0, b = 0, a = 0;
    color.getHSBA(h, s, b, a);
    setHueSaturation(h, s);
    setBrightness(b);
}

void ZDColorPickerWheelView::setHueSaturation(double hue, double saturation) {
    // The comparison is with the stored values, so a run of tiny steps is not lost: it takes
    // effect once it adds up to 0.0001.
    if (std::fabs(hue - hue_) < 0.0001 && std::fabs(saturation - saturation_) < 0.0001) return;
    hue_ = hue;
    saturation_ = saturation;
    setNeedsDisplay(true);
}

void ZDColorPickerWheelView::setBrightness(double brightness) {
    if (std::fabs(brightness - brightness_) < 0.0001) return;
    brightness_ = brightness;
    needsNewImage_ = true;
    setNeedsDisplay(true);
}

void ZDColorPickerWheelView::setFrame(const draw::Rect& frame) {
    const bool resized = frame.size.width != this->frame().size.width || frame.size.height != this->frame().size.height;
    kit::View::setFrame(frame);
    if (resized) needsNewImage_ = true;
}

double ZDColorPickerWheelView::scale() const {
    // The window's device pixel ratio, rounded up.
    return window() ? std::max(1.0, std::ceil(window()->backingScaleFactor())) : 1.0;
}

// In a view of 100 by 100 the centre is (50, 50) and the radius 48, so the point (74, 50) gives
// hue 0 and saturation 0.5. The picker is told even when the colour stays the same.
void ZDColorPickerWheelView::pickAt(draw::Point p) {
    const draw::Rect b = bounds();
    const double cx = std::floor(b.origin.x + b.size.width / 2), cy = std::floor(b.origin.y + b.size.height / 2);
    const double radius = std::trunc(std::min(b.size.width, b.size.height) - 4.0) / 2;
    const double dx = p.x - cx, dy = p.y - cy;
    double hue = std::atan2(dy, dx) / TwoPi;
    // atan2 is negative over half the disc: the point (50, 26) gives -0.25, which becomes 0.75.
    if (hue < 0) hue += 1;
    // A point beyond the rim counts as fully saturated, so a drag may leave the disc and still
    // steer the hue.
    const double saturation = radius > 0 ? std::min(std::hypot(dx, dy) / radius, 1.0) : 0;
    setHueSaturation(hue, saturation);
    if (picker_) picker_->takeColorFromColorPickerWheelView(*this);
}

void ZDColorPickerWheelView::mouseDown(const kit::Event& down) {
    kit::Application& app = kit::Application::shared();
    kit::Event e = down;
    for (;;) {
        pickAt(convertPointFromView(e.locationInWindow, nullptr));
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp,
                                              std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || next->type == kit::EventType::LeftMouseUp) return;
        e = *next;
    }
}

std::shared_ptr<const draw::Image> ZDColorPickerWheelView::makeDiscImage(double w, double h, double scale,
                                                                         double brightness) {
    return ZAPatternColors::colorWheelImage(w, h, scale, brightness);
}

void ZDColorPickerWheelView::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    const double s = scale();
    // The scale is compared here because a window can change it without any setter of this view
    // being called. If no image could be made, the next drawing tries again.
    if (needsNewImage_ || !image_ || s != imageScale_) {
        image_ = makeDiscImage(b.size.width, b.size.height, s, brightness_);
        imageScale_ = s;
        needsNewImage_ = false;
        ++builds_;
    }
    if (!image_) return;
    const draw::Size size = image_->size();
    const draw::Point p{std::trunc((b.size.width - size.width) / 2), std::trunc((b.size.height - size.height) / 2)};
    context.drawImage(*image_, {p, size});
    const double r = size.width / 2;
    const double mx = p.x + r + saturation_ * r * std::cos(hue_ * TwoPi);
    const double my = p.y + r + saturation_ * r * std::sin(hue_ * TwoPi);
    // For a hue of 0 and a saturation of 0.5 on a 96-point disc in that view, the square starts at
    // (71.5, 48.5); edges on half points keep its one-point outline sharp.
    const draw::Rect marker{std::round(mx - 2) - 0.5, std::round(my - 2) + 0.5, 4, 4};
    context.fillRect(marker, draw::Color::whiteColor());
    context.setLineWidth(1);
    context.stroke(draw::BezierPath::rect(marker), draw::Color::blackColor());
}

kit::AccessibilityRole ZDColorPickerWheelView::accessibilityRole() const { return kit::AccessibilityRole::ColorWell; }

std::string ZDColorPickerWheelView::accessibilityLabel() const {
    return accessibilityTitle().empty() ? fnd::localizedString("Hue and saturation") : accessibilityTitle();
}

std::string ZDColorPickerWheelView::accessibilityValue() const {
    const draw::Color c = color();
    // Rounds to the nearest step, so 0.5 becomes 128 and is written as 80.
    auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.red()), byte(c.green()), byte(c.blue()));
    return buf;
}
