// The outline segment a colour dragged over a stroked graphic would colour:
// the overlay outlines that segment alone instead of the whole graphic.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"

namespace canvasinteraction {

draw::BezierPath outlineSegmentAtPoint(const Graphic& graphic, draw::Point p, double padding, std::size_t* segment) {
    if (segment) *segment = 0;
    draw::BezierPath outline = graphic.solidPath();
    const auto stroke = graphic.strokeStyle();
    outline.setLineWidth(stroke && stroke->draws() ? stroke->lineWidth() : 1);
    const draw::BezierPath::SegmentHit hit = outline.segmentHitByPoint(p, padding);
    if (hit.segment == 0 || hit.segment >= outline.elementCount()) return {};
    // The segment runs from where the element before it ended.
    const draw::PathElement& e = outline.elementAt(hit.segment);
    const draw::Point from = outline.elementAt(hit.segment - 1).endPoint();
    draw::BezierPath path;
    path.moveTo(from);
    if (e.type == draw::PathElementType::CurveTo) path.curveTo(e.points[2], e.points[0], e.points[1]);
    else path.lineTo(e.endPoint());
    path.setLineCapStyle(draw::LineCapStyle::Round);
    if (segment) *segment = hit.segment;
    return path;
}

}  // namespace canvasinteraction

void GraphicViewDragging::setDropTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode,
                                               draw::Point at) {
    std::size_t segment = 0;
    draw::BezierPath path;
    if (graphic && (highlightMode & ZDTargetHighlightStrokeSegment))
        path = canvasinteraction::outlineSegmentAtPoint(*graphic, at, view_.hitPadding(), &segment);
    if (graphic == dropTarget_ && highlightMode == view_.targetHighlightMode() && segment == targetSegment_) return;
    const bool sameTarget = graphic == dropTarget_ && highlightMode == view_.targetHighlightMode();
    if (!sameTarget) setDropTargetGraphic(std::move(graphic), highlightMode);
    targetSegment_ = segment;
    targetSegmentPath_ = std::move(path);
    // The overlay outlines the segment now under the pointer.
    if (OverlayView* overlay = view_.overlayView(); overlay && dropTarget_) overlay->animateTargetGraphic(dropTarget_.get());
}
