// The canvas view as a drag destination: what it does with a drag is the
// installed drop handler's (the pasteboard commands install theirs).

#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/OverlayView.h"
#include "kit/DragAndDrop.h"

namespace {

// The slot lives in a function-local static, so every canvas view shares one handler. Returning a
// reference lets the setter replace what the getter reads; it is null until something is
// installed.
std::shared_ptr<GraphicViewDragging::DropHandler>& installedDropHandler() {
    static std::shared_ptr<GraphicViewDragging::DropHandler> handler;
    return handler;
}

}  // namespace

void GraphicViewDragging::setDropHandler(std::shared_ptr<DropHandler> handler) {
    installedDropHandler() = std::move(handler);
}

std::shared_ptr<GraphicViewDragging::DropHandler> GraphicViewDragging::dropHandler() { return installedDropHandler(); }

void GraphicViewDragging::setDropTargetGraphic(std::shared_ptr<Graphic> graphic) {
    setDropTargetGraphic(std::move(graphic), ZDTargetHighlightOutline);
}

void GraphicViewDragging::setDropTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode) {
    // Repeating the current target and mode does no work. Clearing an already empty target also
    // returns here, whatever mode is passed, while the same graphic with a different mode carries
    // on.
    if (graphic == dropTarget_ && (!graphic || highlightMode == view_.targetHighlightMode())) return;
    // The stored segment belongs to one graphic's outline, so it survives only if that graphic
    // stays the target and the new mode still has the stroke-segment bit.
    if (!graphic || !(highlightMode & ZDTargetHighlightStrokeSegment) || graphic != dropTarget_) {
        targetSegment_ = 0;
        targetSegmentPath_ = {};
    }
    dropTarget_ = std::move(graphic);
    // The parameter was moved from just above, so the test reads the member. Without a target the
    // mode becomes 0, even if the caller passed other bits.
    view_.setTargetHighlightMode(dropTarget_ ? highlightMode : 0);
    if (OverlayView* overlay = view_.overlayView()) overlay->animateTargetGraphic(dropTarget_.get());
    view_.setNeedsDisplay(true);
}

void GraphicViewDragging::setHoverTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode) {
    if (graphic == dropTarget_ && (!graphic || highlightMode == view_.targetHighlightMode())) return;
    // Unlike setDropTargetGraphic, a hover change discards the segment even when the graphic stays
    // the same and the mode has the stroke-segment bit.
    targetSegment_ = 0;
    targetSegmentPath_ = {};
    dropTarget_ = std::move(graphic);
    view_.setTargetHighlightMode(dropTarget_ ? highlightMode : 0);
    // Only the overlay shows it, built when it draws next: the canvas itself
    // draws nothing new.
    if (OverlayView* overlay = view_.overlayView()) overlay->requestTargetGraphic(dropTarget_.get());
}

const std::shared_ptr<Graphic>& GraphicView::dropTargetGraphic() const { return dragging_->dropTargetGraphic(); }

void GraphicView::setHoverTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode) {
    dragging_->setHoverTargetGraphic(std::move(graphic), highlightMode);
}

bool GraphicView::isPreparedToDropGraphics() const { return dragging_->isPreparedToDropGraphics(); }

kit::DragOperation GraphicView::draggingEntered(kit::DraggingInfo& info) {
    // The local shared_ptr keeps the handler alive until the call returns, even if another one is
    // installed meanwhile.
    auto handler = GraphicViewDragging::dropHandler();
    return handler ? handler->draggingEntered(*this, info) : kit::DragOperationNone;
}

kit::DragOperation GraphicView::draggingUpdated(kit::DraggingInfo& info) {
    auto handler = GraphicViewDragging::dropHandler();
    return handler ? handler->draggingUpdated(*this, info) : kit::DragOperationNone;
}

void GraphicView::draggingExited(kit::DraggingInfo* info) {
    if (auto handler = GraphicViewDragging::dropHandler()) handler->draggingExited(*this, info);
}

// Having a handler is enough to go ahead; the handler itself can still refuse by returning false
// from performDragOperation.
bool GraphicView::prepareForDragOperation(kit::DraggingInfo&) { return GraphicViewDragging::dropHandler() != nullptr; }

bool GraphicView::performDragOperation(kit::DraggingInfo& info) {
    auto handler = GraphicViewDragging::dropHandler();
    return handler && handler->performDragOperation(*this, info);
}

void GraphicView::concludeDragOperation(kit::DraggingInfo* info) {
    if (auto handler = GraphicViewDragging::dropHandler()) handler->concludeDragOperation(*this, info);
}
