/*
 * Draws a scroll bar and turns clicks and knob drags into requests to its scroll view. It does not
 * move its own knob: mouseDown asks the ScrollView to scroll, and that writes the resulting value
 * and proportion back through the setters. Overlay scrollers appear through flash and vanish by a
 * timer that each flash restarts.
 */
#include "kit/Scroller.h"

#include <algorithm>
#include <cmath>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"

namespace kit {

using draw::Point;
using draw::Rect;

Scroller::Scroller(ScrollView* scrollView, ScrollerOrientation orientation)
    : scrollView_(scrollView), orientation_(orientation) {
    setHidden(true);  // overlay scrollers show when the user scrolls
}

Scroller::~Scroller() {
    if (hideTimer_) hideTimer_->invalidate();
}

void Scroller::setDoubleValue(double v) {
    v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    if (v == value_) return;
    value_ = v;
    if (isShown()) setNeedsDisplay(true);
}

void Scroller::setKnobProportion(double p) {
    p = std::isfinite(p) ? std::max(0.0, p) : 1.0;
    if (p == proportion_) return;
    proportion_ = p;
    // Nothing is left to scroll, so an overlay scroller goes at once instead of waiting for its
    // timer.
    if (proportion_ >= 1 && !staysShown_) setHidden(true);
    if (isShown()) setNeedsDisplay(true);
}

void Scroller::setStaysShown(bool on) {
    if (on == staysShown_) return;
    staysShown_ = on;
    if (hideTimer_) hideTimer_->invalidate();
    hideTimer_.reset();
    setHidden(!on);
}

double Scroller::trackLength() const {
    return orientation_ == ScrollerOrientation::Horizontal ? bounds().size.width : bounds().size.height;
}

// A track of 200 with proportion 0.25 and value 0.2 gives a knob of 50 starting at 0.2 * 150 = 30.
// Very long documents get the minimum length, and the value spreads over the travel that remains.
// Vertically the start counts down from maxY.
Rect Scroller::rectForKnob() const {
    if (proportion_ >= 1) return {};
    const double track = trackLength();
    const double len = std::min(track, std::max(MinimumKnobLength, track * proportion_));
    const double start = value_ * (track - len);  // from the left, or from the top
    const Rect b = bounds();
    if (orientation_ == ScrollerOrientation::Horizontal) return Rect(b.minX() + start, b.minY(), len, b.size.height);
    return Rect(b.minX(), b.maxY() - start - len, b.size.width, len);
}

double Scroller::along(Point p) const {
    const Rect b = bounds();
    return orientation_ == ScrollerOrientation::Horizontal ? p.x - b.minX() : b.maxY() - p.y;
}

void Scroller::flash() {
    if (proportion_ >= 1) return;
    if (isHidden()) setHidden(false);
    setNeedsDisplay(true);
    if (staysShown_) return;
    if (hideTimer_) hideTimer_->invalidate();
    hideTimer_ = fnd::RunLoop::main().scheduleTimer(HideDelay, false, [this](fnd::Timer&) {
        hideTimer_.reset();
        // A knob held still outlasts the timer and stays visible; the flash at the end of
        // mouseDown starts the timer that finally hides it.
        if (!tracking_) setHidden(true);
    }, fnd::CommonModes);
}

void Scroller::drawRect(const Rect&, draw::Context& ctx) {
    Rect knob = rectForKnob();
    if (knob.isEmpty()) return;
    knob = draw::insetRect(knob, 2, 2);
    const double r = std::min(knob.size.width, knob.size.height) / 2;
    ctx.fill(draw::BezierPath::roundedRect(knob, r, r),
             draw::Color::deviceGray(0, tracking_ ? 0.6 : 0.45));
}

void Scroller::mouseDown(const Event& e) {
    if (!scrollView_ || proportion_ >= 1) return;
    auto& app = Application::shared();
    const Point p = convertPointFromView(e.locationInWindow, nullptr);
    const Rect knob = rectForKnob();
    const double track = trackLength();
    const double len = orientation_ == ScrollerOrientation::Horizontal ? knob.size.width : knob.size.height;
    const double travel = track - len;
    if (!mouseInRect(p, knob)) {
        // Beside the knob: a page towards the click.
        const double knobStart = value_ * travel;
        scrollView_->scrollPageFromScroller(orientation_, along(p) < knobStart ? -1 : 1);
        flash();
        return;
    }
    tracking_ = true;
    flash();
    // Each drag position is computed from the press, not from the previous event, so a pointer
    // that overshoots the track's end and returns finds the knob under it again.
    const double grab = along(p), startValue = value_;
    scrollView_->beginScrollerTracking();
    while (auto next = app.nextEventMatchingMask(EventMasks::LeftMouseDragged | EventMasks::LeftMouseUp, std::nullopt)) {
        const double now = along(convertPointFromView(next->locationInWindow, nullptr));
        if (travel > 0) scrollView_->scrollToScrollerValue(orientation_, startValue + (now - grab) / travel);
        flash();
        if (next->type == EventType::LeftMouseUp) break;
    }
    tracking_ = false;
    scrollView_->endScrollerTracking();
    flash();
}

}  // namespace kit
