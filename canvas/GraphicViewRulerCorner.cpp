// The canvas view's ruler-origin drag out of the rulers' corner.

#include <algorithm>
#include <cmath>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/Window.h"

void GraphicView::cornerViewHandleMouseDown(ZDZoomCornerView& corner, const kit::Event& event) {
    ZDModel* canvas = graphModel();
    if (!canvas || !window()) return;
    auto inCorner = [&](const kit::Event& e) {
        return draw::mouseInRect(corner.convertPointFromView(e.locationInWindow, nullptr), corner.bounds(),
                                 corner.isFlipped());
    };
    if (!inCorner(event)) return;
    const draw::Point start = canvas->rulerOrigin();
    draw::Point origin = start;
    bool started = false;
    kit::Application& app = kit::Application::shared();
    std::optional<kit::Event> up;
    // The origin cursor for the whole drag; the one before it comes back.
    originDragCursor().push();
    struct PopCursor {
        ~PopCursor() { kit::Cursor::pop(); }
    } popCursor;
    for (;;) {
        auto e = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged,
                                           std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!e) {  // the press never ended: nothing changes
            endTemporaryOrigin();
            return;
        }
        draw::Point p = convertPointFromView(e->locationInWindow, nullptr);
        // The drag begins once the pointer has come onto the visible canvas.
        if (!started && draw::mouseInRect(p, visibleRect(), isFlipped())) started = true;
        const draw::Rect b = bounds();
        p.x = std::clamp(p.x, b.minX(), b.maxX());
        p.y = std::clamp(p.y, b.minY(), b.maxY());
        if (e->modifierFlags & kit::EventModifierFlags::Shift) {
            // Only the larger movement counts.
            if (std::abs(p.x - start.x) > std::abs(p.y - start.y)) p.y = start.y;
            else p.x = start.x;
        }
        if (started) origin = p;
        // The origin being dragged shows as a pale cross-hair once it moved.
        temporaryOrigin_ = origin;
        if (drawTemporaryOrigin_ || origin.x != start.x || origin.y != start.y) showTemporaryOrigin(origin);
        if (e->type == kit::EventType::LeftMouseUp) {
            up = *e;
            break;
        }
    }
    endTemporaryOrigin();
    ZDPortfolio* portfolio = canvas->portfolio();
    fnd::UndoManager* undo = undoManager();
    if (inCorner(*up)) {
        if (portfolio && portfolio->originVisible()) {
            // Back in the corner over a shown origin: hide it and put it back at zero.
            portfolio->setOriginVisible(false, undo);
            canvas->setRulerOrigin({0, 0}, undo);
            setNeedsDisplay(true);
            return;
        }
        origin = canvas->rulerOrigin();  // cancelled: the origin shows where it was
    } else if (!started) {
        return;
    }
    if (portfolio) portfolio->setOriginVisible(true, undo);
    canvas->setRulerOrigin(origin, undo);
    setNeedsDisplay(true);
}

void GraphicView::showTemporaryOrigin(draw::Point origin) {
    temporaryOrigin_ = origin;
    drawTemporaryOrigin_ = true;
    setNeedsDisplay(true);
}

void GraphicView::endTemporaryOrigin() {
    if (!drawTemporaryOrigin_) return;
    drawTemporaryOrigin_ = false;
    setNeedsDisplay(true);
}
