#pragma once
// Internal to the drawing layer: a laid-out line's glyph runs handed to
// cairo straight.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <cairo.h>

typedef struct _cairo cairo_t;
typedef struct _PangoItem PangoItem;
typedef struct _PangoLayoutLine PangoLayoutLine;
typedef struct _PangoFont PangoFont;
typedef struct _PangoGlyphString PangoGlyphString;
typedef struct _PangoGlyphInfo PangoGlyphInfo;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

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

// The parts of a line, for a line whose lines (under, over, through) go over
// something drawn between: its glyphs and backgrounds, then its lines.
enum class LineParts { body, lines };

// The colours (RGBA) of the lines of one run (one of the line's items) in
// place of those pango takes from its attributes: an outline-only run's
// glyphs are drawn clear, its lines in the text's colour.
struct RunLineColours {
    const PangoItem* item;
    std::array<double, 4> underline, strikethrough;
};

// Draws that part of line as showLayoutLine does, the lines drawn straight
// into any target (they are rectangles), in colours the runs' own unless
// given. The body of a line cairo cannot take straight has its glyphs drawn
// through pango, and its backgrounds here; a line with runs only pango
// lays out (shapes, centred baselines) goes through pango whole, lines and
// all: true then, and its lines are not to be drawn again.
bool showLayoutLineParts(cairo_t* cr, PangoLayoutLine* line, LineParts parts,
                         const std::vector<RunLineColours>& colours = {});

// Draws glyphs from the current point in the source set, as
// pango_cairo_show_glyph_string does, from the point put on the same grid.
void showGlyphString(cairo_t* cr, PangoFont* font, PangoGlyphString* glyphs);

// A run of a line that showLayoutLine draws as plain cairo glyph runs, as
// it draws it, held apart from pango: the run's scaled font, where its
// glyphs start (pango units from the line's origin, its start offset in),
// its rise (pango's y offset of the run), its glyphs (pango units) and the
// foreground colour and alpha its attributes set (none: the source). For a
// target that keeps text, the characters it shows (bytes of the text given
// with the runs) and its clusters (in the clusters given with them), in
// cairo's form, backward for a right-to-left run.
struct PlainRun {
    cairo_scaled_font_t* font = nullptr;
    int x = 0;
    int yOffset = 0;
    std::size_t firstGlyph = 0, glyphCount = 0;  // in the glyphs given with the runs
    std::uint32_t textOffset = 0, textLength = 0;
    std::uint32_t firstCluster = 0, clusterCount = 0;
    bool hasColor = false;
    bool backward = false;
    unsigned short red = 0, green = 0, blue = 0, alpha = 0;
};
// The runs of line and their glyphs and clusters (appended), when
// showLayoutLine draws the line as plain cairo glyph runs into a target
// that keeps no text; false, nothing appended, for any other line. The
// runs' characters are at textBase on in the text given with them, which
// holds the line's layout's text from there.
bool plainRunsOf(PangoLayoutLine* line, std::vector<PlainRun>& runs, std::vector<PangoGlyphInfo>& glyphs,
                 std::vector<cairo_text_cluster_t>& clusters, std::size_t textBase);
// Whether runs of plainRunsOf draw into cr's target as showLayoutLine
// draws their lines (not turned off): as glyph runs, or with their
// characters and clusters into a target that keeps text.
bool showsPlainRunsInto(cairo_t* cr);
// Draws runs (of plainRunsOf) from the current point as showLayoutLine
// draws the line they were taken from, pixel for pixel, and leaves the
// current point as it does; into a target that keeps text, as pango's
// renderer draws it there: the same operations in the same order, the
// characters and clusters with the glyphs.
void showPlainRuns(cairo_t* cr, const PlainRun* runs, std::size_t count, const PangoGlyphInfo* glyphs,
                   const char* text, const cairo_text_cluster_t* clusters);

// Every line and glyph string through pango's renderer (off) or drawn
// from the point on the grid (on, the default): for comparisons.
void setShowsPlainLinesStraight(bool on);
// Lines drawn from the point on the grid so far, on any thread.
std::size_t plainLinesShownStraight();

}  // namespace draw::detail
