#pragma once

// Clips a cairo context to a region of device pixels, given in the
// context's user space by the device scale.

#include <cairo.h>

namespace canvasdraw {

inline void clipToRegion(cairo_t* cr, const cairo_region_t* region, double scaleX, double scaleY) {
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x / scaleX, r.y / scaleY, r.width / scaleX, r.height / scaleY);
    }
    cairo_clip(cr);
}

}  // namespace canvasdraw
