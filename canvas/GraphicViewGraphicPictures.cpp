// Pictures of single graphics kept between passes (see GraphicViewGraphicPictures.h).
//
// A picture is drawn with the pass's own transform, onto a transparent
// surface whose device origin is offset by a whole number of pixels, so the
// graphic covers the same pixels with the same coverage as when drawn into
// the window; laid down with the same whole offset it lands where it would
// have been drawn. Laid straight into the window's pixels, it is composited
// as cairo composites a picture over them.

#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/DevicePixels.h"
#include "canvas/RowBands.h"
#include "canvas/WindowPass.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "draw/BezierPath.h"
#include "draw/ClipPixels.h"
#include "canvas/GraphicView.h"
#include "draw/Context.h"
#include "draw/PixelOver.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace graphicpictures {

namespace {

bool keepsPictures = true;
bool findsStanding = true;
bool writesInBands = true;
// Pictures laid and waiting are written in bands of rows from this many.
std::size_t fewestInBands = 256;
std::size_t madeSoFar = 0;
std::size_t usedSoFar = 0;
std::size_t cutsMadeSoFar = 0;
std::size_t wholeLaidCutSoFar = 0;
bool laysWholeCut = true;
long long budgetInPixels = 0;  // 0: the budget a window's size gives
std::size_t lentSoFar = 0;
std::size_t shownAheadSoFar = 0;
std::size_t standingSoFar = 0;
std::size_t writtenInBandsSoFar = 0;
std::size_t aheadSoFar = 0;
bool makesAhead = true;
std::size_t drawnAheadSoFar = 0;
bool makesDrawnAhead = true;

// A picture larger than this many device pixels is not kept: the graphic
// is drawn each time (a picture that large saves little against its copy).
constexpr long long kLargestPicture = 1 << 20;

// How far a graphic's stroke may paint beyond its bounds: a mitre at a
// sharp corner reaches up to five widths (the limit of ten half widths).
double strokeReach(const Graphic& g) {
    const auto& stroke = g.strokeStyle();
    return stroke ? 5 * stroke->lineWidth() + stroke->cornerRadius() : 0;
}

// Every pixel a graphic may paint, with two pixels of antialiasing.
draw::Rect bodyPaints(const Graphic& g, const ZDDrawingViewProperties& properties) {
    const double reach = strokeReach(g) + 2 / std::max(properties.pixelsPerPoint, 1e-9);
    return draw::insetRect(draw::unionRect(g.drawingBounds(), g.invalidationBounds()), -reach, -reach);
}

// Whether every change of the graphic since its drawing change count was
// count only moved it (shapes and lines keep that word; others none).
bool onlyMovedSince(const Graphic& g, unsigned long count) {
    if (g.isShapedGraphic()) return static_cast<const SolidGraphic&>(g).onlyTranslatedSince(count);
    if (g.isLineGraphic()) return static_cast<const LineGraphic&>(g).onlyTranslatedSince(count);
    return false;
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
    if (const TextArea* text = g.textArea(); text && text->holdsTags()) return false;
    return true;
}

// Runs: a gap of this many clear pixels ends a run; a stretch of this many
// opaque pixels is a run of its own, copied rather than blended.
constexpr int kGap = 4;
constexpr int kOpaqueStretch = 16;

}  // namespace

void blendRowOver(std::uint32_t* d, const std::uint32_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel as pixelOver computes it: the
    // destination times 255 - alpha, plus 128, divided by 255 rounding as
    // (t + t / 256) / 256, then the source added, saturating. A clear source
    // pixel leaves the destination as it is and an opaque one replaces it,
    // as the formula gives.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Nothing to lay where all four source pixels are clear.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff) continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i alpha = _mm_srli_epi32(src, 24);
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));  // alpha in both 16-bit halves of each pixel
        const __m128i alphaLo = _mm_unpacklo_epi32(alpha, alpha), alphaHi = _mm_unpackhi_epi32(alpha, alpha);
        auto scaled = [&](__m128i channels, __m128i a) {
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, _mm_sub_epi16(full, a)), half);
            t = _mm_add_epi16(t, _mm_srli_epi16(t, 8));
            return _mm_srli_epi16(t, 8);
        };
        const __m128i lo = scaled(_mm_unpacklo_epi8(dst, zero), alphaLo);
        const __m128i hi = scaled(_mm_unpackhi_epi8(dst, zero), alphaHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(_mm_packus_epi16(lo, hi), src));
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t p = s[i];
        if (!p) continue;
        d[i] = (p >> 24) == 255 ? p : draw::pixelOver(p, d[i]);
    }
}

namespace {

// Appends the runs of one row of painted pixels (row[from, to)), placed at
// (x - origin, y) in the picture's box.
void appendRuns(std::vector<std::uint32_t>& out, const std::uint32_t* row, int from, int to, int origin, int y) {
    auto emit = [&](int a, int b, bool opaque) {
        if (!opaque) {
            while (a < b && !row[a]) ++a;
            while (b > a && !row[b - 1]) --b;
        }
        if (a >= b) return;
        out.push_back(static_cast<std::uint32_t>(y) | static_cast<std::uint32_t>(a - origin) << 16);
        out.push_back(static_cast<std::uint32_t>(b - a) | (opaque ? 0x80000000u : 0u));
        out.insert(out.end(), row + a, row + b);
    };
    auto split = [&](int a, int b) {
        int piece = a;
        for (int k = a; k < b;) {
            if ((row[k] >> 24) != 255) {
                ++k;
                continue;
            }
            int m = k;
            while (m < b && (row[m] >> 24) == 255) ++m;
            if (m - k >= kOpaqueStretch) {
                emit(piece, k, false);
                emit(k, m, true);
                piece = m;
            }
            k = m;
        }
        emit(piece, b, false);
    };
    int i = from;
    while (i < to && !row[i]) ++i;
    while (i < to) {
        int end = i + 1, zeros = 0;
        for (int j = i + 1; j < to; ++j) {
            if (row[j]) {
                end = j + 1;
                zeros = 0;
            } else if (++zeros >= kGap) {
                break;
            }
        }
        split(i, end);
        i = end;
        while (i < to && !row[i]) ++i;
    }
}

}  // namespace

Pictures::~Pictures() {
    forgetAll();
    if (scratch_) cairo_surface_destroy(scratch_);
    if (passLook_.fonts) cairo_font_options_destroy(passLook_.fonts);
}

Pictures& Pictures::of(GraphicView& view) {
    if (!view.graphicPictures_) view.graphicPictures_.reset(new Pictures);
    return *view.graphicPictures_;
}

void Pictures::drop(GraphicView& view) { view.graphicPictures_.reset(); }

void Pictures::setEnabled(bool on) { keepsPictures = on; }

void Pictures::setFindsStanding(bool on) { findsStanding = on; }

std::size_t Pictures::standingLaid() { return standingSoFar; }

bool Pictures::enabled() { return keepsPictures; }

std::size_t Pictures::picturesMade() { return madeSoFar; }

std::size_t Pictures::picturesUsed() { return usedSoFar; }

std::size_t Pictures::cutPicturesMade() { return cutsMadeSoFar; }

std::size_t Pictures::wholePicturesLaidCut() { return wholeLaidCutSoFar; }

void Pictures::setLaysWholeCut(bool on) { laysWholeCut = on; }

void Pictures::setBudget(long long pixels) { budgetInPixels = std::max<long long>(pixels, 0); }

void Pictures::release(Picture& p) {
    // A picture laid and not yet written is written before its runs go.
    if (!laid_.empty() && !p.runs.empty()) writeLaid();
    pixelsHeld_ -= static_cast<long long>(p.runs.size());
    p = Picture{};
}

void Pictures::releaseCuts(Slot& slot) {
    if (!slot.cuts) return;
    for (int k = 0; k < 3; ++k) release(slot.cuts[k]);
    slot.cuts.reset();
}

void Pictures::releaseBefore(Slot& slot) {
    if (!slot.before) return;
    for (int k = 0; k < 3; ++k) {
        Picture& p = slot.before[k];
        if (!laid_.empty() && !p.runs.empty()) writeLaid();
        beforeHeld_ -= static_cast<long long>(p.runs.size());
        p = Picture{};
    }
    slot.before.reset();
}

Pictures::Picture& Pictures::cutOf(Slot& slot, int kind) {
    if (!slot.cuts) slot.cuts = std::make_unique<Picture[]>(3);
    return slot.cuts[kind];
}

void Pictures::forgetAll(bool later) {
    index_.clear();
    indexed_ = 0;
    // One scale's forgotten slots held at most: those of an earlier one
    // still waiting go now, as before.
    forgotten_.clear();
    // Nothing names them any more (the index, the free list, the orders
    // and the last look-up are cleared here, the loans dropped).
    if (later) forgotten_ = std::move(store_);
    store_.clear();
    stored_ = 0;
    // Highlights made ahead again for the pictures made after this (a zoom's).
    aheadAt_ = 0;
    aheadKind_ = 1;
    aheadBegun_ = aheadDone_ = aheadStale_ = false;
    drawnAhead_ = false;
    drawnAt_ = 0;
    free_.clear();
    lastKey_ = nullptr;
    lastSlot_ = nullptr;
    pixelsHeld_ = 0;
    beforeHeld_ = 0;
    made_ = false;
    sweepDue_ = false;
    dropLoans();
    shownUndrawn_ = {};
    shownAt_ = 0;
    for (Order& o : orders_) o = Order{};
}

namespace {
std::size_t hashOf(const Graphic* graphic) {
    auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(graphic));
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<std::size_t>(v);
}
}  // namespace

bool Pictures::releaseForgotten(std::size_t blocks) {
    for (; blocks > 0 && !forgotten_.empty(); --blocks) forgotten_.pop_back();
    return !forgotten_.empty();
}

Pictures::Slot* Pictures::find(const Graphic* graphic) const {
    if (index_.empty()) return nullptr;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hashOf(graphic) & mask; index_[i].graphic; i = (i + 1) & mask)
        if (index_[i].graphic == graphic) return index_[i].slot;
    return nullptr;
}

Pictures::Slot* Pictures::insert(const Graphic* graphic) {
    // At most half full.
    if ((indexed_ + 1) * 2 > index_.size()) {
        std::vector<Index> old = std::move(index_);
        index_.assign(std::max<std::size_t>(64, old.size() * 2), Index{});
        const std::size_t mask = index_.size() - 1;
        for (const Index& e : old)
            if (e.graphic) {
                std::size_t i = hashOf(e.graphic) & mask;
                while (index_[i].graphic) i = (i + 1) & mask;
                index_[i] = e;
            }
    }
    Slot* slot = nullptr;
    if (free_.empty()) {
        if (stored_ == store_.size() * kSlotsPerBlock) store_.push_back(std::make_unique<Slot[]>(kSlotsPerBlock));
        slot = &store_[stored_ / kSlotsPerBlock][stored_ % kSlotsPerBlock];
        ++stored_;
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t i = hashOf(graphic) & mask;
    while (index_[i].graphic) i = (i + 1) & mask;
    index_[i] = {graphic, slot};
    ++indexed_;
    slot->key = graphic;
    return slot;
}

void Pictures::erase(const Graphic* graphic) {
    if (index_.empty()) return;
    const std::size_t mask = index_.size() - 1;
    std::size_t i = hashOf(graphic) & mask;
    while (index_[i].graphic && index_[i].graphic != graphic) i = (i + 1) & mask;
    if (!index_[i].graphic) return;
    Slot* slot = index_[i].slot;
    for (Picture& p : slot->kinds) release(p);
    releaseCuts(*slot);
    releaseBefore(*slot);
    slot->graphic.reset();
    slot->key = nullptr;
    free_.push_back(slot);
    // The entries after it that it displaced move back.
    for (std::size_t j = (i + 1) & mask; index_[j].graphic; j = (j + 1) & mask) {
        const std::size_t home = hashOf(index_[j].graphic) & mask;
        const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (between) continue;
        index_[i] = index_[j];
        i = j;
    }
    index_[i] = Index{};
    --indexed_;
    if (lastKey_ == graphic) {
        lastKey_ = nullptr;
        lastSlot_ = nullptr;
    }
}

bool Pictures::beginPass(draw::Context& context, const kit::Window* window, const ZDDrawingViewProperties& properties,
                         const draw::Rect& visibleInView) {
    inPass_ = false;
    lastKey_ = nullptr;
    lastSlot_ = nullptr;
    // The order of the last pass that asked for slots in it is the one read.
    for (Order& o : orders_) {
        if (!o.now.empty()) o.last.swap(o.now);
        o.now.clear();
        o.at = 0;
    }
    const std::optional<canvasdraw::WindowPass> pass = canvasdraw::windowPassOf(context.cairo(), window);
    if (!pass || pass->format != CAIRO_FORMAT_ARGB32) return false;
    return beginPassOn(context, *pass, properties, visibleInView, false);
}

bool Pictures::beginPassInto(draw::Context& context, const canvasdraw::WindowPass& like,
                             const ZDDrawingViewProperties& properties, const draw::Rect& visibleInView) {
    inPass_ = false;
    lastKey_ = nullptr;
    lastSlot_ = nullptr;
    cairo_surface_t* surface = cairo_get_target(context.cairo());
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(surface) != like.width ||
        cairo_image_surface_get_height(surface) != like.height)
        return false;
    double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
    cairo_matrix_t m;
    cairo_get_matrix(context.cairo(), &m);
    if (scaleX != like.scaleX || scaleY != like.scaleY || offsetX != 0 || offsetY != 0 || !canvasdraw::sameMatrix(m, like.matrix))
        return false;
    canvasdraw::WindowPass pass = like;
    pass.surface = surface;
    pass.format = CAIRO_FORMAT_ARGB32;
    return beginPassOn(context, pass, properties, visibleInView, true);
}

