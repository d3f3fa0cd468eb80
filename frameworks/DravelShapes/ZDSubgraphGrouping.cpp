/*
 * Both functions edit a canvas through its layers and pass the caller's undo manager to the steps
 * that change it. Grouping checks its whole input before taking anything out, so a null result
 * leaves the canvas as it was. The artboard function first settles on a layer, adding one if none
 * is usable, and then appends a rectangle to it.
 */
#include "DravelShapes/ZDSubgraphGrouping.h"

#include <algorithm>
#include <unordered_set>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

std::shared_ptr<Subgraph> groupGraphicsAsSubgraph(const std::vector<std::shared_ptr<Graphic>>& given,
                                                  fnd::UndoManager* undoManager) {
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::unordered_set<const Graphic*> seen;
    // Drops nulls and repeats, so that no graphic is taken out twice or listed twice as a member.
    for (const auto& g : given)
        if (g && seen.insert(g.get()).second) graphics.push_back(g);
    if (graphics.empty()) return nullptr;
    GraphicOwner* owner = graphics.front()->owner();
    ZDLayer* layer = graphics.front()->layer();
    // The owner must be the layer itself, since the subgraph is inserted into that layer by index.
    if (!owner || !layer || owner != static_cast<GraphicOwner*>(layer)) return nullptr;
    for (const auto& g : graphics)
        if (g->owner() != owner) return nullptr;
    std::sort(graphics.begin(), graphics.end(),
              [&](const auto& a, const auto& b) { return layer->indexOfGraphic(a.get()) < layer->indexOfGraphic(b.get()); });
    // Read before the removals, while the index still exists. No member lies ahead of the
    // frontmost, so it stays right afterwards: with members at 2, 5 and 7, the subgraph goes in at
    // 2.
    const long front = layer->indexOfGraphic(graphics.front().get());
    for (const auto& g : graphics) owner->takeOutGraphic(*g, undoManager);
    auto subgraph = std::make_shared<Subgraph>();
    subgraph->setGraphics(graphics, undoManager);
    subgraph->setBackgroundGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", Group::computeBoundsWithGraphics(graphics)),
                                   undoManager);
    layer->insertGraphic(subgraph, static_cast<std::size_t>(std::max(front, 0L)), undoManager);
    return subgraph;
}

std::shared_ptr<Graphic> makeArtboardUnderGraphics(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                   fnd::UndoManager* undoManager) {
    if (graphics.empty()) return nullptr;
    auto usable = [](ZDLayer* l) { return l && l->isArtboardLayer() && l->isVisible() && !l->isLocked() && !l->isLayerClone(); };
    ZDLayer* layer = usable(model.activeLayer()) ? model.activeLayer() : nullptr;
    // Runs only when the active layer is not usable; the first match in layer order wins.
    for (const auto& l : model.layers())
        if (!layer && usable(l.get())) layer = l.get();
    if (!layer) {
        // A new artboard layer, numbered among the artboard layers, just after the active layer.
        const long active = model.activeLayer() ? model.indexOfLayer(model.activeLayer()) : -1;
        // An active layer at 2 gives 3; with none, the new layer goes at the end of the combined
        // list.
        const std::size_t at = active >= 0 ? static_cast<std::size_t>(active) + 1 : model.combinedLayers().size();
        auto added = ZDLayer::create("Artboard Layer " + std::to_string(model.artboardLayers().size() + 1));
        model.insertLayer(added, at, undoManager);
        layer = added.get();
        model.convertLayerToArtboard(layer, true, undoManager);
    }
    auto board = ShapedGraphic::graphicWithShapeName("Rectangle", ZDModel::integralDrawingBoundsForGraphics(graphics));
    // Artboard layers draw above the drawing: a board is an outline, never
    // a fill that would hide what lies under it.
    board->setFillStyleDraws(false, nullptr);
    // The count as index puts the board after the layer's other graphics.
    layer->insertGraphic(board, layer->graphicCount(), undoManager);
    return board;
}
