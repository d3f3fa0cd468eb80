#include "draw/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <cmath>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/FontPrivate.h"
#include "draw/TextLineGlyphs.h"
#include "draw/Utf16.h"
#include "foundation/Log.h"
#include "foundation/Prefetch.h"

namespace draw {
namespace {

// Pango measures in integer units of 1/1024 point, so 12 points are 12288 units. Values stay in
// points here and are rounded only when handed to Pango.
constexpr double kScale = PANGO_SCALE;

std::atomic<std::size_t> layoutsMadeCount{0};

double toPoints(int pangoUnits) { return pangoUnits / kScale; }

// These are the breaks at which Pango itself starts a new paragraph, so text split on them gives
// layouts that hold one Pango paragraph each. U+2028 is not among them and stays inside its
// paragraph.
bool isTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

// Maps 0..1 onto Pango's 16-bit colour range, clamping first so that an out-of-range component
// cannot wrap around: 0.5 gives 32767.5, rounded to 32768, and 1.2 gives 65535.
guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); }

// The list is made with its first attribute: a layout given no list at all
// is laid out faster than one given an empty list.
void insertAttr(PangoAttrList*& list, PangoAttribute* attr, std::size_t start, std::size_t end) {
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    if (!list) list = pango_attr_list_new();
    pango_attr_list_insert(list, attr);
}

void insertColor(PangoAttrList*& list, const Color& color, std::size_t start, std::size_t end,
                 PangoAttribute* (*make)(guint16, guint16, guint16), PangoAttribute* (*makeAlpha)(guint16)) {
    double r = 0, g = 0, b = 0, a = 1;
    if (!color.isPattern()) color.getRGBA(r, g, b, a);
    insertAttr(list, make(channel(r), channel(g), channel(b)), start, end);
    // Pango reads alpha 0 as "unset"; the smallest value is invisible in practice.
    if (a < 1 && makeAlpha) insertAttr(list, makeAlpha(std::max<guint16>(1, channel(a))), start, end);
}

// The attributes' font, or the default one, without copying it.
const Font& fontOf(const TextAttributes& a) {
    static const Font defaultFont;
    return a.font ? *a.font : defaultFont;
}

// Calls fn(attributes, range) for each run of the text that meets the
// range, clipped to it, as AttributedString::enumerateRuns does.
template <class Fn>
void forEachRunIn(const AttributedString& text, Range range, Fn&& fn) {
    const auto& runs = text.runs();
    const std::size_t n = text.length();
    const std::size_t from = std::min(range.location, n), to = from + std::min(range.length, n - from);
    if (to == from || runs.empty()) return;
    auto it = std::upper_bound(runs.begin(), runs.end(), from,
                               [](std::size_t i, const AttributedString::Run& r) { return i < r.range.location; });
    if (it != runs.begin()) --it;
    for (; it != runs.end() && it->range.location < to; ++it) {
        const std::size_t start = std::max(it->range.location, from), end = std::min(it->range.end(), to);
        if (end > start) fn(it->attributes, Range{start, end - start});
    }
}

PangoAlignment pangoAlignment(TextAlignment a) {
    switch (a) {
        case TextAlignment::Right: return PANGO_ALIGN_RIGHT;
        case TextAlignment::Center: return PANGO_ALIGN_CENTER;
        default: return PANGO_ALIGN_LEFT;  // left, natural and justified (leading edge)
    }
}

PangoTabAlign pangoTabAlign(TabStopType t) {
    switch (t) {
        case TabStopType::Right: return PANGO_TAB_RIGHT;
        case TabStopType::Center: return PANGO_TAB_CENTER;
        case TabStopType::Decimal: return PANGO_TAB_DECIMAL;
        default: return PANGO_TAB_LEFT;
    }
}

// The direction pango gives a paragraph of the text from its first strong
// character (neutral when it has none), as its automatic direction does.
PangoDirection baseDirection(const std::string& utf8) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return pango_find_base_dir(utf8.data(), static_cast<int>(utf8.size()));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// Moves to (x, y) for glyphs drawn there next; the transform is changed
// (the caller saves and restores it). cairo keeps the current point in
// fixed point (a 256th of a device pixel) and puts each glyph's image at the
// whole device pixel nearest its origin; at zooms such as 75 % origins fall
// exactly on half pixels, where the last bit of the arithmetic decides:
// composed with a surface's device offset (a picture of part of the view,
// a group) or a scroll's whole pixels, a glyph would land a pixel off from
// where the window puts it. With the transform's translation on that
// fixed-point grid and the glyphs drawn from its origin, their device
// positions come out exact at such zooms (a dyadic scale, text not
// rotated), so the same text lands on the same pixels whatever surface it
// is drawn into and however far it is moved by whole pixels.
void moveToForGlyphs(cairo_t* cr, double x, double y) {
    cairo_translate(cr, x, y);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    // The origin in the target's pixels, put on the grid the current point
    // is kept on (where cairo would put it).
    const double bx = m.x0 * sx + ox, by = m.y0 * sy + oy;
    constexpr double kLargest = 1 << 22;  // beyond, cairo's fixed point no longer holds it
    if (std::isfinite(bx) && std::isfinite(by) && std::fabs(bx) < kLargest && std::fabs(by) < kLargest && sx != 0 &&
        sy != 0) {
        m.x0 = (std::nearbyint(bx * 256) / 256 - ox) / sx;
        m.y0 = (std::nearbyint(by * 256) / 256 - oy) / sy;
        cairo_set_matrix(cr, &m);
    }
    cairo_move_to(cr, 0, 0);
}

}  // namespace

struct TextLayout::Impl {
    struct Paragraph {
        std::size_t start = 0;   // UTF-16 index of the first character
        std::size_t length = 0;  // without the terminator
        std::size_t terminatorLength = 0;
        utf16::ByteMap map{std::u16string_view{}};
        // The pango layout it is laid out in (owned by the text layout's
        // list), with the paragraphs before and after it of the same style.
        PangoLayout* layout = nullptr;
        std::size_t byteOffset = 0;  // where its text starts in the layout's text
        std::size_t charOffset = 0;  // the same in characters (log attributes)
        std::size_t firstLayoutLine = 0;  // the layout's first line in lines
        // Its style and font, in the (kept, unchanging) text's attributes or the defaults.
        const ParagraphStyle* style = nullptr;
        const Font* font = nullptr;
        double leftInset = 0;  // where the pango layout's left edge is
        // The one text colour of the paragraph (r, g, b, a), drawn as the
        // source instead of as an attribute of every run; none when runs differ.
        std::optional<std::array<double, 4>> color;
    };
    // Private measurements of one line that complement the LineFragment at the same index in
    // lines.
    struct LineInfo {
        std::size_t paragraph = 0;
        PangoLayoutLine* line = nullptr;  // owned by the paragraph's layout
        double drawX = 0;      // x of the pango line's origin, layout coordinates
        int layoutOffset = 0;  // the line's x within its pango layout (pango units)
        int lineOffset = 0;    // the line's own logical x (pango units)
        double indent = 0;     // leading inset of this line (head or first-line indent)
        double trailingInset = 0;
        // The advance width of the line in points, without indents or insets.
        double logicalWidth = 0;
        TextAlignment alignment = TextAlignment::Natural;
        bool hasStroke = false;
    };

    // Shared with whoever made the layout (a text area keeps one copy of its text).
    std::shared_ptr<const AttributedString> shared = emptyText();
    double width = UnboundedWidth;

    bool valid = false;
    // The measuring context the lines were laid out with (compared, never used).
    const PangoContext* context = nullptr;
    bool crossingRecorded = false;
    std::vector<Paragraph> paragraphs;
    std::vector<LineInfo> info;
    std::vector<LineFragment> lines;
    Rect used;
    Size usedSize;
    bool hasShadow = false;
    bool hasStroke = false;  // a run of the text is outlined
    // Where drawing the lines may put ink, layout coordinates: each line's
    // ink and logical extents (a run's background fills its logical box),
    // measured at the first draw after a build.
    std::optional<std::vector<Rect>> reach;
    // The cairo fonts of the runs, and where they were last kept for drawing.
    std::vector<cairo_scaled_font_t*> fonts;
    DrawnFonts drawnFonts, outlinedFonts;
    // What the lines draw, made once for them (laidOutText); or, for a
    // layout made with one and not laid out yet, the one it draws with.
    std::shared_ptr<const LaidOutText> laidOut;
    bool laidOutTried = false;

