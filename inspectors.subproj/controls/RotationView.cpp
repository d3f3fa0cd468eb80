/*
 * Draws a round dial and turns drags and accessibility actions into calls on the target. mouseDown
 * runs its own event loop: each event becomes a pointer angle through angleAtPoint, is rounded by
 * snapped while Shift is held, and goes out as an absolute angle or a difference depending on
 * multiple_. Drawing reuses one sample shape, made on first use, whose styles and bounds are
 * derived again from the view's state on each pass. The setters for angle, dimple count and
 * enabled state store the value and ask for a redraw without calling the target.
 */
#include "inspectors.subproj/controls/RotationView.h"

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "kit/Accessibility.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Window.h"

namespace {
constexpr double TwoPi = 6.283185307179586;
}

RotationView::RotationView(const draw::Rect& frame) : kit::View(frame) {}
RotationView::~RotationView() = default;

void RotationView::setFloatValue(double degrees) {
    // The angle is kept as given, without wrapping, and the target is not told, so a target can
    // call this from its own rotate methods without starting a loop.
    angle_ = degrees;
    setNeedsDisplay(true);
}

void RotationView::setBlipCount(unsigned n) {
    if (n == blips_) return;
    blips_ = n;
    setNeedsDisplay(true);
}

void RotationView::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    setNeedsDisplay(true);
}

ShapedGraphic& RotationView::protoShape() {
    if (!sample_) {
        // This size is only a starting value, since drawRect fits the shape to the view on each
        // pass.
        sample_ = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 42, 42});
        sample_->disallowNotifications();
        sample_->setShadowStyleDraws(false, nullptr);
        sample_->setStrokeStyleDraws(true, nullptr);
        if (auto fill = sample_->fillStyle()) sample_->setFillStyle(fill->styleWithMiddleFraction(0.5), nullptr);
    }
    return *sample_;
}

void RotationView::setColor(const draw::Color& c) {
    if (auto fill = protoShape().fillStyle()) protoShape().setFillStyle(fill->styleWithColor(c), nullptr);
}

void RotationView::setGradientColor(const draw::Color& c) {
    if (auto fill = protoShape().fillStyle()) protoShape().setFillStyle(fill->styleWithGradientColor(c), nullptr);
}

