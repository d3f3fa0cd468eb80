#pragma once

// Between a view's coordinates and the device pixels of the surface a pass
// draws into (the view's user space to the surface by a matrix, then the
// device scale), for the canvas's kept pictures.

#include <cairo.h>

#include <algorithm>

#include "draw/Geometry.h"

namespace canvasdraw {

// Clips a cairo context to a region of device pixels.
inline void clipToRegion(cairo_t* cr, const cairo_region_t* region, double scaleX, double scaleY) {
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x / scaleX, r.y / scaleY, r.width / scaleX, r.height / scaleY);
    }
    cairo_clip(cr);
}

// Device pixels back to view coordinates (the box round them); empty when
// the matrix cannot be inverted.
inline draw::Rect viewRectOfDeviceBox(const cairo_matrix_t& matrix, double scaleX, double scaleY,
                                      const cairo_rectangle_int_t& b) {
    cairo_matrix_t inverse = matrix;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return {};
    double xs[4] = {b.x / scaleX, (b.x + b.width) / scaleX, b.x / scaleX, (b.x + b.width) / scaleX};
    double ys[4] = {b.y / scaleY, b.y / scaleY, (b.y + b.height) / scaleY, (b.y + b.height) / scaleY};
    for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&inverse, &xs[i], &ys[i]);
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace canvasdraw
