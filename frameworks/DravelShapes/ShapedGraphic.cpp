/*
 * Ties a graphic to an immutable shape given in the unit square: paths, text area and handles come
 * from stretching that shape into bounds_ and, for handles, applying the graphic's transform.
 * Edits never alter a shape in place. The knob methods ask the current shape for a changed copy
 * and pass it to setShape, which registers undo, brackets the change and swaps shape and bounds
 * together. Loading a property list bypasses that route and drops the cached path and outlines
 * itself. Knob numbers from 11 up belong to the shape, lower ones to the base class.
 */
#include "DravelShapes/ShapedGraphic.h"

#include <cmath>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "foundation/UndoManager.h"

// Starting with a rectangle keeps shape_ non-null; textRect and the path methods dereference it
// without a check. setShape and loading fall back to a rectangle for the same reason.
ShapedGraphic::ShapedGraphic() : shape_(Shape::rectangle()) {}

std::shared_ptr<ShapedGraphic> ShapedGraphic::graphicWithShapeName(std::string_view name, const draw::Rect& bounds) {
    auto g = std::make_shared<ShapedGraphic>();
    // An unknown name leaves the rectangle from the constructor in place, so the caller gets a
    // usable graphic either way.
    if (auto s = Shape::shapeWithShapeName(name)) g->shape_ = s;
    g->bounds_ = bounds.standardized();
    return g;
}

// Undo and redo share this one method: the registered action calls setShape with the old shape and
// bounds, and that call registers the opposite action in turn. A null undoManager makes the change
// without a way back.
void ShapedGraphic::setShape(std::shared_ptr<const Shape> shape, const draw::Rect& bounds, fnd::UndoManager* undoManager) {
    if (!shape) shape = Shape::rectangle();
    draw::Rect nb = bounds.standardized();
    bool sameShape = shape == shape_ || shape->isEqualToShape(*shape_);
    // Compared after standardizing, so a call that changes nothing leaves no undo step and sends
    // no change.
    if (sameShape && nb == bounds_) return;
    if (undoManager) {
        // Taken before shape_ is replaced. Holding the pointer is enough to restore the old state,
        // as shapes are immutable.
        auto oldShape = shape_;
        draw::Rect oldBounds = bounds_;
        registerUndo(undoManager, [oldShape, oldBounds, undoManager](Graphic& g) {
            static_cast<ShapedGraphic&>(g).setShape(oldShape, oldBounds, undoManager);
        });
    }
    willChange();
    shape_ = std::move(shape);
    invalidateConnectionOutline();
    setBoundsRaw(nb);
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

void ShapedGraphic::convertToBezierShapeWithUndoManager(fnd::UndoManager* undoManager) {
    if (std::dynamic_pointer_cast<const BezierShape>(shape_)) return;
    // The unit path is taken over as it is and the bounds stay, so the outline keeps its place on
    // the canvas.
    setShape(std::make_shared<BezierShape>(shape_->unitPath()), bounds_, undoManager);
}

// The path is in canvas coordinates. Its own bounds become the graphic's, and the shape stores the
// path relative to them; an empty path changes nothing.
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
    // Keyed by the bounds too: inside nested change brackets the path is
    // asked for before the outermost change resets it.
    if (!pathCache_ || !(pathCacheBounds_ == bounds_)) {
        // The key does not include the shape, so code that replaces shape_ under equal bounds must
        // also get the cache reset.
        pathCache_ = shape_->pathInRect(bounds_);
        pathCacheBounds_ = bounds_;
    }
    return *pathCache_;
}

// Uses the kept path while it fits the bounds, but otherwise computes one without storing it,
// leaving the cache as it was.
draw::BezierPath ShapedGraphic::untransformedPathNotKept() const {
    if (pathCache_ && pathCacheBounds_ == bounds_) return *pathCache_;
    return shape_->pathInRect(bounds_);
}

draw::Rect ShapedGraphic::textRect() const {
    draw::Rect u = shape_->unitTextRect();
    // With bounds (100, 50, 200, 100) and a unit rectangle (0.25, 0.1, 0.5, 0.8), the text gets
    // (150, 60, 100, 80).
    return {bounds_.x() + u.x() * bounds_.width(), bounds_.y() + u.y() * bounds_.height(), u.width() * bounds_.width(),
            u.height() * bounds_.height()};
}

bool ShapedGraphic::isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask) const {
    if (!SolidGraphic::isSimilarToGraphic(other, filterStyles, styleMask)) return false;
    auto* o = dynamic_cast<const ShapedGraphic*>(&other);
    // The other graphic must be a ShapedGraphic in any case; the shapes themselves count only when
    // the mask has SimilarShapeStyle.
    return o && (!(styleMask & SimilarShapeStyle) || shape_->isEqualToShape(*o->shape_));
}

fnd::Value ShapedGraphic::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = SolidGraphic::propertyListRepresentation(context);
    v.set("Shape", shape_->propertyListRepresentation());
    if (!combinedShapes_.empty()) {
        v.set("CombinedShapes", fnd::Value(combinedShapes_));
        // Type 0 means not known and is left out; loading reads a missing type as 0 again.
        if (combinedShapesType_ != 0) v.set("CombinedShapesType", fnd::Value(combinedShapesType_));
    }
    return v;
}

