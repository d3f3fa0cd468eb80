/*
 * Copies pixels of a cairo image surface aside over a region and later writes them back, undoing
 * whatever was drawn there in between. keep cuts the region's rectangles to the image and packs
 * their rows one after another into a buffer; putBack walks the same rectangles in the same order,
 * so no offsets need storing. The buffer is swapped with a spare one of the thread while the
 * object lives, which spares repeated passes an allocation.
 */
#include "canvas/DevicePixels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace canvasdraw {

namespace {

// Kept from one use to the next on a thread: a pass keeps pixels round
// many graphics. Let go when it grew beyond a screenful or so.
thread_local std::vector<std::uint32_t> sparePixels;
// Counts pixels, not bytes: 4,194,304 of them, or 16 MiB at four bytes each.
constexpr std::size_t kSparePixelsKept = std::size_t{1} << 22;

}  // namespace

KeptPixels::KeptPixels() { std::swap(pixels_, sparePixels); }

std::uint8_t* plainImagePixels(cairo_surface_t* target) {
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    // Both formats take 32 bits a pixel, which keep and putBack rely on when they divide the
    // stride by 4.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (offsetX != 0 || offsetY != 0) return nullptr;
    cairo_surface_flush(target);
    return cairo_image_surface_get_data(target);
}

KeptPixels::~KeptPixels() {
    // A larger buffer is not swapped back and is freed with this object.
    if (pixels_.capacity() <= kSparePixelsKept) std::swap(pixels_, sparePixels);
}

bool KeptPixels::keep(cairo_surface_t* target, const cairo_region_t* region) {
    target_ = nullptr;
    rects_.clear();
    auto* data = reinterpret_cast<std::uint32_t*>(plainImagePixels(target));
    if (!data) return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target) / 4;
    const int n = cairo_region_num_rectangles(region);
    std::size_t size = 0;
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        // Within the image only.
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        // In an image 100 pixels wide, a rectangle at x -5 with width 20 becomes x 0 to 15.
        const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
        if (x0 >= x1 || y0 >= y1) continue;
        rects_.push_back({x0, y0, x1 - x0, y1 - y0});
        size += static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0);
    }
    // The buffer may be longer than needed from an earlier use; rects_ tells how much of it
    // counts.
    if (pixels_.size() < size) pixels_.resize(size);
    std::uint32_t* to = pixels_.data();
    for (const cairo_rectangle_int_t& r : rects_)
        for (int y = r.y; y < r.y + r.height; ++y) {
            std::memcpy(to, data + static_cast<std::ptrdiff_t>(y) * stride + r.x, static_cast<std::size_t>(r.width) * 4);
            to += r.width;
        }
    // Set last, so that putBack does nothing after a keep that failed.
    target_ = target;
    return true;
}

void KeptPixels::putBack() {
    if (!target_) return;
    cairo_surface_flush(target_);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target_));
    const int stride = cairo_image_surface_get_stride(target_) / 4;
    const std::uint32_t* from = pixels_.data();
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const cairo_rectangle_int_t& r : rects_) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + r.x, from, static_cast<std::size_t>(r.width) * 4);
            from += r.width;
        }
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
    }
    // Once, round them all.
    if (x0 < x1 && y0 < y1) cairo_surface_mark_dirty_rectangle(target_, x0, y0, x1 - x0, y1 - y0);
    // A second putBack without a new keep does nothing.
    target_ = nullptr;
}

}  // namespace canvasdraw
