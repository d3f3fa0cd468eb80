/*
 * Lets the user drag a blend's centre over a sample and reports it to a target. The stored point
 * is the shown offset, a fraction of the tracking area; setCenterPoint and centerPoint convert
 * from and to the model's scale while the sample rectangle is on. The mouse loop changes the
 * stored point and tells the target, and drawing reads the same point for the sample's fill and
 * for the marker. The colour setters change only the sample and ask for no redraw.
 */
#include "inspectors.subproj/controls/ZDCenterPointView.h"

#include <algorithm>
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
#include "kit/PaletteColors.h"

ZDCenterPointView::ZDCenterPointView(const draw::Rect& frame) : kit::View(frame) {}
ZDCenterPointView::~ZDCenterPointView() = default;

// The sample takes up three quarters of the tracking area, so a model value of 0.5, the sample's
// edge, is shown at 0.375. The sample rectangle has to be switched on or off before this call,
// since switching leaves the stored point unconverted.
void ZDCenterPointView::setCenterPoint(draw::Point p) {
    const draw::Point shown = hasShapeRect_ ? draw::Point{p.x * 0.75, p.y * 0.75} : p;
    if (shown.x == point_.x && shown.y == point_.y) return;
    point_ = shown;
    setNeedsDisplay(true);
}

draw::Point ZDCenterPointView::centerPoint() const {
    if (!hasShapeRect_) return point_;
    return {point_.x * ShapeRectFactor, point_.y * ShapeRectFactor};
}

void ZDCenterPointView::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    setNeedsDisplay(true);
}

// Made on first use and kept by the view. Shadow and stroke are off so that only the blend is
// seen.
ShapedGraphic& ZDCenterPointView::protoShape() {
    if (!sample_) {
        sample_ = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 42, 42});
        sample_->disallowNotifications();
        sample_->setShadowStyleDraws(false, nullptr);
        sample_->setStrokeStyleDraws(false, nullptr);
        if (auto fill = sample_->fillStyle()) sample_->setFillStyle(fill->styleWithMiddleFraction(0.5), nullptr);
    }
    return *sample_;
}

namespace {
// A style is replaced, not edited: the change returns a new one, which is set on the sample. A
// sample without a fill is left alone.
template <class F>
void changeFill(ShapedGraphic& g, F change) {
    if (auto fill = g.fillStyle()) g.setFillStyle(change(*fill), nullptr);
}
}  // namespace

void ZDCenterPointView::setColor(const draw::Color& c) { changeFill(protoShape(), [&](auto& f) { return f.styleWithColor(c); }); }
void ZDCenterPointView::setGradientColor(const draw::Color& c) {
    changeFill(protoShape(), [&](auto& f) { return f.styleWithGradientColor(c); });
}
void ZDCenterPointView::setMiddleColor(const draw::Color& c) {
    changeFill(protoShape(), [&](auto& f) { return f.styleWithMiddleColor(c); });
}
void ZDCenterPointView::setMiddleFraction(double v) {
    changeFill(protoShape(), [&](auto& f) { return f.styleWithMiddleFraction(v); });
}
void ZDCenterPointView::setTrippleBlend(bool on) {
    changeFill(protoShape(), [&](auto& f) { return f.styleWithTripleBlend(on); });
}

draw::Rect ZDCenterPointView::trackingArea() const { return draw::insetRect(bounds(), 5.0, 5.0); }

draw::Rect ZDCenterPointView::shapeRect() const {
    const draw::Rect t = trackingArea();
    // A tracking area 48 points wide loses 6 on each side and leaves 36, the three quarters behind
    // the 0.75 and 4/3 factors.
    const double inset = std::floor(0.125 * t.size.width);
    return draw::insetRect(t, inset, inset);
}

