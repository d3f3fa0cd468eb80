// ZoomScrollView: the canvas view's scroll view, with Ctrl and the wheel
// zooming through the zoom list, and the overlay above the canvas.

#include <algorithm>
#include <cmath>

#include "DravelShapes/layout/LayoutManager.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "control.subproj/DravelViewModel.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"

ZoomScrollView::ZoomScrollView(const draw::Rect& frame) : kit::ScrollView(frame) {
    disableScrollWheelZooming_ = fnd::UserDefaults::standardUserDefaults().boolForKey(DisableScrollWheelZoomingKey);
    setHasHorizontalScroller(true);
    setHasVerticalScroller(true);
    setAutoresizingMask(WidthSizable | HeightSizable);
    auto& center = fnd::NotificationCenter::defaultCenter();
    // A scroll moves the canvas under the overlay: its layers would lie in
    // the wrong places, so they go, and guides and handles are drawn again.
    overlayObservers_.push_back(center.addObserver(kit::ViewBoundsDidChangeNotification, contentView(),
                                                   [this](const fnd::Notification&) {
                                                       if (!overlay_) return;
                                                       overlay_->clearAnimations();
                                                       overlay_->setNeedsDisplay(true);
                                                   }));
    overlayObservers_.push_back(center.addObserver(LayoutAnimationTypeDidChangeNotification, nullptr,
                                                   [this](const fnd::Notification&) {
                                                       if (overlay_) overlay_->clearAnimations();
                                                   }));
    tile();
}

ZoomScrollView::~ZoomScrollView() = default;

void ZoomScrollView::tile() {
    kit::ScrollView::tile();
    kit::ClipView* clip = contentView();
    if (!clip) return;
    if (!overlay_) {
        // Added last: above the clip view (and so above the canvas).
        overlay_ = addSubview(std::make_unique<OverlayView>(clip->frame()));
        overlay_->setFinishedAnimatingHandler([this](Graphic& g) { finishedAnimatingGraphic(g); });
    } else if (overlay_->frame() != clip->frame()) {
        overlay_->setFrame(clip->frame());
    }
}

void ZoomScrollView::finishedAnimatingGraphic(Graphic& graphic) {
    if (GraphicView* gv = graphicView()) gv->finishedAnimatingGraphic(graphic);
}

GraphicView* ZoomScrollView::graphicView() const { return dynamic_cast<GraphicView*>(documentView()); }

double ZoomScrollView::currentZoom() const { return graphicView() ? graphicView()->zoom() : 1.0; }

void ZoomScrollView::setZoom(double zoom) {
    GraphicView* gv = graphicView();
    if (!gv || !(zoom > 0)) return;
    gv->setZoom(zoom);
    if (gv->viewModel() && gv->viewModel()->fitInWindow() && zoom != gv->zoomLevelToFit()) gv->updateForResize();
}

void ZoomScrollView::zoomToFitInWindow() {
    if (GraphicView* gv = graphicView()) gv->setZoom(gv->zoomLevelToFit());
}

void ZoomScrollView::scrollWheel(const kit::Event& e) {
    if (disableScrolling_) return;
    // Ctrl and the wheel zoom, one step of the zoom list per notch (a
    // touchpad's small deltas add up to a notch first).
    // Command at the start of a gesture decides for its momentum too.
    if (e.momentumPhase == kit::EventPhase::None) allowZoom_ = e.has(kit::EventModifierFlags::Command);
    if (allowZoom_ && !disableScrollWheelZooming_) {
        GraphicView* gv = graphicView();
        if (!gv) return;
        wheelZoom_ += e.hasPreciseScrollingDeltas ? e.scrollingDeltaY / 40 : e.deltaY;
        while (wheelZoom_ >= 1) {
            wheelZoom_ -= 1;
            if (gv->viewModel()) gv->viewModel()->setFitInWindow(false);
            gv->zoomIn(nullptr);
        }
        while (wheelZoom_ <= -1) {
            wheelZoom_ += 1;
            if (gv->viewModel()) gv->viewModel()->setFitInWindow(false);
            gv->zoomOut(nullptr);
        }
        return;
    }
    wheelZoom_ = 0;
    kit::ScrollView::scrollWheel(e);
}

void ZoomScrollView::setFrame(const draw::Rect& frame) {
    kit::ScrollView::setFrame(frame);
    if (GraphicView* gv = graphicView()) gv->checkCanvasSize();
}

