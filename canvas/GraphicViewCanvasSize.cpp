// The canvas view's size: how its frame and bounds follow the canvas (pages,
// autosizing, the unbounded canvas's margin), the zoom, and the snapping step.

#include <algorithm>
#include <cmath>

#include "DravelScale/ZDScale.h"
#include "canvas/ZDZoomBasis.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "control.subproj/core/DravelViewModel.h"
#include "kit/RulerView.h"
#include "kit/Screen.h"
#include "kit/ScrollView.h"
#include "kit/ViewMarks.h"
#include "kit/Window.h"

// Turns a zoom level, as the user sees it, into pixels per point. The clamped level goes to the
// view model, then is divided by the base factor: level 2 with a base of 0.5 gives 4 pixels per
// point.
void GraphicView::setZoom(double factor) {
    // Written as a negation so that NaN is turned away along with zero and negative levels.
    if (!(factor > 0)) return;
    factor = std::clamp(factor, static_cast<double>(ZDMinZoom), ZDMaxZoom);
    if (viewModel_) viewModel_->setZoomLevel(factor);
    // Remembers which basis the pixels per point below were worked out from; 0 stands in when
    // there is no model.
    appliedZoomBasis_ = graphModel() ? graphModel()->zoomWYSIWYG() : 0;
    setPixelsPerPoint(pixelsPerPointForZoomLevel(factor));
}

// The limits hold for the level, not for the result: with a base below 1 the pixels per point may
// exceed ZDMaxZoom.
double GraphicView::pixelsPerPointForZoomLevel(double factor) const {
    return std::clamp(factor, static_cast<double>(ZDMinZoom), ZDMaxZoom) / baseZoomFactor();
}

// The screen is that of the window, or the main screen while the view is in none, so the factor
// can differ from one screen to another.
double GraphicView::baseZoomFactor() const {
    const ZDModel* m = graphModel();
    const int basis = m ? m->zoomWYSIWYG() : 0;
    if (basis != 1 && basis != 2) return 1.0;
    return ZDBaseZoomFactor(m, window() ? window()->screen() : kit::Screen::mainScreen());
}

// The divisor between a zoom level and pixels per point. It is never zero or negative: a screen
// that reports no usable scale or density counts as 1. With basis 2 and a backing scale of 2,
// level 1 becomes half a pixel per point; with basis 1 and a screenDPI result of 1.25, the base is
// 0.8 and level 1 becomes 1.25.
double ZDBaseZoomFactor(const ZDModel* m, const kit::Screen& screen) {
    const int basis = m ? m->zoomWYSIWYG() : 0;
    if (basis != 1 && basis != 2) return 1.0;
    if (basis == 2) return screen.backingScaleFactor() > 0 ? screen.backingScaleFactor() : 1.0;
    const double dpi = ZDScale::screenDPI({screen.frame().size.width, screen.widthInMillimeters()});
    return dpi > 0 ? 1.0 / dpi : 1.0;
}

// Switches the basis between 0 and 1; a basis of 2 also goes to 0. Nothing happens without a model
// or when the document is read-only.
void GraphicView::zoomWYSIWYGAction(kit::Object*) {
    ZDModel* m = graphModel();
    if (!m || (viewModel_ && viewModel_->isReadOnly())) return;
    // Read before the basis changes, so that the same level can be applied again at the end.
    const double shown = viewModel_ && viewModel_->zoomLevel() > 0 ? viewModel_->zoomLevel() : zoomLevel();
    fnd::UndoManager* undo = m->undoManager();
    if (undo) undo->beginUndoGrouping();
    m->setZoomWYSIWYG(m->zoomWYSIWYG() == 0 ? 1 : 0, undo);
    if (undo) {
        undo->setActionName(fnd::localizedString("True Size Zoom", "UndoStrings", nullptr, "True Size Zoom"));
        undo->endUndoGrouping();
    }
    // The zoom shown stays; the pixels per point follow the new basis.
    setZoom(shown);
}

