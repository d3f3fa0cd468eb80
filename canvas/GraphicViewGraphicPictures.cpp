// Pictures of single graphics kept between passes (see GraphicViewGraphicPictures.h).
//
// A picture is drawn with the pass's own transform, onto a transparent
// surface whose device origin is offset by a whole number of pixels, so the
// graphic covers the same pixels with the same coverage as when drawn into
// the window; laid down with the same whole offset it lands where it would
// have been drawn.

#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/WindowPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextTag.h"
#include "draw/BezierPath.h"
#include "canvas/GraphicView.h"
#include "draw/Context.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace graphicpictures {

namespace {

bool keepsPictures = true;
std::size_t madeSoFar = 0;
std::size_t usedSoFar = 0;

// A picture larger than this many device pixels is not kept: the graphic
// is drawn each time (a picture that large saves little against its copy).
constexpr long long kLargestPicture = 1 << 20;

// How far a graphic's stroke may paint beyond its bounds: a mitre at a
// sharp corner reaches up to five widths (the limit of ten half widths).
double strokeReach(const Graphic& g) {
    const auto& stroke = g.strokeStyle();
    return stroke ? 5 * stroke->lineWidth() + stroke->cornerRadius() : 0;
}

bool isTable(const Graphic* g) { return g && g->isGroup() && std::string_view(g->className()) == "TableGroup"; }

// Whether the graphic, as it stands, may be laid down from a picture: its
// drawing differs now from what its picture holds only when its drawing
// change count does (the target highlighted, a text being edited).
bool drawsAsKept(const Graphic& g, const ZDDrawingViewProperties& properties) {
    if (properties.highlightGraphic == &g) return false;
    const TextArea* text = g.textArea();
    return !text || !text->isEditing();
}

// Whether the graphic draws only by painting over what lies beneath it, the
// same way whatever else the canvas holds or shows, so that a picture of it
// stands for it until it changes.
bool drawsAlone(const Graphic& g) {
    if (g.isGroup()) return false;
    if (!g.isShapedGraphic() && !g.isLineGraphic()) return false;
    const std::string_view kind = g.className();
    if (kind != "ShapedGraphic" && kind != "LineGraphic") return false;
    if (g.isLineLabel() || g.isCanvasBackgroundGraphic()) return false;
    // A line that hops over the lines beneath it, or that its labels cut,
    // draws what other graphics make of it.
    if (g.isLineGraphic()) {
        const auto& line = static_cast<const LineGraphic&>(g);
        if (line.labelsClipDrawing()) return false;
        if (const auto& stroke = g.strokeStyle(); stroke && stroke->hopType() != 0) return false;
    }
    for (const Graphic* up = g.group(); up; up = up->group())
        if (isTable(up)) return false;
    if (const auto& shadow = g.shadowStyle(); shadow && shadow->draws()) return false;
    if (const auto& image = g.imageFill(); image && !image->isEmpty()) return false;
    if (const auto& fill = g.fillStyle(); fill && fill->draws()) {
        if (fill->blendMode() != 0 || fill->filterMode() != FillStyleElement::FilterNone) return false;
        const int type = fill->fillType();
        if (type != FillStyleElement::Solid && type != FillStyleElement::LinearGradient &&
            type != FillStyleElement::RadialGradient)
            return false;
    }
    if (const TextArea* text = g.textArea(); text && !TextTag::tagsInString(text->contents().utf16()).empty()) return false;
    return true;
}

}  // namespace

Pictures::~Pictures() {
    forgetAll();
    if (scratch_) cairo_surface_destroy(scratch_);
}

Pictures& Pictures::of(GraphicView& view) {
    if (!view.graphicPictures_) view.graphicPictures_.reset(new Pictures);
    return *view.graphicPictures_;
}

void Pictures::drop(GraphicView& view) { view.graphicPictures_.reset(); }

void Pictures::setEnabled(bool on) { keepsPictures = on; }

bool Pictures::enabled() { return keepsPictures; }

std::size_t Pictures::picturesMade() { return madeSoFar; }

