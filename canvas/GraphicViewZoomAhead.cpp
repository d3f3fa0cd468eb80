// Zoom In, Zoom Out and Actual Size drawn ahead while the view rests (see
// GraphicViewZoomAhead.h): the rest after a pass, the idle steps that walk
// the graphics into each zoom's picture, and the zoom's pass laying it.

#include "canvas/GraphicViewZoomAhead.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "canvas/WindowPass.h"
#include "draw/Context.h"
#include "kit/Application.h"
#include "kit/ViewMarks.h"
#include "kit/Window.h"

namespace {
bool drawsAhead = true;
double restSeconds = 1.0;
std::size_t drawnSoFar = 0;
std::size_t laidSoFar = 0;
// A step's share of the main thread: each graphic is drawn whole, so a
// step ends after the graphic that passes it (or once input waits).
constexpr double kStepSeconds = 0.002;

// The drawing properties a picture stands for in a pass that has them.
bool sameLook(const ZDDrawingViewProperties& a, const ZDDrawingViewProperties& b) {
    return a.pixelsPerPoint == b.pixelsPerPoint && a.backingScale == b.backingScale && a.isScreen == b.isScreen &&
           a.isPrinting == b.isPrinting && a.drawSelection == b.drawSelection && a.selection == b.selection &&
           a.highlightGraphic == b.highlightGraphic && a.highlightColor == b.highlightColor &&
           a.selectionColor == b.selectionColor && a.thinnestPossibleLine == b.thinnestPossibleLine &&
           a.defuzz == b.defuzz && a.drawBackground == b.drawBackground && a.drawShadows == b.drawShadows &&
           a.showsMagnets == b.showsMagnets && a.presentationMode == b.presentationMode;
}

std::function<void()>& afterGraphicAhead() {
    static std::function<void()> observer;
    return observer;
}

// Whether a coordinate of the window's device space (before the device
// scale) lies on a whole device pixel: a picture is laid only with the
// visible area's corner on one.
bool onWholeDevicePixel(double x, double deviceScale) {
    return std::fabs(x * deviceScale - std::nearbyint(x * deviceScale)) < 1e-6;
}
}  // namespace

void GraphicView::ZoomAheadDeleter::operator()(zoomahead::State* state) const { delete state; }

void GraphicView::setDrawsZoomsAhead(bool on) { drawsAhead = on; }
bool GraphicView::drawsZoomsAhead() { return drawsAhead; }
void GraphicView::setZoomsAheadRest(double seconds) { restSeconds = std::max(seconds, 0.0); }
double GraphicView::zoomsAheadRest() { return restSeconds; }
std::size_t GraphicView::zoomsDrawnAhead() { return drawnSoFar; }
std::size_t GraphicView::zoomsLaidAhead() { return laidSoFar; }
void GraphicView::setAfterGraphicDrawnAhead(std::function<void()> observer) { afterGraphicAhead() = std::move(observer); }

zoomahead::State& GraphicView::zoomAhead() {
    if (!zoomAhead_) zoomAhead_.reset(new zoomahead::State);
    return *zoomAhead_;
}

bool GraphicView::zoomsAheadDrawn() const {
    if (!zoomAhead_ || zoomAhead_->pictures.empty()) return false;
    for (const auto& p : zoomAhead_->pictures)
        if (!p->done) return false;
    return true;
}

long long GraphicView::zoomsAheadBytes() const { return zoomAhead_ ? zoomAhead_->bytes() : 0; }

void GraphicView::dropZoomsAhead() {
    if (!zoomAhead_) return;
    zoomahead::State& s = *zoomAhead_;
    s.pictures.clear();
    s.armed = nullptr;
    ++s.generation;
    s.stepping = false;
}

namespace {
// Only what the canvas itself decides is drawn ahead: nothing being made,
// edited, cropped or animated, no magnets, no open group, no drag.
bool quietForAhead(const GraphicView& view, bool editing, bool cropping, bool creating, bool animating, bool openGroup,
                   bool lineTarget, bool moving) {
    return view.window() && view.graphModel() && !editing && !cropping && !creating && !animating && !openGroup &&
           !lineTarget && !moving && !view.presentationMode();
}
}  // namespace