// Returns false and leaves F untouched when there is nothing to keep in sight; otherwise F is the
// union of the rectangles found.
bool GraphicView::zoomFocus(const draw::Rect& V, bool fits, draw::Rect& F) const {
    // What should stay in sight: the whole drawing when fitted, else the
    // visible parts of the selected graphics (all of them when none shows).
    bool hasFocus = false;
    auto add = [&](const draw::Rect& r) {
        if (r.isEmpty()) return;
        // The first rectangle replaces F, so whatever the caller passed in never enters the union.
        F = hasFocus ? draw::unionRect(F, r) : r;
        hasFocus = true;
    };
    ZDModel* m = graphModel();
    if (fits) {
        if (m)
            for (const auto& g : m->graphics()) add(g->frame());
    } else if (ZDSelection* sel = selection()) {
        // A selected graphic out of sight gives an empty intersection, which add skips. With one
        // of two selected graphics showing, only its visible part counts.
        for (const auto& g : sel->selectedGraphics()) add(draw::intersectionRect(g->frame(), V));
        if (!hasFocus)
            for (const auto& g : sel->selectedGraphics()) add(g->frame());
    }
    return hasFocus;
}

// Centres a rectangle of the new visible size N on the middle of the old one, V. From V = {0, 0,
// 400, 300} and N 200 by 150 comes {100, 75, 200, 150}. When zooming in would lose a focus such as
// {10, 10, 50, 40}, the focus itself becomes the target; zooming out keeps the centre.
draw::Rect GraphicView::zoomTarget(const draw::Rect& V, const draw::Rect& N, bool zoomingIn, const draw::Rect* F) {
    draw::Rect T{V.origin.x + V.size.width / 2 - N.size.width / 2, V.origin.y + V.size.height / 2 - N.size.height / 2,
                 N.size.width, N.size.height};
    if (zoomingIn && F && !draw::containsRect(T, *F)) T = *F;
    return T;
}

// Applies a new scale: lets go of the stored rectangle, lays the canvas out again and scrolls to
// the zoom target. placementForZoom works out the same result ahead of time, so a change to the
// steps here has to be made there too.
void GraphicView::setPixelsPerPoint(double p) {
    // Returns before zoomAheadBegins, so that call is always paired with zoomAheadEnds below.
    if (!(p > 0) || p == zoom_) return;
    const double old = zoom_;
    zoomAheadBegins(p);
    zoom_ = p;
    // layOutCanvasRect would otherwise keep the canvas stretched to a rectangle stored at the old
    // zoom.
    storedVisibleRect_.reset();
    // Taken before checkCanvasSize changes frame and bounds; the visibleRect() call after it
    // supplies the new size.
    const draw::Rect V = visibleRect();
    draw::Rect F;
    const bool hasFocus = zoomFocus(V, viewModel_ && viewModel_->fitInWindow(), F);
    checkCanvasSize();
    setNeedsDisplay(true);
    if (!doNotScroll_ && !V.isEmpty()) snapRectToVisible(zoomTarget(V, visibleRect(), p > old, hasFocus ? &F : nullptr));
    zoomAheadEnds();
}

