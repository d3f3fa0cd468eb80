#include "DravelShapes/KnobDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/PixelOver.h"

namespace knobdrawing {

namespace {

std::atomic<bool> preparedImages{true};
std::atomic<bool> straightIntoPixels{true};

enum class Kind { Square, Dot };

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// The colour as the context would set it.
Rgba rgbaOf(const draw::Color& color) {
    if (color.space() == draw::Color::Space::Named && draw::Color::darkSystemColors() && !color.name().empty())
        if (const auto now = draw::Color::named(color.name())) return {now->red(), now->green(), now->blue(), color.alpha()};
    return {color.red(), color.green(), color.blue(), color.alpha()};
}

// One knob in device pixels: its extent (side or diameter), the width of its
// edge or ring, and its colours.
struct Knob {
    Kind kind = Kind::Square;
    double extent = 0, edgeWidth = 0;
    Rgba fill, edge;
    bool edged = false;
    bool operator==(const Knob&) const = default;

    // Pixels of room round the knob's rectangle in its picture: a ring
    // reaches half its width beyond the dot, and a pixel of antialiasing.
    int margin() const { return kind == Kind::Dot && edged ? 1 + static_cast<int>(std::ceil(edgeWidth / 2)) : 0; }
    int pictureSide() const { return static_cast<int>(std::ceil(extent - 1e-9)) + 2 * margin(); }
};

void setSource(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, std::fmin(std::fmax(c.a, 0.0), 1.0)); }

void strokeStyle(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, draw::BezierPath::DefaultMiterLimit);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Draws one layer of the knob (0: its fill, 1: its edge or ring) with its
// rectangle's origin at (0, 0) of the current user space, which is device
// pixels.
void paintLayer(cairo_t* cr, const Knob& k, int layer) {
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (k.kind == Kind::Square) {
        if (layer == 0) {
            cairo_rectangle(cr, 0, 0, k.extent, k.extent);
        } else {
            const double e = k.edgeWidth;
            cairo_rectangle(cr, e / 2, e / 2, k.extent - e, k.extent - e);
        }
    } else {
        draw::BezierPath::oval({0, 0, k.extent, k.extent}).appendToCairo(cr);
    }
    if (layer == 0) {
        setSource(cr, k.fill);
        cairo_fill(cr);
    } else {
        strokeStyle(cr, k.edgeWidth);
        setSource(cr, k.edge);
        cairo_stroke(cr);
    }
}

// The whole knob, its fill and then its edge.
void paintKnob(cairo_t* cr, const Knob& k) {
    paintLayer(cr, k, 0);
    if (k.edged) paintLayer(cr, k, 1);
}

// A knob's prepared pictures, laid down in order. Laying down a picture of
// one operation gives what the operation drawn gives (the same coverage
// blended the same way), and so does a picture of both where the edge's
// pixels are all either clear or opaque (its pixels then replace or keep
// what is under them); an antialiased edge over the fill (a ring round a
// dot, a square of a fractional side) keeps a picture of its own.
struct Prepared {
    struct Picture {
        cairo_surface_t* surface = nullptr;
        cairo_pattern_t* pattern = nullptr;
    };
    Knob knob;
    int side = 1;
    std::vector<Picture> pictures;

    static cairo_surface_t* paint(const Knob& k, int side, int fromLayer, int toLayer) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, k.margin(), k.margin());
        for (int layer = fromLayer; layer <= toLayer; ++layer) paintLayer(cr, k, layer);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        return surface;
    }
    static bool clearOrOpaque(cairo_surface_t* surface) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface), w = cairo_image_surface_get_width(surface),
                  h = cairo_image_surface_get_height(surface);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t a = row[x] >> 24;
                if (a != 0 && a != 255) return false;
            }
        }
        return true;
    }
    void add(cairo_surface_t* surface) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
        pictures.push_back({surface, pattern});
    }

    explicit Prepared(const Knob& k) : knob(k), side(std::max(1, k.pictureSide())) {
        if (!k.edged) {
            add(paint(k, side, 0, 0));
            return;
        }
        cairo_surface_t* edge = paint(k, side, 1, 1);
        if (clearOrOpaque(edge)) {
            cairo_surface_destroy(edge);
            add(paint(k, side, 0, 1));
        } else {
            add(paint(k, side, 0, 0));
            add(edge);
        }
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() {
        for (const Picture& p : pictures) {
            cairo_pattern_destroy(p.pattern);
            cairo_surface_destroy(p.surface);
        }
    }
};

