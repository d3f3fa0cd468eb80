#pragma once
// The pen: draws a closed Bézier shape point by point. A click places a
// corner point, a drag while the button is down pulls out the point's two
// control points mirrored through it, and the next segment follows the
// pointer until the next click. Clicking the first point, a double click,
// Return or Enter finish the shape; Delete takes out the last placed point;
// Escape cancels. Shift constrains a dragged control to its point and the
// following point to the last one placed.

#include <memory>

#include "DravelShapes/Shape.h"
#include "gadgets.subproj/ZDGraphicTools.h"

class ShapedGraphic;

class ZDPenTool : public ZDGraphicTool {
public:
    ZDPenTool();
    bool isPenTool() const override { return true; }
    std::string toolTip() const override;
    // Its curves are stored whole.
    std::shared_ptr<Graphic> defaultPrototype() const override { return nullptr; }
    // Shaped graphics with a Bézier outline.
    bool graphicAppliesToTool(const Graphic& graphic) const override;
    // A prototype that lost its Bézier outline gets the default one back.
    void graphicChanged(Graphic& graphic) override;
    // A pen style is its look, not its curve: prototypes, loaded or taken
    // from a canvas, get the default outline in the default bounds and no
    // text, and a canvas shape's style is matched without its outline.
    std::shared_ptr<Graphic> loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                            PropertyListImportContext& context) const override;
    std::shared_ptr<Graphic> loadPrototypeFromGraphic(const Graphic& graphic) const override;
    long styleMaskForRepresentation() const override { return ZDStyleKind::All & ~ZDStyleKind::Shape; }

    // The tool's picture-sized curve, in bounds (0, 5, 32, 27).
    static void setDefaultShape(ShapedGraphic& graphic);
    // A closed Bézier shape through canvas points laid out as the shape's
    // subpath points (point, its outgoing control, the next point's incoming
    // control); bounds receives the bounds the points take.
    static std::shared_ptr<const BezierShape> bezierShapeWithScaledPoints(const ZDSubpathPoints& points,
                                                                          draw::Rect* bounds);
    // A freehand point list thinned: points closer than spacing (in x plus y)
    // to the last kept one are dropped; a list that would keep two points
    // or fewer is answered whole.
    static ZDSubpathPoints convertActualPoints(const ZDSubpathPoints& points, double spacing);

protected:
    // The drawing loop; true keeps the shape.
    bool createGraphic(Graphic& graphic, const kit::Event& e, GraphicView& view) override;
};
