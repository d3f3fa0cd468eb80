/*
 * Fits a stencil canvas into the palette: heightForWidth gives the row height, while
 * boundsForFrame and scaleForFrame turn a frame size into the canvas area to show and its scale.
 * The hit tests take canvas points, so a caller converts view points first.
 */
#include "stencils/ZDStencilPaletteLayout.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"

namespace ZDStencilPaletteLayout {

draw::Rect contentRect(const ZDModel& model) { return model.drawingRectWithPageSize(model.pageSize(), false); }

// The minimum counts before shrinking, so the result can be lower than it: content 400 by 10 in
// width 200 with a minimum of 40 gives 40 * 200 / 400 = 20.
double heightForContent(draw::Rect c, double width, double minHeight) {
    double h = std::max(c.size.height, minHeight);
    if (c.size.width > width && c.size.width > 0 && width > 0) h *= width / c.size.width;
    if (!std::isfinite(h) || h < 0) h = 0;
    return std::ceil(h);
}

double heightForWidth(const ZDModel& model, double width, double minHeight) {
    return heightForContent(contentRect(model), width, minHeight);
}

draw::Rect boundsForFrame(draw::Rect c, draw::Size f) {
    if (c.size.width > f.width) return c;
    // Content 100 wide at x 10 in a frame 300 wide starts at 10 - 100 = -90, which centres it; y
    // is kept.
    return {-(f.width - c.size.width) * 0.5 + c.origin.x, c.origin.y, f.width, f.height};
}

double scaleForFrame(draw::Rect c, draw::Size f) {
    if (c.size.width > f.width && f.width > 0) return c.size.width / f.width;
    return 1.0;
}

std::shared_ptr<Graphic> graphicUnderPoint(const ZDModel& model, draw::Point p,
                                           const std::vector<std::shared_ptr<Graphic>>& hittable, double padding) {
    for (const auto& g : model.graphics()) {
        if (!g || std::find(hittable.begin(), hittable.end(), g) == hittable.end()) continue;
        if (g->isHitByPoint(p, padding, false)) return g;
    }
    return nullptr;
}

std::shared_ptr<Graphic> linkGraphicUnderPoint(const ZDModel& model, draw::Point p, double padding) {
    for (const auto& g : model.graphics())
        if (g && g->isLocked() && g->link() && g->isHitByPoint(p, padding, false)) return g;
    return nullptr;
}

}  // namespace ZDStencilPaletteLayout
