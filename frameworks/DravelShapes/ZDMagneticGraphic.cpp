#include "DravelShapes/ZDMagneticGraphic.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/UndoManager.h"

void ZDMagneticGraphic::setMagnetPositions(std::vector<draw::Point> positions, fnd::UndoManager* undoManager) {
    if (positions == magnets_) return;
    auto old = magnets_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) {
        static_cast<ZDMagneticGraphic&>(g).setMagnetPositions(old, undoManager);
    });
    int oldTag = magnetTag_;
    registerUndo(undoManager, [oldTag](Graphic& g) { static_cast<ZDMagneticGraphic&>(g).magnetTag_ = oldTag; });
    willChange();
    magnets_ = std::move(positions);
    magnetTag_ = -1;
    didChange(GraphicChangeConnections);
    resetConnectionsWithUndoManager(undoManager);
}

std::vector<draw::Point> ZDMagneticGraphic::cardinalMagnetsForTag(int tag) {
    const std::vector<draw::Point> sides{{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const std::vector<draw::Point> corners{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    switch (tag) {
    case 1: return sides;
    case 2: return corners;
    case 3: return {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    case 4: return {{0, -1}, {0, 1}};
    case 5: return {{-1, 0}, {1, 0}};
    default: return {};
    }
}

std::vector<draw::Point> ZDMagneticGraphic::magnetsWithTag(int tag) const {
    if (tag < 9) return cardinalMagnetsForTag(tag);
    // tag - 8 magnets at equal steps along the perimeter of the unit box.
    int n = tag - 8;
    std::vector<draw::Point> out;
    for (int i = 0; i < n; ++i) {
        double d = 8.0 * i / n;  // the perimeter of the box from -1 to 1 is 8
        d = std::fmod(d + 1.0, 8.0);  // start at the top middle
        draw::Point p;
        if (d < 2) p = {-1 + d, -1};
        else if (d < 4) p = {1, -1 + (d - 2)};
        else if (d < 6) p = {1 - (d - 4), 1};
        else p = {-1, 1 - (d - 6)};
        out.push_back(p);
    }
    return out;
}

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
        for (int t = 0; t <= 5 && tag < 0; ++t)
            if (result == cardinalMagnetsForTag(t)) tag = t;
        if (tag < 0 && result.size() > 0 && result == magnetsWithTag(static_cast<int>(result.size()) + 8))
            tag = static_cast<int>(result.size()) + 8;
    }
    setMagnetPositions(std::move(result), undoManager);
    magnetTag_ = tag;
}

draw::Point ZDMagneticGraphic::relativePositionOfLocation(draw::Point location) const {
    draw::Point local = inverseTransform().transformPoint(location);
    double hw = bounds_.width() / 2, hh = bounds_.height() / 2;
    return {hw > 0 ? (local.x - bounds_.midX()) / hw : 0, hh > 0 ? (local.y - bounds_.midY()) / hh : 0};
}

draw::Point ZDMagneticGraphic::constrainedMagnetLocation(draw::Point point) const {
    draw::BezierPath outline = solidPath();
    if (auto near = outline.closestPoint(point, 6.0)) return *near;
    draw::Point r = relativePositionOfLocation(point);
    r.x = std::clamp(r.x, -1.0, 1.0);
    r.y = std::clamp(r.y, -1.0, 1.0);
    return locationOfMagnetPosition(r);
}

int ZDMagneticGraphic::createMagnetAtViewLocation(draw::Point point, fnd::UndoManager* undoManger) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return -1;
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
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

draw::Point ZDMagneticGraphic::connectionPointForOutsidePoint(draw::Point point, const Connection* connection) const {
    int info = connection ? connection->targetInfo() : -1;
    if (info >= 0 && static_cast<std::size_t>(info) < magnets_.size())
        return locationOfMagnetPosition(magnets_[static_cast<std::size_t>(info)]);
    // Without a magnet of its own, an end snaps to the nearest magnet.
    if (int m = magnetNearestToPoint(point); m >= 0) return locationOfMagnetPosition(magnets_[static_cast<std::size_t>(m)]);
    return Graphic::connectionPointForOutsidePoint(point, connection);
}

draw::Point ZDMagneticGraphic::locationOfMagnetPosition(draw::Point r) const {
    draw::Point local{bounds_.midX() + r.x * bounds_.width() / 2, bounds_.midY() + r.y * bounds_.height() / 2};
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
        v.set("Magnets", fnd::Value(std::move(a)));
    }
    if (magnetTag_ >= 0) v.set("MagnetTag", magnetTag_);
    return v;
}

void ZDMagneticGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                       bool preserveUniqueID) {
    Graphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    magnets_.clear();
    for (const auto& m : plist["Magnets"].arrayValue()) {
        if (m.isString()) magnets_.push_back(pointFromPropertyList(m));
    }
    magnetTag_ = static_cast<int>(plist["MagnetTag"].integerValue(-1));
}
