// The canvas view's size: how its frame and bounds follow the canvas (pages,
// autosizing, the unbounded canvas's margin), the zoom, and the snapping step.

#include <algorithm>
#include <cmath>

#include "DravelScale/ZDScale.h"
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
#include "kit/Window.h"

void GraphicView::setZoom(double factor) {
    if (!(factor > 0)) return;
    factor = std::clamp(factor, static_cast<double>(ZDMinZoom), ZDMaxZoom);
    if (viewModel_) viewModel_->setZoomLevel(factor);
    appliedZoomBasis_ = graphModel() ? graphModel()->zoomWYSIWYG() : 0;
    setPixelsPerPoint(factor / baseZoomFactor());
}

double GraphicView::baseZoomFactor() const {
    const ZDModel* m = graphModel();
    const int basis = m ? m->zoomWYSIWYG() : 0;
    if (basis != 1 && basis != 2) return 1.0;
    const kit::Screen screen = window() ? window()->screen() : kit::Screen::mainScreen();
    if (basis == 2) return screen.backingScaleFactor() > 0 ? screen.backingScaleFactor() : 1.0;
    const double dpi = ZDScale::screenDPI({screen.frame().size.width, screen.widthInMillimeters()});
    return dpi > 0 ? 1.0 / dpi : 1.0;
}

void GraphicView::zoomWYSIWYGAction(kit::Object*) {
    ZDModel* m = graphModel();
    if (!m || (viewModel_ && viewModel_->isReadOnly())) return;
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

void GraphicView::setPixelsPerPoint(double p) {
    if (!(p > 0) || p == zoom_) return;
    const double old = zoom_;
    zoom_ = p;
    storedVisibleRect_.reset();
    const draw::Rect V = visibleRect();
    // What should stay in sight: the whole drawing when fitted, else the
    // visible parts of the selected graphics (all of them when none shows).
    draw::Rect F;
    bool hasFocus = false;
    auto add = [&](const draw::Rect& r) {
        if (r.isEmpty()) return;
        F = hasFocus ? draw::unionRect(F, r) : r;
        hasFocus = true;
    };
    ZDModel* m = graphModel();
    if (viewModel_ && viewModel_->fitInWindow()) {
        if (m)
            for (const auto& g : m->graphics()) add(g->frame());
    } else if (ZDSelection* sel = selection()) {
        for (const auto& g : sel->selectedGraphics()) add(draw::intersectionRect(g->frame(), V));
        if (!hasFocus)
            for (const auto& g : sel->selectedGraphics()) add(g->frame());
    }
    checkCanvasSize();
    setNeedsDisplay(true);
    if (doNotScroll_ || V.isEmpty()) return;
    const draw::Rect N = visibleRect();
    draw::Rect T{V.origin.x + V.size.width / 2 - N.size.width / 2, V.origin.y + V.size.height / 2 - N.size.height / 2,
                 N.size.width, N.size.height};
    if (p > old && hasFocus && !draw::containsRect(T, F)) T = F;
    snapRectToVisible(T);
}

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

bool GraphicView::adjustsCanvasSizeOfCanvas() const {
    const auto& canvasViews = windowServices_.documentCanvasViews;
    const std::vector<GraphicView*> views = window() && canvasViews ? canvasViews() : std::vector<GraphicView*>{};
    if (views.empty()) return true;
    // Only the first window showing this canvas adjusts it.
    for (GraphicView* view : views) {
        if (view == this || (!view && views.size() == 1)) return true;
        if (view && view->graphModel() == graphModel()) return false;
    }
    return false;
}

draw::Rect GraphicView::layOutCanvasRect(bool adjust) {
    ZDModel* m = graphModel();
    const bool fits = viewModel_ && viewModel_->fitInWindow();
    for (int pass = 0;; ++pass) {
        draw::Rect R = m ? m->drawingRectWithPageSize(m->pageSize(), m->canvasSizeIsMeasuredInPages()) : draw::Rect{};
        drawingBounds_ = R;
        double margin = infiniteCanvasMarginPercent();
        if (presentationMode()) margin = selection() && !selection()->isEmpty() ? 0.5 : 0;
        const draw::Size content = enclosingScrollViewContentSizeWithoutRulers();
        const draw::Size C{content.width / zoom_, content.height / zoom_};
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
        viewFilledRect_ = R;
        if (!fits && margin > 0) {
            kit::ScrollView* sv = enclosingScrollView();
            const draw::Size whole = sv ? sv->contentSize() : content;
            R = draw::insetRect(R, -margin * whole.width / zoom_, -margin * whole.height / zoom_);
        }
        // The page count follows the content; a change means a new rectangle.
        bool changed = false;
        if (adjust && m && grows != 0 && pass < 2) {
            if (m->canvasSizeIsMeasuredInPages())
                changed = m->autoAdjustPageCount();
            else if (adjustsCanvasSizeOfCanvas())
                changed = m->autoAdjustPageCount(C, fits);
        }
        if (!changed) return storedVisibleRect_ ? draw::unionRect(R, *storedVisibleRect_) : R;
    }
}

void GraphicView::showStoredVisibleRect(const draw::Rect& r) {
    storedVisibleRect_.reset();
    // Only a rect near the canvas as laid out (within the view's own size of
    // it) is taken in: a file's rect far off or huge would leave the canvas
    // nothing to show.
    const draw::Rect V = visibleRect();
    const draw::Rect near = draw::insetRect(canvasRect_, -std::max(V.width(), 1.0), -std::max(V.height(), 1.0));
    if (!r.isEmpty() && std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.maxX()) &&
        std::isfinite(r.maxY()) && draw::intersectsRect(r, canvasRect_) && draw::containsRect(near, r)) {
        storedVisibleRect_ = r;
        checkCanvasSize();
    }
    scrollRectToVisible(r);
}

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
    if (m && m->updateGeometryForViewRect(viewFilledRect_)) R = layOutCanvasRect(false);
    canvasRect_ = R;

    // Frame and bounds only when they are off by more than a rounding.
    draw::Size want{std::floor(R.size.width * zoom_), std::floor(R.size.height * zoom_)};
    want.width = std::max(want.width, 1.0);
    want.height = std::max(want.height, 1.0);
    const draw::Rect frameNow = frame();
    if (std::fabs(frameNow.size.width - want.width) > 0.5 || std::fabs(frameNow.size.height - want.height) > 0.5)
        setFrameSize(want);
    // The bounds origin on a whole window point.
    const draw::Point O{std::floor(R.origin.x * zoom_) / zoom_, std::floor(R.origin.y * zoom_) / zoom_};
    const draw::Rect boundsNow = bounds();
    const draw::Size boundsSize{frame().size.width / zoom_, frame().size.height / zoom_};
    if (std::fabs((boundsNow.origin.x - O.x) * zoom_) > 0.1 || std::fabs((boundsNow.origin.y - O.y) * zoom_) > 0.1 ||
        std::fabs((boundsNow.size.width - boundsSize.width) * zoom_) > 0.1 ||
        std::fabs((boundsNow.size.height - boundsSize.height) * zoom_) > 0.1) {
        setBounds({O, boundsSize});
        setNeedsDisplay(true);
    }
    // The white sheet: the finite canvas, reaching to the view's edges in
    // the directions the canvas grows, so an autosizing canvas fills its view.
    sheetRect_ = m ? m->finiteCanvasRect() : draw::Rect{};
    if (m && m->autosizingBehavior() != 0) {
        const int grows = m->autosizingBehavior();
        const draw::Rect shown = bounds();
        double minX = sheetRect_.minX(), minY = sheetRect_.minY(), maxX = sheetRect_.maxX(), maxY = sheetRect_.maxY();
        if (grows & ZDAutosizeLeft) minX = std::min(minX, shown.minX());
        if (grows & ZDAutosizeRight) maxX = std::max(maxX, shown.maxX());
        if (grows & ZDAutosizeUp) minY = std::min(minY, shown.minY());
        if (grows & ZDAutosizeDown) maxY = std::max(maxY, shown.maxY());
        sheetRect_ = {minX, minY, maxX - minX, maxY - minY};
    }
    if (rulersSetUp_) updateRulerUnits();
    if (m) setCanvasSize(m->finiteCanvasRect().size);
    if (!presentationMode() && !V.isEmpty()) snapRectToVisible(V);
    isCheckingCanvasSize_ = false;
}