    Impl() = default;
    // A null text is replaced by the common empty string, so shared can be dereferenced without a
    // check.
    Impl(std::shared_ptr<const AttributedString> t, double w) : shared(t ? std::move(t) : emptyText()), width(w) {}

    static const std::shared_ptr<const AttributedString>& emptyText() {
        static const std::shared_ptr<const AttributedString> empty = std::make_shared<const AttributedString>();
        return empty;
    }
    const AttributedString& text() const { return *shared; }
    ~Impl() { clear(); }

    // An infinite, NaN, zero or negative width means no limit: lines then break only where the
    // text itself does.
    bool bounded() const { return std::isfinite(width) && width > 0; }

    // Calls fn(run, x, attributes) for each glyph run of line li from left to
    // right; x is the run's origin in layout coordinates.
    template <class Fn>
    void forEachRun(std::size_t li, Fn&& fn) const {
        const LineInfo& line = info[li];
        const Paragraph& p = paragraphs[line.paragraph];
        double x = line.drawX;
        for (GSList* r = line.line->runs; r; r = r->next) {
            auto* run = static_cast<PangoGlyphItem*>(r->data);
            const std::size_t idx = p.start + p.map.utf16Index(static_cast<std::size_t>(run->item->offset) - p.byteOffset);
            fn(run, x, text().attributesAtIndex(idx));
            x += toPoints(pango_glyph_string_get_width(run->glyphs));
        }
    }

    void clear() {
        // Each pango layout once, with the first of its paragraphs.
        for (std::size_t k = 0; k < paragraphs.size(); ++k)
            if (paragraphs[k].layout && (k == 0 || paragraphs[k - 1].layout != paragraphs[k].layout))
                g_object_unref(paragraphs[k].layout);
        paragraphs.clear();
        info.clear();
        lines.clear();
        fonts.clear();
        drawnFonts = outlinedFonts = DrawnFonts();
        reach.reset();
        valid = false;
        laidOut.reset();
        laidOutTried = false;
    }
    // Drawn with the laid-out text it was made with, not laid out yet.
    bool drawsLaidOut() const { return !valid && laidOut; }

    // The reach of each line, then of them all.
    const std::vector<Rect>& inkReach() {
        if (!reach) {
            std::vector<Rect> r(info.size() + 1);
            bool any = false;
            for (std::size_t li = 0; li < info.size(); ++li) {
                PangoRectangle ink, logical;
                pango_layout_line_get_extents(info[li].line, &ink, &logical);
                bool line = false;
                for (const PangoRectangle& e : {ink, logical}) {
                    if (e.width <= 0 || e.height <= 0) continue;
                    const Rect one(info[li].drawX + toPoints(e.x), lines[li].baseline + toPoints(e.y), toPoints(e.width),
                                   toPoints(e.height));
                    r[li] = line ? unionRect(r[li], one) : one;
                    line = true;
                    r.back() = any ? unionRect(r.back(), one) : one;
                    any = true;
                }
            }
            reach = std::move(r);
        }
        return *reach;
    }

