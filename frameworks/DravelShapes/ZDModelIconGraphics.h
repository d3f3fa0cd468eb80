#pragma once
// The graphics a small picture of a canvas (its sidebar icon) draws.

#include <memory>
#include <vector>

class Graphic;
class ZDModel;

// Appends to chosen, in their order, the candidates that meet the canvas's
// finite rectangle. Graphics under a pixel at the picture's scale are kept:
// each leaves a little ink, and on a dense canvas together they are what
// the picture shows.
void ZDModelAddIconDrawableGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                    std::vector<std::shared_ptr<Graphic>>& chosen);