bool Pictures::beginPassOn(draw::Context& context, const canvasdraw::WindowPass& passOn,
                           const ZDDrawingViewProperties& properties, const draw::Rect& visibleInView, bool into) {
    const canvasdraw::WindowPass* const pass = &passOn;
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
    if (!same && into) return false;
    // The first pass of a view, and one with another transform or other
    // settings (a zoom), draws its graphics as they are; their pictures are
    // made after it.
    direct_ = !into && !same && (pass_ == 0 || makesDrawnAhead);
    if (!same) {
        forgetAll(direct_);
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
    // The device pixels wholly inside the view's visible area, and those it meets.
    {
        const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(m, scaleX, scaleY, visibleInView);
        const auto clampInt = canvasdraw::clampedPixel;
        const double minX = e.minX, maxX = e.maxX, minY = e.minY, maxY = e.maxY;
        shownX0_ = clampInt(std::ceil(minX - 1e-6));
        shownY0_ = clampInt(std::ceil(minY - 1e-6));
        shownX1_ = clampInt(std::floor(maxX + 1e-6));
        shownY1_ = clampInt(std::floor(maxY + 1e-6));
        visible_ = {std::max(0, clampInt(std::floor(minX + 1e-6))), std::max(0, clampInt(std::floor(minY + 1e-6))),
                    std::min(pass->width, clampInt(std::ceil(maxX - 1e-6))),
                    std::min(pass->height, clampInt(std::ceil(maxY - 1e-6)))};
    }
    // The pictures may hold ten windows' worth of pixels (graphics overlap,
    // each picture reaches past its graphic's frame by what its stroke and
    // antialiasing may paint, and a selected graphic has two highlights),
    // and at least a few million.
    budget_ = budgetInPixels > 0 ? budgetInPixels : std::max<long long>(10LL * pass->width * pass->height, 4LL << 20);
    // The pictures are laid into the target's pixels, within the clip.
    cairo_surface_flush(surface);
    pixels_ = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    stride_ = cairo_image_surface_get_stride(surface) / 4;
    wrote_ = false;
    laid_.clear();
    holding_ = paused_ = false;
    clipChanged(context.cairo());
    if (!pixels_ || !clipKnown_) {
        target_ = nullptr;
        return false;
    }
    ++pass_;
    inPass_ = true;
    makes_ = !into;
    if (direct_ && pass_ > 1) {
        drawnAhead_ = true;
        drawnAt_ = 0;
    }
    if (!into) {
        lastWindowPass_ = passOn;
        lastWindowPass_->surface = nullptr;
        notePassLook(context);
    }
    return true;
}

void Pictures::notePassLook(draw::Context& context) {
    cairo_t* cr = context.cairo();
    // The default user space as make finds it from the pass's context.
    const draw::AffineTransform toBase = context.getTransform();
    cairo_matrix_t t{toBase.a, toBase.b, toBase.c, toBase.d, toBase.tx, toBase.ty};
    passLook_.base = matrix_;
    if (cairo_matrix_invert(&t) == CAIRO_STATUS_SUCCESS) cairo_matrix_multiply(&passLook_.base, &t, &matrix_);
    passLook_.antialias = cairo_get_antialias(cr);
    passLook_.tolerance = cairo_get_tolerance(cr);
    if (!passLook_.fonts) passLook_.fonts = cairo_font_options_create();
    cairo_get_font_options(cr, passLook_.fonts);
    passLook_.info = context.info();
    passLook_.known = true;
}

void Pictures::clipChanged(cairo_t* cr) {
    writeLaid();
    tiles_ = {};
    clip_.clear();
    clipKnown_ = false;
    if (!cr || cairo_get_target(cr) != target_) return;
    cairo_save(cr);
    cairo_set_matrix(cr, &matrix_);
    cairo_clip_extents(cr, &clipX0_, &clipY0_, &clipX1_, &clipY1_);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    const int width = cairo_image_surface_get_width(target_), height = cairo_image_surface_get_height(target_);
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const double x0 = r.x * scaleX_, y0 = r.y * scaleY_, x1 = (r.x + r.width) * scaleX_, y1 = (r.y + r.height) * scaleY_;
        // Laid pixel by pixel: a clip through pixels would cover them in part.
        auto near = [](double v) { return std::fabs(v - std::round(v)) < 1e-6 && std::fabs(v) < 1e8; };
        if (!near(x0) || !near(y0) || !near(x1) || !near(y1)) {
            whole = false;
            break;
        }
        Box b{std::max(0, static_cast<int>(std::round(x0))), std::max(0, static_cast<int>(std::round(y0))),
              std::min(width, static_cast<int>(std::round(x1))), std::min(height, static_cast<int>(std::round(y1)))};
        if (b.x0 < b.x1 && b.y0 < b.y1) clip_.push_back(b);
    }
    cairo_rectangle_list_destroy(list);
    if (!whole) clip_.clear();
    clipKnown_ = whole;
}

void Pictures::endPass(bool wholeView) {
    holdLaying(false);
    if (wrote_ && target_) cairo_surface_mark_dirty(target_);
    wrote_ = false;
    inPass_ = false;
    target_ = nullptr;
    pixels_ = nullptr;
    lastKey_ = nullptr;
    lastSlot_ = nullptr;
    // The copies shown have taken their pictures.
    if (wholeView) dropLoans();
    // Graphics gone are let go; over the budget after a pass over all that
    // shows, those it did not draw (scrolled or zoomed out of view).
    if (!wholeView) return;
    // Against the latest such pass: a look through that waits takes it.
    if (sweepDue_) sweepPass_ = pass_;
    const bool over = pixelsHeld_ > budget_;
    // Looked through now and then: a pass over a few places lets go of nothing.
    if (!over && pass_ % 8 != 0) return;
    sweepPass_ = pass_;
    sweepDue_ = true;
    // In an idle turn after the pass, unless far over the budget.
    if (pixelsHeld_ > budget_ + budget_ / 2) sweep();
}

void Pictures::sweep() {
    if (!sweepDue_ || inPass_) return;
    sweepDue_ = false;
    const bool over = pixelsHeld_ > budget_;
    if (!laid_.empty()) writeLaid();
    std::vector<const Graphic*> emptied;
    for (const Index& e : index_) {
        if (!e.graphic) continue;
        Slot& slot = *e.slot;
        const bool gone = slot.graphic.expired();
        // The highlights of a graphic the pass drew are kept for the next
        // selection of it (and what a pass drew since).
        const bool bodyDrawn = slot.kinds[0].present && slot.kinds[0].lastPass >= sweepPass_;
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            Picture& p = slot.kinds[k];
            if (!p.present) continue;
            const bool unused = over && (k == 0 ? p.lastPass < sweepPass_ : !bodyDrawn);
            if (gone || unused) release(p);
            else any = true;
        }
        // Likewise the highlights of a graphic the view's edge cuts.
        if (slot.cuts) {
            bool anyCut = false;
            for (int k = 0; k < 3; ++k) {
                Picture& p = slot.cuts[k];
                if (!p.present) continue;
                const bool unused = over && (k == 0 ? p.lastPass < sweepPass_ : !bodyDrawn);
                if (gone || unused) release(p);
                else anyCut = true;
            }
            if (!anyCut) slot.cuts.reset();
            any = any || anyCut;
        }
        // Those kept from before a move go with the graphic, or over the
        // budget when the pass did not draw it.
        if (slot.before) {
            if (gone || (over && !bodyDrawn)) releaseBefore(slot);
            else any = true;
        }
        if (!any) emptied.push_back(e.graphic);
    }
    for (const Graphic* g : emptied) erase(g);
}

bool Pictures::drawsHere(cairo_t* cr) const {
    if (!inPass_ || !keepsPictures || !clipKnown_ || !cr || cairo_get_target(cr) != target_) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!canvasdraw::sameMatrix(m, matrix_)) return false;
    // A clip set since the pass began (or last said) is not the one the
    // pictures are laid within.
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return x0 == clipX0_ && y0 == clipY0_ && x1 == clipX1_ && y1 == clipY1_;
}

Pictures::Slot* Pictures::checkedSlot(Slot* slot, const Graphic& graphic) {
    if (slot->graphic.expired()) {
        // Another graphic at the address of one gone.
        for (Picture& p : slot->kinds) release(p);
        releaseCuts(*slot);
        releaseBefore(*slot);
        slot->graphic = graphic.weak_from_this();
        if (slot->graphic.expired()) {
            erase(&graphic);
            return nullptr;
        }
    }
    return slot;
}

Pictures::Slot* Pictures::slotOf(const Graphic& graphic, bool make) {
    if (&graphic == lastKey_) return lastSlot_;
    Slot* slot = find(&graphic);
    if (!slot) {
        // Only graphics the canvas holds by reference are kept (the key is their address).
        if (!make || graphic.weak_from_this().expired()) return nullptr;
        slot = insert(&graphic);
        slot->graphic = graphic.weak_from_this();
    } else if (!(slot = checkedSlot(slot, graphic))) {
        return nullptr;
    }
    lastKey_ = &graphic;
    lastSlot_ = slot;
    return slot;
}

Pictures::Slot* Pictures::slotInOrder(const Graphic& graphic, int order) {
    Order& o = orders_[order];
    Slot* slot = nullptr;
    if (o.at < o.last.size() && o.last[o.at].graphic == &graphic && o.last[o.at].slot->key == &graphic) {
        slot = o.last[o.at].slot;
        ++o.at;
    } else if (&graphic == lastKey_) {
        slot = lastSlot_;
    } else {
        slot = find(&graphic);
        // Read on from where it came the pass before.
        if (slot) {
            const std::size_t at = slot->orderAt[order];
            if (at < o.last.size() && o.last[at].slot == slot) o.at = at + 1;
        }
    }
    // The pictures a few look-ups ahead, and the pixels of those nearer,
    // are asked for from memory now (in drawing order a graphic and its
    // highlight beneath, else its highlight on top).
    const int firstKind = order == kDrawingOrder ? 0 : 2, lastKind = order == kDrawingOrder ? 1 : 2;
    if (o.at + 8 < o.last.size()) {
        const Slot* ahead = o.last[o.at + 8].slot;
        __builtin_prefetch(ahead);
        for (int k = firstKind; k <= lastKind; ++k) {
            __builtin_prefetch(&ahead->kinds[k]);
            __builtin_prefetch(&ahead->kinds[k].runs);
        }
    }
    if (o.at + 4 < o.last.size()) {
        const Slot* ahead = o.last[o.at + 4].slot;
        if (ahead->key == o.last[o.at + 4].graphic)
            for (int k = firstKind; k <= lastKind; ++k)
                if (const Picture& p = ahead->kinds[k]; !p.runs.empty()) {
                    __builtin_prefetch(p.runs.data());
                    __builtin_prefetch(p.runs.data() + 16);
                }
    }
    if (!slot || !(slot = checkedSlot(slot, graphic))) return nullptr;
    slot->orderAt[order] = static_cast<std::uint32_t>(o.now.size());
    o.now.push_back({&graphic, slot});
    lastKey_ = &graphic;
    lastSlot_ = slot;
    return slot;
}

bool Pictures::drawsInto(draw::Context& context) const { return drawsHere(context.cairo()); }

Pictures::Standing Pictures::standing(const Graphic& graphic, const ZDDrawingViewProperties& properties) {
    if (!findsStanding || !inPass_ || !keepsPictures || !drawsAsKept(graphic, properties)) return {};
    Slot* slot = slotInOrder(graphic, kDrawingOrder);
    // A copy lent its original's picture stands as that picture moved.
    if (!slot && !loanIndex_.empty() && loanOf(graphic) && slotOf(graphic, true))
        slot = slotInOrder(graphic, kDrawingOrder);
    if (!slot) return {};
    const Picture* stands = current(*slot, 0, graphic, 0, nullptr);
    if (!stands && !loanIndex_.empty() && pass_ > 1 && borrow(*slot, 0, graphic, 0, {})) stands = &slot->kinds[0];
    if (!stands || stands->refused) return {};
    const Picture& p = *stands;
    if (!p.empty && !shows(p.x + wholeX_, p.y + wholeY_, p.width, p.height)) return {};
    return {slot};
}

void Pictures::layStanding(Standing standing) {
    Slot* slot = static_cast<Slot*>(standing.slot);
    lastKey_ = slot->key;
    lastSlot_ = slot;
    ++standingSoFar;
    lay(slot->kinds[0]);
}

bool Pictures::drawHighlightOfStanding(Standing standing, const Graphic& graphic, Highlight which, double width,
                                       const draw::Color& color, draw::Context& context) {
    if (!(width > 0)) return false;
    Slot* slot = static_cast<Slot*>(standing.slot);
    lastKey_ = slot->key;
    lastSlot_ = slot;
    return drawHighlightIn(slot, graphic, which, width, color, context);
}

const draw::Color* Pictures::colorOf(const draw::Color& color) {
    if (lastColor_ && *lastColor_ == color) return lastColor_;
    if (color == draw::Color{}) return nullptr;
    for (const draw::Color& known : colors_)
        if (known == color) return lastColor_ = &known;
    colors_.push_back(color);
    return lastColor_ = &colors_.back();
}

