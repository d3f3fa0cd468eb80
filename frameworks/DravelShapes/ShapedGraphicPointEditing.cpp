// The knobs of a shape's outline under a point, for the point editor: the
// outline of a library shape is taken as the Bézier shape it would become.

#include <algorithm>
#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/KnobDrawing.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"

std::optional<ZDKnob> ShapedGraphic::bezierKnobUnderPoint(draw::Point p, double knobScale) const {
    std::shared_ptr<const BezierShape> bez = std::dynamic_pointer_cast<const BezierShape>(shape_);
    if (!bez) {
        if (!shape_) return std::nullopt;
        // Built from unitPath as in convertToBezierShapeWithUndoManager, so the knob numbers found
        // here still fit after that conversion.
        bez = std::make_shared<BezierShape>(shape_->unitPath());
    }
    // Half the side of the square around a knob, in canvas units: a knobScale of 0.5 gives 2. A
    // scale of zero, below zero or not a number counts as 1.
    const double half = 4.0 * (knobScale > 0 ? knobScale : 1);
    auto near = [&](draw::Point k) { return std::fabs(p.x - k.x) <= half && std::fabs(p.y - k.y) <= half; };
    const std::size_t n = bez->elementCount();
    for (std::size_t e = 0; e < n; ++e)
        if (bez->elementKind(e) == 0 && near(bez->pointAtIndex(e, *this)))
            return ZDKnob::knobWithNumber(static_cast<int>(e) + 11, ZDKnob::PointKnob);
    for (std::size_t e = 0; e < n; ++e) {
        if (bez->elementKind(e) != 0) continue;
        // The number is that of the point the control belongs to, the same pairing of number and
        // type that handleKnobs gives and moveKnob takes.
        const int number = static_cast<int>(e) + 11;
        const long c1 = bez->firstControlPointIndex(e), c2 = bez->secondControlPointIndex(e);
        if (c1 >= 0 && near(bez->pointAtIndex(static_cast<std::size_t>(c1), *this)))
            return ZDKnob::knobWithNumber(number, ZDKnob::FirstControlKnob);
        if (c2 >= 0 && near(bez->pointAtIndex(static_cast<std::size_t>(c2), *this)))
            return ZDKnob::knobWithNumber(number, ZDKnob::SecondControlKnob);
    }
    return std::nullopt;
}

void ShapedGraphic::drawPointEditorHandles(draw::Context& context, const ZDDrawingViewProperties& properties) const {
    if (isLocked() || !shape_) return;
    std::shared_ptr<const BezierShape> bez = std::dynamic_pointer_cast<const BezierShape>(shape_);
    if (!bez) bez = std::make_shared<BezierShape>(shape_->unitPath());
    const double ppp = std::fmax(properties.pixelsPerPoint, 0.01), size = properties.knobSize / ppp;
    const draw::Color color = properties.selectionColor, white = draw::Color::whiteColor();
    const draw::Color handleColor = properties.controlHandlesColor.value_or(color);
    const ZDSelection* sel = properties.selection;
    const std::size_t n = bez->elementCount();
    // Knobs sit on whole pixels, laid down from prepared pictures.
    const knobdrawing::KnobPen pen(context, ppp);
    // A knob reaches at most this far from its point (a pixel of antialiasing beyond its edge).
    const double reach = size / 2 + 2 / ppp;
    auto mayShow = [&](draw::Point a, draw::Point b) {
        return properties.mayShow(draw::insetRect(
            draw::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)}, -reach, -reach));
    };
    // Arms and control points first, so the points sit on top.
    for (std::size_t e = 0; e < n; ++e) {
        if (bez->elementKind(e) != 0) continue;
        const draw::Point anchor = bez->pointAtIndex(e, *this);
        for (long c : {bez->firstControlPointIndex(e), bez->secondControlPointIndex(e)}) {
            if (c < 0) continue;
            const draw::Point q = bez->pointAtIndex(static_cast<std::size_t>(c), *this);
            if (!mayShow(anchor, q)) continue;
            // A handle on its point has no arm (a butt-capped line of no length draws nothing).
            if (!(q == anchor)) {
                draw::BezierPath arm = draw::BezierPath::line(anchor, q);
                arm.setLineWidth(1 / ppp);
                context.stroke(arm, handleColor);
            }
            pen.dot(q, size * 0.8, handleColor, white);
        }
    }
    for (std::size_t e = 0; e < n; ++e) {
        if (bez->elementKind(e) != 0) continue;
        const draw::Point p = bez->pointAtIndex(e, *this);
        if (!mayShow(p, p)) continue;
        const bool selected = sel && sel->isKnobSelected({static_cast<int>(e) + 11, ZDKnob::PointKnob});
        pen.square(p, size, selected ? color : white, selected ? white : color);
    }
}
