// The canvas view as a drag destination: what it does with a drag is the
// installed drop handler's (the pasteboard commands install theirs).

#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "kit/DragAndDrop.h"

namespace {

// One handler slot serves every canvas view; it is made on first use and stays empty until
// setDropHandler fills it. The methods below that call the handler first copy the shared_ptr, so a
// handler replaced during its own call lives until that call returns.
std::shared_ptr<GraphicView::DropHandler>& dropHandler() {
    static std::shared_ptr<GraphicView::DropHandler> handler;
    return handler;
}

}  // namespace

void GraphicView::setDropHandler(std::shared_ptr<DropHandler> handler) { dropHandler() = std::move(handler); }

void GraphicView::setDropTargetGraphic(std::shared_ptr<Graphic> graphic) {
    setDropTargetGraphic(std::move(graphic), ZDTargetHighlightOutline);
}

// Setting the same target in the same mode again does nothing; for null the mode is not compared,
// since it is stored as 0 whatever was passed. The target segment survives only when the same
// graphic is set again with ZDTargetHighlightStrokeSegment in the mode.
void GraphicView::setDropTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode) {
    if (graphic == dropTarget_ && (!graphic || highlightMode == targetHighlightMode())) return;
    if (!graphic || !(highlightMode & ZDTargetHighlightStrokeSegment) || graphic != dropTarget_) {
        targetSegment_ = 0;
        targetSegmentPath_ = {};
    }
    dropTarget_ = std::move(graphic);
    setTargetHighlightMode(dropTarget_ ? highlightMode : 0);
    if (OverlayView* overlay = overlayView()) overlay->animateTargetGraphic(dropTarget_.get());
    setNeedsDisplay(true);
}

// Writes the same dropTarget_ as setDropTargetGraphic, so each call replaces the other's target.
// Unlike there, the segment is cleared even when only the mode changes.
void GraphicView::setHoverTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode) {
    if (graphic == dropTarget_ && (!graphic || highlightMode == targetHighlightMode())) return;
    targetSegment_ = 0;
    targetSegmentPath_ = {};
    dropTarget_ = std::move(graphic);
    setTargetHighlightMode(dropTarget_ ? highlightMode : 0);
    // Only the overlay shows it, built when it draws next: the canvas itself
    // draws nothing new.
    if (OverlayView* overlay = overlayView()) overlay->requestTargetGraphic(dropTarget_.get());
}

kit::DragOperation GraphicView::draggingEntered(kit::DraggingInfo& info) {
    auto handler = dropHandler();
    return handler ? handler->draggingEntered(*this, info) : kit::DragOperationNone;
}

kit::DragOperation GraphicView::draggingUpdated(kit::DraggingInfo& info) {
    auto handler = dropHandler();
    return handler ? handler->draggingUpdated(*this, info) : kit::DragOperationNone;
}

void GraphicView::draggingExited(kit::DraggingInfo* info) {
    if (auto handler = dropHandler()) handler->draggingExited(*this, info);
}

// Tells only that a handler is installed; the handler itself can still refuse the drop by
// returning false from performDragOperation.
bool GraphicView::prepareForDragOperation(kit::DraggingInfo&) { return dropHandler() != nullptr; }

bool GraphicView::performDragOperation(kit::DraggingInfo& info) {
    auto handler = dropHandler();
    return handler && handler->performDragOperation(*this, info);
}

void GraphicView::concludeDragOperation(kit::DraggingInfo* info) {
    if (auto handler = dropHandler()) handler->concludeDragOperation(*this, info);
}
