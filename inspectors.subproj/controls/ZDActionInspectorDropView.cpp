/*
 * Relays a drag's entry, exit and drop to the delegate and refuses them without one. The delegate
 * has to be set before the view moves to a window, because its types are registered at that
 * moment.
 */
#include "inspectors.subproj/controls/ZDActionInspectorDropView.h"

void ZDActionInspectorDropView::viewDidMoveToWindow() {
    if (delegate_) registerForDraggedTypes(delegate_->dragTypesAccepted());
}

kit::DragOperation ZDActionInspectorDropView::draggingEntered(kit::DraggingInfo& info) {
    current_ = delegate_ ? delegate_->draggingEntered(info) : 0;
    return current_;
}

kit::DragOperation ZDActionInspectorDropView::draggingUpdated(kit::DraggingInfo&) { return current_; }

void ZDActionInspectorDropView::draggingExited(kit::DraggingInfo* info) {
    if (delegate_) delegate_->draggingExited(info);
}

bool ZDActionInspectorDropView::performDragOperation(kit::DraggingInfo& info) {
    return delegate_ && delegate_->performDragOperation(info);
}
