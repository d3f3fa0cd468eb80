// ZoomScrollView: the canvas view's scroll view, with Ctrl and the wheel
// zooming, and the overlay above the canvas.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DravelShapes/layout/LayoutManager.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/DravelViewModel.h"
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
    // Command at the start of a gesture decides for its momentum too.
    if (e.momentumPhase == kit::EventPhase::None) allowZoom_ = e.has(kit::EventModifierFlags::Command);
    if (allowZoom_ && !disableScrollWheelZooming_) {
        GraphicView* gv = graphicView();
        if (!gv) return;
        // The wheel's deltas count notches, a touchpad's pixels; the zoom
        // step counts scroll lines. (kit's clip view never stretches past
        // the document's edge, so there is no overscroll to scroll back.)
        const double lines = e.hasPreciseScrollingDeltas ? e.scrollingDeltaY / PixelsPerScrollLine
                                                         : e.deltaY * LinesPerWheelNotch;
        if (lines != 0) incrementZoom(lines);
        return;
    }
    kit::ScrollView::scrollWheel(e);
}

void ZoomScrollView::incrementZoom(double delta) {
    const double zoom = currentZoom();
    if (!(zoom > 0) || !std::isfinite(delta)) return;
    constexpr double ln2 = static_cast<double>(0.6931471824645996f);
    const double raised = std::exp2(delta / 30.0 + std::log(zoom) / ln2);
    // Rounded to two decimals, half away from zero, on the value's decimal
    // text (so "1.005000" gives 1.01, as a decimal number would).
    char text[64];
    std::snprintf(text, sizeof text, "%f", raised);
    const char* point = std::strchr(text, '.');
    if (!point) return;
    long long hundredths = std::strtoll(text, nullptr, 10) * 100;
    for (int i = 1; i <= 2 && point[i] >= '0' && point[i] <= '9'; ++i)
        hundredths += (point[i] - '0') * (i == 1 ? 10 : 1);
    if (point[1] && point[2] && point[3] >= '5' && point[3] <= '9') ++hundredths;
    const double rounded = static_cast<double>(hundredths) / 100.0;
    setZoom(rounded);
}

void ZoomScrollView::setFrame(const draw::Rect& frame) {
    kit::ScrollView::setFrame(frame);
    if (GraphicView* gv = graphicView()) gv->checkCanvasSize();
}

