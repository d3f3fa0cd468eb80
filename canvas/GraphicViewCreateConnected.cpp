// Drawing out a connected shape: the press fixes the tail (on the graphic
// under it unless Option is held), the head follows the pointer on the
// run loop's periodic events and attaches to the graphic under it (never
// to the one holding the tail). A release over a graphic finishes it; a
// release over empty canvas leaves the head following the pointer until
// the next click inside the visible canvas. Escape cancels; a click
// elsewhere, or an activation or window change, cancels and is handed back
// to the application. Free points snap to the manual guides, then the grid.

#include <cmath>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDGuidePlacement.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace canvasinteraction {

draw::Point snappedFreePoint(const ZDModel& canvas, draw::Point p) { return canvas.gridPoint(guidedPoint(canvas, p)); }

}  // namespace canvasinteraction

namespace {

constexpr unsigned kBeingCreatedFlag = 1u << 8;
constexpr unsigned kNewGraphicFlag = 1u << 5;

draw::Point roundedWindowPoint(draw::Point p) { return {std::nearbyint(p.x), std::nearbyint(p.y)}; }

// What a new connected shape may attach to: the graphics of the canvas's
// visible, unlocked layers, without the shape itself.
std::vector<std::shared_ptr<Graphic>> candidatesFor(const ZDModel& m, const Graphic& shape) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& layer : m.layers()) {
        if (!layer->isVisible() || layer->isLocked()) continue;
        for (const auto& g : layer->graphics())
            if (g.get() != &shape) out.push_back(g);
    }
    return out;
}

}  // namespace

bool GraphicViewDirectEditing::createConnectedShapeWithEvent(ConnectedGraphic& shape, const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return false;
    auto keep = shape.shared_from_this();
    kit::Application& app = kit::Application::shared();
    const double ppp = std::max(view_.pixelsPerPoint(), 1e-9);
    const double knobScale = 1 / ppp;
    const std::vector<std::shared_ptr<Graphic>> candidates = candidatesFor(*m, shape);
    auto targetAt = [&](draw::Point p, const kit::Event& ev, int& info) -> Graphic* {
        info = 0;
        if (ev.has(kit::EventModifierFlags::Option)) return nullptr;
        return Graphic::connectionUnderPoint(p, candidates, &info, knobScale, false);
    };
    const draw::Point start = view_.convertPointFromView(roundedWindowPoint(e.locationInWindow), nullptr);
    int startInfo = 0;
    Graphic* startTarget = std::isfinite(start.x) && std::isfinite(start.y) ? targetAt(start, e, startInfo) : nullptr;
    shape.setFlags(shape.flags() | kBeingCreatedFlag);
    const draw::Point snappedStart = canvasinteraction::snappedFreePoint(*m, start);
    shape.setTailPoint(snappedStart, snappedStart, nullptr);
    if (startTarget) shape.setTail(startTarget->createConnectionAtPoint(start, startInfo), nullptr);
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    auto invalidate = [&] {
        view_.setNeedsDisplayInRect(draw::insetRect(shape.drawingBounds(), -4 * knobScale, -4 * knobScale));
    };
    invalidate();
    enum class Ending { None, Created, Cancelled } ending = Ending::None;
    std::optional<kit::Event> putBack;
    const kit::EventMask mask = kit::EventMasks::LeftMouseDown | kit::EventMasks::LeftMouseUp |
                                kit::EventMasks::RightMouseDown | kit::EventMasks::MouseMoved | kit::EventMasks::KeyDown |
                                kit::EventMasks::KeyUp | kit::EventMasks::ApplicationDefined | kit::EventMasks::Periodic |
                                kit::EventMasks::CursorUpdate;
    while (ending == Ending::None) {
        auto ev = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // A shape a script removed, or a view that lost its window or canvas, ends it.
        if (!ev || !view_.window() || view_.graphModel() != m || !shape.layer()) {
            ending = Ending::Cancelled;
            break;
        }
        if (ev->type == kit::EventType::ApplicationDefined) {
            invalidate();
            putBack = *ev;
            ending = Ending::Cancelled;
            break;
        }
        if (ev->type == kit::EventType::KeyUp || ev->type == kit::EventType::CursorUpdate) continue;
        if (ev->type == kit::EventType::KeyDown) {
            if (ev->has(kit::EventModifierFlags::Command)) {
                // A key equivalent (Quit, Save, Undo...) ends the shape and then acts.
                invalidate();
                putBack = *ev;
                ending = Ending::Cancelled;
                break;
            }
            if (ev->firstCharacterIgnoringModifiers() == 27) {
                invalidate();
                ending = Ending::Cancelled;
            }
            continue;
        }
        // Where the pointer is: a mouse event's own place (through the screen
        // when it came from another window); for the periodic scroll, the
        // pointer as it is now.
        draw::Point inWindow = view_.window()->mouseLocationOutsideOfEventStream();
        if (ev->type != kit::EventType::Periodic) {
            inWindow = ev->locationInWindow;
            if (ev->window && ev->window != view_.window())
                inWindow = view_.window()->convertPointFromScreen(ev->window->convertPointToScreen(inWindow));
        }
        const draw::Point p = view_.convertPointFromView(inWindow, nullptr);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (ev->type == kit::EventType::Periodic && !draw::pointInRect(p, view_.visibleRect()))
            view_.scrollRectToVisible({p.x - 5 / ppp, p.y - 5 / ppp, 10 / ppp, 10 / ppp});
        int info = 0;
        Graphic* target = targetAt(p, *ev, info);
        setTargetGraphicForLine(target, info);
        invalidate();
        removeActiveGuides();
        if (target && target != shape.tailGraphic()) {
            shape.setHead(target->createConnectionAtPoint(p, info), nullptr);
        } else {
            // Never on the graphic holding the tail: the head stays free.
            shape.setHead(nullptr, nullptr);
            shape.setTailPoint(shape.tailPoint(), canvasinteraction::snappedFreePoint(*m, p), nullptr);
        }
        shape.resetPath();
        invalidate();
        if (ev->type == kit::EventType::LeftMouseUp) {
            // Released over a graphic: done; over empty canvas: the next click places the head.
            if (shape.head()) ending = Ending::Created;
        } else if (ev->type == kit::EventType::LeftMouseDown) {
            if (canvasinteraction::pressBesideCanvas(view_, *ev)) {
                putBack = *ev;  // the click takes its usual effect afterwards
                ending = Ending::Cancelled;
            } else {
                ending = Ending::Created;
            }
        }
    }
    periodic.stop();
    setTargetGraphicForLine(nullptr);
    removeActiveGuides();
    shape.setFlags(shape.flags() & ~kBeingCreatedFlag);
    view_.setNeedsDisplay(true);
    if (ending != Ending::Created) {
        shape.setTail(nullptr, nullptr);
        shape.setHead(nullptr, nullptr);
        if (putBack) app.postEvent(*putBack, true);
        return false;
    }
    if (shape.headGraphic() || shape.tailGraphic()) {
        shape.willChange();
        shape.didChange(GraphicChangeConnections);
    }
    shape.setFlags(shape.flags() & ~kNewGraphicFlag);
    return true;
}