Pictures::Picture* Pictures::current(Slot& slot, int kind, const Graphic& graphic, double strokeWidth,
                                     const draw::Color* color) {
    Picture& p = slot.kinds[kind];
    if (p.present && p.count == graphic.drawingChangeCount() && p.strokeWidth == strokeWidth && p.color == color) return &p;
    if (p.present && follows(p, graphic, strokeWidth, color)) return &p;
    // The picture from before the graphic's last move off its pixels, when
    // it is back on them (an undo, a drag back); the one it replaces is kept
    // in its stead for a redo.
    if (slot.before && slot.before[kind].present && follows(slot.before[kind], graphic, strokeWidth, color)) {
        Picture& back = slot.before[kind];
        const long long held = static_cast<long long>(back.runs.size()), heldNow = static_cast<long long>(p.runs.size());
        std::swap(p, back);
        pixelsHeld_ += held - heldNow;
        beforeHeld_ += heldNow - held;
        if (back.present && (back.refused || !onlyMovedSince(graphic, back.count))) {
            if (!laid_.empty() && !back.runs.empty()) writeLaid();
            beforeHeld_ -= static_cast<long long>(back.runs.size());
            back = Picture{};
        }
        return &p;
    }
    if (!p.present) return nullptr;
    // Only moved, by other than whole device pixels: kept as the one before
    // (in place of an older one), within its share of the budget.
    const long long size = static_cast<long long>(p.runs.size());
    if (!p.refused && onlyMovedSince(graphic, p.count)) {
        const long long older = slot.before ? static_cast<long long>(slot.before[kind].runs.size()) : 0;
        if (beforeHeld_ - older + size <= budget_ / 2) {
            if (!slot.before) slot.before = std::make_unique<Picture[]>(3);
            Picture& keep = slot.before[kind];
            if (!laid_.empty() && !keep.runs.empty()) writeLaid();
            beforeHeld_ += size - older;
            pixelsHeld_ -= size;
            keep = std::move(p);
            p = Picture{};
            return nullptr;
        }
    }
    release(p);
    return nullptr;
}

bool Pictures::follows(Picture& p, const Graphic& graphic, double strokeWidth, const draw::Color* color) const {
    if (p.refused || p.strokeWidth != strokeWidth || p.color != color) return false;
    const unsigned long now = graphic.drawingChangeCount();
    if (p.count != now && !onlyMovedSince(graphic, p.count)) return false;
    // The move in device pixels, whole: fills, strokes and texts cover the
    // same pixels with the same coverage moved by whole pixels. And a move
    // on a grid of 2^-16 points: every coordinate then moves without
    // rounding, so that one on a pixel's edge or middle (an outline snapped
    // to the pixels, at 150 % every other point) stays exactly there, as
    // drawing it afresh puts it (a move of two thirds of a point, one pixel
    // at 150 %, rounds each coordinate its own way).
    const draw::Point place = graphic.geometricBounds().origin;
    const double mx = place.x - p.place.x, my = place.y - p.place.y;
    auto onGrid = [](double v) {
        const double steps = v * 65536.0;
        return std::fabs(v) <= 16777216.0 && steps == std::round(steps);
    };
    if (!onGrid(mx) || !onGrid(my)) return false;
    const double dx = (matrix_.xx * mx + matrix_.xy * my) * scaleX_;
    const double dy = (matrix_.yx * mx + matrix_.yy * my) * scaleY_;
    const double wx = std::round(dx), wy = std::round(dy);
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx - wx) > 1e-9 || std::fabs(dy - wy) > 1e-9 ||
        std::fabs(wx) > 1e7 || std::fabs(wy) > 1e7)
        return false;
    p.x += static_cast<int>(wx);
    p.y += static_cast<int>(wy);
    p.place = place;
    p.count = now;
    return true;
}

// Device pixels across a curve a slide's side may cut without its rows
// drawn afresh (see boxesCrossingColumns).
constexpr double kLongestSlidCurve = 96;

// Device pixels drawn round a pass's clip in a picture made for it alone,
// besides a stroke's width (and its corners' radius).
constexpr double kCutPictureBand = 4;

namespace {

// The band in device pixels drawn round a clip for graphic, under the
// pass's transform m and device scale.
double cutBand(const Graphic& graphic, const cairo_matrix_t& m, double scaleX, double scaleY) {
    const auto& stroke = graphic.strokeStyle();
    const double width = stroke ? stroke->lineWidth() + stroke->cornerRadius() : 0;
    return kCutPictureBand + std::ceil(width * std::hypot(m.xx, m.yx) * std::max(scaleX, scaleY));
}

// Whether the graphic drawn under a clip whose left or right side cuts it
// gives, inside the clip, the pixels of a pass that does not cut it there.
// A clip's side at a column splits each edge of the outline crossing it
// part way down a pixel row, and cairo then covers that whole row by
// sampling sub-rows where the pass that does not cut it there covers it
// exactly by area: a few levels apart along any straight edge neither level
// nor upright crossing that row in the clip (a line's stroke, a diamond's
// sides), and along a curve however short (its flattened pieces are sloped:
// curved shapes 10 to 90 device pixels across, cut by a move's clip at a
// device scale of 2, came out over 8 levels off in a few rows). Level and upright edges stay
// whole rows. A cut along a row (at a pixel row's edge) splits no row.
bool cutAtAColumnIsExact(const Graphic& graphic, const cairo_matrix_t& m) {
    if (m.xy != 0 || m.yx != 0 || graphic.isLineGraphic() || graphic.isGroup()) return false;
    // The stroke's corner radius rounds the drawn outline, which solidPath leaves square.
    if (const auto stroke = graphic.strokeStyle(); stroke && stroke->cornerRadius() > 0) return false;
    const draw::BezierPath outline = graphic.solidPath();
    draw::Point current, start;
    auto levelOrUpright = [](draw::Point a, draw::Point b) { return a.x == b.x || a.y == b.y; };
    for (std::size_t i = 0; i < outline.elementCount(); ++i) {
        const draw::PathElement& e = outline.elementAt(i);
        switch (e.type) {
            case draw::PathElementType::MoveTo:
                current = start = e.points[0];
                break;
            case draw::PathElementType::LineTo:
                if (!levelOrUpright(current, e.points[0])) return false;
                current = e.points[0];
                break;
            case draw::PathElementType::CurveTo:
                return false;  // sloped pieces
            case draw::PathElementType::ClosePath:
                if (!levelOrUpright(current, start)) return false;
                current = start;
                break;
        }
    }
    return true;
}

}  // namespace

bool Pictures::make(Picture& out, const Graphic& graphic, const draw::Rect& paints, draw::Context& context,
                    const std::function<void(draw::Context&)>& paint, bool withinVisible) {
    if (!laid_.empty() && !out.runs.empty()) writeLaid();
    if (!(paints.width() > 0) || !(paints.height() > 0)) return false;
    const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(matrix_, scaleX_, scaleY_, paints);
    const double x0 = std::floor(e.minX) - 1, x1 = std::ceil(e.maxX) + 1;
    const double y0 = std::floor(e.minY) - 1, y1 = std::ceil(e.maxY) + 1;
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;
    const double w = x1 - x0, h = y1 - y0;
    if (w * h > static_cast<double>(kLargestPicture) || w > 8192 || h > 8192) return false;
    if (pixelsHeld_ + static_cast<long long>(w * h) > budget_ * 2) return false;
    const int ix = static_cast<int>(x0), iy = static_cast<int>(y0), iw = static_cast<int>(w), ih = static_cast<int>(h);
    // Within the view's visible area, the graphic is cut where a pass over
    // the whole view cuts it.
    Box cut{ix, iy, ix + iw, iy + ih};
    if (withinVisible) {
        // Not at the visible area's left or right side (see drawCut): the
        // pixels a scroll copies into the view are then what a pass there
        // gives.
        const bool crossesSide = (cut.x0 < visible_.x0 && cut.x1 > visible_.x0) || (cut.x0 < visible_.x1 && cut.x1 > visible_.x1);
        // (Within the window's pixels still, as drawCut draws.)
        const int passWidth = target_ ? cairo_image_surface_get_width(target_) : visible_.x1;
        cut = crossesSide ? Box{std::max(cut.x0, 0), cut.y0, std::min(cut.x1, passWidth), cut.y1}
                          : Box{std::max(cut.x0, visible_.x0), cut.y0, std::min(cut.x1, visible_.x1), cut.y1};
        cut = {cut.x0, std::max(cut.y0, visible_.y0), cut.x1, std::min(cut.y1, visible_.y1)};
        // A picture laid within the pass's clip and not kept needs no pixel
        // far beyond the clip's extents: a scroll's strip draws its part of
        // the graphic, with a band round it wide enough that where cairo
        // cuts the drawing short (a stroke's ends, antialiasing) stays
        // outside the strip.
        double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        cairo_t* pass = context.cairo();
        cairo_save(pass);
        cairo_identity_matrix(pass);
        cairo_clip_extents(pass, &cx0, &cy0, &cx1, &cy1);
        cairo_restore(pass);
        const double band = cutBand(graphic, matrix_, scaleX_, scaleY_);
        // Across columns only where that is exact (else over the visible width).
        const double bandX = !crossesSide && cutAtAColumnIsExact(graphic, matrix_) ? band : 1e9;
        const double ex0 = std::floor(cx0 * scaleX_) - bandX, ey0 = std::floor(cy0 * scaleY_) - band;
        const double ex1 = std::ceil(cx1 * scaleX_) + bandX, ey1 = std::ceil(cy1 * scaleY_) + band;
        if (std::isfinite(ex0) && std::isfinite(ey0) && std::isfinite(ex1) && std::isfinite(ey1)) {
            const auto clampInt = canvasdraw::clampedPixel;
            cut = {std::max(cut.x0, clampInt(ex0)), std::max(cut.y0, clampInt(ey0)), std::min(cut.x1, clampInt(ex1)),
                   std::min(cut.y1, clampInt(ey1))};
        }
        if (cut.x0 >= cut.x1 || cut.y0 >= cut.y1) return false;
    }
    // Drawn into the scratch picture (cleared), then the pixels it painted
    // kept, run by run.
    if (!scratch_ || iw > scratchWidth_ || ih > scratchHeight_) {
        if (scratch_) cairo_surface_destroy(scratch_);
        scratchWidth_ = std::max({iw, scratchWidth_, 256});
        scratchHeight_ = std::max({ih, scratchHeight_, 256});
        scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scratchWidth_, scratchHeight_);
        if (cairo_surface_status(scratch_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(scratch_);
            scratch_ = nullptr;
            scratchWidth_ = scratchHeight_ = 0;
            return false;
        }
    }
    cairo_surface_flush(scratch_);
    cairo_surface_set_device_scale(scratch_, scaleX_, scaleY_);
    cairo_surface_set_device_offset(scratch_, -ix, -iy);
    cairo_t* cr = context.cairo();
    cairo_t* pc = cairo_create(scratch_);
    cairo_rectangle(pc, cut.x0 / scaleX_, cut.y0 / scaleY_, (cut.x1 - cut.x0) / scaleX_, (cut.y1 - cut.y0) / scaleY_);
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
    // The painted box (pixels with any alpha), then its runs, then the scratch cleared.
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
    std::vector<std::uint32_t> runs;
    if (!failed && bx1 >= 0) {
        for (int y = by0; y <= by1; ++y)
            appendRuns(runs, reinterpret_cast<const std::uint32_t*>(data + y * stride), bx0, bx1 + 1, bx0, y - by0);
        runs.shrink_to_fit();
    }
    for (int y = 0; y < ih; ++y) std::memset(data + y * stride, 0, static_cast<std::size_t>(iw) * 4);
    cairo_surface_mark_dirty(scratch_);
    if (failed) return false;
    if (!withinVisible) ++madeSoFar;
    release(out);
    out.present = true;
    out.count = graphic.drawingChangeCount();
    out.place = graphic.geometricBounds().origin;
    out.madePass = pass_;
    out.empty = runs.empty();  // the graphic paints nothing here
    out.x = ix + (out.empty ? 0 : bx0) - wholeX_;
    out.y = iy + (out.empty ? 0 : by0) - wholeY_;
    out.width = out.empty ? 0 : bx1 - bx0 + 1;
    out.height = out.empty ? 0 : by1 - by0 + 1;
    out.runs = std::move(runs);
    pixelsHeld_ += static_cast<long long>(out.runs.size());
    return true;
}

bool Pictures::shows(int x, int y, int width, int height) const {
    return x >= shownX0_ && y >= shownY0_ && x + width <= shownX1_ && y + height <= shownY1_;
}

Pictures::Box Pictures::clipWithinVisible() const {
    Box b{visible_.x1, visible_.y1, visible_.x0, visible_.y0};
    for (const Box& c : clip_) {
        const Box in{std::max(c.x0, visible_.x0), std::max(c.y0, visible_.y0), std::min(c.x1, visible_.x1),
                     std::min(c.y1, visible_.y1)};
        if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;
        b = {std::min(b.x0, in.x0), std::min(b.y0, in.y0), std::max(b.x1, in.x1), std::max(b.y1, in.y1)};
    }
    return b;
}

bool Pictures::lay(Picture& picture, bool cut, const Box* within) {
    // Laid over what is drawn, at the pass's whole device offset.
    const int x = picture.x + wholeX_, y = picture.y + wholeY_;
    if (!cut && !shows(x, y, picture.width, picture.height)) return false;
    picture.lastPass = pass_;
    ++usedSoFar;
    if (picture.empty) return true;
    Laid laid{picture.runs.data(), picture.runs.data() + picture.runs.size(), x, y, picture.width, picture.height};
    if (within) laid.within = *within;
    if (holding_ && !paused_) {
        laid_.push_back(laid);
        noteWriting();
        return true;
    }
    for (const Box& c : clip_) {
        if (x >= c.x1 || y >= c.y1 || x + picture.width <= c.x0 || y + picture.height <= c.y0) continue;
        noteWriting();
        layWithin(laid, c);
    }
    return true;
}

