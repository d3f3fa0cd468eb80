/*
 * Shows a canvas scaled into the view and lets the mouse pick a graphic, a point or a rectangle on
 * it. The two mode flags decide how mouse events, cursor rectangles and drawing behave, and the
 * three selection setters switch them. View coordinates are canvas coordinates: updateSize fits
 * the bounds to the canvas, so picks need no further mapping, while sizes meant in window points
 * are converted through the current scale. Point and rectangle share selectedRect_; the picked
 * graphic is held weakly, so it can vanish and then counts as no pick.
 */
#include "inspectors.subproj/controls/CanvasSelectionView.h"

#include "kit/EventLocation.h"
#include "kit/Accessibility.h"

#include <algorithm>
#include <cmath>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/Window.h"

kit::AccessibilityRole CanvasSelectionView::accessibilityRole() const { return kit::AccessibilityRole::Canvas; }

CanvasSelectionView::CanvasSelectionView(const draw::Rect& frame) : kit::View(frame) {
    // Hover picking: the window hands the view every move over its visible
    // part, whichever view has the keyboard.
    kit::TrackingArea area;
    area.options = kit::TrackingAreaOptions::MouseMoved | kit::TrackingAreaOptions::InVisibleRect |
                   kit::TrackingAreaOptions::ActiveAlways;
    addTrackingArea(area);
}

// The old model must still be in place while the selection is cleared: the old graphic can then
// still be locked and its area invalidated. Dropping the cached picture makes the next drawRect
// render the new canvas. selectedRect_ keeps its value.
void CanvasSelectionView::setGraphModel(std::shared_ptr<ZDModel> model) {
    cached_.reset();
    setSelectedGraphic(nullptr);
    model_ = std::move(model);
    updateSize();
    cursorsChanged();
    setNeedsDisplay(true);
}

void CanvasSelectionView::updateSize() {
    if (!model_) return;
    const draw::Rect c = model_->finiteCanvasRect();
    const draw::Size f = frame().size;
    // An empty or non-finite canvas, or an empty frame, leaves the old bounds standing, which also
    // keeps zero out of the divisions below.
    if (!(c.width() > 0 && c.height() > 0 && f.width > 0 && f.height > 0) || !std::isfinite(c.width()) ||
        !std::isfinite(c.height()))
        return;
    // A 200 by 100 canvas in a 400 by 100 frame gives k = min(2, 1) = 1 and bounds 400 wide,
    // starting 100 left of the canvas. In a 400 by 400 frame k is 2 and the bounds are 200 by 200,
    // with the spare 100 units below the canvas.
    const double k = std::min(f.width / c.width(), f.height / c.height());
    const double w = f.width / k, h = f.height / k;
    const draw::Rect b{c.x() - (w - c.width()) / 2, c.y(), w, h};
    if (b == bounds()) return;
    setBounds(b);
    cursorsChanged();
}

draw::Rect CanvasSelectionView::invalidationRectForGraphic(const Graphic& g) const {
    draw::Rect r = g.drawingBounds();
    if (&g != selectedGraphic_.lock().get()) return r;
    const draw::Rect highlight = g.selectionHighlightPath().bounds();
    if (highlight.width() > 0 || highlight.height() > 0) r = draw::unionRect(r, highlight);
    // The highlight's stroke is 6 window points wide: half of it lies outside the path.
    const draw::Point a = convertPointFromView({0, 0}, nullptr), b = convertPointFromView({1, 1}, nullptr);
    // The size of one window point in view units; the absolute values matter because the view is
    // flipped. At double scale unit is 0.5 and out is 1.5 + 0.5 + 1 = 3 units, and the negative
    // inset grows the rectangle by that much.
    const double unit = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    const double out = 3 * unit + unit + 1;
    return draw::insetRect(r, -out, -out);
}

void CanvasSelectionView::cursorsChanged() {
    if (window()) window()->invalidateCursorRectsForView(this);
}

void CanvasSelectionView::setSelectedRect(const draw::Rect& r) {
    selectedRect_ = r;
    // Rectangle mode is both flags off; graphic mode is both on.
    inPointMode_ = inGraphicMode_ = false;
    cursorsChanged();
    setNeedsDisplay(true);
}

