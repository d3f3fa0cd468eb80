// Graphics sliding to new frames: the overlay plays each move above the
// canvas, which leaves the moved graphics as drawn until the last move ends.
// The entry point for the model's moves (a layout's slide) is animateGraphic.

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"

namespace {

// The canvas views alive, for the model's moves.
std::vector<GraphicView*>& liveViews() {
    static std::vector<GraphicView*> views;
    return views;
}

}  // namespace

void GraphicView::registerForAnimations(bool on) {
    auto& views = liveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    if (on) views.push_back(this);
}

void GraphicView::animateMovedGraphics(ZDModel& model, const MovedFrames& oldFrames) {
    if (oldFrames.empty() || LayoutManager::animationType() != 1) return;
    const std::vector<GraphicView*> views = liveViews();  // a copy: drawing may make or drop views
    for (GraphicView* view : views) {
        if (view->graphModel() != &model || !view->window()) continue;
        view->prepareForGraphicAnimations();
        for (const auto& [graphic, old] : oldFrames)
            if (graphic) view->animateGraphic(graphic, old, graphic->bounds());
    }
}

void GraphicView::installLayoutMoveAnimations() {
    LayoutManager::setMoveAnimationHook(&GraphicView::animateMovedGraphics);
}

OverlayView* GraphicView::overlayView() const {
    auto* scroll = dynamic_cast<ZoomScrollView*>(enclosingScrollView());
    return scroll ? scroll->overlayView() : nullptr;
}

void GraphicView::prepareForGraphicAnimations() {
    animatingGraphics_.clear();
    animatedGraphics_.clear();
    if (OverlayView* overlay = overlayView()) overlay->clearAnimations();
}

namespace {

// The graphic with the lines joined to it and the labels of those lines:
// they move with it.
std::vector<const Graphic*> withConnectedLines(const Graphic& graphic) {
    std::vector<const Graphic*> out{&graphic};
    for (const Graphic* line : graphic.connectedLinelikeGraphics()) {
        out.push_back(line);
        std::vector<Graphic*> labels;
        line->addLabelGraphics(labels);
        out.insert(out.end(), labels.begin(), labels.end());
    }
    return out;
}

}  // namespace

bool GraphicView::isAnimatingGraphic(const Graphic* graphic) const {
    return std::find(animatingGraphics_.begin(), animatingGraphics_.end(), graphic) != animatingGraphics_.end();
}

void GraphicView::rebuildAnimatingGraphics() {
    // A line or label stays while any graphic still sliding connects it.
    animatingGraphics_.clear();
    for (const auto& weak : animatedGraphics_) {
        auto g = weak.lock();
        if (!g) continue;
        for (const Graphic* member : withConnectedLines(*g))
            if (std::find(animatingGraphics_.begin(), animatingGraphics_.end(), member) == animatingGraphics_.end())
                animatingGraphics_.push_back(member);
    }
}

void GraphicView::animateGraphic(const std::shared_ptr<Graphic>& graphic, const draw::Rect& startFrame,
                                 const draw::Rect& endFrame) {
    if (!graphic || LayoutManager::animationType() != 1) return;
    // A change of less than a point shows nothing worth sliding.
    const double dx = endFrame.x() - startFrame.x(), dy = endFrame.y() - startFrame.y();
    if (std::fabs(endFrame.width() - startFrame.width()) <= 1.0 && std::fabs(endFrame.height() - startFrame.height()) <= 1.0 &&
        dx * dx + dy * dy < 1.0)
        return;
    if (graphic->model() != graphModel()) return;
    OverlayView* overlay = overlayView();
    if (!overlay) return;
    overlay->animate(graphic, overlay->convertRectFromView(startFrame, this), overlay->convertRectFromView(endFrame, this));
    if (std::none_of(animatedGraphics_.begin(), animatedGraphics_.end(),
                     [&](const std::weak_ptr<Graphic>& w) { return w.lock() == graphic; }))
        animatedGraphics_.push_back(graphic);
    rebuildAnimatingGraphics();
}

void GraphicView::finishedAnimatingGraphic(Graphic& graphic) {
    if (animatingGraphics_.empty()) return;
    animatedGraphics_.erase(std::remove_if(animatedGraphics_.begin(), animatedGraphics_.end(),
                                           [&](const std::weak_ptr<Graphic>& w) {
                                               auto g = w.lock();
                                               return !g || g.get() == &graphic;
                                           }),
                            animatedGraphics_.end());
    rebuildAnimatingGraphics();
    if (!animatingGraphics_.empty()) return;
    runPostponedSizeChecks();
    scrollSelectionToVisible(nullptr);
    setNeedsDisplay(true);
}
