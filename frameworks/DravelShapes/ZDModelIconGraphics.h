#pragma once
// The graphics small pictures of a canvas draw: its sidebar icon, a
// layer's icon.

#include <memory>
#include <vector>

class Graphic;
class ZDModel;

// Appends to chosen, in their order, the candidates that meet the canvas's
// finite rectangle. Graphics under a pixel at a picture's scale are kept:
// each leaves a little ink, and on a dense canvas together they are what
// its picture shows.
void ZDModelAddCanvasIconGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                  std::vector<std::shared_ptr<Graphic>>& chosen);

// As ZDModelAddCanvasIconGraphics, only those whose drawing bounds, times
// scale, are at least one point wide or high (a layer's icon).
void ZDModelAddIconDrawableGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                    std::vector<std::shared_ptr<Graphic>>& chosen, double scale);