draw::Point RotationView::centre() const {
    const draw::Rect b = bounds();
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

double RotationView::angleAtPoint(draw::Point p) const {
    const draw::Point c = centre();
    double a = std::atan2(p.y - c.y, p.x - c.x) * (360 / TwoPi);
    // atan2 gives -180 to 180; adding 360 between the two remainders makes negative angles
    // positive, and floor leaves whole degrees from 0 to 359. A point straight above the centre
    // gives -90 and so 270, which the shift below turns from 360 into 0.
    a = std::floor(std::fmod(std::fmod(a, 360) + 360, 360));
    // The shifted angle is brought below 360 again before it is sent.
    if (flippedAndRotated_) a = std::fmod(a + 90, 360);
    return a;
}

// The quotient is rounded in the current rounding mode, by default with halves to even: 52 gives
// 45 and 22.5 gives 30. The result can be 360, as for 353, so callers that need a value below 360
// must wrap it.
double RotationView::snapped(double degrees) { return std::nearbyint(degrees / 15) * 15; }

kit::AccessibilityRole RotationView::accessibilityRole() const { return kit::AccessibilityRole::Dial; }

std::string RotationView::accessibilityValue() const {
    // No single angle describes graphics that differ, so their value is read as empty.
    return multiple_ ? std::string() : std::to_string(int(std::lround(angle_))) + "\u00b0";
}

bool RotationView::accessibilityNumber(kit::AccessibilityNumber& number) const {
    number.value = angle_;
    number.minimum = 0;
    number.maximum = 360;
    number.step = 15;
    return true;
}

void RotationView::accessibilityState(kit::AccessibilityState& state) const { state.enabled = enabled_; }

unsigned RotationView::accessibilityActions() const {
    return enabled_ && target_ ? kit::AccessibilityAction::Increment | kit::AccessibilityAction::Decrement : 0u;
}

bool RotationView::accessibilityPerformAction(unsigned action) {
    const bool up = action == kit::AccessibilityAction::Increment;
    if (!enabled_ || !target_ || (!up && action != kit::AccessibilityAction::Decrement)) return false;
    const double step = up ? 15 : -15;
    // Graphics of different angles turn together; one graphic goes to the next snapped angle.
    if (multiple_) target_->rotateByDegrees(step);
    else target_->rotateToDegrees(std::fmod(snapped(angle_ + step) + 360, 360));
    return true;
}

void RotationView::mouseDown(const kit::Event& down) {
    if (!enabled_) return;
    setNeedsDisplay(true);
    const draw::Point c = centre();
    const draw::Point p0 = convertPointFromView(down.locationInWindow, nullptr);
    std::optional<double> previous;
    // A press within 5 points of the rim or beyond starts from the dial's own angle, so the first
    // pass already turns it to the pointer. Further in, previous stays empty and the first pass
    // takes the pointer's angle as its starting point.
    if (std::hypot(p0.x - c.x, p0.y - c.y) > bounds().size.width / 2 - 5.0) previous = angle_;
    kit::Event e = down;
    draw::Point where = p0;
    for (;;) {
        // A change of modifier keys keeps the last pointer position, so pressing Shift snaps the
        // angle where the pointer already is.
        if (e.type != kit::EventType::FlagsChanged) where = convertPointFromView(e.locationInWindow, nullptr);
        const bool shift = e.modifiers() & kit::EventModifierFlags::Shift;
        const double A = angleAtPoint(where);
        const double a = shift ? snapped(A) : A;
        const double last = previous ? *previous : A;
        // Equal whole-degree angles send nothing. Storing last still matters on the first pass of
        // an inside drag, when previous is empty.
        if (a == last) {
            previous = last;
        } else {
            if (multiple_) {
                if (target_) target_->rotateByDegrees(a - last);
            } else {
                // The sum is not wrapped, so a target must accept angles outside 0 to 360: with
                // the dial at 40, an inside drag from 350 to 10 sends -300, the same direction as
                // 60.
                double now = a - last + angle_;
                // The sum is snapped again because angle_ itself may lie off the 15 degree steps:
                // a turn of 30 from 50 gives 80, which snaps to 75.
                if (shift) now = snapped(now);
                if (target_) target_->rotateToDegrees(now);
                // Set after the call, so this value replaces any angle the target has put in
                // during it.
                angle_ = now;
            }
            setNeedsDisplay(true);
            previous = a;
        }
        auto next = kit::Application::shared().nextEventMatchingMask(
            kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp | kit::EventMasks::FlagsChanged,
            std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // The position of the mouse-up is not used; the last drag or modifier event decides the
        // final angle.
        if (!next || next->type == kit::EventType::LeftMouseUp) break;
        e = *next;
    }
    setNeedsDisplay(true);
}

std::vector<draw::Point> RotationView::dimpleCentres() const {
    std::vector<draw::Point> out;
    if (blips_ == 0) return out;
    const draw::Point c = centre();
    const double r = bounds().size.width / 2 - 10.0;
    for (unsigned i = 0; i < blips_; ++i) {
        // The dimples are evenly spaced from the current angle: four of them at 30 degrees sit at
        // 30, 120, 210 and 300.
        const double g = (i * 360.0 / blips_ + angle_) * TwoPi / 360;
        out.push_back({c.x + r * std::cos(g), c.y + r * std::sin(g)});
    }
    return out;
}

void RotationView::drawRect(const draw::Rect&, draw::Context& context) {
    ShapedGraphic& sample = protoShape();
    if (auto fill = sample.fillStyle()) sample.setFillStyle(fill->styleWithFillType(2)->styleWithGradientAngle(angle_), nullptr);
    if (auto stroke = sample.strokeStyle())
        sample.setStrokeStyle(stroke->styleWithColor(enabled_ ? draw::Color::darkGrayColor() : draw::Color::lightGrayColor()),
                              nullptr);
    if (!enabled_)
        if (auto fill = sample.fillStyle()) {
            const draw::Color pale = draw::Color::calibratedGray(0.8999999761581421, 1);
            // One colour in all three places of the gradient makes the disabled disc look flat.
            sample.setFillStyle(fill->styleWithColor(pale)->styleWithMiddleColor(pale)->styleWithGradientColor(pale), nullptr);
        }
    sample.setBounds(draw::insetRect(bounds(), 4.0, 4.0), nullptr);
    ZDDrawingViewProperties properties;
    properties.backingScale = window() ? window()->backingScaleFactor() : 1.0;
    sample.drawWithViewSettings(context, properties);
    auto dimple = kit::ImageRegistry::shared().render("RotationDimple", {8, 8}, std::max(1.0, std::ceil(properties.backingScale)));
    if (!dimple) return;
    for (const draw::Point p : dimpleCentres()) {
        // Rounding down puts the image on whole coordinates: a centre at 30.6 starts it at 26.
        const draw::Rect r{std::floor(p.x - 4), std::floor(p.y - 4), 8, 8};
        draw::ImageDrawing options;
        options.fraction = enabled_ ? 1.0 : 0.5;
        context.drawImage(*dimple, r, options);
    }
}
