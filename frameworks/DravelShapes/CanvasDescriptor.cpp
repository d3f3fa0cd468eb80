/*
 * Summarises the canvases of a portfolio for an export and picks out and names the artboards that
 * become pictures of their own. Artboards come from the canvas's own artboard layers and from
 * those of the master canvas behind each visible shared layer. The functions only read the model.
 * Descriptors hold plain pointers to the canvases and must not outlive them, while graphics are
 * held by shared pointers.
 */
#include "DravelShapes/CanvasDescriptor.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/Strings.h"

std::vector<CanvasDescriptor> exportDescriptorWithSelectedModels(const ZDPortfolio& portfolio,
                                                                 const std::vector<ZDModel*>& selectedModels,
                                                                 const ZDSelection* selection) {
    std::vector<CanvasDescriptor> out;
    for (const auto& m : portfolio.models()) {
        CanvasDescriptor d;
        d.model = m.get();
        d.selected = std::find(selectedModels.begin(), selectedModels.end(), m.get()) != selectedModels.end();
        std::size_t boards = 0;
        for (const auto& layer : m->artboardLayers())
            if (layer && layer->isVisible()) boards += layer->graphics().size();
        // Artboards of the shared layers shown on the canvas count too.
        for (const auto& clone : m->sharedLayers())
            if (clone && clone->isVisible() && clone->masterModel() && clone->masterModel() != m)
                for (const auto& layer : clone->masterModel()->artboardLayers())
                    if (layer && layer->isVisible() && !layer->isLayerClone()) boards += layer->graphics().size();
        // Exact counts above one are not kept, so five artboards give 2 just as two do.
        d.artboardPlurality = boards == 0 ? 0 : boards == 1 ? 1 : 2;
        d.objectCount = m->graphics().size();
        // Graphics are matched to the canvas by their model, so a selection spanning canvases is
        // split among the descriptors. Without a selection object the list stays empty.
        if (d.selected && selection)
            for (const auto& g : selection->selectedGraphics())
                if (g && g->model() == m.get()) d.selectedGraphics.push_back(g);
        out.push_back(std::move(d));
    }
    return out;
}

// The result must be compared with the list's size before it is used as an index; an empty list
// gives 0.
std::size_t firstSelectedDescriptorIndex(const std::vector<CanvasDescriptor>& descriptors) {
    for (std::size_t i = 0; i < descriptors.size(); ++i)
        if (descriptors[i].selected) return i;
    return descriptors.size();
}

namespace {
// Names from titles: "/" would split the path (the desktop shows ":" as "/").
std::string fileSafeTitle(std::string name) {
    for (char& ch : name)
        if (ch == '/') ch = ':';
    return name;
}
}  // namespace

std::vector<ExportArtboard> exportArtboardsOfCanvas(const ZDModel& canvas) {
    std::vector<ExportArtboard> out;
    auto addLayer = [&](const ZDLayer& layer, bool shared) {
        // Back to front: the order they were drawn in.
        const auto& onLayer = layer.graphics();
        // Iterating in reverse turns the layer's front-first list round. Graphics that are not a
        // ShapedGraphic are left out.
        for (auto it = onLayer.rbegin(); it != onLayer.rend(); ++it)
            if (std::dynamic_pointer_cast<ShapedGraphic>(*it)) out.push_back({*it, shared});
    };
    for (const auto& layer : canvas.artboardLayers())
        if (layer && layer->isVisible() && !layer->isLayerClone()) addLayer(*layer, false);
    // The artboards of a shared layer shown on this canvas.
    for (const auto& clone : canvas.sharedLayers()) {
        // A clone of one of this canvas's own layers is skipped, as the loop above has already
        // handled those artboards.
        if (!clone || !clone->isVisible() || !clone->masterModel() || clone->masterModel().get() == &canvas) continue;
        for (const auto& layer : clone->masterModel()->artboardLayers())
            if (layer && layer->isVisible() && !layer->isLayerClone()) addLayer(*layer, true);
    }
    return out;
}

// The board must not be null; exportArtboardsOfCanvas adds only entries that have one.
std::string exportArtboardName(const ZDModel& canvas, const ExportArtboard& artboard) {
    std::string name = artboard.board->graphicName().empty() ? fnd::localizedString("Artboard") : artboard.board->graphicName();
    // The same artboard shown on several canvases gets each canvas's title in front.
    if (artboard.onSharedLayer) name = canvas.sheetTitle() + "-" + name;
    // Replacing comes last so that it covers the canvas title too: board "Icon" on a shared layer
    // of canvas "A/B" becomes "A:B-Icon".
    return fileSafeTitle(name);
}
