#pragma once
// A drop destination that records what a drag tells it: the calls in order,
// the source's mask, where the drag was last seen, and what was dropped.

#include <string>
#include <vector>

#include "kit/DraggingSession.h"
#include "kit/Pasteboard.h"
#include "kit/View.h"

namespace kittest {

class RecordingDropView : public kit::View {
public:
    using kit::View::View;
    std::vector<std::string> calls;
    kit::DragOperation answer = kit::DragOperationCopy;
    // Refuses the drop in performDragOperation.
    bool refuse = false;
    std::string dropped;
    draw::Point location;
    kit::DragOperation mask = kit::DragOperationNone;
    long sequence = 0;
    kit::View* source = nullptr;

    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override {
        calls.push_back("entered");
        mask = info.draggingSourceOperationMask();
        location = info.draggingLocation();
        return answer;
    }
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override {
        calls.push_back("updated");
        location = info.draggingLocation();
        return answer;
    }
    void draggingExited(kit::DraggingInfo*) override { calls.push_back("exited"); }
    bool prepareForDragOperation(kit::DraggingInfo&) override {
        calls.push_back("prepare");
        return true;
    }
    bool performDragOperation(kit::DraggingInfo& info) override {
        calls.push_back("perform");
        if (refuse) return false;
        dropped = info.draggingPasteboard()->stringForType().value_or("");
        location = info.draggingLocation();
        sequence = info.draggingSequenceNumber();
        source = info.draggingSource();
        return true;
    }
    void concludeDragOperation(kit::DraggingInfo*) override { calls.push_back("conclude"); }
};

}  // namespace kittest
