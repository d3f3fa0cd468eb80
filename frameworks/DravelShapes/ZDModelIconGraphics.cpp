#include "DravelShapes/ZDModelIconGraphics.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"

void ZDModelAddCanvasIconGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                  std::vector<std::shared_ptr<Graphic>>& chosen) {
    const draw::Rect canvas = model.finiteCanvasRect();
    for (const auto& g : candidates)
        if (g && draw::intersectsRect(g->drawingBounds(), canvas)) chosen.push_back(g);
}

