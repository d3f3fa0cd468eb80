#include "gadgets.subproj/ZDBrowseTool.h"

#include "canvas/ZDAbstractDrawingView.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

// The first graphic of the canvas hit at p (groups before their members),
// locked layers included; hidden layers are passed over.
Graphic* hitGraphic(ZDModel& canvas, draw::Point p, double padding) {
    for (Graphic* g : canvas.allGraphics()) {
        ZDLayer* layer = g->layer();
        if (layer && !layer->isVisible()) continue;
        if (g->isHitByPoint(p, padding, false)) return g;
    }
    return nullptr;
}

}  // namespace

void ZDBrowseTool::updateForMousePoint(draw::Point windowPoint, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(windowPoint, nullptr);
    if (!draw::mouseInRect(p, view.visibleRect(), view.isFlipped())) {
        if (targetGraphic()) setTargetGraphic(nullptr, 0, view);
        return;
    }
    // Over the target's own badge the target stays, whatever lies below.
    if (Graphic* target = targetGraphic(); target && target->link() &&
        draw::pointInRect(p, view.linkDrawingBoundsInView(*target)))
        return;
    const bool presenting = view.presentationMode();
    const unsigned mode = presenting ? presentationHighlightMode() : BrowseHighlightMode;
    // A presentation that highlights only while the button is down (or never)
    // has no target between presses.
    if (presenting && !(mode & HighlightOnHoverFlag) && !pressed_) {
        if (targetGraphic()) setTargetGraphic(nullptr, 0, view);
        return;
    }
    // A badge names its graphic directly, even inside a group with a link.
    Graphic* g = view.areLinksVisible() ? view.graphicWithLinkUnderPoint(p) : nullptr;
    if (!g) {
        ZDModel* canvas = view.graphModel();
        g = canvas ? hitGraphic(*canvas, p, view.hitPadding()) : nullptr;
        if (!presenting) {
            // The graphic's own action, else the nearest enclosing group's.
            while (g && !g->link()) g = g->group();
        }
    }
    if (g != targetGraphic()) setTargetGraphic(g, mode, view);
}

void ZDBrowseTool::setTargetGraphic(Graphic* graphic, unsigned highlightMode, GraphicView& view) {
    const bool outlined = outlined_;
    target_ = graphic ? graphic->weak_from_this() : std::weak_ptr<Graphic>();
    highlightMode_ = graphic ? highlightMode : 0;
    // While presenting the overlay outlines the target, still and wider, in
    // the presentation colour: all the time, or only while the button is
    // down. Otherwise the view shows the target's link badge.
    view.setTargetHighlightMode(highlightMode_);
    view.setHoverTargetGraphic(graphic);
    outlined_ = graphic && ((highlightMode_ & HighlightOnHoverFlag) ||
                            (pressed_ && (highlightMode_ & HighlightWhilePressedFlag)));
    if (OverlayView* overlay = view.overlayView(); overlay && (outlined_ || outlined))
        overlay->animateTargetGraphic(outlined_ ? graphic : nullptr);
    view.setNeedsDisplay(true);
}

namespace {

// The event's location in the view's window; an event of another window is
// placed through the screen.
draw::Point locationInViewWindow(const kit::Event& event, kit::Window& w) {
    draw::Point where = event.locationInWindow;
    if (event.window && event.window != &w) where = w.convertPointFromScreen(event.window->convertPointToScreen(where));
    return where;
}

}  // namespace

void ZDBrowseTool::mouseMoved(const kit::Event& event, GraphicView& view) {
    kit::Window* w = view.window();
    if (!w) return;
    // While the button is down the target follows the pointer in every mode
    // (the release acts on what lies under it); otherwise only in the modes
    // that highlight on hover.
    if (view.presentationMode() && !pressed_ && !(presentationHighlightMode() & HighlightOnHoverFlag)) return;
    updateForMousePoint(locationInViewWindow(event, *w), view);
}

bool ZDBrowseTool::mouseDown(const kit::Event& event, GraphicView& view) {
    kit::Window* w = view.window();
    if (!w) return true;
    pressed_ = true;
    // The target is the graphic under the press, even when no movement came first.
    updateForMousePoint(event.locationInWindow, view);
    // Held weakly: the graphic may leave its canvas while the button is down.
    std::weak_ptr<Graphic> pressed = target_;
    kit::Application& app = kit::Application::shared();
    bool released = false;
    for (;;) {
        auto e = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged,
                                           std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!e) break;  // the press never ended (the application is quitting)
        if (e->type == kit::EventType::LeftMouseUp) {
            released = true;
            // A release outside the canvas view's visible part clears the target.
            updateForMousePoint(locationInViewWindow(*e, *w), view);
            break;
        }
        mouseMoved(*e, view);
    }
    pressed_ = false;
    // Only a release over the graphic that was pressed runs its action:
    // dragging off it, or onto another graphic, lets the click go.
    std::shared_ptr<Graphic> target = pressed.lock();
    const bool perform = released && target && targetGraphic() == target.get();
    ZDDocumentWindow* controller = view.documentWindow();
    // The highlight follows the pointer again before the action runs (a
    // highlight shown only while the button was down goes): the action may
    // replace the canvas, or close the window, that holds the view.
    updateForMousePoint(w->mouseLocationOutsideOfEventStream(), view);
    if (perform && controller) controller->performLinkOfGraphic(target.get());
    return true;
}

void ZDBrowseTool::becomeActiveToolInView(GraphicView& view) {
    if (kit::Window* w = view.window()) updateForMousePoint(w->mouseLocationOutsideOfEventStream(), view);
}

void ZDBrowseTool::resignActiveToolInView(GraphicView& view) {
    if (targetGraphic()) setTargetGraphic(nullptr, 0, view);
}

unsigned ZDBrowseTool::presentationHighlightMode() {
    return static_cast<unsigned>(ZDAbstractDrawingView::presentationHighlightMode());
}