void ShapedGraphic::setCombinedShapes(fnd::Array shapes, int type, fnd::UndoManager* undoManager) {
    fnd::Array old = combinedShapes_;
    const int oldType = combinedShapesType_;
    combinedShapes_ = std::move(shapes);
    // Only 1 to 3 are kept, and only together with shapes: type 5, or type 2 with an empty array,
    // is stored as 0.
    combinedShapesType_ = combinedShapes_.empty() || type < 1 || type > 3 ? 0 : type;
    registerUndo(undoManager, [old, oldType, undoManager](Graphic& g) {
        static_cast<ShapedGraphic&>(g).setCombinedShapes(old, oldType, undoManager);
    });
}

void ShapedGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                   bool preserveUniqueID) {
    SolidGraphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    auto s = Shape::shapeFromPropertyList(plist["Shape"]);
    shape_ = s ? s : Shape::rectangle();
    const fnd::Value& combined = plist["CombinedShapes"];
    combinedShapes_ = combined.isArray() ? combined.arrayValue() : fnd::Array{};
    // An unknown or damaged type reads as not known: the shape still uncombines.
    const fnd::Value& type = plist["CombinedShapesType"];
    const std::int64_t t = type.isInteger() ? type.integerValue() : 0;
    // The range is tested on the 64-bit value before narrowing; 4294967298 cast first would
    // commonly turn into 2 and pass.
    combinedShapesType_ = !combinedShapes_.empty() && t >= 1 && t <= 3 ? int(t) : 0;
    pathCache_.reset();
    forgetOutlines();
    invalidateConnectionOutline();
}

// ---- handles -----------------------------------------------------------------------------

namespace {
// Unit point (0.5, 0.25) in bounds (10, 20, 100, 40) becomes (60, 30), which the transform then
// takes to the canvas.
draw::Point unitToCanvas(draw::Point u, const Graphic& g) {
    const draw::Rect& b = g.geometricBounds();
    return g.transform().transformPoint({b.x() + u.x * b.width(), b.y() + u.y * b.height()});
}
}  // namespace

std::vector<std::pair<ZDKnob, draw::Point>> ShapedGraphic::handleKnobs() const {
    std::vector<std::pair<ZDKnob, draw::Point>> out;
    if (auto bez = std::dynamic_pointer_cast<const BezierShape>(shape_)) {
        std::size_t n = bez->elementCount();
        // Every element is a point or a control point: n knobs at most.
        out.reserve(n);
        for (std::size_t e = 0; e < n; ++e) {
            if (bez->elementKind(e) != 0) continue;
            // Elements come in runs of three, so successive on-curve points get the numbers 11,
            // 14, 17. Their control handles reuse the point's number and differ only in type.
            int number = static_cast<int>(e) + 11;
            out.push_back({ZDKnob::knobWithNumber(number, ZDKnob::PointKnob), bez->pointAtIndex(e, *this)});
        }
        // Control points after the points, so that a point over its own
        // handle is found first.
        for (std::size_t e = 0; e < n; ++e) {
            if (bez->elementKind(e) != 0) continue;
            int number = static_cast<int>(e) + 11;
            long c1 = bez->firstControlPointIndex(e), c2 = bez->secondControlPointIndex(e);
            if (c1 >= 0) out.push_back({ZDKnob::knobWithNumber(number, ZDKnob::FirstControlKnob), bez->pointAtIndex(static_cast<std::size_t>(c1), *this)});
            if (c2 >= 0) out.push_back({ZDKnob::knobWithNumber(number, ZDKnob::SecondControlKnob), bez->pointAtIndex(static_cast<std::size_t>(c2), *this)});
        }
    } else if (auto adj = std::dynamic_pointer_cast<const ZDAdjustableShape>(shape_)) {
        auto pts = adj->unitKnobPoints();
        for (std::size_t i = 0; i < pts.size(); ++i)
            out.push_back({ZDKnob::knobWithNumber(static_cast<int>(i) + 11, ZDKnob::AdjustKnob), unitToCanvas(pts[i], *this)});
    }
    return out;
}

// The result tells whether the shape is a Bézier shape at all; an empty point with true means it
// has no such handle. This finds one handle without building the whole list of handleKnobs.
bool ShapedGraphic::bezierHandlePoint(int number, int type, std::optional<draw::Point>& point) const {
    auto* bez = dynamic_cast<const BezierShape*>(shape_.get());
    if (!bez) return false;
    point.reset();
    const long e = long(number) - 11;
    // The negative test comes first, since the cast would turn a number below 11 into a huge
    // index. Number 12 names a control element, not a point, and yields no handle.
    if (e < 0 || std::size_t(e) >= bez->elementCount() || bez->elementKind(std::size_t(e)) != 0) return true;
    const long index = type == ZDKnob::PointKnob           ? e
                       : type == ZDKnob::FirstControlKnob  ? bez->firstControlPointIndex(std::size_t(e))
                       : type == ZDKnob::SecondControlKnob ? bez->secondControlPointIndex(std::size_t(e))
                                                           : -1;
    if (index >= 0) point = bez->pointAtIndex(std::size_t(index), *this);
    return true;
}

