// The canvas's queries by place: they ask the spatial index for candidates
// and test only those, in the order of the layers' lists.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextLayoutsShared.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSpatialIndex.h"

ZDSpatialIndex& ZDModel::spatialIndex() const {
    // Built at the first query, so a canvas that is never asked by place has no index to keep
    // current.
    if (!spatialIndex_) spatialIndex_ = std::make_unique<ZDSpatialIndex>(*this);
    return *spatialIndex_;
}

void ZDModel::addIndexWaitingGraphics() {
    // The copies waiting take their originals' layouts first: the index
    // places them from their originals then.
    textlayouts::shareWaiting(*this);
    indexHasWaitingGraphics_ = false;
    if (spatialIndex_) spatialIndex_->addWaitingGraphics();
}

void ZDModel::invalidateSpatialIndex() {
    if (spatialIndex_) spatialIndex_->invalidate();
    std::lock_guard<std::mutex> hold(keptExtent_.lock);
    keptExtent_.valid = false;
}

std::shared_ptr<Graphic> ZDModel::graphicAtPoint(draw::Point point, double padding, bool clickThrough, bool includeLocked,
                                                 bool includeMasters) const {
    textlayouts::shareWaiting(*this);
    auto wanted = [&](const ZDLayer& l) {
        return l.isVisible() && (includeLocked || !l.isLocked()) && (includeMasters || !l.isLayerClone());
    };
    for (const auto& layer : ZDSpatialIndex::candidatesInRect(*this, ZDSpatialIndex::rectAroundPoint(point, padding), wanted))
        for (Graphic* g : layer.graphics)
            if (g->isHitByPoint(point, padding, clickThrough)) return g->shared_from_this();
    return nullptr;
}

std::vector<std::shared_ptr<Graphic>> ZDModel::visibleGraphicsInRect(const draw::Rect& rect, bool includeMasters) const {
    textlayouts::shareWaiting(*this);
    std::vector<std::shared_ptr<Graphic>> out;
    auto wanted = [&](const ZDLayer& l) { return l.isVisible() && (includeMasters || !l.isLayerClone()); };
    for (const auto& layer : ZDSpatialIndex::candidatesInRect(*this, rect, wanted))
        for (Graphic* g : layer.graphics)
            if (draw::intersectsRect(g->drawingBounds(), rect)) out.push_back(g->shared_from_this());
    return out;
}
