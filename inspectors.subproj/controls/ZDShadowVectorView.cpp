/*
 * Lets the user drag a shadow's offset in a square and draws where that offset lies. The stored
 * vector is in the scale's units, while the pointer and the crosses work in control points;
 * smallestInterestingDistance() is the factor between them, so mouseDown multiplies by it and
 * drawRect divides by it. A drag runs wholly inside mouseDown, which stores each changed offset
 * before it tells the target.
 */
#include "inspectors.subproj/controls/ZDShadowVectorView.h"

#include <algorithm>
#include <cmath>

#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/BezierPath.h"
#include "foundation/RunLoop.h"
#include "kit/EventLocation.h"
#include "kit/Accessibility.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/PaletteColors.h"

ZDShadowVectorView::ZDShadowVectorView(const draw::Rect& frame) : kit::View(frame) {}

void ZDShadowVectorView::setShadowVector(draw::Point offset) {
    // A target that hands back the offset it was just given ends here, without another redraw.
    if (offset.x == vector_.x && offset.y == vector_.y) return;
    vector_ = offset;
    setNeedsDisplay(true);
}

void ZDShadowVectorView::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    setNeedsDisplay(true);
}

void ZDShadowVectorView::setIsMultiple(bool on) {
    if (on == multiple_) return;
    multiple_ = on;
    setNeedsDisplay(true);
}

double ZDShadowVectorView::smallestInterestingDistance() const {
    return scale_ ? scale_->smallestInterestingDistance(1.0) : 1.0;
}

draw::Point ZDShadowVectorView::centre() const {
    const draw::Rect inner = draw::insetRect(bounds(), 8.0, 8.0);
    return {inner.origin.x + inner.size.width / 2, inner.origin.y + inner.size.height / 2};
}

void ZDShadowVectorView::mouseDown(const kit::Event& down) {
    if (!enabled_) return;
    const double u = smallestInterestingDistance();
    // Kept in control points, like x and y below, so a press exactly on the present offset reports
    // nothing.
    draw::Point last{vector_.x / u, vector_.y / u};
    const draw::Point c = centre();
    kit::Event e = down;
    for (;;) {
        setNeedsDisplay(true);
        const draw::Point loc = kit::integralLocationInWindow(e);
        const draw::Point p = convertPointFromView(loc, nullptr);
        const double dx = p.x - c.x, dy = p.y - c.y;
        double x = dx;
        // The view is flipped, so a positive dy lies below the centre. From the centre, (1, 20)
        // becomes (0, 20) and (21, 20) becomes (20, 20); a snap changes x and leaves y alone.
        if (dy > 0 && std::fabs(dx) <= 1.0) x = 0;                                    // straight down
        else if (dy > 3.0 && dx > 3.0 && std::fabs(dy - dx) <= 2.0) x = dy;          // the diagonal down-right
        double y = dy;
        // A view 100 wide has c.x = 50, so x stays within -40 to 40 and the thick cross's arms
        // stay inside the square. std::clamp needs its low limit not above the high one, which
        // takes a c.x and c.y of at least 10.
        x = std::clamp(x, 10 - c.x, c.x - 10);
        y = std::clamp(y, 10 - c.y, c.y - 10);
        // Compared after snapping and clamping, so a pointer moving beyond the limit does not send
        // the same offset again.
        if (x != last.x || y != last.y) {
            vector_ = {x * u, y * u};
            if (target_) target_->setShadowVector(vector_);
            last = {x, y};
        }
        auto next = kit::Application::shared().nextEventMatchingMask(
            kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt,
            fnd::EventTrackingRunLoopMode, true);
        // The release only ends the loop; its location is not read, so the last drag event decides
        // the offset.
        if (!next || next->type == kit::EventType::LeftMouseUp) return;
        e = *next;
    }
}

void ZDShadowVectorView::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    context.setLineWidth(1);
    if (enabled_) {
        // Palette colours, so the control follows a light or dark appearance.
        context.fillRect(b, kit::paletteColor(kit::PaletteRole::Base));
        context.stroke(draw::BezierPath::rect(draw::insetRect(b, 0.5, 0.5)), draw::Color::controlTextColor());
    } else {
        context.stroke(draw::BezierPath::rect(draw::insetRect(b, 0.5, 0.5)), draw::Color::disabledControlTextColor());
    }
    const draw::Point c = centre();
    // A negative inset widens the bars: a grow of 0.5 makes each one 2 points thick and 17 long,
    // and 0 leaves them 1 by 16.
    auto cross = [&](draw::Point at, const draw::Color& color, double grow) {
        context.fillRect(draw::insetRect({at.x - 8, at.y, 16, 1}, -grow, -grow), color);
        context.fillRect(draw::insetRect({at.x, at.y - 8, 1, 16}, -grow, -grow), color);
    };
    const double u = smallestInterestingDistance();
    // Drawn before the centre cross, so the thin centre mark stays visible on top when the offset
    // is zero.
    if (enabled_ && !multiple_) cross({c.x + vector_.x / u, c.y + vector_.y / u}, draw::Color::labelColor(), 0.5);
    cross(c, enabled_ ? draw::Color::secondaryLabelColor() : draw::Color::disabledControlTextColor(), 0);
}

kit::AccessibilityRole ZDShadowVectorView::accessibilityRole() const { return kit::AccessibilityRole::Image; }

void ZDShadowVectorView::accessibilityState(kit::AccessibilityState& state) const { state.enabled = enabled_; }
