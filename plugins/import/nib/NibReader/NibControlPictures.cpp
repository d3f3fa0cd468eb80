#include "NibControlPictures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// Each name here has its branch in drawControl, and the two must change together: a name without a
// branch would give a fully transparent picture, a branch without a name would not be reached.
const char* const drawnClasses[] = {"NSButton",    "NSTextField",  "NSSearchField",  "NSSecureTextField", "NSPopUpButton",
                                    "NSComboBox",  "NSSlider",     "NSProgressIndicator", "NSBox",        "NSScrollView",
                                    "NSTableView", "NSOutlineView", "NSColorWell",   "NSStepper",         "NSTextView",
                                    "NSImageView", "NSTabView",    "NSSegmentedControl", "NSLevelIndicator", "NSDatePicker"};

struct RGB {
    double r, g, b;
};
constexpr RGB Face{0.98, 0.98, 0.98}, Edge{0.62, 0.62, 0.64}, Dark{0.25, 0.25, 0.27}, Accent{0.22, 0.47, 0.87},
    Field{1, 1, 1}, Track{0.82, 0.82, 0.84}, Header{0.93, 0.93, 0.94}, Alternate{0.95, 0.96, 0.98};

void set(cairo_t* cr, RGB c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Leaves a closed path for the caller to fill or stroke. The radius is held between 0 and half the
// shorter side, so a 10 by 4 shape asked for radius 5 gets 2 and the corner arcs don't overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // Without a new sub-path the first arc would be joined by a line to wherever the current point
    // was left.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A bezel: light face, grey edge, a faint shadow line below.
void bezel(cairo_t* cr, double x, double y, double w, double h, double r, RGB face = Face) {
    // The shadow has the face's outline one unit lower, so the face painted next covers all but
    // its bottom edge. The height h - 2 keeps both within the control.
    roundedRect(cr, x + 0.5, y + 1.5, w - 1, h - 2, r);
    set(cr, Edge, 0.35);
    cairo_fill(cr);
    // The half-unit offset centres the one-unit stroke within a row or column of units, so it does
    // not straddle two.
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 2, r);
    set(cr, face);
    cairo_fill_preserve(cr);
    set(cr, Edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// cx and cy are the centre of the pair and s half its width. With s = 2.5 the tips lie 3.25 above
// and below the centre and the feet 1.
void chevrons(cairo_t* cr, double cx, double cy, double s) {
    set(cr, Dark);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, cx - s, cy - s * 0.4);
    cairo_line_to(cr, cx, cy - s * 1.3);
    cairo_line_to(cr, cx + s, cy - s * 0.4);
    cairo_move_to(cr, cx - s, cy + s * 0.4);
    cairo_line_to(cr, cx, cy + s * 1.3);
    cairo_line_to(cr, cx + s, cy + s * 0.4);
    cairo_stroke(cr);
}

// The knob sits at the start of the track and takes 30% of its length, at least 8; it does not
// reflect a scroll position. A radius of half its thickness makes the ends round.
void scroller(cairo_t* cr, double x, double y, double w, double h, bool vertical) {
    cairo_rectangle(cr, x, y, w, h);
    set(cr, Header);
    cairo_fill(cr);
    double inset = 3;
    if (vertical) roundedRect(cr, x + inset, y + inset, w - 2 * inset, std::max(8.0, h * 0.3), (w - 2 * inset) / 2);
    else roundedRect(cr, x + inset, y + inset, std::max(8.0, w * 0.3), h - 2 * inset, (h - 2 * inset) / 2);
    set(cr, Edge, 0.8);
    cairo_fill(cr);
}

// One line of text starting at x, or, with a width, aligned in it (1 right, 2 centre).
void textLine(cairo_t* cr, double x, double y, const std::string& text, double size, double width = 0,
              int alignment = 0) {
    if (text.empty()) return;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    set(cr, Dark);
    // Long titles are cut, never measured beyond a line.
    const std::string shown = text.substr(0, 200);
    if (width > 0 && (alignment == 1 || alignment == 2)) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, shown.c_str(), &e);
        // Text wider than its column leaves no free space and starts at x, so its beginning stays
        // visible. With width 92 and an advance of 52, right alignment shifts by 40 and centring
        // by 20.
        const double free = std::max(0.0, width - e.x_advance);
        x += alignment == 1 ? free : free / 2;
    }
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, shown.c_str());
}

