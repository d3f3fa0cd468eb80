#pragma once
// The graphics small pictures of a canvas draw: its sidebar icon, a
// layer's icon.

#include <memory>
#include <vector>

class Graphic;
class ZDModel;

// Appends to chosen, in their order, the candidates that meet the canvas's
// finite rectangle, however small: a graphic under a pixel at the
// picture's scale still leaves a little ink, and on a dense canvas those
// graphics together are what its picture shows.
void ZDModelAddCanvasIconGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                  std::vector<std::shared_ptr<Graphic>>& chosen);

