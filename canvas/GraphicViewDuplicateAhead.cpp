// A Duplicate of a large selection laid from two pictures made ahead.
//
// Right after Duplicate, when every copy lies in front of every other
// graphic, the window shows the canvas as it shows with nothing selected
// (the originals lose their highlights) and, over it, the copies with
// their highlights beneath. A copy draws as its original moved by the
// Duplicate's offset: drawn for the view moved back by that offset (a
// whole number of device pixels), the originals with their highlights give
// the copies' pixels, cut by the view's sides where the copies' own pass
// cuts them. Both pictures are made from the canvas's kept pictures while
// the selection rests; the pass after the Duplicate lays the first and the
// second over it, then draws what lies above the graphics as always. The
// copies are laid over one another before they are laid over the canvas,
// so a pixel where translucent copies meet comes out within the kept
// pictures' rounding of what laying each copy gives.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <cairo.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewDuplicateAheadSteps.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "canvas/WindowPass.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {
bool laysAhead = true;
// How long a turn draws copies into their picture ahead (an offset of a
// part of a pixel) before it gives way.
double copiesDrawnATurn = 0.008;
std::size_t resumedTurns = 0;
// The canvas's picture: rows a band (0: by the time the rows took), and what
// its turns drew.
int canvasRowsABand = 0;
std::size_t canvasTurnsSoFar = 0;
int canvasMostRows = 0;
std::size_t laidAhead = 0;
std::size_t laidAheadOnTop = 0;  // of them, those whose copies' picture held the highlights on top
}  // namespace

struct GraphicView::DuplicateAhead {
    ZDModel* model = nullptr;
    const ZDLayer* layer = nullptr;
    unsigned long stamp = 0;        // ZDModel::changeStamp() when made
    std::size_t layerCount = 0;     // the layer's graphics then
    std::vector<const Graphic*> front;  // the selection, front first (as the layer lists them)
    draw::Point offset;             // the next Duplicate's, view coordinates
    canvasdraw::WindowPass pass;    // the window's last pass when they were made
    draw::Rect visible;             // the visible area then
    // As the Duplicate will show them: its scroll to the copies taken.
    cairo_matrix_t matrix{};
    draw::Rect shownVisible;
    // The visible area's whole device pixels. A side on part of a device
    // pixel inside the window (a view an odd number of points into it at a
    // scale of 1.5) is painted by the window in two parts: the view's whole
    // pixels, then, under a clip on its exact area, the pixels it shares
    // with what lies beside it. The pictures cover the first part only; the
    // second is drawn by the view's pass as always.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool shares = false;
    bool highlights = false, pointEditor = false;
    draw::Color color;
    double thickness = 0;
    double pixelsPerPoint = 0;
    restorepicture::Settings look;  // the view's display settings, the place shown aside
    cairo_surface_t* shown = nullptr;   // the canvas with nothing selected
    cairo_surface_t* copies = nullptr;  // the copies to come, with their highlights, over nothing
    // An offset of a part of a device pixel: the copies are drawn into their
    // picture, a block of them a turn (none is its original's picture
    // moved), from the layer's graphic drawnFrom down (back to front), the
    // next copy's place in front of the originals being placeFrom.
    bool drawsCopies = false;
    cairo_surface_t* partial = nullptr;
    std::size_t drawnFrom = 0, placeFrom = 0;
    // The canvas's picture is drawn in bands of whole device rows, a few a
    // turn: the next band's first row (partial holds those above), and
    // the time a row has taken so far.
    int shownRow = 0;
    double secondsARow = 0;
    std::unordered_set<const Graphic*> shownNamed;  // in shownDrawn
    // What each picture shows, for the kept canvas of the pass that lays
    // them: the graphics the canvas's picture draws, and the places in
    // front of the originals the copies' picture draws.
    std::vector<const Graphic*> shownDrawn;
    std::vector<std::size_t> copiesDrawn;
    // The copies' picture holds what lies above the graphics too, the front
    // (the sheet's mark at most) and the highlights on top.
    bool onTop = false;
    // Armed by the Duplicate: the canvas's stamp after it, and its copies
    // (compared only, never followed).
    unsigned long afterStamp = 0;
    std::vector<const Graphic*> copiesMade;
    ~DuplicateAhead() {
        if (shown) cairo_surface_destroy(shown);
        if (copies) cairo_surface_destroy(copies);
        if (partial) cairo_surface_destroy(partial);
    }
};

void GraphicView::DuplicateAheadDeleter::operator()(DuplicateAhead* ahead) const { delete ahead; }