// Each thread keeps its own few pictures (a view's knobs come in a handful
// of kinds, sizes and colours).
struct PreparedCache {
    std::vector<std::unique_ptr<Prepared>> entries;
    const Prepared& picture(const Knob& k) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->knob == k) {
                // The one found last is looked at first next time.
                if (i > 0) std::swap(entries[i], entries[0]);
                return *entries[0];
            }
        if (entries.size() >= 32) entries.pop_back();
        entries.insert(entries.begin(), std::make_unique<Prepared>(k));
        return *entries[0];
    }
};

PreparedCache& cache() {
    thread_local PreparedCache c;
    return c;
}

void compositeOver(const Prepared::Picture& picture, int pictureX, int pictureY, unsigned char* data, int stride, int x0,
                   int y0, int x1, int y1) {
    const unsigned char* src = cairo_image_surface_get_data(picture.surface);
    const int srcStride = cairo_image_surface_get_stride(picture.surface);
    for (int y = y0; y < y1; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y - pictureY) * srcStride) - pictureX;
        auto* d = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = s[x], alpha = p >> 24;
            if (alpha == 255) {
                d[x] = p;
            } else if (p != 0) {
                d[x] = draw::pixelOver(p, d[x]);
            }
        }
    }
}

}  // namespace

// An ARGB surface drawn into straight: its pixels and the clip's boxes in
// them (disjoint, whole pixels, within the surface).
struct PixelTarget {
    struct Box {
        int x0, y0, x1, y1;
    };
    cairo_surface_t* surface = nullptr;
    unsigned char* data = nullptr;
    int stride = 0;
    std::vector<Box> clip;
};

namespace {

struct Placement {
    const Knob* knob;
    double x, y;  // the picture's origin in device pixels
    double surfaceScale, offX, offY;
};

// Sets the user space to device pixels of the surface drawn into.
void usePixelSpace(cairo_t* cr, const Placement& at) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1 / at.surfaceScale, 0, 0, 1 / at.surfaceScale, -at.offX / at.surfaceScale,
                      -at.offY / at.surfaceScale);
    cairo_set_matrix(cr, &m);
}

void layDown(draw::Context& context, const Knob& knob, double originX, double originY, double surfaceScale,
             double offX, double offY, bool pictures, const PixelTarget* pixels) {
    const int margin = knob.margin();
    const Placement at{&knob, originX - margin, originY - margin, surfaceScale, offX, offY};
    if (!pictures || !preparedImages.load(std::memory_order_relaxed)) {
        context.drawWithCairo([&at](cairo_t* cr) {
            usePixelSpace(cr, at);
            cairo_translate(cr, at.x + at.knob->margin(), at.y + at.knob->margin());
            paintKnob(cr, *at.knob);
        });
        return;
    }
    const Prepared* p = &cache().picture(knob);
    if (pixels) {
        // Straight into the surface's pixels, clipped to the clip's boxes.
        const int px = static_cast<int>(at.x), py = static_cast<int>(at.y);
        for (const PixelTarget::Box& b : pixels->clip) {
            const int x0 = std::max(b.x0, px), y0 = std::max(b.y0, py), x1 = std::min(b.x1, px + p->side),
                      y1 = std::min(b.y1, py + p->side);
            if (x0 >= x1 || y0 >= y1) continue;
            cairo_surface_mark_dirty_rectangle(pixels->surface, x0, y0, x1 - x0, y1 - y0);
            for (const Prepared::Picture& picture : p->pictures)
                compositeOver(picture, px, py, pixels->data, pixels->stride, x0, y0, x1, y1);
        }
        return;
    }
    context.drawWithCairo([&at, p](cairo_t* cr) {
        usePixelSpace(cr, at);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, -at.x, -at.y);
        for (const Prepared::Picture& picture : p->pictures) {
            cairo_pattern_set_matrix(picture.pattern, &m);
            cairo_set_source(cr, picture.pattern);
            cairo_new_path(cr);
            cairo_rectangle(cr, at.x, at.y, p->side, p->side);
            cairo_fill(cr);
        }
    });
}

}  // namespace