    // What the clip of an image surface lets the lines drawn at origin (before
    // the flip of a y-up space) reach; nothing is left out elsewhere. Glyphs
    // are drawn hinted at the device's size while measured at the layout's,
    // so the ink is taken a layout unit and two device units wider.
    struct ClipTest {
        bool active = false;
        cairo_matrix_t at{};
        double pad = 0, c0 = 0, d0 = 0, c1 = 0, d1 = 0;
        bool misses(const Rect& r) const {
            if (!active || r.isEmpty()) return false;
            double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
            for (const Point p : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.minX(), r.maxY()},
                                  Point{r.maxX(), r.maxY()}}) {
                double x = p.x, y = p.y;
                cairo_matrix_transform_point(&at, &x, &y);
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
            if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
            return x1 + pad <= c0 || x0 - pad >= c1 || y1 + pad <= d0 || y0 - pad >= d1;
        }
    };
    ClipTest clipTest(cairo_t* cr, Point origin, bool yUp) const {
        if (hasShadow || hasStroke) return {};
        return clipTestOf(cr, origin, yUp);
    }
    static ClipTest clipTestOf(cairo_t* cr, Point origin, bool yUp) {
        ClipTest t;
        if (cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) return t;
        cairo_get_matrix(cr, &t.at);
        cairo_matrix_translate(&t.at, origin.x, origin.y);
        if (yUp) cairo_matrix_scale(&t.at, 1, -1);
        t.pad = 2 + std::max(std::hypot(t.at.xx, t.at.yx), std::hypot(t.at.xy, t.at.yy));
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &t.c0, &t.d0, &t.c1, &t.d1);
        cairo_restore(cr);
        t.active = std::isfinite(t.pad) && std::isfinite(t.c0) && std::isfinite(t.d0) && std::isfinite(t.c1) &&
                   std::isfinite(t.d1) && t.c1 > t.c0 && t.d1 > t.d0;
        return t;
    }

    // The lines hold pango objects of the font map they were laid out with,
    // which only one thread may use at a time: a layout used where another
    // map is in use (handed to another thread without its map, or out of a
    // drawing's own map) is a fault. It is recorded, and the text is laid
    // out again with the map in use here, so that this thread draws with
    // fonts of its own.
    void ensure() {
        if (valid && !isMeasuringPangoContextHere(context)) {
            if (!crossingRecorded) {
                crossingRecorded = true;
                fnd::recordBacktrace("a text layout was used with a font map other than the one it was laid out with");
            }
            valid = false;
        }
        if (!valid) build();
    }

    // Produces at least one paragraph, even for empty text, and later code relies on that.
    // "a\r\nb" gives start 0, length 1, terminator 2, then start 3, length 1. "a\n" gives the
    // first paragraph and an empty one at index 2, where the caret after the newline goes.
    void splitParagraphs() {
        const std::u16string& s = text().utf16();
        const std::size_t n = s.size();
        std::size_t pos = 0;
        for (;;) {
            std::size_t t = pos;
            while (t < n && !isTerminator(s[t])) ++t;
            Paragraph p;
            p.start = pos;
            p.length = t - pos;
            // A CR followed by LF counts as one terminator of two units; treating them apart would
            // insert an empty paragraph between them.
            if (t < n) p.terminatorLength = (s[t] == u'\r' && t + 1 < n && s[t + 1] == u'\n') ? 2 : 1;
            p.map = utf16::ByteMap(std::u16string_view(s).substr(pos, p.length));
            paragraphs.push_back(std::move(p));
            if (t >= n) break;
            pos = t + paragraphs.back().terminatorLength;
            if (pos >= n) {  // text ending in a terminator has an empty last line
                Paragraph last;
                last.start = n;
                paragraphs.push_back(std::move(last));
                break;
            }
        }
    }

    // A positive stroke width hides the fill by making it transparent, and draw() later strokes
    // the outline. A negative width leaves the fill visible, so the text is both filled and
    // stroked.
    static Color textColorOf(const TextAttributes& a) {
        Color fg = a.foregroundColorOrDefault();
        if (a.strokeWidth && *a.strokeWidth > 0) fg = fg.withAlpha(0);  // outline only
        return fg;
    }

    // Adds the attributes pango needs for the paragraph's runs to list
    // (made with the first one), at the paragraph's place in its layout.
    void attributesFor(Paragraph& p, const Font& base, PangoAttrList*& list) {
        // One colour over the paragraph needs no attributes: it is set as
        // the source when drawing (pango's runs then carry fewer attributes).
        bool uniform = true;
        std::optional<Color> first;
        forEachRunIn(text(), {p.start, p.length}, [&](const TextAttributes& a, Range) {
            if (!uniform) return;
            Color fg = textColorOf(a);
            if (!first) first = std::move(fg);
            else if (!(fg == *first)) uniform = false;
        });
        p.color.reset();
        if (uniform) {
            double r = 0, g = 0, b = 0, al = 1;
            if (first && !first->isPattern()) first->getRGBA(r, g, b, al);
            p.color = std::array<double, 4>{r, g, b, al};
        }
        forEachRunIn(text(), {p.start, p.length}, [&](const TextAttributes& a, Range r) {
            std::size_t b0 = p.byteOffset + p.map.byteOffset(r.location - p.start);
            std::size_t b1 = p.byteOffset + p.map.byteOffset(r.end() - p.start);
            const Font& font = fontOf(a);
            // The layout's own font needs no attribute.
            if (!(font == base)) insertAttr(list, pango_attr_font_desc_new(FontAccess::sharedDescription(font)), b0, b1);
            if (!p.color) insertColor(list, textColorOf(a), b0, b1, pango_attr_foreground_new, pango_attr_foreground_alpha_new);
            if (a.backgroundColor)
                insertColor(list, *a.backgroundColor, b0, b1, pango_attr_background_new,
                            pango_attr_background_alpha_new);
            if (a.underlineStyle && *a.underlineStyle != UnderlineStyle::None) {
                PangoUnderline u = *a.underlineStyle == UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE
                                                                               : PANGO_UNDERLINE_SINGLE;
                insertAttr(list, pango_attr_underline_new(u), b0, b1);
                if (a.underlineColor) insertColor(list, *a.underlineColor, b0, b1, pango_attr_underline_color_new, nullptr);
            }
            if (a.strikethroughStyle && *a.strikethroughStyle != UnderlineStyle::None) {
                insertAttr(list, pango_attr_strikethrough_new(TRUE), b0, b1);
                if (a.strikethroughColor)
                    insertColor(list, *a.strikethroughColor, b0, b1, pango_attr_strikethrough_color_new, nullptr);
            }
            double rise = a.baselineOffset.value_or(0);
            if (a.superscript && *a.superscript != 0) rise += *a.superscript * font.pointSize() / 3.0;
            if (rise != 0) insertAttr(list, pango_attr_rise_new(static_cast<int>(std::lround(rise * kScale))), b0, b1);
            if (a.kerning) {
                if (*a.kerning == 0)
                    insertAttr(list, pango_attr_font_features_new("kern 0"), b0, b1);
                else
                    insertAttr(list, pango_attr_letter_spacing_new(static_cast<int>(std::lround(*a.kerning * kScale))),
                               b0, b1);
            }
            if (a.shadow) hasShadow = true;
            if (a.strokeWidth && *a.strokeWidth != 0) hasStroke = true;
        });
    }

    // The attributes that govern a paragraph: those of its first character,
    // or for an empty paragraph of its terminator or the character before.
    const TextAttributes& paragraphAttributes(const Paragraph& p) const {
        // Static because the function returns a reference and build() keeps a style pointer
        // obtained through it. It serves only when the whole text is empty.
        static const TextAttributes none;
        if (p.length + p.terminatorLength > 0) return text().attributesAtIndex(p.start);
        if (p.start > 0) return text().attributesAtIndex(p.start - 1);
        return none;
    }

    // Whether a word of the paragraph may be wider than width, judged from
    // the advances of its characters (a little generously), or the
    // paragraph holds a soft hyphen.
    bool mayBreakInsideWord(const Paragraph& p, double width) const {
        const std::u16string& s = text().utf16();
        const std::size_t end = p.start + p.length;
        auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200B); };
        std::size_t i = p.start;
        while (i < end) {
            while (i < end && space(s[i])) ++i;
            const std::size_t start = i;
            while (i < end && !space(s[i])) {
                if (s[i] == 0x00AD) return true;
                ++i;
            }
            if (i == start) continue;
            const TextAttributes& a = text().attributesAtIndex(start);
            double estimate = fontOf(a).estimatedWidthOfCharacters(std::u16string_view(s).substr(start, i - start));
            if (a.kerning && *a.kerning > 0) estimate += *a.kerning * double(i - start);
            if (estimate > width) return true;
        }
        return false;
    }

    // Whether a line of paragraph p (laid out already in its layout) other
    // than its first starts where the text offers no line break (inside a
    // word), or where breaking shows a hyphen.
    static bool breaksInsideWord(PangoLayout* layout, const Paragraph& p) {
        if (pango_layout_get_line_count(layout) < 2) return false;
        int count = 0;
        const PangoLogAttr* log = pango_layout_get_log_attrs_readonly(layout, &count);
        const char* text = pango_layout_get_text(layout);
        const int from = static_cast<int>(p.byteOffset), to = static_cast<int>(p.byteOffset + p.map.utf8().size());
        bool inside = false;
        for (GSList* l = pango_layout_get_lines_readonly(layout); l && !inside; l = l->next) {
            auto* line = static_cast<PangoLayoutLine*>(l->data);
            if (line->start_index <= from || line->start_index >= to) continue;
            long at = g_utf8_pointer_to_offset(text, text + line->start_index);
            // A break the text offers may still show a hyphen (after a soft hyphen).
            inside = at < count && (!log[at].is_line_break || log[at].break_inserts_hyphen);
        }
        return inside;
    }

    // Whether paragraph next can share one pango layout with the paragraphs
    // [first, next): laid out together they break, measure and draw as each
    // would alone. Pango gives a paragraph without a strong direction the
    // direction of the one before it, where alone it would be left to right.
    bool joins(std::size_t first, std::size_t next, PangoDirection& direction) const {
        const Paragraph& a = paragraphs[first];
        const Paragraph& b = paragraphs[next];
        if (a.length == 0 || b.length == 0) return false;
        if (a.font != b.font && !(*a.font == *b.font)) return false;
        if (a.style != b.style && !(*a.style == *b.style)) return false;
        switch (a.style->lineBreakMode) {
            case LineBreakMode::TruncatingHead:
            case LineBreakMode::TruncatingTail:
            case LineBreakMode::TruncatingMiddle: return false;
            default: break;
        }
        PangoDirection d = baseDirection(b.map.utf8());
        if (d == PANGO_DIRECTION_NEUTRAL) return direction != PANGO_DIRECTION_RTL;
        direction = d;
        return true;
    }

    // A pango layout of paragraphs [first, end), which share their style
    // and font, set up as they are laid out; their byte and character
    // offsets in its text are set.
    PangoLayout* newLayout(std::size_t first, std::size_t end, const Font& baseFont) {
        const ParagraphStyle& st = *paragraphs[first].style;
        const bool wrap = bounded();
        const double trailingInset = st.tailIndent <= 0 ? -st.tailIndent : 0;
        PangoLayout* layout = pango_layout_new(measuringPangoContext());
        pango_layout_set_font_description(layout, FontAccess::sharedDescription(baseFont));
        std::string joined;
        const std::string* utf8 = &paragraphs[first].map.utf8();
        paragraphs[first].byteOffset = 0;
        paragraphs[first].charOffset = 0;
        if (end - first > 1) {
            const std::u16string& s = text().utf16();
            std::size_t chars = 0;
            for (std::size_t k = first; k < end; ++k) {
                Paragraph& p = paragraphs[k];
                p.byteOffset = joined.size();
                p.charOffset = chars;
                joined += p.map.utf8();
                chars += static_cast<std::size_t>(g_utf8_strlen(p.map.utf8().data(), static_cast<gssize>(p.map.utf8().size())));
                if (k + 1 < end) {
                    joined += utf16::toUtf8(std::u16string_view(s).substr(p.start + p.length, p.terminatorLength));
                    chars += p.terminatorLength;  // characters of the BMP
                }
            }
            utf8 = &joined;
        }
        pango_layout_set_text(layout, utf8->data(), static_cast<int>(utf8->size()));
        PangoAttrList* attrs = nullptr;
        for (std::size_t k = first; k < end; ++k) attributesFor(paragraphs[k], baseFont, attrs);
        const bool lineWraps = wrap && st.lineBreakMode != LineBreakMode::Clipping;
        const double right = st.tailIndent > 0 ? st.tailIndent : width - trailingInset;
        const double avail = std::max(1.0 / kScale, right - st.headIndent);
        // Hyphens at the breaks inside words only where the paragraph
        // hyphenates. Pango hyphenates unless told not to, and the
        // attribute that tells it costs every layout: it is set where a
        // word may not fit the line (or the text has soft hyphens), and
        // where a line still breaks inside a word without it the
        // paragraph is laid out again with it.
        const bool withoutHyphens = lineWraps && !(st.hyphenationFactor > 0);
        // Each paragraph's bytes, its terminator with them; the last to the end.
        auto hyphenRange = [&](std::size_t k, std::size_t& from, std::size_t& to) {
            from = k == first ? 0 : paragraphs[k].byteOffset;
            to = k + 1 < end ? paragraphs[k + 1].byteOffset : PANGO_ATTR_INDEX_TO_TEXT_END;
        };
        // Whether each paragraph is given the attribute from the start.
        bool few[8] = {};
        std::unique_ptr<bool[]> many(end - first > 8 ? new bool[end - first]() : nullptr);
        auto likely = [&](std::size_t i) -> bool& { return many ? many[i] : few[i]; };
        for (std::size_t k = first; k < end; ++k) {
            likely(k - first) = withoutHyphens && mayBreakInsideWord(paragraphs[k], avail);
            if (!likely(k - first)) continue;
            std::size_t from = 0, to = 0;
            hyphenRange(k, from, to);
            insertAttr(attrs, pango_attr_insert_hyphens_new(FALSE), from, to);
        }
        if (attrs) pango_layout_set_attributes(layout, attrs);
        pango_layout_set_auto_dir(layout, TRUE);
        pango_layout_set_indent(layout, static_cast<int>(std::lround((st.firstLineHeadIndent - st.headIndent) * kScale)));

        if (lineWraps) {
            pango_layout_set_width(layout, static_cast<int>(std::ceil(avail * kScale - 1e-6)));
            pango_layout_set_alignment(layout, pangoAlignment(st.alignment));
            pango_layout_set_justify(layout, st.alignment == TextAlignment::Justified);
            switch (st.lineBreakMode) {
                case LineBreakMode::CharWrapping: pango_layout_set_wrap(layout, PANGO_WRAP_CHAR); break;
                case LineBreakMode::TruncatingHead: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_START); break;
                case LineBreakMode::TruncatingTail: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END); break;
                case LineBreakMode::TruncatingMiddle: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE); break;
                default: pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR); break;
            }
        } else {
            pango_layout_set_width(layout, -1);
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        }

        // Tab stops place tab characters only.
        if (!st.tabStops.empty() && utf8->find('\t') != std::string::npos) {
            std::vector<const TabStop*> stops;
            for (const TabStop& t : st.tabStops)
                if (t.location - st.headIndent > 0) stops.push_back(&t);
            std::sort(stops.begin(), stops.end(), [](auto* a, auto* b) { return a->location < b->location; });
            if (!stops.empty()) {
                PangoTabArray* tabs = pango_tab_array_new(static_cast<int>(stops.size()), FALSE);
                for (std::size_t i = 0; i < stops.size(); ++i)
                    pango_tab_array_set_tab(tabs, static_cast<int>(i), pangoTabAlign(stops[i]->type),
                                            static_cast<int>(std::lround((stops[i]->location - st.headIndent) * kScale)));
                pango_layout_set_tabs(layout, tabs);
                pango_tab_array_free(tabs);
            }
        }

        if (withoutHyphens) {
            // A new list: the layout keeps (and compares with) the one it has.
            PangoAttrList* without = nullptr;
            for (std::size_t k = first; k < end; ++k) {
                if (likely(k - first) || !breaksInsideWord(layout, paragraphs[k])) continue;
                if (!without) without = attrs ? pango_attr_list_copy(attrs) : nullptr;
                std::size_t from = 0, to = 0;
                hyphenRange(k, from, to);
                insertAttr(without, pango_attr_insert_hyphens_new(FALSE), from, to);
            }
            if (without) {
                pango_layout_set_attributes(layout, without);
                pango_attr_list_unref(without);
            }
        }
        if (attrs) pango_attr_list_unref(attrs);
        return layout;
    }

    void build() {
        TextWork work;
        clear();
        layoutsMadeCount.fetch_add(1, std::memory_order_relaxed);
        hasShadow = false;
        hasStroke = false;
        splitParagraphs();
        context = measuringPangoContext();
        const bool wrap = bounded();
        double y = 0;
        double maxNeeded = 0;

        for (Paragraph& p : paragraphs) {
            const TextAttributes& pa = paragraphAttributes(p);
            p.style = &pa.paragraphStyleOrDefault();
            p.font = &fontOf(pa);
            p.leftInset = p.style->headIndent;
        }

        std::size_t current = SIZE_MAX;  // the paragraph of the last line
        for (std::size_t first = 0; first < paragraphs.size();) {
            // Consecutive paragraphs of one style and font share a layout.
            std::size_t end = first + 1;
            PangoDirection direction = baseDirection(paragraphs[first].map.utf8());
            while (end < paragraphs.size() && joins(first, end, direction)) ++end;
            PangoLayout* layout = newLayout(first, end, *paragraphs[first].font);
            const ParagraphStyle& st = *paragraphs[first].style;
            const double trailingInset = st.tailIndent <= 0 ? -st.tailIndent : 0;
            const std::size_t blockLine = lines.size();
            for (std::size_t k = first; k < end; ++k) {
                paragraphs[k].layout = layout;
                paragraphs[k].firstLayoutLine = blockLine;
            }

            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            const std::size_t lineCount = static_cast<std::size_t>(pango_layout_get_line_count(layout));
            if (lines.capacity() < lines.size() + lineCount) {
                const std::size_t room = std::max(lines.size() + lineCount, 2 * lines.capacity());
                info.reserve(room);
                lines.reserve(room);
            }
            std::size_t pi = first;
            int lineNo = 0;
            do {
                PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
                keepFontsOfLine(line, pango_layout_get_context(layout), pango_layout_get_font_description(layout), &fonts);
                while (pi + 1 < end && static_cast<std::size_t>(line->start_index) >= paragraphs[pi + 1].byteOffset) ++pi;
                if (pi != current) {
                    if (current != SIZE_MAX) y += paragraphs[current].style->paragraphSpacing;
                    if (pi > 0) y += st.paragraphSpacingBefore;
                    current = pi;
                    lineNo = 0;
                }
                const Paragraph& p = paragraphs[pi];
                PangoRectangle logical, lineLogical;
                pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                pango_layout_line_get_extents(line, nullptr, &lineLogical);
                double baseline = toPoints(pango_layout_iter_get_baseline(iter));
                double top = toPoints(logical.y);
                double natural = toPoints(logical.height);
                double ascent = baseline - top;
                double descent = natural - ascent;
                double h = natural;
                if (st.lineHeightMultiple > 0) h *= st.lineHeightMultiple;
                if (st.minimumLineHeight > 0) h = std::max(h, st.minimumLineHeight);
                if (st.maximumLineHeight > 0) h = std::min(h, st.maximumLineHeight);
                double extra = h - natural;  // goes above the glyphs

                LineInfo li;
                li.paragraph = pi;
                li.line = line;
                li.layoutOffset = logical.x;
                li.lineOffset = lineLogical.x;
                li.drawX = p.leftInset + toPoints(logical.x - lineLogical.x);
                li.indent = lineNo == 0 ? st.firstLineHeadIndent : st.headIndent;
                li.trailingInset = trailingInset;
                li.logicalWidth = toPoints(logical.width);
                li.alignment = st.alignment;

                LineFragment frag;
                std::size_t startByte = static_cast<std::size_t>(line->start_index) - p.byteOffset;
                std::size_t startIdx = p.start + p.map.utf16Index(startByte);
                frag.range = {startIdx, 0};
                frag.baseline = y + extra + ascent;
                frag.ascent = ascent + extra;
                frag.descent = descent;
                frag.rect = Rect(0, y, 0, h);
                frag.usedRect = Rect(p.leftInset + toPoints(logical.x), y, li.logicalWidth, h);
                double needed = li.logicalWidth + std::max(0.0, li.indent) + trailingInset;
                maxNeeded = std::max(maxNeeded, needed);

                info.push_back(li);
                lines.push_back(frag);
                y += h;
                y += st.lineSpacing;
                ++lineNo;
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
            first = end;
        }
        if (current != SIZE_MAX) y += paragraphs[current].style->paragraphSpacing;
        // The last line carries no spacing after it.
        if (!paragraphs.empty()) y -= paragraphs.back().style->lineSpacing + paragraphs.back().style->paragraphSpacing;

        // Line ranges: from each line's start to the next line's, the last
        // line of a paragraph taking the terminator.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Paragraph& p = paragraphs[info[i].paragraph];
            std::size_t end = (i + 1 < lines.size() && info[i + 1].paragraph == info[i].paragraph)
                                  ? lines[i + 1].range.location
                                  : p.start + p.length + p.terminatorLength;
            lines[i].range.length = end - lines[i].range.location;
        }

        // Without a width, align within the widest line.
        double containerWidth = wrap ? width : maxNeeded;
        if (!wrap) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                LineInfo& li = info[i];
                double avail = containerWidth - std::max(0.0, li.indent) - li.trailingInset;
                double shift = 0;
                if (li.alignment == TextAlignment::Center) shift = (avail - li.logicalWidth) / 2;
                else if (li.alignment == TextAlignment::Right) shift = avail - li.logicalWidth;
                li.drawX += shift;
                lines[i].usedRect.origin.x += shift;
            }
        }
        double minX = 0, maxX = 0;
        bool any = false;
        for (auto& l : lines) {
            l.rect.size.width = containerWidth;
            if (l.usedRect.width() <= 0) continue;
            minX = any ? std::min(minX, l.usedRect.minX()) : l.usedRect.minX();
            maxX = any ? std::max(maxX, l.usedRect.maxX()) : l.usedRect.maxX();
            any = true;
        }
        if (!any && !lines.empty()) minX = maxX = lines.front().usedRect.x();
        used = Rect(minX, 0, maxX - minX, y);
        usedSize = Size(maxNeeded, y);

        // Which lines hold outlined runs (none in most texts).
        for (std::size_t i = 0; hasStroke && i < lines.size(); ++i) {
            forEachRunIn(text(), lines[i].range, [&](const TextAttributes& a, Range) {
                if (a.strokeWidth && *a.strokeWidth != 0) info[i].hasStroke = true;
            });
        }
        valid = true;
    }

    // The paragraph holding the index (a terminator belongs to its paragraph).
    std::size_t paragraphFor(std::size_t index) const {
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            const Paragraph& p = paragraphs[i];
            if (index < p.start + p.length + p.terminatorLength) return i;
        }
        // Reached when index is the text length or beyond. In "a\n" index 2 lands here and selects
        // the empty last paragraph. It needs a non-empty list, which splitParagraphs() guarantees.
        return paragraphs.size() - 1;
    }

    // Global line index and byte offset in its paragraph for a caret index.
    std::size_t lineFor(std::size_t index, std::size_t* byteOut = nullptr) const {
        index = std::min(index, text().length());
        std::size_t pi = paragraphFor(index);
        const Paragraph& p = paragraphs[pi];
        std::size_t local = std::min(index - std::min(index, p.start), p.length);
        std::size_t byte = p.map.byteOffset(local);
        if (byteOut) *byteOut = byte;
        int lineNo = 0, x = 0;
        pango_layout_index_to_line_x(p.layout, static_cast<int>(p.byteOffset + byte), FALSE, &lineNo, &x);
        return std::min(p.firstLayoutLine + static_cast<std::size_t>(std::max(lineNo, 0)), info.empty() ? 0 : info.size() - 1);
    }

    // Word starts and ends of paragraph pi as global UTF-16 indexes.
    struct WordMarks {
        std::vector<std::size_t> starts, ends;
    };
    WordMarks wordMarks(std::size_t pi) const {
        WordMarks m;
        const Paragraph& p = paragraphs[pi];
        int n = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(p.layout, &n);
        const std::string& s = p.map.utf8();
        std::size_t byte = 0;
        for (int k = static_cast<int>(p.charOffset); k < n; ++k) {
            std::size_t idx = p.start + p.map.utf16Index(byte);
            if (attrs[k].is_word_start) m.starts.push_back(idx);
            if (attrs[k].is_word_end) m.ends.push_back(idx);
            if (byte >= s.size()) break;
            byte = static_cast<std::size_t>(g_utf8_next_char(s.data() + byte) - s.data());
        }
        return m;
    }

    double caretX(std::size_t lineIdx, std::size_t byte) const {
        int x = 0;
        const PangoLayoutLine* line = info[lineIdx].line;
        const Paragraph& p = paragraphs[info[lineIdx].paragraph];
        const std::string& s = p.map.utf8();
        const int shift = static_cast<int>(p.byteOffset);
        int b = static_cast<int>(byte);
        gboolean trailing = FALSE;
        // The end of a line is the trailing edge of its last character, which
        // pango places correctly in right-to-left text too.
        if (b + shift > line->start_index && b + shift >= line->start_index + line->length &&
            static_cast<std::size_t>(b) <= s.size()) {
            b = static_cast<int>(g_utf8_prev_char(s.data() + b) - s.data());
            trailing = TRUE;
        }
        pango_layout_line_index_to_x(const_cast<PangoLayoutLine*>(line), b + shift, trailing, &x);
        return info[lineIdx].drawX + toPoints(x);
    }

};

