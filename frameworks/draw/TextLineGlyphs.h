#pragma once
// Internal to the drawing layer: a laid-out line's glyph runs handed to
// cairo straight.

#include <cstddef>

typedef struct _cairo cairo_t;
typedef struct _PangoLayoutLine PangoLayoutLine;
typedef struct _PangoFont PangoFont;
typedef struct _PangoGlyphString PangoGlyphString;

namespace draw::detail {

// Draws line from the current point as pango_cairo_show_layout_line does,
// pixel for pixel, and leaves the current point as it does, but from the
// current point put on a fine grid: cairo reads it back an ulp or so apart
// for each device offset at scales that do not divide exactly (1.5), which
// moves a glyph on a half pixel by a whole one. A line of plain runs (a
// font cairo draws, glyphs it knows, a foreground colour and alpha at most)
// as cairo glyph runs of the runs' own scaled fonts; a line with lines
// (under, over, through) or backgrounds through pango's renderer's layout
// of them, drawn likewise; a line with shapes, boxes of unknown glyphs or
// centred baselines, or into a target that keeps text (PDF), through pango.
void showLayoutLine(cairo_t* cr, PangoLayoutLine* line);

// Draws glyphs from the current point in the source set, as
// pango_cairo_show_glyph_string does, from the point put on the same grid.
void showGlyphString(cairo_t* cr, PangoFont* font, PangoGlyphString* glyphs);

// Every line and glyph string through pango's renderer (off) or drawn
// from the point on the grid (on, the default): for comparisons.
void setShowsPlainLinesStraight(bool on);
// Lines drawn from the point on the grid so far, on any thread.
std::size_t plainLinesShownStraight();

}  // namespace draw::detail