// Runs its own event loop and returns only when the button is released or no event comes. The
// release position is not used, so the last drag position stands.
void ZDCenterPointView::mouseDown(const kit::Event& down) {
    if (!enabled_) return;
    const draw::Rect t = trackingArea();
    const draw::Point c{t.origin.x + t.size.width / 2, t.origin.y + t.size.height / 2};
    draw::Point last = point_;
    kit::Event e = down;
    for (;;) {
        setNeedsDisplay(true);
        const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
        double dx = p.x - c.x, dy = p.y - c.y;
        // The marker snaps onto the centre lines within 3 points.
        if (std::fabs(dx) <= 3.0) dx = 0;
        if (std::fabs(dy) <= 3.0) dy = 0;
        // In an area 48 points wide, a pointer 12 points right of the centre gives 0.25, which
        // reaches the target as about 0.333 while the sample is on.
        const draw::Point v{std::clamp(dx / t.size.width, -0.5, 0.5), std::clamp(dy / t.size.height, -0.5, 0.5)};
        if (v.x != last.x || v.y != last.y) {
            // Stored before the target is told, because centerPoint() converts from it.
            point_ = v;
            if (target_) target_->setCenterPoint(centerPoint());
            last = v;
        }
        auto next = kit::Application::shared().nextEventMatchingMask(
            kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt,
            fnd::EventTrackingRunLoopMode, true);
        if (!next || next->type == kit::EventType::LeftMouseUp) return;
        e = *next;
    }
}

void ZDCenterPointView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    // Palette colours, so the control follows a light or dark appearance.
    const draw::Color grid = kit::paletteColor(kit::PaletteRole::Mid);
    context.fillRect(dirty, enabled_ ? kit::paletteColor(kit::PaletteRole::Base) : kit::paletteColor(kit::PaletteRole::Window));
    const draw::Rect t = trackingArea();
    if (hasShapeRect_ && enabled_) {
        context.fillRect(dirty, grid);
        ShapedGraphic& sample = protoShape();
        // The colour setters leave the centre alone, so the current one is put into the fill at
        // each drawing.
        if (auto fill = sample.fillStyle())
            sample.setFillStyle(fill->styleWithFillType(3)->styleWithGradientCenter(centerPoint()), nullptr);
        sample.setBounds(shapeRect(), nullptr);
        sample.drawWithViewSettings(context, ZDDrawingViewProperties{});
    }
    // The half point keeps a one-point line within one row of points: a middle of 29 becomes 29.5
    // and the line covers 29 to 30.
    const double cx = std::floor(t.origin.x + t.size.width / 2) + 0.5, cy = std::floor(t.origin.y + t.size.height / 2) + 0.5;
    context.setLineWidth(1);
    context.stroke(draw::BezierPath::line({cx - 10, cy}, {cx + 10, cy}), grid);
    context.stroke(draw::BezierPath::line({cx, cy - 10}, {cx, cy + 10}), grid);
    const draw::Color frame = kit::paletteColor(enabled_ ? kit::PaletteRole::WindowText : kit::PaletteRole::PlaceholderText);
    if (hasShapeRect_) context.stroke(draw::BezierPath::rect(draw::insetRect(shapeRect(), 0.5, 0.5)), frame);
    context.stroke(draw::BezierPath::rect(draw::insetRect(bounds(), 0.5, 0.5)), frame);
    if (!enabled_) return;
    const double mx = std::floor(t.origin.x + t.size.width / 2 + point_.x * t.size.width) + 0.5;
    const double my = std::floor(t.origin.y + t.size.height / 2 + point_.y * t.size.height) + 0.5;
    const draw::Color mark = kit::paletteColor(kit::PaletteRole::Text);
    context.stroke(draw::BezierPath::line({mx - 5, my}, {mx + 5, my}), mark);
    context.stroke(draw::BezierPath::line({mx, my - 5}, {mx, my + 5}), mark);
}

kit::AccessibilityRole ZDCenterPointView::accessibilityRole() const { return kit::AccessibilityRole::Image; }

void ZDCenterPointView::accessibilityState(kit::AccessibilityState& state) const { state.enabled = enabled_; }