// Foretells what setPixelsPerPoint would show at p without changing the view. There is no answer
// where the zoom would not scroll in the usual way: no clip view, scrolling turned off, nothing
// visible, a presentation, a fitted canvas or graphics still sliding.
std::optional<GraphicView::ZoomPlacement> GraphicView::placementForZoom(double p) const {
    auto* clip = dynamic_cast<kit::ClipView*>(superview());
    const draw::Rect V = visibleRect();
    if (!(p > 0) || !clip || doNotScroll_ || V.isEmpty() || presentationMode() ||
        (viewModel_ && viewModel_->fitInWindow()) || !animatingGraphics_.empty())
        return std::nullopt;
    ZoomPlacement out;
    out.pixelsPerPoint = p;
    // As checkCanvasSize lays the view out at p (the stored visible rect
    // let go, as the zoom lets it go).
    draw::Rect filled, drawing;
    out.canvasRect = canvasRectAt(p, false, filled, drawing);
    canvasFrameAndBounds(out.canvasRect, p, out.frameSize, out.bounds);
    out.sheetRect = sheetRectFor(out.bounds);
    // The view's points to the clip view's and back, for that frame and
    // those bounds (a flipped view in a clip view flipped with it).
    const draw::Point f0 = frame().origin;
    const draw::Rect docFrame{f0, out.frameSize};
    const draw::Point O = out.bounds.origin;
    // With p = 2, a bounds origin of (-50, 0) and the frame at (0, 0), the point (100, 40) lands
    // at (300, 80).
    auto toClip = [&](draw::Point q) { return draw::Point{f0.x + (q.x - O.x) * p, f0.y + (q.y - O.y) * p}; };
    auto shownFrom = [&](draw::Point origin) {
        const draw::Rect c = draw::intersectionRect({origin, clip->bounds().size}, docFrame);
        // The inverse of toClip, after cutting off what lies outside the frame: a clip of 800 by
        // 600 at (300, 80), wholly inside it, shows {100, 40, 400, 300}.
        return draw::Rect{O.x + (c.minX() - f0.x) / p, O.y + (c.minY() - f0.y) / p, c.width() / p, c.height() / p};
    };
    const draw::Size clipSize = clip->bounds().size;
    // checkCanvasSize keeps the visible rect's origin, then the zoom scrolls to its target.
    const draw::Rect N = shownFrom(kit::constrainedClipOrigin(toClip(V.origin), docFrame, clipSize));
    draw::Rect F;
    const bool hasFocus = zoomFocus(V, false, F);
    const draw::Rect T = zoomTarget(V, N, p > zoom_, hasFocus ? &F : nullptr);
    out.visible = shownFrom(kit::constrainedClipOrigin(toClip(T.origin), docFrame, clipSize));
    if (out.visible.isEmpty()) return std::nullopt;
    return out;
}

// A horizontal ruler costs height and a vertical one width: 800 by 600 with two rulers 20 thick
// leaves 780 by 580. The result is empty without a scroll view and never negative.
draw::Size GraphicView::enclosingScrollViewContentSizeWithoutRulers() const {
    kit::ScrollView* sv = enclosingScrollView();
    if (!sv) return {};
    draw::Size s = sv->contentSize();
    if (sv->rulersVisible()) {
        if (kit::RulerView* h = sv->horizontalRulerView(); h && sv->hasHorizontalRuler()) s.height -= h->requiredThickness();
        if (kit::RulerView* v = sv->verticalRulerView(); v && sv->hasVerticalRuler()) s.width -= v->requiredThickness();
    }
    return {std::max(0.0, s.width), std::max(0.0, s.height)};
}

double GraphicView::infiniteCanvasMarginPercent() const {
    ZDModel* m = graphModel();
    return m ? m->visibleVoidAsAPercentageOfViewportSize() : 0;
}

// The smaller ratio wins, so both sides fit: a 1600 by 900 drawing in 800 by 600 gives 0.5, not
// 0.67. An empty drawing or viewport gives 1.
double GraphicView::zoomLevelToFit() const {
    ZDModel* m = graphModel();
    const draw::Size S = enclosingScrollViewContentSizeWithoutRulers();
    const draw::Rect R = m ? m->drawingRectWithPageSize(m->pageSize(), m->canvasSizeIsMeasuredInPages()) : drawingBounds_;
    if (!(R.size.width > 0) || !(R.size.height > 0) || !(S.width > 0) || !(S.height > 0)) return 1.0;
    return std::min(S.width / R.size.width, S.height / R.size.height);
}

double GraphicView::zoomLevelToFitOnCanvasGraphics() const {
    ZDModel* m = graphModel();
    kit::View* clip = superview();
    if (!m || !clip) return 1.0;
    draw::Rect r = m->finiteCanvasRect();
    if (r.size.width <= 0 || r.size.height <= 0) return 1.0;
    return std::min(clip->bounds().size.width / r.size.width, clip->bounds().size.height / r.size.height);
}

