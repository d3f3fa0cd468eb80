#pragma once
// Internal to the drawing layer: a laid-out line's glyph runs handed to
// cairo straight.

#include <cstddef>

typedef struct _cairo cairo_t;
typedef struct _PangoLayoutLine PangoLayoutLine;

namespace draw::detail {

// Draws line from the current point as pango_cairo_show_layout_line does,
// pixel for pixel, and leaves the current point as it does: a line of
// plain runs (a font cairo draws, glyphs it knows, a foreground colour and
// alpha at most) as cairo glyph runs of the runs' own scaled fonts; a line
// with anything else pango's renderer draws (underlines, overlines,
// strike-throughs, backgrounds, shapes, boxes of unknown glyphs, centred
// baselines) or into a target that keeps text (PDF) through pango.
void showLayoutLine(cairo_t* cr, PangoLayoutLine* line);

// Every line through pango's renderer (off) or plain lines drawn straight
// (on, the default): for comparisons.
void setShowsPlainLinesStraight(bool on);
// Lines drawn straight so far, on any thread.
std::size_t plainLinesShownStraight();

}  // namespace draw::detail