std::size_t Pictures::picturesUsed() { return usedSoFar; }

void Pictures::release(Entry& e) {
    if (e.pixels) cairo_surface_destroy(e.pixels);
    e.pixels = nullptr;
}

void Pictures::forgetAll() {
    for (auto& [key, e] : entries_) release(e);
    entries_.clear();
    pixelsHeld_ = 0;
    made_ = false;
}

bool Pictures::beginPass(draw::Context& context, const kit::Window* window, const ZDDrawingViewProperties& properties,
                         const draw::Rect& visibleInView) {
    inPass_ = false;
    const std::optional<canvasdraw::WindowPass> pass = canvasdraw::windowPassOf(context.cairo(), window);
    if (!pass) return false;
    cairo_surface_t* surface = pass->surface;
    const double scaleX = pass->scaleX, scaleY = pass->scaleY;
    const cairo_matrix_t& m = pass->matrix;
    const double tx = m.x0 * scaleX, ty = m.y0 * scaleY;
    if (!std::isfinite(tx) || !std::isfinite(ty) || std::fabs(tx) > 1e8 || std::fabs(ty) > 1e8) return false;
    const int wholeX = static_cast<int>(std::floor(tx)), wholeY = static_cast<int>(std::floor(ty));
    const double fractionX = tx - wholeX, fractionY = ty - wholeY;
    const bool dark = kit::appearanceIsDark();
    const bool same = made_ && canvasdraw::sameLinear(m, matrix_) && scaleX == scaleX_ && scaleY == scaleY_ &&
                      std::fabs(fractionX - fractionX_) < 1e-9 && std::fabs(fractionY - fractionY_) < 1e-9 &&
                      properties.pixelsPerPoint == pixelsPerPoint_ && properties.backingScale == backingScale_ &&
                      properties.knobSize == knobSize_ && properties.defuzz == defuzz_ && properties.isScreen == screen_ &&
                      properties.isPrinting == printing_ && properties.thinnestPossibleLine == thinnest_ && dark == dark_;
    if (!same) {
        forgetAll();
        made_ = true;
        scaleX_ = scaleX;
        scaleY_ = scaleY;
        fractionX_ = fractionX;
        fractionY_ = fractionY;
        pixelsPerPoint_ = properties.pixelsPerPoint;
        backingScale_ = properties.backingScale;
        knobSize_ = properties.knobSize;
        defuzz_ = properties.defuzz;
        screen_ = properties.isScreen;
        printing_ = properties.isPrinting;
        thinnest_ = properties.thinnestPossibleLine;
        dark_ = dark;
    }
    matrix_ = m;
    wholeX_ = wholeX;
    wholeY_ = wholeY;
    target_ = surface;
    // The device pixels wholly inside the view's visible area.
    {
        double xs[4] = {visibleInView.minX(), visibleInView.maxX(), visibleInView.minX(), visibleInView.maxX()};
        double ys[4] = {visibleInView.minY(), visibleInView.minY(), visibleInView.maxY(), visibleInView.maxY()};
        for (int i = 0; i < 4; ++i) {
            cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
            xs[i] *= scaleX;
            ys[i] *= scaleY;
        }
        auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
        shownX0_ = clampInt(std::ceil(*std::min_element(xs, xs + 4) - 1e-6));
        shownY0_ = clampInt(std::ceil(*std::min_element(ys, ys + 4) - 1e-6));
        shownX1_ = clampInt(std::floor(*std::max_element(xs, xs + 4) + 1e-6));
        shownY1_ = clampInt(std::floor(*std::max_element(ys, ys + 4) + 1e-6));
    }
    // The pictures may hold ten windows' worth of pixels (graphics overlap,
    // each picture reaches past its graphic's frame by what its stroke and
    // antialiasing may paint, and a selected graphic has two highlights),
    // and at least a few million.
    budget_ = std::max<long long>(10LL * pass->width * pass->height, 4LL << 20);
    ++pass_;
    inPass_ = true;
    return true;
}