// The first view in the window list that shows this model does the adjusting. For two views A and
// B on one model, A gets true and B, meeting A first, gets false. Without a window or a list, the
// view adjusts for itself.
bool GraphicView::adjustsCanvasSizeOfCanvas() const {
    const auto& canvasViews = windowServices_.documentCanvasViews;
    const std::vector<GraphicView*> views = window() && canvasViews ? canvasViews() : std::vector<GraphicView*>{};
    if (views.empty()) return true;
    // Only the first window showing this canvas adjusts it.
    for (GraphicView* view : views) {
        // A single null entry counts as this view.
        if (view == this || (!view && views.size() == 1)) return true;
        if (view && view->graphModel() == graphModel()) return false;
    }
    return false;
}

// Builds three rectangles in canvas units: `drawing` is the model's own, `filled` is widened to
// fill the viewport, and the result adds the margin. At zoom 2 a viewport of 800 by 600 is 400 by
// 300, so a canvas 300 wide that does not grow sideways moves 50 to the left and becomes 400 wide.
draw::Rect GraphicView::canvasRectAt(double zoom, bool fits, draw::Rect& filled, draw::Rect& drawing) const {
    ZDModel* m = graphModel();
    draw::Rect R = m ? m->drawingRectWithPageSize(m->pageSize(), m->canvasSizeIsMeasuredInPages()) : draw::Rect{};
    drawing = R;
    double margin = infiniteCanvasMarginPercent();
    if (presentationMode()) margin = selection() && !selection()->isEmpty() ? 0.5 : 0;
    const draw::Size content = enclosingScrollViewContentSizeWithoutRulers();
    const draw::Size C{content.width / zoom, content.height / zoom};
    // Room left over beside the canvas: centred unless the canvas grows
    // that way (and is not fitted), so a growing canvas starts at its edge.
    const int grows = m ? m->autosizingBehavior() : 0;
    if (C.width > R.size.width) {
        if (fits || !(grows & (ZDAutosizeRight | ZDAutosizeLeft)))
            R.origin.x -= std::floor(static_cast<float>((C.width - R.size.width) * 0.5f));
        R.size.width = C.width;
    }
    if (C.height > R.size.height) {
        if (fits || !(grows & (ZDAutosizeUp | ZDAutosizeDown)))
            R.origin.y -= std::floor(static_cast<float>((C.height - R.size.height) * 0.5f));
        R.size.height = C.height;
    }
    filled = R;
    if (!fits && margin > 0) {
        kit::ScrollView* sv = enclosingScrollView();
        const draw::Size whole = sv ? sv->contentSize() : content;
        // The margin is a fraction of the viewport added on each side: 0.5 of 800 pixels at zoom 2
        // adds 200 units left and right.
        R = draw::insetRect(R, -margin * whole.width / zoom, -margin * whole.height / zoom);
    }
    return R;
}

// Lays out and, with `adjust`, lets the model change its page count, starting over after each
// change. It also refreshes viewFilledRect_ and drawingBounds_.
draw::Rect GraphicView::layOutCanvasRect(bool adjust) {
    ZDModel* m = graphModel();
    const bool fits = viewModel_ && viewModel_->fitInWindow();
    for (int pass = 0;; ++pass) {
        const draw::Rect R = canvasRectAt(zoom_, fits, viewFilledRect_, drawingBounds_);
        // The page count follows the content; a change means a new rectangle.
        bool changed = false;
        const int grows = m ? m->autosizingBehavior() : 0;
        // The limit on passes ends the loop even if the model reports a change every time: after
        // two adjustments the third pass only lays out.
        if (adjust && m && grows != 0 && pass < 2) {
            const draw::Size content = enclosingScrollViewContentSizeWithoutRulers();
            const draw::Size C{content.width / zoom_, content.height / zoom_};
            if (m->canvasSizeIsMeasuredInPages())
                changed = m->autoAdjustPageCount();
            else if (adjustsCanvasSizeOfCanvas())
                changed = m->autoAdjustPageCount(C, fits);
        }
        if (!changed) return storedVisibleRect_ ? draw::unionRect(R, *storedVisibleRect_) : R;
        // The canvas changed: nothing drawn ahead stands for it.
        dropZoomsAhead();
    }
}