void GraphicViewDirectEditing::connectedShapeWasInserted(ConnectedGraphic& shape) {
    fnd::UndoManager* undo = view_.undoManager();
    if (!undo) return;
    // Undoing the creation detaches the ends too (head first, then tail).
    auto keep = std::static_pointer_cast<ConnectedGraphic>(shape.shared_from_this());
    if (shape.head()) undo->registerUndo(&shape, [keep, undo] { keep->setHead(nullptr, undo); });
    if (shape.tail()) undo->registerUndo(&shape, [keep, undo] { keep->setTail(nullptr, undo); });
}

void GraphicView::useAsLineToolStyle(kit::Object*) {
    std::shared_ptr<Graphic> graphic = contextMenuGraphic();
    const auto& useAsPrototype = windowServices_.useAsLineToolPrototype;
    if (!graphic || !useAsPrototype || !(graphic->isLineGraphic() || dynamic_cast<ConnectedGraphic*>(graphic.get())))
        return;
    std::shared_ptr<Graphic> copy = graphic->copy();
    if (!copy) return;
    // Drawn from scratch: no connections, no text.
    if (auto* line = dynamic_cast<LineGraphic*>(copy.get())) {
        line->setTail(std::shared_ptr<Connection>(), nullptr);
        line->setHead(std::shared_ptr<Connection>(), nullptr);
    } else {
        auto* shape = static_cast<ConnectedGraphic*>(copy.get());
        shape->setTail(nullptr, nullptr);
        shape->setHead(nullptr, nullptr);
    }
    useAsPrototype(std::move(copy));
}