void Pictures::noteWriting() {
    // Cairo takes a surface it made and has not drawn on for clear (a
    // picture being made, not the window), and draws OVER it as SOURCE:
    // what cairo draws next would replace the pixels written here. Told
    // once, before the first write of the pass; the pass's end tells it
    // again that the pixels changed.
    if (!wrote_ && target_) cairo_surface_mark_dirty(target_);
    wrote_ = true;
}

void Pictures::layWithin(const Laid& laid, const Box& box) const {
    const Box c{std::max(box.x0, laid.within.x0), std::max(box.y0, laid.within.y0), std::min(box.x1, laid.within.x1),
                std::min(box.y1, laid.within.y1)};
    const int x = laid.x, y = laid.y;
    if (x >= c.x1 || y >= c.y1 || x + laid.width <= c.x0 || y + laid.height <= c.y0) return;
    const std::uint32_t* const begin = laid.begin;
    const std::uint32_t* const end = laid.end;
    const bool inside = x >= c.x0 && y >= c.y0 && x + laid.width <= c.x1 && y + laid.height <= c.y1;
    // The window's rows the picture meets are asked for first, all at
    // once: one after the other, each waits on memory.
    if (inside)
        for (const std::uint32_t* p = begin; p < end; p += 2 + (p[1] & 0x7fffffffu)) {
            const std::uint32_t* to = pixels_ + static_cast<std::ptrdiff_t>(y + static_cast<int>(p[0] & 0xffffu)) * stride_ +
                                      x + static_cast<int>(p[0] >> 16);
            __builtin_prefetch(to, 1);
            __builtin_prefetch(to + (p[1] & 0x7fffffffu) - 1, 1);
        }
    for (const std::uint32_t* p = begin; p < end;) {
        const std::uint32_t place = p[0], length = p[1];
        const std::uint32_t* from = p + 2;
        int n = static_cast<int>(length & 0x7fffffffu);
        p = from + n;
        const int dy = y + static_cast<int>(place & 0xffffu);
        int dx = x + static_cast<int>(place >> 16);
        if (!inside) {
            if (dy < c.y0 || dy >= c.y1) continue;
            const int a = std::max(dx, c.x0), b = std::min(dx + n, c.x1);
            if (a >= b) continue;
            from += a - dx;
            n = b - a;
            dx = a;
        }
        std::uint32_t* to = pixels_ + static_cast<std::ptrdiff_t>(dy) * stride_ + dx;
        if (length & 0x80000000u) std::memcpy(to, from, static_cast<std::size_t>(n) * 4);
        else blendRowOver(to, from, n);
    }
}

void Pictures::holdLaying(bool on) {
    if (!on) writeLaid();
    holding_ = on && writesInBands;
    paused_ = false;
}

void Pictures::pauseHolding(bool paused) { paused_ = paused; }

void Pictures::setWritesInBands(bool on, std::size_t fewest) {
    writesInBands = on;
    fewestInBands = fewest;
}

std::size_t Pictures::writtenInBands() { return writtenInBandsSoFar; }

void Pictures::makeTiles() {
    tiles_ = {};
    if (clip_.empty()) return;
    Box e = clip_.front();
    for (const Box& c : clip_) e = {std::min(e.x0, c.x0), std::min(e.y0, c.y0), std::max(e.x1, c.x1), std::max(e.y1, c.y1)};
    // As many bands of rows as threads write them; columns narrow enough
    // that what is drawn between the pictures meets few of them.
    const std::vector<canvasdraw::RowBand> bands = canvasdraw::rowBandsFor(e.y0, e.y1, fewestInBands, fewestInBands);
    tiles_.top = e.y0;
    tiles_.left = e.x0;
    tiles_.rows = std::max<int>(1, static_cast<int>(bands.size()));
    tiles_.rowStep = bands.empty() ? std::max(1, e.y1 - e.y0) : bands.front().y1 - bands.front().y0;
    tiles_.columns = e.x1 - e.x0 >= 256 ? 8 : 1;
    tiles_.columnStep = std::max(1, (e.x1 - e.x0 + tiles_.columns - 1) / tiles_.columns);
    tiles_.written.assign(static_cast<std::size_t>(tiles_.rows * tiles_.columns), 0);
}

void Pictures::writeTiles(int row, int c0, int c1) {
    const std::size_t n = laid_.size();
    std::size_t* const written = tiles_.written.data() + static_cast<std::ptrdiff_t>(row) * tiles_.columns;
    std::size_t from = n;
    for (int c = c0; c <= c1; ++c) from = std::min(from, written[c]);
    const int y0 = tiles_.top + row * tiles_.rowStep, y1 = y0 + tiles_.rowStep;
    const int step = tiles_.columnStep, left = tiles_.left, last = tiles_.columns - 1;
    for (std::size_t k = from; k < n; ++k) {
        // The runs of the row's pictures a few ahead are asked for from memory now.
        if (k + 6 < n)
            if (const Laid& ahead = laid_[k + 6]; ahead.y < y1 && ahead.y + ahead.height > y0) {
                __builtin_prefetch(ahead.begin);
                __builtin_prefetch(ahead.begin + 16);
            }
        const Laid& laid = laid_[k];
        if (laid.y >= y1 || laid.y + laid.height <= y0) continue;
        const int a = std::max(c0, std::clamp((laid.x - left) / step - (laid.x < left), 0, last));
        const int b = std::min(c1, std::clamp((laid.x + laid.width - 1 - left) / step, 0, last));
        for (int c = a; c <= b; ++c) {
            if (written[c] > k) continue;
            // The tile; the first and last columns reach to the clip's ends.
            const int x0 = c == 0 ? INT_MIN / 2 : left + c * step, x1 = c == last ? INT_MAX / 2 : left + (c + 1) * step;
            for (const Box& box : clip_) {
                const Box within{std::max(box.x0, x0), std::max(box.y0, y0), std::min(box.x1, x1), std::min(box.y1, y1)};
                if (within.x0 < within.x1 && within.y0 < within.y1) layWithin(laid, within);
            }
        }
    }
    for (int c = c0; c <= c1; ++c) written[c] = n;
}

void Pictures::writeLaid() {
    if (laid_.empty()) return;
    if (tiles_.rows == 0) makeTiles();
    if (tiles_.rows > 0) {
        std::size_t from = laid_.size();
        for (std::size_t w : tiles_.written) from = std::min(from, w);
        // Each band of rows writes its tiles, on a thread of its own when many pictures wait.
        std::vector<canvasdraw::RowBand> bands;
        for (int r = 0; r < tiles_.rows; ++r) bands.push_back({r, r + 1});
        if (tiles_.rows > 1 && laid_.size() - from >= fewestInBands) {
            writtenInBandsSoFar += laid_.size() - from;
            canvasdraw::inRowBands(bands, [&](const canvasdraw::RowBand& band) { writeTiles(band.y0, 0, tiles_.columns - 1); });
        } else {
            for (int r = 0; r < tiles_.rows; ++r) writeTiles(r, 0, tiles_.columns - 1);
        }
    }
    laid_.clear();
    std::fill(tiles_.written.begin(), tiles_.written.end(), 0);
}

void Pictures::writeLaidBefore(const draw::Rect& rect) {
    if (laid_.empty()) return;
    std::size_t from = laid_.size();
    for (std::size_t w : tiles_.written) from = std::min(from, w);
    if (tiles_.written.empty()) from = 0;
    if (laid_.size() - from >= fewestInBands) writeLaid();
    else writeLaidMeeting(rect);
}

void Pictures::writeLaidMeeting(const draw::Rect& rect) {
    if (laid_.empty()) return;
    if (tiles_.rows == 0) makeTiles();
    if (tiles_.rows == 0) return;
    const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(matrix_, scaleX_, scaleY_, rect);
    if (!std::isfinite(e.minX) || !std::isfinite(e.maxX) || !std::isfinite(e.minY) || !std::isfinite(e.maxY)) {
        writeLaid();
        return;
    }
    // Two pixels round it besides: antialiasing.
    const int x0 = canvasdraw::clampedPixel(std::floor(e.minX)) - 2, x1 = canvasdraw::clampedPixel(std::ceil(e.maxX)) + 2;
    const int y0 = canvasdraw::clampedPixel(std::floor(e.minY)) - 2, y1 = canvasdraw::clampedPixel(std::ceil(e.maxY)) + 2;
    const int lastRow = tiles_.rows - 1, lastColumn = tiles_.columns - 1;
    auto rowOf = [&](int y) { return std::clamp((y - tiles_.top) / tiles_.rowStep - (y < tiles_.top), 0, lastRow); };
    auto columnOf = [&](int x) { return std::clamp((x - tiles_.left) / tiles_.columnStep - (x < tiles_.left), 0, lastColumn); };
    const int c0 = columnOf(x0), c1 = columnOf(x1);
    for (int r = rowOf(y0); r <= rowOf(y1); ++r) writeTiles(r, c0, c1);
}

void Pictures::noteDrawnAtNewScale(const Graphic& graphic, const ZDDrawingViewProperties& properties) {
    if (!inPass_ || !direct_ || !keepsPictures || !drawsAsKept(graphic, properties)) return;
    slotOf(graphic, true);
}

bool Pictures::draw(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties) {
    unpictured_ = false;
    if (!drawsHere(context.cairo()) || !drawsAsKept(graphic, properties)) return false;
    Slot* slot = slotOf(graphic, true);
    if (!slot) return false;
    Picture* picture = current(*slot, 0, graphic, 0, nullptr);
    if (picture && picture->refused) {
        picture->lastPass = pass_;
        return false;  // refused as it stands
    }
    if (!picture) {
        // The first pass of a view (a window opening) draws as before: it is
        // the one the user waits for, and nothing is known yet of what the
        // next passes redraw. So does the first after a zoom: its pictures
        // are made after it (makeDrawnAhead).
        if (direct_) {
            unpictured_ = drawsAlone(graphic);
            return false;
        }
        Picture& body = slot->kinds[0];
        if (borrow(*slot, 0, graphic, 0, {})) {
            picture = &body;  // a copy laid from its original's picture
        } else if (!makes_) {
            return false;
        } else if (!drawsAlone(graphic)) {
            refuse(body, graphic);
            return false;
        } else {
            if (!makeBody(body, graphic, properties, context)) {
                unpictured_ = true;  // too large, or over the budget
                return false;
            }
            picture = &body;
        }
    }
    if (lay(*picture)) return true;
    if (picture->empty || !makes_) return false;
    // A whole picture (its own from when it lay wholly in view, or one its
    // original lent it) of a graphic whose cut at the view's edge leaves
    // its pixels inside as they are (see cutAtAColumnIsExact: an outline of
    // level and upright edges, which also clips its text; a cut along rows
    // alone always does, see cutsAlongRowsOnly) is what the cut picture
    // would hold: laid within the visible area, nothing drawn.
    const auto paints = [&] { return bodyPaints(graphic, properties); };
    if (laysWholeCut && (cutAtAColumnIsExact(graphic, matrix_) || cutsAlongRowsOnly(paints()))) {
        lay(*picture, true, &visible_);
        ++wholeLaidCutSoFar;
        return true;
    }
    if (!layCut(cutOf(*slot, 0), graphic, 0, {}, paints, context, [&](draw::Context& pictureContext) {
                    pictureContext.saveGState();
                    graphic.drawWithViewSettingsAndNoShadow(pictureContext, properties);
                    pictureContext.restoreGState();
                })) {
        unpictured_ = true;
        return false;
    }
    picture->lastPass = pass_;  // kept for when the graphic is wholly in view
    return true;
}

namespace {

// Whether the graphic, or a member of it, filters what lies beneath it.
bool filtersBeneath(const Graphic& g) {
    if (const auto& fill = g.fillStyle(); fill && fill->draws() && fill->filterMode() != FillStyleElement::FilterNone)
        return true;
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics())
            if (member && filtersBeneath(*member)) return true;
    return false;
}

}  // namespace

namespace {

// A pixel at a side of the visible area that lies between pixels: what it
// held before a drawing and the part of it inside the visible area.
struct SharedPixel {
    int x = 0, y = 0;
    std::uint32_t before = 0;
    double inside = 1;
};

// The pixels of box (within visible, the visible area's pixels) that the
// visible area, of device extents shown, covers in part.
struct PixelSpan {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

void sharedPixelsOf(cairo_surface_t* surface, const PixelSpan& box, const PixelSpan& visible,
                    const canvasdraw::DeviceExtents& shown, std::vector<SharedPixel>& out) {
    const double x0 = shown.minX, y0 = shown.minY, x1 = shown.maxX, y1 = shown.maxY;
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    const int stride = cairo_image_surface_get_stride(surface);
    auto part = [](int p, double lo, double hi) { return std::clamp(std::min(p + 1.0, hi) - std::max(double(p), lo), 0.0, 1.0); };
    auto add = [&](int x, int y) {
        if (x < box.x0 || x >= box.x1 || y < box.y0 || y >= box.y1) return;
        if (x < visible.x0 || x >= visible.x1 || y < visible.y0 || y >= visible.y1) return;
        const double inside = part(x, x0, x1) * part(y, y0, y1);
        if (inside >= 1 - 1e-9) return;
        out.push_back({x, y, reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride)[x], inside});
    };
    const bool left = part(visible.x0, x0, x1) < 1 - 1e-9, right = part(visible.x1 - 1, x0, x1) < 1 - 1e-9;
    const bool top = part(visible.y0, y0, y1) < 1 - 1e-9, bottom = part(visible.y1 - 1, y0, y1) < 1 - 1e-9;
    for (int y = std::max(box.y0, visible.y0); y < std::min(box.y1, visible.y1); ++y) {
        if (left) add(visible.x0, y);
        if (right && visible.x1 - 1 != visible.x0) add(visible.x1 - 1, y);
    }
    for (int x = std::max(box.x0, visible.x0); x < std::min(box.x1, visible.x1); ++x) {
        const bool sideColumn = (left && x == visible.x0) || (right && x == visible.x1 - 1);
        if (sideColumn) continue;  // listed above
        if (top) add(x, visible.y0);
        if (bottom && visible.y1 - 1 != visible.y0) add(x, visible.y1 - 1);
    }
}

// Each shared pixel: what it held, moved towards what the drawing left by
// the part of it inside (premultiplied channels mix linearly).
void mixSharedPixels(cairo_surface_t* surface, const std::vector<SharedPixel>& pixels) {
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    const int stride = cairo_image_surface_get_stride(surface);
    for (const SharedPixel& p : pixels) {
        auto& px = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(p.y) * stride)[p.x];
        std::uint32_t mixed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const double a = double((p.before >> shift) & 0xff), b = double((px >> shift) & 0xff);
            const auto c = static_cast<std::uint32_t>(std::clamp(std::lround(a + (b - a) * p.inside), 0L, 255L));
            mixed |= c << shift;
        }
        px = mixed;
    }
    cairo_surface_mark_dirty(surface);
}

