// The backdrop is read from the pixels of the surface being drawn into (the
// group target, so transparency layers filter what they hold), filtered in
// a buffer and painted back through the path as a clip.

#include "draw/BackdropFilter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/Context.h"
#include "draw/ContextBlur.h"
#include "draw/ContextPrivate.h"

namespace draw {

namespace detail {

namespace {
// Cairo tells user-data entries apart by the address of the key, so the setter and the getter must
// share this one object; its contents are irrelevant.
const cairo_user_data_key_t firstRowKey{};
}

// The row travels inside the pointer value itself, so nothing is allocated and no destroy callback
// is needed. Negative rows are stored as 0.
void setFirstRowOfSurface(cairo_surface_t* surface, int firstRow) {
    if (!surface) return;
    cairo_surface_set_user_data(surface, &firstRowKey, reinterpret_cast<void*>(static_cast<std::intptr_t>(std::max(0, firstRow))),
                                nullptr);
}

// Cairo answers null when no entry was set, which converts to 0, so an unmarked surface counts as
// holding its rows from the top.
int firstRowOfSurface(cairo_surface_t* surface) {
    return surface ? static_cast<int>(reinterpret_cast<std::intptr_t>(cairo_surface_get_user_data(surface, &firstRowKey))) : 0;
}

}  // namespace detail

namespace {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Device pixels of the surface per current user-space unit and the mapping
// from cairo device space to surface pixels.
struct PixelMapping {
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    // With scale 2 and offset 10, device x 5 lands on pixel 20. The pattern matrix in
    // filterBackdrop repeats this mapping and must stay in step with it.
    Point toPixel(double dx, double dy) const { return {dx * scaleX + offsetX, dy * scaleY + offsetY}; }
};

// The mask blur works on one byte per pixel, so each channel is pulled out, blurred and put back.
// Cairo's colours are premultiplied by alpha, which lets all four channels be blurred alike.
void blurPlanes(std::vector<std::uint8_t>& buffer, int w, int h, double sigma) {
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * h);
    for (int c = 0; c < 4; ++c) {
        for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = buffer[i * 4 + c];
        detail::blurAlphaMask(plane.data(), w, h, w, sigma);
        for (std::size_t i = 0; i < plane.size(); ++i) buffer[i * 4 + c] = plane[i];
    }
}

// The phases say how far the first block begins before the buffer's edge. With block 8 and phase 3
// it spans columns -3 to 4, and columns 0 to 4 are averaged. A block must be at least 1, or the
// loops would not advance.
void pixelate(std::vector<std::uint8_t>& buffer, int w, int h, int block, int phaseX, int phaseY) {
    for (int by = -phaseY; by < h; by += block)
        for (int bx = -phaseX; bx < w; bx += block) {
            int x0 = std::max(bx, 0), y0 = std::max(by, 0);
            int x1 = std::min(bx + block, w), y1 = std::min(by + block, h);
            if (x0 >= x1 || y0 >= y1) continue;
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 4; ++c) sum[c] += buffer[(static_cast<std::size_t>(y) * w + x) * 4 + c];
            // Cut-off blocks divide by the pixels they really cover. Adding n / 2 rounds to
            // nearest: a sum of 10 over 4 pixels gives 3.
            const std::uint64_t n = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 4; ++c)
                        buffer[(static_cast<std::size_t>(y) * w + x) * 4 + c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
}

void magnify(std::vector<std::uint8_t>& buffer, int w, int h, double level, Point center) {
    // Reading from a copy is essential, since pixels overwritten earlier in the loop may be the
    // source of later ones.
    const std::vector<std::uint8_t> src = buffer;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The pixel's centre is drawn towards the magnifying centre: with centre 10 and level
            // 2, pixel 13 reads 10 + 3.5 / 2 = 11.75, so pixel 11.
            int sx = static_cast<int>(std::floor(center.x + (x + 0.5 - center.x) / level));
            int sy = static_cast<int>(std::floor(center.y + (y + 0.5 - center.y) / level));
            // A centre near or outside the area can point beyond the buffer; the edge pixels are
            // repeated there.
            sx = std::clamp(sx, 0, w - 1);
            sy = std::clamp(sy, 0, h - 1);
            std::memcpy(&buffer[(static_cast<std::size_t>(y) * w + x) * 4], &src[(static_cast<std::size_t>(sy) * w + sx) * 4], 4);
        }
}

}  // namespace