// --- Construction and properties ------------------------------------------------

TextLayout::TextLayout() : impl_(std::make_unique<Impl>()) {}
TextLayout::TextLayout(AttributedString text, double width)
    : impl_(std::make_unique<Impl>(std::make_shared<const AttributedString>(std::move(text)), width)) {}
// Shares the caller's text without copying it; a null pointer gives an empty layout.
TextLayout::TextLayout(std::shared_ptr<const AttributedString> text, double width)
    : impl_(std::make_unique<Impl>(std::move(text), width)) {}
// Avoids copying the text, so the caller must keep it alive and unchanged for as long as this
// layout, or one moved from it, is in use.
TextLayout TextLayout::borrowing(const AttributedString& text, double width) {
    // An alias without ownership: use_count() is 0, which copies look for.
    return TextLayout(std::shared_ptr<const AttributedString>(std::shared_ptr<const void>(), &text), width);
}

TextLayout TextLayout::borrowing(const AttributedString& text, std::shared_ptr<const LaidOutText> laidOut) {
    if (!laidOut) return borrowing(text);
    TextLayout layout = borrowing(text, laidOut->width());
    layout.impl_->laidOut = std::move(laidOut);
    return layout;
}

namespace {
// A copied layout may outlive the text that the original only borrows, so borrowed text is
// duplicated here, while owned text is shared.
std::shared_ptr<const AttributedString> ownedText(const std::shared_ptr<const AttributedString>& text) {
    return text.use_count() == 0 ? std::make_shared<const AttributedString>(*text) : text;
}
}  // namespace