// The most pixels a scratch image of drawThroughScratch may hold (16 MB).
constexpr long long kMostScratchPixels = 4LL << 20;

// Draws paint (into context, whose cairo context is cr, drawing into the
// image target) over the device pixels beyond, which reach past target's
// edges, through a scratch image of them holding target's pixels where it
// has them: target's edges then cut nothing of the drawing. Only the pixels
// of inside (within target) go back. False, nothing drawn, where there is
// no such scratch image (too large, a target of another kind).
bool drawThroughScratch(cairo_t* cr, draw::Context& context, cairo_surface_t* target, const PixelSpan& beyond,
                        const cairo_region_t* inside, double scaleX, double scaleY, const std::function<void()>& paint) {
    const int width = beyond.x1 - beyond.x0, height = beyond.y1 - beyond.y0;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMostScratchPixels) return false;
    std::uint8_t* data = canvasdraw::plainImagePixels(target);
    if (!data) return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    const int stride = cairo_image_surface_get_stride(target);
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    cairo_surface_t* scratch = cairo_image_surface_create(format, width, height);
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        return false;
    }
    std::uint8_t* sdata = cairo_image_surface_get_data(scratch);
    const int sstride = cairo_image_surface_get_stride(scratch);
    // What target holds within it, beneath the drawing.
    const int x0 = std::max(0, beyond.x0), x1 = std::min(tw, beyond.x1);
    for (int y = std::max(0, beyond.y0); y < std::min(th, beyond.y1) && x0 < x1; ++y)
        std::memcpy(sdata + std::ptrdiff_t(y - beyond.y0) * sstride + std::ptrdiff_t(x0 - beyond.x0) * 4,
                    data + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x0) * 4, std::size_t(x1 - x0) * 4);
    cairo_surface_mark_dirty(scratch);
    cairo_surface_set_device_scale(scratch, scaleX, scaleY);
    cairo_surface_set_device_offset(scratch, -beyond.x0, -beyond.y0);
    cairo_t* scr = cairo_create(scratch);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_set_antialias(scr, cairo_get_antialias(cr));
    cairo_set_tolerance(scr, cairo_get_tolerance(cr));
    cairo_font_options_t* fonts = cairo_font_options_create();
    cairo_get_font_options(cr, fonts);
    cairo_set_font_options(scr, fonts);
    cairo_font_options_destroy(fonts);
    cairo_set_matrix(scr, &m);
    context.drawInto(scr, paint);
    cairo_destroy(scr);
    cairo_surface_flush(scratch);
    const int n = cairo_region_num_rectangles(inside);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(inside, i, &r);
        const int rx0 = std::max({r.x, beyond.x0, 0}), rx1 = std::min({r.x + r.width, beyond.x1, tw});
        for (int y = std::max({r.y, beyond.y0, 0}); y < std::min({r.y + r.height, beyond.y1, th}) && rx0 < rx1; ++y)
            std::memcpy(data + std::ptrdiff_t(y) * stride + std::ptrdiff_t(rx0) * 4,
                        sdata + std::ptrdiff_t(y - beyond.y0) * sstride + std::ptrdiff_t(rx0 - beyond.x0) * 4,
                        std::size_t(rx1 - rx0) * 4);
    }
    cairo_surface_destroy(scratch);
    cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace

const ShadowStyleElement* Pictures::castShadow(const Graphic& graphic) {
    const ShadowStyleElement* shadow = graphic.shadowStyle().get();
    if (!shadow && graphic.isGroup() && static_cast<const Group&>(graphic).drawMerged())
        if (const Graphic* front = static_cast<const Group&>(graphic).frontmostSolidMember())
            shadow = front->shadowStyle().get();
    return shadow && shadow->draws() ? shadow : nullptr;
}

bool Pictures::drawCut(const Graphic& graphic, draw::Context& context, const kit::Window* window, std::size_t passNumber,
                       const std::function<draw::Rect()>& visibleInView,
                       const std::function<std::vector<draw::Rect>()>& drawnInView, const std::function<double()>& reach,
                       bool picturesInPass, const ZDDrawingViewProperties& properties,
                       const std::function<void()>& paint) {
    cairo_t* cr = context.cairo();
    // What the pass draws into and its clip, read once while the pass, its
    // transform and its clip's extents stay: the visible area's device
    // pixels, and the clip as device rectangles (whole pixels, else every
    // graphic is drawn as before, as it is where the clip holds the visible
    // area in one rectangle and so cuts nothing inside it).
    static struct {
        const kit::Window* window = nullptr;
        std::size_t pass = 0;
        cairo_t* cr = nullptr;
        cairo_surface_t* target = nullptr;  // a context made later may have the same address
        cairo_matrix_t matrix{};
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool cuts = false;
        // The clip holds the visible area whole: only a graphic its left or
        // right side cuts is drawn here (see crossesSide below).
        bool sidesOnly = false;
        int width = 0, height = 0;
        bool standIn = false;
        // The visible area's sides between pixels (view coordinates) that
        // the clip shares, when it has some: drawn within them.
        bool betweenPixels = false;
        draw::Rect shown;
        canvasdraw::DeviceExtents shownInDevice{};  // its device extents
        cairo_surface_t* surface = nullptr;
        double scaleX = 1, scaleY = 1;
        Box visible;
        std::vector<Box> boxes;
    } known;
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (known.window != window || known.pass != passNumber || known.cr != cr || known.target != cairo_get_target(cr) ||
        !canvasdraw::sameMatrix(m, known.matrix) ||
        known.x0 != cx0 || known.y0 != cy0 || known.x1 != cx1 || known.y1 != cy1) {
        known.window = window;
        known.pass = passNumber;
        known.cr = cr;
        known.target = cairo_get_target(cr);
        known.matrix = m;
        known.x0 = cx0;
        known.y0 = cy0;
        known.x1 = cx1;
        known.y1 = cy1;
        known.cuts = false;
        known.sidesOnly = false;
        known.boxes.clear();
        const std::optional<canvasdraw::WindowPass> pass = canvasdraw::windowOrFreshPassOf(cr, window);
        const draw::Rect shown = pass ? visibleInView() : draw::Rect{};
        if (pass && !shown.isEmpty()) {
            known.surface = pass->surface;
            known.standIn = pass->standIn;
            known.scaleX = pass->scaleX;
            known.scaleY = pass->scaleY;
            known.width = pass->width;
            known.height = pass->height;
            const auto clampInt = canvasdraw::clampedPixel;
            const canvasdraw::DeviceExtents v = canvasdraw::deviceExtents(m, known.scaleX, known.scaleY, shown);
            known.visible = {std::max(0, clampInt(std::floor(v.minX + 1e-6))), std::max(0, clampInt(std::floor(v.minY + 1e-6))),
                             std::min(pass->width, clampInt(std::ceil(v.maxX - 1e-6))),
                             std::min(pass->height, clampInt(std::ceil(v.maxY - 1e-6)))};
            const std::optional<std::vector<draw::PixelBox>> clip = draw::clipPixelBoxes(cr, known.scaleX, known.scaleY);
            bool whole = clip.has_value();
            if (clip)
                for (const draw::PixelBox& b : *clip) known.boxes.push_back({b.x0, b.y0, b.x1, b.y1});
            known.betweenPixels = false;
            known.shown = shown;
            known.shownInDevice = v;
            if (!clip) {
                // A view off the window's device pixels: the pass draws whole
                // pixels of the window within the visible area, whose sides
                // may fall between pixels. Each rectangle drawn, within the
                // visible area, is whole pixels but where it meets those sides;
                // there the pixel they share is counted in, and the drawing is
                // held within the visible area as the pass's own clip holds it.
                whole = true;
                auto onPixels = [](double d, int& out) {
                    if (!(std::fabs(d - std::round(d)) < 1e-6) || !(std::fabs(d) < 1e8)) return false;
                    out = static_cast<int>(std::round(d));
                    return true;
                };
                for (const draw::Rect& r : drawnInView()) {
                    const draw::Rect in = draw::intersectionRect(r, shown);
                    if (in.isEmpty()) continue;
                    const canvasdraw::DeviceExtents d = canvasdraw::deviceExtents(m, known.scaleX, known.scaleY, in);
                    const double sides[4] = {d.minX, d.minY, d.maxX, d.maxY};
                    const double visibleSides[4] = {v.minX, v.minY, v.maxX, v.maxY};
                    const int visiblePixels[4] = {known.visible.x0, known.visible.y0, known.visible.x1, known.visible.y1};
                    int p[4];
                    for (int k = 0; k < 4 && whole; ++k) {
                        if (onPixels(sides[k], p[k])) continue;
                        if (std::fabs(sides[k] - visibleSides[k]) < 1e-6) {
                            p[k] = visiblePixels[k];
                            known.betweenPixels = true;
                        } else {
                            whole = false;
                        }
                    }
                    if (!whole) break;
                    if (p[0] < p[2] && p[1] < p[3]) known.boxes.push_back({p[0], p[1], p[2], p[3]});
                }
                if (!whole) known.boxes.clear();
            }
            const Box& vb = known.visible;
            const bool holdsVisible = known.boxes.size() == 1 && known.boxes[0].x0 <= vb.x0 && known.boxes[0].y0 <= vb.y0 &&
                                      known.boxes[0].x1 >= vb.x1 && known.boxes[0].y1 >= vb.y1;
            known.cuts = whole && !known.boxes.empty() && vb.x0 < vb.x1 && vb.y0 < vb.y1;
            known.sidesOnly = known.cuts && holdsVisible;
        }
    }
    if (!known.cuts) return false;
    // A picture standing for the window's pixels draws no highlight: a
    // graphic without a shadow a cut at a column leaves exact is drawn cut.
    const ShadowStyleElement* const shadow = castShadow(graphic);
    const bool shadowed = shadow != nullptr;
    if (known.standIn && !shadowed && cutAtAColumnIsExact(graphic, m)) return false;
    const double scaleX = known.scaleX, scaleY = known.scaleY;
    const Box& visible = known.visible;
    const auto clampInt = canvasdraw::clampedPixel;
    // The device pixels round the graphic.
    const double outset = reach() + strokeReach(graphic);
    const draw::Rect paints =
        draw::insetRect(draw::unionRect(graphic.drawingBounds(), graphic.invalidationBounds()), -outset, -outset);
    const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(m, scaleX, scaleY, paints);
    if (!std::isfinite(e.minX) || !std::isfinite(e.maxX) || !std::isfinite(e.minY) || !std::isfinite(e.maxY)) return false;
    // A graphic the visible area's left or right side cuts is drawn across
    // its whole width: cut at a column, cairo covers every row the cut
    // crosses otherwise (sampled, not by area) all along the graphic, and
    // the pixels a scroll later copies into the view would keep that cut.
    // A shadow's blur sees what the cut leaves of the graphic: a shadow
    // the top or bottom side cuts is drawn over the graphic's whole height.
    const bool crossesSide = (std::floor(e.minX) - 1 < visible.x0 && std::ceil(e.maxX) + 1 > visible.x0) ||
                             (std::floor(e.minX) - 1 < visible.x1 && std::ceil(e.maxX) + 1 > visible.x1);
    const bool crossesRowSide = (shadowed || known.betweenPixels) &&
                                ((std::floor(e.minY) - 1 < visible.y0 && std::ceil(e.maxY) + 1 > visible.y0) ||
                                 (std::floor(e.minY) - 1 < visible.y1 && std::ceil(e.maxY) + 1 > visible.y1));
    if (known.sidesOnly && !crossesSide && !crossesRowSide) return false;
    const int sideX0 = crossesSide ? 0 : visible.x0, sideX1 = crossesSide ? known.width : visible.x1;
    const int sideY0 = crossesRowSide ? 0 : visible.y0, sideY1 = crossesRowSide ? known.height : visible.y1;
    Box box{std::max(sideX0, clampInt(std::floor(e.minX) - 1)), std::max(sideY0, clampInt(std::floor(e.minY) - 1)),
            std::min(sideX1, clampInt(std::ceil(e.maxX) + 1)), std::min(sideY1, clampInt(std::ceil(e.maxY) + 1))};
    // Where a shadowed graphic drawn whole reaches past the surface (a view
    // at the window's edge, a canvas whose backing store begins at its top),
    // the surface's edge would cut what its shadow blurs, as the view's side
    // does: it is drawn past that edge across its whole width, and over the
    // rows its shadow's blur reaches from. (Other graphics are cut there as
    // the pictures and the kept canvas of a slide are.)
    PixelSpan beyond{clampInt(std::floor(e.minX) - 1), 0, clampInt(std::ceil(e.maxX) + 1), 0};
    bool rowsBeyond = false;
    if (shadowed && crossesRowSide) {
        rowsBeyond = true;
        const double reach = std::fabs(shadow->shadowVector().x) + std::fabs(shadow->shadowVector().y) +
                             3 * shadow->fuzziness() + 4;
        const int rows = clampInt(std::ceil(reach * std::max(properties.pixelsPerPoint, 0.0))) + 2;
        beyond.y0 = std::max(clampInt(std::floor(e.minY) - 1), box.y0 > 0 ? box.y0 : -rows);
        beyond.y1 = std::min(clampInt(std::ceil(e.maxY) + 1), box.y1 < known.height ? box.y1 : known.height + rows);
    }
    {
        // Not drawn far beyond the clip (as a picture made for a pass alone,
        // see make): a graphic without a shadow paints the clip's pixels as
        // the whole pass does when drawn a band beyond it.
        if (!shadowed && !known.boxes.empty()) {
            Box reach = known.boxes.front();
            for (const Box& c : known.boxes)
                reach = {std::min(reach.x0, c.x0), std::min(reach.y0, c.y0), std::max(reach.x1, c.x1), std::max(reach.y1, c.y1)};
            const double band = cutBand(graphic, m, scaleX, scaleY);
            if (std::isfinite(band) && band < 1e6) {
                const int b = static_cast<int>(band);
                // Across columns only where that is exact (else over the visible width).
                if (!crossesSide && cutAtAColumnIsExact(graphic, m))
                    box = {std::max(box.x0, reach.x0 - b), box.y0, std::min(box.x1, reach.x1 + b), box.y1};
                box = {box.x0, std::max(box.y0, reach.y0 - b), box.x1, std::min(box.y1, reach.y1 + b)};
            }
        }
    }
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return false;
    // The surface's edges cut it where it reaches past them.
    auto reachesPast = [&] {
        if (!shadowed) return false;
        if (!crossesSide) beyond.x0 = box.x0, beyond.x1 = box.x1;
        if (!rowsBeyond) beyond.y0 = box.y0, beyond.y1 = box.y1;
        return beyond.x0 < box.x0 || beyond.y0 < box.y0 || beyond.x1 > box.x1 || beyond.y1 > box.y1;
    };
    const bool cutByTheSurface = reachesPast();
    std::vector<Box> clip;
    for (const Box& c : known.boxes) {
        const Box b{std::max(box.x0, c.x0), std::max(box.y0, c.y0), std::min(box.x1, c.x1), std::min(box.y1, c.y1)};
        if (b.x0 < b.x1 && b.y0 < b.y1) {
            // Wholly within one of the clip's rectangles: not cut.
            if (b.x0 == box.x0 && b.y0 == box.y0 && b.x1 == box.x1 && b.y1 == box.y1 && !cutByTheSurface) return false;
            clip.push_back(b);
        }
    }
    if (clip.empty()) return false;
    if (filtersBeneath(graphic)) return false;
    if (picturesInPass && keepsPictures && drawsAlone(graphic) && drawsAsKept(graphic, properties)) return false;
    if (known.standIn && !shadowed &&
        cairo_image_surface_get_data(known.surface)) {
        // Only the rows where an edge crosses a side of the clip inside the
        // visible area are sampled: the graphic is drawn cut above and below
        // them (a cut along a row is exact) and as the whole pass draws it
        // in them, so that a long line is not drawn over all its box.
        const double band = cutBand(graphic, m, scaleX, scaleY);
        int y0 = box.y1, y1 = box.y0, x0 = box.x1, x1 = box.x0;
        std::vector<draw::Rect> found;
        for (const Box& c : known.boxes)
            for (const int side : {c.x0, c.x1}) {
                if (side <= visible.x0 || side >= visible.x1 || c.y1 <= box.y0 || c.y0 >= box.y1) continue;
                found.clear();
                boxesCrossingColumns(graphic, m, scaleX, scaleY, {0, 0}, side - 1.0, side + 1.0, band, true, found, true);
                for (const draw::Rect& r : found) {
                    const int r0 = std::max({box.y0, c.y0, clampInt(std::floor(r.minY()))});
                    const int r1 = std::min({box.y1, c.y1, clampInt(std::ceil(r.maxY()))});
                    if (r0 < r1) {
                        y0 = std::min(y0, r0);
                        y1 = std::max(y1, r1);
                        x0 = std::min(x0, clampInt(std::floor(r.minX())));
                        x1 = std::max(x1, clampInt(std::ceil(r.maxX())));
                    }
                }
            }
        if (y0 >= y1) return false;
        // A straight line of two points and plain ends lies, in those rows,
        // within the columns its pieces crossing the sides span there.
        const auto* line = dynamic_cast<const LineGraphic*>(&graphic);
        const auto& stroke = graphic.strokeStyle();
        const bool straight = line && stroke && line->pointCount() == 2 &&
                              line->lineType() == StrokeStyleElement::StraightLine && !stroke->headArrow() &&
                              !stroke->tailArrow() && stroke->hopType() == 0;
        if (y0 > box.y0 || y1 < box.y1 || (straight && (x0 > box.x0 || x1 < box.x1))) {
            cairo_save(cr);
            cairo_identity_matrix(cr);
            if (y0 > box.y0) cairo_rectangle(cr, box.x0 / scaleX, box.y0 / scaleY, (box.x1 - box.x0) / scaleX, (y0 - box.y0) / scaleY);
            if (y1 < box.y1) cairo_rectangle(cr, box.x0 / scaleX, y1 / scaleY, (box.x1 - box.x0) / scaleX, (box.y1 - y1) / scaleY);
            cairo_clip(cr);
            cairo_set_matrix(cr, &m);
            paint();
            cairo_restore(cr);
            box = straight ? Box{std::max(box.x0, x0), y0, std::min(box.x1, x1), y1} : Box{box.x0, y0, box.x1, y1};
            clip.clear();
            for (const Box& c : known.boxes) {
                const Box b{std::max(box.x0, c.x0), std::max(box.y0, c.y0), std::min(box.x1, c.x1), std::min(box.y1, c.y1)};
                if (b.x0 < b.x1 && b.y0 < b.y1) clip.push_back(b);
            }
            if (clip.empty()) return true;
        }
    }
    cairo_surface_t* target = known.surface;
    cairo_surface_flush(target);
    if (!cairo_image_surface_get_data(target)) return false;
    // Drawn under the one box, the box's pixels outside the pass's clip put
    // back as they were.
    cairo_region_t* inside = cairo_region_create();
    for (const Box& b : clip) {
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        cairo_region_union_rectangle(inside, &r);
    }
    // The pixels the visible area shares at a side between pixels: the
    // drawing is not cut there (a cut at a column changes how cairo covers
    // the rows it crosses) but mixed into them by the part of each pixel
    // inside, as a pass's clip to the visible area mixes it.
    std::vector<SharedPixel> shared;
    if (known.betweenPixels)
        sharedPixelsOf(known.surface, {box.x0, box.y0, box.x1, box.y1}, {visible.x0, visible.y0, visible.x1, visible.y1},
                       known.shownInDevice, shared);
    if (!reachesPast() || cairo_get_target(cr) != target ||
        !drawThroughScratch(cr, context, target, beyond, inside, scaleX, scaleY, paint))
        canvasdraw::drawUnderBoxKeepingInside(cr, {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0}, inside, scaleX,
                                              scaleY, paint);
    // A graphic drawn within paint may have read another pass (a scratch's).
    if (known.cr != cr) known.window = nullptr;
    if (!shared.empty()) mixSharedPixels(target, shared);
    cairo_region_destroy(inside);
    return true;
}

