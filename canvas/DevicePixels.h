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

// What drawAsUnderOneBox leaves in the box's pixels outside the region:
// what the target held there (copied aside first), or, where the caller
// knows those pixels clear, clear pixels again (nothing copied).
enum class Outside { Kept, Clear };

// Runs draw on cr clipped to the one box round region (device pixels), as
// a pass over the whole view clips it, and puts back what cr's target held
// within that box outside region. Under a clip of several rectangles cairo
// covers the edge pixels of a fill or a stroke otherwise (a few levels a
// pixel where many translucent edges meet) than under one, whichever
// rectangle holds them. cr's clip and matrix are as they were afterwards.
template <class Draw>
void drawAsUnderOneBox(cairo_t* cr, const cairo_region_t* region, double scaleX, double scaleY, Draw&& draw,
                       Outside outsidePixels = Outside::Kept) {
    if (cairo_region_is_empty(region)) return;
    cairo_rectangle_int_t box;
    cairo_region_get_extents(region, &box);
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_region_t* outside = cairo_region_create_rectangle(&box);
    cairo_region_subtract(outside, region);
    cairo_surface_t* kept = nullptr;
    if (outsidePixels == Outside::Kept && !cairo_region_is_empty(outside)) {
        cairo_surface_flush(target);
        const cairo_format_t format =
            cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        kept = cairo_image_surface_create(format, box.width, box.height);
        cairo_surface_set_device_scale(kept, scaleX, scaleY);
        cairo_t* kc = cairo_create(kept);
        // Only those pixels (a new image's others are never touched).
        cairo_region_translate(outside, -box.x, -box.y);
        clipToRegion(kc, outside, scaleX, scaleY);
        cairo_region_translate(outside, box.x, box.y);
        cairo_set_operator(kc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(kc, target, -box.x / scaleX, -box.y / scaleY);
        cairo_paint(kc);
        cairo_destroy(kc);
    }
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, box.x / scaleX, box.y / scaleY, box.width / scaleX, box.height / scaleY);
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
    draw();
    cairo_restore(cr);
    if (kept || (outsidePixels == Outside::Clear && !cairo_region_is_empty(outside))) {
        cairo_save(cr);
        cairo_reset_clip(cr);
        cairo_identity_matrix(cr);
        clipToRegion(cr, outside, scaleX, scaleY);
        if (kept) {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, kept, box.x / scaleX, box.y / scaleY);
        } else {
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        }
        cairo_paint(cr);
        cairo_restore(cr);
        if (kept) cairo_surface_destroy(kept);
    }
    cairo_region_destroy(outside);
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