// Only the text and width are carried over. The Pango layouts belong to one Impl and are not
// shared, so the copy measures again on first use.
TextLayout::TextLayout(const TextLayout& other)
    : impl_(std::make_unique<Impl>(ownedText(other.impl_->shared), other.impl_->width)) {}
TextLayout& TextLayout::operator=(const TextLayout& other) {
    if (this != &other) impl_ = std::make_unique<Impl>(ownedText(other.impl_->shared), other.impl_->width);
    return *this;
}
// Moving hands over the whole Impl with its measurements, and a borrowing layout stays borrowing.
// The source is left with a null impl_, so it must be assigned to before its other methods are
// used.
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;
TextLayout::~TextLayout() = default;

const AttributedString& TextLayout::attributedString() const { return impl_->text(); }
void TextLayout::setAttributedString(AttributedString text) {
    impl_->shared = std::make_shared<const AttributedString>(std::move(text));
    impl_->clear();
}
void TextLayout::rebindEqualText(const AttributedString& text) {
    if (&text == &impl_->text()) return;
    impl_->shared = std::shared_ptr<const AttributedString>(std::shared_ptr<const void>(), &text);
    // The paragraphs' styles and fonts pointed into the text given up.
    if (impl_->valid)
        for (auto& p : impl_->paragraphs) {
            const TextAttributes& a = impl_->paragraphAttributes(p);
            p.style = &a.paragraphStyleOrDefault();
            p.font = &fontOf(a);
        }
}
void TextLayout::prefetchText(int step) const {
    const Impl* impl = impl_.get();
    if (!impl) return;
    if (step == 0)
        fnd::prefetch(&impl->shared, 1);
    else if (step == 1)
        fnd::prefetch(impl->shared.get(), 1);
    else if (impl->shared)
        fnd::prefetch(impl->shared->utf16().data(), 1);
}
double TextLayout::width() const { return impl_->width; }
void TextLayout::setWidth(double width) {
    if (width == impl_->width) return;
    impl_->width = width;
    impl_->clear();
}
bool TextLayout::wraps() const { return impl_->bounded(); }

