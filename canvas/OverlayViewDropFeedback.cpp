// The overlay's drop feedback: where dragged graphics would land, outlined
// with a dashed line and showing their picture, above the canvas; and the
// smart guides shown at each step of a drag.

#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"

#include <algorithm>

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
        guidesArea_.reset();
        return;
    }
    // Guide lines lie in canvas coordinates; one that spans the visible
    // area (a manual guide) is given the canvas's bounds, which the
    // redisplay clips to the overlay. The margin holds a line of one screen
    // pixel at any zoom, moved onto a pixel centre.
    const double margin = std::max(1.0, 2 / std::max(gv->pixelsPerPoint(), 1e-9));
    const draw::Rect span = gv->bounds();
    std::optional<draw::Rect> area;
    for (const auto& g : guides) {
        if (!g) continue;
        const draw::Rect r = g->drawingBoundsWithLineWidth(margin, span);
        if (r.size.width <= 0 && r.size.height <= 0) continue;
        area = area ? draw::unionRect(*area, r) : r;
    }
    guides_ = std::move(guides);
    std::optional<draw::Rect> dirty = guidesArea_;
    if (area) dirty = dirty ? draw::unionRect(*dirty, *area) : *area;
    guidesArea_ = area;
    if (dirty) setNeedsDisplayInRect(rectFromCanvas(*dirty, *gv));
}

draw::Rect OverlayView::rectFromCanvas(const draw::Rect& r, const GraphicView& gv) {
    const kit::View* clip = gv.superview();
    const kit::View* scroll = superview();
    if (!clip || !scroll || clip->superview() != scroll) return convertRectFromView(r, &gv);
    // Each view's map to its superview follows from its frame, its bounds,
    // whether it and its superview are flipped.
    const CanvasMapKey key{&gv,
                           {gv.frame(), gv.bounds(), clip->frame(), clip->bounds(), frame(), bounds()},
                           {gv.isFlipped(), clip->isFlipped(), isFlipped(), scroll->isFlipped()}};
    if (!canvasMapKey_ || !(*canvasMapKey_ == key)) {
        const auto up = transformToSuperview().inverted();
        if (!up) return convertRectFromView(r, &gv);
        canvasMap_ = draw::concat(draw::concat(gv.transformToSuperview(), clip->transformToSuperview()), *up);
        canvasMapKey_ = key;
    }
    return canvasMap_.transformRect(r);
}