void GraphicView::zoomAheadPassEnded() {
    dropZoomsAhead();
    if (!drawsAhead || !window()) return;
    zoomahead::State& s = zoomAhead();
    // Drawn once the view has rested: a held key, a drag or typing passes
    // again before then and costs nothing more. One timer for the rest,
    // put off to the rest after the last pass when it fires (not made
    // again at every pass).
    s.lastPass = fnd::RunLoop::main().now();
    s.restMarks = kit::timesMarkedForDisplay(*this);
    if (!s.restEnds) s.restEnds = [this, alive = std::weak_ptr<bool>(alive_)](fnd::Timer&) {
        if (!alive.lock() || !zoomAhead_) return;
        zoomahead::State& state = *zoomAhead_;
        state.rest.reset();
        if (const double left = state.lastPass + restSeconds - fnd::RunLoop::main().now(); left > 1e-6) {
            state.rest = fnd::RunLoop::main().scheduleTimer(left, false, state.restEnds, fnd::DefaultRunLoopMode);
            return;
        }
        if (!drawsAhead || state.stepping || !state.pictures.empty()) return;
        // Marked since (a change where the view does not show it): rested from then on.
        if (kit::timesMarkedForDisplay(*this) != state.restMarks) return zoomAheadPassEnded();
        // A display put off (a script command running) marks the view later.
        if (displayPendingLater()) return zoomAheadPassEnded();
        if (!quietForAhead(*this, editor_ != nullptr, directEditing_->cropEditingGraphic() != nullptr,
                           directEditing_->creatingGraphic_ != nullptr, !animatingGraphics_.empty(), !openGroups_.empty(),
                           directEditing_->lineTarget() != nullptr, moveCache_ != nullptr || movePass_ != MovePass::All) ||
            drawingProperties().showsMagnets || !lookKnownForAhead())
            return;
        // The zooms the keys would make, from the zoom shown.
        std::vector<double> levels;
        if (auto in = steppedZoomLevel(true)) levels.push_back(*in);
        levels.push_back(1.0);
        if (auto out = steppedZoomLevel(false)) levels.push_back(*out);
        const double scale = window()->backingScaleFactor() > 0 ? window()->backingScaleFactor() : 1.0;
        // Where the visible area lies in the window (its corner through the
        // last pass's transform), on the window pass's own target.
        const cairo_matrix_t& was = state.passMatrix;
        if (state.passScale != scale || was.xx != zoom_ || was.yy != zoom_ || was.xy != 0 || was.yx != 0 ||
            state.passVisible != visibleRect() || state.passWidth <= 0 || state.passHeight <= 0 ||
            static_cast<long long>(state.passWidth) * state.passHeight > zoomahead::kMostPixels)
            return;
        double originX = state.passVisible.minX(), originY = state.passVisible.minY();
        cairo_matrix_transform_point(&was, &originX, &originY);
        // A corner off the device pixels (a sidebar's width at a device
        // scale of 1.5) could never be laid: nothing is drawn.
        if (!onWholeDevicePixel(originX, scale) || !onWholeDevicePixel(originY, scale)) return;
        long long pixels = 0;
        for (double level : levels) {
            const double ppp = pixelsPerPointForZoomLevel(level);
            if (ppp == zoom_) continue;
            bool twice = false;
            for (const auto& p : state.pictures) twice = twice || p->placement.pixelsPerPoint == ppp;
            if (twice) continue;
            std::optional<ZoomPlacement> placement = placementForZoom(ppp);
            if (!placement) continue;
            auto picture = std::make_unique<zoomahead::Picture>();
            picture->placement = *placement;
            picture->deviceScale = scale;
            // The pass's device space as the zoom leaves it: the visible
            // area where it lies in the window now, at the new scale.
            const draw::Rect& v = placement->visible;
            picture->windowWidth = state.passWidth;
            picture->windowHeight = state.passHeight;
            picture->format = state.passFormat;
            picture->clipX = originX;
            picture->clipY = originY;
            picture->clipWidth = v.width() * ppp;
            picture->clipHeight = v.height() * ppp;
            picture->matrix = {ppp, 0, 0, ppp, originX - ppp * v.minX(), originY - ppp * v.minY()};
            const int px0 = std::max(0, static_cast<int>(std::floor(originX * scale + 1e-6)));
            const int py0 = std::max(0, static_cast<int>(std::floor(originY * scale + 1e-6)));
            const int px1 = std::min(state.passWidth, static_cast<int>(std::ceil((originX + picture->clipWidth) * scale - 1e-6)));
            const int py1 = std::min(state.passHeight, static_cast<int>(std::ceil((originY + picture->clipHeight) * scale - 1e-6)));
            picture->x0 = px0;
            picture->y0 = py0;
            picture->width = px1 - px0;
            picture->height = py1 - py0;
            if (picture->width <= 0 || picture->height <= 0 ||
                pixels + static_cast<long long>(picture->width) * picture->height > zoomahead::kMostPixels)
                continue;
            pixels += static_cast<long long>(picture->width) * picture->height;
            state.pictures.push_back(std::move(picture));
        }
        if (state.pictures.empty()) return;
        state.marks = kit::timesMarkedForDisplay(*this);
        state.selection = selection();
        state.selectionChanges = state.selection ? state.selection->changeCount() : 0;
        state.model = graphModel();
        state.stepping = true;
        const unsigned long generation = state.generation;
        fnd::RunLoop::main().performOnNextTurn(
            [this, generation, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock() && zoomAhead_ && zoomAhead_->generation == generation) drawZoomsAheadStep();
            },
            fnd::DefaultRunLoopMode);
    };
    if (!s.rest) s.rest = fnd::RunLoop::main().scheduleTimer(restSeconds, false, s.restEnds, fnd::DefaultRunLoopMode);
}