void Pictures::boxesCrossingColumns(const Graphic& graphic, const cairo_matrix_t& m, double scaleX, double scaleY,
                                    draw::Point offset, double x0, double x1, double pad, bool shortCurvesToo,
                                    std::vector<draw::Rect>& boxes, bool strokeToo) {
    if (graphic.isGroup()) {
        for (const auto& member : static_cast<const Group&>(graphic).graphics())
            if (member) boxesCrossingColumns(*member, m, scaleX, scaleY, offset, x0, x1, pad, shortCurvesToo, boxes, strokeToo);
        return;
    }
    if (cutAtAColumnIsExact(graphic, m)) return;
    // Device pixels the stroke reaches beside a piece of the outline (half
    // its width, and its corners' radius) and about a point of it (a mitre
    // to its limit, a square end's corner, a rounded corner).
    double along = 0, about = 0;
    if (const auto& stroke = graphic.strokeStyle(); strokeToo && stroke) {
        const double perPoint = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy)) * std::max(scaleX, scaleY);
        along = std::ceil((stroke->lineWidth() / 2 + stroke->cornerRadius()) * perPoint) + 1;
        about = std::ceil(strokeReach(graphic) * perPoint) + 1;
        if (!std::isfinite(along) || !std::isfinite(about)) along = about = 1e9;
    }
    // The stroke's outer edges cross the columns where its centre line
    // lies within along of them, within along rows of it.
    x0 -= along;
    x1 += along;
    pad += along;
    auto device = [&](draw::Point p) {
        double x = p.x, y = p.y;
        cairo_matrix_transform_point(&m, &x, &y);
        return draw::Point{x * scaleX + offset.x, y * scaleY + offset.y};
    };
    // A straight piece: the rows where it lies within the columns, and the
    // columns it spans in those rows, padded.
    auto segment = [&](draw::Point a, draw::Point b) {
        if (a.x == b.x || a.y == b.y) return;  // level or upright: a side splits no row of it
        const double lo = std::max(x0, std::min(a.x, b.x)), hi = std::min(x1, std::max(a.x, b.x));
        if (lo > hi) return;
        const double ya = a.y + (b.y - a.y) * (lo - a.x) / (b.x - a.x), yb = a.y + (b.y - a.y) * (hi - a.x) / (b.x - a.x);
        const double top = std::min(ya, yb) - pad, bottom = std::max(ya, yb) + pad;
        // The piece's columns within those rows.
        const double ta = std::clamp((top - a.y) / (b.y - a.y), 0.0, 1.0), tb = std::clamp((bottom - a.y) / (b.y - a.y), 0.0, 1.0);
        const double xa = a.x + (b.x - a.x) * ta, xb = a.x + (b.x - a.x) * tb;
        const draw::Rect r{std::min({xa, xb, lo}) - pad, top, std::max({xa, xb, hi}) - std::min({xa, xb, lo}) + 2 * pad,
                           bottom - top};
        if (std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()))
            boxes.push_back(r);
    };
    // A join or an end of the stroke: its edges lie within about of its
    // point, in rows where the pieces meeting there span any columns (a
    // level line's end).
    auto corner = [&](draw::Point p) {
        if (!(about > along) || p.x < x0 - (about - along) || p.x > x1 + (about - along)) return;
        const double r = about - along + pad;
        if (std::isfinite(p.y) && std::isfinite(r)) boxes.push_back({-1e9, p.y - r, 2e9, 2 * r});
    };
    for (const draw::BezierPath& path : {graphic.solidPath(), graphic.selectionHighlightPath()}) {
        draw::Point current, start;
        for (std::size_t i = 0; i < path.elementCount(); ++i) {
            const draw::PathElement& e = path.elementAt(i);
            switch (e.type) {
                case draw::PathElementType::MoveTo:
                    current = start = device(e.points[0]);
                    corner(current);
                    break;
                case draw::PathElementType::LineTo: {
                    const draw::Point next = device(e.points[0]);
                    segment(current, next);
                    corner(next);
                    current = next;
                    break;
                }
                case draw::PathElementType::CurveTo: {
                    // Its rows are sampled otherwise once cut: taken whole
                    // where it meets the columns (with shortCurvesToo false,
                    // only a long one, whose flattened pieces near its level
                    // parts are long too).
                    const draw::Point p1 = device(e.points[0]), p2 = device(e.points[1]), next = device(e.points[2]);
                    const double cx0 = std::min({current.x, p1.x, p2.x, next.x}), cx1 = std::max({current.x, p1.x, p2.x, next.x});
                    const double cy0 = std::min({current.y, p1.y, p2.y, next.y}), cy1 = std::max({current.y, p1.y, p2.y, next.y});
                    if ((shortCurvesToo || cx1 - cx0 > kLongestSlidCurve) && cx0 <= x1 && cx1 >= x0)
                        boxes.push_back({cx0 - pad, cy0 - pad, cx1 - cx0 + 2 * pad, cy1 - cy0 + 2 * pad});
                    corner(next);
                    current = next;
                    break;
                }
                case draw::PathElementType::ClosePath:
                    segment(current, start);
                    current = start;
                    break;
            }
        }
    }
}

bool Pictures::cutsAlongRowsOnly(const draw::Rect& paints) const {
    // A clip's side at a pixel row's edge splits no row: cairo covers every
    // row inside as it does drawing the graphic whole, whatever the outline
    // (curves, slopes, strokes and texts alike). At a column it would (see
    // cutAtAColumnIsExact), so what the graphic may paint keeps a pixel
    // clear of the visible area's left and right sides.
    if (matrix_.xy != 0 || matrix_.yx != 0) return false;
    const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(matrix_, scaleX_, scaleY_, paints);
    if (!std::isfinite(e.minX) || !std::isfinite(e.maxX)) return false;
    return std::floor(e.minX) - 1 >= visible_.x0 && std::ceil(e.maxX) + 1 <= visible_.x1;
}

