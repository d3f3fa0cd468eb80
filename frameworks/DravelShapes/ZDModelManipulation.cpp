/*
 * Edits many graphics as one undo step, and writes or puts back the geometry of a whole canvas. A
 * drag first gathers the graphics it will affect with withDependents, has their geometry saved,
 * moves them without undo, and at its end has each graphic record its own way back. Snapshots work
 * apart from this: they match graphics by identifier, and applying one registers the snapshot
 * taken just before as its undo.
 */
#include "DravelShapes/ZDModelManipulation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/UndoManager.h"

void performMultiGraphicManipulationOnBaseGraphics(const std::vector<Graphic*>& graphics,
                                                   const std::function<void(Graphic&, fnd::UndoManager*)>& block,
                                                   fnd::UndoManager* undoManager) {
    // An empty block leaves before the group opens, so no empty undo step results.
    if (!block) return;
    if (undoManager) undoManager->beginUndoGrouping();
    for (Graphic* g : graphics)
        if (g) block(*g, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
}

namespace {
// The graphics and every graphic attached to them (lines, labels), each once.
std::vector<std::shared_ptr<Graphic>> withDependents(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<std::shared_ptr<Graphic>> out;
    out.reserve(graphics.size());
    // Hashed, reserved: a drag of thousands of graphics gathers them at its press.
    std::unordered_set<const Graphic*> seen;
    seen.reserve(2 * graphics.size());
    auto add = [&](Graphic* g) {
        // insert reports false for a graphic met before, which also ends the walk when graphics
        // are attached to each other in a circle.
        if (!g || !seen.insert(g).second) return;
        // A graphic that no shared_ptr owns cannot be locked and is left out of the result.
        if (auto s = g->weak_from_this().lock()) out.push_back(std::move(s));
    };
    for (const auto& g : graphics) add(g.get());
    std::vector<Graphic*> flat;
    // out grows while it is walked, so attachments of attachments come along: from A with line L,
    // and label T on L, it becomes A, L, T. Indexing stays valid when push_back moves the storage;
    // an iterator would not.
    for (std::size_t i = 0; i < out.size(); ++i) {
        flat.clear();
        out[i]->addFlattenedGraphics(flat);
        flat.push_back(out[i].get());
        for (Graphic* f : flat)
            for (Graphic* d : f->connectedGraphics()) add(d);
    }
    return out;
}
}  // namespace

void UndoableModelManipulationController::beginChangeType(int, const std::vector<std::shared_ptr<Graphic>>& on) {
    for (const auto& g : on)
        if (g) g->saveGeometricBoundsStateForImpendingManipulation();
}

void UndoableModelManipulationController::endChangeWithAppropriateUndoManager(const std::vector<std::shared_ptr<Graphic>>& on) {
    std::vector<fnd::UndoManager*> opened;
    for (const auto& g : on) {
        if (!g) continue;
        fnd::UndoManager* um = g->undoManager();
        // The group opens at the first graphic of its manager and closes after the last graphic of
        // the whole list, so graphics of several managers may come mixed.
        if (um && std::find(opened.begin(), opened.end(), um) == opened.end()) {
            um->beginUndoGrouping();
            opened.push_back(um);
        }
        g->finishGeometricManipulationWithUndoManager(um);
    }
    for (fnd::UndoManager* um : opened) um->endUndoGrouping();
}

std::vector<std::shared_ptr<Graphic>> prepareToEfficientlyMoveBaseGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    return withDependents(graphics);
}

void finishEfficientMoveOfModifiableGraphics(const std::vector<std::shared_ptr<Graphic>>& prepared, fnd::UndoManager* undoManager) {
    for (const auto& g : prepared)
        if (g) g->resetConnectionsWithUndoManager(undoManager);
}

// ---- snapshots -----------------------------------------------------------------------------

fnd::Value snapshotForUndoIncludeLayoutInfo(ZDModel& model, bool includeLayoutInfo) {
    fnd::Value v{fnd::Dictionary{}};
    fnd::Array graphics;
    for (Graphic* g : model.allGraphics()) {
        fnd::Value e{fnd::Dictionary{}};
        e.set("ID", g->getUID());
        // A line is described by its points, another graphic by bounds and rotation. A group gets
        // its ID alone, so applying the snapshot changes nothing on the group itself.
        if (g->isLineGraphic()) {
            fnd::Array pts;
            for (auto p : static_cast<LineGraphic*>(g)->points()) pts.push_back(pointPropertyList(p));
            e.set("Points", fnd::Value(std::move(pts)));
        } else if (!g->isGroup()) {
            e.set("Bounds", rectPropertyList(g->geometricBounds()));
            if (g->rotation() != 0) e.set("Rotation", g->rotation());
        }
        graphics.push_back(std::move(e));
    }
    v.set("Graphics", fnd::Value(std::move(graphics)));
    if (includeLayoutInfo) v.set("LayoutInfo", model.layoutInfo().propertyListRepresentation());
    return v;
}

void applySnapshotPropertyList(ZDModel& model, const fnd::Value& plist, fnd::UndoManager* undoManager) {
    if (!plist.isDictionary()) return;
    // Taken before the first change, and with layout settings just when plist has them, so undo
    // covers the same things.
    fnd::Value before = snapshotForUndoIncludeLayoutInfo(model, plist.contains("LayoutInfo"));
    std::map<long, Graphic*> byID;
    for (Graphic* g : model.allGraphics()) byID[g->getUID()] = g;
    for (const auto& e : plist["Graphics"].arrayValue()) {
        auto it = byID.find(e["ID"].integerValue(0));
        // A graphic that left the canvas since the snapshot is skipped.
        if (it == byID.end()) continue;
        Graphic* g = it->second;
        if (g->isLineGraphic() && e.contains("Points")) {
            std::vector<draw::Point> pts;
            for (const auto& p : e["Points"].arrayValue()) pts.push_back(pointFromPropertyList(p));
            if (pts.size() >= 2) static_cast<LineGraphic*>(g)->setPoints(std::move(pts), nullptr);
        } else if (e.contains("Bounds")) {
            g->setBounds(rectFromPropertyList(e["Bounds"], g->geometricBounds()), nullptr);
            // A rotation of 0 is not written, so a missing entry has to set 0 here.
            g->setRotation(e["Rotation"].realValue(0), nullptr);
        }
    }
    if (plist.contains("LayoutInfo")) model.setLayoutInfo(LayoutInfo::fromPropertyList(plist["LayoutInfo"]), nullptr);
    if (undoManager) {
        ZDModel* m = &model;
        // Running this registers the opposite snapshot in turn, which gives redo.
        undoManager->registerUndo(m, [m, before, undoManager] { applySnapshotPropertyList(*m, before, undoManager); });
    }
}
