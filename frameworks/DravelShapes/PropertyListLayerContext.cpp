// The contexts' steps for whole layers with their graphics (the layers list
// copied and moved between canvases).

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

constexpr const char* SheetsKey = "Sheets";
constexpr const char* LayerKey = "Layer";
constexpr const char* VersionKey = "Version";

}  // namespace

void PropertyListExportContext::beginLayerExport(ZDLayer* layer) {
    // A layer outside any canvas is skipped, since finishLayerExport groups and ranks layers by
    // their model.
    if (!layer || !layer->model()) return;
    auto& list = layer->isLayerClone() ? exportedShared_ : exportedLayers_;
    // Recording a layer twice has no effect. The lists hold plain pointers, so the layers must
    // stay alive until finishLayerExport has run.
    if (std::find(list.begin(), list.end(), layer) == list.end()) list.push_back(layer);
}

void PropertyListExportContext::finishLayerExport(fnd::Value& envelope) {
    // An existing dictionary keeps its other entries; anything else is replaced by an empty one.
    if (!envelope.isDictionary()) envelope = fnd::Value(fnd::Dictionary{});
    std::vector<ZDModel*> canvases;
    for (ZDLayer* l : exportedLayers_)
        if (std::find(canvases.begin(), canvases.end(), l->model()) == canvases.end()) canvases.push_back(l->model());
    fnd::Array sheets;
    for (ZDModel* canvas : canvases) {
        fnd::Array layerList, graphicsList;
        // Counts only the recorded layers of this canvas, not their places in it. If the first and
        // third of three layers are recorded, their graphics get 0 and 1, matching the positions
        // in layerList.
        long k = 0;
        for (ZDLayer* l : exportedLayers_) {
            if (l->model() != canvas) continue;
            layerList.push_back(l->propertyListRepresentation());
            for (const auto& g : l->graphics()) {
                fnd::Value entry = g->propertyListRepresentation(this);
                // Set after the graphic has written itself, so this index replaces a "Layer" entry
                // it may have put there.
                entry.set(LayerKey, static_cast<long long>(k));
                graphicsList.push_back(std::move(entry));
            }
            ++k;
        }
        fnd::Value sheet = fnd::Value(fnd::Dictionary{});
        sheet.set(LayersKey, fnd::Value(std::move(layerList)));
        sheet.set(ZDModel::GraphicsListKey, fnd::Value(std::move(graphicsList)));
        sheets.push_back(std::move(sheet));
    }
    envelope.set(VersionKey, PropertyListImportContext::CurrentPropertyListVersion);
    envelope.set(SheetsKey, fnd::Value(std::move(sheets)));

    // Shared layers: each master once, before the images so its images are listed too.
    fnd::Array masters;
    std::vector<const ZDModel*> written;
    for (ZDLayer* l : exportedShared_) {
        const auto& master = static_cast<ZDLayerClone*>(l)->masterModel();
        // Two shared layers showing the same master lead to one entry in the masters list; a
        // shared layer without a master adds none.
        if (!master || std::find(written.begin(), written.end(), master.get()) != written.end()) continue;
        written.push_back(master.get());
        fnd::Value m = master->propertyListRepresentation(this);
        m.set(ZDModel::UniqueIDKey, static_cast<long long>(master->uniqueID()));
        masters.push_back(std::move(m));
    }
    if (!masters.empty()) {
        // From here on both kinds are needed in one list, own layers first; sorting then brings
        // them into canvas order.
        std::vector<ZDLayer*> all = exportedLayers_;
        all.insert(all.end(), exportedShared_.begin(), exportedShared_.end());
        std::vector<ZDModel*> order;
        for (ZDLayer* l : all)
            if (std::find(order.begin(), order.end(), l->model()) == order.end()) order.push_back(l->model());
        // Ranks by canvas first, then by the layer's index in it. On one canvas, an own layer at
        // index 2 and a shared one at index 0 get (0, 2) and (0, 0), so the shared one is named
        // first.
        auto rank = [&](ZDLayer* l) {
            const auto c = std::find(order.begin(), order.end(), l->model()) - order.begin();
            return std::make_pair(c, l->model()->indexOfLayer(l));
        };
        std::stable_sort(all.begin(), all.end(), [&](ZDLayer* a, ZDLayer* b) { return rank(a) < rank(b); });
        fnd::Array names;
        for (ZDLayer* l : all)
            names.push_back(fnd::Value(l->isLayerClone() && static_cast<ZDLayerClone*>(l)->masterModel()
                                           ? static_cast<ZDLayerClone*>(l)->masterModel()->sheetTitle()
                                           : l->name()));
        envelope.set(ZDPortfolio::MasterModelsKey, fnd::Value(std::move(masters)));
        envelope.set(CombinedLayersKey, fnd::Value(std::move(names)));
    }
    // Emptied even when no masters were written, so the next export starts with no recorded
    // layers.
    exportedShared_.clear();

    fnd::Array images;
    // Has to follow the sheets and masters, because writing their graphics is what registers the
    // images with this context.
    for (const auto& ref : imageReferences())
        if (ref) images.push_back(ref->propertyListRepresentation(embedImageData()));
    if (!images.empty()) envelope.set(ImageListKey, fnd::Value(std::move(images)));
    exportedLayers_.clear();
}

void PropertyListImportContext::setupLayerImport(const fnd::Value& plist) {
    // Layers of an earlier list would otherwise still answer to the same indexes.
    layers_.clear();
    // Only an integer version is taken; a missing one, or one of another type, leaves the
    // context's version alone.
    if (const fnd::Value* v = plist.isDictionary() ? plist.find(VersionKey) : nullptr; v && v->isInteger())
        version_ = static_cast<int>(v->integerValue(CurrentPropertyListVersion));
}

// Numbers the layers from 0 and carries on through the shared ones: two layers and one shared
// layer get 0, 1 and 2. The map keeps plain pointers and does not own the layers.
void PropertyListImportContext::setLayersByIndex(const std::vector<ZDLayer*>& layers,
                                                 const std::vector<ZDLayer*>* shared) {
    layers_.clear();
    long i = 0;
    for (ZDLayer* l : layers) layers_[i++] = l;
    if (shared)
        for (ZDLayer* l : *shared) layers_[i++] = l;
}

ZDLayer* PropertyListImportContext::layerFromIdentifier(long identifier, const std::vector<ZDLayer*>*) const {
    // Shared layers need no search of their own, as setLayersByIndex puts them in the same map. An
    // unknown index gives null.
    return layerForIdentifier(identifier);
}
