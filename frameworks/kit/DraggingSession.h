#pragma once
// Drag sessions started from a view, and the path a drop takes to a
// destination view.
//
// A drag puts its items' data on the drag pasteboard and runs a Qt drag in a
// running application. Drops (from Qt, or simulated in tests through
// kit::testing::simulateDrop) go to the deepest view under the pointer that
// registered one of the pasteboard's types (registerForDraggedTypes), or its
// nearest such superview: draggingEntered, draggingUpdated, then either
// draggingExited, or prepareForDragOperation, performDragOperation and
// concludeDragOperation.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Geometry.h"
#include "kit/DragAndDrop.h"

namespace draw {
class Image;
}

namespace kit {

struct Event;
class DraggingSession;
class Window;

enum class DraggingContext { OutsideApplication = 0, WithinApplication = 1 };

struct DraggingItem {
    // The item's data by type (what its pasteboard writer gives).
    std::vector<std::pair<std::string, std::string>> pasteboardData;
    std::shared_ptr<const draw::Image> image;  // what is dragged on screen; may be null
    draw::Rect draggingFrame;                  // in the source view's coordinates
};

class DraggingSource {
public:
    virtual ~DraggingSource() = default;
    virtual DragOperation sourceOperationMaskForDraggingContext(DraggingSession& session, DraggingContext context) = 0;
    virtual void draggingSessionWillBegin(DraggingSession&, draw::Point /*screenPoint*/) {}
    // operation: what the destination did (DragOperationNone when refused or cancelled).
    virtual void draggingSessionEnded(DraggingSession&, draw::Point /*screenPoint*/, DragOperation /*operation*/) {}
};

class DraggingSession {
public:
    const std::vector<DraggingItem>& draggingItems() const { return items_; }
    DraggingSource* source() const { return source_; }
    View* sourceView() const { return view_; }
    Pasteboard& draggingPasteboard() const;
    long draggingSequenceNumber() const { return sequence_; }
    bool animatesToStartingPositionsOnCancelOrFail() const { return animates_; }
    void setAnimatesToStartingPositionsOnCancelOrFail(bool on) { animates_ = on; }
    // Called once when the drag ends, with the final operation.
    void setEndedHandler(std::function<void(DragOperation)> handler) { ended_ = std::move(handler); }
    bool hasEnded() const { return done_; }
    DragOperation operation() const { return operation_; }
    // Whether a destination hides the drag's picture to show its own.
    bool isDraggedImageHidden() const { return pictureHidden_; }

    // Internal: ends the session (source and handler told once).
    void end(draw::Point screenPoint, DragOperation operation);

private:
    friend std::shared_ptr<DraggingSession> beginDraggingSession(View&, std::vector<DraggingItem>, const Event&,
                                                                 DraggingSource*);
    std::vector<DraggingItem> items_;
    DraggingSource* source_ = nullptr;
    View* view_ = nullptr;
    long sequence_ = 0;
    bool animates_ = true, done_ = false, pictureHidden_ = false;
    DragOperation operation_ = DragOperationNone;
    // The picture on screen, from the pointer: its frame's offset and size (window points).
    std::optional<draw::Rect> pictureFromPointer_;
    friend void setDraggedImageHidden(const DraggingInfo&, bool);
    friend std::optional<draw::Rect> draggedImageFrame(const DraggingInfo&);
    std::function<void(DragOperation)> ended_;
};

// Starts a drag of items from view with the event that began it (a mouse
// down or dragged event). In a running application the Qt drag runs before
// this returns; headless, the session stays open until a simulated drop or
// cancelDraggingSession ends it.
std::shared_ptr<DraggingSession> beginDraggingSession(View& view, std::vector<DraggingItem> items, const Event& event,
                                                      DraggingSource* source);
// The session in progress (null when none).
DraggingSession* currentDraggingSession();

// What a destination knows of the picture a drag of this program shows
// under the pointer: its frame in the window base coordinates of the info's
// location. None for drags from other programs and for stand-ins.
std::optional<draw::Rect> draggedImageFrame(const DraggingInfo& info);
// Hides the drag's picture while a destination draws its own, or shows it again.
void setDraggedImageHidden(const DraggingInfo& info, bool hidden);
// Ends the session in progress as cancelled, a running Qt drag with it.
void cancelDraggingSession();

namespace testing {
// A drop of pasteboard's contents on window at point (window base
// coordinates) with the source's operation mask, through the same path as a
// Qt drop. Answers the operation performed (None when refused). While a
// session from this program is open, it is the drop's source and is ended.
DragOperation simulateDrop(Window& window, draw::Point point, Pasteboard& pasteboard, DragOperation mask);
// The entered/updated steps only, as when the pointer moves over window (then exits).
DragOperation simulateDragOver(Window& window, draw::Point point, Pasteboard& pasteboard, DragOperation mask);
}  // namespace testing

}  // namespace kit
