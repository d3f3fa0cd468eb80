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
    // Only a bare background moves the window: the press passed up from a
    // pane (the empty part of a sidebar, a panel's background) stays put
    // unless every view from the one pressed up to here lets it move.
    const draw::Point inSuperview = superview() ? superview()->convertPointFromView(event.locationInWindow, nullptr)
                                                : event.locationInWindow;
    for (kit::View* v = hitTest(inSuperview); v && v != this; v = v->superview())
        if (!v->mouseDownCanMoveWindow()) return;
    // A click alone does nothing; a drag moves the window from the press on.
    auto next = kit::Application::shared().nextEventMatchingMask(
        kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt, fnd::EventTrackingRunLoopMode,
        false);
    if (next && next->type == kit::EventType::LeftMouseDragged) w->performWindowDragWithEvent(event);
    else if (next) kit::Application::shared().nextEventMatchingMask(kit::EventMasks::LeftMouseUp, std::nullopt,
                                                          fnd::EventTrackingRunLoopMode, true);
}
