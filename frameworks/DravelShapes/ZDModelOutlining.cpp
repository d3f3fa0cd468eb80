/*
 * Switches a canvas's active layer to one that outline mode can use. Both entry points return at
 * once when the active layer already serves; otherwise they pick or add a layer and hand it to one
 * helper, which makes the switch and records the way back.
 */
#include "DravelShapes/ZDModelOutlining.h"

#include <vector>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/UndoManager.h"

namespace {

bool takesNewTopics(const ZDLayer* layer) {
    return layer && !layer->isLayerClone() && !layer->isLocked() && layer->isVisible();
}

// Makes layer the active one, recorded so undo and redo bring each back.
void setActiveLayer(ZDModel& model, ZDLayer* layer, fnd::UndoManager* um) {
    ZDLayer* before = model.activeLayer();
    if (before == layer) return;
    model.setActiveLayer(layer);
    if (!um) return;
    std::weak_ptr<ZDModel> weakModel = model.weak_from_this();
    std::weak_ptr<ZDLayer> weakBefore = before ? before->weak_from_this() : std::weak_ptr<ZDLayer>();
    const bool hadNone = before == nullptr;
    // The step holds weak pointers, so it keeps neither canvas nor layer alive and does nothing
    // once either is gone. hadNone tells a layer that has since vanished from there having been no
    // active layer before, which is restored as null.
    um->registerUndo(&model, [weakModel, weakBefore, hadNone, um] {
        auto m = weakModel.lock();
        auto l = weakBefore.lock();
        if (m && (l || hadNone)) setActiveLayer(*m, l.get(), um);
    });
}

}  // namespace

void ensureActiveLayerIsAvailableForOutlining(ZDModel& model, fnd::UndoManager* undoManager) {
    if (takesNewTopics(model.activeLayer())) return;
    for (const auto& layer : model.layers())
        if (takesNewTopics(layer.get())) {
            setActiveLayer(model, layer.get(), undoManager);
            return;
        }
    if (auto layer = model.addLayerAtCombinedIndex(0, undoManager)) setActiveLayer(model, layer.get(), undoManager);
}

void leaveSharedActiveLayer(ZDModel& model, fnd::UndoManager* undoManager) {
    ZDLayer* active = model.activeLayer();
    if (!active || !active->isLayerClone()) return;
    std::vector<std::shared_ptr<ZDLayer>> own = model.layers();
    setActiveLayer(model, own.empty() ? nullptr : own.front().get(), undoManager);
}
