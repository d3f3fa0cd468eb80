// A connected shape's knobs: its end knobs (2 the tail, 6 the head) drag
// that end, attaching it to the graphic under the pointer or leaving it
// free (snapped to the grid, Shift keeping 45-degree steps from the other
// end, Option never attaching); its side knobs (4, 8) widen an attached
// shape symmetrically without moving its ends. Each drag is one "Reshape"
// that undo takes back whole, attachments included.

#include <cmath>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

draw::Point roundedWindowPoint(draw::Point p) { return {std::nearbyint(p.x), std::nearbyint(p.y)}; }

// Puts one end of the shape on a connection, or frees it (null), without undo.
void attach(ConnectedGraphic& shape, bool tail, std::shared_ptr<Connection> connection, fnd::UndoManager* undo) {
    if (tail) shape.setTail(std::move(connection), undo);
    else shape.setHead(std::move(connection), undo);
}

}  // namespace

namespace canvasinteraction {

bool rejectsConnectionTarget(const Graphic& shape, const Graphic* target, int endKnob) {
    if (!target) return false;
    // An end never attaches to a graphic that hangs on that same end of this shape.
    for (const auto& c : shape.connections())
        if (c && c->targetInfo() == endKnob - 1 && c->dependent() == target) return true;
    return false;
}

}  // namespace canvasinteraction

bool GraphicViewDirectEditing::trackConnectedShapeEnd(ConnectedGraphic& shape, int knob, const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    ZDLayer* layer = shape.layer();
    if (!m || !view_.window() || !layer || (knob != 2 && knob != 6)) return false;
    const bool isTail = knob == 2;
    auto keep = shape.shared_from_this();
    kit::Application& app = kit::Application::shared();
    auto peek = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged, std::nullopt,
                                          fnd::EventTrackingRunLoopMode, false);
    if (!peek || peek->type != kit::EventType::LeftMouseDragged) return true;  // a click changes nothing
    fnd::UndoManager* undo = view_.undoManager();
    const draw::Point tail0 = shape.tailPoint(), head0 = shape.headPoint();
    const std::shared_ptr<Connection> tailConnection0 = shape.tail(), headConnection0 = shape.head();
    Graphic* const tailGraphic0 = shape.tailGraphic();
    Graphic* const headGraphic0 = shape.headGraphic();
    const double ppp = std::max(view_.pixelsPerPoint(), 1e-9);
    draw::Point p = view_.convertPointFromView(roundedWindowPoint(e.locationInWindow), nullptr);
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    bool changed = false;
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                  kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic,
                                              std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // A shape a script removed ends the drag.
        if (!next || !view_.window() || !shape.layer()) break;
        if (next->type == kit::EventType::LeftMouseUp) break;
        if (next->type == kit::EventType::LeftMouseDragged) {
            p = view_.convertPointFromView(roundedWindowPoint(next->locationInWindow), nullptr);
        } else if (next->type == kit::EventType::Periodic) {
            // Only outside the visible area: scroll towards the pointer.
            const draw::Point at = view_.convertPointFromView(view_.window()->mouseLocationOutsideOfEventStream(), nullptr);
            if (draw::pointInRect(at, view_.visibleRect())) continue;
            view_.scrollRectToVisible({at.x - 5 / ppp, at.y - 5 / ppp, 10 / ppp, 10 / ppp});
            p = at;
        }
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // The graphic under the pointer that takes the end (never with Option).
        Graphic* target = nullptr;
        int info = 0;
        if (!next->has(kit::EventModifierFlags::Option)) {
            std::vector<std::shared_ptr<Graphic>> candidates;
            for (const auto& g : shape.layer()->graphics())
                if (g.get() != &shape && !g->isLocked()) candidates.push_back(g);
            target = Graphic::connectionUnderPoint(p, candidates, &info, 1 / ppp, false);
            if (canvasinteraction::rejectsConnectionTarget(shape, target, knob)) target = nullptr;
        }
        setTargetGraphicForLine(target, target ? info : 0);
        removeActiveGuides();
        view_.invalidateSelectedDrawingBounds();
        if (target) {
            if (isTail) shape.setTailPoint(p, head0, nullptr);
            else shape.setTailPoint(tail0, p, nullptr);
            attach(shape, isTail, target->createConnectionAtPoint(p, info), nullptr);
        } else {
            draw::Point to = canvasinteraction::snappedFreePoint(*m, p);
            if (next->has(kit::EventModifierFlags::Shift)) to = LineGraphic::constrainPoint(to, isTail ? head0 : tail0);
            attach(shape, isTail, nullptr, nullptr);
            if (isTail) shape.setTailPoint(to, head0, nullptr);
            else shape.setTailPoint(tail0, to, nullptr);
        }
        shape.resetConnectionsWithUndoManager(nullptr);
        view_.invalidateSelectedDrawingBounds();
        changed = true;
    }
    periodic.stop();
    setTargetGraphicForLine(nullptr);
    removeActiveGuides();
    if (!changed || !shape.layer()) return true;
    const bool sameState = shape.tail() == tailConnection0 && shape.head() == headConnection0 &&
                           shape.tailPoint() == tail0 && shape.headPoint() == head0;
    if (sameState) return true;
    if (undo) {
        // One step from where the press began to where the drag left the shape.
        const draw::Point tail1 = shape.tailPoint(), head1 = shape.headPoint();
        const std::shared_ptr<Connection> tailConnection1 = shape.tail(), headConnection1 = shape.head();
        undo->beginUndoGrouping();
        attach(shape, true, nullptr, nullptr);
        attach(shape, false, nullptr, nullptr);
        shape.setTailPoint(tail0, head0, nullptr);
        attach(shape, true, tailConnection0, nullptr);
        attach(shape, false, headConnection0, nullptr);
        shape.setTailPoint(tail1, head1, undo);
        attach(shape, true, tailConnection1, undo);
        attach(shape, false, headConnection1, undo);
        if (tailConnection1 || headConnection1) shape.setTailPoint(tail1, head1, undo);
        // The press's knob bracket starts again from here: the step above holds the whole drag.
        if (shape.isTrackingKnob()) {
            shape.endTrackingKnobWithUndoManager(nullptr);
            shape.beginTrackingKnob(ZDKnob{});
        }
        if (ZDSelection* sel = view_.selection()) registerSelectionRestorer(undo, sel->selectedGraphics());
        undo->setActionName(fnd::localizedString("Reshape", "UndoStrings", nullptr, "Reshape"));
        undo->endUndoGrouping();
    }
    if (shape.tailGraphic() != tailGraphic0 || shape.headGraphic() != headGraphic0) {
        shape.willChange();
        shape.didChange(GraphicChangeConnections);
    }
    return true;
}