bool GraphicView::lookKnownForAhead() const { return zoomAhead_ && zoomAhead_->lookKnown; }

void GraphicView::noteZoomAheadLook(draw::Context& context) {
    // As the window's passes draw: their antialiasing, tolerance and font options.
    zoomahead::State& s = zoomAhead();
    cairo_t* cr = context.cairo();
    s.antialias = cairo_get_antialias(cr);
    s.tolerance = cairo_get_tolerance(cr);
    if (!s.fonts) s.fonts = cairo_font_options_create();
    cairo_get_font_options(cr, s.fonts);
    cairo_surface_t* target = cairo_get_target(cr);
    s.passWidth = cairo_image_surface_get_width(target);
    s.passHeight = cairo_image_surface_get_height(target);
    s.passFormat = cairo_image_surface_get_format(target);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    s.passScale = sx == sy ? sx : 0;
    cairo_get_matrix(cr, &s.passMatrix);
    s.passVisible = visibleRect();
    s.lookKnown = true;
}

void GraphicView::drawZoomsAheadStep() {
    if (!zoomAhead_) return;
    zoomahead::State& s = *zoomAhead_;
    const unsigned long generation = s.generation;
    auto again = [this, generation] {
        fnd::RunLoop::main().performOnNextTurn(
            [this, generation, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock() && zoomAhead_ && zoomAhead_->generation == generation) drawZoomsAheadStep();
            },
            fnd::DefaultRunLoopMode);
    };
    // Input first: a key waiting is handled before any step.
    if (kit::Application::inputIsWaiting()) return again();
    // Marked for display since they were begun: a pass comes, and they
    // begin again once the view rests after it.
    if (!drawsAhead || !window() || displayPendingLater() || kit::timesMarkedForDisplay(*this) != s.marks ||
        selection() != s.selection ||
        (s.selection && s.selection->changeCount() != s.selectionChanges) || graphModel() != s.model)
        return zoomAheadPassEnded();
    zoomahead::Picture* p = nullptr;
    for (const auto& each : s.pictures)
        if (!each->done) {
            p = each.get();
            break;
        }
    if (!p) {
        s.stepping = false;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(kStepSeconds);
    ZDModel* m = graphModel();
    const ZoomPlacement& at = p->placement;
    const draw::Rect r = at.visible;
    // The view as the zoom leaves it, for as long as the step draws.
    struct AsZoomed {
        GraphicView& view;
        double zoom;
        draw::Rect canvas, sheet;
        AsZoomed(GraphicView& v, const ZoomPlacement& z) : view(v), zoom(v.zoom_), canvas(v.canvasRect_), sheet(v.sheetRect_) {
            view.zoom_ = z.pixelsPerPoint;
            view.canvasRect_ = z.canvasRect;
            view.sheetRect_ = z.sheetRect;
        }
        ~AsZoomed() {
            view.zoom_ = zoom;
            view.canvasRect_ = canvas;
            view.sheetRect_ = sheet;
        }
    } asZoomed(*this, at);
    if (!p->surface) {
        p->surface = cairo_image_surface_create(p->format, p->windowWidth, p->windowHeight);
        if (cairo_surface_status(p->surface) != CAIRO_STATUS_SUCCESS) return dropZoomsAhead();
        cairo_surface_set_device_scale(p->surface, p->deviceScale, p->deviceScale);
        p->properties = drawingProperties();
    }
    cairo_t* cr = cairo_create(p->surface);
    cairo_set_antialias(cr, s.antialias);
    cairo_set_tolerance(cr, s.tolerance);
    if (s.fonts) cairo_set_font_options(cr, s.fonts);
    // As the window's pass into the view: clipped to the visible area in
    // the window's device space, then the view's transform.
    cairo_rectangle(cr, p->clipX, p->clipY, p->clipWidth, p->clipHeight);
    cairo_clip(cr);
    cairo_set_matrix(cr, &p->matrix);
    {
        // The picture stands for the window's pixels, and the step for a
        // pass over the visible area: graphics the visible area's sides cut
        // are drawn as such a pass draws them.
        const canvasdraw::StandInForBackingStore standIn(p->surface, window(), true);
        struct AsPass {
            GraphicView& view;
            const bool was;
            AsPass(GraphicView& v, const draw::Rect& shown) : view(v), was(v.inDrawingPass_) {
                view.inDrawingPass_ = true;
                view.visibleAhead_ = shown;
                view.beginDrawing({shown});
            }
            ~AsPass() {
                view.endDrawing();
                view.visibleAhead_.reset();
                view.inDrawingPass_ = was;
            }
        } asPass(*this, r);
        draw::Context context(cr);
        const ZDDrawingViewProperties& props = p->properties;
        if (!p->begun) {
            // As drawRect draws beneath the graphics, and drawModel's order of layers.
            drawBackgroundInRect(r, context);
            drawGrid(false, r, context);
            const auto& layers = m->combinedLayers();
            for (std::size_t i = layers.size(); i-- > 0;)
                if (!layers[i]->isArtboardLayer()) p->layers.push_back(layers[i].get());
            for (std::size_t i = layers.size(); i-- > 0;)
                if (layers[i]->isArtboardLayer()) p->layers.push_back(layers[i].get());
            p->begun = true;
        }
        ZDSelection* sel = selection();
        bool out = false;
        while (!out && p->layer < p->layers.size()) {
            const ZDLayer& layer = *p->layers[p->layer];
            if (!layer.isVisible()) {
                ++p->layer;
                continue;
            }
            if (!p->listed) {
                p->list.clear();
                p->listBounds.clear();
                std::vector<Graphic*> shownArtboards;
                layerGraphicsToDraw(layer, r, props, p->list, p->listBounds, shownArtboards);
                for (const auto& g : p->list) p->noted.emplace_back(g, sel && sel->graphicIsSelected(g.get()));
                p->listed = true;
                p->phase = 0;
                p->at = p->list.size();
            }
            // As drawLayer draws them: the shadows beneath the layer, back
            // to front, then the graphics.
            while (p->at > 0) {
                // Input first, within a step too (the background, the grid or
                // a layer's listing may have taken the step's share already).
                if (std::chrono::steady_clock::now() - start >= budget || kit::Application::inputIsWaiting()) {
                    out = true;
                    break;
                }
                const std::size_t i = --p->at;
                if (!draw::intersectsRect(p->listBounds[i], r)) continue;
                if (p->phase == 0) {
                    drawShadowBeneathLayer(*p->list[i], r, context, props);
                } else {
                    // Counted as the pass counts them, for the pass that lays the picture.
                    const std::size_t before = graphicsDrawn_;
                    drawGraphicWithAdornments(*p->list[i], r, context, props);
                    p->graphicsDrawn += graphicsDrawn_ - before;
                    graphicsDrawn_ = before;
                    if (afterGraphicAhead()) afterGraphicAhead()();
                }
            }
            if (p->at > 0) break;
            if (p->phase == 0) {
                p->phase = 1;
                p->at = p->list.size();
                continue;
            }
            p->listed = false;
            p->list.clear();
            p->listBounds.clear();
            ++p->layer;
        }
        if (p->layer >= p->layers.size()) {
            p->done = true;
            ++drawnSoFar;
        }
    }
    cairo_destroy(cr);
    if (p->done) {
        // Only the visible area's device pixels are kept.
        cairo_surface_t* kept = cairo_image_surface_create(p->format, p->width, p->height);
        if (cairo_surface_status(kept) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(kept);
            return dropZoomsAhead();
        }
        cairo_surface_set_device_scale(kept, p->deviceScale, p->deviceScale);
        cairo_t* copy = cairo_create(kept);
        cairo_set_source_surface(copy, p->surface, -p->x0 / p->deviceScale, -p->y0 / p->deviceScale);
        cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
        cairo_paint(copy);
        cairo_destroy(copy);
        cairo_surface_destroy(p->surface);
        cairo_surface_flush(kept);
        p->surface = kept;
    }
    // The drawing itself may mark the view (a text laid out for the first
    // time): then what was drawn is not known to stand.
    if (kit::timesMarkedForDisplay(*this) != s.marks) return zoomAheadPassEnded();
    again();
}

