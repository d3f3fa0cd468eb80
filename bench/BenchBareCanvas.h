// The bare cairo floor of a canvas redraw: what a display pass over a few
// rectangles of a canvas at 100 % must at least draw, with cairo calls only
// (no view tree, no model drawing code, no spatial index): the paper, then
// every graphic whose bounds meet a rectangle, front to back as the canvas
// stacks them: rectangles and ovals filled white and stroked black at one
// point, lines stroked black at one point. Canvas coordinates are device
// coordinates (the canvas is flipped, unscrolled).
#pragma once

#include <cairo.h>

#include <vector>

#include "BenchCairoPaths.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Geometry.h"

namespace bench {

// Device-pixel rectangles: each rounded out to whole pixels.
inline std::vector<draw::Rect> pixelRects(const std::vector<draw::Rect>& in) {
    std::vector<draw::Rect> out;
    for (const draw::Rect& r : in) {
        const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
        out.push_back({x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0});
    }
    return out;
}

inline bool meetsAny(const draw::Rect& r, const std::vector<draw::Rect>& rects) {
    for (const draw::Rect& d : rects)
        if (draw::intersectsRect(r, d)) return true;
    return false;
}

// Clips to the rectangles and draws the paper and the graphics of the
// canvas that meet them (graphics in the canvas's order, back to front).
inline void bareCanvasPass(cairo_t* cr, const std::vector<Graphic*>& backToFront, const std::vector<draw::Rect>& rects) {
    cairo_save(cr);
    for (const draw::Rect& r : rects) cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    for (const Graphic* g : backToFront) {
        if (!meetsAny(g->drawingBounds(), rects)) continue;
        cairo_new_path(cr);
        if (auto* line = dynamic_cast<const LineGraphic*>(g)) {
            const auto& pts = line->points();
            for (std::size_t i = 0; i < pts.size(); ++i)
                i == 0 ? cairo_move_to(cr, pts[i].x, pts[i].y) : cairo_line_to(cr, pts[i].x, pts[i].y);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke(cr);
            continue;
        }
        auto* shaped = dynamic_cast<const ShapedGraphic*>(g);
        if (!shaped || !shaped->shape()) continue;
        const draw::Rect b = g->geometricBounds();
        if (shaped->shape()->shapeName() == "Circle") cairoEllipse(cr, b.x(), b.y(), b.width(), b.height());
        else if (shaped->shape()->shapeName() == "Rectangle") cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
        else continue;
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace bench