void setUsesPreparedImages(bool flag) { preparedImages.store(flag, std::memory_order_relaxed); }
void setLaysPicturesIntoPixels(bool flag) { straightIntoPixels.store(flag, std::memory_order_relaxed); }
bool usesPreparedImages() { return preparedImages.load(std::memory_order_relaxed); }
std::size_t preparedImageCount() { return cache().entries.size(); }

KnobPen::KnobPen(draw::Context& context, double pixelsPerPoint)
    : context_(context), ppp_(std::fmax(pixelsPerPoint, 0.01)) {}

// Looks at the surface and the clip when the first knob is drawn: a graphic
// whose knobs all lie outside the pass draws none and looks at nothing.
void KnobPen::prepare() const {
    if (prepared_) return;
    prepared_ = true;
    context_.drawWithCairo([this](cairo_t* cr) {
        cairo_surface_t* target = cairo_get_group_target(cr);
        if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
        double sx = 1, sy = 1, ox = 0, oy = 0;
        cairo_surface_get_device_scale(target, &sx, &sy);
        cairo_surface_get_device_offset(target, &ox, &oy);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (!(sx > 0) || sx != sy || m.xy != 0 || m.yx != 0) return;
        const double xx = m.xx * sx, yy = m.yy * sy;
        if (!(std::fabs(xx) > 0) || !std::isfinite(xx) || std::fabs(std::fabs(xx) - std::fabs(yy)) > 1e-9 * std::fabs(xx))
            return;
        // A clip cutting pixels through blends a laid-down picture once
        // where drawing blends the knob's fill and edge each: only whole-pixel
        // clips (those of a display pass) take the pictures.
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        bool wholePixels = clip->status == CAIRO_STATUS_SUCCESS;
        auto direct = std::make_shared<PixelTarget>();
        const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
        for (int i = 0; wholePixels && i < clip->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clip->rectangles[i];
            double v[4] = {r.x * xx + m.x0 * sx + ox, (r.x + r.width) * xx + m.x0 * sx + ox, r.y * yy + m.y0 * sy + oy,
                           (r.y + r.height) * yy + m.y0 * sy + oy};
            for (double& e : v) {
                if (std::fabs(e - std::round(e)) > 1e-6) wholePixels = false;
                e = std::round(e);
            }
            const int x0 = std::max(0, static_cast<int>(std::min(v[0], v[1]))),
                      x1 = std::min(width, static_cast<int>(std::max(v[0], v[1]))),
                      y0 = std::max(0, static_cast<int>(std::min(v[2], v[3]))),
                      y1 = std::min(height, static_cast<int>(std::max(v[2], v[3])));
            if (x0 < x1 && y0 < y1) direct->clip.push_back({x0, y0, x1, y1});
        }
        cairo_rectangle_list_destroy(clip);
        pictures_ = wholePixels;
        // Laid straight into the pixels where cairo would do no more than
        // composite the pictures over them: an ARGB surface, the context
        // at full opacity, compositing over, with no shadow and no
        // transparency layer open (which keeps count of what is drawn in it).
        if (wholePixels && cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 &&
            cairo_image_surface_get_data(target) && context_.alpha() >= 1 &&
            context_.compositingOperation() == draw::CompositingOperation::SourceOver && !context_.shadow() &&
            context_.transparencyLayerDepth() == 0 && straightIntoPixels.load(std::memory_order_relaxed)) {
            cairo_surface_flush(target);
            direct->surface = target;
            direct->data = cairo_image_surface_get_data(target);
            direct->stride = cairo_image_surface_get_stride(target);
            pixels_ = std::move(direct);
        }
        // Upright and evenly scaled: device pixel = (xx, yy) * user + offset.
        scale_ = xx;
        scaleY_ = yy;
        dx_ = m.x0 * sx + ox;
        dy_ = m.y0 * sy + oy;
        surfaceScale_ = sx;
        offX_ = ox;
        offY_ = oy;
        onPixels_ = true;
    });
}

