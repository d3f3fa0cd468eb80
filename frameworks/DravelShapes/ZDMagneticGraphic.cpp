/*
 * Stores magnets as fractions of the graphic's box and converts them to canvas points and back.
 * Edits run through setMagnetPositions, which records undo, brackets the change with willChange
 * and didChange, and resets the connections last. A tag names a standard pattern beside the list;
 * a change of positions clears it, so setNewMagnets sets it afterwards. Line ends ask
 * connectionPointForOutsidePoint, which tries the connection's own magnet, then the nearest one,
 * then the base class. The graphic and its magnets round-trip through a property list, and a free
 * function measures magnets that lie beyond the box.
 */
#include "DravelShapes/ZDMagneticGraphic.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/GraphicNoticeArea.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/UndoManager.h"

// The returned step first registers its own opposite, holding the tag found at that moment, so
// undo and redo can alternate without end. The cast requires that it runs on a magnetic graphic.
std::function<void(Graphic&)> ZDMagneticGraphic::restoreTag(int tag, fnd::UndoManager* undoManager) {
    return [tag, undoManager](Graphic& g) {
        auto& m = static_cast<ZDMagneticGraphic&>(g);
        m.registerUndo(undoManager, restoreTag(m.magnetTag_, undoManager));
        m.magnetTag_ = tag;
    };
}

void ZDMagneticGraphic::setMagnetPositions(std::vector<draw::Point> positions, fnd::UndoManager* undoManager) {
    if (positions == magnets_) return;
    // Registered first, so undoing puts the tag back after the positions
    // (which clear it); it registers its own inverse for redo. Without an
    // undo manager nothing is recorded, and the old positions are not copied.
    if (undoManager) {
        auto old = magnets_;
        registerUndo(undoManager, restoreTag(magnetTag_, undoManager));
        registerUndo(undoManager, [old, undoManager](Graphic& g) {
            static_cast<ZDMagneticGraphic&>(g).setMagnetPositions(old, undoManager);
        });
    }
    // The connections are reset only after the new list is in place, since
    // connectionPointForOutsidePoint reads magnets_.
    willChange();
    magnets_ = std::move(positions);
    magnetTag_ = -1;
    didChange(GraphicChangeConnections);
    resetConnectionsWithUndoManager(undoManager);
}

