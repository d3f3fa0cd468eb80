/*
 * Decides whether a cairo context draws into a given window's pixels, and turns clips and
 * rectangles into device pixels. windowPassOf accepts either the real backing store or the picture
 * registered for the current thread by a StandInForBackingStore; the WindowPass it returns carries
 * the scale that passDeviceRegion needs.
 */
#include "canvas/WindowPass.h"

#include <algorithm>
#include <cmath>

#include "kit/BackingStore.h"
#include "kit/Window.h"

namespace canvasdraw {

namespace {
thread_local cairo_surface_t* standInPicture = nullptr;
thread_local const kit::Window* standInWindow = nullptr;
thread_local bool standInAsPass = false;
}  // namespace

StandInForBackingStore::StandInForBackingStore(cairo_surface_t* picture, const kit::Window* window, bool asPass)
    : wasPicture_(standInPicture), wasWindow_(standInWindow), wasAsPass_(standInAsPass) {
    standInPicture = picture;
    standInWindow = window;
    standInAsPass = asPass;
}

StandInForBackingStore::~StandInForBackingStore() {
    standInPicture = wasPicture_;
    standInWindow = wasWindow_;
    standInAsPass = wasAsPass_;
}

std::optional<WindowPass> windowOrFreshPassOf(cairo_t* cr, const kit::Window* window) {
    if (!cr || !window || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cairo_surface_t* surface = cairo_get_target(cr);
    // A fresh drawing is taken without windowPassOf's checks of format, scale and offset, and its
    // standIn stays false.
    if (!kit::isFreshDrawingOfWindow(*window, surface)) return windowPassOf(cr, window);
    WindowPass pass;
    pass.surface = surface;
    pass.format = cairo_image_surface_get_format(surface);
    pass.width = cairo_image_surface_get_width(surface);
    pass.height = cairo_image_surface_get_height(surface);
    cairo_surface_get_device_scale(surface, &pass.scaleX, &pass.scaleY);
    cairo_get_matrix(cr, &pass.matrix);
    return pass;
}

std::optional<WindowPass> windowPassOf(cairo_t* cr, const kit::Window* window) {
    if (!cr || !window || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    WindowPass pass;
    pass.surface = cairo_get_target(cr);
    if (cairo_surface_get_type(pass.surface) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
    pass.format = cairo_image_surface_get_format(pass.surface);
    if (pass.format != CAIRO_FORMAT_ARGB32 && pass.format != CAIRO_FORMAT_RGB24) return std::nullopt;
    const bool standIn = pass.surface == standInPicture && window == standInWindow;
    if (!standIn && !kit::isBackingStoreOfWindow(*window, pass.surface)) return std::nullopt;
    pass.standIn = standIn && !standInAsPass;
    pass.width = cairo_image_surface_get_width(pass.surface);
    pass.height = cairo_image_surface_get_height(pass.surface);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(pass.surface, &pass.scaleX, &pass.scaleY);
    cairo_surface_get_device_offset(pass.surface, &offsetX, &offsetY);
    // passDeviceRegion and deviceExtents only multiply by the scale, so an offset would shift
    // their results. Written as !(x > 0), the test also refuses NaN.
    if (offsetX != 0 || offsetY != 0 || !(pass.scaleX > 0) || !(pass.scaleY > 0)) return std::nullopt;
    cairo_get_matrix(cr, &pass.matrix);
    return pass;
}

cairo_region_t* passDeviceRegion(cairo_t* cr, const WindowPass& pass) {
    cairo_save(cr);
    // Under the identity matrix the clip comes in surface units, leaving only the device scale to
    // apply; the restore gives the caller its matrix back.
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    // Cairo also reports an error here for a clip that is not made of rectangles, so null can mean
    // that as well as an empty clip.
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return nullptr;
    }
    cairo_region_t* region = cairo_region_create();
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        // Rounds outwards so that partly covered pixels count: at scale 2, an edge pair 10.25 and
        // 30.25 becomes 20.5 and 60.5, then 20 and 61. The 1e-6 keeps an edge computed as
        // 60.0000001 from taking in one more pixel.
        const int x0 = static_cast<int>(std::floor(r.x * pass.scaleX + 1e-6));
        const int y0 = static_cast<int>(std::floor(r.y * pass.scaleY + 1e-6));
        const int x1 = static_cast<int>(std::ceil((r.x + r.width) * pass.scaleX - 1e-6));
        const int y1 = static_cast<int>(std::ceil((r.y + r.height) * pass.scaleY - 1e-6));
        const cairo_rectangle_int_t box{x0, y0, x1 - x0, y1 - y0};
        if (box.width > 0 && box.height > 0) cairo_region_union_rectangle(region, &box);
    }
    cairo_rectangle_list_destroy(clip);
    const cairo_rectangle_int_t whole{0, 0, pass.width, pass.height};
    cairo_region_intersect_rectangle(region, &whole);
    if (cairo_region_is_empty(region)) {
        cairo_region_destroy(region);
        return nullptr;
    }
    return region;
}

// Under a turn or shear any corner may be the outermost, so all four are mapped.
DeviceExtents deviceExtents(const cairo_matrix_t& matrix, double scaleX, double scaleY, const draw::Rect& r) {
    double xs[4] = {r.minX(), r.maxX(), r.minX(), r.maxX()};
    double ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&matrix, &xs[i], &ys[i]);
        xs[i] *= scaleX;
        ys[i] *= scaleY;
    }
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
}

// Clamped before the cast, since converting a double beyond int's range is undefined. The cast
// drops the fraction towards zero, so -0.5 gives 0; a caller wanting floor or ceil applies it
// first.
int clampedPixel(double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); }

}  // namespace canvasdraw