void CanvasSelectionView::setSelectedPoint(draw::Point p) {
    // The point is stored as a rectangle of zero size, whose origin selectedPoint returns.
    selectedRect_ = {p.x, p.y, 0, 0};
    inPointMode_ = true;
    inGraphicMode_ = false;
    cursorsChanged();
    setNeedsDisplay(true);
}

void CanvasSelectionView::setSelectedGraphic(const std::shared_ptr<Graphic>& g) {
    // The old graphic is invalidated before the assignment and the new one after it, because
    // invalidationRectForGraphic adds the highlight only for the graphic that is currently
    // selected.
    if (auto old = selectedGraphic_.lock()) setNeedsDisplayInRect(invalidationRectForGraphic(*old));
    selectedGraphic_ = g;
    if (g) setNeedsDisplayInRect(invalidationRectForGraphic(*g));
    if (!inPointMode_ || !inGraphicMode_) {
        inPointMode_ = inGraphicMode_ = true;
        setNeedsDisplay(true);
    }
    cursorsChanged();
}

draw::Point CanvasSelectionView::centerPointOfSelection() const {
    switch (mode()) {
    case Mode::Graphic:
        // With no graphic picked, or one that has since been destroyed, the middle of the visible
        // part is used.
        if (auto g = selectedGraphic_.lock()) return g->center();
        {
            const draw::Rect v = visibleRect();
            return {v.origin.x + v.size.width / 2, v.origin.y + v.size.height / 2};
        }
    case Mode::Point: return selectedRect_.origin;
    case Mode::Rectangle:
    default:
        return {selectedRect_.origin.x + 0.5 * selectedRect_.size.width, selectedRect_.origin.y + 0.5 * selectedRect_.size.height};
    }
}

std::shared_ptr<Graphic> CanvasSelectionView::graphicAtPoint(draw::Point p) const {
    if (!model_) return nullptr;
    const bool clickThrough = fnd::UserDefaults::standardUserDefaults().boolForKey(ZDClickThroughUnfilledPreferenceKey);
    // Where graphics overlap, the first hit in the order of graphics() wins.
    for (const auto& g : model_->graphics())
        if (g && g->isHitByPoint(p, 5.0, clickThrough)) return g;
    return nullptr;
}

void CanvasSelectionView::pickGraphicAt(const kit::Event& e) {
    auto hit = graphicAtPoint(convertPointFromView(e.locationInWindow, nullptr));
    // A pick that has expired compares equal to a miss, so moving over empty canvas causes no
    // redraw.
    if (hit != selectedGraphic_.lock()) {
        setSelectedGraphic(hit);
        setNeedsDisplay(true);
    }
}

// Hovering changes the pick without calling the delegate; only mouseDown reports it.
void CanvasSelectionView::mouseMoved(const kit::Event& e) {
    if (model_ && mode() == Mode::Graphic) pickGraphicAt(e);
}

draw::Point CanvasSelectionView::integralPointOf(const kit::Event& e) const {
    return convertPointFromView(kit::integralLocationInWindow(e), nullptr);
}

// Point and rectangle modes run their own event loop until the button is released, so the delegate
// is called once, after the drag. The release event's location is not read: the last drag position
// stands. Graphic mode picks and reports on the press itself.
void CanvasSelectionView::mouseDown(const kit::Event& down) {
    if (!model_) return;
    auto next = [] {
        return kit::Application::shared().nextEventMatchingMask(
            kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt, fnd::EventTrackingRunLoopMode,
            true);
    };
    switch (mode()) {
    case Mode::Graphic:
        pickGraphicAt(down);
        break;
    case Mode::Point: {
        kit::Event e = down;
        for (;;) {
            selectedRect_.origin = integralPointOf(e);
            setNeedsDisplay(true);
            auto n = next();
            if (!n || n->type == kit::EventType::LeftMouseUp) break;
            e = *n;
        }
        break;
    }
    case Mode::Rectangle: {
        const draw::Point p0 = integralPointOf(down);
        // Decided once, at the press: starting inside the rectangle moves it by the pointer's
        // offset from p0, starting outside draws a new one.
        const bool moving = draw::pointInRect(p0, selectedRect_);
        const draw::Point o0 = selectedRect_.origin;
        if (!moving) selectedRect_ = {p0.x, p0.y, 1, 1};
        kit::Event e = down;
        for (;;) {
            const draw::Point p = integralPointOf(e);
            if (moving) {
                selectedRect_.origin = {o0.x + p.x - p0.x, o0.y + p.y - p0.y};
            } else {
                // Dragging from (10, 10) to (4, 25) gives origin (4, 10) and size 6 by 15. Each
                // side is at least 1.
                selectedRect_ = {std::min(p.x, p0.x), std::min(p.y, p0.y), std::max(1.0, std::fabs(p.x - p0.x)),
                                 std::max(1.0, std::fabs(p.y - p0.y))};
            }
            setNeedsDisplay(true);
            auto n = next();
            if (!n || n->type == kit::EventType::LeftMouseUp) break;
            e = *n;
        }
        cursorsChanged();
        break;
    }
    }
    if (delegate_) delegate_->canvasSelectionDidChange(*this);
}

