// The overlay's drop feedback: where dragged graphics would land, outlined
// with a dashed line and showing their picture, above the canvas.

#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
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
        setNeedsDisplayInRect(convertRectFromView(draw::insetRect(r, -kDropMargin, -kDropMargin), gv));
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
