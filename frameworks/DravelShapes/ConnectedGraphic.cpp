/*
 * Keeps a graphic stretched between a tail and a head point, each of which can be bound to another
 * graphic by a connection. The position is held twice, as the two points and as a box with a
 * rotation, and the methods keep both in step: moving the points rebuilds the box, and setting the
 * box recomputes the points. Changes to a connected target lead to updateConnectedEnds, which
 * finds new points and passes them to setTailPoint for undo and notification.
 */
#include "DravelShapes/ConnectedGraphic.h"

#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/UndoManager.h"

ConnectedGraphic::ConnectedGraphic() {
    shape_ = Shape::shapeWithShapeName("HorizontalArrow");
    if (!shape_) shape_ = Shape::rectangle();
}

// Derives the box and rotation from the ends. Tail (0, 0) and head (0, 100) with thickness 20 give
// a box at (-50, 40) of 100 by 20, turned by 90 degrees about its centre (0, 50).
void ConnectedGraphic::placeBetweenEnds() {
    double len = draw::distance(tail_, head_);
    double thick = bounds_.height() > 0 ? bounds_.height() : 20;
    draw::Point mid = (tail_ + head_) * 0.5;
    // Written directly because setBoundsRaw would recompute the ends from the box while the
    // rotation is still the old one.
    bounds_ = {mid.x - len / 2, mid.y - thick / 2, len, thick};
    double deg = len > 0 ? draw::radiansToDegrees(std::atan2(head_.y - tail_.y, head_.x - tail_.x)) : 0;
    // atan2 yields -180 to 180 degrees, so -90 is stored as 270.
    if (deg < 0) deg += 360;
    rotation_ = deg;
    pathCache_.reset();
}

void ConnectedGraphic::setTailPoint(draw::Point tail, draw::Point head, fnd::UndoManager* undoManager) {
    if (tail == tail_ && head == head_) return;
    draw::Point ot = tail_, oh = head_;
    // Undoing calls this same method with the old points, which registers the opposite step in
    // turn.
    registerUndo(undoManager, [ot, oh, undoManager](Graphic& g) {
        static_cast<ConnectedGraphic&>(g).setTailPoint(ot, oh, undoManager);
    });
    willChange();
    tail_ = tail;
    head_ = head;
    placeBetweenEnds();
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

Graphic* ConnectedGraphic::tailGraphic() const { return tailConnection_ ? tailConnection_->targetGraphic() : nullptr; }
Graphic* ConnectedGraphic::headGraphic() const { return headConnection_ ? headConnection_->targetGraphic() : nullptr; }

void ConnectedGraphic::attachEnd(bool isHead, std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager) {
    std::shared_ptr<Connection>& end = isHead ? headConnection_ : tailConnection_;
    // A connection back to this graphic itself is refused, while null passes and frees the end.
    if (connection == end || (connection && connection->targetGraphic() == this)) return;
    auto old = end;
    registerUndo(undoManager, [old, isHead, undoManager](Graphic& g) {
        static_cast<ConnectedGraphic&>(g).attachEnd(isHead, old, undoManager);
    });
    replaceConnectionInSlot(end, std::move(connection));
    updateConnectedEnds(undoManager);
}

void ConnectedGraphic::setTail(std::shared_ptr<Connection> c, fnd::UndoManager* um) { attachEnd(false, std::move(c), um); }
void ConnectedGraphic::setHead(std::shared_ptr<Connection> c, fnd::UndoManager* um) { attachEnd(true, std::move(c), um); }

void ConnectedGraphic::updateConnectedEnds(fnd::UndoManager* undoManager) {
    Graphic* t = tailGraphic();
    Graphic* h = headGraphic();
    // With both ends free there is nothing to follow, so the points stay where they were.
    if (!t && !h) return;
    draw::Point tail = tail_, head = head_;
    // An attached end aims at the centre of the other end's target, or at the other end's point
    // when that is free. Both lines read the old points, so neither depends on the other's result.
    if (t) tail = t->connectionPointForOutsidePoint(h ? h->center() : head_, tailConnection_.get());
    if (h) head = h->connectionPointForOutsidePoint(t ? t->center() : tail_, headConnection_.get());
    setTailPoint(tail, head, undoManager);
}

void ConnectedGraphic::connectionTargetDidChange(Connection& connection, fnd::UndoManager* undoManager) {
    // Only this graphic's own two connections move its ends; others go to the base class.
    if (&connection == tailConnection_.get() || &connection == headConnection_.get()) {
        updateConnectedEnds(undoManager);
        return;
    }
    ShapedGraphic::connectionTargetDidChange(connection, undoManager);
}

void ConnectedGraphic::detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* undoManager) {
    // Both ends are tested because they may be attached to the same target.
    if (tailGraphic() == &target) setTail(nullptr, undoManager);
    if (headGraphic() == &target) setHead(nullptr, undoManager);
    ShapedGraphic::detachConnectionsToGraphic(target, undoManager);
}

void ConnectedGraphic::setThickness(double thickness, fnd::UndoManager* undoManager) {
    // The negated comparison refuses NaN as well as zero and negative values.
    if (!(thickness > 0)) return;
    draw::Point c = center();
    setBounds({bounds_.x(), c.y - thickness / 2, bounds_.width(), thickness}, undoManager);
}

void ConnectedGraphic::setBoundsRaw(const draw::Rect& bounds) {
    // Has to come first, since the ends below are computed from the new bounds.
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
    // An end's connection is written only while it has a target, whereas the two points are
    // written regardless.
    if (tailGraphic()) v.set("Tail", connectionPropertyList(*tailConnection_, false));
    if (headGraphic()) v.set("Head", connectionPropertyList(*headConnection_, false));
    return v;
}

void ConnectedGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                      bool preserveUniqueID) {
    // The base class loads first because the fallback ends are computed from the box and rotation.
    ShapedGraphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    draw::AffineTransform t = transform();
    tail_ = pointFromPropertyList(plist["TailPoint"], t.transformPoint({bounds_.minX(), bounds_.midY()}));
    head_ = pointFromPropertyList(plist["HeadPoint"], t.transformPoint({bounds_.maxX(), bounds_.midY()}));
    auto attach = [](bool isHead) {
        return [isHead](Graphic& g, std::shared_ptr<Connection> c) {
            auto& shape = static_cast<ConnectedGraphic&>(g);
            // Bound in place: the ends were written where they were.
            auto& end = isHead ? shape.headConnection_ : shape.tailConnection_;
            end = std::move(c);
            end->setDependent(&shape);
            // The target has to list the connection as well; the destructor takes it off that list
            // again.
            if (Graphic* target = end->targetGraphic()) target->addConnection(end);
        };
    };
    if (plist.contains("Tail")) readConnectionLater(plist["Tail"], context, *this, attach(false));
    if (plist.contains("Head")) readConnectionLater(plist["Head"], context, *this, attach(true));
}

ConnectedGraphic::~ConnectedGraphic() {
    for (auto* end : {&headConnection_, &tailConnection_})
        if (*end)
            if (Graphic* t = (*end)->targetGraphic()) t->removeConnection(end->get());
}
