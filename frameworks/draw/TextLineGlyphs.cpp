// A line's glyph runs drawn as pango's cairo renderer draws them, without
// the renderer: for a line of plain runs the renderer's work around the
// glyphs (taking a shared renderer under a lock, its matrix from the
// layout's context, each run's attributes walked for lines and colours) is
// a good part of drawing the text. The positions are worked out in the
// renderer's arithmetic: pango units summed as integers along the line,
// then each glyph's origin as the current point plus its units over
// PANGO_SCALE, in doubles.

#include "draw/TextLineGlyphs.h"

#include <pango/pangocairo.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace draw::detail {
namespace {

std::atomic<bool> straight{true};
std::atomic<std::size_t> shownStraight{0};

// The foreground colour and alpha pango's renderer takes from a run's
// attributes (the last of each kind), or false for a run with anything
// else it draws.
bool plainRun(const PangoGlyphItem* run, const PangoColor*& color, guint16& alpha) {
    color = nullptr;
    alpha = 0;
    if (run->item->analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) return false;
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
            case PANGO_ATTR_BACKGROUND_ALPHA:
            case PANGO_ATTR_SHAPE: return false;
            default: break;
        }
    }
    const PangoGlyphString* glyphs = run->glyphs;
    for (int i = 0; i < glyphs->num_glyphs; ++i)
        if (glyphs->glyphs[i].glyph != PANGO_GLYPH_EMPTY && (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            return false;
    return true;
}

cairo_scaled_font_t* drawableFont(PangoFont* font) {
    if (!font || !PANGO_IS_CAIRO_FONT(font)) return nullptr;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    return scaled && cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS ? scaled : nullptr;
}

// The source pango's renderer sets for a run's foreground.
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

bool showStraight(cairo_t* cr, PangoLayoutLine* line) {
    if (!straight.load(std::memory_order_relaxed)) return false;
    if (cairo_surface_has_show_text_glyphs(cairo_get_target(cr))) return false;
    for (GSList* l = line->runs; l; l = l->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(l->data);
        const PangoColor* color;
        guint16 alpha;
        if (!plainRun(run, color, alpha) || !drawableFont(run->item->analysis.font)) return false;
    }
    const bool hadPoint = cairo_has_current_point(cr);
    double x0 = 0, y0 = 0;
    cairo_get_current_point(cr, &x0, &y0);
    // cairo gives the point back from its fixed-point device position through
    // the inverse of the transform and the surface's device scale and offset,
    // off by an ulp or so (a scale of 1.5 does not divide exactly), and off
    // differently for each device offset: a glyph on a half pixel would land
    // a pixel apart in the window and in a picture of part of it. The point
    // is put back on a fine grid it is meant to lie on.
    auto onGrid = [](double v) {
        constexpr double kGrid = 1 << 24;
        return std::fabs(v) < (1 << 20) ? std::nearbyint(v * kGrid) / kGrid : v;
    };
    x0 = onGrid(x0);
    y0 = onGrid(y0);
    thread_local std::vector<cairo_glyph_t> out;
    int xOff = 0;
    for (GSList* l = line->runs; l; l = l->next) {
        auto* run = static_cast<PangoGlyphItem*>(l->data);
        const PangoColor* color;
        guint16 alpha;
        plainRun(run, color, alpha);
        const PangoGlyphString* glyphs = run->glyphs;
        const int width = pango_glyph_string_get_width(run->glyphs);
        xOff += run->start_x_offset;
        const double baseX = x0 + static_cast<double>(xOff) / PANGO_SCALE;
        const double baseY = y0 + static_cast<double>(-run->y_offset) / PANGO_SCALE;
        out.clear();
        int position = 0;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& gi = glyphs->glyphs[i];
            if (gi.glyph != PANGO_GLYPH_EMPTY) {
                const double cx = baseX + static_cast<double>(position + gi.geometry.x_offset) / PANGO_SCALE;
                const double cy =
                    gi.geometry.y_offset == 0 ? baseY : baseY + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
                out.push_back({gi.glyph, cx, cy});
            }
            position += gi.geometry.width;
        }
        cairo_save(cr);
        setForeground(cr, color, alpha);
        cairo_set_scaled_font(cr, drawableFont(run->item->analysis.font));
        cairo_show_glyphs(cr, out.data(), static_cast<int>(out.size()));
        cairo_restore(cr);
        xOff += width + run->end_x_offset;
    }
    if (hadPoint)
        cairo_move_to(cr, x0, y0);
    else
        cairo_new_path(cr);
    shownStraight.fetch_add(1, std::memory_order_relaxed);
    return true;
}

}  // namespace

void showLayoutLine(cairo_t* cr, PangoLayoutLine* line) {
    if (!cr || !line || !showStraight(cr, line)) pango_cairo_show_layout_line(cr, line);
}

void setShowsPlainLinesStraight(bool on) { straight.store(on, std::memory_order_relaxed); }

std::size_t plainLinesShownStraight() { return shownStraight.load(std::memory_order_relaxed); }

}  // namespace draw::detail
