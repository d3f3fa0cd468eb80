/*
 * Compares what a window's display passes have drawn with a fresh rendering of it, and exposes the
 * raw pixels and the log of repainted rectangles to tests. The comparison flattens the backing
 * store and the overlay into one image, takes a snapshot at the same scale and counts the pixels
 * that differ. The log works by lending the window a vector to fill, so the window must outlive
 * it.
 */
#include "kit/WindowPixelsTesting.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "draw/Image.h"
#include "kit/QtBridge.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit::testing {

int pixelsDifferingFromFreshRender(Window& w) {
    auto& d = w.impl();
    // -1 means no comparison was possible (a surface or the snapshot is missing, or the sizes
    // differ), whereas 0 means a match.
    if (!d.surface || !d.overlay) return -1;
    const int width = d.surfaceWidth, height = d.surfaceHeight;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(out);
    for (cairo_surface_t* s : {d.surface, d.overlay}) {
        // At scale 1 the pixels copy one to one; at 2, a surface 200 pixels wide would cover only
        // 100 units of the output. The window's own scale is put back after painting, since later
        // drawing relies on it.
        cairo_surface_set_device_scale(s, 1, 1);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_surface_set_device_scale(s, d.surfaceScale, d.surfaceScale);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out);
    auto snap = w.snapshot(d.surfaceScale);
    int differing = -1;
    if (!snap) {
        cairo_surface_destroy(out);
        return differing;
    }
    auto bm = snap->bitmap();
    if (bm.width == width && bm.height == height) {
        differing = 0;
        const unsigned char* data = cairo_image_surface_get_data(out);
        const int stride = cairo_image_surface_get_stride(out);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t a = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
                const std::uint32_t b = bm.premultipliedAt(x, y);
                // Walks the four 8-bit channels. A difference of 24 is tolerated and 25 counts,
                // and the break counts a pixel once however many channels differ.
                for (int shift = 0; shift < 32; shift += 8)
                    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 24) {
                        ++differing;
                        break;
                    }
            }
    }
    cairo_surface_destroy(out);
    return differing;
}

namespace {
std::vector<std::uint32_t> surfacePixels(Window& w, bool overlay) {
    auto& d = w.impl();
    std::vector<std::uint32_t> out;
    cairo_surface_t* surface = overlay ? d.overlay : d.surface;
    if (!surface) return out;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data) return out;
    out.reserve(static_cast<std::size_t>(d.surfaceWidth) * d.surfaceHeight);
    for (int y = 0; y < d.surfaceHeight; ++y) {
        // Rows are found by stride, which may exceed the pixel width, so any padding stays out of
        // the result.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        out.insert(out.end(), row, row + d.surfaceWidth);
    }
    return out;
}
}  // namespace

std::vector<std::uint32_t> backingStorePixels(Window& w) { return surfacePixels(w, false); }

std::vector<std::uint32_t> overlayPlanePixels(Window& w) { return surfacePixels(w, true); }

DisplayLog::DisplayLog(Window& window) : window_(window) { window_.impl().displayLog = &passes_; }

DisplayLog::~DisplayLog() {
    // Detaches only its own vector, leaving a log attached later in place.
    if (window_.impl().displayLog == &passes_) window_.impl().displayLog = nullptr;
}

std::vector<std::vector<draw::Rect>> DisplayLog::take() {
    std::vector<std::vector<draw::Rect>> out;
    // The swap empties passes_ without changing its address, so the window keeps logging into it.
    out.swap(passes_);
    return out;
}

double chromeHeightAbove(Window& window) {
    return window.nativeWindow() ? qtbridge::chromeHeightAbove(window.nativeWindow()) : 0;
}

}  // namespace kit::testing