void Pictures::endPass(bool wholeView) {
    inPass_ = false;
    target_ = nullptr;
    // Graphics gone are let go; over the budget after a pass over all that
    // shows, those it did not draw (scrolled or zoomed out of view).
    const bool over = wholeView && pixelsHeld_ > budget_;
    // Looked through now and then: a pass over a few places lets go of nothing.
    if (!over && (!wholeView || pass_ % 8 != 0)) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        const bool gone = e.graphic.expired();
        bool unused = over && e.lastPass != pass_;
        // The highlights of a graphic the pass drew are kept for the next
        // selection of it.
        if (unused && it->first.kind != 0) {
            const auto body = entries_.find(Key{it->first.graphic, 0});
            unused = body == entries_.end() || body->second.lastPass != pass_;
        }
        if (gone || unused) {
            pixelsHeld_ -= static_cast<long long>(e.width) * e.height;
            release(e);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Pictures::drawsHere(cairo_t* cr) const {
    if (!inPass_ || !keepsPictures || !cr || cairo_get_target(cr) != target_) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return canvasdraw::sameMatrix(m, matrix_);
}

Pictures::Entry* Pictures::current(const Key& key, const Graphic& graphic, double strokeWidth, const draw::Color& color) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    Entry& e = found->second;
    auto alive = e.graphic.lock();
    if (alive.get() == &graphic && e.count == graphic.drawingChangeCount() && e.strokeWidth == strokeWidth &&
        e.color == color)
        return &e;
    pixelsHeld_ -= static_cast<long long>(e.width) * e.height;
    release(e);
    entries_.erase(found);
    return nullptr;
}

Pictures::Entry* Pictures::make(const Key& key, const Graphic& graphic, const draw::Rect& paints, draw::Context& context,
                                const std::function<void(draw::Context&)>& paint) {
    // Only graphics the canvas holds by reference are kept (the key is their address).
    if (!(paints.width() > 0) || !(paints.height() > 0) || graphic.weak_from_this().expired()) return nullptr;
    double xs[4] = {paints.minX(), paints.maxX(), paints.minX(), paints.maxX()};
    double ys[4] = {paints.minY(), paints.minY(), paints.maxY(), paints.maxY()};
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&matrix_, &xs[i], &ys[i]);
        xs[i] *= scaleX_;
        ys[i] *= scaleY_;
    }
    const double x0 = std::floor(*std::min_element(xs, xs + 4)) - 1, x1 = std::ceil(*std::max_element(xs, xs + 4)) + 1;
    const double y0 = std::floor(*std::min_element(ys, ys + 4)) - 1, y1 = std::ceil(*std::max_element(ys, ys + 4)) + 1;
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return nullptr;
    const double w = x1 - x0, h = y1 - y0;
    if (w * h > static_cast<double>(kLargestPicture) || w > 8192 || h > 8192) return nullptr;
    if (pixelsHeld_ + static_cast<long long>(w * h) > budget_ * 2) return nullptr;
    const int ix = static_cast<int>(x0), iy = static_cast<int>(y0), iw = static_cast<int>(w), ih = static_cast<int>(h);
    // Drawn into the scratch picture (cleared), then the pixels it painted
    // kept: the box round them, often far smaller than what it may paint.
    if (!scratch_ || iw > scratchWidth_ || ih > scratchHeight_) {
        if (scratch_) cairo_surface_destroy(scratch_);
        scratchWidth_ = std::max({iw, scratchWidth_, 256});
        scratchHeight_ = std::max({ih, scratchHeight_, 256});
        scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scratchWidth_, scratchHeight_);
        if (cairo_surface_status(scratch_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(scratch_);
            scratch_ = nullptr;
            scratchWidth_ = scratchHeight_ = 0;
            return nullptr;
        }
    }
    cairo_surface_flush(scratch_);
    cairo_surface_set_device_scale(scratch_, scaleX_, scaleY_);
    cairo_surface_set_device_offset(scratch_, -ix, -iy);
    cairo_t* cr = context.cairo();
    cairo_t* pc = cairo_create(scratch_);
    cairo_rectangle(pc, ix / scaleX_, iy / scaleY_, iw / scaleX_, ih / scaleY_);
    cairo_clip(pc);
    cairo_font_options_t* fonts = cairo_font_options_create();
    cairo_get_font_options(cr, fonts);
    cairo_set_font_options(pc, fonts);
    cairo_font_options_destroy(fonts);
    cairo_set_antialias(pc, cairo_get_antialias(cr));
    cairo_set_tolerance(pc, cairo_get_tolerance(cr));
    {
        // The same default user space as the pass's context, so that what a
        // graphic turns into that space (shadow offsets, the device scale)
        // is what it would be in the window.
        const draw::AffineTransform toBase = context.getTransform();
        cairo_matrix_t t{toBase.a, toBase.b, toBase.c, toBase.d, toBase.tx, toBase.ty};
        cairo_matrix_t base = matrix_;
        if (cairo_matrix_invert(&t) == CAIRO_STATUS_SUCCESS) cairo_matrix_multiply(&base, &t, &matrix_);
        cairo_set_matrix(pc, &base);
        draw::Context pictureContext(pc, context.info());
        cairo_set_matrix(pc, &matrix_);
        paint(pictureContext);
    }
    const bool failed = cairo_status(pc) != CAIRO_STATUS_SUCCESS;
    cairo_destroy(pc);
    cairo_surface_flush(scratch_);
    cairo_surface_set_device_offset(scratch_, 0, 0);
    unsigned char* data = cairo_image_surface_get_data(scratch_);
    const int stride = cairo_image_surface_get_stride(scratch_);
    // The painted box (pixels with any alpha), then the scratch cleared.
    int bx0 = iw, by0 = ih, bx1 = -1, by1 = -1;
    for (int y = 0; y < ih; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        int first = -1, last = -1;
        for (int x = 0; x < iw; ++x)
            if (row[x]) {
                first = x;
                break;
            }
        if (first < 0) continue;
        for (int x = iw - 1; x >= first; --x)
            if (row[x]) {
                last = x;
                break;
            }
        bx0 = std::min(bx0, first);
        bx1 = std::max(bx1, last);
        by0 = std::min(by0, y);
        by1 = y;
    }
    cairo_surface_t* pixels = nullptr;
    int kw = 0, kh = 0;
    if (!failed && bx1 >= 0) {
        kw = bx1 - bx0 + 1;
        kh = by1 - by0 + 1;
        pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kw, kh);
        if (cairo_surface_status(pixels) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(pixels);
            unsigned char* to = cairo_image_surface_get_data(pixels);
            const int toStride = cairo_image_surface_get_stride(pixels);
            for (int y = 0; y < kh; ++y)
                std::memcpy(to + y * toStride, data + (by0 + y) * stride + bx0 * 4, static_cast<std::size_t>(kw) * 4);
            cairo_surface_mark_dirty(pixels);
            cairo_surface_set_device_scale(pixels, scaleX_, scaleY_);
        } else {
            cairo_surface_destroy(pixels);
            pixels = nullptr;
        }
    }
    for (int y = 0; y < ih; ++y) std::memset(data + y * stride, 0, static_cast<std::size_t>(iw) * 4);
    cairo_surface_mark_dirty(scratch_);
    if (failed || (bx1 >= 0 && !pixels)) return nullptr;
    ++madeSoFar;
    Entry e;
    e.graphic = graphic.weak_from_this();
    e.count = graphic.drawingChangeCount();
    e.madePass = pass_;
    e.pixels = pixels;  // none when the graphic paints nothing here
    e.empty = pixels == nullptr;
    e.x = ix + (pixels ? bx0 : 0) - wholeX_;
    e.y = iy + (pixels ? by0 : 0) - wholeY_;
    e.width = kw;
    e.height = kh;
    pixelsHeld_ += static_cast<long long>(kw) * kh;
    return &entries_.insert_or_assign(key, std::move(e)).first->second;
}

