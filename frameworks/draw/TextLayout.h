#pragma once
// draw::TextLayout: lines of an AttributedString laid out in a width, with
// pango.
//
// Layout coordinates are points with the origin at the top-left of the text
// block and y growing DOWN, line by line (the first line's top is y = 0).
// The layout is made once, unhinted and at a fixed resolution, so its line
// breaks and positions are the same at every drawing scale: on screen at any
// zoom, in a bitmap at 4x, in PDF.
//
// Indexes are UTF-16 code units of the attributed string.

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "draw/AttributedString.h"
#include "draw/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _PangoGlyphInfo PangoGlyphInfo;

namespace draw {

class BezierPath;
class Context;
class LaidOutText;
struct DrawnFonts;

// One laid-out line.
struct LineFragment {
    Range range;         // characters of the line, its terminator included
    Rect rect;           // full line box: x from the text's leading edge, y down from the top
    Rect usedRect;       // the part the line's characters cover (logical extents)
    double baseline = 0; // y of the baseline, down from the top of the text block
    double ascent = 0;   // above the baseline
    double descent = 0;  // below the baseline (positive)
};

class TextLayout {
public:
    // Width for "do not wrap".
    static constexpr double UnboundedWidth = std::numeric_limits<double>::infinity();

    TextLayout();
    explicit TextLayout(AttributedString text, double width = UnboundedWidth);
    // Lays out a text the caller keeps too, without copying it.
    explicit TextLayout(std::shared_ptr<const AttributedString> text, double width = UnboundedWidth);
    // Lays out a text the caller owns, keeps alive and unchanged for the
    // layout's life, without copying it. A copy of the layout copies the text.
    static TextLayout borrowing(const AttributedString& text, double width = UnboundedWidth);
    // A layout of text (equal to laidOut's, which the caller keeps alive
    // and unchanged for the layout's life, as with borrowing) at laidOut's
    // width that draws with laidOut and answers its lines and sizes from
    // it; any other question, or drawing into a target laidOut does not
    // draw into, lays the text out as any layout does.
    static TextLayout borrowing(const AttributedString& text, std::shared_ptr<const LaidOutText> laidOut);
    TextLayout(const TextLayout& other);
    TextLayout& operator=(const TextLayout& other);
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;
    ~TextLayout();

    const AttributedString& attributedString() const;
    void setAttributedString(AttributedString text);
    // Keeps the lines laid out and from now on borrows text, which must equal
    // the text the layout holds (the caller keeps it alive and unchanged):
    // another copy of the same text takes the layout over without laying
    // it out again.
    void rebindEqualText(const AttributedString& text);
    // Asks memory ahead for what reading the layout's text reaches, one
    // step of the chain at a time once the step before has come in (0: the
    // layout's state, 1: its text, 2: the text's characters), for walks
    // over thousands of layouts that find them out of the caches.
    void prefetchText(int step) const;

    // The width lines wrap at (points). Zero, negative or UnboundedWidth: no
    // wrapping; each paragraph is one line and alignment is relative to the
    // widest line.
    double width() const;
    void setWidth(double width);
    bool wraps() const;

    // Lines.
    std::size_t lineCount() const;
    const std::vector<LineFragment>& lines() const;
    // The line holding the character (the last line for the end of the text).
    std::size_t lineIndexForCharacter(std::size_t index) const;

    // The rectangle the glyphs and lines occupy, in layout coordinates; x may
    // be > 0 for centred or right-aligned text. Empty text keeps the height of
    // one line of its font.
    Rect usedRect() const;
    // The size the text needs: usedRect's width and the total height.
    Size usedSize() const;
    // The size needed to lay out the text in the width (UnboundedWidth: one
    // line per paragraph).
    static Size sizeToFit(const AttributedString& text, double width = UnboundedWidth);

