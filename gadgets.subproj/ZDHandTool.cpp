/*
 * Scrolls the canvas under a held mouse button. Both press handlers run one modal event loop,
 * which turns the pointer's distance from the press into a new origin for the visible rectangle.
 */
#include "gadgets.subproj/ZDHandTool.h"

#include <algorithm>

#include "canvas/GraphicView.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

draw::Point ZDHandTool::scrolledOrigin(draw::Point origin, draw::Point d, double ppp) {
    // A scale of zero or less counts as 1, which avoids dividing by zero. At scale 2, origin (100,
    // 100) and delta (20, 10) give (90, 105).
    const double z = ppp > 0 ? ppp : 1;
    return {origin.x - d.x / z, origin.y + d.y / z};
}

bool ZDHandTool::mouseDown(const kit::Event& e, GraphicView& view) {
    handScroll(e, view);
    return true;
}

void ZDHandTool::otherMouseDown(const kit::Event& e, GraphicView& view) { handScroll(e, view); }

void ZDHandTool::handScroll(const kit::Event& e, GraphicView& view) {
    if (!view.window()) return;
    kit::Application& app = kit::Application::shared();
    // Rectangle and pointer are captured once, and each step is computed from them, so rounding or
    // clamping in one scroll doesn't build up in the next.
    const draw::Rect r0 = view.visibleRect();
    const draw::Point l0 = e.locationInWindow;
    const int button = e.buttonNumber;
    kit::Cursor::closedHand().set();
    const kit::EventMask mask = kit::EventMasks::LeftMouseDown | kit::EventMasks::LeftMouseUp |
                                kit::EventMasks::LeftMouseDragged | kit::EventMasks::RightMouseDown |
                                kit::EventMasks::RightMouseUp | kit::EventMasks::RightMouseDragged |
                                kit::EventMasks::OtherMouseDown | kit::EventMasks::OtherMouseUp |
                                kit::EventMasks::OtherMouseDragged | kit::EventMasks::MouseMoved;
    for (;;) {
        auto next = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // The view can leave its window while events are being handled, so this is tested again
        // before each scroll.
        if (!next || !view.window()) break;
        const bool up = next->type == kit::EventType::LeftMouseUp || next->type == kit::EventType::RightMouseUp ||
                        next->type == kit::EventType::OtherMouseUp;
        if (up) {
            if (next->buttonNumber == button) break;  // another button's release goes on
            continue;
        }
        // Window coordinates are used because canvas coordinates shift as the view scrolls.
        const draw::Point d{next->locationInWindow.x - l0.x, next->locationInWindow.y - l0.y};
        const draw::Point o = scrolledOrigin(r0.origin, d, view.pixelsPerPoint());
        view.scrollRectToVisible({o.x, o.y, r0.width(), r0.height()});
    }
    kit::Cursor::openHand().set();
}
