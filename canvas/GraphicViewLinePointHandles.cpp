// Dragging the Bézier handles of a line's selected point (see
// GraphicViewLinePointHandles.h).

#include "canvas/GraphicViewLinePointHandles.h"

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace canvasinteraction {

std::vector<LinePointHandle> selectedPointHandles(const LineGraphic& line, const ZDSelection& selection) {
    std::vector<LinePointHandle> out;
    if (line.lineType() != StrokeStyleElement::BezierLine || line.isLocked()) return out;
    const std::size_t n = line.points().size();
    const std::size_t controls = line.relativeControlPoints().size();
    int selected = 0;
    for (const ZDKnobRef& k : selection.selectedKnobs()) {
        // Knob numbers start at 1. Knobs of other kinds are passed over, and so are numbers beyond
        // the present points, which a selection could still hold after points were removed.
        if (k.type != ZDKnob::PointKnob || k.number < 1 || static_cast<std::size_t>(k.number) > n) continue;
        if (selected != 0 && selected != k.number) return out;  // several points: no handles
        selected = k.number;
    }
    if (selected == 0) return out;
    const std::size_t i = static_cast<std::size_t>(selected - 1);
    const draw::Point centre = line.points()[i];
    // Point i's incoming handle is control point 2i - 1, its outgoing one 2i.
    const long in = 2 * static_cast<long>(i) - 1, outgoing = 2 * static_cast<long>(i);
    // A line of 3 points with 4 control points works out so: point 0 has only the outgoing handle
    // 0, point 1 has 1 and 2, and point 2 has only the incoming handle 3. The checks against the
    // control count keep a line with fewer control points from being read past its end.
    const bool hasIn = in >= 0 && static_cast<std::size_t>(in) < controls;
    const bool hasOut = i + 1 < n && static_cast<std::size_t>(outgoing) < controls;
    // Each handle names the other as its alternate only if that one exists. The incoming handle is
    // listed first, and so wins the hit test where the two overlap.
    if (hasIn)
        out.push_back({static_cast<std::size_t>(in), hasOut ? outgoing : -1, i,
                       line.controlPointAtIndex(static_cast<std::size_t>(in), centre)});
    if (hasOut)
        out.push_back({static_cast<std::size_t>(outgoing), hasIn ? in : -1, i,
                       line.controlPointAtIndex(static_cast<std::size_t>(outgoing), centre)});
    return out;
}

std::optional<LinePointHandle> selectedPointHandleAtPoint(const LineGraphic& line, const ZDSelection& selection,
                                                          draw::Point p, double knobScale) {
    // The reach stays at 4 screen pixels at any zoom: at 2 pixels a point knobScale is 0.5 and
    // half is 2 canvas points. A scale of zero or less counts as 1. The test is a square with its
    // edges included.
    const double half = 4.0 * (knobScale > 0 ? knobScale : 1);
    for (const LinePointHandle& h : selectedPointHandles(line, selection))
        if (std::fabs(p.x - h.position.x) <= half && std::fabs(p.y - h.position.y) <= half) return h;
    return std::nullopt;
}

void drawSelectedPointHandles(draw::Context& context, const LineGraphic& line, const ZDSelection& selection,
                              const ZDDrawingViewProperties& properties) {
    // The floor keeps the divisions below from blowing up at a zero scale. Dividing by it holds
    // the drawn size steady on screen: a knobSize of 8 at 2 pixels a point gives 4 canvas points
    // and a dot radius of 1.6, which is 3.2 pixels.
    const double ppp = std::fmax(properties.pixelsPerPoint, 0.01);
    const double size = properties.knobSize / ppp;
    const draw::Color color = properties.controlHandlesColor.value_or(properties.selectionColor);
    for (const LinePointHandle& h : selectedPointHandles(line, selection)) {
        // A dot on a thin arm from its point.
        draw::BezierPath arm = draw::BezierPath::line(line.points()[h.pointIndex], h.position);
        arm.setLineWidth(1 / ppp);
        context.stroke(arm, color);
        const double r = size * 0.4;
        context.fill(draw::BezierPath::oval({h.position.x - r, h.position.y - r, 2 * r, 2 * r}), color);
    }
}

// Runs its own event loop until the release. During the drag the control points are set with no
// undo manager, and only at the end is the whole move recorded once.
void trackLinePointHandle(GraphicView& view, LineGraphic& line, const LinePointHandle& handle) {
    ZDModel* m = view.graphModel();
    if (!m || !view.window()) return;
    kit::Application& app = kit::Application::shared();
    // A click on a handle changes nothing.
    auto peek = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged, std::nullopt,
                                          fnd::EventTrackingRunLoopMode, false);
    // The peek leaves the event in the queue, so the loop below still receives this first drag.
    if (!peek || peek->type != kit::EventType::LeftMouseDragged) return;
    // Holds the line for the length of the loop, as handling events could drop the last other
    // reference to it.
    auto keep = line.shared_from_this();
    const std::vector<draw::Point> before = line.relativeControlPoints();
    const std::size_t i = handle.pointIndex;
    const std::size_t controls = before.size();
    const bool hasAlternate = handle.alternateIndex >= 0 && static_cast<std::size_t>(handle.alternateIndex) < controls;
    draw::Point old = handle.position;
    for (;;) {
        auto e = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                               kit::EventMasks::FlagsChanged,
                                           std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // The handle's indices were taken at the press. Once the line has left its layer or its
        // control points have changed in number, they may mean another handle or none, so the drag
        // stops.
        if (!e || !view.window() || !line.layer() || i >= line.points().size() ||
            line.relativeControlPoints().size() != controls)
            break;
        if (e->type == kit::EventType::LeftMouseUp) break;
        // A modifier pressed or let go without a move takes effect with the next drag event.
        if (e->type == kit::EventType::FlagsChanged) continue;
        const draw::Point centre = line.points()[i];
        const draw::Point mp = view.convertPointFromView(e->locationInWindow, nullptr);
        draw::Point q;
        // Within 3 screen pixels of its point the handle collapses onto it.
        if (std::hypot(mp.x - centre.x, mp.y - centre.y) * view.pixelsPerPoint() < 3.0) {
            q = centre;
        } else {
            // The grid comes first and the Shift constraint second, so with Shift the direction
            // from the point is kept even if the handle then lies off the grid.
            q = m->gridPoint(mp);
            if (e->has(kit::EventModifierFlags::Shift)) q = LineGraphic::constrainPoint(q, centre);
        }
        if (q == old) continue;
        // Invalidated before and again after the change, so that both the area the curve leaves
        // and the one it enters are redrawn.
        view.invalidateSelectedDrawingBounds();
        line.setControlPoint(q, centre, handle.controlIndex, nullptr);
        // A smooth point's other handle turns and scales with it; Option makes a corner.
        if (hasAlternate && !e->has(kit::EventModifierFlags::Option)) {
            const std::size_t a = static_cast<std::size_t>(handle.alternateIndex);
            const draw::Point alt = line.controlPointAtIndex(a, centre);
            // The turn is worked out from the last position to the new one, not from the press,
            // which is why old must be updated on every pass. After a stretch with Option held,
            // the other handle goes on from where it was left.
            line.setControlPoint(mirroredHandle(centre, old, q, alt), centre, a, nullptr);
        }
        line.resetConnectionsWithUndoManager(nullptr);
        view.invalidateSelectedDrawingBounds();
        old = q;
    }
    if (!line.layer()) return;
    const std::vector<draw::Point> after = line.relativeControlPoints();
    // A drag that ends where it began leaves no undo step.
    if (after == before) return;
    fnd::UndoManager* undo = view.undoManager();
    if (!undo) return;
    // One recorded change from the handles of before to those of now.
    undo->beginUndoGrouping();
    // The line already holds the final handles, so recording straight away would take those as the
    // old state. Putting the first handles back unrecorded lets the next call record the full
    // move.
    line.setRelativeControlPoints(before, nullptr);
    line.setRelativeControlPoints(after, undo);
    ZDSelection* sel = view.selection();
    // Registered inside the group, so that the selection is dealt with in the same undo step as
    // the handles.
    if (sel) view.directEditing().registerSelectionRestorer(undo, sel->selectedGraphics());
    undo->setActionName(fnd::localizedString("Move Handle", "UndoStrings", nullptr, "Move Handle"));
    undo->endUndoGrouping();
}

}  // namespace canvasinteraction