bool Pictures::layCut(Picture& cut, const Graphic& graphic, double strokeWidth, const draw::Color& color,
                      const std::function<draw::Rect()>& paints, draw::Context& context,
                      const std::function<void(draw::Context&)>& paint) {
    // A graphic (or highlight) the view's edge cuts: its antialiasing follows
    // the cut, so it is drawn cut at the edge as a pass over the whole view
    // cuts it, then laid within this pass's clip. A pass over a few strips
    // (a scroll, the strip under a scroller) then gives the pixels the whole
    // pass gives, where drawn into a clip of its own it would differ by
    // several levels along its edges. The picture stands while the visible
    // area lies where it did against the graphic (a scroll moves it) and
    // the pass draws within the pixels of the one it was made in: made in
    // a strip, it holds only the strip and a band round it.
    const int x0 = visible_.x0 - wholeX_, y0 = visible_.y0 - wholeY_, x1 = visible_.x1 - wholeX_, y1 = visible_.y1 - wholeY_;
    const Box drawn = clipWithinVisible();
    const draw::Color* const named = colorOf(color);
    const bool stands = cut.present && !cut.refused && cut.count == graphic.drawingChangeCount() &&
                        cut.strokeWidth == strokeWidth && cut.color == named && cut.withinX0 == x0 && cut.withinY0 == y0 &&
                        cut.withinX1 == x1 && cut.withinY1 == y1 &&
                        (drawn.x0 >= drawn.x1 || drawn.y0 >= drawn.y1 ||
                         (drawn.x0 - wholeX_ >= cut.heldX0 && drawn.y0 - wholeY_ >= cut.heldY0 &&
                          drawn.x1 - wholeX_ <= cut.heldX1 && drawn.y1 - wholeY_ <= cut.heldY1));
    if (!stands) {
        if (!make(cut, graphic, paints(), context, paint, true)) {
            release(cut);
            return false;
        }
        ++cutsMadeSoFar;
        cut.strokeWidth = strokeWidth;
        cut.color = named;
        cut.withinX0 = x0;
        cut.withinY0 = y0;
        cut.withinX1 = x1;
        cut.withinY1 = y1;
        cut.heldX0 = drawn.x0 - wholeX_;
        cut.heldY0 = drawn.y0 - wholeY_;
        cut.heldX1 = drawn.x1 - wholeX_;
        cut.heldY1 = drawn.y1 - wholeY_;
    }
    const bool laid = lay(cut, true);
    --usedSoFar;
    return laid;
}

bool Pictures::drawHighlight(const Graphic& graphic, Highlight which, double width, const draw::Color& color,
                             draw::Context& context, bool laidHere) {
    if ((!laidHere && !drawsHere(context.cairo())) || !(width > 0)) return false;
    // Only for a graphic with a picture (or a refusal) of its own, or one lent.
    // A pass drawing without pictures notes the highlight beneath, drawn before its graphic.
    Slot* slot = which == Highlight::OnTop ? slotInOrder(graphic, kHighlightsOnTop) : slotOf(graphic, direct_);
    if (!slot && loanOf(graphic)) slot = slotOf(graphic, true);
    if (!slot) return false;
    return drawHighlightIn(slot, graphic, which, width, color, context);
}

draw::Rect Pictures::highlightPaints(const draw::BezierPath& path) const {
    static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    cairo_set_matrix(measure, &matrix_);
    path.applyStrokeAttributes(measure);
    path.appendToCairo(measure);
    double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
    cairo_stroke_extents(measure, &ex0, &ey0, &ex1, &ey1);
    cairo_destroy(measure);
    const double pad = 2 / std::max(std::fabs(matrix_.xx * scaleX_) + std::fabs(matrix_.xy * scaleX_), 1e-9);
    return draw::insetRect({ex0, ey0, ex1 - ex0, ey1 - ey0}, -pad, -pad);
}

std::size_t Pictures::highlightsMadeAhead() { return aheadSoFar; }

void Pictures::setMakesHighlightsAhead(bool on) { makesAhead = on; }

void Pictures::refuse(Picture& body, const Graphic& graphic) {
    release(body);
    body.present = true;
    body.refused = true;
    body.count = graphic.drawingChangeCount();
    body.madePass = pass_;
    body.lastPass = pass_;
}

bool Pictures::makeBody(Picture& body, const Graphic& graphic, const ZDDrawingViewProperties& properties,
                        draw::Context& context) {
    return make(body, graphic, bodyPaints(graphic, properties), context, [&](draw::Context& pictureContext) {
        pictureContext.saveGState();
        graphic.drawWithViewSettingsAndNoShadow(pictureContext, properties);
        pictureContext.restoreGState();
    });
}

