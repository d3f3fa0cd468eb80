#pragma once
// A drawing pass into a window's own pixels, as the canvas's kept pictures
// need it: the backing store, its device scale and the pass's transform,
// and the device pixels the pass draws.

#include <cairo.h>

#include <optional>

#include "draw/Geometry.h"

namespace kit {
class Window;
}

namespace canvasdraw {

// The window's backing store a pass draws into: an ARGB32 or RGB24 image
// with a positive device scale and no device offset.
struct WindowPass {
    cairo_surface_t* surface = nullptr;
    cairo_format_t format = CAIRO_FORMAT_ARGB32;
    int width = 0, height = 0;
    double scaleX = 1, scaleY = 1;
    cairo_matrix_t matrix{};  // the pass's user space to the surface's
    bool standIn = false;     // a picture standing for the backing store (StandInForBackingStore)
};

// The pass cr draws, when it draws into window's backing store; none for
// any other target (a snapshot, a print, a test's fresh drawing).
std::optional<WindowPass> windowPassOf(cairo_t* cr, const kit::Window* window);
// windowPassOf, or a fresh drawing of the whole window into a surface like
// its backing store (kit::isFreshDrawingOfWindow): for drawing that a pass
// over the whole window does otherwise than a plain drawing does, without
// anything kept between passes.
std::optional<WindowPass> windowOrFreshPassOf(cairo_t* cr, const kit::Window* window);

// While it lives (on this thread), picture counts as window's backing store
// for windowPassOf: a picture of the window's own pixels (its size, device
// scale and transform) drawn as a pass into the window draws them, a
// graphic its clip cuts drawn as a pass over the whole view draws it.
// A picture drawn as a pass of its own (asPass: a whole pass drawn ahead,
// laid later in place of the pass's drawing) is drawn as that pass draws,
// highlights and cuts alike (WindowPass::standIn stays false).
class StandInForBackingStore {
public:
    StandInForBackingStore(cairo_surface_t* picture, const kit::Window* window, bool asPass = false);
    ~StandInForBackingStore();
    StandInForBackingStore(const StandInForBackingStore&) = delete;
    StandInForBackingStore& operator=(const StandInForBackingStore&) = delete;

private:
    cairo_surface_t* wasPicture_;
    const kit::Window* wasWindow_;
    bool wasAsPass_;
};

// The device pixels the pass draws (the clip the window set, within the
// surface), owned by the caller; null when there are none.
cairo_region_t* passDeviceRegion(cairo_t* cr, const WindowPass& pass);

// Where a rectangle of the pass's user space lands in device pixels: the
// extents of its four corners through matrix and the device scale.
struct DeviceExtents {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
DeviceExtents deviceExtents(const cairo_matrix_t& matrix, double scaleX, double scaleY, const draw::Rect& r);

// A device coordinate as a pixel index, kept far from int's limits.
int clampedPixel(double v);

inline bool sameLinear(const cairo_matrix_t& a, const cairo_matrix_t& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy;
}

inline bool sameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b) {
    return sameLinear(a, b) && a.x0 == b.x0 && a.y0 == b.y0;
}

}  // namespace canvasdraw
