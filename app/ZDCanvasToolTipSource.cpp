/*
 * Answers the notes pop-up's questions about the front canvas and draws its tip in the shared
 * mouse-tip window. A poll starts with attachToFrontCanvas, which stores the view in view_; the
 * pointer, hit-test and editing queries then read that pointer and give an empty answer when it is
 * null. showTip and hideTip work on a window shared with other users, so ownership and text decide
 * whether a tip may be taken down.
 */
#include "app/ZDCanvasToolTipSource.h"

#include "DravelShapes/Graphic.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDAbstractWindowController.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/Window.h"

namespace {

// Whether another visible window of a higher level (not the mouse-tip
// window) covers the screen point.
bool windowsAboveWindowAtPoint(const kit::Window& window, draw::Point screenPoint) {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    const bool tipShown = tip.isVisible();
    const draw::Rect tipFrame = tipShown ? tip.frame() : draw::Rect();
    for (kit::Window* other : kit::Application::shared().windows()) {
        if (!other || other == &window || !other->isVisible()) continue;
        const draw::Rect f = other->frame();
        // The tip window is recognised by its frame. Without this skip, a tip under the pointer
        // could count as a covering window and pointerInView would answer nothing.
        if (tipShown && f.origin.x == tipFrame.origin.x && f.origin.y == tipFrame.origin.y &&
            f.size.width == tipFrame.size.width && f.size.height == tipFrame.size.height)
            continue;
        if (other->level() > window.level() && draw::pointInRect(screenPoint, f)) return true;
    }
    return false;
}

}  // namespace

GraphicView* ZDCanvasToolTipSource::frontCanvasView() {
    kit::Document* document = kit::DocumentController::shared().currentDocument();
    if (!document || document->windowControllers().empty()) return nullptr;
    auto* controller = dynamic_cast<ZDAbstractWindowController*>(document->windowControllers().back().get());
    return controller ? controller->dravelView() : nullptr;
}

ZDToolTips::Source* ZDCanvasToolTipSource::attachToFrontCanvas() {
    view_ = frontCanvasView();
    return view_ ? this : nullptr;
}

std::optional<draw::Point> ZDCanvasToolTipSource::pointerInView() {
    kit::Window* window = view_ ? view_->window() : nullptr;
    // A window with a sheet attached takes no canvas input, so it reports no pointer.
    if (!window || window->attachedSheet()) return std::nullopt;
    const draw::Point inWindow = window->mouseLocationOutsideOfEventStream();
    if (windowsAboveWindowAtPoint(*window, window->convertPointToScreen(inWindow))) return std::nullopt;
    const draw::Point inView = view_->convertPointFromView(inWindow, nullptr);
    // visibleRect leaves out the parts of the canvas that are scrolled out of sight.
    if (!draw::pointInRect(inView, view_->visibleRect())) return std::nullopt;
    return inView;
}

draw::Point ZDCanvasToolTipSource::pointerOnScreen() {
    kit::Window* window = view_ ? view_->window() : nullptr;
    if (!window) return kit::Application::shared().mouseLocation();
    return window->convertPointToScreen(window->mouseLocationOutsideOfEventStream());
}

std::shared_ptr<Graphic> ZDCanvasToolTipSource::graphicUnderPoint(draw::Point viewPoint) {
    return view_ ? view_->graphicUnderPoint(viewPoint, HitOptions) : nullptr;
}

const Graphic* ZDCanvasToolTipSource::editedGraphicAncestor() {
    Graphic* editing = view_ ? view_->editingGraphic() : nullptr;
    return editing ? editing->greatestAncestor() : nullptr;
}

void ZDCanvasToolTipSource::showTip(const draw::AttributedString& text, draw::Point screenPoint) {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    // hideTip takes the tip down by this same owner, so it has to be set whenever a tip is shown.
    tip.setOwner(this);
    // A pointer at (300, 400) gives a rectangle with origin (300, 390) and size 10 by 10, its top
    // edge at the pointer.
    tip.showMouseTipWithAttributedTitle(
        text, draw::Rect(screenPoint.x, screenPoint.y - ActiveSize, ActiveSize, ActiveSize), MaxWidth,
        draw::RectEdge::MinY, 0);
}

void ZDCanvasToolTipSource::hideTip() {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    // A plain tip shown since (a drag's size or position) is someone else's.
    if (tip.text() != tip.attributedTitle().string()) return;
    tip.hideMouseTipForOwner(this);
}
