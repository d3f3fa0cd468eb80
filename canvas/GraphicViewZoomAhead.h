#pragma once

// Zoom In, Zoom Out and Actual Size drawn ahead while the canvas view rests:
// for each, a picture of the visible area as the zoom would show it (the
// background, the grid beneath the graphics and the graphics with their
// shadows and highlights beneath), drawn a few graphics an idle step at the
// scale and scroll position the zoom's own layout gives, so that the zoom's
// pass lays it instead of drawing the graphics.

#include <cairo.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "canvas/GraphicView.h"
#include "foundation/RunLoop.h"

class Graphic;
class ZDLayer;
class ZDModel;
class ZDSelection;

namespace zoomahead {

// One zoom's picture and where its walk of the graphics stands.
struct Picture {
    GraphicView::ZoomPlacement placement;
    double deviceScale = 1;
    // Drawn in the window pass's own device space: a picture of the
    // window's pixels (its size in device pixels), the pass's transform as
    // the zoom leaves it, and its clip, the visible area in the window
    // (cairo's device space before the device scale). Once drawn, only the
    // device pixels of the visible area are kept (x0, y0 in the window).
    int windowWidth = 0, windowHeight = 0;
    cairo_format_t format = CAIRO_FORMAT_ARGB32;
    cairo_matrix_t matrix{};
    double clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    int x0 = 0, y0 = 0;
    int width = 0, height = 0;  // the visible area's device pixels
    cairo_surface_t* surface = nullptr;
    // The drawing properties it is drawn with (at its scale).
    ZDDrawingViewProperties properties;
    // The walk: the layers in drawing order, the one it is at, whether its
    // shadows beneath the layer (0) or its graphics (1) are being drawn,
    // and the next graphic of the layer's list (front first: counting down).
    std::vector<const ZDLayer*> layers;
    bool begun = false, done = false;
    std::size_t layer = 0;
    int phase = 0;
    bool listed = false;
    std::size_t at = 0;
    std::vector<std::shared_ptr<Graphic>> list;
    std::vector<draw::Rect> listBounds;
    // Every graphic the walk listed (as the pass lists them, with its
    // selection then), for the kept canvas of the window; and how many it drew.
    std::vector<std::pair<std::shared_ptr<Graphic>, bool>> noted;
    std::size_t graphicsDrawn = 0;

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() {
        if (surface) cairo_surface_destroy(surface);
    }
    long long bytes() const { return 4LL * width * height; }
};

struct State {
    // In the order they are drawn: Zoom In, Actual Size, Zoom Out.
    std::vector<std::unique_ptr<Picture>> pictures;
    // What they are drawn for: the view's marks for display, the selection's
    // changes, the model, when they were begun.
    unsigned long marks = 0;
    unsigned long selectionChanges = 0;
    const ZDSelection* selection = nullptr;
    const ZDModel* model = nullptr;
    // The rest after the last pass, then the steps (one run at a time; a
    // new generation stops the old run).
    std::shared_ptr<fnd::Timer> rest;
    fnd::Timer::Callback restEnds;
    double lastPass = 0;          // when the last window pass ended (run-loop time)
    unsigned long restMarks = 0;  // the view's marks then
    unsigned long generation = 0;
    bool stepping = false;
    // The picture of the zoom under way and the marks its layout left.
    Picture* armed = nullptr;
    unsigned long armedMarks = 0;
    // The last window pass's context settings, for a picture drawn as it
    // draws: its target's size, format and device scale, its transform and
    // the view's visible area then.
    bool lookKnown = false;
    int passWidth = 0, passHeight = 0;
    cairo_format_t passFormat = CAIRO_FORMAT_ARGB32;
    double passScale = 1;
    cairo_matrix_t passMatrix{};
    draw::Rect passVisible;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    double tolerance = 0.1;
    cairo_font_options_t* fonts = nullptr;

    ~State() {
        if (fonts) cairo_font_options_destroy(fonts);
    }
    long long bytes() const {
        long long n = 0;
        for (const auto& p : pictures) n += p->bytes();
        return n;
    }
};

// The most the pictures of a view hold: three of a 2,560 x 1,600 canvas at
// one pixel a point, or of a 1,420 x 950 canvas at a device scale of 2
// (72 MB); a zoom whose picture would pass it is not drawn ahead.
inline constexpr long long kMostPixels = 18LL << 20;

}  // namespace zoomahead
