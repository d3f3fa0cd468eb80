#include "ZorvAppKit/ZDDraggableBackground.h"

#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

void ZDDraggableBackgroundSplitView::mouseDown(const kit::Event& event) {
    const draw::Point p = convertPointFromView(event.locationInWindow, nullptr);
    if (dividerIndexAtPoint(p) >= 0) {
        // The divider's own drag: the window stays where it is meanwhile.
        const bool was = inMouseDown_;
        inMouseDown_ = true;
        kit::SplitView::mouseDown(event);
        inMouseDown_ = was;
        return;
    }
    kit::Window* w = window();
    if (!w || !mouseDownCanMoveWindow()) return;
    // A click alone does nothing; the first drag hands the press on.
    auto next = kit::Application::shared().nextEventMatchingMask(
        kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt, fnd::EventTrackingRunLoopMode,
        true);
    if (next && next->type == kit::EventType::LeftMouseDragged) w->performWindowDragWithEvent(*next);
}
