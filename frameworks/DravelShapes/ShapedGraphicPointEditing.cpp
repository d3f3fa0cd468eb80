// The knobs of a shape's outline under a point, for the point editor: the
// outline of a library shape is taken as the Bézier shape it would become.

#include <cmath>

#include "DravelShapes/ShapedGraphic.h"

std::optional<ZDKnob> ShapedGraphic::bezierKnobUnderPoint(draw::Point p, double knobScale) const {
    std::shared_ptr<const BezierShape> bez = std::dynamic_pointer_cast<const BezierShape>(shape_);
    if (!bez) {
        if (!shape_) return std::nullopt;
        bez = std::make_shared<BezierShape>(shape_->unitPath());
    }
    const double half = 4.0 * (knobScale > 0 ? knobScale : 1);
    auto near = [&](draw::Point k) { return std::fabs(p.x - k.x) <= half && std::fabs(p.y - k.y) <= half; };
    const std::size_t n = bez->elementCount();
    for (std::size_t e = 0; e < n; ++e)
        if (bez->elementKind(e) == 0 && near(bez->pointAtIndex(e, *this)))
            return ZDKnob::knobWithNumber(static_cast<int>(e) + 11, ZDKnob::PointKnob);
    for (std::size_t e = 0; e < n; ++e) {
        if (bez->elementKind(e) != 0) continue;
        const int number = static_cast<int>(e) + 11;
        const long c1 = bez->firstControlPointIndex(e), c2 = bez->secondControlPointIndex(e);
        if (c1 >= 0 && near(bez->pointAtIndex(static_cast<std::size_t>(c1), *this)))
            return ZDKnob::knobWithNumber(number, ZDKnob::FirstControlKnob);
        if (c2 >= 0 && near(bez->pointAtIndex(static_cast<std::size_t>(c2), *this)))
            return ZDKnob::knobWithNumber(number, ZDKnob::SecondControlKnob);
    }
    return std::nullopt;
}