std::size_t TextLayout::lineCount() const { return lines().size(); }
const std::vector<LineFragment>& TextLayout::lines() const {
    if (impl_->drawsLaidOut()) return impl_->laidOut->lines();
    impl_->ensure();
    return impl_->lines;
}
std::size_t TextLayout::lineIndexForCharacter(std::size_t index) const {
    impl_->ensure();
    return impl_->lineFor(index);
}
Rect TextLayout::usedRect() const {
    if (impl_->drawsLaidOut()) return impl_->laidOut->usedRect();
    impl_->ensure();
    return impl_->used;
}
Size TextLayout::usedSize() const {
    if (impl_->drawsLaidOut()) return impl_->laidOut->usedSize();
    impl_->ensure();
    return impl_->usedSize;
}
Size TextLayout::sizeToFit(const AttributedString& text, double width) { return TextLayout(text, width).usedSize(); }

// --- Hit testing and carets -------------------------------------------------------

std::size_t TextLayout::characterIndexForPoint(Point point, double* fraction) const {
    impl_->ensure();
    Impl& im = *impl_;
    if (fraction) *fraction = 0;
    if (im.lines.empty()) return 0;
    std::size_t li = 0;
    while (li + 1 < im.lines.size() && point.y >= im.lines[li + 1].rect.minY()) ++li;
    const Impl::LineInfo& info = im.info[li];
    const Impl::Paragraph& p = im.paragraphs[info.paragraph];
    int byte = 0, trailing = 0;
    int x = static_cast<int>(std::lround((point.x - info.drawX) * kScale));
    pango_layout_line_x_to_index(info.line, x, &byte, &trailing);
    byte = std::max(0, byte - static_cast<int>(p.byteOffset));
    const char* text = p.map.utf8().data();
    const char* at = text + byte;
    const char* next = at;
    if (static_cast<std::size_t>(byte) < p.map.utf8().size()) next = g_utf8_next_char(at);
    if (fraction && next > at) {
        std::size_t i0 = p.map.utf16Index(static_cast<std::size_t>(byte));
        std::size_t i1 = p.map.utf16Index(static_cast<std::size_t>(next - text));
        double x0 = im.caretX(li, p.map.byteOffset(i0)), x1 = im.caretX(li, p.map.byteOffset(i1));
        if (x1 != x0) *fraction = std::clamp((point.x - x0) / (x1 - x0), 0.0, 1.0);
    }
    // trailing counts grapheme positions after the character at byte.
    const char* pos = at;
    for (int k = 0; k < trailing && static_cast<std::size_t>(pos - text) < p.map.utf8().size(); ++k)
        pos = g_utf8_next_char(pos);
    std::size_t local = p.map.utf16Index(static_cast<std::size_t>(pos - text));
    std::size_t index = p.start + local;
    // A click past the end of a wrapped line is before the next line's first
    // character, which is the end of this line.
    const LineFragment& frag = im.lines[li];
    std::size_t lineEnd = frag.range.end();
    bool lastOfParagraph = li + 1 >= im.lines.size() || im.info[li + 1].paragraph != info.paragraph;
    if (lastOfParagraph) lineEnd = p.start + p.length;
    return std::clamp(index, frag.range.location, std::max(frag.range.location, lineEnd));
}

// The rectangle has zero width and the height of the whole line box; an index past the end of the
// text is treated as the end.
Rect TextLayout::caretRect(std::size_t index) const {
    impl_->ensure();
    Impl& im = *impl_;
    if (im.lines.empty()) return {};
    std::size_t byte = 0;
    std::size_t li = im.lineFor(index, &byte);
    const LineFragment& f = im.lines[li];
    return Rect(im.caretX(li, byte), f.rect.minY(), 0, f.rect.height());
}

Point TextLayout::caretPosition(std::size_t index) const { return caretRect(index).origin; }

std::vector<Rect> TextLayout::selectionRects(Range range) const {
    impl_->ensure();
    Impl& im = *impl_;
    std::vector<Rect> out;
    std::size_t n = im.text().length();
    std::size_t start = std::min(range.location, n), end = std::min(range.end(), n);
    if (end <= start) return out;
    for (std::size_t li = 0; li < im.lines.size(); ++li) {
        const LineFragment& f = im.lines[li];
        std::size_t s = std::max(start, f.range.location), e = std::min(end, f.range.end());
        if (e <= s) continue;
        const Impl::LineInfo& info = im.info[li];
        const Impl::Paragraph& p = im.paragraphs[info.paragraph];
        std::size_t paraEnd = p.start + p.length;
        std::size_t bs = p.map.byteOffset(std::min(s, paraEnd) - p.start);
        std::size_t be = p.map.byteOffset(std::min(e, paraEnd) - p.start);
        if (be > bs) {
            int* ranges = nullptr;
            int count = 0;
            pango_layout_line_get_x_ranges(info.line, static_cast<int>(p.byteOffset + bs), static_cast<int>(p.byteOffset + be),
                                           &ranges, &count);
            for (int k = 0; k < count; ++k) {
                // Ranges are relative to the pango layout; make them relative to the line.
                double x0 = info.drawX + toPoints(ranges[2 * k] - info.layoutOffset + info.lineOffset);
                double x1 = info.drawX + toPoints(ranges[2 * k + 1] - info.layoutOffset + info.lineOffset);
                if (x1 > x0) out.push_back(Rect(x0, f.rect.minY(), x1 - x0, f.rect.height()));
            }
            g_free(ranges);
        }
        // A selected line terminator reaches to the end of the line box.
        if (e > paraEnd) {
            double x0 = info.drawX + toPoints(info.lineOffset) + info.logicalWidth;
            double x1 = std::max(x0, f.rect.maxX());
            out.push_back(Rect(x0, f.rect.minY(), std::max(x1 - x0, 1.0), f.rect.height()));
        }
    }
    return out;
}

// Covers the gaps between the pieces as well. An empty range gives the zero rectangle.
Rect TextLayout::boundingRectForRange(Range range) const {
    auto rects = selectionRects(range);
    if (rects.empty()) return {};
    Rect r = rects.front();
    for (const Rect& x : rects) r = unionRect(r, x);
    return r;
}

// Adds up the pieces over all lines, so a range that includes a terminator also counts the stretch
// up to the end of the line box.
double TextLayout::widthOfRange(Range range) const {
    double w = 0;
    for (const Rect& r : selectionRects(range)) w += r.width();
    return w;
}

// Steps in logical order using only the text, so no measuring is needed. The result is at least
// index + 1 until the end of the text, so a loop calling it always finishes.
std::size_t TextLayout::nextCaretIndex(std::size_t index) const {
    const AttributedString& t = impl_->text();
    if (index >= t.length()) return t.length();
    Range c = t.composedCharacterRange(index);
    return std::max(c.end(), index + 1);
}

std::size_t TextLayout::previousCaretIndex(std::size_t index) const {
    const AttributedString& t = impl_->text();
    if (index == 0) return 0;
    index = std::min(index, t.length());
    return t.composedCharacterRange(index - 1).location;
}

