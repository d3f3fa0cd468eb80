#pragma once
// kit::InProgramDragSession: a drag that never leaves the program (an
// inspector pane moved between windows), tracked from kit's own event queue.
// The session tells apart a drop that a window took, one it refused, Escape
// (cancelled: the source puts things back) and a release over no window of
// the program (the source may tear the dragged thing off into a new window).
//
// waitForDrag waits on the queue, peeking, for the first drag past the
// threshold or for the release, instead of spinning: true when a drag began
// (the events stay queued for track).

#include <memory>

#include "draw/Geometry.h"
#include "kit/Event.h"

namespace draw {
class Image;
}

namespace kit {

class Window;

enum class InProgramDragOutcome { Dropped, Refused, Cancelled, ReleasedOverNoWindow };

class InProgramDragDestination {
public:
    virtual ~InProgramDragDestination() = default;
    // The pointer moved over window (null: over no window of the program) at
    // the point in that window's coordinates.
    virtual void dragMoved(Window* window, draw::Point windowPoint) = 0;
    // The release over window: whether it took the drop.
    virtual bool dropAt(Window& window, draw::Point windowPoint) = 0;
};

// What follows the pointer during a drag: part of a picture, half transparent.
struct InProgramDragImage {
    std::shared_ptr<const draw::Image> image;
    draw::Rect source;  // the part shown, in the image's points (bottom-left origin)
    draw::Point grab;   // the pointer's place in that part (from its bottom-left)
};

class InProgramDragSession {
public:
    static bool waitForDrag(const Event& mouseDown, double threshold = 3);
    // Tracks until the release or Escape. screenPoint, when given, receives
    // where the pointer was last (screen coordinates). With an image, a
    // window showing it follows the pointer until the session ends.
    static InProgramDragOutcome track(InProgramDragDestination& destination, draw::Point* screenPoint = nullptr,
                                      const InProgramDragImage* image = nullptr);
    // The window showing the drag image while a session runs, or null.
    static Window* dragImageWindow();
    static bool isActive();
    // The program's frontmost visible window under a screen point, or null.
    static Window* windowAtScreenPoint(draw::Point screenPoint);
    // An event's location in screen coordinates.
    static draw::Point screenLocation(const Event& e);
};

}  // namespace kit
