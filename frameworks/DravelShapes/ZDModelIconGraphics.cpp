/*
 * Appends to the caller's list, in candidate order, the graphics that belong in a canvas icon,
 * skipping null entries and those off the finite canvas.
 */
#include "DravelShapes/ZDModelIconGraphics.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"

void ZDModelAddCanvasIconGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                  std::vector<std::shared_ptr<Graphic>>& chosen, double scale,
                                  std::size_t graphicsOnCanvas) {
    // The count comes from the caller, not from the candidate list; a count equal to the limit
    // still keeps tiny graphics.
    if (graphicsOnCanvas > ZDCanvasIconTakesGraphicsUnderAPixelUpTo) {
        ZDModelAddIconDrawableGraphics(model, candidates, chosen, scale);
        return;
    }
    const draw::Rect canvas = model.finiteCanvasRect();
    for (const auto& g : candidates)
        if (g && draw::intersectsRect(g->drawingBounds(), canvas)) chosen.push_back(g);
}

void ZDModelAddIconDrawableGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                    std::vector<std::shared_ptr<Graphic>>& chosen, double scale) {
    const draw::Rect canvas = model.finiteCanvasRect();
    for (const auto& g : candidates) {
        if (!g) continue;
        const draw::Rect r = g->drawingBounds();
        if (!draw::intersectsRect(r, canvas)) continue;
        // One side reaching 1 is enough, so thin lines survive: at scale 0.1, 200 by 2 gives 20
        // and stays, while 9 by 9 gives 0.9 and is dropped.
        if (r.size.width * scale >= 1 || r.size.height * scale >= 1) chosen.push_back(g);
    }
}