// Order matters: setNewMagnets and the loader recognise a pattern by comparing whole lists element
// by element, so the same points in another order do not match. A tag outside 1 to 5 gives an
// empty list.
std::vector<draw::Point> ZDMagneticGraphic::cardinalMagnetsForTag(int tag) {
    const double h = 0.5;
    const std::vector<draw::Point> sides{{0, -h}, {h, 0}, {0, h}, {-h, 0}};
    const std::vector<draw::Point> corners{{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    switch (tag) {
    case 1: return {{0, -h}, {0, h}};  // north and south
    case 2: return {{-h, 0}, {h, 0}};  // east and west
    case 3: return sides;
    case 4: return corners;
    case 5: return {{0, -h}, {h, -h}, {h, 0}, {h, h}, {0, h}, {-h, h}, {-h, 0}, {-h, -h}};
    default: return {};
    }
}

std::vector<draw::Point> ZDMagneticGraphic::magnetsWithTag(int tag) const {
    if (tag < 9) return cardinalMagnetsForTag(tag);
    // tag - 8 magnets at equal steps along the perimeter of the unit box.
    int n = tag - 8;
    std::vector<draw::Point> out;
    for (int i = 0; i < n; ++i) {
        // With n = 3 the distances after the shift are 0.5, 1.83 and 3.17, giving (0, -0.5), (0.5,
        // 0.33) and (-0.5, 0.33).
        double d = 4.0 * i / n;  // the perimeter of the box from -0.5 to 0.5 is 4
        d = std::fmod(d + 0.5, 4.0);  // start at the top middle
        draw::Point p;
        if (d < 1) p = {-0.5 + d, -0.5};
        else if (d < 2) p = {0.5, -0.5 + (d - 1)};
        else if (d < 3) p = {0.5 - (d - 2), 0.5};
        else p = {-0.5, 0.5 - (d - 3)};
        out.push_back(p);
    }
    return out;
}

// When both flags are set, add wins. Adding keeps the present order and skips exact duplicates, so
// existing magnet indices stay the same; removing closes the gaps, so later indices shift down.
void ZDMagneticGraphic::setNewMagnets(std::vector<draw::Point> magnets, bool add, bool remove, fnd::UndoManager* undoManager) {
    std::vector<draw::Point> result;
    if (add) {
        result = magnets_;
        for (auto m : magnets)
            if (std::find(result.begin(), result.end(), m) == result.end()) result.push_back(m);
    } else if (remove) {
        for (auto m : magnets_)
            if (std::find(magnets.begin(), magnets.end(), m) == magnets.end()) result.push_back(m);
    } else {
        result = magnets;
    }
    int tag = -1;
    if (!add && !remove) {
        // Cardinal patterns are tried before even spreads because the two overlap: four evenly
        // spread magnets equal pattern 3 and get that tag, not 12. An empty replacement matches
        // tag 0.
        for (int t = 0; t <= 5 && tag < 0; ++t)
            if (result == cardinalMagnetsForTag(t)) tag = t;
        if (tag < 0 && result.size() > 0 && result == magnetsWithTag(static_cast<int>(result.size()) + 8))
            tag = static_cast<int>(result.size()) + 8;
    }
    setMagnetPositions(std::move(result), undoManager);
    // Set after the positions, because setMagnetPositions resets the tag to -1.
    magnetTag_ = tag;
}

draw::Point ZDMagneticGraphic::relativePositionOfLocation(draw::Point location) const {
    draw::Point local = inverseTransform().transformPoint(location);
    double w = bounds_.width(), h = bounds_.height();
    // Inverse of locationOfMagnetPosition for a box with extent. In a box 100 wide, a point 25
    // right of the middle gives 0.25; a side of no length gives 0 instead of a division by zero.
    return {w > 0 ? (local.x - bounds_.midX()) / w : 0, h > 0 ? (local.y - bounds_.midY()) / h : 0};
}

draw::Point ZDMagneticGraphic::constrainedMagnetLocation(draw::Point point) const {
    draw::BezierPath outline = solidPath();
    if (auto near = outline.closestPoint(point, 6.0)) return *near;
    draw::Point r = relativePositionOfLocation(point);
    r.x = std::clamp(r.x, -0.5, 0.5);
    r.y = std::clamp(r.y, -0.5, 0.5);
    return locationOfMagnetPosition(r);
}

int ZDMagneticGraphic::createMagnetAtViewLocation(draw::Point point, fnd::UndoManager* undoManger) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return -1;
    // The appended list is always longer than the present one, so setMagnetPositions never returns
    // early and the new magnet is the last.
    draw::Point r = relativePositionOfLocation(constrainedMagnetLocation(point));
    auto list = magnets_;
    list.push_back(r);
    setMagnetPositions(std::move(list), undoManger);
    return static_cast<int>(magnets_.size()) - 1;
}

int ZDMagneticGraphic::magnetNearestToPoint(draw::Point point) const {
    int best = -1;
    double bestDistance = 0;
    auto locations = magnetLocations();
    for (std::size_t i = 0; i < locations.size(); ++i) {
        double d = draw::distance(locations[i], point);
        // The comparison is strict, so of two equally near magnets the one with the lower index
        // wins.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

draw::Point ZDMagneticGraphic::connectionPointForOutsidePoint(draw::Point point, const Connection* connection) const {
    // No connection counts as index -1. A negative index, or one past the end of the list, falls
    // through to the nearest magnet instead of being read.
    int info = connection ? connection->magnetIndex() : -1;
    if (info >= 0 && static_cast<std::size_t>(info) < magnets_.size())
        return locationOfMagnetPosition(magnets_[static_cast<std::size_t>(info)]);
    // Without a magnet of its own, an end snaps to the nearest magnet.
    if (int m = magnetNearestToPoint(point); m >= 0) return locationOfMagnetPosition(magnets_[static_cast<std::size_t>(m)]);
    return Graphic::connectionPointForOutsidePoint(point, connection);
}

draw::Point ZDMagneticGraphic::locationOfMagnetPosition(draw::Point r) const {
    draw::Point local{bounds_.midX() + r.x * bounds_.width(), bounds_.midY() + r.y * bounds_.height()};
    return transform().transformPoint(local);
}

std::vector<draw::Point> ZDMagneticGraphic::magnetLocations() const {
    std::vector<draw::Point> out;
    for (auto m : magnets_) out.push_back(locationOfMagnetPosition(m));
    return out;
}

fnd::Value ZDMagneticGraphic::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Graphic::propertyListRepresentation(context);
    if (!magnets_.empty()) {
        fnd::Array a;
        for (auto m : magnets_) a.push_back(pointPropertyList(m));
        v.set("MagnetPoints", fnd::Value(std::move(a)));
    }
    // A tag of -1 is left out; the loader takes a missing tag as -1.
    if (magnetTag_ >= 0) v.set("MagnetTag", magnetTag_);
    return v;
}

void ZDMagneticGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                       bool preserveUniqueID) {
    Graphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    magnets_.clear();
    // MagnetPoints: -0.5..0.5 of the size; older lists hold Magnets, -1..1.
    const fnd::Value* points = plist.find("MagnetPoints");
    const bool older = !points;
    // Old coordinates are halved, so an old corner (1, -1) becomes (0.5, -0.5). Entries that are
    // not strings or not finite are skipped, which moves later magnets to lower indices.
    for (const auto& m : (older ? plist["Magnets"] : *points).arrayValue()) {
        if (!m.isString()) continue;
        draw::Point p = pointFromPropertyList(m);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        magnets_.push_back(older ? draw::Point{p.x / 2, p.y / 2} : p);
    }
    magnetTag_ = static_cast<int>(plist["MagnetTag"].integerValue(-1));
    // Files of earlier versions numbered the patterns otherwise: a pattern's
    // tag is found again from the magnets themselves.
    if (magnetTag_ >= 0 && magnetTag_ <= 5) {
        magnetTag_ = -1;
        for (int t = 0; t <= 5 && magnetTag_ < 0; ++t)
            if (magnets_ == cardinalMagnetsForTag(t)) magnetTag_ = t;
    }
}

// Empty when no magnet lies beyond the box. Groups are searched through their members. A magnet at
// 0.6 on a box 100 wide lies 10 points past the edge and contributes a unit square centred on it.
std::optional<draw::Rect> magnetsOffTheBox(const Graphic& graphic) {
    std::optional<draw::Rect> out;
    auto add = [&out](const draw::Rect& r) { out = out ? draw::unionRect(*out, r) : r; };
    if (graphic.isGroup()) {
        const auto& group = static_cast<const Group&>(graphic);
        if (group.onlyConnectToTheGroup()) return out;  // its members' magnets are not shown
        for (const auto& member : group.graphics())
            if (member && (member->isMagneticGraphic() || member->isGroup()))
                if (auto r = magnetsOffTheBox(*member)) add(*r);
        return out;
    }
    if (!graphic.isMagneticGraphic()) return out;
    const auto& magnetic = static_cast<const ZDMagneticGraphic&>(graphic);
    for (const draw::Point m : magnetic.magnetPositions()) {
        // -0.5 to 0.5 across the box lies on or inside it.
        if (std::fabs(m.x) <= 0.5 && std::fabs(m.y) <= 0.5) continue;
        const draw::Point at = magnetic.locationOfMagnetPosition(m);
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
        // A point's box: a magnet is drawn round it (a few screen points,
        // which the views' margins take).
        add({at.x - 0.5, at.y - 0.5, 1, 1});
    }
    return out;
}