bool Pictures::shows(int x, int y, int width, int height) const {
    return x >= shownX0_ && y >= shownY0_ && x + width <= shownX1_ && y + height <= shownY1_;
}

bool Pictures::lay(Entry& entry, cairo_t* cr) {
    // Laid over what is drawn, at the pass's whole device offset.
    const int x = entry.x + wholeX_, y = entry.y + wholeY_;
    if (!shows(x, y, entry.width, entry.height)) return false;
    entry.lastPass = pass_;
    ++usedSoFar;
    if (entry.empty) return true;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, entry.pixels, x / scaleX_, y / scaleY_);
    cairo_rectangle(cr, x / scaleX_, y / scaleY_, entry.width / scaleX_, entry.height / scaleY_);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

bool Pictures::draw(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties) {
    cairo_t* cr = context.cairo();
    if (!drawsHere(cr) || !drawsAsKept(graphic, properties)) return false;
    const Key key{&graphic, 0};
    Entry* entry = current(key, graphic, 0, {});
    if (entry && entry->refused) {
        entry->lastPass = pass_;
        return false;  // refused as it stands
    }
    if (!entry) {
        // The first pass of a view (a window opening) draws as before: it is
        // the one the user waits for, and nothing is known yet of what the
        // next passes redraw.
        if (pass_ == 1) return false;
        if (!drawsAlone(graphic)) {
            Entry refused;
            refused.refused = true;
            refused.graphic = graphic.weak_from_this();
            refused.count = graphic.drawingChangeCount();
            refused.madePass = pass_;
            entries_.insert_or_assign(key, std::move(refused));
            return false;
        }
        // Every pixel the graphic may paint, with two pixels of antialiasing.
        const double reach = strokeReach(graphic) + 2 / std::max(properties.pixelsPerPoint, 1e-9);
        const draw::Rect paints =
            draw::insetRect(draw::unionRect(graphic.drawingBounds(), graphic.invalidationBounds()), -reach, -reach);
        entry = make(key, graphic, paints, context, [&](draw::Context& pictureContext) {
            pictureContext.saveGState();
            graphic.drawWithViewSettingsAndNoShadow(pictureContext, properties);
            pictureContext.restoreGState();
        });
        if (!entry) return false;
    }
    return lay(*entry, cr);
}