// Each branch returns once its class is drawn. Apart from table column titles no text is painted,
// and a branch that returns early leaves the picture transparent.
void drawControl(cairo_t* cr, const NibControlLook& k, double w, double h) {
    const std::string& c = k.className;
    cairo_set_line_width(cr, 1);
    if (c == "NSButton") {
        if (k.buttonType == 2 || k.buttonType == 3) {
            // The box or circle at the leading edge, centred on the first line.
            double s = std::min(14.0, std::min(w, h) - 2);
            if (s < 4) return;
            // Heights above 22 count as 22, which keeps the mark beside the first line of a tall
            // button: with h = 30, s is 14 and y is 4.
            double y = std::max(1.0, (std::min(h, 22.0) - s) / 2);
            if (k.buttonType == 3) {
                cairo_arc(cr, 1 + s / 2, y + s / 2, s / 2 - 0.5, 0, 2 * M_PI);
                set(cr, k.state == 1 ? Accent : Field);
                cairo_fill_preserve(cr);
                set(cr, k.state == 1 ? Accent : Edge);
                cairo_stroke(cr);
                if (k.state == 1) {
                    cairo_arc(cr, 1 + s / 2, y + s / 2, s / 6, 0, 2 * M_PI);
                    set(cr, Field);
                    cairo_fill(cr);
                }
            } else {
                roundedRect(cr, 1.5, y + 0.5, s - 1, s - 1, 3);
                set(cr, k.state == 1 ? Accent : Field);
                cairo_fill_preserve(cr);
                set(cr, k.state == 1 ? Accent : Edge);
                cairo_stroke(cr);
                if (k.state == 1) {
                    set(cr, Field);
                    cairo_set_line_width(cr, 2);
                    cairo_move_to(cr, 1 + s * 0.25, y + s * 0.5);
                    cairo_line_to(cr, 1 + s * 0.45, y + s * 0.72);
                    cairo_line_to(cr, 1 + s * 0.78, y + s * 0.28);
                    cairo_stroke(cr);
                }
            }
            return;
        }
        // A push button without a border has nothing to draw here.
        if (!k.bordered) return;
        // The bezel grows to 28 at most and is centred; with h = 40 it starts at 6 and the rest
        // stays transparent.
        double bh = std::min(h, 28.0);
        bezel(cr, 0, (h - bh) / 2, w, bh, k.bezelStyle == 1 ? 6 : 3);
        return;
    }
    if (c == "NSTextField" || c == "NSSearchField" || c == "NSSecureTextField" || c == "NSComboBox" ||
        c == "NSDatePicker") {
        // A text field without border (a label) shows only its background, if any.
        bool field = c != "NSTextField" || k.borderType >= 1 || (k.borderType < 0 && k.bordered);
        // For NSTextField a borderType of 0 or more decides alone, and only a negative one falls
        // back on bordered. So borderType 0 means no frame even when bordered is set. The other
        // classes in this branch count as fields regardless.
        if (!field && !k.drawsBackground) return;
        if (field || k.drawsBackground) {
            double r = c == "NSSearchField" ? h / 2 : 2;
            roundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
            set(cr, Field);
            cairo_fill_preserve(cr);
            set(cr, Edge);
            // The fill kept the outline as the current path. Stroking it uses it up; without a
            // frame it has to be dropped instead.
            if (field) cairo_stroke(cr);
            else cairo_new_path(cr);
        }
        if (c == "NSSearchField") {
            double s = std::min(h * 0.3, 6.0);
            set(cr, Edge);
            cairo_arc(cr, 6 + s, h / 2 - 1, s, 0, 2 * M_PI);
            cairo_move_to(cr, 6 + s * 1.7, h / 2 - 1 + s * 0.7);
            cairo_line_to(cr, 6 + s * 2.4, h / 2 - 1 + s * 1.4);
            cairo_stroke(cr);
        } else if (c == "NSSecureTextField") {
            set(cr, Dark);
            // Up to six dots, 9 apart, stopping 4 short of the right edge: a width of 40 has room
            // for four, at 8, 17, 26 and 35. The number says nothing about the contents.
            for (int i = 0; i < 6 && 8 + i * 9 < w - 4; ++i) {
                cairo_arc(cr, 8 + i * 9, h / 2, 2.5, 0, 2 * M_PI);
                cairo_fill(cr);
            }
        } else if (c == "NSComboBox" || c == "NSDatePicker") {
            // The arrow block takes at most a third of the width, so a narrow field still shows
            // some of its own area: 15 of 45, but 20 of 100.
            double bw = std::min(w / 3, 20.0);
            roundedRect(cr, w - bw + 0.5, 0.5, bw - 1, h - 1, 2);
            set(cr, Accent);
            cairo_fill(cr);
            set(cr, Field);
            cairo_set_line_width(cr, 1.4);
            cairo_move_to(cr, w - bw * 0.7, h / 2 - 2);
            cairo_line_to(cr, w - bw * 0.5, h / 2 + 2);
            cairo_line_to(cr, w - bw * 0.3, h / 2 - 2);
            cairo_stroke(cr);
        }
        return;
    }
    if (c == "NSPopUpButton") {
        double bh = std::min(h, 24.0);
        bezel(cr, 0, (h - bh) / 2, w, bh, 5);
        double bw = std::min(w / 3, 18.0);
        roundedRect(cr, w - bw - 1, (h - bh) / 2 + 2, bw - 2, bh - 5, 4);
        set(cr, Accent);
        cairo_fill(cr);
        chevrons(cr, w - bw / 2 - 2, h / 2 - 0.5, 2.5);
        return;
    }
    if (c == "NSSlider" || c == "NSLevelIndicator") {
        // A control much taller than wide is drawn upright even when its vertical flag is not set.
        bool vertical = k.vertical || h > w * 1.5;
        double span = k.maximum - k.minimum;
        // An empty, reversed or infinite range puts the knob at the minimum, avoiding a division
        // by zero. Values outside the range stop at its ends; 25 in 0 to 100 gives 0.25.
        double t = span > 0 && std::isfinite(span) ? std::clamp((k.value - k.minimum) / span, 0.0, 1.0) : 0;
        if (vertical) {
            roundedRect(cr, w / 2 - 2, 4, 4, h - 8, 2);
            set(cr, Track);
            cairo_fill(cr);
            // y grows downwards, so the value is measured up from the bottom: with h = 108 and t =
            // 0.25 the knob is at 104 - 25 = 79.
            double y = h - 4 - t * (h - 8);
            cairo_arc(cr, w / 2, y, std::min(8.0, w / 2 - 1), 0, 2 * M_PI);
        } else {
            roundedRect(cr, 4, h / 2 - 2, w - 8, 4, 2);
            set(cr, Track);
            cairo_fill(cr);
            roundedRect(cr, 4, h / 2 - 2, t * (w - 8), 4, 2);
            set(cr, Accent);
            cairo_fill(cr);
            cairo_arc(cr, 4 + t * (w - 8), h / 2, std::min(8.0, h / 2 - 1), 0, 2 * M_PI);
        }
        set(cr, Face);
        // Both orientations leave only the knob's circle as the current path, and it is painted
        // here for either.
        cairo_fill_preserve(cr);
        set(cr, Edge);
        cairo_stroke(cr);
        return;
    }
    if (c == "NSProgressIndicator") {
        double span = k.maximum - k.minimum;
        // Without a usable range the bar is shown 40% full rather than empty. The spinning kind
        // ignores this value.
        double t = span > 0 && std::isfinite(span) ? std::clamp((k.value - k.minimum) / span, 0.0, 1.0) : 0.4;
        // The kind is told from the shape alone: sides that differ by less than 4 give the
        // spinner.
        if (std::fabs(w - h) < 4) {  // the spinning kind
            // Twelve spokes 30 degrees apart, their opacity rising from 0.2 to 0.86 so that they
            // seem to turn.
            for (int i = 0; i < 12; ++i) {
                double a = i * M_PI / 6;
                set(cr, Dark, 0.2 + 0.06 * i);
                cairo_set_line_width(cr, std::max(1.0, w / 12));
                cairo_move_to(cr, w / 2 + std::cos(a) * w * 0.22, h / 2 + std::sin(a) * h * 0.22);
                cairo_line_to(cr, w / 2 + std::cos(a) * w * 0.42, h / 2 + std::sin(a) * h * 0.42);
                cairo_stroke(cr);
            }
            return;
        }
        double bh = std::min(h, 6.0);
        roundedRect(cr, 0, (h - bh) / 2, w, bh, bh / 2);
        set(cr, Track);
        cairo_fill(cr);
        roundedRect(cr, 0, (h - bh) / 2, w * t, bh, bh / 2);
        set(cr, Accent);
        cairo_fill(cr);
        return;
    }
    if (c == "NSBox") {
        if (k.borderType == 0) return;
        // The title sits on the top edge (the graphic's text); the frame starts below it.
        roundedRect(cr, 0.5, 8.5, w - 1, h - 9, 5);
        set(cr, Header, 0.6);
        cairo_fill_preserve(cr);
        set(cr, Edge, 0.8);
        cairo_stroke(cr);
        return;
    }
    if (c == "NSTabView") {
        // The frame starts at 10.5, about the middle of the 22-unit tab strip. The strip is drawn
        // afterwards so that it covers the frame's top edge.
        roundedRect(cr, 0.5, 10.5, w - 1, h - 11, 5);
        set(cr, Header, 0.6);
        cairo_fill_preserve(cr);
        set(cr, Edge, 0.8);
        cairo_stroke(cr);
        double tw = std::min(w * 0.6, 160.0);
        bezel(cr, (w - tw) / 2, 0, tw, 22, 5);
        return;
    }
    if (c == "NSSegmentedControl") {
        double bh = std::min(h, 24.0);
        bezel(cr, 0, (h - bh) / 2, w, bh, 5);
        set(cr, Edge);
        // Two separators, thus three equal segments whatever the control really holds; at a width
        // of 90 they stand at 30.5 and 60.5.
        for (int i = 1; i < 3; ++i) {
            cairo_move_to(cr, std::round(w * i / 3) + 0.5, (h - bh) / 2 + 3);
            cairo_line_to(cr, std::round(w * i / 3) + 0.5, (h + bh) / 2 - 4);
        }
        cairo_stroke(cr);
        return;
    }
    if (c == "NSStepper") {
        bezel(cr, 0, 0, w, h, 4);
        set(cr, Edge);
        cairo_move_to(cr, 2, h / 2);
        cairo_line_to(cr, w - 2, h / 2);
        cairo_stroke(cr);
        chevrons(cr, w / 2, h / 2, std::min(3.0, w / 5));
        return;
    }
    if (c == "NSColorWell") {
        bezel(cr, 0, 0, w, h, 4);
        // Below 10 units of width or 11 of height the inner patch shrinks to nothing instead of
        // turning negative. Its colour is the fixed accent, not one taken from the look.
        cairo_rectangle(cr, 5, 5, std::max(0.0, w - 10), std::max(0.0, h - 11));
        set(cr, Accent);
        cairo_fill(cr);
        return;
    }
    if (c == "NSImageView") {
        cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
        set(cr, Edge);
        cairo_stroke(cr);
        // A mountain outline in fractions of the size stands for the picture, whatever image the
        // view has.
        cairo_move_to(cr, w * 0.2, h * 0.75);
        cairo_line_to(cr, w * 0.45, h * 0.4);
        cairo_line_to(cr, w * 0.6, h * 0.6);
        cairo_line_to(cr, w * 0.7, h * 0.5);
        cairo_line_to(cr, w * 0.85, h * 0.75);
        cairo_close_path(cr);
        set(cr, Track);
        cairo_fill(cr);
        return;
    }
    if (c == "NSTextView") {
        cairo_rectangle(cr, 0, 0, w, h);
        set(cr, Field);
        cairo_fill(cr);
        return;
    }
    if (c == "NSScrollView" || c == "NSTableView" || c == "NSOutlineView") {
        constexpr double bar = 15;
        // vw and hh are the strips given up to the scrollers, 0 where there is none, so the
        // arithmetic below needs no separate cases.
        double vw = k.hasVerticalScroller ? bar : 0, hh = k.hasHorizontalScroller ? bar : 0;
        cairo_rectangle(cr, 0, 0, w, h);
        set(cr, Field);
        cairo_fill(cr);
        double y0 = 0;
        // The row loops step by this height, so the lower bound matters: a height of 0 would keep
        // them from ending. It also limits how many rows are drawn.
        const double rh = std::clamp(k.rowHeight, 8.0, 200.0);
        if (!k.columns.empty()) {
            // The header row (as tall as its font needs), the column titles
            // in their alignment, the column separators.
            const double fontSize = std::clamp(k.headerFontSize, 6.0, 40.0);
            // An 11-point header font needs 17.6 and gets the minimum of 18; a 13-point one needs
            // 20.8 and gets 21.
            const double head = std::max(18.0, std::ceil(fontSize * 1.6));
            cairo_rectangle(cr, 0, 0, w, head);
            set(cr, Header);
            cairo_fill(cr);
            double x = 0;
            for (std::size_t i = 0; i < k.columns.size(); ++i) {
                const auto& [title, width] = k.columns[i];
                if (x >= w) break;
                // The alignment list may be shorter than the columns; those without an entry are
                // left-aligned.
                const int alignment = i < k.columnAlignments.size() ? k.columnAlignments[i] : 0;
                // Clipping only ever narrows, so each column saves and restores the state.
                // Otherwise the second title would be limited to the first column's area and
                // vanish.
                cairo_save(cr);
                cairo_rectangle(cr, x, 0, std::max(0.0, std::min(width, w - x)), head);
                cairo_clip(cr);
                // The baseline centres letters taken as 0.7 of the font size: with head 18 and
                // size 11 it lies at 12.85. The title keeps 4 units free on both sides; a column
                // of 8 or less passes width 0, which turns alignment off.
                textLine(cr, x + 4, head - (head - fontSize * 0.7) / 2, title, fontSize, std::max(0.0, width - 8), alignment);
                cairo_restore(cr);
                // Advancing by at least 1 makes even columns of zero or negative width move
                // towards the right edge, where the loop stops.
                x += std::max(width, 1.0);
                // Below the header the separator is a grid line only when the table draws them.
                set(cr, Edge, 0.7);
                cairo_move_to(cr, std::round(x) - 0.5, 2);
                cairo_line_to(cr, std::round(x) - 0.5, (k.gridStyleMask & 1) ? h - hh : head);
                cairo_stroke(cr);
            }
            set(cr, Edge);
            cairo_move_to(cr, 0, head - 0.5);
            cairo_line_to(cr, w, head - 0.5);
            cairo_stroke(cr);
            // Rows start below the header, or at the top when there are no columns.
            y0 = head;
        }
        if (k.alternatingRows) {
            int row = 0;
            for (double y = y0; y < h - hh; y += rh, ++row)
                if (row % 2) {
                    // Only odd rows are painted, since the field colour already lies under the
                    // others. The last one is cut at the horizontal scroller or the bottom edge.
                    cairo_rectangle(cr, 0, y, w - vw, std::min(rh, h - hh - y));
                    set(cr, Alternate);
                    cairo_fill(cr);
                }
        }
        // Row grid lines over the rows' backgrounds.
        if (k.gridStyleMask & 2) {
            set(cr, Edge, 0.5);
            for (double y = y0 + rh; y < h - hh; y += rh) {
                cairo_move_to(cr, 0, std::round(y) - 0.5);
                cairo_line_to(cr, w - vw, std::round(y) - 0.5);
            }
            cairo_stroke(cr);
        }
        // The vertical scroller begins under the header and ends above the horizontal one, which
        // in turn stops short of it, so they do not overlap in the corner.
        if (vw > 0) scroller(cr, w - vw, y0, vw, h - y0 - hh, true);
        if (hh > 0) scroller(cr, 0, h - hh, w - vw, hh, false);
        // The frame comes last, so that header, rows and scrollers do not cover it.
        if (k.borderType != 0) {
            cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
            set(cr, Edge);
            cairo_stroke(cr);
        }
        return;
    }
}

}  // namespace

