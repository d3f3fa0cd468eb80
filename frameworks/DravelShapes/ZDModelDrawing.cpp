/*
 * Paints a canvas in one pass, from background to page breaks, and counts the graphics painted.
 * The options choose between two routes: with a dirty rectangle the spatial index supplies
 * candidates, otherwise the model's combined layers are walked in full. Both routes share one
 * layer filter and paint in reverse of list order, so the first entry in a list ends up in front.
 * The grid goes either under or over the layers, depending on the model's setting.
 */
#include "DravelShapes/ZDModelDrawing.h"

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GridDrawing.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDDocumentThread.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "draw/Context.h"

namespace {
// The model supplies the grid settings; only the pixel density is replaced, in a local copy, with
// that of the view being drawn.
void drawGrid(const ZDModel& model, draw::Context& context, const ZDDrawingViewProperties& properties, const draw::Rect& area) {
    ZDGridSettings s = ZDGridSettingsOfModel(model);
    s.pixelsPerPoint = properties.pixelsPerPoint;
    DrawGridWithSettingsInRect(context, s, area);
}
}  // namespace

std::size_t drawModel(const ZDModel& model, draw::Context& context, const ZDDrawingViewProperties& properties,
                      const ZDModelDrawingOptions& options) {
    // The canvas's caches (its spatial index, its graphics' layouts) fill as it draws.
    ZDAssertDocumentThread(model.portfolio(), "canvas");
    // The finite rectangle bounds the colour fill, the grid and the page breaks; the graphics
    // themselves are not clipped to it here.
    draw::Rect canvas = model.finiteCanvasRect();
    // Without a dirty rectangle the area comes from the model's drawing rectangle for its page
    // size.
    draw::Rect area = options.dirtyRect ? *options.dirtyRect : model.drawingRectWithPageSize(model.pageSize(), false);
    // On paper only a grid that is set to print.
    bool grid = options.drawGrid && model.gridInfo().showsGrid && (!options.printing || model.gridInfo().printsGrid);
    if (options.drawBackground) {
        if (model.backgroundColor()) context.fillRect(draw::intersectionRect(canvas, area), *model.backgroundColor());
        // The background graphic is drawn whole, even for a dirty rectangle, and is not added to
        // the count.
        if (const auto& bg = model.canvasBackgroundGraphic()) bg->drawWithViewSettings(context, properties);
    }
    if (grid && !model.gridInfo().gridAbove) drawGrid(model, context, properties, draw::intersectionRect(canvas, area));
    std::size_t drawn = 0;
    // Passed to the index as well as used in the full walk, so a partial redraw leaves out the
    // same layers as a full one.
    auto drawsLayer = [&](const ZDLayer& layer) {
        if (!layer.isVisible()) return false;
        if (layer.isLayerClone() && !options.includeMasters) return false;
        if (options.printing && !layer.isPrintable() && !options.includeNonPrintingLayers) return false;
        return true;
    };
    if (options.dirtyRect) {
        // Only the graphics the index finds near the dirty rectangle are tested.
        const draw::Rect& dirty = *options.dirtyRect;
        // The index works from the dirty rectangle alone, so each candidate's drawing bounds are
        // still tested below before it is painted.
        auto layers = ZDSpatialIndex::candidatesInRect(model, dirty, drawsLayer);
        for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
            // Level-2 shadows lie beneath every graphic of the layer.
            if (properties.drawShadows)
                for (auto it = l->graphics.rbegin(); it != l->graphics.rend(); ++it)
                    if (draw::intersectsRect((*it)->drawingBounds(), dirty)) (*it)->drawShadowAtLevel(context, properties, 2);
            // A second loop over the layer is needed: shadows drawn together with their graphics
            // would fall on graphics already painted further back.
            for (auto it = l->graphics.rbegin(); it != l->graphics.rend(); ++it) {
                const Graphic& g = **it;
                if (!draw::intersectsRect(g.drawingBounds(), dirty)) continue;
                g.drawWithViewSettings(context, properties);
                ++drawn;
            }
        }
    } else {
        const auto& layers = model.combinedLayers();
        // The unsigned index is tested before it is decremented, so the loop ends properly at zero
        // and an empty list is skipped.
        for (std::size_t i = layers.size(); i-- > 0;) {
            const ZDLayer& layer = *layers[i];
            if (!drawsLayer(layer)) continue;
            const auto& graphics = layer.graphics();
            if (properties.drawShadows)
                for (std::size_t k = graphics.size(); k-- > 0;) graphics[k]->drawShadowAtLevel(context, properties, 2);
            for (std::size_t k = graphics.size(); k-- > 0;) {
                graphics[k]->drawWithViewSettings(context, properties);
                ++drawn;
            }
        }
    }
    // At most one of the two grid calls runs, since gridAbove is tested in opposite senses.
    if (grid && model.gridInfo().gridAbove) drawGrid(model, context, properties, draw::intersectionRect(canvas, area));
    // Page breaks come last, over everything else, and cover the whole canvas rather than the
    // dirty area.
    if (options.drawPageBreaks && !options.printing && model.canvasSizeIsMeasuredInPages())
        DrawPageBreaks(context, canvas, model.pageSize(), properties.pixelsPerPoint);
    return drawn;
}