bool GraphicView::displayPendingLater() const {
    return delayedDisplayTimer_ != nullptr || defersDisplay_ || deferredDisplay_;
}

void GraphicView::zoomAheadBegins(double pixelsPerPoint) {
    if (!zoomAhead_) return;
    zoomahead::State& s = *zoomAhead_;
    s.armed = nullptr;
    if (displayPendingLater() || kit::timesMarkedForDisplay(*this) != s.marks || selection() != s.selection ||
        (s.selection && s.selection->changeCount() != s.selectionChanges) || graphModel() != s.model)
        return;
    for (const auto& p : s.pictures)
        if (p->done && p->placement.pixelsPerPoint == pixelsPerPoint) s.armed = p.get();
}

void GraphicView::zoomAheadEnds() {
    if (zoomAhead_ && zoomAhead_->armed) zoomAhead_->armedMarks = kit::timesMarkedForDisplay(*this);
}

bool GraphicView::zoomAheadFits(const draw::Rect& dirty, draw::Context& context) {
    if (!zoomAhead_) return false;
    zoomahead::State& s = *zoomAhead_;
    zoomahead::Picture* p = s.armed;
    s.armed = nullptr;
    if (!p || !p->done || !drawsAhead) return false;
    const ZoomPlacement& at = p->placement;
    // Nothing marked since the zoom's layout, the view where it was drawn
    // for, the selection and the drawing as they were.
    // An edit whose display a script command put off has not marked the view yet.
    if (displayPendingLater()) return false;
    if (kit::timesMarkedForDisplay(*this) != s.armedMarks || zoom_ != at.pixelsPerPoint || bounds() != at.bounds ||
        frame().size != at.frameSize || selection() != s.selection ||
        (s.selection && s.selection->changeCount() != s.selectionChanges) || graphModel() != s.model)
        return false;
    if (!quietForAhead(*this, editor_ != nullptr, directEditing_->cropEditingGraphic() != nullptr,
                       directEditing_->creatingGraphic_ != nullptr, !animatingGraphics_.empty(), !openGroups_.empty(),
                       directEditing_->lineTarget() != nullptr, moveCache_ != nullptr || movePass_ != MovePass::All))
        return false;
    const draw::Rect shown = visibleRect();
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
    if (!near(shown.minX(), at.visible.minX()) || !near(shown.minY(), at.visible.minY()) ||
        !near(shown.width(), at.visible.width()) || !near(shown.height(), at.visible.height()))
        return false;
    // The pass draws all that shows.
    if (!draw::containsRect(draw::insetRect(dirty, -1e-6, -1e-6), shown)) return false;
    if (window()->backingScaleFactor() != p->deviceScale || !sameLook(drawingProperties(), p->properties)) return false;
    // The pass's target, device scale and transform are those the picture
    // was drawn with, the visible area's corner on a whole device pixel.
    cairo_t* cr = context.cairo();
    if (cairo_get_antialias(cr) != s.antialias || cairo_get_tolerance(cr) != s.tolerance) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_image_surface_get_width(target) != p->windowWidth || cairo_image_surface_get_height(target) != p->windowHeight)
        return false;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (sx != p->deviceScale || sy != p->deviceScale) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const cairo_matrix_t& want = p->matrix;
    if (!near(m.xx, want.xx) || !near(m.yx, want.yx) || !near(m.xy, want.xy) || !near(m.yy, want.yy) ||
        !near(m.x0, want.x0) || !near(m.y0, want.y0))
        return false;
    if (!onWholeDevicePixel(p->clipX, sx) || !onWholeDevicePixel(p->clipY, sy)) return false;
    s.armed = p;
    return true;
}

void GraphicView::layZoomAhead(draw::Context& context) {
    zoomahead::State& s = *zoomAhead_;
    zoomahead::Picture& p = *s.armed;
    s.armed = nullptr;
    ZDModel* m = graphModel();
    if (ZDPortfolio* portfolio = m ? m->portfolio() : nullptr) portfolio->setActiveModel(m);
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, p.surface, p.x0 / p.deviceScale, p.y0 / p.deviceScale);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    // The kept canvas learns what the pass would have drawn.
    if (movePass_ == MovePass::All)
        if (auto* picture = nudgepicture::Picture::existing(*this))
            for (const auto& [graphic, selected] : p.noted) picture->noteDrawn(graphic, selected);
    // The graphics' own pictures at this scale are made in the idle turns
    // after the pass, as after a zoom's pass that drew them.
    if (picturesInPass_)
        for (const auto& [graphic, selected] : p.noted) picturesInPass_->noteDrawnAtNewScale(*graphic, p.properties);
    graphicsDrawn_ = p.graphicsDrawn;
    ++laidSoFar;
}
