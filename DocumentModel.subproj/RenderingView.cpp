/*
 * Paints a canvas's graphics into any drawing context handed to it, for output away from the
 * screen. drawRect takes one snapshot of the drawing properties and the graphics list, lays down
 * the background, sets the clip, then walks the list from its end to its start, one run of
 * same-layer graphics at a time. The layer test decides whether a run is drawn, and the grid goes
 * before or after all runs. The output flags must be set before drawRect, which reads them as it
 * starts.
 */
#include "DocumentModel.subproj/RenderingView.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/GridDrawing.h"
#include "DravelShapes/ZDLayer.h"
#include "draw/Context.h"

RenderingView::RenderingView(const draw::Rect& frame, std::vector<std::shared_ptr<Graphic>> graphics)
    : kit::View(frame), graphics_(std::move(graphics)) {
    setBackingScale(1.0);
    setRulerOrigin({0, 0});
}

draw::Point RenderingView::rulerOrigin() const {
    std::lock_guard<std::mutex> hold(rulerOriginLock_);
    return rulerOrigin_;
}

void RenderingView::setRulerOrigin(draw::Point origin) {
    std::lock_guard<std::mutex> hold(rulerOriginLock_);
    rulerOrigin_ = origin;
}

double RenderingView::pixelsPerPoint() const {
    // An export scale of 0 means none was set, so the view's own conversion is used even while
    // exporting.
    if (isExporting_ && exportScale_ != 0) return exportScale_;
    return convertSizeToView({1, 1}, nullptr).width;
}

ZDDrawingViewProperties RenderingView::drawingProperties() const {
    ZDDrawingViewProperties p;
    p.backingScale = backingScale_;
    // The backing scale multiplies in here: an export scale of 2 on a backing scale of 2 tells the
    // graphics 4.
    p.pixelsPerPoint = pixelsPerPoint() * backingScale_;
    p.isPrinting = isPrinting_;
    p.isScreen = !isPrinting_ && !isExporting_ && !isRenderingVectorGraphics_;
    p.thinnestPossibleLine = thinnest_;
    p.isRenderingVectorGraphics = isRenderingVectorGraphics_;
    p.isRenderingPDF = isRenderingVectorGraphics_;
    p.isEPS = isEPS_;
    p.isExporting = isExporting_;
    p.useChitImages = useChitImages_;
    p.useDownscaledImages = useDownscaledImages_;
    // Offscreen: what the graphics make for drawing is kept for the next picture.
    if (!window()) p.toCache = true;
    if (!drawBackground_) p.drawBackground = false;
    // Vector output and paper have no device pixels to snap to.
    p.defuzz = p.isScreen;
    p.drawSelection = false;
    return p;
}

bool RenderingView::drawsGraphicsOfLayer(const ZDLayer* layer) const {
    if (!layer) return true;
    // On this branch ignoreVisibility_ has no effect: a hidden layer stays out of print and export
    // even with it set.
    if (isPrinting_ || isExporting_)
        return layer->isVisible() && (layer->isPrintable() || ignorePrintable_) && !layer->isArtboardLayer();
    return layer->isVisible() || ignoreVisibility_;
}

void RenderingView::drawGrid(const draw::Rect& rect, draw::Context& context) const {
    if (!grid_ || !grid_->showsGrid) return;
    const double ppp = pixelsPerPoint();
    // Written as a negation so that NaN is turned away along with zero and negative scales.
    if (!(ppp > 0)) return;
    // No minimum distance between lines here: print and vector output show them all.
    ZDGridSettings settings;
    settings.gridSpacing = grid_->gridSpacing;
    settings.majorEvery = grid_->majorGridSpacing;
    settings.drawMajorGrid = grid_->drawMajorGrid && grid_->majorGridSpacing > 0;
    settings.gridColor = grid_->gridColor;
    settings.majorGridColor = grid_->majorGridColor;
    settings.origin = rulerOrigin();
    settings.pixelsPerPoint = ppp;
    // One unit at most, thinner when zoomed out: 0.5 at 0.5 pixels per point, still 1 at 3.
    settings.lineWidth = std::min(1.0, ppp);
    DrawGridWithSettingsInRect(context, settings, rect);
}

