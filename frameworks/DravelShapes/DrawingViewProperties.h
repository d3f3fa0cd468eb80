#pragma once
// ZDDrawingViewProperties: what a drawing view tells the graphics it asks to
// draw: the zoom (device pixels per canvas point), whether it draws to the
// screen or for print/export, the selection to highlight, and flags.

#include <functional>
#include <optional>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"

class Graphic;
class LineGraphic;
class ZDSelection;

struct ZDDrawingViewProperties {
    // Device pixels per canvas point (zoom times backing scale).
    double pixelsPerPoint = 1.0;
    // The backing scale of the screen (2 on a double-density display).
    double backingScale = 1.0;
    bool isScreen = true;
    bool isPrinting = false;
    // Draw selection highlights and handles of selected graphics.
    bool drawSelection = false;
    // The selection being shown (non-owning; may be null). When null and
    // drawSelection is set, isSelected decides.
    const ZDSelection* selection = nullptr;
    std::function<bool(const Graphic&)> isSelected;
    // A graphic to highlight (drop target, hovered link); non-owning.
    const Graphic* highlightGraphic = nullptr;
    draw::Color highlightColor = draw::Color::calibratedRGB(0.2, 0.45, 0.95, 0.8);
    draw::Color selectionColor = draw::Color::calibratedRGB(0.1, 0.4, 0.95, 1.0);
    // The narrowest stroke drawn, in output points (canvas points times the
    // zoom): thinner strokes are widened to it, so that small pictures of a
    // canvas keep their hairlines. 0 draws every stroke as it is.
    double thinnestPossibleLine = 0;
    // Snap hairlines and rectangle edges to device pixels.
    bool defuzz = true;
    // What the drawing is for: vector output (PDF or EPS; PDF is also told
    // apart for graphics that draw it differently), EPS, an export.
    bool isRenderingVectorGraphics = false;
    bool isRenderingPDF = false;
    bool isEPS = false;
    bool isExporting = false;
    // Image fills drawn as small chit pictures, or from downscaled copies.
    bool useChitImages = false;
    bool useDownscaledImages = false;
    // Offscreen drawing: graphics may keep what they make for drawing (laid
    // out text, decoded images) in the drawer's cache for its next picture.
    bool toCache = false;
    // Small pictures of a canvas (thumbnails): a text whose lines are all
    // under a device pixel high is drawn as the ink its glyphs leave at that
    // size, a bar of its colour along each line, not glyph by glyph.
    bool textsUnderAPixelAsInk = false;
    // Backgrounds (of the canvas and of graphics that stand for it) are painted.
    bool drawBackground = true;
    // Show notes and link badges, draw shadows.
    bool drawShadows = true;
    bool showsMagnets = false;
    // Presentation (browse) mode: no editing decorations.
    bool presentationMode = false;
    // Size of a resize handle in screen pixels.
    double knobSize = 7.0;
    // The arms and dots of Bezier control points; the selection colour
    // while none is given.
    std::optional<draw::Color> controlHandlesColor;

    // The lines at the top of the layer being drawn, front to back, for
    // graphics that belong to no layer (the copies a render snapshot draws):
    // the lines a line hops over (non-owning; null: none).
    const std::vector<const LineGraphic*>* layerLines = nullptr;

    // Where the pass draws, in canvas points (non-owning; null: everywhere).
    // Knobs lying wholly outside are not drawn: they would change no pixel.
    const std::vector<draw::Rect>* drawnRects = nullptr;

    // A stroke's width in canvas points as drawn: at least the thinnest line.
    double strokeWidth(double width) const {
        if (!(width > 0) || !(thinnestPossibleLine > 0) || !(pixelsPerPoint > 0)) return width;
        const double thinnest = thinnestPossibleLine * backingScale / pixelsPerPoint;
        return width < thinnest ? thinnest : width;
    }
    bool graphicIsSelected(const Graphic& g) const { return isSelected ? isSelected(g) : false; }
    // Whether anything drawn inside r may show.
    bool mayShow(const draw::Rect& r) const {
        if (!drawnRects) return true;
        for (const draw::Rect& d : *drawnRects)
            if (draw::intersectsRect(d, r)) return true;
        return false;
    }
};
