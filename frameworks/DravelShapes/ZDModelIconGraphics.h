#pragma once
// The graphics small pictures of a canvas draw: its sidebar icon, a
// layer's icon.

#include <cstddef>
#include <memory>
#include <vector>

class Graphic;
class ZDModel;

// The most graphics a canvas may have for the graphics list of its icon
// (ZDModelGraphicsDictionaryForIconDrawing) to take those under a pixel:
// each is written out and built apart from the canvas to be drawn; beyond
// it the list takes what ZDModelAddIconDrawableGraphics takes. (The
// sidebar's icons take every graphic, those under a pixel of a dense canvas
// as their ink: ZDRenderSnapshot::snapshotOfModelForIcon.)
inline constexpr std::size_t ZDCanvasIconTakesGraphicsUnderAPixelUpTo = 50000;

// Appends to chosen, in their order, the candidates that meet the canvas's
// finite rectangle. Graphics under a pixel at the picture's scale are kept
// while the canvas has at most ZDCanvasIconTakesGraphicsUnderAPixelUpTo
// graphics in all (graphicsOnCanvas): each leaves a little ink, and on a
// dense canvas together they are what its picture shows.
void ZDModelAddCanvasIconGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                  std::vector<std::shared_ptr<Graphic>>& chosen, double scale,
                                  std::size_t graphicsOnCanvas);

// As ZDModelAddCanvasIconGraphics, only those whose drawing bounds, times
// scale, are at least one point wide or high (a layer's icon).
void ZDModelAddIconDrawableGraphics(const ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& candidates,
                                    std::vector<std::shared_ptr<Graphic>>& chosen, double scale);
