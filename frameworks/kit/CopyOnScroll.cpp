// A clip view that scrolls moves the pixels already drawn in the window's
// backing store and repaints only the strip the move exposed (plus what
// floats above the clip view and did not move with it).

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/DirtyRects.h"
#include "kit/QtBridge.h"
#include "kit/ScrollView.h"
#include "kit/WindowImpl.h"

namespace kit {

using draw::AffineTransform;
using draw::Point;
using draw::Rect;

namespace {

// Whole device pixels of r (window coordinates, y up) fully covered, as
// pixel columns x0..x1 and rows t0..t1 counted from the top.
struct PixelBox {
    long x0 = 0, x1 = 0, t0 = 0, t1 = 0;
    bool empty() const { return x1 <= x0 || t1 <= t0; }
};

PixelBox innerPixels(const Rect& r, double H, double scale) {
    const double eps = 1e-6;
    PixelBox b;
    b.x0 = long(std::ceil(r.minX() * scale - eps));
    b.x1 = long(std::floor(r.maxX() * scale + eps));
    b.t0 = long(std::ceil((H - r.maxY()) * scale - eps));
    b.t1 = long(std::floor((H - r.minY()) * scale + eps));
    return b;
}

Rect rectOf(const PixelBox& b, double H, double scale) {
    return Rect(b.x0 / scale, H - b.t1 / scale, (b.x1 - b.x0) / scale, (b.t1 - b.t0) / scale);
}

// Moves the pixels of dst - (dx, dt) to dst inside one ARGB32 surface.
void movePixels(cairo_surface_t* s, const PixelBox& dst, long dx, long dt) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const std::size_t bytes = std::size_t(dst.x1 - dst.x0) * 4;
    auto row = [&](long t) {
        std::memmove(data + t * stride + dst.x0 * 4, data + (t - dt) * stride + (dst.x0 - dx) * 4, bytes);
    };
    // Rows in the order that never reads one already written.
    if (dt > 0)
        for (long t = dst.t1 - 1; t >= dst.t0; --t) row(t);
    else
        for (long t = dst.t0; t < dst.t1; ++t) row(t);
    cairo_surface_mark_dirty(s);
}

bool nearInteger(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

}  // namespace

bool Window::Impl::copyOnScroll(View* clip, const AffineTransform& before) {
    if (!surface || surfaceScale != backingScale) return false;
    // While the window is being resized its backing store still has the old
    // size: there is nothing to move pixels in, the whole clip view repaints.
    if (cairo_image_surface_get_width(surface) != std::lround(frame.size.width * surfaceScale) ||
        cairo_image_surface_get_height(surface) != std::lround(frame.size.height * surfaceScale))
        return false;
    auto* cv = dynamic_cast<ClipView*>(clip);
    View* doc = cv ? cv->documentView() : nullptr;
    // Only an opaque document view covering the clip view draws every pixel
    // that moves; anything behind it would not scroll with it.
    if (!doc || doc->isHidden() || doc->isInOverlayPlane() || !doc->isOpaque() ||
        !draw::containsRect(doc->frame(), clip->bounds()))
        return false;
    const AffineTransform after = clip->transformToWindow();
    if (before.a != after.a || before.b != after.b || before.c != after.c || before.d != after.d) return false;
    const double H = frame.size.height, scale = surfaceScale;
    const double dxPoints = after.tx - before.tx, dyPoints = after.ty - before.ty;
    const double dxDev = dxPoints * scale, dtDev = -dyPoints * scale;
    // A move by a fraction of a device pixel cannot be a copy.
    if (!nearInteger(dxDev) || !nearInteger(dtDev)) return false;
    const long dx = std::lround(dxDev), dt = std::lround(dtDev);

    const Rect shown = draw::intersectionRect(after.transformRect(clip->visibleRect()), Rect(0, 0, frame.size.width, H));
    if (shown.isEmpty()) return true;  // nothing shows: nothing to move or repaint
    const PixelBox inner = innerPixels(shown, H, scale);
    PixelBox dst = inner;
    dst.x0 = std::max(inner.x0, inner.x0 + dx);
    dst.x1 = std::min(inner.x1, inner.x1 + dx);
    dst.t0 = std::max(inner.t0, inner.t0 + dt);
    dst.t1 = std::min(inner.t1, inner.t1 + dt);
    // Never outside the backing store, for the pixels read or written.
    const long width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    dst.x0 = std::max({dst.x0, 0L, dx});
    dst.x1 = std::min({dst.x1, width, width + dx});
    dst.t0 = std::max({dst.t0, 0L, dt});
    dst.t1 = std::min({dst.t1, height, height + dt});
    const Point delta(dxPoints, dyPoints);
    auto shifted = [&](const Rect& r) { return Rect(r.origin.x + delta.x, r.origin.y + delta.y, r.size.width, r.size.height); };

    std::vector<Rect> extra;
    if (!dst.empty()) {
        movePixels(surface, dst, dx, dt);
        // Pending repaints of the window's own rectangles moved with the pixels.
        for (const Rect& r : dirty) {
            Rect m = draw::intersectionRect(shifted(r), shown);
            if (!m.isEmpty()) extra.push_back(m);
        }
        // Pending repaints of views that do not scroll with the clip view:
        // their stale pixels moved, their rectangles did not.
        for (View* v : dirtyViews) {
            if (v->isDescendantOf(clip)) continue;
            const AffineTransform t = v->transformToWindow();
            for (const Rect& r : v->dirtyRects()) {
                Rect m = draw::intersectionRect(shifted(t.transformRect(r)), shown);
                if (!m.isEmpty()) extra.push_back(m);
            }
        }
        // Views drawn over the clip view stayed where they are: repaint them
        // there and where their copied pixels landed.
        const View* child = clip;
        for (const View* sup = clip->superview(); sup; child = sup, sup = sup->superview()) {
            bool above = false;
            for (auto& s : sup->subviews()) {
                if (s.get() == child) {
                    above = true;
                    continue;
                }
                if (!above || s->isHidden() || s->isInOverlayPlane()) continue;
                const Rect r = s->transformToWindow().transformRect(s->bounds());
                for (const Rect& a : {r, shifted(r)}) {
                    Rect m = draw::intersectionRect(a, shown);
                    if (!m.isEmpty()) extra.push_back(m);
                }
            }
        }
    }
    // What the move did not fill: the exposed strip (and the clip view's edge
    // pixels that it shares with its neighbours).
    for (const Rect& r : subtractRect(shown, dst.empty() ? Rect() : rectOf(dst, H, scale))) dirty.push_back(r);
    for (const Rect& r : extra) dirty.push_back(r);
    // The overlay does not hold the views' pixels: it repaints over the clip view.
    overlayNeedsDisplay(draw::insetRect(shown, -4, -4));
    if (widget && !dst.empty()) {
        const Rect moved = rectOf(dst, H, scale);
        const double x0 = std::floor(moved.minX()), x1 = std::ceil(moved.maxX());
        const double y0 = std::floor(H - moved.maxY()), y1 = std::ceil(H - moved.minY());
        qtbridge::updateWidget(widget, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    }
    return true;
}

}  // namespace kit
