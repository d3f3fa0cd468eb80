#pragma once
// The pen's outlines from point lists, inline so that code outside the tools
// (the resource generator's presets) makes the same default curve.

#include <memory>
#include <vector>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"

namespace penshape {

// The pen prototype's bounds.
inline constexpr draw::Rect kDefaultBounds{0, 5, 32, 27};

// The default curve, three points with their controls.
inline const ZDSubpathPoints& defaultPoints() {
    static const ZDSubpathPoints points = {{5, 16},  {5, 16.5}, {19, 23}, {19, 23}, {19, 23},
                                           {17, 16}, {20, 8},   {23, 0},  {5, 15.488300323486328}};
    return points;
}

// A closed Bézier shape through canvas points laid out as the shape's
// subpath points; bounds receives the bounds the outline takes.
inline std::shared_ptr<const BezierShape> bezierShapeWithScaledPoints(const ZDSubpathPoints& points,
                                                                      draw::Rect* bounds) {
    const draw::Rect b = BezierShape({points}, {true}).unitPath().bounds().standardized();
    // A flat outline still gets a unit to divide by.
    const double w = b.width() > 1e-9 ? b.width() : 1, h = b.height() > 1e-9 ? b.height() : 1;
    ZDSubpathPoints unit = points;
    for (auto& p : unit) p = {(p.x - b.x()) / w, (p.y - b.y()) / h};
    if (bounds) *bounds = b;
    return std::make_shared<BezierShape>(std::vector<ZDSubpathPoints>{std::move(unit)}, std::vector<bool>{true});
}

// Gives the graphic the default curve in the default bounds (no undo).
inline void setDefaultShape(ShapedGraphic& graphic) {
    graphic.setShape(bezierShapeWithScaledPoints(defaultPoints(), nullptr), kDefaultBounds, nullptr);
}

}  // namespace penshape
