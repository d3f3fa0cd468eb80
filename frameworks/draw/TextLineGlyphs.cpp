// A line's glyph runs drawn as pango's cairo renderer draws them, without
// that renderer: for a line of plain runs the renderer's work around the
// glyphs (taking a shared renderer under a lock, its matrix from the
// layout's context, each run's attributes walked for lines and colours) is
// a good part of drawing the text. The positions are worked out in the
// renderer's arithmetic: pango units summed as integers along the line,
// then each glyph's origin as the current point plus its units over
// PANGO_SCALE, in doubles; the current point is read back once and put on
// a fine grid. A line with lines or backgrounds goes through a renderer of
// our own on pango's base renderer, which works out where they go.

#include "draw/TextLineGlyphs.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace draw::detail {
namespace {

std::atomic<bool> straight{true};
std::atomic<std::size_t> shownStraight{0};

// What a line's run asks of pango's renderer beyond its glyphs.
enum class RunKind {
    plain,      // glyphs in a foreground colour and alpha at most
    decorated,  // with lines (under, over, through) or a background the renderer works out
    other,      // shapes, boxes of unknown glyphs, a centred baseline: left to pango
};

// The foreground colour and alpha pango's renderer takes from a run's
// attributes (the last of each kind), and what else it draws for the run.
RunKind kindOf(const PangoGlyphItem* run, const PangoColor*& color, guint16& alpha) {
    color = nullptr;
    alpha = 0;
    if (run->item->analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) return RunKind::other;
    RunKind kind = RunKind::plain;
    for (GSList* l = run->item->analysis.extra_attrs; l; l = l->next) {
        const auto* attr = static_cast<const PangoAttribute*>(l->data);
        switch (static_cast<int>(attr->klass->type)) {
            case PANGO_ATTR_FOREGROUND: color = &reinterpret_cast<const PangoAttrColor*>(attr)->color; break;
            case PANGO_ATTR_FOREGROUND_ALPHA:
                alpha = static_cast<guint16>(reinterpret_cast<const PangoAttrInt*>(attr)->value);
                break;
            case PANGO_ATTR_UNDERLINE:
            case PANGO_ATTR_UNDERLINE_COLOR:
            case PANGO_ATTR_OVERLINE:
            case PANGO_ATTR_OVERLINE_COLOR:
            case PANGO_ATTR_STRIKETHROUGH:
            case PANGO_ATTR_STRIKETHROUGH_COLOR:
            case PANGO_ATTR_BACKGROUND:
            case PANGO_ATTR_BACKGROUND_ALPHA: kind = RunKind::decorated; break;
            case PANGO_ATTR_SHAPE: return RunKind::other;
            default: break;
        }
    }
    const PangoGlyphString* glyphs = run->glyphs;
    for (int i = 0; i < glyphs->num_glyphs; ++i)
        if (glyphs->glyphs[i].glyph != PANGO_GLYPH_EMPTY && (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            return RunKind::other;
    return kind;
}

cairo_scaled_font_t* drawableFont(PangoFont* font) {
    if (!font || !PANGO_IS_CAIRO_FONT(font)) return nullptr;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    return scaled && cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS ? scaled : nullptr;
}

// The source pango's renderer sets for a part of a run.
void setForeground(cairo_t* cr, const PangoColor* color, guint16 alpha) {
    if (!color && !alpha) return;
    double r = 0, g = 0, b = 0, a = 1;
    if (color) {
        r = color->red / 65535.;
        g = color->green / 65535.;
        b = color->blue / 65535.;
    } else if (cairo_pattern_t* source = cairo_get_source(cr);
               source && cairo_pattern_get_type(source) == CAIRO_PATTERN_TYPE_SOLID) {
        cairo_pattern_get_rgba(source, &r, &g, &b, &a);
    }
    if (alpha) a = alpha / 65535.;
    cairo_set_source_rgba(cr, r, g, b, a);
}

// The current point, where the glyphs are drawn from. cairo gives it back
// from its fixed-point device position through the inverse of the
// transform and the surface's device scale and offset, off by an ulp or so
// (a scale of 1.5 does not divide exactly), and off differently for each
// device offset: a glyph on a half pixel would land a pixel apart in the
// window and in a picture of part of it. The point is put back on a fine
// grid it is meant to lie on.
struct Origin {
    bool hadPoint;
    double x = 0, y = 0;

    explicit Origin(cairo_t* cr) : hadPoint(cairo_has_current_point(cr)) {
        cairo_get_current_point(cr, &x, &y);
        auto onGrid = [](double v) {
            constexpr double kGrid = 1 << 24;
            return std::fabs(v) < (1 << 20) ? std::nearbyint(v * kGrid) / kGrid : v;
        };
        x = onGrid(x);
        y = onGrid(y);
    }
    // The current point as pango's renderer leaves it.
    void restore(cairo_t* cr) const {
        if (hadPoint)
            cairo_move_to(cr, x, y);
        else
            cairo_new_sub_path(cr);
    }
};

// A glyph string's glyphs from (baseX, baseY) in the renderer's arithmetic,
// as cairo glyphs (into out, the thread's).
const std::vector<cairo_glyph_t>& placedGlyphs(const PangoGlyphInfo* glyphs, int count, double baseX, double baseY) {
    thread_local std::vector<cairo_glyph_t> out;
    out.clear();
    int position = 0;
    for (int i = 0; i < count; ++i) {
        const PangoGlyphInfo& gi = glyphs[i];
        if (gi.glyph != PANGO_GLYPH_EMPTY) {
            const double cx = baseX + static_cast<double>(position + gi.geometry.x_offset) / PANGO_SCALE;
            const double cy =
                gi.geometry.y_offset == 0 ? baseY : baseY + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
            out.push_back({gi.glyph, cx, cy});
        }
        position += gi.geometry.width;
    }
    return out;
}

// The same, drawn in the source set.
void showGlyphs(cairo_t* cr, cairo_scaled_font_t* font, const PangoGlyphInfo* glyphs, int count, double baseX,
                double baseY) {
    const std::vector<cairo_glyph_t>& out = placedGlyphs(glyphs, count, baseX, baseY);
    cairo_set_scaled_font(cr, font);
    cairo_show_glyphs(cr, out.data(), static_cast<int>(out.size()));
}
void showGlyphs(cairo_t* cr, cairo_scaled_font_t* font, const PangoGlyphString* glyphs, double baseX, double baseY) {
    showGlyphs(cr, font, glyphs->glyphs, glyphs->num_glyphs, baseX, baseY);
}

bool drawnStraightInto(cairo_t* cr) {
    return straight.load(std::memory_order_relaxed) && !cairo_surface_has_show_text_glyphs(cairo_get_target(cr));
}

// A line's runs as pango's renderer walks them: each run with where its
// glyphs start (pango units from the line's origin, its start offset in)
// and the foreground colour and alpha its attributes set.
template <class F>
void forEachRun(PangoLayoutLine* line, F&& f) {
    int xOff = 0;
    for (GSList* l = line->runs; l; l = l->next) {
        auto* run = static_cast<PangoGlyphItem*>(l->data);
        const PangoColor* color;
        guint16 alpha;
        kindOf(run, color, alpha);
        const int width = pango_glyph_string_get_width(run->glyphs);
        xOff += run->start_x_offset;
        f(run, xOff, color, alpha);
        xOff += width + run->end_x_offset;
    }
}

// A line of plain runs: each run's glyphs straight.
void showPlain(cairo_t* cr, PangoLayoutLine* line, const Origin& origin) {
    forEachRun(line, [&](PangoGlyphItem* run, int xOff, const PangoColor* color, guint16 alpha) {
        cairo_save(cr);
        setForeground(cr, color, alpha);
        showGlyphs(cr, drawableFont(run->item->analysis.font), run->glyphs,
                   origin.x + static_cast<double>(xOff) / PANGO_SCALE,
                   origin.y + static_cast<double>(-run->y_offset) / PANGO_SCALE);
        cairo_restore(cr);
    });
}

// A run's clusters in cairo's form, as pango's cairo renderer works them
// out for a target that keeps text: bytes and glyphs of each of the run's
// clusters in the order of its glyphs, the glyphs cairo is not given
// (empty ones) not counted.
void appendClusters(PangoGlyphItem* run, const char* text, std::vector<cairo_text_cluster_t>& clusters) {
    const bool backward = (run->item->analysis.level & 1) != 0;
    const PangoGlyphInfo* glyphs = run->glyphs->glyphs;
    PangoGlyphItemIter iter;
    if (!pango_glyph_item_iter_init_start(&iter, run, text)) return;
    do {
        int numGlyphs = backward ? iter.start_glyph - iter.end_glyph : iter.end_glyph - iter.start_glyph;
        for (int i = std::min(iter.start_glyph, iter.end_glyph + 1); i < std::max(iter.start_glyph + 1, iter.end_glyph); ++i)
            if (glyphs[i].glyph == PANGO_GLYPH_EMPTY || (glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG)) --numGlyphs;
        clusters.push_back({iter.end_index - iter.start_index, numGlyphs});
    } while (pango_glyph_item_iter_next_cluster(&iter));
}

// pango's own renderer works out where a line's lines and backgrounds go
// and in which colours (its base class); this one draws them, and the
// glyphs, from the origin put on the grid, as pango's cairo renderer draws
// them from the point it reads back.
struct ZDGridRenderer {
    PangoRenderer parent;
    cairo_t* cr;
    double x, y;
    // Which parts it draws: all (none set), glyphs and backgrounds only, or
    // lines only, then in the colours given for their runs.
    bool bodyOnly, linesOnly;
    const std::vector<RunLineColours>* colours;
    // Glyphs through pango's cairo renderer (boxes of unknown glyphs, text
    // kept in a target that keeps it), the rest as above.
    bool glyphsThroughPango;
};
struct ZDGridRendererClass {
    PangoRendererClass parent;
};

G_DEFINE_TYPE(ZDGridRenderer, zd_grid_renderer, PANGO_TYPE_RENDERER)

void setPartColor(ZDGridRenderer* r, PangoRenderPart part) {
    setForeground(r->cr, pango_renderer_get_color(&r->parent, part), pango_renderer_get_alpha(&r->parent, part));
}

bool isLinePart(PangoRenderPart part) {
    return part == PANGO_RENDER_PART_UNDERLINE || part == PANGO_RENDER_PART_STRIKETHROUGH ||
           part == PANGO_RENDER_PART_OVERLINE;
}

void gridDrawGlyphs(PangoRenderer* renderer, PangoFont* font, PangoGlyphString* glyphs, int x, int y) {
    auto* r = reinterpret_cast<ZDGridRenderer*>(renderer);
    if (r->linesOnly) return;
    cairo_save(r->cr);
    setPartColor(r, PANGO_RENDER_PART_FOREGROUND);
    showGlyphs(r->cr, drawableFont(font), glyphs, r->x + static_cast<double>(x) / PANGO_SCALE,
               r->y + static_cast<double>(y) / PANGO_SCALE);
    cairo_restore(r->cr);
}

void gridDrawGlyphItem(PangoRenderer* renderer, const char* text, PangoGlyphItem* item, int x, int y) {
    auto* r = reinterpret_cast<ZDGridRenderer*>(renderer);
    if (!r->glyphsThroughPango) return gridDrawGlyphs(renderer, item->item->analysis.font, item->glyphs, x, y);
    if (r->linesOnly) return;
    cairo_save(r->cr);
    setPartColor(r, PANGO_RENDER_PART_FOREGROUND);
    cairo_move_to(r->cr, r->x + static_cast<double>(x) / PANGO_SCALE, r->y + static_cast<double>(y) / PANGO_SCALE);
    pango_cairo_show_glyph_item(r->cr, text, item);
    cairo_restore(r->cr);
}

void gridDrawRectangle(PangoRenderer* renderer, PangoRenderPart part, int x, int y, int width, int height) {
    auto* r = reinterpret_cast<ZDGridRenderer*>(renderer);
    if (isLinePart(part) ? r->bodyOnly : r->linesOnly) return;
    cairo_save(r->cr);
    setPartColor(r, part);
    cairo_rectangle(r->cr, r->x + static_cast<double>(x) / PANGO_SCALE, r->y + static_cast<double>(y) / PANGO_SCALE,
                    static_cast<double>(width) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE);
    cairo_fill(r->cr);
    cairo_restore(r->cr);
}

void gridDrawErrorUnderline(PangoRenderer* renderer, int x, int y, int width, int height) {
    auto* r = reinterpret_cast<ZDGridRenderer*>(renderer);
    if (r->bodyOnly) return;
    cairo_save(r->cr);
    setPartColor(r, PANGO_RENDER_PART_UNDERLINE);
    pango_cairo_show_error_underline(r->cr, r->x + static_cast<double>(x) / PANGO_SCALE,
                                     r->y + static_cast<double>(y) / PANGO_SCALE,
                                     static_cast<double>(width) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE);
    cairo_restore(r->cr);
}

// A run's colours as pango's renderer sets them, then those given for its lines.
void gridPrepareRun(PangoRenderer* renderer, PangoLayoutRun* run) {
    PANGO_RENDERER_CLASS(zd_grid_renderer_parent_class)->prepare_run(renderer, run);
    auto* r = reinterpret_cast<ZDGridRenderer*>(renderer);
    if (!r->colours || !run) return;
    for (const RunLineColours& c : *r->colours) {
        if (c.item != run->item) continue;
        for (auto [part, rgba] : {std::pair{PANGO_RENDER_PART_UNDERLINE, &c.underline},
                                  {PANGO_RENDER_PART_STRIKETHROUGH, &c.strikethrough}}) {
            auto channel = [](double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
            const PangoColor colour{channel((*rgba)[0]), channel((*rgba)[1]), channel((*rgba)[2])};
            pango_renderer_set_color(renderer, part, &colour);
            // 0 is "unset" (opaque) to pango; the least alpha stands for none.
            pango_renderer_set_alpha(renderer, part,
                                     (*rgba)[3] < 1 ? std::max<guint16>(1, channel((*rgba)[3])) : guint16(0));
        }
        return;
    }
}

void zd_grid_renderer_init(ZDGridRenderer* r) {
    r->cr = nullptr;
    r->x = r->y = 0;
    r->bodyOnly = r->linesOnly = false;
    r->colours = nullptr;
    r->glyphsThroughPango = false;
}

void zd_grid_renderer_class_init(ZDGridRendererClass* klass) {
    PangoRendererClass* c = PANGO_RENDERER_CLASS(klass);
    c->draw_glyphs = gridDrawGlyphs;
    c->draw_glyph_item = gridDrawGlyphItem;
    c->draw_rectangle = gridDrawRectangle;
    c->draw_error_underline = gridDrawErrorUnderline;
    c->prepare_run = gridPrepareRun;
}

// One renderer a thread, kept.
ZDGridRenderer* threadRenderer() {
    struct Kept {
        ZDGridRenderer* renderer = nullptr;
        ~Kept() {
            if (renderer) g_object_unref(renderer);
        }
    };
    thread_local Kept kept;
    if (!kept.renderer) kept.renderer = static_cast<ZDGridRenderer*>(g_object_new(zd_grid_renderer_get_type(), nullptr));
    return kept.renderer;
}

// Draws line through the thread's renderer from origin, with its parts and
// colours set for the while.
void renderLine(cairo_t* cr, PangoLayoutLine* line, const Origin& origin, bool bodyOnly, bool linesOnly,
                const std::vector<RunLineColours>* colours, bool glyphsThroughPango = false) {
    ZDGridRenderer* r = threadRenderer();
    r->cr = cr;
    r->x = origin.x;
    r->y = origin.y;
    r->bodyOnly = bodyOnly;
    r->linesOnly = linesOnly;
    r->colours = colours;
    r->glyphsThroughPango = glyphsThroughPango;
    pango_renderer_draw_layout_line(&r->parent, line, 0, 0);
    r->cr = nullptr;
    r->bodyOnly = r->linesOnly = r->glyphsThroughPango = false;
    r->colours = nullptr;
}

// Whether a line holds runs only pango's cairo renderer lays out (shapes,
// centred baselines).
bool leftToPango(PangoLayoutLine* line) {
    for (GSList* l = line->runs; l; l = l->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(l->data);
        if (run->item->analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) return true;
        for (GSList* a = run->item->analysis.extra_attrs; a; a = a->next)
            if (static_cast<const PangoAttribute*>(a->data)->klass->type == PANGO_ATTR_SHAPE) return true;
    }
    return false;
}

bool showStraight(cairo_t* cr, PangoLayoutLine* line, bool bodyOnly = false) {
    if (!drawnStraightInto(cr)) return false;
    bool decorated = false;
    for (GSList* l = line->runs; l; l = l->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(l->data);
        const PangoColor* color;
        guint16 alpha;
        const RunKind kind = kindOf(run, color, alpha);
        if (kind == RunKind::other || !drawableFont(run->item->analysis.font)) return false;
        decorated = decorated || kind == RunKind::decorated;
    }
    const Origin origin(cr);
    if (decorated) {
        renderLine(cr, line, origin, bodyOnly, false, nullptr);
    } else {
        showPlain(cr, line, origin);
    }
    origin.restore(cr);
    shownStraight.fetch_add(1, std::memory_order_relaxed);
    return true;
}

}  // namespace

void showLayoutLine(cairo_t* cr, PangoLayoutLine* line) {
    if (!cr || !line || !showStraight(cr, line)) pango_cairo_show_layout_line(cr, line);
}

bool showLayoutLineParts(cairo_t* cr, PangoLayoutLine* line, LineParts parts,
                         const std::vector<RunLineColours>& colours) {
    if (!cr || !line) return false;
    if (parts == LineParts::body) {
        if (showStraight(cr, line, true)) return false;
        if (leftToPango(line)) {
            pango_cairo_show_layout_line(cr, line);
            return true;
        }
        // Not straight (unknown glyphs, a target that keeps text): the
        // glyphs through pango, the backgrounds here, the lines not at all.
        const Origin origin(cr);
        renderLine(cr, line, origin, true, false, nullptr, true);
        origin.restore(cr);
        return false;
    }
    const Origin origin(cr);
    renderLine(cr, line, origin, false, true, colours.empty() ? nullptr : &colours);
    origin.restore(cr);
    return false;
}

void showGlyphString(cairo_t* cr, PangoFont* font, PangoGlyphString* glyphs) {
    if (!cr || !glyphs) return;
    cairo_scaled_font_t* scaled = drawableFont(font);
    bool known = scaled && drawnStraightInto(cr);
    for (int i = 0; known && i < glyphs->num_glyphs; ++i)
        known = glyphs->glyphs[i].glyph == PANGO_GLYPH_EMPTY || !(glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG);
    if (!known) {
        pango_cairo_show_glyph_string(cr, font, glyphs);
        return;
    }
    const Origin origin(cr);
    cairo_save(cr);
    showGlyphs(cr, scaled, glyphs, origin.x, origin.y);
    cairo_restore(cr);
    origin.restore(cr);
}

bool plainRunsOf(PangoLayoutLine* line, std::vector<PlainRun>& runs, std::vector<PangoGlyphInfo>& glyphs,
                 std::vector<cairo_text_cluster_t>& clusters, std::size_t textBase) {
    if (!line || !line->layout || !straight.load(std::memory_order_relaxed)) return false;
    // As showStraight takes it: every run plain, in a font cairo draws.
    for (GSList* l = line->runs; l; l = l->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(l->data);
        const PangoColor* color;
        guint16 alpha;
        if (kindOf(run, color, alpha) != RunKind::plain || !drawableFont(run->item->analysis.font)) return false;
    }
    const char* text = pango_layout_get_text(line->layout);
    forEachRun(line, [&](PangoGlyphItem* run, int xOff, const PangoColor* color, guint16 alpha) {
        PlainRun r;
        r.font = drawableFont(run->item->analysis.font);
        r.x = xOff;
        r.yOffset = run->y_offset;
        r.firstGlyph = glyphs.size();
        r.glyphCount = static_cast<std::size_t>(run->glyphs->num_glyphs);
        glyphs.insert(glyphs.end(), run->glyphs->glyphs, run->glyphs->glyphs + run->glyphs->num_glyphs);
        r.textOffset = static_cast<std::uint32_t>(textBase + static_cast<std::size_t>(run->item->offset));
        r.textLength = static_cast<std::uint32_t>(run->item->length);
        r.firstCluster = static_cast<std::uint32_t>(clusters.size());
        appendClusters(run, text, clusters);
        r.clusterCount = static_cast<std::uint32_t>(clusters.size() - r.firstCluster);
        r.backward = (run->item->analysis.level & 1) != 0;
        if (color) {
            r.hasColor = true;
            r.red = color->red;
            r.green = color->green;
            r.blue = color->blue;
        }
        r.alpha = alpha;
        runs.push_back(r);
    });
    return true;
}

bool showsPlainRunsInto(cairo_t* cr) { return cr && straight.load(std::memory_order_relaxed); }

void showPlainRuns(cairo_t* cr, const PlainRun* runs, std::size_t count, const PangoGlyphInfo* glyphs,
                   const char* text, const cairo_text_cluster_t* clusters) {
    if (!cairo_surface_has_show_text_glyphs(cairo_get_target(cr))) {
        const Origin origin(cr);
        for (std::size_t i = 0; i < count; ++i) {
            const PlainRun& run = runs[i];
            const PangoColor color{run.red, run.green, run.blue};
            cairo_save(cr);
            setForeground(cr, run.hasColor ? &color : nullptr, run.alpha);
            showGlyphs(cr, run.font, glyphs + run.firstGlyph, static_cast<int>(run.glyphCount),
                       origin.x + static_cast<double>(run.x) / PANGO_SCALE,
                       origin.y + static_cast<double>(-run.yOffset) / PANGO_SCALE);
            cairo_restore(cr);
        }
        origin.restore(cr);
        shownStraight.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // As pango_cairo_show_layout_line draws into such a target: from the
    // current point as cairo gives it back, each run's glyphs in the
    // renderer's arithmetic shown with its characters and clusters, then
    // the current point as the renderer leaves it.
    const bool hadPoint = cairo_has_current_point(cr);
    double x0 = 0, y0 = 0;
    cairo_get_current_point(cr, &x0, &y0);
    for (std::size_t i = 0; i < count; ++i) {
        const PlainRun& run = runs[i];
        const PangoColor color{run.red, run.green, run.blue};
        cairo_save(cr);
        setForeground(cr, run.hasColor ? &color : nullptr, run.alpha);
        cairo_set_scaled_font(cr, run.font);
        const std::vector<cairo_glyph_t>& out =
            placedGlyphs(glyphs + run.firstGlyph, static_cast<int>(run.glyphCount),
                         x0 + static_cast<double>(run.x) / PANGO_SCALE, y0 + static_cast<double>(-run.yOffset) / PANGO_SCALE);
        cairo_show_text_glyphs(cr, text + run.textOffset, static_cast<int>(run.textLength), out.data(),
                               static_cast<int>(out.size()), clusters + run.firstCluster,
                               static_cast<int>(run.clusterCount),
                               run.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t(0));
        cairo_restore(cr);
    }
    if (hadPoint)
        cairo_move_to(cr, x0, y0);
    else
        cairo_new_sub_path(cr);
}

void setShowsPlainLinesStraight(bool on) { straight.store(on, std::memory_order_relaxed); }

std::size_t plainLinesShownStraight() { return shownStraight.load(std::memory_order_relaxed); }

}  // namespace draw::detail
