#include "DravelShapes/ShapedGraphic.h"

#include "DravelShapes/ModelNotifications.h"
#include "foundation/UndoManager.h"

ShapedGraphic::ShapedGraphic() : shape_(Shape::rectangle()) {}

std::shared_ptr<ShapedGraphic> ShapedGraphic::graphicWithShapeName(std::string_view name, const draw::Rect& bounds) {
    auto g = std::make_shared<ShapedGraphic>();
    if (auto s = Shape::shapeWithShapeName(name)) g->shape_ = s;
    g->bounds_ = bounds.standardized();
    return g;
}

void ShapedGraphic::setShape(std::shared_ptr<const Shape> shape, const draw::Rect& bounds, fnd::UndoManager* undoManager) {
    if (!shape) shape = Shape::rectangle();
    draw::Rect nb = bounds.standardized();
    bool sameShape = shape == shape_ || shape->isEqualToShape(*shape_);
    if (sameShape && nb == bounds_) return;
    auto oldShape = shape_;
    draw::Rect oldBounds = bounds_;
    registerUndo(undoManager, [oldShape, oldBounds, undoManager](Graphic& g) {
        static_cast<ShapedGraphic&>(g).setShape(oldShape, oldBounds, undoManager);
    });
    willChange();
    shape_ = std::move(shape);
    setBoundsRaw(nb);
    didChange(GraphicChangeGeometry);
}

void ShapedGraphic::convertToBezierShapeWithUndoManager(fnd::UndoManager* undoManager) {
    if (std::dynamic_pointer_cast<const BezierShape>(shape_)) return;
    setShape(std::make_shared<BezierShape>(shape_->unitPath()), bounds_, undoManager);
}

void ShapedGraphic::setBezierPath(const draw::BezierPath& path, fnd::UndoManager* undoManager) {
    draw::Rect b = path.bounds();
    if (path.isEmpty()) return;
    setShape(BezierShape::shapeWithPath(path, b), b, undoManager);
}

void ShapedGraphic::resetPath() {
    pathCache_.reset();
    SolidGraphic::resetPath();
}

draw::BezierPath ShapedGraphic::untransformedPath() const {
    if (!pathCache_) pathCache_ = shape_->pathInRect(bounds_);
    return *pathCache_;
}

draw::Rect ShapedGraphic::textRect() const {
    draw::Rect u = shape_->unitTextRect();
    return {bounds_.x() + u.x() * bounds_.width(), bounds_.y() + u.y() * bounds_.height(), u.width() * bounds_.width(),
            u.height() * bounds_.height()};
}

bool ShapedGraphic::isSimilarToGraphic(const Graphic& other, bool filterStyles) const {
    if (!SolidGraphic::isSimilarToGraphic(other, filterStyles)) return false;
    auto* o = dynamic_cast<const ShapedGraphic*>(&other);
    return o && shape_->isEqualToShape(*o->shape_);
}

fnd::Value ShapedGraphic::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = SolidGraphic::propertyListRepresentation(context);
    v.set("Shape", shape_->propertyListRepresentation());
    return v;
}

void ShapedGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                   bool preserveUniqueID) {
    SolidGraphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    auto s = Shape::shapeFromPropertyList(plist["Shape"]);
    shape_ = s ? s : Shape::rectangle();
    pathCache_.reset();
}
