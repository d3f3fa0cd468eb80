#pragma once
// ZDRenderSnapshot: what a canvas (or a list of graphics) looks like at one
// moment, drawable on any thread.
//
// Drawing a live graphic fills caches inside it (paths, text layouts), and
// the main thread keeps changing it, so no other thread may draw it.
// Exports, stencil loading and canvas icons draw a snapshot instead: taken on
// the main thread, it holds the graphics' property lists and the canvas
// settings that the drawing depends on, and shares nothing mutable with the
// live document. The first drawing builds the snapshot's own graphics from
// those lists; they and their text layouts belong to the snapshot alone
// (with its own pango font map), so the document may change or go away
// while a worker draws. Drawings of one snapshot run one at a time. A
// snapshot taken from the same lists as one that has finished takes over
// that one's built graphics (warm paths and layouts) instead of building
// its own; a set of built graphics belongs to one snapshot at a time.
// One thing is shared with the live document: what its texts laid out
// draw. Taking a graphic's list that is new to it (not taken over from an
// earlier snapshot; every list, for an export), a snapshot takes what each
// of the graphic's texts with a current layout draws
// (draw::TextLayout::laidOutText: lines and cairo glyph runs of cairo
// scaled fonts, no pango object), and the text built of that list draws
// with it where it is the same text (characters and attributes) at the
// same width and room, laying nothing out for that, into any target (into
// one that keeps text, PDF or PostScript, with the runs' characters and
// clusters, so that it stays text); anything else asked of it lays it out
// with the snapshot's own font map. That is safe on any thread: what is shared
// is immutable once made on the main thread, holds its own text and
// references to its fonts (cairo's scaled fonts are reference-counted and
// lock their own caches), and outlives the live layout it was made of, so
// an edit of the live text changes none of it; the fonts each drawing
// keeps for its device belong to the snapshot's own layout.
// The live graphics' style elements are shared too. Taking a graphic's
// list that is new to it (not for an export of graphics, whose graphics are
// let go once drawn), a snapshot of graphics or of a canvas takes the fill,
// stroke, shadow, font and text position the graphic and its members hold
// (Graphic::heldStyles), and each graphic built of that list holds them in
// place of those it read where the two hold the same values, every one
// (Graphic::adoptEqualStyles): the snapshot's graphics then hold no copies
// of the styles the document names. They draw what they drew with their
// own, value for value. That is safe on any thread: an element never
// changes once made (an edit gives the live graphic a new one, and the
// snapshot keeps the one it took, which its lists were written from); the
// only thing an element makes later, its kept property list, it makes under
// its own mutex; its references (std::shared_ptr's counts are atomic) are
// to immutable values that may be used on any thread: a pattern colour's
// draw::Image, an arrowhead's LineEnd of the shared library, and property
// lists, whose storage is counted atomically; a font is names and numbers,
// no pango or Qt object, and nothing of the main thread is held. The image
// fill, which refers to an image reference of the live document, is not
// shared (the snapshot draws copies of the references).
// The pictures callers make of a snapshot can be kept with what it draws
// (picture): a later snapshot that draws the same (an edit undone, a
// canvas back as it was) answers the earlier picture without drawing.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/ZDModelDrawing.h"
#include "draw/Geometry.h"
#include "draw/Image.h"

class Graphic;
class ZDModel;
struct ZDDrawingViewProperties;

namespace draw {
class Context;
}

class ZDRenderSnapshot {
public:
    // Main thread. What drawModel(model, ..., options) draws: the background
    // colour and graphic, the grid, the layers the options let through (in
    // their state now) and the page breaks. The dirty rectangle of the
    // options is not kept: give one to draw.
    static std::shared_ptr<const ZDRenderSnapshot> snapshotOfModel(const ZDModel& model,
                                                                   const ZDModelDrawingOptions& options = {});
    // Main thread. What the canvas's icon shows when the canvas is drawn at
    // iconScale (icon points a canvas point) on a screen of imageScale
    // device pixels a point: the background, grid and page breaks, and of
    // the visible layers' graphics those that meet the canvas, however
    // small; no graphic at all when the canvas would be under 5 points
    // either way. Only what is taken is copied. On a canvas of many
    // graphics under a device pixel at that scale those are taken as the
    // ink they leave there (their bounds, colours and an estimate of their
    // texts' ink) and drawn as such, neither copied nor built.
    static std::shared_ptr<const ZDRenderSnapshot> snapshotOfModelForIcon(const ZDModel& model, double iconScale,
                                                                          int imageScale);
    // Main thread. The graphics alone, drawn in the order given (the first
    // is drawn first, so it ends up at the back).
    static std::shared_ptr<const ZDRenderSnapshot> snapshotOfGraphics(
        const std::vector<std::shared_ptr<Graphic>>& graphicsInDrawingOrder);
    // Main thread. As snapshotOfGraphics, for an icon of deviceScale device
    // pixels a canvas point (a layer's): where many of the graphics are
    // under a device pixel, those are taken as their ink, as
    // snapshotOfModelForIcon takes them.
    static std::shared_ptr<const ZDRenderSnapshot> snapshotOfGraphicsForIcon(
        const std::vector<std::shared_ptr<Graphic>>& graphicsInDrawingOrder, double deviceScale);
    // Main thread. As snapshotOfGraphics, for an export, which draws the
    // snapshot once or a few times (bands, a preview of a page): its memory
    // follows the picture, not the graphics. Each list is kept packed, and
    // each graphic is built as it is drawn and let go once drawn, its text
    // layouts and outlines with it (graphics that connect, label or jump to
    // others are built together, once); nothing is kept for a later
    // snapshot to take over, and it takes over no earlier one's graphics.
    // The pixels are those snapshotOfGraphics draws.
    static std::shared_ptr<const ZDRenderSnapshot> snapshotOfGraphicsForExport(
        const std::vector<std::shared_ptr<Graphic>>& graphicsInDrawingOrder);

