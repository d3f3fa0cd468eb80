/*
 * Combines shapes with Boolean path operations, takes combined shapes apart or recomputes them,
 * and turns outlines and lines into shapes. Combining reuses the back-most operand as the result
 * and stores property lists of all the operands on it, front first; uncombining and recombining
 * both read that stored list and depend on its order. Geometry is computed and checked for area
 * before an undo group is opened, so a refused operation leaves the canvas as it was. Custom
 * outlines are scaled to a unit square and registered in the shape library under a free name,
 * unless an equal outline is already there.
 */
#include "DravelShapes/ZDShapeCombining.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "draw/PathBoolean.h"
#include "foundation/UndoManager.h"

namespace {

// The back-most operand's outline combined with the others'; subtraction
// takes the union of the others from it.
draw::BezierPath combinedOutline(draw::BezierPath result, const std::vector<draw::BezierPath>& others, ZDCombineType type) {
    // Order matters only here: the first path is what remains after the cut. Merging the others
    // first means a single difference is taken.
    if (type == ZDCombineType::Subtraction) {
        if (others.empty()) return result;
        draw::BezierPath cut = others.front();
        for (std::size_t i = 1; i < others.size(); ++i) cut = draw::pathUnion(cut, others[i]);
        return draw::pathDifference(result, cut);
    }
    for (const draw::BezierPath& p : others)
        result = type == ZDCombineType::Union ? draw::pathUnion(result, p) : draw::pathIntersection(result, p);
    return result;
}

// Rejects empty and sliver results, such as the intersection of shapes that merely touch. A NaN
// area fails the comparison too.
bool hasArea(const draw::BezierPath& p) { return !p.isEmpty() && draw::pathArea(p) > 1e-6; }

}  // namespace

std::shared_ptr<ShapedGraphic> combineShapes(const std::vector<std::shared_ptr<Graphic>>& shapes, ZDCombineType type,
                                             fnd::UndoManager* undoManager) {
    // The operands: unlocked top-level shapes of the first one's canvas.
    std::vector<std::shared_ptr<ShapedGraphic>> operands;
    ZDModel* model = nullptr;
    for (const auto& g : shapes) {
        auto shape = std::dynamic_pointer_cast<ShapedGraphic>(g);
        // Graphics that do not qualify are skipped rather than failing the call; only the number
        // left over decides.
        if (!shape || shape->isLocked() || shape->group() || !shape->layer() || !shape->model()) continue;
        if (!model) model = shape->model();
        if (shape->model() != model) continue;
        operands.push_back(shape);
    }
    if (operands.size() < 2) return nullptr;
    // The back-most operand (the largest index in the canvas's front-first list).
    const auto& list = model->graphics();
    std::size_t backIndex = 0;
    long best = -1;
    for (std::size_t i = 0; i < operands.size(); ++i)
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].get() == operands[i].get()) {
                // For operands at canvas indices 5, 2 and 9, best ends at 9 and backIndex at 2,
                // the position within operands.
                if (long(k) > best) best = long(k), backIndex = i;
                break;
            }
    auto back = operands[backIndex];

    std::vector<draw::BezierPath> others;
    for (std::size_t i = 0; i < operands.size(); ++i)
        if (i != backIndex) others.push_back(operands[i]->solidPath());
    draw::BezierPath result = combinedOutline(back->solidPath(), others, type);
    if (!hasArea(result)) return nullptr;

    if (undoManager) undoManager->beginUndoGrouping();
    // The operands as they were, for uncombining (front first).
    std::vector<std::shared_ptr<ShapedGraphic>> stacked = operands;
    // A graphic not in the list gets list.size() and so sorts behind all the others.
    auto indexOf = [&](const Graphic* g) {
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].get() == g) return k;
        return list.size();
    };
    std::stable_sort(stacked.begin(), stacked.end(),
                     [&](const auto& a, const auto& b) { return indexOf(a.get()) < indexOf(b.get()); });
    fnd::Array components;
    // Recorded before anything below alters back, which is itself an operand: its original
    // outline, rotation and flips must be what gets stored.
    for (const auto& g : stacked) components.push_back(g->propertyListRepresentation(nullptr));
    // Lines on the other operands move to the result.
    for (const auto& g : operands) {
        if (g == back) continue;
        // Done before the operands are removed, since removal makes attached lines let go. Head
        // and tail are tested separately because one line may have both ends on the same operand.
        for (Graphic* l : g->connectedLinelikeGraphics()) {
            auto* line = dynamic_cast<LineGraphic*>(l);
            if (!line) continue;
            if (line->headGraphic() == g.get()) line->setHead(back.get(), undoManager);
            if (line->tailGraphic() == g.get()) line->setTail(back.get(), undoManager);
        }
    }
    // The outline is in drawn canvas space: the result is neither turned nor flipped.
    if (back->rotation() != 0) back->setRotation(0, undoManager);
    if (back->flippedHorizontally()) back->setFlippedHorizontally(false, undoManager);
    if (back->flippedVertically()) back->setFlippedVertically(false, undoManager);
    back->convertToBezierShapeWithUndoManager(undoManager);
    back->setBezierPath(result, undoManager);
    back->setCombinedShapes(std::move(components), int(type), undoManager);
    std::vector<Graphic*> gone;
    for (std::size_t i = 0; i < operands.size(); ++i)
        if (i != backIndex) gone.push_back(operands[i].get());
    // Only the other operands leave. back stays in its place in the stack, so pointers to it
    // remain good.
    model->removeGraphics(gone, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
    return back;
}