namespace {

// What the pictures take from the view besides the place they show (which
// the Duplicate's scroll moves): magnets, page breaks, guides, shadows, the
// appearance and the rest of what a drawing reads, none of which moves the
// change stamp.
restorepicture::Settings lookOf(GraphicView& view) {
    restorepicture::Settings s = restorepicture::settingsOf(view);
    s.visible = s.sheet = draw::Rect{};
    return s;
}

// Whether the front draws the sheet's mark at most (no badge, no grid
// above, no guide, no origin, no rubber band), all of it fixed by the view's
// place and settings.
bool frontDrawsAtMostTheSheetsMark(const GraphicView& view) {
    if (!nudgepicture::Picture::stillFrontMarks(view)) return false;
    if (view.areLinksVisible() || (view.areNotesVisible() && !view.presentationMode())) return false;
    const Graphic* target = view.targetGraphic();
    return !(target && target->link() && (view.targetHighlightMode() & ZDTargetHighlightBadge));
}

// The window's pass the pictures were made for, as it stands.
bool samePass(const canvasdraw::WindowPass& a, const canvasdraw::WindowPass& b, const cairo_matrix_t& matrix) {
    return canvasdraw::sameMatrix(matrix, b.matrix) && a.width == b.width && a.height == b.height && a.scaleX == b.scaleX &&
           a.scaleY == b.scaleY;
}

}  // namespace

std::size_t GraphicView::duplicatesLaidAhead(bool withHighlightsOnTop) {
    return withHighlightsOnTop ? laidAheadOnTop : laidAhead;
}
void GraphicView::setLaysDuplicatesAhead(bool on) { laysAhead = on; }
void duplicateahead::setCopiesDrawnATurn(double seconds) { copiesDrawnATurn = seconds; }
std::size_t duplicateahead::turnsResumed() { return resumedTurns; }
void duplicateahead::setCanvasRowsABand(int rows) {
    canvasRowsABand = std::max(rows, 0);
    canvasMostRows = 0;
}
std::size_t duplicateahead::canvasTurns() { return canvasTurnsSoFar; }
int duplicateahead::canvasMostRowsATurn() { return canvasMostRows; }

bool GraphicView::holdsDuplicateAhead() const {
    return duplicateAhead_ && duplicateAhead_->copies && duplicateAhead_->stamp == ZDModel::changeStamp();
}