void RenderingView::drawShadows(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect,
                                std::size_t location, std::size_t length, draw::Context& context,
                                const ZDDrawingViewProperties& properties) const {
    if (!properties.drawShadows) return;
    const std::size_t end = std::min(graphics.size(), location + length);
    // The index drops after the test, so the unsigned count can't wrap inside the body: location 2
    // and end 5 visit 4, 3, 2, and an empty range visits nothing.
    for (std::size_t i = end; i-- > location;)
        if (graphics[i] && draw::intersectsRect(graphics[i]->drawingBounds(), rect))
            graphics[i]->drawShadowAtLevel(context, properties, 2);
}

void RenderingView::drawGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect,
                                 std::size_t location, std::size_t length, draw::Context& context,
                                 const ZDDrawingViewProperties& properties) const {
    const std::size_t end = std::min(graphics.size(), location + length);
    // Each graphic's level 1 shadow is painted just before it, so it falls on the graphics behind
    // it in the run.
    for (std::size_t i = end; i-- > location;)
        if (graphics[i] && draw::intersectsRect(graphics[i]->drawingBounds(), rect))
            drawGraphicWithAdornments(*graphics[i], context, properties);
}

void RenderingView::drawGraphicWithAdornments(const Graphic& graphic, draw::Context& context,
                                              const ZDDrawingViewProperties& properties) const {
    if (properties.drawShadows) graphic.drawShadowAtLevel(context, properties, 1);
    // Keeps state the graphic sets, such as a clip or transform, from reaching the next one.
    context.saveGState();
    graphic.drawWithViewSettingsAndNoShadow(context, properties);
    context.restoreGState();
}

void RenderingView::drawRect(const draw::Rect& rect, draw::Context& context) {
    const ZDDrawingViewProperties properties = drawingProperties();
    // The copied shared pointers keep the graphics alive until the drawing ends.
    const std::vector<std::shared_ptr<Graphic>> list = graphics();
    context.saveGState();
    if (drawBackground_) {
        if (fillVoidSpaceWithWhite()) context.fillRect(rect, draw::Color::calibratedRGB(1, 1, 1, 1));
        // A background graphic wins over the colour; both are painted before the clip below is
        // set, so it doesn't cut them.
        if (auto background = backgroundGraphic()) drawGraphicWithAdornments(*background, context, properties);
        else if (auto color = backgroundColor()) context.fillRect(rect, *color);
    }
    if (auto clipping = clippingGraphic()) context.clip(clipping->solidPath());
    // printsGrid counts only while printing; drawGrid still checks showsGrid itself.
    const bool gridDrawn = grid_ && (!isPrinting_ || grid_->printsGrid);
    if (gridDrawn && !grid_->gridAbove) drawGrid(rect, context);
    // Back to front, in runs of graphics on one layer.
    std::size_t end = list.size();
    while (end > 0) {
        // A null entry counts as being on no layer, and the drawing loops skip it.
        const ZDLayer* layer = list[end - 1] ? list[end - 1]->layer() : nullptr;
        // Extends the run towards the front. With layers A, A, B in the list, the first run is
        // index 2 and the next is 0 to 1. A layer that comes back after another one forms a new
        // run.
        std::size_t start = end - 1;
        while (start > 0 && (list[start - 1] ? list[start - 1]->layer() : nullptr) == layer) --start;
        if (drawsGraphicsOfLayer(layer)) {
            // The whole run's level 2 shadows go down first, so they never darken a graphic of the
            // same run.
            drawShadows(list, rect, start, end - start, context, properties);
            drawGraphics(list, rect, start, end - start, context, properties);
        }
        end = start;
    }
    if (gridDrawn && grid_->gridAbove) drawGrid(rect, context);
    // Also ends the clip, which would otherwise limit what the caller draws next.
    context.restoreGState();
}