std::vector<std::shared_ptr<Graphic>> uncombineShape(ShapedGraphic& shape, fnd::UndoManager* undoManager) {
    ZDLayer* layer = shape.layer();
    ZDModel* model = shape.model();
    if (!layer || !model || shape.group() || shape.combinedShapes().empty()) return {};
    std::vector<std::shared_ptr<Graphic>> components;
    for (const fnd::Value& plist : shape.combinedShapes())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(plist, nullptr, false)) components.push_back(g);
    if (components.empty()) return {};
    // An index below zero is raised to 0, which also keeps the cast to size_t from wrapping to a
    // huge value.
    const long at = std::max(layer->indexOfGraphic(&shape), 0L);
    if (undoManager) undoManager->beginUndoGrouping();
    // Adding i keeps the stored front-first order: with at = 4 and three components they land at
    // 4, 5 and 6, and the combined shape is pushed to 7 before it is removed.
    for (std::size_t i = 0; i < components.size(); ++i)
        layer->insertGraphic(components[i], std::size_t(at) + i, undoManager);
    // The lines attached to the combined shape let go of it (undo attaches them again).
    model->removeGraphics({&shape}, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
    return components;
}

bool recombineShape(ShapedGraphic& shape, fnd::UndoManager* undoManager) {
    const int t = shape.combinedShapesType();
    // The type is kept as a plain int, so its range is checked before the cast to ZDCombineType
    // below.
    if (shape.isLocked() || shape.combinedShapes().empty() || t < 1 || t > 3) return false;
    // The kept operands, front first: the last is the back-most.
    std::vector<draw::BezierPath> paths;
    for (const fnd::Value& plist : shape.combinedShapes())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(plist, nullptr, false))
            if (g->isShapedGraphic()) paths.push_back(static_cast<ShapedGraphic&>(*g).solidPath());
    // Entries that cannot be read back or are not shaped graphics were skipped, so the stored list
    // may yield fewer paths than it has entries.
    if (paths.size() < 2) return false;
    // Copied out before pop_back destroys the element; what remains in paths is the list of other
    // operands.
    draw::BezierPath back = paths.back();
    paths.pop_back();
    draw::BezierPath result = combinedOutline(back, paths, static_cast<ZDCombineType>(t));
    if (!hasArea(result)) return false;
    if (undoManager) undoManager->beginUndoGrouping();
    // The outline is in drawn canvas space, as when the shape was combined.
    if (shape.rotation() != 0) shape.setRotation(0, undoManager);
    if (shape.flippedHorizontally()) shape.setFlippedHorizontally(false, undoManager);
    if (shape.flippedVertically()) shape.setFlippedVertically(false, undoManager);
    shape.convertToBezierShapeWithUndoManager(undoManager);
    shape.setBezierPath(result, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
    return true;
}