void GraphicView::showStoredVisibleRect(const draw::Rect& r) {
    storedVisibleRect_.reset();
    // Only a rect near the canvas as laid out (within the view's own size of
    // it) is taken in: a file's rect far off or huge would leave the canvas
    // nothing to show.
    const draw::Rect V = visibleRect();
    // For a canvas of 1000 by 800 at the origin and a view of 400 by 300, this reaches from (-400,
    // -300) to (1400, 1100).
    const draw::Rect near = draw::insetRect(canvasRect_, -std::max(V.width(), 1.0), -std::max(V.height(), 1.0));
    if (!r.isEmpty() && std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.maxX()) &&
        std::isfinite(r.maxY()) && draw::intersectsRect(r, canvasRect_) && draw::containsRect(near, r)) {
        // Set before checkCanvasSize, whose layout joins it to the canvas. A rectangle turned down
        // here is still scrolled to below, as far as the canvas allows.
        storedVisibleRect_ = r;
        checkCanvasSize();
    }
    scrollRectToVisible(r);
}

// Brings frame, bounds and sheet into line with the canvas, then scrolls back to what was visible.
// The first flag makes calls that lead back here return at once; while graphics slide, the work
// waits for runPostponedSizeChecks.
void GraphicView::checkCanvasSize() {
    if (isCheckingCanvasSize_ || checkCanvasSizeAfterAnimation_) return;
    if (!animatingGraphics_.empty()) {
        checkCanvasSizeAfterAnimation_ = true;
        return;
    }
    isCheckingCanvasSize_ = true;
    const draw::Rect V = visibleRect();
    ZDModel* m = graphModel();
    draw::Rect R = layOutCanvasRect(true);
    // The canvas takes in what the view shows (an unbounded canvas grows to it).
    if (m && m->updateGeometryForViewRect(viewFilledRect_)) {
        // Without adjusting this time, so the page count is not worked out again for the geometry
        // just updated.
        R = layOutCanvasRect(false);
        dropZoomsAhead();
    }
    canvasRect_ = R;

    draw::Size frameSize;
    draw::Rect wanted;
    canvasFrameAndBounds(R, zoom_, frameSize, wanted);
    if (frameSize != frame().size) setFrameSize(frameSize);
    // Worked out again because setting the frame size can alter the bounds that this compares
    // with.
    canvasFrameAndBounds(R, zoom_, frameSize, wanted);
    if (wanted != bounds()) {
        setBounds(wanted);
        setNeedsDisplay(true);
    }
    // Uses the bounds just set, since a growing sheet reaches to their edges.
    sheetRect_ = sheetRectFor(bounds());
    if (rulersSetUp_) updateRulerUnits();
    if (m) setCanvasSize(m->finiteCanvasRect().size);
    if (!presentationMode() && !V.isEmpty()) snapRectToVisible(V);
    isCheckingCanvasSize_ = false;
}

void GraphicView::canvasFrameAndBounds(const draw::Rect& R, double zoom, draw::Size& frameSize, draw::Rect& out) const {
    // Frame and bounds only when they are off by more than a rounding.
    draw::Size want{std::floor(R.size.width * zoom), std::floor(R.size.height * zoom)};
    want.width = std::max(want.width, 1.0);
    want.height = std::max(want.height, 1.0);
    const draw::Rect frameNow = frame();
    frameSize = std::fabs(frameNow.size.width - want.width) > 0.5 || std::fabs(frameNow.size.height - want.height) > 0.5
                    ? want
                    : frameNow.size;
    // The bounds origin on a whole window point.
    const draw::Point O{std::floor(R.origin.x * zoom) / zoom, std::floor(R.origin.y * zoom) / zoom};
    const draw::Rect boundsNow = bounds();
    // Derived from the frame rather than from R, so that frame divided by bounds is exactly the
    // zoom despite the rounding.
    const draw::Size boundsSize{frameSize.width / zoom, frameSize.height / zoom};
    out = std::fabs((boundsNow.origin.x - O.x) * zoom) > 0.1 || std::fabs((boundsNow.origin.y - O.y) * zoom) > 0.1 ||
                  std::fabs((boundsNow.size.width - boundsSize.width) * zoom) > 0.1 ||
                  std::fabs((boundsNow.size.height - boundsSize.height) * zoom) > 0.1
              ? draw::Rect{O, boundsSize}
              : boundsNow;
}