std::vector<unsigned char> GraphicView::duplicateAheadCanvasPixels() const {
    std::vector<unsigned char> pixels;
    cairo_surface_t* shown = duplicateAhead_ ? duplicateAhead_->shown : nullptr;
    if (!shown) return pixels;
    cairo_surface_flush(shown);
    const int w = cairo_image_surface_get_width(shown), h = cairo_image_surface_get_height(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    const unsigned char* data = cairo_image_surface_get_data(shown);
    for (int y = 0; y < h; ++y) pixels.insert(pixels.end(), data + y * stride, data + y * stride + 4 * w);
    return pixels;
}

void GraphicView::dropDuplicateAhead() { duplicateAhead_.reset(); }

namespace {
GraphicView::CopiesAheadMaker& copiesAheadMaker() {
    static auto* maker = new GraphicView::CopiesAheadMaker;
    return *maker;
}
}  // namespace

void GraphicView::setCopiesAheadMaker(CopiesAheadMaker maker) { copiesAheadMaker() = std::move(maker); }

void GraphicView::letGoWhenIdle(std::shared_ptr<void> held, int turnsToWait) {
    if (!held) return;
    fnd::RunLoop::main().performOnNextTurn(
        [held = std::move(held), turnsToWait]() mutable {
            if (turnsToWait > 1 || kit::Application::inputIsWaiting())
                return letGoWhenIdle(std::move(held), std::max(1, turnsToWait - 1));
        },
        fnd::DefaultRunLoopMode);
}

void GraphicView::dropCopiesAhead() {
    // The copies of a large selection: the key or the notice that makes
    // them stale is shown first.
    letGoWhenIdle(std::move(copiesAhead_));
    copiesAhead_.reset();
}

bool GraphicView::makeCopiesAheadStep() {
    const auto& maker = copiesAheadMaker();
    if (!maker) return false;
    // Not yet right after a Duplicate, as its pictures: the key pressed
    // next, and the idle steps that serve it, come first.
    if (putOffWhileKeysMayFollow(duplicateAheadTimer_, kSparePixelsDelay, [this] {
            if (wantsSparePictures()) resumeSparePicturesSoon();
        }))
        return false;
    return maker(*this);
}

bool GraphicView::putOffWhileKeysMayFollow(std::shared_ptr<fnd::Timer>& timer, double lead,
                                           std::function<void()> resume) {
    const double now = fnd::RunLoop::main().now();
    if (now >= duplicateAheadNotBefore_) return false;
    if (timer) timer->invalidate();
    timer = fnd::RunLoop::main().scheduleTimer(
        std::max(duplicateAheadNotBefore_ - now - lead, 0.0), false,
        [this, &timer, resume = std::move(resume), alive = std::weak_ptr<bool>(alive_)](fnd::Timer&) {
            if (!alive.lock()) return;
            timer.reset();
            resume();
        });
    return true;
}

void GraphicView::resumeSparePicturesSoon() {
    if (sparesTimer_) return;
    sparesTimer_ = fnd::RunLoop::main().scheduleTimer(kSparePixelsDelay, false,
                                                      [this, alive = std::weak_ptr<bool>(alive_)](fnd::Timer&) {
                                                          if (!alive.lock()) return;
                                                          sparesTimer_.reset();
                                                          if (sparesStepsRunning_) return;
                                                          sparesStepsRunning_ = true;
                                                          makeSparePicturesStep();
                                                      });
}

void GraphicView::noteDuplicateAheadAfterPass() {
    // Made for another transform or size (a scroll, a zoom): made again
    // once the canvas rests.
    if (!duplicateAhead_ || !graphicPictures_) return;
    const auto& last = graphicPictures_->lastWindowPass();
    const DuplicateAhead& a = *duplicateAhead_;
    if (last && samePass(a.pass, *last, a.pass.matrix) && a.visible == visibleRect()) return;
    dropDuplicateAhead();
    if (wantsSparePictures()) resumeSparePicturesSoon();
}

draw::Point GraphicView::duplicateOffsetFor(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    // A row of Duplicates goes on by the offset of its last; a new row goes
    // one grid spacing down and right, to whole screen pixels of the zoom
    // when the grid does not snap, and back to the left or the top edge
    // where that would leave the view's bounds.
    const auto& ps = dragging().pasteState();
    if (ps.duplicateChangeCount != 0) return ps.duplicateCascadeDelta;
    const ZDModel* model = graphModel();
    if (!model) return {0, 0};
    const double s = model->gridInfo().gridSpacing;
    draw::Point d{s, s};
    if (!model->gridInfo().snapsToGrid) {
        const draw::Size u = convertSizeFromView({1, 1}, nullptr);
        if (u.width > 0) d.x = s - std::remainder(ps.duplicateCascadeDelta.x, u.width);
        if (u.height > 0) d.y = s - std::remainder(ps.duplicateCascadeDelta.y, u.height);
    }
    const draw::Point origin = model->boundsForGraphics(graphics).origin;
    const draw::Rect b = bounds();
    if (origin.x + d.x >= b.origin.x + b.size.width) d.x = -origin.x;
    if (origin.y + d.y >= b.origin.y + b.size.height) d.y = -origin.y;
    return d;
}

bool GraphicView::makeDuplicateAheadStep() {
    if (!laysAhead || !graphicpictures::Pictures::enabled() || !graphicPictures_) {
        dropDuplicateAhead();
        return false;
    }
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    graphicpictures::Pictures& pictures = *graphicPictures_;
    const auto& last = pictures.lastWindowPass();
    if (!m || !sel || !window() || !last || editor_ || presentationMode() || !animatingGraphics_.empty() ||
        directEditing_->cropEditingGraphic() || directEditing_->creatingGraphic_ || !openGroups_.empty()) {
        dropDuplicateAhead();
        return false;
    }
    const unsigned long stamp = ZDModel::changeStamp();
    const ZDDrawingViewProperties props = drawingProperties();
    const draw::Rect visible = visibleRect();
    const bool highlights = shouldDrawSelectionHighlights();
    const double thickness = selectionHighlightThickness();
    const restorepicture::Settings look = lookOf(*this);
    auto current = [&](const DuplicateAhead& a) {
        return a.model == m && a.stamp == stamp && samePass(a.pass, *last, a.pass.matrix) && a.visible == visible &&
               a.highlights == highlights &&
               a.pointEditor == isPointEditorCurrent() && a.color == props.selectionColor && a.thickness == thickness &&
               a.pixelsPerPoint == props.pixelsPerPoint && a.front.size() == sel->count() && a.look == look;
    };
    if (duplicateAhead_ && current(*duplicateAhead_)) {
        if (duplicateAhead_->copies) return false;  // made
    } else {
        dropDuplicateAhead();
    }
    // The pictures laid from the kept ones once those are all made.
    if (pictures.highlightsAheadLeft() || pictures.drawnAheadLeft() || pictures.passes() < 2) {
        resumeSparePicturesSoon();
        return false;
    }
    if (!duplicateAhead_) {
        // Not yet right after a Duplicate: the key pressed next comes first.
        if (putOffWhileKeysMayFollow(duplicateAheadTimer_, kSparePixelsDelay, [this] {
                if (wantsSparePictures()) resumeSparePicturesSoon();
            }))
            return false;
        // Every graphic drawn on one layer, the selected ones its own
        // (not a group's members), none turned or casting a shadow.
        const ZDLayer* only = nullptr;
        for (const auto& layer : m->combinedLayers()) {
            if (!layer->isVisible() || layer->graphics().empty()) continue;
            if (only) return false;
            only = &*layer;
        }
        if (!only || only->isLayerClone() || only->isArtboardLayer() || only->model() != m) return false;
        if (m->canvasBackgroundGraphic()) return false;
        auto a = std::unique_ptr<DuplicateAhead, DuplicateAheadDeleter>(new DuplicateAhead);
        a->front.reserve(sel->count());
        for (const auto& g : only->graphics()) {
            if (!sel->graphicIsSelected(g.get())) continue;
            const auto& shadow = g->shadowStyle();
            if (g->rotation() != 0 || (shadow && shadow->draws() && props.drawShadows)) return false;
            a->front.push_back(g.get());
        }
        if (a->front.size() != sel->count()) return false;
        // What the loans' test of the copies reads of their originals, read
        // now: the pass that lays the pictures asks only of the copies.
        pictures.noteOriginalsAhead(a->front);
        // The offset: whole device pixels lay the copies from the
        // originals' pictures, a part of a pixel draws them. The visible
        // area's sides on whole device pixels.
        const draw::Point d = duplicateOffsetFor(sel->orderedSelectedGraphics());
        const double dx = (last->matrix.xx * d.x + last->matrix.xy * d.y) * last->scaleX;
        const double dy = (last->matrix.yx * d.x + last->matrix.yy * d.y) * last->scaleY;
        if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return false;
        a->drawsCopies = std::fabs(dx - std::round(dx)) > 1e-9 || std::fabs(dy - std::round(dy)) > 1e-9;
        // The Duplicate scrolls its copies into view (scrollSelectionToVisible):
        // the copies' drawing bounds are their originals' moved by d.
        draw::Rect u;
        bool any = false;
        for (const auto& g : only->graphics())
            if (sel->graphicIsSelected(g.get())) {
                u = any ? draw::unionRect(u, g->drawingBounds()) : g->drawingBounds();
                any = true;
            }
        const double margin = 5 / std::max(pixelsPerPoint(), 1e-9);
        const draw::Point scroll =
            scrollForRectToVisible(draw::insetRect(draw::integralRect(draw::offsetRect(u, d.x, d.y)), -margin, -margin));
        cairo_matrix_t shownMatrix = last->matrix;
        cairo_matrix_translate(&shownMatrix, -scroll.x, -scroll.y);
        const draw::Rect shownVisible = draw::offsetRect(visible, scroll.x, scroll.y);
        const double sx = (last->matrix.xx * scroll.x + last->matrix.xy * scroll.y) * last->scaleX;
        const double sy = (last->matrix.yx * scroll.x + last->matrix.yy * scroll.y) * last->scaleY;
        if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx - std::round(sx)) > 1e-6 ||
            std::fabs(sy - std::round(sy)) > 1e-6)
            return false;
        const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(shownMatrix, last->scaleX, last->scaleY, shownVisible);
        // Sides between device pixels: the whole pixels inside. At the
        // window's own right or bottom edge the window draws the view out to
        // its last pixel instead: not made there.
        auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
        if (!(std::fabs(e.minX) < 1e8 && std::fabs(e.minY) < 1e8 && std::fabs(e.maxX) < 1e8 && std::fabs(e.maxY) < 1e8))
            return false;
        a->x0 = std::max(0, static_cast<int>(std::ceil(e.minX - 1e-6)));
        a->y0 = std::max(0, static_cast<int>(std::ceil(e.minY - 1e-6)));
        a->x1 = std::min(last->width, static_cast<int>(std::floor(e.maxX + 1e-6)));
        a->y1 = std::min(last->height, static_cast<int>(std::floor(e.maxY + 1e-6)));
        if (a->x0 >= a->x1 || a->y0 >= a->y1) return false;
        if ((!whole(e.maxX) && e.maxX < last->width && std::ceil(e.maxX) >= last->width) ||
            (!whole(e.maxY) && e.maxY < last->height && std::ceil(e.maxY) >= last->height))
            return false;
        a->shares = (!whole(e.minX) && e.minX > 0) || (!whole(e.minY) && e.minY > 0) ||
                    (!whole(e.maxX) && e.maxX < last->width) || (!whole(e.maxY) && e.maxY < last->height);
        a->model = m;
        a->layer = only;
        a->stamp = stamp;
        a->layerCount = only->graphics().size();
        a->offset = d;
        a->pass = *last;
        a->pass.surface = nullptr;
        a->visible = visible;
        a->matrix = shownMatrix;
        a->shownVisible = shownVisible;
        a->highlights = highlights;
        a->pointEditor = isPointEditorCurrent();
        a->color = props.selectionColor;
        a->thickness = thickness;
        a->pixelsPerPoint = props.pixelsPerPoint;
        a->look = look;
        duplicateAhead_ = std::move(a);
    }
    DuplicateAhead& a = *duplicateAhead_;
    // One picture a turn: the canvas with nothing selected, then the copies.
    const bool copiesNow = a.shown != nullptr;
    // The picture goes on where the last turn stopped: the canvas's at its
    // next band, the copies' (drawn) at its next copy.
    const bool resumes = a.partial != nullptr;
    cairo_surface_t* picture = resumes ? a.partial : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, a.pass.width, a.pass.height);
    a.partial = nullptr;
    if (!resumes) cairo_surface_set_device_scale(picture, a.pass.scaleX, a.pass.scaleY);
    bool done = true;  // the picture is whole after this turn
    cairo_t* cr = cairo_create(picture);
    // The visible area's whole device pixels, as the window's pass clips the
    // view (the shared ones left out).
    cairo_rectangle(cr, a.x0 / a.pass.scaleX, a.y0 / a.pass.scaleY, (a.x1 - a.x0) / a.pass.scaleX,
                    (a.y1 - a.y0) / a.pass.scaleY);
    cairo_clip(cr);
    cairo_set_matrix(cr, &a.matrix);
    const draw::Point d = copiesNow ? a.offset : draw::Point{0, 0};
    cairo_translate(cr, d.x, d.y);
    canvasdraw::WindowPass like = a.pass;
    cairo_get_matrix(cr, &like.matrix);
    const draw::Rect shownHere = draw::offsetRect(a.shownVisible, -d.x, -d.y);
    {
        const canvasdraw::StandInForBackingStore standIn(picture, window());
        draw::Context context(cr);
        const bool wasInPass = inDrawingPass_;
        inDrawingPass_ = true;
        drawingAhead_ = true;
        aheadVisible_ = shownHere;
        aheadHighlightsOff_ = !copiesNow;
        ++drawingPasses_;
        const std::size_t drawnBefore = graphicsDrawn_;
        picturesInPass_ = nullptr;
        auto beginPictures = [&] {
            if (!pictures.beginPassInto(context, like, props, shownHere)) return;
            picturesInPass_ = &pictures;
            pictures.setBeneathHighlightWidth(thickness / std::max(props.pixelsPerPoint, 0.01));
        };
        if (copiesNow && !a.drawsCopies) beginPictures();
        if (!copiesNow) {
            // A band of whole device rows at a time, as a pass of the window
            // over a part of it draws: each within its rows, what crosses
            // their edges drawn under the clip, the pictures' pass reading
            // it. Bands go on while the turn has time left.
            if (!resumes) {
                a.shownDrawn.clear();
                a.shownNamed.clear();
                a.shownRow = a.y0;
            }
            std::vector<const Graphic*> drawnHere;
            aheadDrawn_ = &drawnHere;
            const double until = fnd::RunLoop::main().now() + copiesDrawnATurn;
            int rowsThisTurn = 0;
            while (a.shownRow < a.y1) {
                const double bandBegun = fnd::RunLoop::main().now();
                if (rowsThisTurn != 0 && bandBegun >= until) break;
                int rows = canvasRowsABand;
                if (rows == 0)
                    rows = a.secondsARow > 0 ? static_cast<int>(std::min((until - bandBegun) / a.secondsARow, 1e6)) : 32;
                rows = std::max(rows, canvasRowsABand ? 1 : 8);
                const int r0 = a.shownRow, r1 = std::min(a.y1, r0 + rows);
                cairo_save(cr);
                cairo_identity_matrix(cr);
                cairo_rectangle(cr, 0, r0 / a.pass.scaleY, a.pass.width / a.pass.scaleX, (r1 - r0) / a.pass.scaleY);
                cairo_clip(cr);
                cairo_set_matrix(cr, &like.matrix);
                double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
                cairo_clip_extents(cr, &bx0, &by0, &bx1, &by1);
                // (a device pixel wider all round: the clip cuts)
                const double px = 1 / std::max(std::fabs(like.matrix.xx * a.pass.scaleX), 1e-9);
                const double py = 1 / std::max(std::fabs(like.matrix.yy * a.pass.scaleY), 1e-9);
                const draw::Rect band = draw::intersectionRect(
                    shownHere, draw::Rect{bx0 - px, by0 - py, bx1 - bx0 + 2 * px, by1 - by0 + 2 * py});
                ++drawingPasses_;
                picturesInPass_ = nullptr;
                beginPictures();
                drawBackgroundInRect(band, context);
                drawGrid(false, band, context);
                drawModel(*m, band, context, props);
                if (picturesInPass_) picturesInPass_->endPass(false);
                picturesInPass_ = nullptr;
                cairo_restore(cr);
                rowsThisTurn += r1 - r0;
                a.shownRow = r1;
                a.secondsARow = (fnd::RunLoop::main().now() - bandBegun) / (r1 - r0);
            }
            aheadDrawn_ = nullptr;
            for (const Graphic* g : drawnHere)
                if (a.shownNamed.insert(g).second) a.shownDrawn.push_back(g);
            ++canvasTurnsSoFar;
            canvasMostRows = std::max(canvasMostRows, rowsThisTurn);
            done = a.shownRow >= a.y1;
        } else {
            // The selected graphics alone, back to front, each with its
            // highlight beneath, as the layer's pass draws them.
            const double reach = 5 * thickness / std::max(props.pixelsPerPoint, 0.01) + 4 / std::max(props.pixelsPerPoint, 1e-9);
            const bool laysHere = picturesInPass_ && picturesInPass_->drawsInto(context);
            const auto& list = a.layer->graphics();
            if (!resumes) a.copiesDrawn.clear();
            std::size_t place = resumes ? a.placeFrom : a.front.size();  // the graphic's in front
            const double until = fnd::RunLoop::main().now() + copiesDrawnATurn;
            if (resumes) ++resumedTurns;
            std::size_t drawnThisTurn = 0;
            for (std::size_t i = resumes ? a.drawnFrom : list.size(); i-- > 0;) {
                if (a.drawsCopies && drawnThisTurn != 0 && drawnThisTurn % 16 == 0 &&
                    fnd::RunLoop::main().now() >= until) {
                    a.drawnFrom = i + 1;
                    a.placeFrom = place;
                    done = false;
                    break;
                }
                const Graphic& g = *list[i];
                if (!sel->graphicIsSelected(&g)) continue;
                --place;
                if (!draw::intersectsRect(draw::insetRect(draw::unionRect(g.drawingBounds(), g.invalidationBounds()), -reach, -reach),
                                          shownHere))
                    continue;
                a.copiesDrawn.push_back(place);
                ++drawnThisTurn;
                const graphicpictures::Pictures::Standing standing =
                    laysHere && !g.group() ? picturesInPass_->standing(g, props) : graphicpictures::Pictures::Standing{};
                if (!standing) {
                    drawGraphicWithAdornments(g, shownHere, context, props);
                    continue;
                }
                if (highlights &&
                    !picturesInPass_->drawHighlightOfStanding(standing, g, graphicpictures::Pictures::Highlight::Beneath,
                                                              picturesInPass_->beneathHighlightWidth(), props.selectionColor,
                                                              context))
                    drawHighlightBeneathAsBefore(g, context, props);
                picturesInPass_->layStanding(standing);
            }
            // Then what lies above the graphics, where the front is the
            // sheet's mark at most: the front where the pass draws it (not
            // moved), and the copies' highlights on top.
            a.onTop = done && highlights && frontDrawsAtMostTheSheetsMark(*this);
            if (a.onTop) {
                context.saveGState();
                context.translate(-d.x, -d.y);
                drawFrontDecorations(a.shownVisible, context);
                context.restoreGState();
                drawSelectionHighlights(shownHere, context, props);
            }
        }
        if (picturesInPass_) picturesInPass_->endPass(false);
        picturesInPass_ = nullptr;
        graphicsDrawn_ = drawnBefore;
        aheadHighlightsOff_ = false;
        aheadVisible_ = {};
        drawingAhead_ = false;
        inDrawingPass_ = wasInPass;
    }
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        dropDuplicateAhead();
        return false;
    }
    if (!done) {
        a.partial = picture;
        return true;
    }
    (copiesNow ? a.copies : a.shown) = picture;
    return !copiesNow;
}