draw::Point ShapedGraphic::pointForKnob(int knob) const {
    if (knob < 11) return SolidGraphic::pointForKnob(knob);
    for (const auto& [k, p] : handleKnobs())
        if (k.knobNumber == knob && (k.knobType == ZDKnob::PointKnob || k.knobType == ZDKnob::AdjustKnob)) return p;
    return center();
}

// Numbers here are element + 11 and may name control points directly, unlike handle knobs, which
// name a control point by its on-curve point and a type.
void ShapedGraphic::moveBezierKnobs(const std::vector<int>& knobs, draw::Point by, fnd::UndoManager* undoManager) {
    auto bez = std::dynamic_pointer_cast<const BezierShape>(shape_);
    if (!bez || knobs.empty() || !std::isfinite(by.x) || !std::isfinite(by.y)) return;
    draw::Rect nb;
    auto moved = bez->bezierShapeByMovingKnobs(knobs, by, *this, &nb);
    if (!moved) return;
    movePointsInPlace([&] { setShape(moved, nb, undoManager); });
}

void ShapedGraphic::moveKnob(const ZDKnob& knob, draw::Point by, fnd::UndoManager* undoManager) {
    if (knob.knobType == ZDKnob::AdjustKnob) {
        // The adjustable route wants a target position, so the delta is added to the knob's
        // present canvas point.
        moveAdjustableKnob(knob.knobNumber, pointForKnob(knob.knobNumber) + by, undoManager);
        return;
    }
    auto bez = std::dynamic_pointer_cast<const BezierShape>(shape_);
    if (!bez || knob.knobNumber < 11) return;
    std::size_t e = static_cast<std::size_t>(knob.knobNumber - 11);
    long element = static_cast<long>(e);
    // Translates handle numbering to element numbering: knob 14 is element 3, its outgoing control
    // point is element 4, and moveBezierKnobs therefore gets 15. A missing control point gives -1
    // and nothing moves.
    if (knob.knobType == ZDKnob::FirstControlKnob) element = bez->firstControlPointIndex(e);
    else if (knob.knobType == ZDKnob::SecondControlKnob) element = bez->secondControlPointIndex(e);
    if (element < 0) return;
    moveBezierKnobs({static_cast<int>(element) + 11}, by, undoManager);
}

int ShapedGraphic::insertKnobAtPoint(draw::Point p, fnd::UndoManager* undoManager) {
    auto bez = std::dynamic_pointer_cast<const BezierShape>(shape_);
    if (!bez || isLocked()) return -1;
    draw::Rect nb;
    int knob = -1;
    // The click may miss the outline by up to 4; farther off, no shape comes back and the graphic
    // stays unchanged.
    auto inserted = bez->bezierShapeByInsertingKnobAtPoint(p, 4, *this, &nb, &knob);
    if (!inserted) return -1;
    setShape(inserted, nb, undoManager);
    return knob;
}

bool ShapedGraphic::deleteKnobs(const std::vector<int>& knobs, fnd::UndoManager* undoManager) {
    if (!shape_ || isLocked() || knobs.empty()) return false;
    // A stock shape shows the points it would have as a Bézier shape (the
    // point editor numbers them so): it becomes one, in the same step.
    auto bez = std::dynamic_pointer_cast<const BezierShape>(shape_);
    // This converted shape is only a working copy. If the deletion is refused, the graphic keeps
    // its stock shape.
    if (!bez) bez = std::make_shared<BezierShape>(shape_->unitPath());
    draw::Rect nb;
    auto remaining = bez->bezierShapeByDeletingKnobs(knobs, *this, &nb);
    if (!remaining) return false;
    setShape(remaining, nb, undoManager);
    return true;
}

bool ShapedGraphic::moveAdjustableKnob(int knob, draw::Point toPoint, fnd::UndoManager* undoManager) {
    auto adj = std::dynamic_pointer_cast<const ZDAdjustableShape>(shape_);
    if (!adj || !std::isfinite(toPoint.x) || !std::isfinite(toPoint.y)) return false;
    const draw::Rect& b = bounds_;
    draw::Point local = inverseTransform().transformPoint(toPoint);
    // The reverse of unitToCanvas, after the inverse transform. A box without width or height
    // would divide by zero, so that coordinate is taken as the middle, 0.5. Values outside 0 to 1
    // are passed on unclamped.
    draw::Point u{b.width() > 0 ? (local.x - b.x()) / b.width() : 0.5, b.height() > 0 ? (local.y - b.y()) / b.height() : 0.5};
    auto next = adj->shapeByMovingAdjustableKnob(knob, u);
    // A drag that leaves the shape equal answers false and registers no undo.
    if (!next || next->isEqualToShape(*shape_)) return false;
    setShape(next, bounds_, undoManager);
    return true;
}