// Only ever enlarges the sheet. One spanning 0 to 600 that grows right, in a view showing -100 to
// 900, becomes 0 to 900; its left edge stays.
draw::Rect GraphicView::sheetRectFor(const draw::Rect& shown) const {
    // The white sheet: the finite canvas, reaching to the view's edges in
    // the directions the canvas grows, so an autosizing canvas fills its view.
    ZDModel* m = graphModel();
    draw::Rect sheet = m ? m->finiteCanvasRect() : draw::Rect{};
    if (m && m->autosizingBehavior() != 0) {
        const int grows = m->autosizingBehavior();
        double minX = sheet.minX(), minY = sheet.minY(), maxX = sheet.maxX(), maxY = sheet.maxY();
        if (grows & ZDAutosizeLeft) minX = std::min(minX, shown.minX());
        if (grows & ZDAutosizeRight) maxX = std::max(maxX, shown.maxX());
        if (grows & ZDAutosizeUp) minY = std::min(minY, shown.minY());
        if (grows & ZDAutosizeDown) maxY = std::max(maxY, shown.maxY());
        sheet = {minX, minY, maxX - minX, maxY - minY};
    }
    return sheet;
}

void GraphicView::updateForResize() {
    if (updateForResizeAfterAnimation_) return;
    if (!animatingGraphics_.empty()) {
        updateForResizeAfterAnimation_ = true;
        return;
    }
    if (viewModel_ && viewModel_->fitInWindow()) setZoom(zoomLevelToFit());
    // Needed even after setZoom, which lays nothing out when the scale comes out the same.
    checkCanvasSize();
}

// The flags are copied and cleared first, because both checks return at once while their own flag
// is set. A resize includes the canvas check, so only one of them runs.
void GraphicView::runPostponedSizeChecks() {
    const bool check = checkCanvasSizeAfterAnimation_, resize = updateForResizeAfterAnimation_;
    checkCanvasSizeAfterAnimation_ = updateForResizeAfterAnimation_ = false;
    if (resize) updateForResize();
    else if (check) checkCanvasSize();
}

// Always positive and finite, which nearestInterestingPoint relies on when it takes remainders by
// it.
double GraphicView::smallestInterestingDistance() const {
    ZDModel* m = graphModel();
    if (!m || !m->displayScale()) return 1.0;
    const double backing = window() ? window()->backingScaleFactor() : kit::Screen::mainScreen().backingScaleFactor();
    const double d = m->displayScale()->smallestInterestingDistance(zoom_ * backing);
    return d > 0 && std::isfinite(d) ? d : 1.0;
}

// A grid that snaps takes precedence over the zoom's own step.
draw::Point GraphicView::nearestInterestingPoint(draw::Point p, bool ignoreScaleForPixelsAndPoints) const {
    ZDModel* m = graphModel();
    if (!m) return p;
    if (m->gridInfo().snapsToGrid) return m->gridPoint(p);
    const double d = smallestInterestingDistance();
    // The remainder is the signed distance to the nearest multiple of d: 7.3 with a step of 0.5
    // gives -0.2, so the point moves to 7.5.
    p.x -= std::remainder(p.x, d);
    p.y -= std::remainder(p.y, d);
    if (ignoreScaleForPixelsAndPoints && m->displayScale()) {
        const int units = m->displayScale()->displayUnits();
        if (units == 8 || units == 9) {
            p.x = std::nearbyint(p.x);
            p.y = std::nearbyint(p.y);
        }
    }
    return p;
}