void GraphicView::duplicateWillCopy() {
    duplicateArmed_.reset();
    duplicateAheadNotBefore_ = fnd::RunLoop::main().now() + kDuplicateAheadRestAfterDuplicate;
    ZDSelection* sel = selection();
    if (!duplicateAhead_ || !duplicateAhead_->copies || !sel || duplicateAhead_->stamp != ZDModel::changeStamp() ||
        duplicateAhead_->model != graphModel() || duplicateAhead_->front.size() != sel->count()) {
        dropDuplicateAhead();
        return;
    }
    duplicateArmed_ = std::move(duplicateAhead_);
}

void GraphicView::duplicateDidCopy(const std::vector<std::shared_ptr<Graphic>>& originals,
                                   const std::vector<std::shared_ptr<Graphic>>& copies, draw::Point offset) {
    std::unique_ptr<DuplicateAhead, DuplicateAheadDeleter> a = std::move(duplicateArmed_);
    if (!a) return;
    // The copies went to the front of the layer, in their originals' order,
    // by the offset foreseen, and nothing else changed on it.
    const std::size_t n = a->front.size();
    if (offset != a->offset || originals.size() != n || copies.size() != n) return;
    const auto& list = a->layer->graphics();
    if (list.size() != a->layerCount + n) return;
    for (std::size_t k = 0; k < n; ++k)
        if (list[k] != copies[k] || originals[k].get() != a->front[k] || copies[k]->layer() != a->layer)
            return;
    a->afterStamp = ZDModel::changeStamp();
    a->copiesMade.reserve(n);
    for (const auto& c : copies) a->copiesMade.push_back(c.get());
    duplicateArmed_ = std::move(a);
}