void Pictures::inPassLook(const std::function<void(draw::Context&)>& paint) {
    // A context like the last window pass's: its default user space, its
    // device scale, its transform now, so that make draws as in that pass.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_set_device_scale(surface, scaleX_, scaleY_);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, passLook_.antialias);
    cairo_set_tolerance(cr, passLook_.tolerance);
    cairo_set_font_options(cr, passLook_.fonts);
    cairo_set_matrix(cr, &passLook_.base);
    {
        draw::Context context(cr, passLook_.info);
        cairo_set_matrix(cr, &matrix_);
        paint(context);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

bool Pictures::makeHighlight(Slot& slot, const Graphic& graphic, int kind, double width, const draw::Color& color,
                             const draw::Color* named, draw::Context& context) {
    draw::BezierPath path = graphic.selectionHighlightPath();
    path.setLineWidth(width);
    Picture& made = slot.kinds[kind];
    if (!make(made, graphic, highlightPaints(path), context,
              [&](draw::Context& pictureContext) { pictureContext.stroke(path, color); }))
        return false;
    made.strokeWidth = width;
    made.color = named;
    return true;
}

bool Pictures::makeHighlightsAhead(double beneathWidth, double onTopWidth, const draw::Color& color, double seconds) {
    if (!makesAhead || inPass_ || !keepsPictures || !made_ || !passLook_.known || !lastWindowPass_ ||
        !loanIndex_.empty() || aheadKind_ > 2)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(std::max(seconds, 0.0));
    inPassLook([&](draw::Context& context) {
        const draw::Color* const named = colorOf(color);
        // All the highlights beneath first, then all those on top: each
        // kind's pictures lie together in memory, as when the passes make
        // them one kind after the other (each laid in a walk of its own).
        std::size_t looked = 0;
        for (; aheadKind_ <= 2; ++aheadKind_, aheadAt_ = 0) {
            const int kind = aheadKind_;
            const double width = kind == static_cast<int>(Highlight::Beneath) ? beneathWidth : onTopWidth;
            if (!(width > 0)) continue;
            for (; aheadAt_ < stored_; ++aheadAt_, ++looked) {
                if ((looked & 15) == 15 && std::chrono::steady_clock::now() - start >= budget) break;
                Slot& slot = store_[aheadAt_ / kSlotsPerBlock][aheadAt_ % kSlotsPerBlock];
                if (!slot.key) continue;
                const std::shared_ptr<const Graphic> graphic = slot.graphic.lock();
                if (!graphic || graphic.get() != slot.key) continue;
                // As drawHighlightIn makes them: for a graphic whose own
                // picture (or refusal) stands for it.
                const Picture& body = slot.kinds[0];
                if (!body.present || body.count != graphic->drawingChangeCount()) continue;
                if (current(slot, kind, *graphic, width, named)) continue;
                if (makeHighlight(slot, *graphic, kind, width, color, named, context)) ++aheadSoFar;
            }
            if (aheadAt_ < stored_) break;
        }
    });
    if (aheadKind_ > 2) aheadDone_ = true;
    return aheadKind_ <= 2;
}

std::size_t Pictures::drawnMadeAhead() { return drawnAheadSoFar; }

void Pictures::setMakesDrawnAhead(bool on) { makesDrawnAhead = on; }

bool Pictures::makeDrawnAhead(const ZDDrawingViewProperties& properties, double beneathWidth, double onTopWidth,
                              const draw::Color& color, double seconds) {
    if (!drawnAhead_) return false;
    if (inPass_ || !keepsPictures || !made_ || !passLook_.known || !lastWindowPass_ || !loanIndex_.empty()) {
        drawnAhead_ = false;
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(std::max(seconds, 0.0));
    inPassLook([&](draw::Context& context) {
        const draw::Color* const named = colorOf(color);
        // In the order the pass drew them (the order their slots were made).
        for (std::size_t looked = 0; drawnAt_ < stored_; ++drawnAt_, ++looked) {
            if ((looked & 7) == 7 && std::chrono::steady_clock::now() - start >= budget) break;
            Slot& slot = store_[drawnAt_ / kSlotsPerBlock][drawnAt_ % kSlotsPerBlock];
            const std::uint8_t highlights = slot.drawnHighlights;
            slot.drawnHighlights = 0;
            if (!slot.key) continue;
            const std::shared_ptr<const Graphic> graphic = slot.graphic.lock();
            if (!graphic || graphic.get() != slot.key || !drawsAsKept(*graphic, properties)) continue;
            // As draw makes it: a refusal for a graphic pictures do not hold.
            Picture& body = slot.kinds[0];
            if (!current(slot, 0, *graphic, 0, nullptr)) {
                if (!drawsAlone(*graphic)) {
                    refuse(body, *graphic);
                } else {
                    if (!makeBody(body, *graphic, properties, context)) continue;
                    body.lastPass = pass_;
                    ++drawnAheadSoFar;
                }
            }
            // Its highlights, as drawHighlightIn makes them once its own picture stands for it.
            for (int kind = 1; kind <= 2; ++kind) {
                const double width = kind == static_cast<int>(Highlight::Beneath) ? beneathWidth : onTopWidth;
                if (!(highlights & (1u << kind)) || !(width > 0) || !body.present ||
                    body.count != graphic->drawingChangeCount() || current(slot, kind, *graphic, width, named))
                    continue;
                if (makeHighlight(slot, *graphic, kind, width, color, named, context)) ++drawnAheadSoFar;
            }
        }
    });
    if (drawnAt_ >= stored_) drawnAhead_ = false;
    return drawnAhead_;
}

bool Pictures::drawHighlightIn(Slot* slot, const Graphic& graphic, Highlight which, double width, const draw::Color& color,
                               draw::Context& context) {
    const int kind = static_cast<int>(which);
    const draw::Color* const named = colorOf(color);
    Picture* picture = current(*slot, kind, graphic, width, named);
    if (!picture && borrow(*slot, kind, graphic, width, color)) picture = &slot->kinds[kind];
    if (!picture) {
        // Made only for a graphic whose own picture (or refusal) stood for
        // it before this pass: one that has just moved or changed is likely
        // to change again (a nudge, a held key), and its highlight is drawn.
        const Picture& body = slot->kinds[0];
        if (direct_) slot->drawnHighlights |= static_cast<std::uint8_t>(1u << kind);
        if (!makes_ || !body.present || body.count != graphic.drawingChangeCount() || body.madePass == pass_) {
            // Made between passes once the view is idle, for its next selection.
            if (makes_ && aheadBegun_ && body.present && body.count == graphic.drawingChangeCount()) aheadStale_ = true;
            return false;
        }
        if (!makeHighlight(*slot, graphic, kind, width, color, named, context)) return false;
        picture = &slot->kinds[kind];
    }
    if (lay(*picture)) return true;
    if (picture->empty || !makes_) return false;
    draw::BezierPath path = graphic.selectionHighlightPath();
    path.setLineWidth(width);
    // Cut along rows only, the whole highlight is what its cut picture would
    // hold. Its reach told from its points, with what a mitred join may add
    // (cheaper than its stroke's extents, which stand once it is made cut).
    const double reach = 5 * width + 2 / std::max(std::fabs(matrix_.xx * scaleX_), 1e-9);
    if (laysWholeCut && cutsAlongRowsOnly(draw::insetRect(path.controlPointBounds(), -reach, -reach))) {
        lay(*picture, true, &visible_);
        ++wholeLaidCutSoFar;
        return true;
    }
    if (!layCut(
            cutOf(*slot, kind), graphic, width, color, [&] { return highlightPaints(path); }, context,
            [&](draw::Context& pictureContext) { pictureContext.stroke(path, color); }))
        return false;
    picture->lastPass = pass_;
    return true;
}

// ---- copies laid down from their originals' pictures ----------------------------------------------

std::size_t Pictures::picturesLent() { return lentSoFar; }

void Pictures::dropLoans() {
    loans_.clear();
    loanIndex_.clear();
    lendAheadAt_ = 0;
}

bool Pictures::lendHighlightsAhead(double width, const draw::Color& color, double seconds) {
    if (inPass_ || !keepsPictures || !(width > 0)) return false;
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(std::max(seconds, 0.0));
    const int kind = static_cast<int>(Highlight::OnTop);
    const draw::Color* const named = colorOf(color);
    for (std::size_t looked = 0; lendAheadAt_ < loans_.size(); ++lendAheadAt_, ++looked) {
        if ((looked & 15) == 15 && std::chrono::steady_clock::now() - start >= budget) break;
        const Loan& loan = loans_[lendAheadAt_];
        if (loan.lends < 0) continue;
        const std::shared_ptr<const Graphic> copy = loan.copy.lock();
        if (!copy) continue;
        Slot* slot = slotOf(*copy, true);
        if (!slot) continue;
        // The copy's own picture (with the highlights its original holds),
        // a group's member's too: the next pass may move the copies (a
        // nudge), and a copy moved since it was lent borrows nothing then.
        if (!current(*slot, 0, *copy, 0, nullptr)) borrow(*slot, 0, *copy, 0, {});
        // A group's members have no highlight of their own on top.
        if (!copy->group() && !current(*slot, kind, *copy, width, named)) borrow(*slot, kind, *copy, width, color);
    }
    // No slot found between passes stands for an address met later.
    lastKey_ = nullptr;
    lastSlot_ = nullptr;
    return lendAheadAt_ < loans_.size();
}

std::size_t Pictures::shownMadeAhead() { return shownAheadSoFar; }

void Pictures::noteShownUndrawn(std::vector<const Graphic*> graphics, std::size_t selectedFrom, unsigned long stamp) {
    shownUndrawn_ = std::move(graphics);
    shownSelectedFrom_ = selectedFrom;
    shownStamp_ = stamp;
    shownAt_ = 0;
}

bool Pictures::makeShownAhead(const ZDDrawingViewProperties& properties, double beneathWidth, double onTopWidth,
                              const draw::Color& color, unsigned long stampNow, double seconds) {
    // Named by a canvas that has changed since: the pass that changed it
    // drew what it shows (and made the pictures it needs).
    if (shownAt_ >= shownUndrawn_.size() || stampNow != shownStamp_ || inPass_ || !keepsPictures || !made_ ||
        !passLook_.known || !lastWindowPass_ || direct_) {
        shownUndrawn_ = {};
        shownAt_ = 0;
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(std::max(seconds, 0.0));
    inPassLook([&](draw::Context& context) {
        const draw::Color* const named = colorOf(color);
        for (std::size_t looked = 0; shownAt_ < shownUndrawn_.size(); ++shownAt_, ++looked) {
            if ((looked & 7) == 7 && std::chrono::steady_clock::now() - start >= budget) break;
            const Graphic& graphic = *shownUndrawn_[shownAt_];
            // As draw makes it: a refusal for a graphic pictures do not hold.
            if (!drawsAsKept(graphic, properties)) continue;
            Slot* slot = slotOf(graphic, true);
            if (!slot) continue;
            Picture& body = slot->kinds[0];
            if (!current(*slot, 0, graphic, 0, nullptr)) {
                if (!drawsAlone(graphic)) {
                    refuse(body, graphic);
                    continue;
                }
                if (!makeBody(body, graphic, properties, context)) continue;
                body.lastPass = pass_;
                ++shownAheadSoFar;
            }
            // A selected graphic's highlights, as drawHighlightIn makes them
            // once its own picture stands for it (a group's member has none).
            if (shownAt_ < shownSelectedFrom_ || graphic.group() || body.refused) continue;
            for (int kind = 1; kind <= 2; ++kind) {
                const double width = kind == static_cast<int>(Highlight::Beneath) ? beneathWidth : onTopWidth;
                if (!(width > 0) || current(*slot, kind, graphic, width, named)) continue;
                if (makeHighlight(*slot, graphic, kind, width, color, named, context)) ++shownAheadSoFar;
            }
        }
    });
    // No slot found between passes stands for an address met later.
    lastKey_ = nullptr;
    lastSlot_ = nullptr;
    if (shownAt_ < shownUndrawn_.size()) return true;
    shownUndrawn_ = {};
    shownAt_ = 0;
    return false;
}

Pictures::Loan* Pictures::loanOf(const Graphic& copy) {
    if (loanIndex_.empty()) return nullptr;
    const std::size_t mask = loanIndex_.size() - 1;
    for (std::size_t i = hashOf(&copy) & mask; loanIndex_[i].first; i = (i + 1) & mask)
        if (loanIndex_[i].first == &copy) return &loans_[loanIndex_[i].second - 1];
    return nullptr;
}

// A group's members one by one, as lend notes them.
static void forEachLent(const Graphic& g, const std::function<void(const Graphic&)>& each) {
    if (g.isGroup()) {
        if (std::string_view(g.className()) == "Group")
            for (const auto& member : static_cast<const Group&>(g).graphics())
                if (member) forEachLent(*member, each);
        return;
    }
    each(g);
}

namespace {
std::atomic<std::size_t> takenAsReadAhead{0};
std::atomic<bool> readsOriginalsAhead{true};
}  // namespace

std::size_t Pictures::originalsTakenAsReadAhead() { return takenAsReadAhead.load(); }
void Pictures::setReadsOriginalsAhead(bool on) { readsOriginalsAhead.store(on); }

void Pictures::noteOriginalsAhead(const std::vector<const Graphic*>& graphics) {
    originalsAhead_.clear();
    originalsAheadStamp_ = ZDModel::changeStamp();
    if (!readsOriginalsAhead.load(std::memory_order_relaxed)) return;
    for (const Graphic* g : graphics) {
        if (!g) continue;
        forEachLent(*g, [&](const Graphic& lent) {
            originalsAhead_.push_back({&lent, lent.drawingChangeCount(), drawsAlone(lent), lent.drawingBounds()});
        });
    }
}

void Pictures::lend(const std::vector<std::shared_ptr<Graphic>>& originals,
                    const std::vector<std::shared_ptr<Graphic>>& copies, draw::Point offset,
                    std::optional<unsigned long> stampBefore) {
    dropLoans();
    // What was read ahead stands for the originals as they are when nothing
    // changed since; it serves this call alone.
    std::vector<OriginalAhead> ahead;
    ahead.swap(originalsAhead_);
    if (!stampBefore || *stampBefore != originalsAheadStamp_) ahead.clear();
    if (!keepsPictures || originals.size() != copies.size() || !std::isfinite(offset.x) || !std::isfinite(offset.y) ||
        copies.size() >= std::numeric_limits<std::uint32_t>::max() / 4)
        return;
    // Only noted here: what each copy draws is compared with its original
    // when the copy is first drawn, and a copy the passes never show costs
    // nothing more. A group's members, drawn one by one, are lent theirs
    // (the group itself draws as before).
    loanOffset_ = offset;
    loans_.reserve(copies.size());
    std::vector<const Graphic*> keys;
    keys.reserve(copies.size());
    const std::function<void(const std::shared_ptr<Graphic>&, const std::shared_ptr<Graphic>&)> note =
        [&](const std::shared_ptr<Graphic>& original, const std::shared_ptr<Graphic>& copy) {
            if (!original || !copy || original == copy) return;
            if (original->isGroup() && copy->isGroup()) {
                const auto& a = static_cast<const Group&>(*original).graphics();
                const auto& b = static_cast<const Group&>(*copy).graphics();
                if (a.size() == b.size() && std::string_view(original->className()) == "Group" &&
                    std::string_view(copy->className()) == "Group")
                    for (std::size_t k = 0; k < a.size(); ++k) note(a[k], b[k]);
                return;
            }
            Loan loan{original, copy, original->drawingChangeCount(), copy->drawingChangeCount(), 0};
            const std::size_t k = loans_.size();
            if (k < ahead.size() && ahead[k].graphic == original.get() && ahead[k].count == loan.originalCount) {
                loan.originalKnown = true;
                loan.originalAlone = ahead[k].alone;
                loan.originalBounds = ahead[k].bounds;
                takenAsReadAhead.fetch_add(1, std::memory_order_relaxed);
            }
            loans_.push_back(std::move(loan));
            keys.push_back(copy.get());
        };
    for (std::size_t i = 0; i < copies.size(); ++i) note(originals[i], copies[i]);
    std::size_t size = 64;
    while (size < keys.size() * 2) size *= 2;
    loanIndex_.assign(size, {nullptr, 0});
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::size_t at = hashOf(keys[i]) & mask;
        while (loanIndex_[at].first && loanIndex_[at].first != keys[i]) at = (at + 1) & mask;
        if (loanIndex_[at].first) continue;  // the same copy twice: its first original
        loanIndex_[at] = {keys[i], static_cast<std::uint32_t>(i + 1)};
    }
}

// Whether copy draws as original moved by offset (view coordinates): of one
// kind, each drawing only by painting over what lies beneath it, and the
// copy where the original is, moved by the offset.
// The original's half of the test read ahead: whether it draws alone, and
// its drawing bounds.
struct OriginalHalf {
    bool alone;
    draw::Rect bounds;
};

static bool drawsAsMoved(const Graphic& original, const Graphic& copy, draw::Point offset,
                         const OriginalHalf* known = nullptr) {
    auto near = [](draw::Point a, draw::Point b) {
        const double scale = std::max({1.0, std::fabs(a.x), std::fabs(a.y)});
        return std::fabs(a.x - b.x) <= 1e-9 * scale && std::fabs(a.y - b.y) <= 1e-9 * scale;
    };
    auto moved = [&](draw::Point p) { return draw::Point{p.x + offset.x, p.y + offset.y}; };
    if (std::string_view(original.className()) != copy.className() ||
        !(known ? known->alone : drawsAlone(original)) || !drawsAlone(copy))
        return false;
    const draw::Rect from = known ? known->bounds : original.drawingBounds(), to = copy.drawingBounds();
    if (!near(moved(from.origin), to.origin) || !near({from.size.width, from.size.height}, {to.size.width, to.size.height}))
        return false;
    if (original.isLineGraphic()) {
        const auto& a = static_cast<const LineGraphic&>(original).points();
        const auto& b = static_cast<const LineGraphic&>(copy).points();
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!near(moved(a[k]), b[k])) return false;
    }
    return true;
}

bool Pictures::copiesDrawAsLent() {
    if (loans_.empty() || !keepsPictures) return false;
    const double dx = (matrix_.xx * loanOffset_.x + matrix_.xy * loanOffset_.y) * scaleX_;
    const double dy = (matrix_.yx * loanOffset_.x + matrix_.yy * loanOffset_.y) * scaleY_;
    if (std::fabs(dx - std::round(dx)) > 1e-9 || std::fabs(dy - std::round(dy)) > 1e-9) return false;
    return copiesDrawAsMoved();
}

bool Pictures::copiesDrawAsMoved() {
    if (loans_.empty() || !keepsPictures) return false;
    for (Loan& loan : loans_) {
        if (loan.lends < 0) return false;
        const std::shared_ptr<const Graphic> original = loan.original.lock();
        const std::shared_ptr<const Graphic> copy = loan.copy.lock();
        if (!original || !copy || copy->drawingChangeCount() != loan.copyCount ||
            original->drawingChangeCount() != loan.originalCount)
            return false;
        if (loan.lends == 0) {
            const OriginalHalf half{loan.originalAlone, loan.originalBounds};
            loan.lends = drawsAsMoved(*original, *copy, loanOffset_, loan.originalKnown ? &half : nullptr) ? 1 : -1;
        }
        if (loan.lends < 0) return false;
    }
    return true;
}

bool Pictures::borrow(Slot& slot, int kind, const Graphic& copy, double strokeWidth, const draw::Color& color) {
    Loan* loan = loanOf(copy);
    if (!loan || loan->lends < 0) return false;
    const std::shared_ptr<const Graphic> original = loan->original.lock();
    if (!original || loan->copy.lock().get() != &copy || copy.drawingChangeCount() != loan->copyCount ||
        original->drawingChangeCount() != loan->originalCount) {
        loan->lends = -1;
        return false;
    }
    if (loan->lends == 0) loan->lends = drawsAsMoved(*original, copy, loanOffset_) ? 1 : -1;
    if (loan->lends < 0) return false;
    // The offset in device pixels, whole.
    const double dx = (matrix_.xx * loanOffset_.x + matrix_.xy * loanOffset_.y) * scaleX_;
    const double dy = (matrix_.yx * loanOffset_.x + matrix_.yy * loanOffset_.y) * scaleY_;
    const double wx = std::round(dx), wy = std::round(dy);
    if (std::fabs(dx - wx) > 1e-9 || std::fabs(dy - wy) > 1e-9 || std::fabs(wx) > 1e7 || std::fabs(wy) > 1e7) return false;
    Slot* lender = find(original.get());
    if (!lender || lender->graphic.lock() != original) return false;
    // The original's picture, brought back to where it lies (it may have
    // moved off and back since that picture was made, not drawn since).
    const draw::Color* const named = colorOf(color);
    const Picture* stands = current(*lender, kind, *original, strokeWidth, named);
    if (!stands || stands->refused || stands->count != loan->originalCount || stands->strokeWidth != strokeWidth ||
        stands->color != named)
        return false;
    const draw::Point place = copy.geometricBounds().origin;
    auto take = [&](int k, const Picture& theirs) {
        if (pixelsHeld_ + static_cast<long long>(theirs.runs.size()) > budget_ * 2) return false;
        Picture& mine = slot.kinds[k];
        release(mine);
        mine = theirs;
        mine.count = loan->copyCount;
        mine.place = place;
        mine.madePass = pass_;
        // Lent between passes, as if by the last pass (a look through that
        // waits for an idle turn keeps it for the pass to come).
        mine.lastPass = inPass_ ? 0 : pass_;
        mine.x += static_cast<int>(wx);
        mine.y += static_cast<int>(wy);
        pixelsHeld_ += static_cast<long long>(mine.runs.size());
        ++lentSoFar;
        return true;
    };
    if (!take(kind, *stands)) return false;
    // The original's other pictures that stand for it (its highlights, with
    // the width and colour each was made with) are lent at once: the copy
    // asks for them next, and finds them as pictures of its own.
    for (int k = 0; k < 3; ++k) {
        if (k == kind) continue;
        const Picture& held = lender->kinds[k];
        if (!held.present || held.refused || held.count != loan->originalCount) continue;
        if (const Picture& mine = slot.kinds[k]; mine.present && mine.count == loan->copyCount) continue;
        take(k, held);
    }
    return true;
}

}  // namespace graphicpictures

void GraphicView::GraphicPicturesDeleter::operator()(graphicpictures::Pictures* pictures) const { delete pictures; }
