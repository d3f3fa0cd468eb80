#include "DravelShapes/ConnectedGraphic.h"

#include <cmath>

#include "DravelShapes/ModelNotifications.h"
#include "foundation/UndoManager.h"

ConnectedGraphic::ConnectedGraphic() {
    shape_ = Shape::shapeWithShapeName("HorizontalArrow");
    if (!shape_) shape_ = Shape::rectangle();
}

void ConnectedGraphic::placeBetweenEnds() {
    double len = draw::distance(tail_, head_);
    double thick = bounds_.height() > 0 ? bounds_.height() : 20;
    draw::Point mid = (tail_ + head_) * 0.5;
    bounds_ = {mid.x - len / 2, mid.y - thick / 2, len, thick};
    double deg = len > 0 ? draw::radiansToDegrees(std::atan2(head_.y - tail_.y, head_.x - tail_.x)) : 0;
    if (deg < 0) deg += 360;
    rotation_ = deg;
    pathCache_.reset();
}

void ConnectedGraphic::setTailPoint(draw::Point tail, draw::Point head, fnd::UndoManager* undoManager) {
    if (tail == tail_ && head == head_) return;
    draw::Point ot = tail_, oh = head_;
    registerUndo(undoManager, [ot, oh, undoManager](Graphic& g) {
        static_cast<ConnectedGraphic&>(g).setTailPoint(ot, oh, undoManager);
    });
    willChange();
    tail_ = tail;
    head_ = head;
    placeBetweenEnds();
    didChange(GraphicChangeGeometry);
}

void ConnectedGraphic::setThickness(double thickness, fnd::UndoManager* undoManager) {
    if (!(thickness > 0)) return;
    draw::Point c = center();
    setBounds({bounds_.x(), c.y - thickness / 2, bounds_.width(), thickness}, undoManager);
}

void ConnectedGraphic::setBoundsRaw(const draw::Rect& bounds) {
    ShapedGraphic::setBoundsRaw(bounds);
    // The ends follow the box: along its length through its centre, turned by the rotation.
    draw::AffineTransform t = transform();
    tail_ = t.transformPoint({bounds_.minX(), bounds_.midY()});
    head_ = t.transformPoint({bounds_.maxX(), bounds_.midY()});
}

fnd::Value ConnectedGraphic::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = ShapedGraphic::propertyListRepresentation(context);
    v.set("TailPoint", pointPropertyList(tail_));
    v.set("HeadPoint", pointPropertyList(head_));
    return v;
}

void ConnectedGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                      bool preserveUniqueID) {
    ShapedGraphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    draw::AffineTransform t = transform();
    tail_ = pointFromPropertyList(plist["TailPoint"], t.transformPoint({bounds_.minX(), bounds_.midY()}));
    head_ = pointFromPropertyList(plist["HeadPoint"], t.transformPoint({bounds_.maxX(), bounds_.midY()}));
}
