#pragma once
// ZDActionInspectorDropView: a view that hands drag and drop to its delegate
// (the action inspector): the types it accepts, the operation when a drag
// enters (kept for the drag's updates), the exit and the drop.

#include <string>
#include <vector>

#include "kit/View.h"

class ZDActionInspectorDropDelegate {
public:
    virtual ~ZDActionInspectorDropDelegate() = default;
    virtual std::vector<std::string> dragTypesAccepted() const = 0;
    virtual kit::DragOperation draggingEntered(kit::DraggingInfo&) { return 0; }
    virtual void draggingExited(kit::DraggingInfo*) {}
    virtual bool performDragOperation(kit::DraggingInfo&) { return false; }
};

class ZDActionInspectorDropView : public kit::View {
public:
    using kit::View::View;
    ZDActionInspectorDropDelegate* dropDelegate() const { return delegate_; }
    void setDropDelegate(ZDActionInspectorDropDelegate* d) { delegate_ = d; }  // non-owning
    kit::DragOperation currentOperation() const { return current_; }

    void viewDidMoveToWindow() override;
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo* info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;

private:
    ZDActionInspectorDropDelegate* delegate_ = nullptr;
    kit::DragOperation current_ = 0;
};