bool GraphicView::layDuplicateAhead(const draw::Rect& dirty, draw::Context& context, const ZDDrawingViewProperties& props) {
    // Taken by this pass, laid or not, and let go in a turn after it (the
    // two pictures' pages are some 15 MB to give back).
    std::unique_ptr<DuplicateAhead, DuplicateAheadDeleter> a = std::move(duplicateArmed_);
    struct LetGoLater {
        std::unique_ptr<DuplicateAhead, DuplicateAheadDeleter>& a;
        ~LetGoLater() {
            if (!a) return;
            std::shared_ptr<DuplicateAhead> held(a.release(), DuplicateAheadDeleter{});
            fnd::RunLoop::main().performOnNextTurn([held] {});
        }
    } letGoLater{a};
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    if (!laysAhead || !a || a->model != m || !sel || a->afterStamp != ZDModel::changeStamp() || !graphicPictures_ ||
        !graphicpictures::Pictures::enabled() || editor_ || presentationMode() || !animatingGraphics_.empty() ||
        directEditing_->cropEditingGraphic() || directEditing_->creatingGraphic_ || !openGroups_.empty())
        return false;
    const draw::Rect visible = visibleRect();
    if (a->shownVisible != visible || (!a->shares && !draw::containsRect(dirty, visible)) ||
        a->highlights != shouldDrawSelectionHighlights() ||
        a->pointEditor != isPointEditorCurrent() || a->color != props.selectionColor ||
        a->thickness != selectionHighlightThickness() || a->pixelsPerPoint != props.pixelsPerPoint ||
        !(a->look == lookOf(*this)))
        return false;
    const std::optional<canvasdraw::WindowPass> pass = canvasdraw::windowPassOf(context.cairo(), window());
    if (!pass || pass->standIn || pass->format != CAIRO_FORMAT_ARGB32 || !samePass(a->pass, *pass, a->matrix)) return false;
    // The pass covers the visible area's whole pixels (where the view shares
    // some, the window's first part of its paint).
    if (a->shares) {
        const canvasdraw::DeviceExtents de = canvasdraw::deviceExtents(pass->matrix, pass->scaleX, pass->scaleY, dirty);
        if (!(de.minX <= a->x0 + 1e-6 && de.minY <= a->y0 + 1e-6 && de.maxX >= a->x1 - 1e-6 && de.maxY >= a->y1 - 1e-6))
            return false;
    }
    // The front laid with the copies: still the sheet's mark at most.
    if (a->onTop && !frontDrawsAtMostTheSheetsMark(*this)) return false;
    // The selection is the copies, and each draws as its original moved.
    if (sel->count() != a->copiesMade.size()) return false;
    for (const Graphic* c : a->copiesMade)
        if (!sel->graphicIsSelected(c)) return false;
    graphicpictures::Pictures& pictures = *graphicPictures_;
    if (a->drawsCopies ? !pictures.copiesDrawAsMoved() : !pictures.copiesDrawAsLent()) return false;
    // The kept canvas goes on: it names the graphics the two pictures show
    // (the originals as the canvas's picture drew them, none selected now,
    // and the copies of those the copies' picture drew, selected) and keeps
    // the pass's pixels, as a pass that draws them would.
    std::unique_ptr<nudgepicture::Target> target;
    nudgepicture::Picture* kept = nullptr;
    if (nudgepicture::Picture::enabled()) target = nudgepicture::targetOf(context, window());
    const std::optional<std::vector<draw::Rect>> stillMarks =
        target ? nudgepicture::Picture::stillFrontMarks(*this) : std::nullopt;
    const nudgepicture::HighlightState keptHighlights{shouldDrawSelectionHighlights(), isPointEditorCurrent(),
                                                      props.selectionColor, stillMarks.has_value()};
    // A front kept with the graphics is drawn a rectangle of the pass at a
    // time (as a slide draws it): a pass of one rectangle keeps it as drawn here.
    if (target && !target->standIn && (!keptHighlights.front || cairo_region_num_rectangles(target->needed) == 1))
        kept = &nudgepicture::Picture::of(*this);
    else
        nudgepicture::Picture::drop(*this);
    if (kept) {
        kept->beginPass(*target, visible, keptHighlights);
        for (const Graphic* g : a->shownDrawn) kept->noteDrawn(const_cast<Graphic*>(g)->shared_from_this(), false);
        // The copies lie at the front of the layer in their originals' order.
        const auto& list = a->layer->graphics();
        for (const std::size_t k : a->copiesDrawn) kept->noteDrawn(list[k], true);
    }
    // The two pictures, within the visible area's device pixels.
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, a->x0 / a->pass.scaleX, a->y0 / a->pass.scaleY, (a->x1 - a->x0) / a->pass.scaleX,
                    (a->y1 - a->y0) / a->pass.scaleY);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, a->shown, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, a->copies, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    ++laidAhead;
    if (a->onTop) ++laidAheadOnTop;
    if (kept && !keptHighlights.front) kept->endPass(*target, false);
    // What lies above the graphics, unless the copies' picture holds it: the
    // front, and the highlights on top laid from the copies' lent pictures.
    picturesInPass_ = nullptr;
    if (pictures.beginPass(context, window(), props, visible)) {
        picturesInPass_ = &pictures;
        pictures.setBeneathHighlightWidth(selectionHighlightThickness() / std::max(props.pixelsPerPoint, 0.01));
    }
    if (!a->onTop) {
        drawFrontDecorations(dirty, context);
        drawSelectionHighlights(dirty, context, props);
    }
    if (kept && keptHighlights.front) kept->endPass(*target, false);
    if (picturesInPass_) picturesInPass_->endPass(false);
    picturesInPass_ = nullptr;
    // The copies' pictures (and their highlights on top, unless this pass
    // drew them) borrowed in idle turns, before a nudge moves the copies;
    // then those of the graphics the canvas's picture showed where no pass
    // drew them (the Duplicate's scroll brings some into view).
    {
        std::vector<const Graphic*> shown = std::move(a->shownDrawn);
        const std::size_t selectedFrom = shown.size();
        for (const std::size_t k : a->copiesDrawn) shown.push_back(a->layer->graphics()[k].get());
        pictures.noteShownUndrawn(std::move(shown), selectedFrom, a->afterStamp);
    }
    lendCopiesHighlightsAheadStep(nullptr);
    return true;
}

void GraphicView::lendCopiesHighlightsAheadStep(const graphicpictures::Pictures* pictures) {
    // Each step in a turn of its own, after the one that asked for it.
    auto again = [this, pictures = graphicPictures_.get()] {
        fnd::RunLoop::main().performOnNextTurn(
            [this, pictures, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock()) lendCopiesHighlightsAheadStep(pictures);
            },
            fnd::DefaultRunLoopMode);
    };
    if (!pictures) return again();
    if (graphicPictures_.get() != pictures || !graphicpictures::Pictures::enabled() || !window()) return;
    if (kit::Application::inputIsWaiting()) return again();
    const ZDDrawingViewProperties props = drawingProperties();
    if (graphicPictures_->lendHighlightsAhead(1 / std::fmax(props.pixelsPerPoint, 0.01), props.selectionColor,
                                              kHighlightsAheadStep) ||
        graphicPictures_->makeShownAhead(props, selectionHighlightThickness() / std::max(props.pixelsPerPoint, 0.01),
                                         1 / std::fmax(props.pixelsPerPoint, 0.01), props.selectionColor,
                                         ZDModel::changeStamp(), kHighlightsAheadStep))
        again();
}