std::size_t TextLayout::visualCaretIndex(std::size_t index, int direction) const {
    impl_->ensure();
    Impl& im = *impl_;
    const std::size_t n = im.text().length();
    index = std::min(index, n);
    if (direction == 0) return index;
    const std::size_t pi = im.paragraphFor(index);
    Impl::Paragraph& p = im.paragraphs[pi];
    const std::size_t local = std::min(index - std::min(index, p.start), p.length);
    int newByte = 0, trailing = 0;
    // Moving off a paragraph's line goes to the next paragraph's start (or
    // the previous one's end), which a layout of the paragraph alone tells.
    PangoLayout* layout = p.layout;
    const bool shared = (pi > 0 && im.paragraphs[pi - 1].layout == p.layout) ||
                        (pi + 1 < im.paragraphs.size() && im.paragraphs[pi + 1].layout == p.layout);
    if (shared) {
        const Impl::Paragraph kept = p;
        layout = im.newLayout(pi, pi + 1, im.paragraphAttributes(p).fontOrDefault());
        p.byteOffset = kept.byteOffset;
        p.charOffset = kept.charOffset;
    }
    pango_layout_move_cursor_visually(layout, TRUE, static_cast<int>(p.map.byteOffset(local)), 0,
                                      direction > 0 ? 1 : -1, &newByte, &trailing);
    if (shared) g_object_unref(layout);
    if (newByte == G_MAXINT) return std::min(n, p.start + p.length + p.terminatorLength);
    if (newByte < 0) {
        if (pi == 0) return 0;
        const Impl::Paragraph& prev = im.paragraphs[pi - 1];
        return prev.start + prev.length;
    }
    const std::string& s = p.map.utf8();
    const char* pos = s.data() + newByte;
    for (int k = 0; k < trailing && static_cast<std::size_t>(pos - s.data()) < s.size(); ++k) pos = g_utf8_next_char(pos);
    return p.start + p.map.utf16Index(static_cast<std::size_t>(pos - s.data()));
}

std::size_t TextLayout::previousWordStart(std::size_t index) const {
    impl_->ensure();
    Impl& im = *impl_;
    index = std::min(index, im.text().length());
    // Searches backwards through the paragraphs, starting with the one that holds index; the
    // decrement inside the condition lets the unsigned counter reach 0 and stop. The start must
    // lie strictly before index, so in "to be" 5 gives 3 and 3 gives 0.
    for (std::size_t pi = im.paragraphFor(index) + 1; pi-- > 0;) {
        auto marks = im.wordMarks(pi);
        for (auto it = marks.starts.rbegin(); it != marks.starts.rend(); ++it)
            if (*it < index) return *it;
    }
    return 0;
}

std::size_t TextLayout::nextWordEnd(std::size_t index) const {
    impl_->ensure();
    Impl& im = *impl_;
    index = std::min(index, im.text().length());
    // Searches forwards for an end strictly after index, so in "to be" 2 gives 5. Paragraphs
    // without words are passed over, and the end of the text is the answer when no word follows.
    for (std::size_t pi = im.paragraphFor(index); pi < im.paragraphs.size(); ++pi) {
        auto marks = im.wordMarks(pi);
        for (std::size_t e : marks.ends)
            if (e > index) return e;
    }
    return im.text().length();
}

Range TextLayout::wordRange(std::size_t index) const {
    impl_->ensure();
    Impl& im = *impl_;
    index = std::min(index, im.text().length());
    const std::size_t pi = im.paragraphFor(index);
    const Impl::Paragraph& p = im.paragraphs[pi];
    const std::size_t begin = p.start, end = p.start + p.length;
    if (begin == end) return {begin, 0};
    index = std::clamp(index, begin, end);
    // At the end of the paragraph there is no character to examine, so the last one decides, and
    // asking at the end of a line gives its final word or gap.
    if (index == end) index = im.text().composedCharacterRange(end - 1).location;
    auto marks = im.wordMarks(pi);
    // The last boundary at or before index decides whether it is in a word.
    std::size_t lastStart = begin, lastEnd = begin;
    bool haveStart = false, haveEnd = false;
    for (std::size_t s : marks.starts)
        if (s <= index) lastStart = s, haveStart = true;
    for (std::size_t e : marks.ends)
        if (e <= index) lastEnd = e, haveEnd = true;
    // Index is inside a word if a word has started and none has ended after that start. In "to be"
    // index 1 gives {0, 2}; index 3 has last start 3 and last end 2 and gives {3, 2}.
    if (haveStart && (!haveEnd || lastEnd <= lastStart)) {
        std::size_t e = end;
        for (std::size_t x : marks.ends)
            if (x > index) { e = x; break; }
        return {lastStart, e - lastStart};
    }
    // Otherwise the answer is the gap between words, from the last end to the next start, limited
    // to the paragraph. In "to be" index 2 gives {2, 1}, the space.
    std::size_t from = haveEnd ? lastEnd : begin, to = end;
    for (std::size_t s : marks.starts)
        if (s > index) { to = s; break; }
    return {from, to - from};
}

// --- Drawing ------------------------------------------------------------------------

void TextLayout::draw(Context& context, Point origin) const { context.drawTextLayout(*this, origin); }

