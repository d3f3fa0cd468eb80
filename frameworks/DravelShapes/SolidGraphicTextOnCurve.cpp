// Text that runs along a solid graphic's outline (text flow 3): where along
// the outline it sits, moving it there, and hitting it.

#include <algorithm>
#include <cmath>

#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "foundation/UndoManager.h"

namespace {

bool closesItself(const draw::BezierPath& path) {
    for (const draw::PathElement& e : path.elements())
        if (e.type == draw::PathElementType::ClosePath) return true;
    return false;
}

// From the outline's space to the canvas as the text is drawn: turned with
// the graphic but never mirrored, so the text reads as on the unflipped shape.
draw::AffineTransform curveTextTransform(const Graphic& g) {
    return draw::concat(flipTransformOfGraphic(g), g.transform());
}

}  // namespace

void SolidGraphic::setTextOnCurvePosition(std::optional<double> position, fnd::UndoManager* undoManager) {
    if (position && !std::isfinite(*position)) return;
    if (position) position = std::clamp(*position, 0.0, 1.0);
    if (position == textOnCurvePosition_) return;
    const std::optional<double> old = textOnCurvePosition_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) {
        static_cast<SolidGraphic&>(g).setTextOnCurvePosition(old, undoManager);
    });
    willChange();
    textOnCurvePosition_ = position;
    didChange(GraphicChangeText);
}

double SolidGraphic::textOnCurveCenterDistance(const draw::BezierPath& outline) const {
    const double length = outline.flattened().length();
    if (textOnCurvePosition_) return *textOnCurvePosition_ * length;
    // Centred at the top of the outline.
    auto near = outline.nearestPosition({bounds_.midX(), bounds_.minY()});
    return near ? near->position * length : 0;
}

draw::Point SolidGraphic::textOnCurveLocation() const {
    const draw::BezierPath outline = untransformedPath();
    if (outline.elementCount() < 2) return {bounds_.midX(), bounds_.minY()};
    return outline.flattened().pointAtLength(textOnCurveCenterDistance(outline));
}

void SolidGraphic::setTextOnCurveLocation(draw::Point location, fnd::UndoManager* undoManager) {
    if (!std::isfinite(location.x) || !std::isfinite(location.y)) return;
    const draw::BezierPath outline = untransformedPath();
    auto near = outline.flattened().nearestPosition(location);
    if (!near) return;
    setTextOnCurvePosition(near->position, undoManager);
}

draw::Point SolidGraphic::constrainedLocationForPossibleTextOnCurveLocation(draw::Point point) const {
    const draw::BezierPath outline = untransformedPath().transformed(curveTextTransform(*this));
    auto near = outline.flattened().nearestPosition(point);
    return near ? near->point : point;
}

bool SolidGraphic::isTextOnCurveHitAtPoint(draw::Point point) const {
    if (!text_ || text_->isEmpty() || !textPosition_ || textPosition_->textFlow() != TextPositionStyle::FlowOnCurve ||
        followsPath())
        return false;
    const draw::BezierPath outline = untransformedPath();
    const draw::BezierPath flat = outline.flattened();
    const auto toOutline = curveTextTransform(*this).inverted();
    if (!toOutline) return false;
    auto near = flat.nearestPosition(toOutline->transformPoint(point));
    if (!near) return false;
    const double scale = textPosition_->textScale();
    const draw::Size size = text_->sizeToFit();
    const double halfWidth = size.width * scale / 2 + 2, halfHeight = size.height * scale / 2 + 2;
    if (near->distance > halfHeight) return false;
    // How far along the outline from the text's middle, the short way round
    // a closed outline.
    const double length = flat.length();
    double along = std::fabs(near->position * length - textOnCurveCenterDistance(outline));
    if (closesItself(outline)) along = std::min(along, length - along);
    return along <= halfWidth;
}