    ~ZDRenderSnapshot();
    ZDRenderSnapshot(const ZDRenderSnapshot&) = delete;
    ZDRenderSnapshot& operator=(const ZDRenderSnapshot&) = delete;

    // Whether the snapshot is of a canvas (else of graphics).
    bool isOfModel() const;
    // The number of graphics it draws (top-level; groups count once).
    std::size_t graphicCount() const;
    // The union of the graphics' drawing bounds (canvas points), as they
    // were when the snapshot was taken.
    draw::Rect drawingBounds() const;
    // A canvas snapshot: the canvas rectangle and the area drawModel fills
    // when no dirty rectangle is given.
    draw::Rect canvasRect() const;
    draw::Rect drawingArea() const;

    // Any thread. Draws the snapshot into the context (set up for canvas
    // coordinates, y down) and answers the number of graphics drawn. Only
    // graphics meeting dirtyRect are drawn (and a canvas's background and
    // grid within it). Selection and highlights of the properties refer to
    // live graphics and are not drawn.
    std::size_t draw(draw::Context& context, const ZDDrawingViewProperties& properties,
                     const std::optional<draw::Rect>& dirtyRect = std::nullopt) const;

    // Any thread. The picture make draws of this snapshot (make draws it
    // with draw and answers the image, or null for none), or the one make
    // drew of an earlier snapshot of the same canvas or layer that draws
    // what this one draws (the same canvas settings, property lists,
    // resolved texts, background and images) under the same key: the
    // caller's every setting of the drawing (size, scale, placement, view
    // properties), spelled out. The last few pictures of each canvas are
    // kept, its layers' among them; none of a snapshot of graphics that
    // belong to no canvas.
    draw::Image::Ptr picture(const std::string& key, const std::function<draw::Image::Ptr()>& make) const;

    // What a kept picture of an earlier snapshot of the same canvas, under
    // the same key, leaves to draw for this one. earlier is shared: copy
    // its pixels, never change them.
    struct PictureStart {
        draw::Image::Ptr earlier;
        // The earlier snapshot drew this one's first drawnGraphics graphics
        // and first drawnInks graphics drawn as their ink, and nothing after
        // them: drawing the rest over a copy of it (drawGraphicsFrom) gives
        // this one's picture.
        std::size_t drawnGraphics = 0;
        std::size_t drawnInks = 0;
        // Else: outside this area (canvas points) the earlier picture is
        // this one's; within it the graphics that changed, came or went
        // lie, old and new (the caller adds its antialiasing margin).
        std::optional<draw::Rect> changed;
    };
    // Any thread. As above, and where no kept picture draws the same, one
    // that differs by a few graphics or by graphics added on top is handed
    // to make as its start (null: draw everything).
    draw::Image::Ptr picture(const std::string& key,
                             const std::function<draw::Image::Ptr(const PictureStart*)>& make) const;
    // Any thread. The graphics from index from on and those drawn as their
    // ink from index fromInk on, as draw draws them over those before them;
    // false, with nothing drawn, when that is not the rest of draw's picture
    // (shadows beneath a layer's earlier graphics, a grid or page breaks
    // above the graphics, graphics not built, an ink from fromInk on drawn
    // beneath graphic from).
    bool drawGraphicsFrom(draw::Context& context, const ZDDrawingViewProperties& properties, std::size_t from,
                          std::size_t fromInk) const;

    // Any thread. Calls visit with each graphic the snapshot has built, in
    // drawing order, copies drawn as their originals left out (none before
    // its first drawing, nor of an export's snapshot, which keeps none): for
    // tests, which look at what the built graphics hold.
    void visitBuiltGraphics(const std::function<void(const Graphic&)>& visit) const;

private:
    // One of the two makes (startingMake where a start may be handed).
    draw::Image::Ptr picture(const std::string& key,
                             const std::function<draw::Image::Ptr(const PictureStart*)>& startingMake,
                             const std::function<draw::Image::Ptr()>& make) const;
    static std::shared_ptr<const ZDRenderSnapshot> snapshotOfModelAtScale(const ZDModel& model,
                                                                          const ZDModelDrawingOptions& options,
                                                                          double iconScale, int imageScale = 1);
    struct Impl;
    explicit ZDRenderSnapshot(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
