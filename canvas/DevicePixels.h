#pragma once

// Between a view's coordinates and the device pixels of the surface a pass
// draws into (the view's user space to the surface by a matrix, then the
// device scale), for the canvas's kept pictures.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The pixels of a 32-bit image surface with no device offset, flushed for
// reading and writing; null for any other target.
std::uint8_t* plainImagePixels(cairo_surface_t* target);

// An image's pixels over a region, copied aside to be put back after
// something is drawn over them.
class KeptPixels {
public:
    // Takes the buffers kept on this thread from one use to the next (a use
    // within another finds them taken and starts empty); gives them back.
    KeptPixels();
    ~KeptPixels();
    KeptPixels(const KeptPixels&) = delete;
    KeptPixels& operator=(const KeptPixels&) = delete;

    // Copies target's pixels in region (device pixels, within the image;
    // the target flushed first). False, and nothing kept, when target is
    // not an image of 32-bit pixels.
    bool keep(cairo_surface_t* target, const cairo_region_t* region);
    // Puts back what keep copied and tells cairo the pixels changed.
    void putBack();

private:
    cairo_surface_t* target_ = nullptr;
    std::vector<cairo_rectangle_int_t> rects_;
    std::vector<std::uint32_t> pixels_;
};

// Runs draw on cr clipped to one box of device pixels, as a pass over the
// whole view clips it. cr's clip and matrix are as they were afterwards.
template <class Draw>
void drawUnderBox(cairo_t* cr, const cairo_rectangle_int_t& box, double scaleX, double scaleY, Draw&& draw) {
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
}

// What drawUnderBoxKeepingInside leaves in the box's pixels outside the
// region: what the target held there (copied aside first), or, where the
// caller knows those pixels clear, clear pixels again (nothing copied).
enum class Outside { Kept, Clear };

// Runs draw on cr under box (drawUnderBox) and leaves its pixels only in
// region within the box: the others are put back as they were (or cleared,
// see Outside). Under a clip of several rectangles cairo covers the edge
// pixels of a fill or a stroke otherwise (a few levels a pixel where many
// translucent edges meet) than under one, whichever rectangle holds them.
// Where cr's target is not an image of 32-bit pixels, draw runs clipped to
// the region itself.
template <class Draw>
void drawUnderBoxKeepingInside(cairo_t* cr, const cairo_rectangle_int_t& box, const cairo_region_t* region, double scaleX,
                               double scaleY, Draw&& draw, Outside outsidePixels = Outside::Kept) {
    cairo_region_t* outside = cairo_region_create_rectangle(&box);
    cairo_region_subtract(outside, region);
    if (cairo_region_is_empty(outside)) {
        cairo_region_destroy(outside);
        drawUnderBox(cr, box, scaleX, scaleY, draw);
        return;
    }
    if (outsidePixels == Outside::Clear) {
        drawUnderBox(cr, box, scaleX, scaleY, draw);
        cairo_save(cr);
        cairo_reset_clip(cr);
        cairo_identity_matrix(cr);
        clipToRegion(cr, outside, scaleX, scaleY);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    } else if (KeptPixels kept; kept.keep(cairo_get_target(cr), outside)) {
        drawUnderBox(cr, box, scaleX, scaleY, draw);
        kept.putBack();
    } else {
        cairo_save(cr);
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_identity_matrix(cr);
        cairo_region_t* inside = cairo_region_create_rectangle(&box);
        cairo_region_intersect(inside, region);
        clipToRegion(cr, inside, scaleX, scaleY);
        cairo_region_destroy(inside);
        cairo_set_matrix(cr, &matrix);
        draw();
        cairo_restore(cr);
    }
    cairo_region_destroy(outside);
}

// drawUnderBoxKeepingInside under the one box round region (device pixels).
template <class Draw>
void drawAsUnderOneBox(cairo_t* cr, const cairo_region_t* region, double scaleX, double scaleY, Draw&& draw,
                       Outside outsidePixels = Outside::Kept) {
    if (cairo_region_is_empty(region)) return;
    cairo_rectangle_int_t box;
    cairo_region_get_extents(region, &box);
    drawUnderBoxKeepingInside(cr, box, region, scaleX, scaleY, draw, outsidePixels);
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