    // The character index nearest the point (layout coordinates): the caret
    // position a click there gives, from 0 to length(). When fraction is
    // given, it receives how far across the character the point lies (0..1).
    std::size_t characterIndexForPoint(Point point, double* fraction = nullptr) const;
    // The caret before the character at index (index = length(): after the
    // last one), as a zero-width rectangle the height of the line.
    Rect caretRect(std::size_t index) const;
    Point caretPosition(std::size_t index) const;  // top of caretRect
    // Rectangles covering the characters of the range, one or more per line.
    std::vector<Rect> selectionRects(Range range) const;
    // Union of selectionRects.
    Rect boundingRectForRange(Range range) const;
    // The width the characters of the range take, added over the lines they
    // lie on (a word broken across two lines counts both parts).
    double widthOfRange(Range range) const;
    // The caret positions after and before index, stepping over whole
    // composed characters (clamped to 0 and length()).
    std::size_t nextCaretIndex(std::size_t index) const;
    std::size_t previousCaretIndex(std::size_t index) const;
    // The caret position one step to the right (direction > 0) or left
    // (direction < 0) on screen: in right-to-left text that is the logical
    // previous or next position. Off a paragraph's end it goes on to the next
    // paragraph's start, off its start to the previous paragraph's end.
    std::size_t visualCaretIndex(std::size_t index, int direction) const;
    // Word boundaries, from pango's word breaking. The nearest word start
    // before index (0 when none) and the nearest word end after it (length()
    // when none); both cross paragraphs.
    std::size_t previousWordStart(std::size_t index) const;
    std::size_t nextWordEnd(std::size_t index) const;
    // The word holding the character at index; between words, the run of
    // spaces and punctuation there. At the end of a paragraph: the word (or
    // gap) before it. Never holds a paragraph terminator.
    Range wordRange(std::size_t index) const;

    // Draws the text with its top-left at origin in the context's current
    // user space. In an unflipped (y-up) space lines go toward smaller y, in a
    // flipped (y-down) one toward larger y; glyphs are upright either way.
    void draw(Context& context, Point origin) const;
    // The same on a bare cairo context; the drawing context uses this.
    void draw(cairo_t* cr, Point origin) const;
    // The outlines of the glyphs draw() shows with the text's top-left at
    // origin, as one path in layout coordinates (y down).
    BezierPath glyphOutlines(Point origin) const;

    // What the layout draws, for drawing on any thread (see LaidOutText):
    // made once, on the thread the layout belongs to, and kept while the
    // layout is not changed. Null where the layout is not laid out yet,
    // where a line is one of more than plain glyph runs (lines under or
    // through, backgrounds, shapes, unknown glyphs, centred baselines) or
    // the text has a shadow or outlined runs.
    std::shared_ptr<const LaidOutText> laidOutText() const;

    // How many times texts were laid out with pango so far, on any thread;
    // for tests and benchmarks.
    static std::size_t layoutsMade();

private:
    friend class LaidOutText;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a laid-out text draws, without pango: its lines and, per line, the
// glyph runs as cairo glyphs of the runs' own scaled fonts (referenced;
// cairo's scaled fonts may be used by several threads at once). Immutable
// once made, so any thread may draw it while the layout it was made of is
// changed or freed on its own. Drawn by a TextLayout made with borrowing
// (text, laidOut), which draws it exactly as the layout it was made of
// draws, pixel for pixel. Into a target that keeps text (PDF, PostScript) it draws as
// pango does there, each run's glyphs with its characters and clusters,
// so that the text stays text: the same file as the layout draws.
class LaidOutText {
public:
    ~LaidOutText();
    LaidOutText(const LaidOutText&) = delete;
    LaidOutText& operator=(const LaidOutText&) = delete;

    // The text and width it was laid out from.
    const AttributedString& text() const { return *text_; }
    double width() const { return width_; }
    const std::vector<LineFragment>& lines() const { return lines_; }
    Rect usedRect() const { return used_; }
    Size usedSize() const { return usedSize_; }

private:
    friend class TextLayout;
    LaidOutText();
    void draw(cairo_t* cr, Point origin, DrawnFonts& drawnFonts) const;
    struct Run;
    struct Line;
    std::shared_ptr<const AttributedString> text_;
    double width_ = 0;
    std::vector<LineFragment> lines_;
    Rect used_;
    Size usedSize_;
    std::vector<Line> drawn_;
    // Where each line's ink may reach, then all of them (layout coordinates).
    std::vector<Rect> reach_;
    std::vector<cairo_scaled_font_t*> fonts_;  // referenced
    std::vector<PangoGlyphInfo> glyphs_;  // of all the runs, pango's plain values
    // For a target that keeps text: the texts of the pango layouts the lines
    // are of (UTF-8, one after another), and the runs' clusters.
    std::string utf8_;
    std::vector<cairo_text_cluster_t> clusters_;
};

}  // namespace draw