namespace {
KnobPen::PixelBox pixelsOf(const Knob& k, double originX, double originY) {
    const int margin = k.margin(), side = k.pictureSide();
    const int x = static_cast<int>(originX) - margin, y = static_cast<int>(originY) - margin;
    return {x, y, x + side, y + side};
}
}  // namespace

std::optional<KnobPen::PixelBox> KnobPen::placedPixels(bool square, draw::Point p, double extent, bool ringed) const {
    prepare();
    if (!onPixels_) return std::nullopt;
    const double s = std::fabs(scale_);
    const Knob k{square ? Kind::Square : Kind::Dot, extent * s, s / ppp_, {}, {}, ringed};
    const double cx = scale_ * p.x + dx_, cy = scaleY_ * p.y + dy_;
    return pixelsOf(k, std::floor(cx - k.extent / 2 + 0.5), std::floor(cy - k.extent / 2 + 0.5));
}

std::optional<KnobPen::PixelBox> KnobPen::squarePixels(draw::Point p, double size) const {
    return placedPixels(true, p, size, true);
}

std::optional<KnobPen::PixelBox> KnobPen::dotPixels(draw::Point p, double diameter, bool ringed) const {
    return placedPixels(false, p, diameter, ringed);
}

void KnobPen::square(draw::Point p, double size, const draw::Color& fill, const draw::Color& edge) const {
    prepare();
    if (!onPixels_ || fill.isPattern() || edge.isPattern()) {
        draw::Rect r{p.x - size / 2, p.y - size / 2, size, size};
        context_.fillRect(r, fill);
        draw::BezierPath e = draw::BezierPath::rect(draw::insetRect(r, 0.5 / ppp_, 0.5 / ppp_));
        e.setLineWidth(1 / ppp_);
        context_.stroke(e, edge);
        return;
    }
    const double s = std::fabs(scale_);
    const Knob k{Kind::Square, size * s, s / ppp_, rgbaOf(fill), rgbaOf(edge), true};
    const double cx = scale_ * p.x + dx_, cy = scaleY_ * p.y + dy_;
    layDown(context_, k, std::floor(cx - k.extent / 2 + 0.5), std::floor(cy - k.extent / 2 + 0.5), surfaceScale_, offX_,
            offY_, pictures_,
            pixels_.get());
}

void KnobPen::dot(draw::Point p, double diameter, const draw::Color& fill, const std::optional<draw::Color>& ring) const {
    prepare();
    if (!onPixels_ || fill.isPattern() || (ring && ring->isPattern())) {
        const double r = diameter / 2;
        draw::BezierPath d = draw::BezierPath::oval({p.x - r, p.y - r, diameter, diameter});
        context_.fill(d, fill);
        if (ring) {
            d.setLineWidth(1 / ppp_);
            context_.stroke(d, *ring);
        }
        return;
    }
    const double s = std::fabs(scale_);
    const Knob k{Kind::Dot, diameter * s, s / ppp_, rgbaOf(fill), ring ? rgbaOf(*ring) : Rgba{}, ring.has_value()};
    const double cx = scale_ * p.x + dx_, cy = scaleY_ * p.y + dy_;
    layDown(context_, k, std::floor(cx - k.extent / 2 + 0.5), std::floor(cy - k.extent / 2 + 0.5), surfaceScale_, offX_,
            offY_, pictures_,
            pixels_.get());
}

}  // namespace knobdrawing