std::string customShapeNameForOutline(const draw::BezierPath& unitPath) {
    if (!hasArea(unitPath)) return {};
    // A library shape of the same outline serves again.
    const fnd::Value wanted = pathPropertyList(unitPath);
    for (const std::string& name : Shape::allShapeNames())
        if (auto known = std::dynamic_pointer_cast<const LoadableShape>(Shape::shapeWithShapeName(name)))
            if (pathPropertyList(known->unitPath()) == wanted) return name;
    std::string name;
    // Takes the lowest free number: with "Custom Shape 1" and "Custom Shape 2" registered, the new
    // one is "Custom Shape 3".
    for (int n = 1; n < 1000000; ++n) {
        name = "Custom Shape " + std::to_string(n);
        if (!Shape::shapeWithShapeName(name)) break;
    }
    Shape::registerShape(std::make_shared<LoadableShape>(name, unitPath, -1.0, std::string()));
    return name;
}

std::string customShapeNameForPaths(const draw::BezierPath& fillPath, const draw::BezierPath& strokePath,
                                    const draw::Rect& bounds) {
    // A flat outline, such as a vertical line, has zero width; dividing by 1 instead avoids an
    // infinite scale.
    const double w = bounds.width() > 0 ? bounds.width() : 1, h = bounds.height() > 0 ? bounds.height() : 1;
    draw::AffineTransform toUnit = draw::AffineTransform::scaling(1 / w, 1 / h);
    // The offset applies to a point before the scale: with x = 10 and width 20, a point at 30 maps
    // to (30 - 10) / 20 = 1.
    toUnit.translate(-bounds.x(), -bounds.y());
    // The stroke path stands in when the fill encloses nothing. If it has no area either,
    // customShapeNameForOutline returns an empty name.
    draw::BezierPath unit = (hasArea(fillPath) ? fillPath : strokePath).transformed(toUnit);
    // Mapping canvas points into the unit square leaves rounding noise in
    // the last digits; without it equal outlines of boxes of other sizes
    // find the same library shape.
    for (std::size_t i = 0; i < unit.elementCount(); ++i) {
        std::array<draw::Point, 3> points = unit.elementAt(i).points;
        for (draw::Point& p : points) {
            // Rounds to nine decimals, so 0.30000000000000004 and 0.3 become the same value and
            // pass the exact comparison of outlines.
            p.x = std::round(p.x * 1e9) / 1e9;
            p.y = std::round(p.y * 1e9) / 1e9;
        }
        unit.setPointsOfElement(i, points);
    }
    return customShapeNameForOutline(unit);
}

std::shared_ptr<ShapedGraphic> convertLineToShape(LineGraphic& line, fnd::UndoManager* undoManager) {
    ZDLayer* layer = line.layer();
    ZDModel* model = line.model();
    auto stroke = line.strokeStyle();
    if (!layer || !model || line.group() || line.isLocked() || !stroke) return nullptr;
    draw::BezierPath outline = line.pathOfType(2, stroke->drawnLineWidth(), nullptr, 1.0, 0, false).strokeOutline();
    // One clean outline of the stroke's area (a stroke may cross itself).
    outline = draw::pathUnion(outline, draw::BezierPath());
    if (outline.isEmpty() || !(draw::pathArea(outline) > 1e-6)) return nullptr;
    // The rectangle is only a starting point whose path is replaced at once. These edits pass no
    // undo manager because the shape is not on a layer yet; undoing the insertion below covers
    // them all.
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", outline.bounds());
    shape->convertToBezierShapeWithUndoManager(nullptr);
    shape->setBezierPath(outline, nullptr);
    // The line's stroke colour becomes the fill, and the new shape's own stroke is turned off,
    // since it would widen the outline beyond the line's drawn width.
    shape->setFillStyle(FillStyleElement::fillWithColor(stroke->color()), nullptr);
    shape->setStrokeStyleDraws(false, nullptr);
    const long at = std::max(layer->indexOfGraphic(&line), 0L);
    if (undoManager) undoManager->beginUndoGrouping();
    // The shape takes the line's index and pushes the line one place back, so once the line is
    // removed the stacking is unchanged.
    layer->insertGraphic(shape, std::size_t(at), undoManager);
    model->removeGraphics({&line}, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
    return shape;
}
