// draw::Context on cairo. cairo keeps the transform, clip, compositing
// operator and anti-aliasing (saved with cairo_save); the context keeps the
// rest of the graphics state (colours, line attributes, alpha, shadow,
// interpolation) in a parallel stack.
//
// Every drawing operation goes through perform(): it draws the shadow (when
// one is set) from an offscreen alpha mask of the operation, blurred and
// tinted, and then the operation itself with the global alpha.

#include "draw/Context.h"
#include "draw/ClipPixels.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "draw/ContextBlur.h"
#include "draw/ContextPrivate.h"
#include "draw/Targets.h"
#include "draw/Gradient.h"
#include "draw/TextLayout.h"

namespace draw {

namespace {

// Two pairs share a cairo operator: Highlight draws like SourceOver, and PlusDarker like Darken.
// The mapping therefore cannot be read backwards, which is why the state keeps the
// CompositingOperation itself for the getter. The return after the switch covers values outside
// the enumeration.
cairo_operator_t cairoOperator(CompositingOperation op) {
    switch (op) {
    case CompositingOperation::Clear: return CAIRO_OPERATOR_CLEAR;
    case CompositingOperation::Copy: return CAIRO_OPERATOR_SOURCE;
    case CompositingOperation::SourceOver: return CAIRO_OPERATOR_OVER;
    case CompositingOperation::SourceIn: return CAIRO_OPERATOR_IN;
    case CompositingOperation::SourceOut: return CAIRO_OPERATOR_OUT;
    case CompositingOperation::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case CompositingOperation::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case CompositingOperation::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case CompositingOperation::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case CompositingOperation::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case CompositingOperation::XOR: return CAIRO_OPERATOR_XOR;
    case CompositingOperation::PlusDarker: return CAIRO_OPERATOR_DARKEN;
    case CompositingOperation::Highlight: return CAIRO_OPERATOR_OVER;
    case CompositingOperation::PlusLighter: return CAIRO_OPERATOR_ADD;
    case CompositingOperation::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case CompositingOperation::Screen: return CAIRO_OPERATOR_SCREEN;
    case CompositingOperation::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case CompositingOperation::Darken: return CAIRO_OPERATOR_DARKEN;
    case CompositingOperation::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case CompositingOperation::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case CompositingOperation::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case CompositingOperation::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case CompositingOperation::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case CompositingOperation::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case CompositingOperation::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case CompositingOperation::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case CompositingOperation::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case CompositingOperation::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case CompositingOperation::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_line_cap_t cairoCap(LineCapStyle cap) {
    switch (cap) {
    case LineCapStyle::Butt: return CAIRO_LINE_CAP_BUTT;
    case LineCapStyle::Round: return CAIRO_LINE_CAP_ROUND;
    case LineCapStyle::Square: return CAIRO_LINE_CAP_SQUARE;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(LineJoinStyle join) {
    switch (join) {
    case LineJoinStyle::Miter: return CAIRO_LINE_JOIN_MITER;
    case LineJoinStyle::Round: return CAIRO_LINE_JOIN_ROUND;
    case LineJoinStyle::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    }
    return CAIRO_LINE_JOIN_MITER;
}

cairo_fill_rule_t cairoRule(WindingRule rule) {
    return rule == WindingRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// Field order matters here: a, b, c, d, tx, ty stand for xx, yx, xy, yy, x0, y0, the argument
// order of cairo_matrix_init. toCairo() below relies on the same order, so the two undo each
// other.
AffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// The device-space bounding box of a user-space box given by two corners.
struct DeviceBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The negated comparisons make a box with a NaN edge count as empty, as well as one whose
    // edges are equal or crossed.
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
};

// Transforms all four corners, because two opposite ones are not enough under rotation: the unit
// square turned by 45 degrees sends (0,0) and (1,1) to points with the same x, yet the square is
// about 1.41 wide. The arrays are overwritten in place with the device coordinates.
DeviceBox userBoxToDevice(cairo_t* cr, double ux0, double uy0, double ux1, double uy1) {
    double xs[4] = {ux0, ux1, ux0, ux1};
    double ys[4] = {uy0, uy0, uy1, uy1};
    DeviceBox b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        b.x0 = std::min(b.x0, xs[i]);
        b.y0 = std::min(b.y0, ys[i]);
        b.x1 = std::max(b.x1, xs[i]);
        b.y1 = std::max(b.y1, ys[i]);
    }
    return b;
}

// Boxes that do not meet give crossed edges rather than a zero box: 0..10 and 20..30 give x0 = 20
// and x1 = 10. Callers must test empty() before using the width or height.
DeviceBox intersect(const DeviceBox& a, const DeviceBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// NaN is tested first because std::clamp would hand it back unchanged.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

namespace {
std::atomic<std::size_t> pathsInRowBands{0};
}  // namespace

struct Context::Impl {
    struct State {
        Color fill = Color::blackColor();
        Color stroke = Color::blackColor();
        double lineWidth = 1.0;
        LineCapStyle cap = LineCapStyle::Butt;
        LineJoinStyle join = LineJoinStyle::Miter;
        double miterLimit = 10.0;
        std::vector<double> dash;
        double dashPhase = 0;
        double alpha = 1.0;
        CompositingOperation op = CompositingOperation::SourceOver;
        std::optional<Shadow> shadow;
        bool antialias = true;
        InterpolationQuality interpolation = InterpolationQuality::Default;
    };
    struct Layer {
        std::size_t stackDepth = 0;  // saved states when the layer began (its own save included)
        std::optional<DeviceBox> bounds;  // device box of the bounds given at begin
        // What was drawn into the layer (device box), while every operation
        // said where it draws; its composite (and shadow) covers only that.
        DeviceBox inked{INFINITY, INFINITY, -INFINITY, -INFINITY};
        bool unbounded = false;
    };

    cairo_t* cr = nullptr;
    ContextInfo info;
    cairo_matrix_t base{};
    cairo_matrix_t baseInverse{};
    double deviceScale = 1.0;
    // Pixels per cairo device unit of an image surface with a device scale
    // (a window's backing store on a 2x screen): shadows are rasterised at it.
    double surfaceScale = 1.0;
    State st;
    std::vector<State> stack;
    std::vector<Layer> layers;
    // Large paths drawn in bands of device rows (setPathsInRowBands).
    Context::RowBandRunner rowBands;
    std::size_t rowBandsFewestElements = 0;

    // One drawing operation. draw() paints with the source it sets up,
    // multiplying `alpha` into it when appliesAlpha is set; extents()
    // answers its device bounding box (only asked for when a shadow is drawn;
    // empty means "the clip").
    struct Operation {
        // With a shadow set this runs twice, first on the shadow's mask and then on the context or
        // a group. It must therefore draw on the cairo_t it is given and bring the same result
        // each time.
        std::function<void(cairo_t*, double alpha)> draw;
        // Cleared for drawing that cannot take an alpha, such as text with its own colours;
        // perform() then fades the finished result through a group.
        bool appliesAlpha = true;
        std::function<DeviceBox(cairo_t*)> extents;
        // Compose the drawing first and apply the operator to the result as
        // a whole (for drawing that sets its own operators).
        bool composeAsWhole = false;
    };

    // A cairo error status is permanent for its context, so once this turns false it stays false
    // and drawing stops.
    bool ok() const { return cr && cairo_status(cr) == CAIRO_STATUS_SUCCESS; }

    // cairo_matrix_multiply applies its first matrix first. The current matrix is the user's
    // transform followed by the base, so following it with the inverse of the base leaves the
    // user's part. With a base scale of 2 and a translation by 10, the current x0 is 20 and the
    // result's is 10.
    cairo_matrix_t userToBase() const {
        cairo_matrix_t ctm, r;
        cairo_get_matrix(cr, &ctm);
        cairo_matrix_multiply(&r, &ctm, &baseInverse);
        return r;
    }

    // cairo's device space has y running down. A positive determinant means the base does not
    // mirror it, so y runs down in the default user space too.
    bool baseFlipped() const { return base.xx * base.yy - base.xy * base.yx > 0; }

    // Sets a colour (or pattern colour) as the source of c, whose user
    // space is the context's current one.
    void setColorSource(cairo_t* c, const Color& color, double alpha) const {
        // The alpha argument is not used for a pattern colour. Callers clear appliesAlpha for
        // patterns, so perform() applies the alpha to a group instead. A pattern without a surface
        // becomes a fully transparent source.
        if (color.isPattern()) {
            const auto& image = color.patternImage();
            cairo_surface_t* surface = image ? image->cairoSurface() : nullptr;
            if (!surface) {
                cairo_set_source_rgba(c, 0, 0, 0, 0);
                return;
            }
            // Tiles start at the origin of the default user space and show
            // upright on the device.
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            // Image pixels per user unit: a bitmap of 144 dpi has 2 pixels to each unit of 1/72
            // inch, so it tiles at half its pixel size. Vector images are taken as one to one.
            const double kx = image->isVector() ? 1.0 : image->dpiX() / 72.0;
            const double ky = image->isVector() ? 1.0 : image->dpiY() / 72.0;
            // A pattern matrix maps user space to image space, so it runs from the current space
            // back to the base and then to pixels. Including userToBase() cancels the current
            // transform, which keeps the tiles in place when the drawing is translated or scaled.
            // The y factor is negative when the base has y up, because image rows run down.
            cairo_matrix_t toBase = userToBase(), scale, m;
            cairo_matrix_init_scale(&scale, kx, baseFlipped() ? ky : -ky);
            cairo_matrix_multiply(&m, &toBase, &scale);
            cairo_pattern_set_matrix(pattern, &m);
            cairo_set_source(c, pattern);
            // The source holds its own reference, so the pattern can be released at once.
            cairo_pattern_destroy(pattern);
            return;
        }
        if (color.space() == Color::Space::Named && Color::darkSystemColors() && !color.name().empty())
            // A system colour made before the appearance changed is drawn
            // with the current appearance's value, keeping its own alpha.
            if (const auto now = Color::named(color.name())) {
                cairo_set_source_rgba(c, now->red(), now->green(), now->blue(), clamp01(color.alpha() * alpha));
                return;
            }
        cairo_set_source_rgba(c, color.red(), color.green(), color.blue(), clamp01(color.alpha() * alpha));
    }

    void setLineStyle(cairo_t* c) const {
        cairo_set_line_width(c, st.lineWidth);
        cairo_set_line_cap(c, cairoCap(st.cap));
        cairo_set_line_join(c, cairoJoin(st.join));
        cairo_set_miter_limit(c, st.miterLimit);
        setDash(c, st.dash, st.dashPhase);
    }

    // A negative length or an all-zero pattern would put cairo into a lasting error state, so such
    // input gives a solid line instead: {3, -1} fails the range test and {0, 0} has a total of 0.
    // The form !(d >= 0) also catches NaN.
    static void setDash(cairo_t* c, const std::vector<double>& dash, double phase) {
        bool usable = !dash.empty();
        double total = 0;
        for (double d : dash) {
            if (!(d >= 0) || !std::isfinite(d)) usable = false;
            total += d;
        }
        if (usable && total > 0)
            cairo_set_dash(c, dash.data(), static_cast<int>(dash.size()), phase);
        else
            cairo_set_dash(c, nullptr, 0, 0);
    }

    // A width of zero (or less) draws the thinnest line the device shows:
    // one device pixel.
    static void fixHairline(cairo_t* c) {
        // Measures one device unit along both axes in user space and takes the longer result.
        // Under a scale of 2 the distance (1, 1) becomes (0.5, 0.5), and a width of 0.5 covers one
        // device unit again. This depends on the current matrix, so it runs for each stroke and
        // not in setLineWidth().
        if (cairo_get_line_width(c) > 0) return;
        double dx = 1, dy = 1;
        cairo_device_to_user_distance(c, &dx, &dy);
        cairo_set_line_width(c, std::max(std::fabs(dx), std::fabs(dy)));
    }

    // cairo answers the clip in user space. Taking the box of its transformed corners may give
    // more than the clip under rotation, which costs shadow pixels but loses none.
    DeviceBox clipDeviceBox() const {
        double x0, y0, x1, y1;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        // An unbounded surface (a recording) answers infinite extents.
        constexpr double Far = 1e9;
        // Infinite values must be caught before the corners are transformed, since infinity times
        // a zero matrix entry is NaN.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return {-Far, -Far, Far, Far};
        return userBoxToDevice(cr, x0, y0, x1, y1);
    }

    // Records where op draws in the innermost transparency layer: an
    // operation that does not say, or whose shadow or compositing reaches
    // beyond it, leaves the layer unbounded.
    void noteInk(const Operation& op) {
        if (layers.empty()) return;
        Layer& layer = layers.back();
        if (layer.unbounded) return;
        if (!op.extents || st.shadow || st.op != CompositingOperation::SourceOver) {
            layer.unbounded = true;
            return;
        }
        const DeviceBox e = op.extents(cr);
        if (e.empty()) return;
        layer.inked = {std::min(layer.inked.x0, e.x0), std::min(layer.inked.y0, e.y0), std::max(layer.inked.x1, e.x1),
                       std::max(layer.inked.y1, e.y1)};
    }

    void perform(const Operation& op) {
        if (!ok() || !(st.alpha > 0)) return;
        noteInk(op);
        if (st.shadow) drawShadow(op);
        if (st.alpha >= 1.0 && !op.composeAsWhole) {
            op.draw(cr, 1.0);
        } else if (op.appliesAlpha && !op.composeAsWhole) {
            op.draw(cr, st.alpha);
        } else {
            // Compose the operation at full opacity, then paint it with the
            // alpha and the compositing operator.
            cairo_push_group(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            op.draw(cr, 1.0);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, st.alpha);
        }
    }

    // Renders the operation into an alpha-only surface, blurs it and uses it as a mask for the
    // shadow colour. The colours of the operation play no part, only its coverage. Each early
    // return leaves out just the shadow; perform() still draws the operation.
    void drawShadow(const Operation& op) {
        const Shadow& shadow = *st.shadow;
        const Color color = shadow.color.isPattern() ? Color::blackColor() : shadow.color;
        // The global alpha enters here because the mask is drawn at full alpha. A shadow colour of
        // alpha 0.5 under a global alpha of 0.5 paints at 0.25.
        const double shadowAlpha = clamp01(color.alpha() * st.alpha);
        if (!(shadowAlpha > 0)) return;

        // Offset and blur in device units; they ignore the current transform.
        double offX = shadow.offset.width, offY = shadow.offset.height;
        // Transforms the offset as a distance, without the base's translation. With a base that
        // turns y over, an offset height of -3 becomes 3 device units downwards.
        cairo_matrix_transform_distance(&base, &offX, &offY);
        // Mask pixels per cairo device unit. A vector device has no pixels of its own, so its
        // raster scale is used, but never less than 1.
        const double raster = info.vectorDevice ? std::max(1.0, info.rasterScale) : surfaceScale;
        // The standard deviation, in mask pixels, is half the blur radius: a radius of 4 with a
        // device scale of 1 and a raster of 2 gives 4 * 1 * 2 / 2 = 4. A negative radius counts as
        // no blur.
        const double sigma = std::max(0.0, shadow.blurRadius) * deviceScale * raster / 2.0;
        const int pad = detail::shadowBlurPadding(sigma);
        const double padDevice = pad / raster;

        // Only the part of the operation whose shadow can fall inside the
        // clip is rendered.
        DeviceBox clip = clipDeviceBox();
        // The clip moved back by the offset and widened by the reach of the blur. With a clip of
        // 0..100, an offset of 5 and a padding of 3, drawing between -8 and 98 can cast a shadow
        // into the clip.
        DeviceBox need{clip.x0 - offX - padDevice, clip.y0 - offY - padDevice, clip.x1 - offX + padDevice,
                       clip.y1 - offY + padDevice};
        DeviceBox box = need;
        // Without an extents function the whole needed area is rendered. An extents function that
        // answers an empty box means there is nothing to cast a shadow.
        if (op.extents) {
            DeviceBox e = op.extents(cr);
            if (e.empty()) return;
            box = intersect(need, DeviceBox{e.x0 - padDevice, e.y0 - padDevice, e.x1 + padDevice, e.y1 + padDevice});
        }
        if (box.empty()) return;
        // Rounds the origin down to a whole mask pixel so that the mask samples the drawing on the
        // same grid as the surface. With a raster of 2, 10.3 becomes floor(20.6) / 2 = 10; a right
        // edge of 15.1 then needs ceil(5.1 * 2) = 11 pixels.
        const double ox = std::floor(box.x0 * raster) / raster;
        const double oy = std::floor(box.y0 * raster) / raster;
        const int w = static_cast<int>(std::ceil((box.x1 - ox) * raster));
        const int h = static_cast<int>(std::ceil((box.y1 - oy) * raster));
        // Masks beyond 2^28 pixels, such as anything larger than 16384 by 16384, are not made and
        // the shadow is left out. The product is taken in long long because it can exceed an int.
        if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > (1LL << 28)) return;

        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        // On failure cairo returns an error surface rather than null, and it is still released
        // with cairo_surface_destroy.
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            return;
        }
        cairo_t* mc = cairo_create(mask);
        cairo_matrix_t ctm, toMask, m;
        cairo_get_matrix(cr, &ctm);
        // User space goes through the current matrix to device space and from there to mask
        // pixels. With ox = 10 and a raster of 2, device x 12 lands on 12 * 2 - 20 = 4.
        cairo_matrix_init_translate(&toMask, -ox * raster, -oy * raster);
        toMask.xx = raster;
        toMask.yy = raster;
        cairo_matrix_multiply(&m, &ctm, &toMask);
        cairo_set_matrix(mc, &m);
        // The mask must be drawn with the same edge quality and curve flattening as the operation,
        // or the shadow's outline would differ from its shape.
        cairo_set_antialias(mc, cairo_get_antialias(cr));
        cairo_set_tolerance(mc, cairo_get_tolerance(cr));
        op.draw(mc, 1.0);
        cairo_destroy(mc);
        // cairo must finish its pending drawing before the pixels are changed directly, and must
        // be told afterwards that they changed; the blur has to stay between these two calls.
        cairo_surface_flush(mask);
        detail::blurAlphaMask(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask), sigma);
        cairo_surface_mark_dirty(mask);

        cairo_save(cr);
        // With the identity matrix, the pattern matrix below maps device space straight to the
        // mask.
        cairo_identity_matrix(cr);
        cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), shadowAlpha);
        cairo_pattern_t* mp = cairo_pattern_create_for_surface(mask);
        cairo_matrix_t pm;
        cairo_matrix_init_scale(&pm, raster, raster);
        // The translation applies before the scale, and it carries the offset. With ox = 10, an
        // offset of 5 and a raster of 2, device x 17 reads mask pixel (17 - 15) * 2 = 4, the one
        // that device x 12 was drawn to.
        cairo_matrix_translate(&pm, -(ox + offX), -(oy + offY));
        cairo_pattern_set_matrix(mp, &pm);
        // The context's clip and compositing operator are still in force, so the shadow is
        // composited the same way as the operation itself.
        cairo_mask(cr, mp);
        cairo_pattern_destroy(mp);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }

    // Whether a fill or stroke of path in color may be drawn in bands of
    // rows: a large path in a plain colour (a pattern's or a system colour's
    // source is not made on other threads).
    bool drawsInRowBands(const BezierPath& path, const Color& color) const {
        if (!rowBands || path.elementCount() < rowBandsFewestElements) return false;
        if (color.isPattern()) return false;
        if (color.space() == Color::Space::Named && Color::darkSystemColors() && !color.name().empty()) return false;
        return true;
    }

    // Draws, by draw, what the context would draw into its target in bands
    // of the target's device rows, each band with a cairo context of its own
    // over the same pixels: the same transform, operator, antialiasing and
    // tolerance, and the clip cut to the band's rows. A clip cut along whole
    // rows of pixels leaves every pixel of those rows as the drawing under
    // the whole clip gives it. draw reads only what does not change while
    // the bands run (the path and the colour). False, having drawn nothing:
    // the target is no image of pixels the context draws straight into (a
    // layer pushed, vector output), or the clip is not one rectangle of
    // whole pixels.
    bool drawInRowBands(std::size_t items, const std::function<DeviceBox(cairo_t*)>& extents,
                        const std::function<void(cairo_t*)>& draw) {
        cairo_surface_t* target = cairo_get_target(cr);
        if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
            return false;
        const cairo_format_t format = cairo_image_surface_get_format(target);
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
        unsigned char* data = cairo_image_surface_get_data(target);
        const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
        const int stride = cairo_image_surface_get_stride(target);
        if (!data || width <= 0 || height <= 0 || detail::firstRowOfSurface(target) != 0) return false;
        double sx = 1, sy = 1, ox = 0, oy = 0;
        cairo_surface_get_device_scale(target, &sx, &sy);
        cairo_surface_get_device_offset(target, &ox, &oy);
        // The clip as device pixel rectangles, within the surface.
        const std::optional<std::vector<PixelBox>> boxes = clipPixelBoxes(cr, sx, sy, ox, oy);
        // A clip of several rectangles is not cut: cairo samples the edges
        // of a path under such a clip otherwise than under each band's part
        // of it (a few levels in a few pixels).
        if (!boxes) return false;
        std::optional<PixelBox> clip;
        for (const PixelBox& p : *boxes) {
            if (p.x0 >= p.x1 || p.y0 >= p.y1) continue;
            if (clip) return false;
            clip = PixelBox{std::max(p.x0, 0), std::max(p.y0, 0), std::min(p.x1, width), std::min(p.y1, height)};
        }
        if (!clip || clip->x0 >= clip->x1) return false;
        // The rows the drawing may touch within the clip.
        int top = clip->y0, bottom = clip->y1;
        const DeviceBox e = extents(cr);
        if (std::isfinite(e.y0) && std::isfinite(e.y1)) {
            top = std::max(top, static_cast<int>(std::clamp(std::floor(e.y0 * sy + oy) - 2, -1.0, 1e8)));
            bottom = std::min(bottom, static_cast<int>(std::clamp(std::ceil(e.y1 * sy + oy) + 2, -1.0, 1e8)));
        }
        if (top >= bottom) return false;
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        const cairo_antialias_t antialias = cairo_get_antialias(cr);
        const double tolerance = cairo_get_tolerance(cr);
        const cairo_operator_t op = cairo_get_operator(cr);
        cairo_surface_flush(target);
        rowBands(top, bottom, items, [&](int y0, int y1) {
            // The band's own surface over the target's memory, in the same
            // device space; its clip keeps it to its rows.
            cairo_surface_t* band = cairo_image_surface_create_for_data(data, format, width, height, stride);
            cairo_surface_set_device_scale(band, sx, sy);
            cairo_surface_set_device_offset(band, ox, oy);
            cairo_t* bc = cairo_create(band);
            const int r0 = std::max(clip->y0, y0), r1 = std::min(clip->y1, y1);
            if (r0 < r1) {
                cairo_rectangle(bc, (clip->x0 - ox) / sx, (r0 - oy) / sy, (clip->x1 - clip->x0) / sx, (r1 - r0) / sy);
                cairo_clip(bc);
                cairo_set_matrix(bc, &ctm);
                cairo_set_antialias(bc, antialias);
                cairo_set_tolerance(bc, tolerance);
                cairo_set_operator(bc, op);
                draw(bc);
            }
            cairo_destroy(bc);
            cairo_surface_destroy(band);
        });
        cairo_surface_mark_dirty(target);
        cairo_new_path(cr);
        pathsInRowBands.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // Operations on paths.
    static DeviceBox fillExtents(cairo_t* c, const BezierPath& path) {
        // The path is cleared before, so that leftovers do not widen the box, and after, so that
        // the measured path is not drawn by a later call. The box covers the path's geometry
        // whatever the winding rule, which is enough for bounding a shadow.
        cairo_new_path(c);
        path.appendToCairo(c);
        double x0, y0, x1, y1;
        cairo_path_extents(c, &x0, &y0, &x1, &y1);
        cairo_new_path(c);
        return userBoxToDevice(c, x0, y0, x1, y1);
    }

    void fillPath(const BezierPath& path, WindingRule rule, const Color& color) {
        if (path.isEmpty()) return;
        Operation op;
        op.appliesAlpha = !color.isPattern();
        const auto fill = [&](cairo_t* c, double alpha) {
            cairo_new_path(c);
            path.appendToCairo(c);
            cairo_set_fill_rule(c, cairoRule(rule));
            setColorSource(c, color, alpha);
            cairo_fill(c);
        };
        op.extents = [&](cairo_t* c) { return fillExtents(c, path); };
        op.draw = [&](cairo_t* c, double alpha) {
            if (c != cr || !drawsInRowBands(path, color) ||
                !drawInRowBands(path.elementCount(), op.extents, [&](cairo_t* band) { fill(band, alpha); }))
                fill(c, alpha);
        };
        perform(op);
    }

    void strokePath(const BezierPath& path, const Color& color, LineStyleSource source) {
        if (path.isEmpty()) return;
        auto applyStyle = [&](cairo_t* c) {
            if (source == LineStyleSource::Path)
                path.applyStrokeAttributes(c);
            else
                setLineStyle(c);
            fixHairline(c);
        };
        Operation op;
        op.appliesAlpha = !color.isPattern();
        const auto stroke = [&](cairo_t* c, double alpha) {
            cairo_new_path(c);
            path.appendToCairo(c);
            cairo_save(c);
            applyStyle(c);
            setColorSource(c, color, alpha);
            cairo_stroke(c);
            cairo_restore(c);
        };
        // The device box of the styled path's user box: its exact stroke
        // (exact), or its points and as far round them as the pen, a mitre
        // or a square cap reaches (not exact: no stroke of the whole path).
        const auto strokeBox = [&](cairo_t* c, bool exact) {
            cairo_save(c);
            cairo_new_path(c);
            path.appendToCairo(c);
            applyStyle(c);
            double x0, y0, x1, y1, reach = 0;
            if (exact) {
                cairo_stroke_extents(c, &x0, &y0, &x1, &y1);
            } else {
                cairo_path_extents(c, &x0, &y0, &x1, &y1);
                const double half = cairo_get_line_width(c) / 2;
                reach = half * M_SQRT2;
                if (cairo_get_line_join(c) == CAIRO_LINE_JOIN_MITER) reach = std::max(reach, half * cairo_get_miter_limit(c));
            }
            cairo_new_path(c);
            DeviceBox b = userBoxToDevice(c, x0 - reach, y0 - reach, x1 + reach, y1 + reach);
            cairo_restore(c);
            return b;
        };
        // The rows a stroke drawn in bands may touch.
        const auto rowsReached = [&](cairo_t* c) { return strokeBox(c, false); };
        op.draw = [&](cairo_t* c, double alpha) {
            if (c != cr || !drawsInRowBands(path, color) ||
                !drawInRowBands(path.elementCount(), rowsReached, [&](cairo_t* band) { stroke(band, alpha); }))
                stroke(c, alpha);
        };
        op.extents = [&](cairo_t* c) { return strokeBox(c, true); };
        perform(op);
    }

    // Paints a pattern over the clip (optionally restricted to a path).
    void paintPattern(cairo_pattern_t* pattern, const BezierPath* path) {
        Operation op;
        op.appliesAlpha = true;
        op.draw = [&](cairo_t* c, double alpha) {
            // The save confines the clip to this operation. A clip can only shrink, so without the
            // restore later drawing would stay limited to the path.
            cairo_save(c);
            if (path) {
                cairo_new_path(c);
                path->appendToCairo(c);
                cairo_set_fill_rule(c, cairoRule(path->windingRule()));
                cairo_clip(c);
            }
            cairo_set_source(c, pattern);
            if (alpha < 1.0)
                cairo_paint_with_alpha(c, alpha);
            else
                cairo_paint(c);
            cairo_restore(c);
        };
        // Without a path there are no extents, so a shadow is computed from the whole area of the
        // clip.
        if (path) op.extents = [&](cairo_t* c) { return fillExtents(c, *path); };
        perform(op);
    }
};

// ---- construction -------------------------------------------------------------

Context::Context(cairo_t* cr, const ContextInfo& info) : impl_(std::make_unique<Impl>()) {
    // Takes its own reference, so the caller may release its one while this context lives.
    impl_->cr = cr ? cairo_reference(cr) : nullptr;
    impl_->info = info;
    cairo_matrix_init_identity(&impl_->base);
    if (cr) cairo_get_matrix(cr, &impl_->base);
    impl_->baseInverse = impl_->base;
    // A singular base has no inverse. The identity then stands in, and the transform is reported
    // as the plain cairo matrix.
    if (cairo_matrix_invert(&impl_->baseInverse) != CAIRO_STATUS_SUCCESS)
        cairo_matrix_init_identity(&impl_->baseInverse);
    const double det = impl_->base.xx * impl_->base.yy - impl_->base.xy * impl_->base.yx;
    // A base that scales by 2 and 3 gives sqrt(6), about 2.45. The absolute value lets a flipped
    // base, whose determinant is negative, give the same scale as an unflipped one.
    impl_->deviceScale = det != 0 && std::isfinite(det) ? std::sqrt(std::fabs(det)) : 1.0;
    if (cr) {
        double sx = 1, sy = 1;
        cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
        const double mean = (sx + sy) / 2;
        // A mean scale outside 1..16 is treated as 1, so the shadow raster stays within bounds: 2
        // by 2 gives 2, and 0.5 by 0.5 gives 1.
        impl_->surfaceScale = std::isfinite(mean) && mean >= 1 && mean <= 16 ? mean : 1.0;
    }
    if (cr) {
        impl_->st.antialias = cairo_get_antialias(cr) != CAIRO_ANTIALIAS_NONE;
        // Matches the SourceOver that a new state starts with. Anti-aliasing goes the other way
        // and is read from cairo; colours and line attributes start at their defaults whatever the
        // cairo context had.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
}

// Leaves the cairo context at the save depth it was handed over with, compositing layers still
// open. Layers must end first: restoreGState() refuses to go below the innermost layer's depth, so
// the second loop would never finish with a layer open. A moved-from object has no impl_ and does
// nothing.
Context::~Context() {
    if (!impl_) return;
    if (impl_->cr) {
        while (!impl_->layers.empty()) endTransparencyLayer();
        while (!impl_->stack.empty()) restoreGState();
        cairo_destroy(impl_->cr);
    }
}

Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&& other) noexcept {
    if (this != &other) {
        // Moving the old contents into a local lets its destructor close the open layers and
        // states and release the cairo reference at the end of the block.
        Context dying(std::move(*this));
        impl_ = std::move(other.impl_);
    }
    return *this;
}

cairo_t* Context::cairo() const { return impl_->cr; }

void Context::drawInto(cairo_t* cr, const std::function<void()>& draw) {
    if (!impl_->cr || !cr) return draw();
    struct Own {
        Impl& impl;
        cairo_t* cr;
        ~Own() { impl.cr = cr; }
    } own{*impl_, impl_->cr};
    impl_->cr = cr;
    draw();
}
const ContextInfo& Context::info() const { return impl_->info; }
bool Context::isDrawingToScreen() const { return impl_->info.drawingToScreen; }
bool Context::isPrinting() const { return impl_->info.printing; }
void Context::setDrawingToScreen(bool flag) { impl_->info.drawingToScreen = flag; }
void Context::setPrinting(bool flag) { impl_->info.printing = flag; }
bool Context::hasError() const { return !impl_->ok(); }

// ---- graphics state -------------------------------------------------------------

void Context::saveGState() {
    if (!impl_->cr) return;
    // Both saves form a pair that restoreGState() undoes together.
    cairo_save(impl_->cr);
    impl_->stack.push_back(impl_->st);
}

void Context::restoreGState() {
    if (!impl_->cr) return;
    // A transparency layer's own saved state is restored only by its end.
    const std::size_t floor = impl_->layers.empty() ? 0 : impl_->layers.back().stackDepth;
    // A restore without a matching save is ignored, where cairo_restore would put the context into
    // an error state. If a layer begins after two saves, its own save makes the depth 3, and
    // restores inside the layer stop there.
    if (impl_->stack.size() <= floor) return;
    cairo_restore(impl_->cr);
    impl_->st = std::move(impl_->stack.back());
    impl_->stack.pop_back();
}

// Open transparency layers count as well, since each one saves a state.
int Context::gStateDepth() const { return static_cast<int>(impl_->stack.size()); }

// ---- transform ------------------------------------------------------------------

AffineTransform Context::getTransform() const {
    if (!impl_->cr) return {};
    return fromCairo(impl_->userToBase());
}

void Context::setTransform(const AffineTransform& transform) {
    // A singular matrix would put cairo into an error state for good.
    if (!impl_->cr || !std::isfinite(transform.determinant()) || transform.determinant() == 0) return;
    cairo_matrix_t t = toCairo(transform), m;
    // Replaces the current transform instead of adding to it, but keeps the base underneath: with
    // a base scale of 2, a translation by 10 gives a device offset of 20.
    cairo_matrix_multiply(&m, &t, &impl_->base);
    cairo_set_matrix(impl_->cr, &m);
}

// The new transform applies to coordinates before the ones already in force. A singular or
// non-finite one is ignored and the current transform stays.
void Context::concat(const AffineTransform& transform) {
    if (!impl_->cr) return;
    if (!std::isfinite(transform.determinant()) || transform.determinant() == 0) return;
    cairo_matrix_t t = toCairo(transform);
    cairo_transform(impl_->cr, &t);
}

void Context::translate(double dx, double dy) {
    if (impl_->cr && std::isfinite(dx) && std::isfinite(dy)) cairo_translate(impl_->cr, dx, dy);
}

void Context::scale(double sx, double sy) {
    // A zero factor would make the matrix singular, so it is skipped like the other unusable
    // transforms.
    if (impl_->cr && std::isfinite(sx) && std::isfinite(sy) && sx != 0 && sy != 0) cairo_scale(impl_->cr, sx, sy);
}

void Context::rotate(double radians) {
    if (impl_->cr && std::isfinite(radians)) cairo_rotate(impl_->cr, radians);
}

void Context::rotateDegrees(double degrees) { rotate(degreesToRadians(degrees)); }

// Includes the base matrix, unlike getTransform(), which leaves it out.
AffineTransform Context::userToDeviceTransform() const {
    if (!impl_->cr) return {};
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    return fromCairo(m);
}

Point Context::convertPointToDevice(Point p) const {
    if (impl_->cr) cairo_user_to_device(impl_->cr, &p.x, &p.y);
    return p;
}

Point Context::convertPointFromDevice(Point p) const {
    if (impl_->cr) cairo_device_to_user(impl_->cr, &p.x, &p.y);
    return p;
}

Size Context::convertSizeToDevice(Size s) const {
    // Transforms a distance, so the translation is left out and the signs may change: where y runs
    // up, a size of 10 by 5 comes back as 10 by -5 at a scale of 1.
    if (impl_->cr) cairo_user_to_device_distance(impl_->cr, &s.width, &s.height);
    return s;
}

Size Context::convertSizeFromDevice(Size s) const {
    if (impl_->cr) cairo_device_to_user_distance(impl_->cr, &s.width, &s.height);
    return s;
}

Rect Context::convertRectToDevice(const Rect& r) const { return userToDeviceTransform().transformRect(r); }

Rect Context::convertRectFromDevice(const Rect& r) const {
    auto inv = userToDeviceTransform().inverted();
    // A matrix without an inverse gives a default rectangle.
    return inv ? inv->transformRect(r) : Rect{};
}

double Context::deviceScale() const { return impl_->deviceScale; }

AffineTransform Context::userToPixelTransform() const {
    if (!impl_->cr) return {};
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    // A group pushed for a layer has its target's device scale.
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(impl_->cr), &sx, &sy);
    m.xx *= sx;
    m.xy *= sx;
    m.x0 *= sx;
    m.yx *= sy;
    m.yy *= sy;
    m.y0 *= sy;
    return fromCairo(m);
}

double Context::userToPixelScale() const {
    const AffineTransform t = userToPixelTransform();
    return (std::hypot(t.a, t.b) + std::hypot(t.c, t.d)) / 2;
}

StrokeOnPixels Context::strokeOnPixels(double lineWidth) const { return pixelGrid().strokeOnPixels(lineWidth); }

PixelGrid Context::pixelGrid() const {
    PixelGrid grid;
    grid.toPixels = userToPixelTransform();
    grid.pixelScale = (std::hypot(grid.toPixels.a, grid.toPixels.b) + std::hypot(grid.toPixels.c, grid.toPixels.d)) / 2;
    grid.deviceScale = userToDeviceScale();
    return grid;
}

double Context::userToDeviceScale() const {
    if (!impl_->cr) return 1.0;
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    // The lengths that the user's unit vectors have in device space, which rotation does not
    // affect. A scale of 2 by 4 over an identity base answers 3. Unlike deviceScale(), this
    // follows the current transform.
    const double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
    return (sx + sy) / 2;
}

bool Context::isFlipped() const {
    if (!impl_->cr) return false;
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    // Reads the current matrix and not just the base, so scaling by (1, -1) turns the answer over.
    // drawImage() and drawTextLayout() depend on it for orientation.
    return m.xx * m.yy - m.xy * m.yx > 0;
}

// ---- clipping ---------------------------------------------------------------------

void Context::clipToRect(const Rect& rect) { clipToRects({rect}); }

void Context::clipToRects(const std::vector<Rect>& rects) {
    cairo_t* cr = impl_->cr;
    if (!cr) return;
    // Drops any path left on the cairo context, which would otherwise become part of the clip.
    cairo_new_path(cr);
    for (const Rect& r : rects) {
        // Standardized rectangles with the same transform all run in the same direction, so under
        // the winding rule overlapping ones form a union and leave no holes. The union is
        // intersected with the present clip; only restoring a saved state widens it again.
        const Rect s = r.standardized();
        if (s.isEmpty()) continue;
        cairo_rectangle(cr, s.x(), s.y(), s.width(), s.height());
    }
    // No rectangles (or only empty ones) clip everything away.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

void Context::clip(const BezierPath& path) { clip(path, path.windingRule()); }

void Context::clip(const BezierPath& path, WindingRule rule) {
    cairo_t* cr = impl_->cr;
    if (!cr) return;
    cairo_new_path(cr);
    path.appendToCairo(cr);
    cairo_set_fill_rule(cr, cairoRule(rule));
    cairo_clip(cr);
}

Rect Context::clipBoundingBox() const {
    if (!impl_->cr) return {};
    double x0, y0, x1, y1;
    // The answer is in the current user space, so the same clip gives another rectangle after a
    // change of transform.
    cairo_clip_extents(impl_->cr, &x0, &y0, &x1, &y1);
    return Rect::fromPoints({x0, y0}, {x1, y1});
}

// ---- colours and line attributes ------------------------------------------------

void Context::setFillColor(const Color& color) { impl_->st.fill = color; }
void Context::setStrokeColor(const Color& color) { impl_->st.stroke = color; }
void Context::setColor(const Color& color) {
    impl_->st.fill = color;
    impl_->st.stroke = color;
}
const Color& Context::fillColor() const { return impl_->st.fill; }
const Color& Context::strokeColor() const { return impl_->st.stroke; }

// Zero and negative widths are kept as given and become a hairline only when a stroke is drawn.
void Context::setLineWidth(double width) { impl_->st.lineWidth = std::isfinite(width) ? width : 1.0; }
double Context::lineWidth() const { return impl_->st.lineWidth; }
void Context::setLineCap(LineCapStyle cap) { impl_->st.cap = cap; }
void Context::setLineJoin(LineJoinStyle join) { impl_->st.join = join; }
void Context::setMiterLimit(double limit) {
    // An unusable limit leaves the previous one in force, whereas setLineWidth() falls back to 1.
    if (std::isfinite(limit) && limit >= 1) impl_->st.miterLimit = limit;
}
void Context::setLineDash(const std::vector<double>& pattern, double phase) {
    // The pattern is stored unchecked and judged at each stroke, where an unusable one gives a
    // solid line.
    impl_->st.dash = pattern;
    impl_->st.dashPhase = std::isfinite(phase) ? phase : 0;
}

// ---- alpha, compositing, anti-aliasing ----------------------------------------------

void Context::setAlpha(double alpha) { impl_->st.alpha = clamp01(alpha); }
double Context::alpha() const { return impl_->st.alpha; }

void Context::setCompositingOperation(CompositingOperation op) {
    impl_->st.op = op;
    // cairo gets the operator at once because drawing relies on the one set in the context;
    // changing only `st` would have no effect on the output.
    if (impl_->cr) cairo_set_operator(impl_->cr, cairoOperator(op));
}
CompositingOperation Context::compositingOperation() const { return impl_->st.op; }

void Context::setShouldAntialias(bool flag) {
    impl_->st.antialias = flag;
    if (impl_->cr) cairo_set_antialias(impl_->cr, flag ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
bool Context::shouldAntialias() const { return impl_->st.antialias; }

void Context::setImageInterpolation(InterpolationQuality quality) { impl_->st.interpolation = quality; }
InterpolationQuality Context::imageInterpolation() const { return impl_->st.interpolation; }

void Context::setShadow(const Shadow& shadow) {
    if (!std::isfinite(shadow.offset.width) || !std::isfinite(shadow.offset.height) ||
        !std::isfinite(shadow.blurRadius)) {
        // A shadow that cannot be computed also removes the one set before. A negative blur radius
        // is accepted here and treated as 0 when drawn.
        impl_->st.shadow.reset();
        return;
    }
    impl_->st.shadow = shadow;
}
void Context::clearShadow() { impl_->st.shadow.reset(); }
std::optional<Shadow> Context::shadow() const { return impl_->st.shadow; }

// ---- drawing -----------------------------------------------------------------------

std::size_t Context::pathsDrawnInRowBands() { return pathsInRowBands.load(std::memory_order_relaxed); }

void Context::setPathsInRowBands(RowBandRunner run, std::size_t fewestElements) {
    impl_->rowBands = std::move(run);
    impl_->rowBandsFewestElements = fewestElements;
}

void Context::fill(const BezierPath& path) { impl_->fillPath(path, path.windingRule(), impl_->st.fill); }
void Context::fill(const BezierPath& path, WindingRule rule) { impl_->fillPath(path, rule, impl_->st.fill); }
void Context::fill(const BezierPath& path, const Color& color) { impl_->fillPath(path, path.windingRule(), color); }

void Context::stroke(const BezierPath& path, LineStyleSource source) {
    impl_->strokePath(path, impl_->st.stroke, source);
}
void Context::stroke(const BezierPath& path, const Color& color, LineStyleSource source) {
    impl_->strokePath(path, color, source);
}

void Context::fillRect(const Rect& rect) { fillRect(rect, impl_->st.fill); }

void Context::fillRect(const Rect& rect, const Color& color) {
    const Rect s = rect.standardized();
    if (s.isEmpty()) return;
    impl_->fillPath(BezierPath::rect(s), WindingRule::NonZero, color);
}

void Context::fillRect(const Rect& rect, const Color& color, CompositingOperation op) {
    if (!impl_->cr) return;
    // Only the operator changes for the call, so it is put back by hand instead of saving the
    // whole state. Going through the setter keeps `st` and cairo in step.
    const CompositingOperation saved = impl_->st.op;
    setCompositingOperation(op);
    fillRect(rect, color);
    setCompositingOperation(saved);
}

void Context::strokeRect(const Rect& rect) {
    const Rect s = rect.standardized();
    impl_->strokePath(BezierPath::rect(s), impl_->st.stroke, LineStyleSource::Context);
}

void Context::strokeLine(Point from, Point to) {
    impl_->strokePath(BezierPath::line(from, to), impl_->st.stroke, LineStyleSource::Context);
}

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend) {
    if (!impl_->ok()) return;
    cairo_pattern_t* p = gradient.makeLinearPattern(start, end);
    if (!p) return;
    // Without extension the area beyond the gradient's ends stays transparent; otherwise the mode
    // set by the gradient's own pattern is kept.
    if (!extend) cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
    impl_->paintPattern(p, nullptr);
    cairo_pattern_destroy(p);
}

void Context::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                                 double endRadius, bool extend) {
    if (!impl_->ok()) return;
    cairo_pattern_t* p = gradient.makeRadialPattern(startCenter, startRadius, endCenter, endRadius);
    if (!p) return;
    if (!extend) cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
    impl_->paintPattern(p, nullptr);
    cairo_pattern_destroy(p);
}

void Context::fillWithLinearGradient(const BezierPath& path, const Gradient& gradient, Point start, Point end) {
    if (!impl_->ok() || path.isEmpty()) return;
    cairo_pattern_t* p = gradient.makeLinearPattern(start, end);
    if (!p) return;
    // The path becomes a clip for the gradient, using the path's own winding rule.
    impl_->paintPattern(p, &path);
    cairo_pattern_destroy(p);
}

void Context::fillWithRadialGradient(const BezierPath& path, const Gradient& gradient, Point startCenter,
                                     double startRadius, Point endCenter, double endRadius) {
    if (!impl_->ok() || path.isEmpty()) return;
    cairo_pattern_t* p = gradient.makeRadialPattern(startCenter, startRadius, endCenter, endRadius);
    if (!p) return;
    impl_->paintPattern(p, &path);
    cairo_pattern_destroy(p);
}

void Context::drawImage(const Image& image, const Rect& destRect, const ImageDrawing& options) {
    if (!impl_->ok()) return;
    const Rect dest = destRect.standardized();
    // The negated test also rejects a NaN fraction.
    if (dest.isEmpty() || !(options.fraction > 0)) return;
    Image::DrawOptions io;
    io.sourceRect = options.sourceRect;
    io.interpolation = options.interpolation.value_or(impl_->st.interpolation);
    io.flipped = options.respectFlipped ? isFlipped() : false;
    const double fraction = clamp01(options.fraction);

    const CompositingOperation saved = impl_->st.op;
    // The operator must be in cairo before perform(), which uses it for the shadow as well as the
    // image. It is put back afterwards, leaving the rest of the state alone.
    if (options.operation) setCompositingOperation(*options.operation);
    Impl::Operation op;
    op.appliesAlpha = true;
    op.draw = [&](cairo_t* c, double alpha) {
        Image::DrawOptions o = io;
        // The image's fraction and the global alpha multiply: 0.5 and 0.5 draw at 0.25. For the
        // shadow mask the alpha is 1, so only the fraction is in the mask and the global alpha
        // comes with the shadow colour.
        o.alpha = fraction * alpha;
        image.draw(c, dest, o);
    };
    op.extents = [&](cairo_t* c) {
        return userBoxToDevice(c, dest.minX(), dest.minY(), dest.maxX(), dest.maxY());
    };
    // The fraction is part of what the operation draws, so it also lightens
    // the shadow.
    impl_->perform(op);
    if (options.operation) setCompositingOperation(saved);
}

void Context::drawTextLayout(const TextLayout& layout, Point origin) {
    if (!impl_->ok()) return;
    Impl::Operation op;
    // The layout paints with its own colours and receives no alpha, so perform() fades the
    // finished text as a whole.
    op.appliesAlpha = false;
    op.draw = [&](cairo_t* c, double) { layout.draw(c, origin); };
    op.extents = [&](cairo_t* c) {
        // The used rectangle, with room for glyphs that reach beyond their
        // advance (italics, accents).
        const Rect used = layout.usedRect();
        // Half the text height, but at least 4 units: a height of 20 gives 10, and a height of 6
        // gives 4 instead of 3.
        const double slack = std::max(4.0, used.height() * 0.5);
        const bool flipped = isFlipped();
        // The lowest y of the text. With y up the layout hangs below its origin: an origin at 100
        // and a used range of 0..20 give 80, so the box runs from 80 to 100 before the slack.
        const double top = flipped ? origin.y + used.minY() : origin.y - used.maxY();
        return userBoxToDevice(c, origin.x + used.minX() - slack, top - slack, origin.x + used.maxX() + slack,
                               top + used.height() + slack);
    };
    impl_->perform(op);
}

void Context::drawWithCairo(const std::function<void(cairo_t*)>& draw) {
    if (!impl_->ok() || !draw) return;
    Impl::Operation op;
    op.appliesAlpha = false;
    // With a shadow set the callback runs a second time, on the mask, so its side effects happen
    // twice. The save and restore keep its changes to the cairo state from reaching later drawing.
    op.draw = [&](cairo_t* c, double) {
        cairo_save(c);
        cairo_set_operator(c, CAIRO_OPERATOR_OVER);
        draw(c);
        cairo_restore(c);
    };
    // The callback starts with OVER whatever the context's operator is. A different operator must
    // then be applied once to the finished result; for SourceOver that detour is needed only when
    // there is an alpha to apply.
    op.composeAsWhole = impl_->st.op != CompositingOperation::SourceOver;
    impl_->perform(op);
}

// ---- transparency layers ---------------------------------------------------------------

void Context::beginTransparencyLayer(std::optional<Rect> bounds) {
    cairo_t* cr = impl_->cr;
    if (!cr) return;
    // Saved before the alpha, shadow and operator are reset below: this entry is where the end of
    // the layer finds them again.
    saveGState();
    Impl::Layer layer;
    // Taken after the save, so a restore inside the layer cannot remove the layer's own entry.
    layer.stackDepth = impl_->stack.size();
    if (bounds) {
        // The bounds limit what is drawn into the layer, not its composite
        // (its shadow may fall outside them): their clip is undone before
        // the layer is drawn.
        cairo_save(cr);
        const Rect b = bounds->standardized();
        cairo_new_path(cr);
        cairo_rectangle(cr, b.x(), b.y(), std::max(0.0, b.width()), std::max(0.0, b.height()));
        cairo_clip(cr);
        // Computed now, because the transform may have changed by the time the layer ends and its
        // shadow needs the box.
        layer.bounds = userBoxToDevice(cr, b.minX(), b.minY(), b.maxX(), b.maxY());
    }
    impl_->layers.push_back(layer);
    // Inside the layer drawing starts plain; the layer's composite gets the
    // alpha, shadow and operator.
    impl_->st.alpha = 1.0;
    impl_->st.shadow.reset();
    // Set directly and not through the setter, because cairo's operator is to change only inside
    // the group that is pushed next.
    impl_->st.op = CompositingOperation::SourceOver;
    cairo_push_group(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void Context::endTransparencyLayer() {
    cairo_t* cr = impl_->cr;
    if (!cr || impl_->layers.empty()) return;
    const Impl::Layer layer = impl_->layers.back();
    // Close states saved inside the layer and left open.
    while (impl_->stack.size() > layer.stackDepth) restoreGState();
    cairo_pattern_t* pattern = cairo_pop_group(cr);
    if (layer.bounds) cairo_restore(cr);
    impl_->layers.pop_back();
    // Back to the state of the begin (its alpha, shadow and operator).
    impl_->st = impl_->stack.back();
    cairo_set_operator(cr, cairoOperator(impl_->st.op));
    if (pattern && cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
        Impl::Operation op;
        op.appliesAlpha = true;
        op.draw = [&](cairo_t* c, double alpha) {
            cairo_set_source(c, pattern);
            if (alpha < 1.0)
                cairo_paint_with_alpha(c, alpha);
            else
                cairo_paint(c);
        };
        // A soft shadow of the layer is a picture only as large as what the
        // layer holds: on a PostScript page one as large as the page would
        // turn the whole page into a picture.
        std::optional<DeviceBox> box = layer.bounds;
        if (!layer.unbounded) box = box ? intersect(*box, layer.inked) : layer.inked;
        if (box) {
            const DeviceBox b = box->empty() ? DeviceBox{} : *box;
            op.extents = [b](cairo_t*) { return b; };
        }
        impl_->perform(op);
    }
    if (pattern) cairo_pattern_destroy(pattern);
    restoreGState();
}

int Context::transparencyLayerDepth() const { return static_cast<int>(impl_->layers.size()); }

// ---- links and destinations ---------------------------------------------------------------

// cairo takes link rectangles and destination points in device space (the
// page's top-left origin, y down), whatever the current transform.

namespace {

// Writes x, y, width and height in that order, separated by spaces. The rectangle must already be
// in device space.
std::string deviceRectAttribute(const Rect& deviceRect) {
    return "rect=[" + detail::attributeNumber(deviceRect.x()) + " " + detail::attributeNumber(deviceRect.y()) + " " + detail::attributeNumber(deviceRect.width()) +
           " " + detail::attributeNumber(deviceRect.height()) + "]";
}

// A PDF page on which nothing is drawn is written without its link
// annotations and destinations. A zero-length stroke with butt caps is
// drawing that shows nothing and keeps them.
void keepPageContent(cairo_t* cr) {
    cairo_save(cr);
    // Makes the stroke independent of the current transform, and the settings below do the same
    // for the operator, source, cap and dash. The save and restore keep all of them from the
    // caller.
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

// Links and destinations both pass their names through here. A link finds its target only if both
// sides are encoded the same way, so a change must reach both.
std::string pdfDestinationKey(const std::string& name) { return detail::percentEncodedForPDF(name, true); }

void Context::addLinkToURL(const Rect& rect, const std::string& url) {
    cairo_t* cr = impl_->cr;
    if (!cr || !impl_->info.supportsLinks || url.empty() || !impl_->ok()) return;
    const Rect r = rect.standardized();
    if (r.isEmpty()) return;
    const std::string attrs = deviceRectAttribute(convertRectToDevice(r)) + " uri=" + detail::quotedAttribute(detail::percentEncodedForPDF(url, false));
    // Nothing is drawn between begin and end: the rectangle in the attributes defines the active
    // area. Each begin needs its matching end, or cairo reports a tag error.
    cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.c_str());
    cairo_tag_end(cr, CAIRO_TAG_LINK);
    keepPageContent(cr);
}

void Context::addLinkToDestination(const Rect& rect, const std::string& name) {
    cairo_t* cr = impl_->cr;
    if (!cr || !impl_->info.supportsLinks || name.empty() || !impl_->ok()) return;
    const Rect r = rect.standardized();
    if (r.isEmpty()) return;
    // The destination need not have been added yet at this point; the link refers to it by its
    // encoded name.
    const std::string attrs = deviceRectAttribute(convertRectToDevice(r)) + " dest=" + detail::quotedAttribute(pdfDestinationKey(name));
    cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.c_str());
    cairo_tag_end(cr, CAIRO_TAG_LINK);
    keepPageContent(cr);
}

void Context::addDestination(const std::string& name, Point point) {
    cairo_t* cr = impl_->cr;
    if (!cr || !impl_->info.supportsLinks || name.empty() || !impl_->ok()) return;
    // The point is fixed in device space now, so later changes of the transform do not move the
    // destination.
    const Point d = convertPointToDevice(point);
    const std::string attrs = "name=" + detail::quotedAttribute(pdfDestinationKey(name)) + " x=" + detail::attributeNumber(d.x) + " y=" + detail::attributeNumber(d.y);
    cairo_tag_begin(cr, CAIRO_TAG_DEST, attrs.c_str());
    cairo_tag_end(cr, CAIRO_TAG_DEST);
    keepPageContent(cr);
}

}  // namespace draw