bool Pictures::drawHighlight(const Graphic& graphic, Highlight which, double width, const draw::Color& color,
                             draw::Context& context) {
    cairo_t* cr = context.cairo();
    if (!drawsHere(cr) || !(width > 0)) return false;
    const Key key{&graphic, static_cast<int>(which)};
    Entry* entry = current(key, graphic, width, color);
    if (!entry) {
        // Made only for a graphic whose own picture (or refusal) stood for
        // it before this pass: one that has just moved or changed is likely
        // to change again (a nudge, a held key), and its highlight is drawn.
        const auto body = entries_.find(Key{&graphic, 0});
        if (body == entries_.end() || body->second.count != graphic.drawingChangeCount() || body->second.madePass == pass_)
            return false;
        draw::BezierPath path = graphic.selectionHighlightPath();
        path.setLineWidth(width);
        // What the stroke covers, measured by cairo with the pass's transform.
        static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* measure = cairo_create(scratch);
        cairo_set_matrix(measure, &matrix_);
        path.applyStrokeAttributes(measure);
        path.appendToCairo(measure);
        double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
        cairo_stroke_extents(measure, &ex0, &ey0, &ex1, &ey1);
        cairo_destroy(measure);
        const double pad = 2 / std::max(std::fabs(matrix_.xx * scaleX_) + std::fabs(matrix_.xy * scaleX_), 1e-9);
        const draw::Rect paints = draw::insetRect({ex0, ey0, ex1 - ex0, ey1 - ey0}, -pad, -pad);
        entry = make(key, graphic, paints, context, [&](draw::Context& pictureContext) { pictureContext.stroke(path, color); });
        if (!entry) return false;
        entry->strokeWidth = width;
        entry->color = color;
    }
    return lay(*entry, cr);
}

}  // namespace graphicpictures

void GraphicView::GraphicPicturesDeleter::operator()(graphicpictures::Pictures* pictures) const { delete pictures; }
