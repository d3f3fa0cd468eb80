#include "DravelShapes/ZDModelOutlining.h"

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

namespace {

bool takesNewTopics(const ZDLayer* layer) {
    return layer && !layer->isLayerClone() && !layer->isLocked() && layer->isVisible();
}

}  // namespace

void ensureActiveLayerIsAvailableForOutlining(ZDModel& model, fnd::UndoManager* undoManager) {
    if (takesNewTopics(model.activeLayer())) return;
    for (const auto& layer : model.layers())
        if (takesNewTopics(layer.get())) {
            model.setActiveLayer(layer.get());
            return;
        }
    if (auto layer = model.addLayerAtCombinedIndex(0, undoManager)) model.setActiveLayer(layer.get());
}