void TextLayout::draw(cairo_t* cr, Point origin) const {
    TextWork work;
    if (impl_->drawsLaidOut() && detail::showsPlainRunsInto(cr)) {
        impl_->laidOut->draw(cr, origin, impl_->drawnFonts);
        return;
    }
    impl_->ensure();
    Impl& im = *impl_;
    if (!cr || im.lines.empty()) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const bool yUp = m.xx * m.yy - m.xy * m.yx < 0;  // device space is y-down
    // The lines wholly outside the clip (a strip the view draws cuts most of
    // the texts it meets) are not drawn: pango would lay each run out for
    // glyphs cairo then leaves out.
    const Impl::ClipTest clip = im.clipTest(cr, origin, yUp);
    if (clip.active && clip.misses(im.inkReach().back())) return;
    cairo_save(cr);
    cairo_translate(cr, origin.x, origin.y);
    if (yUp) cairo_scale(cr, 1, -1);
    keepFontsDrawnOn(cr, im.fonts, im.drawnFonts);

    // Shadows of the runs that have one, hard-edged, under the text.
    if (im.hasShadow) {
        for (std::size_t li = 0; li < im.lines.size(); ++li) {
            im.forEachRun(li, [&](PangoGlyphItem* run, double x, const TextAttributes& a) {
                if (!a.shadow) return;
                double r0 = 0, g0 = 0, b0 = 0, a0 = 1;
                if (!a.shadow->color.isPattern()) a.shadow->color.getRGBA(r0, g0, b0, a0);
                cairo_set_source_rgba(cr, r0, g0, b0, a0);
                // Shadow offsets are y-up on the page, in flipped and
                // unflipped drawings alike (the font panel's (2, -2) falls
                // down and to the right); layout space is y-down.
                const double dy = -a.shadow->offset.height;
                cairo_save(cr);
                moveToForGlyphs(cr, x + a.shadow->offset.width, im.lines[li].baseline - toPoints(run->y_offset) + dy);
                detail::showGlyphString(cr, run->item->analysis.font, run->glyphs);
                cairo_restore(cr);
            });
        }
    }

    std::vector<bool> linedWhole(im.lines.size());
    for (std::size_t li = 0; li < im.lines.size(); ++li) {
        if (clip.active && clip.misses(im.inkReach()[li])) continue;
        if (const auto& c = im.paragraphs[im.info[li].paragraph].color) cairo_set_source_rgba(cr, (*c)[0], (*c)[1], (*c)[2], (*c)[3]);
        cairo_save(cr);
        moveToForGlyphs(cr, im.info[li].drawX, im.lines[li].baseline);
        // An outlined line's lines are drawn after its outlines (below),
        // unless pango drew the line whole.
        if (!im.info[li].hasStroke) detail::showLayoutLine(cr, im.info[li].line);
        else if (detail::showLayoutLineParts(cr, im.info[li].line, detail::LineParts::body)) linedWhole[li] = true;
        cairo_restore(cr);
    }

    // Outlined runs: stroke the glyph outlines.
    for (std::size_t li = 0; li < im.lines.size(); ++li) {
        if (!im.info[li].hasStroke) continue;
        im.forEachRun(li, [&](PangoGlyphItem* run, double x, const TextAttributes& a) {
            if (!a.strokeWidth || *a.strokeWidth == 0) return;
            Color c = a.strokeColor ? *a.strokeColor : a.foregroundColorOrDefault();
            double r0 = 0, g0 = 0, b0 = 0, a0 = 1;
            if (!c.isPattern()) c.getRGBA(r0, g0, b0, a0);
            cairo_new_path(cr);
            cairo_move_to(cr, x, im.lines[li].baseline - toPoints(run->y_offset));
            pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
            cairo_set_source_rgba(cr, r0, g0, b0, a0);
            // A percentage of the point size, at most the whole of it: a
            // width read from a file may be anything, and cairo fails on
            // huge ones.
            constexpr double kMostOutlinePercent = 100;
            const double percent = std::fmin(std::fabs(*a.strokeWidth), kMostOutlinePercent);
            cairo_set_line_width(cr, percent / 100.0 * a.fontOrDefault().pointSize());
            cairo_stroke(cr);
        });
    }

    // The lines under and through outlined text go over its outlines, as
    // they go over glyphs; an outline-only run's lines (its glyphs drawn
    // clear) take the run's line colours, else its text colour.
    for (std::size_t li = 0; li < im.lines.size(); ++li) {
        if (!im.info[li].hasStroke || linedWhole[li]) continue;
        bool lined = false;
        std::vector<detail::RunLineColours> colours;
        im.forEachRun(li, [&](PangoGlyphItem* run, double, const TextAttributes& a) {
            const bool under = a.underlineStyle && *a.underlineStyle != UnderlineStyle::None;
            const bool through = a.strikethroughStyle && *a.strikethroughStyle != UnderlineStyle::None;
            lined = lined || under || through;
            if (!(under || through) || !a.strokeWidth || *a.strokeWidth <= 0) return;
            auto rgba = [](const Color& c) {
                std::array<double, 4> v{0, 0, 0, 1};
                if (!c.isPattern()) c.getRGBA(v[0], v[1], v[2], v[3]);
                return v;
            };
            const Color text = a.foregroundColorOrDefault();
            colours.push_back({run->item, rgba(a.underlineColor.value_or(text)), rgba(a.strikethroughColor.value_or(text))});
        });
        if (!lined) continue;
        if (const auto& c = im.paragraphs[im.info[li].paragraph].color) cairo_set_source_rgba(cr, (*c)[0], (*c)[1], (*c)[2], (*c)[3]);
        cairo_save(cr);
        moveToForGlyphs(cr, im.info[li].drawX, im.lines[li].baseline);
        detail::showLayoutLineParts(cr, im.info[li].line, detail::LineParts::lines, colours);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

// --- Laid-out text, drawn on any thread -----------------------------------------------

struct LaidOutText::Line {
    double drawX = 0, baseline = 0;
    std::optional<std::array<double, 4>> color;  // the paragraph's one colour
    std::vector<detail::PlainRun> runs;
};

LaidOutText::LaidOutText() = default;

LaidOutText::~LaidOutText() {
    // The fonts may be these references' last where kept fonts were let go
    // since: they are let go as kept fonts.
    releaseScaledFonts(fonts_);
}

std::shared_ptr<const LaidOutText> TextLayout::laidOutText() const {
    Impl& im = *impl_;
    if (im.drawsLaidOut()) return im.laidOut;
    if (!im.valid || !isMeasuringPangoContextHere(im.context)) return nullptr;
    if (im.laidOutTried) return im.laidOut;
    im.laidOutTried = true;
    if (im.hasShadow || im.hasStroke) return nullptr;
    TextWork work;
    std::shared_ptr<LaidOutText> made(new LaidOutText);
    made->drawn_.resize(im.info.size());
    const PangoLayout* textOf = nullptr;
    std::size_t textBase = 0;
    for (std::size_t li = 0; li < im.info.size(); ++li) {
        LaidOutText::Line& line = made->drawn_[li];
        // Each pango layout's text once, for the runs' characters.
        PangoLayout* layout = im.info[li].line->layout;
        if (layout && layout != textOf) {
            textOf = layout;
            textBase = made->utf8_.size();
            made->utf8_ += pango_layout_get_text(layout);
        }
        if (!detail::plainRunsOf(im.info[li].line, line.runs, made->glyphs_, made->clusters_, textBase))
            return nullptr;
        line.drawX = im.info[li].drawX;
        line.baseline = im.lines[li].baseline;
        line.color = im.paragraphs[im.info[li].paragraph].color;
        for (const detail::PlainRun& run : line.runs)
            if (std::find(made->fonts_.begin(), made->fonts_.end(), run.font) == made->fonts_.end()) {
                cairo_scaled_font_reference(run.font);
                made->fonts_.push_back(run.font);
            }
    }
    made->text_ = ownedText(im.shared);
    made->width_ = im.width;
    made->lines_ = im.lines;
    made->used_ = im.used;
    made->usedSize_ = im.usedSize;
    made->reach_ = im.inkReach();
    made->glyphs_.shrink_to_fit();
    made->clusters_.shrink_to_fit();
    made->utf8_.shrink_to_fit();
    im.laidOut = std::move(made);
    return im.laidOut;
}

std::size_t TextLayout::layoutsMade() { return layoutsMadeCount.load(std::memory_order_relaxed); }

// As TextLayout::draw draws the lines it was made of, step for step.
void LaidOutText::draw(cairo_t* cr, Point origin, DrawnFonts& drawnFonts) const {
    if (!cr || lines_.empty()) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const bool yUp = m.xx * m.yy - m.xy * m.yx < 0;
    const TextLayout::Impl::ClipTest clip = TextLayout::Impl::clipTestOf(cr, origin, yUp);
    if (clip.active && clip.misses(reach_.back())) return;
    cairo_save(cr);
    cairo_translate(cr, origin.x, origin.y);
    if (yUp) cairo_scale(cr, 1, -1);
    keepFontsDrawnOn(cr, fonts_, drawnFonts);
    for (std::size_t li = 0; li < drawn_.size(); ++li) {
        if (clip.active && clip.misses(reach_[li])) continue;
        const Line& line = drawn_[li];
        if (const auto& c = line.color) cairo_set_source_rgba(cr, (*c)[0], (*c)[1], (*c)[2], (*c)[3]);
        cairo_save(cr);
        moveToForGlyphs(cr, line.drawX, line.baseline);
        detail::showPlainRuns(cr, line.runs.data(), line.runs.size(), glyphs_.data(), utf8_.data(), clusters_.data());
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

BezierPath TextLayout::glyphOutlines(Point origin) const {
    TextWork work;
    impl_->ensure();
    Impl& im = *impl_;
    BezierPath out;
    if (im.lines.empty()) return out;
    // Outlines only, on a surface without bounds: cairo leaves out of a path
    // the glyphs that fall well outside a bounded surface.
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    keepFontsDrawnOn(cr, im.fonts, im.outlinedFonts);
    for (std::size_t li = 0; li < im.lines.size(); ++li) {
        cairo_move_to(cr, im.info[li].drawX, im.lines[li].baseline);
        pango_cairo_layout_line_path(cr, im.info[li].line);
    }
    cairo_path_t* path = cairo_copy_path(cr);
    if (path && path->status == CAIRO_STATUS_SUCCESS) {
        auto at = [&](const cairo_path_data_t& d) { return Point{d.point.x + origin.x, d.point.y + origin.y}; };
        // A move is kept back until something is drawn from it: the lines'
        // start points and blank glyphs leave no element of their own.
        std::optional<Point> pending;
        bool drawn = false;
        auto start = [&] {
            if (pending) out.moveTo(*pending);
            pending.reset();
            drawn = true;
        };
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t* d = &path->data[i];
            switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO: pending = at(d[1]); drawn = false; break;
                case CAIRO_PATH_LINE_TO: start(); out.lineTo(at(d[1])); break;
                case CAIRO_PATH_CURVE_TO: start(); out.curveTo(at(d[3]), at(d[1]), at(d[2])); break;
                case CAIRO_PATH_CLOSE_PATH: if (drawn) out.closePath(); break;
            }
        }
    }
    if (path) cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace draw