void GraphicView::updateForResize() {
    if (updateForResizeAfterAnimation_) return;
    if (!animatingGraphics_.empty()) {
        updateForResizeAfterAnimation_ = true;
        return;
    }
    if (viewModel_ && viewModel_->fitInWindow()) setZoom(zoomLevelToFit());
    checkCanvasSize();
}

void GraphicView::runPostponedSizeChecks() {
    const bool check = checkCanvasSizeAfterAnimation_, resize = updateForResizeAfterAnimation_;
    checkCanvasSizeAfterAnimation_ = updateForResizeAfterAnimation_ = false;
    if (resize) updateForResize();
    else if (check) checkCanvasSize();
}

double GraphicView::smallestInterestingDistance() const {
    ZDModel* m = graphModel();
    if (!m || !m->displayScale()) return 1.0;
    const double backing = window() ? window()->backingScaleFactor() : kit::Screen::mainScreen().backingScaleFactor();
    const double d = m->displayScale()->smallestInterestingDistance(zoom_ * backing);
    return d > 0 && std::isfinite(d) ? d : 1.0;
}

draw::Point GraphicView::nearestInterestingPoint(draw::Point p, bool ignoreScaleForPixelsAndPoints) const {
    ZDModel* m = graphModel();
    if (!m) return p;
    if (m->gridInfo().snapsToGrid) return m->gridPoint(p);
    const double d = smallestInterestingDistance();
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
