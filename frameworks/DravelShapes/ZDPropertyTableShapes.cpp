// The shape of a shaped graphic by name (the registered shape of that name)
// or as its property list (any shape, its path included), fitted to the
// graphic as the shape picker fits it.

#include <algorithm>
#include <cmath>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDPropertyTableParts.h"
#include "DravelShapes/ZDPropertyTableShapes.h"

namespace K = ZDPropertyKey;
using Desc = ZDGraphicPropertyDescriptor;

std::shared_ptr<const Shape> shapeFittedToGraphic(const std::shared_ptr<const Shape>& shape, const ShapedGraphic& graphic) {
    if (!shape) return nullptr;
    const draw::Rect bounds = graphic.geometricBounds();
    const std::shared_ptr<const Shape>& current = graphic.shape();
    if (auto* arrow = dynamic_cast<const ZDAdjustableArrowShape*>(shape.get())) {
        // The head is as long as the box is high, at most a third of its width.
        const double width = std::ceil(std::min(bounds.size.height, bounds.size.width * ZDShapeArrowHeadFactor));
        if (bounds.size.width > 0)
            return arrow->shapeWithArrowWidth(std::min(1.0, width / bounds.size.width), arrow->shaftHeightRatio());
        return shape;
    }
    if (current && ((dynamic_cast<const ZDAdjustableWedgeShape*>(shape.get()) &&
                     dynamic_cast<const ZDAdjustableWedgeShape*>(current.get())) ||
                    (dynamic_cast<const ZDAdjustableStarShape*>(shape.get()) &&
                     dynamic_cast<const ZDAdjustableStarShape*>(current.get()))))
        // A wedge stays the wedge it was, a star the star.
        return shape->shapeWithShapeData(current->shapeData());
    return shape;
}

std::vector<Desc> shapeDescriptors() {
    return {
        {K::ShapeName, fnd::ValueType::String,
         [](const Graphic& g) {
             const auto& s = static_cast<const ShapedGraphic&>(g).shape();
             return fnd::Value(s ? s->shapeName() : std::string());
         },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isString()) return false;
             auto shape = Shape::shapeWithShapeName(v.stringValue());
             if (!shape) return false;
             auto& target = static_cast<ShapedGraphic&>(g);
             target.setShape(shapeFittedToGraphic(shape, target), g.geometricBounds(), um);
             return true;
         },
         GraphicChangeGeometry, "Shape"},
        {K::Shape, fnd::ValueType::Dictionary,
         [](const Graphic& g) {
             const auto& s = static_cast<const ShapedGraphic&>(g).shape();
             return s ? s->propertyListRepresentation() : fnd::Value();
         },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isDictionary()) return false;
             auto shape = Shape::shapeFromPropertyList(v);
             if (!shape) return false;
             auto& target = static_cast<ShapedGraphic&>(g);
             target.setShape(shapeFittedToGraphic(shape, target), g.geometricBounds(), um);
             return true;
         },
         GraphicChangeGeometry, "Shape"},
    };
}
