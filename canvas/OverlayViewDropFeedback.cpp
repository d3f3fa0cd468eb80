// The overlay's drop feedback: where dragged graphics would land, outlined
// with a dashed line and showing their picture, above the canvas; and the
// smart guides shown at each step of a drag.

#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DravelShapes/ZDGuide.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"

namespace {

// The outline and the picture stay within a few points of the rectangle.
constexpr double kDropMargin = 5;

}  // namespace

void OverlayView::setDropFeedback(const std::optional<draw::Rect>& rect, std::shared_ptr<const draw::Image> image) {
    GraphicView* gv = graphicView();
    auto redraw = [&](const draw::Rect& r) {
        if (!gv) return;
        setNeedsDisplayInRect(rectFromCanvas(draw::insetRect(r, -kDropMargin, -kDropMargin), *gv));
    };
    if (dropRect_ && rect && *dropRect_ == *rect && dropImage_ == image) return;
    // A rectangle moved by a step of the drag overlaps where it was: the
    // two are redrawn as one area, converted once.
    const bool joined = dropRect_ && rect && draw::intersectsRect(*dropRect_, *rect);
    if (joined) redraw(draw::unionRect(*dropRect_, *rect));
    else if (dropRect_) redraw(*dropRect_);
    dropRect_ = rect;
    dropImage_ = rect ? std::move(image) : nullptr;
    if (dropRect_ && !joined) redraw(*dropRect_);
}

void OverlayView::drawDropFeedback(draw::Context& context, const Mapping& m) const {
    context.saveGState();
    context.concat(m.transform);
    const draw::Rect r = *dropRect_;
    if (dropImage_) {
        // The picture of the graphics fills the rectangle, half transparent.
        draw::ImageDrawing options;
        options.fraction = 0.5;
        context.drawImage(*dropImage_, r, options);
    }
    context.setLineWidth(m.lineWidth);
    context.setLineDash({4 * m.lineWidth, 3 * m.lineWidth});
    context.setStrokeColor(draw::Color::alternateSelectedControlColor());
    context.strokeRect(r);
    context.restoreGState();
}

void OverlayView::showGuides(std::vector<std::shared_ptr<ZDGuide>> guides) {
    if (guides_.empty() && guides.empty()) return;
    GraphicView* gv = graphicView();
    if (!gv) {
        guides_ = std::move(guides);
        guidesAreas_.clear();
        guidesMapVersion_ = 0;
        return;
    }
    // Guide lines lie in canvas coordinates; one that spans the visible
    // area (a manual guide) is given the canvas's bounds, which the
    // redisplay clips to the overlay. The margin holds a line of one screen
    // pixel at any zoom, moved onto a pixel centre.
    const double margin = std::max(1.0, 2 / std::max(gv->pixelsPerPoint(), 1e-9));
    const draw::Rect span = gv->bounds();
    // Made at every step of a drag: the lists keep their room (main thread only).
    static std::vector<draw::Rect> areas, inOverlay, dirty;
    areas.clear();
    inOverlay.clear();
    dirty.clear();
    for (const auto& g : guides) {
        if (!g) continue;
        const draw::Rect r = g->drawingBoundsWithLineWidth(margin, span);
        if (r.size.width <= 0 && r.size.height <= 0) continue;
        areas.push_back(r);
        inOverlay.push_back(rectFromCanvas(r, *gv));
    }
    guides_ = std::move(guides);
    // Each line is redrawn where it was and where it is, on its own: a
    // vertical and a horizontal guide across the canvas cover little of it,
    // their union nearly all of it. Where the old lines lie in the overlay
    // is kept from the last step while the canvas has not moved under it.
    if (guidesMapVersion_ != 0 && guidesMapVersion_ == canvasMapVersion_ &&
        guidesOverlayAreas_.size() == guidesAreas_.size()) {
        dirty.assign(guidesOverlayAreas_.begin(), guidesOverlayAreas_.end());
    } else {
        for (const draw::Rect& r : guidesAreas_) dirty.push_back(rectFromCanvas(r, *gv));
    }
    // A line moved by a step of the drag lies beside where it was: the two
    // are one area when their union is hardly larger than both.
    const std::size_t old = std::min<std::size_t>(dirty.size(), 64);
    std::uint64_t joined = 0;
    auto area = [](const draw::Rect& r) { return r.width() * r.height(); };
    for (const draw::Rect& r : inOverlay) {
        bool merged = false;
        for (std::size_t i = 0; i < old && !merged; ++i) {
            if (joined & (std::uint64_t{1} << i)) continue;
            const draw::Rect u = draw::unionRect(dirty[i], r);
            if (area(u) <= 1.25 * (area(dirty[i]) + area(r))) {
                dirty[i] = u;
                joined |= std::uint64_t{1} << i;
                merged = true;
            }
        }
        if (!merged) dirty.push_back(r);
    }
    for (const draw::Rect& r : dirty) setNeedsDisplayInRect(r);
    guidesAreas_.swap(areas);
    guidesOverlayAreas_.swap(inOverlay);
    guidesMapVersion_ = canvasMapVersion_;
}

draw::Rect OverlayView::rectFromCanvas(const draw::Rect& r, const GraphicView& gv) {
    const kit::View* clip = gv.superview();
    const kit::View* scroll = superview();
    if (!clip || !scroll || clip->superview() != scroll) {
        canvasMapVersion_ = 0;  // no map kept
        return convertRectFromView(r, &gv);
    }
    // Each view's map to its superview follows from its frame, its bounds,
    // whether it and its superview are flipped.
    const CanvasMapKey key{&gv,
                           {gv.frame(), gv.bounds(), clip->frame(), clip->bounds(), frame(), bounds()},
                           {gv.isFlipped(), clip->isFlipped(), isFlipped(), scroll->isFlipped()}};
    if (!canvasMapKey_ || !(*canvasMapKey_ == key)) {
        const auto up = transformToSuperview().inverted();
        if (!up) {
            canvasMapKey_.reset();
            canvasMapVersion_ = 0;
            return convertRectFromView(r, &gv);
        }
        canvasMap_ = draw::concat(draw::concat(gv.transformToSuperview(), clip->transformToSuperview()), *up);
        canvasMapKey_ = key;
        if (++canvasMapVersion_ == 0) canvasMapVersion_ = 1;  // 0 means no map
    }
    const draw::AffineTransform& t = canvasMap_;
    if (t.b != 0 || t.c != 0) return t.transformRect(r);
    // Scrolling and zooming only scale and move: two corners are enough.
    const double x0 = t.a * r.minX() + t.tx, x1 = t.a * r.maxX() + t.tx;
    const double y0 = t.d * r.minY() + t.ty, y1 = t.d * r.maxY() + t.ty;
    return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}
