/*
 * Runs a drag as a nested event loop: track() does not return until the button is released, Escape
 * is pressed or the queue gives out. A caller first uses waitForDrag() to tell a click from a
 * drag, then track() to report moves and the drop to the destination. The session's state is
 * shared by the whole program, so one drag runs at a time.
 */
#include "kit/InProgramDrag.h"

#include <cmath>

#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/Application.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

namespace {
bool active = false;
constexpr EventMask DragMask = EventMasks::LeftMouseDragged | EventMasks::LeftMouseUp;
// Borrowed from the window that track() owns; set while that window exists and cleared before it
// is destroyed.
Window* imageWindow = nullptr;

class DragImageView : public View {
public:
    // Copies the image description, so the view does not depend on the caller's struct.
    DragImageView(const draw::Rect& frame, const InProgramDragImage& image) : View(frame), image_(image) {}
    void drawRect(const draw::Rect&, draw::Context& context) override {
        if (!image_.image) return;
        draw::ImageDrawing how;
        how.sourceRect = image_.source;
        how.fraction = 0.5;
        context.drawImage(*image_.image, bounds(), how);
    }

private:
    InProgramDragImage image_;
};

// Never takes the keyboard: the drag's keys (Escape) stay with the program's windows.
class DragImageWindow : public Window {
public:
    using Window::Window;
    bool canBecomeKeyWindow() const override { return false; }
};
}  // namespace

Window* InProgramDragSession::dragImageWindow() { return imageWindow; }

bool InProgramDragSession::isActive() { return active; }

draw::Point InProgramDragSession::screenLocation(const Event& e) {
    // An event without a window is taken to carry screen coordinates already.
    return e.window ? e.window->convertPointToScreen(e.locationInWindow) : e.locationInWindow;
}

Window* InProgramDragSession::windowAtScreenPoint(draw::Point p) {
    Window* best = nullptr;
    // Higher levels are in front; within a level, the later window.
    for (Window* w : Application::shared().windows()) {
        // The drag image lies under the pointer at a high level, so without this test it would be
        // found in place of the window below it.
        if (w == imageWindow || !w->isVisible() || !draw::pointInRect(p, w->frame())) continue;
        // The >= lets a later window win a tie: levels 0, 3, 0 pick the second, levels 0, 0 the
        // second as well.
        if (!best || w->level() >= best->level()) best = w;
    }
    return best;
}

bool InProgramDragSession::waitForDrag(const Event& mouseDown, double threshold) {
    Application& app = Application::shared();
    const draw::Point start = screenLocation(mouseDown);
    for (;;) {
        // The last argument leaves the event queued, so the release or the deciding move is still
        // there for whoever reads next.
        std::optional<Event> e = app.nextEventMatchingMask(DragMask, std::nullopt, fnd::EventTrackingRunLoopMode, false);
        if (!e || e->type == EventType::LeftMouseUp) return false;
        const draw::Point p = screenLocation(*e);
        // With the default threshold of 3, a move by (2, 2) is about 2.83 and keeps waiting, while
        // (3, 0) starts the drag.
        if (std::hypot(p.x - start.x, p.y - start.y) >= threshold) return true;
        // A small move: taken off the queue, the wait goes on.
        app.nextEventMatchingMask(DragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
    }
}

InProgramDragOutcome InProgramDragSession::track(InProgramDragDestination& destination, draw::Point* screenPoint,
                                                  const InProgramDragImage* image) {
    Application& app = Application::shared();
    active = true;
    std::unique_ptr<Window> shown;
    // The window is made at the first mouse event, so a drag cancelled before that shows none.
    // With the pointer at (500, 300) and a grab of (10, 20), its origin is (490, 280), which keeps
    // the grabbed spot under the pointer.
    auto follow = [&](draw::Point p) {
        if (!image || !image->image || image->source.size.width <= 0 || image->source.size.height <= 0) return;
        const draw::Point origin{p.x - image->grab.x, p.y - image->grab.y};
        if (!shown) {
            shown = std::make_unique<DragImageWindow>(draw::Rect{origin, image->source.size}, WindowStyle::Borderless);
            shown->setLevel(WindowLevel::PopUpMenu);
            shown->setContentView(std::make_unique<DragImageView>(draw::Rect{{0, 0}, image->source.size}, *image));
            imageWindow = shown.get();
            shown->orderFront();
        } else {
            shown->setFrameOrigin(origin);
        }
    };
    // Both early exits, Escape and an exhausted queue, rely on this starting value.
    InProgramDragOutcome outcome = InProgramDragOutcome::Cancelled;
    for (;;) {
        std::optional<Event> e = app.nextEventMatchingMask(DragMask | EventMasks::KeyDown, std::nullopt);
        if (!e) break;  // the queue can give nothing more: as Escape
        if (e->type == EventType::KeyDown) {
            if (e->charactersIgnoringModifiers == "\x1b") break;
            // Other keys are dropped while the drag lasts.
            continue;
        }
        const draw::Point p = screenLocation(*e);
        // Written at each mouse event, so a drag cancelled before the first one leaves the
        // caller's point untouched.
        if (screenPoint) *screenPoint = p;
        follow(p);
        Window* w = windowAtScreenPoint(p);
        const draw::Point local = w ? w->convertPointFromScreen(p) : draw::Point{};
        if (e->type == EventType::LeftMouseDragged) {
            destination.dragMoved(w, local);
            continue;
        }
        if (!w) outcome = InProgramDragOutcome::ReleasedOverNoWindow;
        else outcome = destination.dropAt(*w, local) ? InProgramDragOutcome::Dropped : InProgramDragOutcome::Refused;
        break;
    }
    // Cleared before the window goes, so dragImageWindow() cannot hand out a pointer to a
    // destroyed window.
    imageWindow = nullptr;
    shown.reset();
    active = false;
    return outcome;
}

}  // namespace kit