void CanvasSelectionView::resetCursorRects() {
    if (!model_ || mode() == Mode::Graphic) return;
    addCursorRect(model_->finiteCanvasRect(), kit::Cursor::crosshair());
    if (mode() == Mode::Rectangle && !(selectedRect_ == draw::Rect{}))
        addCursorRect(selectedRect_, kit::Cursor::arrow());
}

void CanvasSelectionView::drawRect(const draw::Rect&, draw::Context& ctx) {
    if (!model_) return;
    const draw::Rect canvas = model_->finiteCanvasRect();
    ctx.fillRect(canvas, model_->backgroundColor().value_or(draw::Color::whiteColor()));
    ctx.setStrokeColor(draw::Color::blackColor());
    ctx.setLineWidth(1);
    ctx.strokeRect(draw::insetRect(canvas, 0.5, 0.5));
    if (canvas.size.width < 1 || canvas.size.height < 1) return;
    // The preview's scale: how wide one view unit is in the window.
    const draw::Point a = convertPointToView({0, 0}, nullptr), b = convertPointToView({1, 0}, nullptr);
    // The lower limit keeps 1 / s finite when the view is scaled to almost nothing.
    const double s = std::max(1e-6, std::hypot(b.x - a.x, b.y - a.y));
    // Rendered at the scale of the first draw and then stretched into the canvas rectangle at
    // later zooms, until setGraphModel or setCachedGraphics replaces it. The background is left
    // out since it is filled above.
    if (!cached_) {
        ZDGraphic2Image renderer(model_->graphics(), model_.get());
        renderer.setDrawsLiveGraphics(true);
        renderer.setDrawBackground(false);
        renderer.setBounds(canvas);
        renderer.setScale(s);
        renderer.setBackingScale(std::max(1.0, ctx.deviceScale()));
        cached_ = renderer.image();
    }
    if (cached_) ctx.drawImage(*cached_, canvas);

    // One window point in view units: at s = 2, px is 0.5, so the highlight's 6 * px is 3 units
    // and still 6 points on screen.
    const double px = 1.0 / s, py = px;
    const draw::Color pick = draw::Color::selectedTextBackgroundColor();
    switch (mode()) {
    case Mode::Graphic:
        if (auto g = selectedGraphic_.lock()) {
            draw::BezierPath path = g->selectionHighlightPath();
            path.setLineWidth(6 * px);
            path.setMiterLimit(1);
            path.setLineCapStyle(draw::LineCapStyle::Round);
            ctx.stroke(path, pick.withAlpha(0.75), draw::LineStyleSource::Path);
        }
        break;
    case Mode::Point: {
        const draw::Point p = selectedRect_.origin;
        const draw::Rect r = bounds();
        draw::BezierPath path;
        path.moveTo({r.minX(), p.y});
        path.lineTo({r.maxX(), p.y});
        path.moveTo({p.x, r.minY()});
        path.lineTo({p.x, r.maxY()});
        path.appendOval({p.x - 3 * px, p.y - 3 * py, 6 * px, 6 * py});
        ctx.setLineWidth(px);
        ctx.stroke(path, pick, draw::LineStyleSource::Context);
        break;
    }
    case Mode::Rectangle:
        ctx.fillRect(selectedRect_, pick.withAlpha(0.75));
        // When zoomed out px exceeds 1, and the limit holds the outline to one canvas unit.
        ctx.setLineWidth(std::min(px, 1.0));
        ctx.stroke(draw::BezierPath::rect(selectedRect_), pick, draw::LineStyleSource::Context);
        break;
    }
}
