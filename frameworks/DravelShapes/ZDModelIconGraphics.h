#pragma once
// The graphics worth drawing in a small picture of a canvas (its sidebar
// icon): those a reader could see at the picture's scale.

#include <memory>
#include <vector>

class Graphic;
class ZDModel;

// Appends to chosen, in their order, the candidates that meet the canvas's
// finite rectangle and whose drawing bounds, times scale, are at least one
// point wide or high; the others would draw nothing one could see.
void ZDModelAddIconDrawableGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                    std::vector<std::shared_ptr<Graphic>>& chosen, double scale);