// Matches the exact class name; a subclass under its own name is not found.
bool NibControlPictures::drawsClass(const std::string& className) {
    return std::find(std::begin(drawnClasses), std::end(drawnClasses), className) != std::end(drawnClasses);
}

draw::Image::Ptr NibControlPictures::pictureForControl(const NibControlLook& look, draw::Size size) {
    // The sizes are tested as !(x >= 1) because a NaN fails every comparison and is thus refused
    // too, which x < 1 would let through.
    if (!drawsClass(look.className) || !(size.width >= 1) || !(size.height >= 1) || !std::isfinite(size.width) ||
        !std::isfinite(size.height))
        return nullptr;
    double area = size.width * size.height;
    // The pixel count grows with the square of the scale, hence the root. Within the limit a
    // control is drawn at double size, 100 by 50 becoming 200 by 100; a large one gets a smaller
    // scale, below 1 if need be.
    double scale = std::min(2.0, std::sqrt(MaximumPicturePixels / area));
    int pw = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int ph = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    double pixels = static_cast<double>(pw) * ph;
    // The allowance is tested before the surface is created and charged only once that succeeds. A
    // refused picture uses none of it, so a smaller one may still fit later.
    if (pixels_ + pixels > MaximumImportPixels) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface rather than null, and destroying it is
        // permitted.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    pixels_ += pixels;
    cairo_t* cr = cairo_create(surface);
    // The pixel sizes were rounded up, so each axis takes its scale from the rounded size and the
    // drawing fills the surface to its edges.
    cairo_scale(cr, static_cast<double>(pw) / size.width, static_cast<double>(ph) / size.height);
    drawControl(cr, look, size.width, size.height);
    cairo_destroy(cr);
    // Pending drawing must be finished before the surface's pixels are read for the image.
    cairo_surface_flush(surface);
    // The resolution carries the scale, so the image keeps the control's size: 200 pixels for 100
    // units are 144 per inch.
    auto image = draw::Image::fromCairoSurface(surface, 72.0 * pw / size.width, 72.0 * ph / size.height);
    cairo_surface_destroy(surface);
    return image ? *image : nullptr;
}
