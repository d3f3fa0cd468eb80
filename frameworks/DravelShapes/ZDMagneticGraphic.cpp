#include "DravelShapes/ZDMagneticGraphic.h"

#include "DravelShapes/ModelNotifications.h"
#include "foundation/UndoManager.h"

void ZDMagneticGraphic::setMagnetPositions(std::vector<draw::Point> positions, fnd::UndoManager* undoManager) {
    if (positions == magnets_) return;
    auto old = magnets_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) {
        static_cast<ZDMagneticGraphic&>(g).setMagnetPositions(old, undoManager);
    });
    willChange();
    magnets_ = std::move(positions);
    didChange(GraphicChangeConnections);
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
    return v;
}

void ZDMagneticGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                       bool preserveUniqueID) {
    Graphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    magnets_.clear();
    for (const auto& m : plist["Magnets"].arrayValue()) {
        if (m.isString()) magnets_.push_back(pointFromPropertyList(m));
    }
}
