#pragma once
// Drawing a whole canvas: background colour and background graphic, the
// grid, the visible layers from back to front (each layer's graphics from
// its backmost to its frontmost), and the page breaks. The caller sets up the
// context's transform for canvas coordinates (y down).

#include <optional>

#include "draw/Geometry.h"

class ZDModel;
struct ZDDrawingViewProperties;

namespace draw {
class Context;
}

struct ZDModelDrawingOptions {
    // Shared layers are drawn in their places.
    bool includeMasters = true;
    // Print and export: layers that do not print are left out (unless
    // includeNonPrintingLayers) and so are the grid and page breaks.
    bool printing = false;
    bool includeNonPrintingLayers = false;
    bool drawBackground = true;
    bool drawGrid = true;
    bool drawPageBreaks = false;
    // Only graphics whose drawing bounds meet it are drawn.
    std::optional<draw::Rect> dirtyRect;
};

// Answers the number of graphics drawn.
std::size_t drawModel(const ZDModel& model, draw::Context& context, const ZDDrawingViewProperties& properties,
                      const ZDModelDrawingOptions& options = {});