bool filterBackdrop(Context& context, const BezierPath& path, BackdropFilter filter, double amount, Point magnifyCenter) {
    cairo_t* cr = context.cairo();
    if (!cr || filter == BackdropFilter::None || path.isEmpty() || !std::isfinite(amount)) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    const int sw = cairo_image_surface_get_width(target), sh = cairo_image_surface_get_height(target);

    PixelMapping map;
    cairo_surface_get_device_scale(target, &map.scaleX, &map.scaleY);
    cairo_surface_get_device_offset(target, &map.offsetX, &map.offsetY);

    // The path's box in surface pixels.
    const Rect b = path.bounds();
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // All four corners are mapped, because under a rotation any of them can become the outermost
    // one.
    const Point corners[4] = {{b.minX(), b.minY()}, {b.maxX(), b.minY()}, {b.minX(), b.maxY()}, {b.maxX(), b.maxY()}};
    for (Point c : corners) {
        double dx = c.x, dy = c.y;
        cairo_user_to_device(cr, &dx, &dy);
        Point p = map.toPixel(dx, dy);
        minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    // Amounts in pixels: user units times the zoom of the current transform.
    double ux = 1, uy = 0;
    cairo_user_to_device_distance(cr, &ux, &uy);
    // A transform that doubles lengths on a surface of device scale 2 gives zoom 4, so an amount
    // of 3 becomes 12 pixels.
    const double zoom = std::hypot(ux, uy) * (map.scaleX + map.scaleY) / 2;
    double pixels = amount * zoom;

    int pad = 0;
    if (filter == BackdropFilter::Blur) {
        if (pixels <= 0) return false;
        // Half the radius is the sigma; the same value goes to blurPlanes, so padding and blur
        // agree.
        pad = detail::shadowBlurPadding(pixels / 2);
    } else if (filter == BackdropFilter::Pixelate) {
        // Anything smaller would round to blocks of one pixel and change nothing.
        if (pixels < 1.5) return false;
    } else if (amount <= 1) {
        return false;
    }
    // The area read (padded for blurs, so the edges blur with their
    // neighbours), within the rows the surface holds.
    PixelRect area;
    area.x = std::max(0, static_cast<int>(std::floor(minX)) - pad);
    area.y = std::max(detail::firstRowOfSurface(target), static_cast<int>(std::floor(minY)) - pad);
    int x1 = std::min(sw, static_cast<int>(std::ceil(maxX)) + pad);
    int y1 = std::min(sh, static_cast<int>(std::ceil(maxY)) + pad);
    area.w = x1 - area.x;
    area.h = y1 - area.y;
    if (area.w <= 0 || area.h <= 0) return false;

    // Drawing that cairo still holds back must reach the pixel memory before it is read directly.
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (!data) return false;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(area.w) * area.h * 4);
    for (int y = 0; y < area.h; ++y)
        std::memcpy(&buffer[static_cast<std::size_t>(y) * area.w * 4], data + static_cast<std::size_t>(area.y + y) * stride + area.x * 4,
                    static_cast<std::size_t>(area.w) * 4);
    // RGB24 leaves its fourth byte undefined, but the result is painted as ARGB32, so it has to be
    // made opaque.
    if (format == CAIRO_FORMAT_RGB24)
        for (std::size_t i = 0; i < buffer.size(); i += 4) buffer[i + 3] = 255;

    switch (filter) {
    case BackdropFilter::Blur: blurPlanes(buffer, area.w, area.h, pixels / 2); break;
    case BackdropFilter::Pixelate: {
        int block = static_cast<int>(std::lround(pixels));
        // Blocks line up with the path's box, not with the surface.
        int px = static_cast<int>(std::floor(minX)) - area.x, py = static_cast<int>(std::floor(minY)) - area.y;
        // If the box begins 5 pixels left of the area, px is -5, and blocks of 8 get phase 5,
        // which puts a block edge on the box's edge.
        pixelate(buffer, area.w, area.h, block, ((block - px % block) % block), ((block - py % block) % block));
        break;
    }
    case BackdropFilter::Magnify: {
        double dx = magnifyCenter.x, dy = magnifyCenter.y;
        cairo_user_to_device(cr, &dx, &dy);
        Point c = map.toPixel(dx, dy);
        magnify(buffer, area.w, area.h, amount, {c.x - area.x, c.y - area.y});
        break;
    }
    case BackdropFilter::None: break;
    }

    // The surface borrows the vector's memory, so buffer must outlive it and must not be resized
    // from here on.
    cairo_surface_t* result = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, area.w, area.h, area.w * 4);
    cairo_save(cr);
    cairo_new_path(cr);
    path.appendToCairo(cr);
    cairo_set_fill_rule(cr, path.windingRule() == WindingRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    // The path has to be clipped under the caller's transform first; the clip stays in place when
    // the matrix is reset.
    cairo_identity_matrix(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(result);
    cairo_matrix_t m;
    cairo_matrix_init(&m, map.scaleX, 0, 0, map.scaleY, map.offsetX - area.x, map.offsetY - area.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    // The filtered pixels replace the old ones. Blending them over a translucent backdrop would
    // count it twice.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    cairo_surface_destroy(result);
    return true;
}

}  // namespace draw
