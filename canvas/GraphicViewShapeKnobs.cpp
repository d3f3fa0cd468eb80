// A shape's own handles dragged on the canvas: the points and control
// points of a Bézier outline (all selected points move together, Shift keeps
// a point's angle to the point before it, a control point turns its
// opposite with it unless Option is held and retracts into its point near
// it) and the adjust handles of the star, the wedge and the arrow. A double
// click on the outline with the point editor adds a point. Each drag is one
// "Reshape"; a press that moved nothing records nothing.

#include <cmath>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/ShapeEditing.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "DravelShapes/LineGraphic.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

constexpr kit::EventMask kPointDragMask =
    kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged | kit::EventMasks::FlagsChanged;

// Waits for the drag to begin: false when the button goes up first.
bool shapeDragBegins() {
    auto peek = kit::Application::shared().nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged,
                                                                 std::nullopt, fnd::EventTrackingRunLoopMode, false);
    return peek && peek->type == kit::EventType::LeftMouseDragged;
}

draw::Point integralWindowPoint(const kit::Event& e) {
    return {std::nearbyint(e.locationInWindow.x), std::nearbyint(e.locationInWindow.y)};
}

// The shape and bounds a drag started from, and its recording as one undo
// registration from there to where the drag left the graphic.
struct ShapeSnapshot {
    std::shared_ptr<const Shape> shape;
    draw::Rect bounds;
    int textFlow = 0;
    explicit ShapeSnapshot(const ShapedGraphic& g) : shape(g.shape()), bounds(g.bounds()), textFlow(g.textFlow()) {}
};

void recordShapeChange(ShapedGraphic& g, const ShapeSnapshot& before, fnd::UndoManager* undo) {
    if (!undo) return;
    auto now = g.shape();
    const draw::Rect nb = g.bounds();
    g.setShape(before.shape, before.bounds, nullptr);
    g.setShape(now, nb, undo);
}

// A text-fitting shape stops fitting its text once its outline is edited by hand.
void stopFittingText(ShapedGraphic& g, fnd::UndoManager* undo) {
    if (g.sizesToFitText()) g.setTextFlow(0, undo);
}

}  // namespace

bool GraphicView::trackShapeKnob(ShapedGraphic& graphic, const ZDKnob& knob, const kit::Event& e) {
    if (knob.knobType == ZDKnob::ResizeKnob || knob.knobType == ZDKnob::FixedResizeKnob || knob.knobType == ZDKnob::MoveKnob)
        return false;
    auto keep = graphic.shared_from_this();
    if (knob.knobType == ZDKnob::AdjustKnob) {
        if (!std::dynamic_pointer_cast<const ZDAdjustableShape>(graphic.shape())) return false;
        trackAdjustableKnob(graphic, knob, e);
        return true;
    }
    if (knob.knobType != ZDKnob::PointKnob && knob.knobType != ZDKnob::FirstControlKnob &&
        knob.knobType != ZDKnob::SecondControlKnob)
        return false;
    // A library shape is edited as the Bézier shape it becomes; the drag
    // records the change from the library shape, and a press that moves
    // nothing leaves it as it was.
    const ShapeSnapshot before(graphic);
    graphic.convertToBezierShapeWithUndoManager(nullptr);
    auto bez = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
    if (!bez) return false;
    ZDSelection* sel = selection();
    const ZDKnobRef pressed{knob.knobNumber, knob.knobType};
    const long element = shapeediting::elementForKnob(*bez, pressed);
    const bool extend = e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command);
    const shapeediting::KnobPress press = shapeediting::knobPress(*bez, pressed, extend, sel && sel->isKnobSelected(pressed));
    if (sel) {
        switch (press.action) {
        case shapeediting::KnobPress::SelectOnly: sel->setSelectedKnob(press.knob); break;
        case shapeediting::KnobPress::Add:
            if (!sel->isKnobSelected(press.knob)) sel->setSelectedKnob(press.knob, true);
            break;
        case shapeediting::KnobPress::Keep:
        case shapeediting::KnobPress::DeselectIfUnmoved: break;
        }
    }
    // The crosshair while the point moves.
    kit::ScrollView* scroll = enclosingScrollView();
    const std::optional<kit::Cursor> cursorBefore = scroll ? scroll->documentCursor() : std::nullopt;
    if (scroll) scroll->setDocumentCursor(kit::Cursor::crosshair());
    fnd::UndoManager* undo = undoManager();
    if (undo) undo->beginUndoGrouping();
    bool moved = false;
    if (element >= 0) {
        if (knob.knobType == ZDKnob::PointKnob) moved = trackBezierPointKnob(graphic, element, e);
        else moved = trackBezierControlKnob(graphic, element, e);
    }
    // A graphic a script removed meanwhile records nothing.
    if (moved && graphic.layer()) {
        if (undo && graphic.textFlow() != before.textFlow) {
            // The text stopped fitting as the outline moved: undone with it.
            const int now = graphic.textFlow();
            graphic.setTextFlow(before.textFlow, nullptr);
            graphic.setTextFlow(now, undo);
        }
        finishShapeDrag(graphic, before.shape, before.bounds, undo);
    }
    else if (!moved && graphic.shape() != before.shape) graphic.setShape(before.shape, before.bounds, nullptr);
    if (undo) undo->endUndoGrouping();
    // A Shift-click on a selected point without a drag deselects it.
    if (!moved && sel && press.action == shapeediting::KnobPress::DeselectIfUnmoved && sel->isKnobSelected(press.knob))
        sel->setSelectedKnob(press.knob, true);
    if (scroll) scroll->setDocumentCursor(cursorBefore);
    invalidateSelectedDrawingBounds();
    return true;
}

bool GraphicView::trackBezierPointKnob(ShapedGraphic& graphic, long element, const kit::Event& e) {
    ZDModel* m = graphModel();
    if (!m || !window()) return false;
    kit::Application& app = kit::Application::shared();
    draw::Point p = convertPointFromView(integralWindowPoint(e), nullptr);
    if (!shapeDragBegins()) return false;
    ZDSelection* sel = selection();
    const std::vector<ZDKnobRef> selectedKnobs = sel ? sel->selectedKnobs() : std::vector<ZDKnobRef>{};
    auto startShape = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
    const std::vector<int> knobs = shapeediting::movedElementKnobs(*startShape, selectedKnobs, element);
    const long reference = shapeediting::shiftReferenceElement(startShape->elementCount(), element);
    bool referenceSelected = false;
    if (reference >= 0)
        for (int k : knobs) referenceSelected = referenceSelected || k == reference + 11;
    const bool echo = enclosingScrollView() && enclosingScrollView()->rulersVisible();
    if (echo) beginEchoingMoveToRulers(graphic.frame());
    bool moved = false;
    for (;;) {
        auto next = app.nextEventMatchingMask(kPointDragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // A graphic a script removed or whose shape was replaced ends the drag.
        if (!next || !window() || !graphic.layer()) break;
        auto bez = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
        if (!bez || static_cast<std::size_t>(element) >= bez->elementCount()) break;
        if (next->type != kit::EventType::FlagsChanged) p = convertPointFromView(next->locationInWindow, nullptr);
        if (next->type == kit::EventType::LeftMouseUp) break;
        draw::Point to = m->gridPoint(p);
        if (next->has(kit::EventModifierFlags::Shift) && reference >= 0 && !referenceSelected)
            to = LineGraphic::constrainPoint(to, bez->pointAtIndex(static_cast<std::size_t>(reference), graphic));
        const draw::Point at = bez->pointAtIndex(static_cast<std::size_t>(element), graphic);
        if (to == at || !std::isfinite(to.x) || !std::isfinite(to.y)) continue;
        if (!moved) stopFittingText(graphic, nullptr);  // recorded with the drag
        invalidateSelectedDrawingBounds();
        graphic.moveBezierKnobs(knobs, {to.x - at.x, to.y - at.y}, nullptr);
        invalidateSelectedDrawingBounds();
        if (echo) continueEchoingMoveToRulers(graphic.frame(), to, {0, 0}, {0, 0});
        moved = true;
    }
    if (echo) stopEchoingMoveToRulers();
    return moved;
}

bool GraphicView::trackBezierControlKnob(ShapedGraphic& graphic, long control, const kit::Event& e) {
    ZDModel* m = graphModel();
    auto bez = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
    if (!m || !window() || !bez) return false;
    const long opposite = bez->alternateControlPoint(static_cast<std::size_t>(control));
    const long centreElement = bez->centerKnobPoint(static_cast<std::size_t>(control));
    if (centreElement < 0) return false;
    kit::Application& app = kit::Application::shared();
    draw::Point p = convertPointFromView(integralWindowPoint(e), nullptr);
    if (!shapeDragBegins()) return false;
    const double ppp = std::max(pixelsPerPoint(), 1e-9);
    const bool echo = enclosingScrollView() && enclosingScrollView()->rulersVisible();
    if (echo) beginEchoingMoveToRulers(graphic.frame());
    bool moved = false;
    // Moves one element to a canvas point.
    auto setPoint = [&](long element, draw::Point to) {
        auto now = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
        if (!now || element < 0) return;
        const draw::Point at = now->pointAtIndex(static_cast<std::size_t>(element), graphic);
        if (to == at) return;
        graphic.moveBezierKnobs({static_cast<int>(element) + 11}, {to.x - at.x, to.y - at.y}, nullptr);
    };
    for (;;) {
        auto next = app.nextEventMatchingMask(kPointDragMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !window() || !graphic.layer()) break;
        auto now = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
        if (!now || static_cast<std::size_t>(control) >= now->elementCount()) break;
        if (next->type != kit::EventType::FlagsChanged) p = convertPointFromView(next->locationInWindow, nullptr);
        if (next->type == kit::EventType::LeftMouseUp) break;
        const draw::Point centre = now->pointAtIndex(static_cast<std::size_t>(centreElement), graphic);
        draw::Point s;
        if (shapeediting::retractsHandle(p, centre, ppp)) {
            s = centre;
        } else {
            s = m->gridPoint(p);
            if (next->has(kit::EventModifierFlags::Shift)) s = LineGraphic::constrainPoint(s, centre);
        }
        const draw::Point old = now->pointAtIndex(static_cast<std::size_t>(control), graphic);
        if (s == old || !std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        if (!moved) stopFittingText(graphic, nullptr);  // recorded with the drag
        invalidateSelectedDrawingBounds();
        const draw::Point other = opposite >= 0 ? now->pointAtIndex(static_cast<std::size_t>(opposite), graphic) : centre;
        setPoint(control, s);
        if (opposite >= 0 && !next->has(kit::EventModifierFlags::Option)) {
            // The opposite handle turns and scales with this one; it
            // collapses with it, and mirrors it when pulled out of the point.
            auto after = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
            const draw::Point c2 = after->pointAtIndex(static_cast<std::size_t>(centreElement), graphic);
            setPoint(opposite, canvasinteraction::mirroredHandle(c2, old, s, other));
        }
        invalidateSelectedDrawingBounds();
        if (echo) {
            auto after = std::dynamic_pointer_cast<const BezierShape>(graphic.shape());
            continueEchoingMoveToRulers(graphic.frame(), centre, s,
                                        opposite >= 0 ? after->pointAtIndex(static_cast<std::size_t>(opposite), graphic)
                                                      : centre);
        }
        moved = true;
    }
    if (echo) stopEchoingMoveToRulers();
    return moved;
}

void GraphicView::finishShapeDrag(ShapedGraphic& graphic, const std::shared_ptr<const Shape>& shape, const draw::Rect& bounds,
                                  fnd::UndoManager* undo) {
    if (!undo) return;
    ShapeSnapshot before(graphic);
    before.shape = shape;
    before.bounds = bounds;
    recordShapeChange(graphic, before, undo);
    // The press's knob bracket starts again from here: the step above holds the whole drag.
    if (graphic.isTrackingKnob()) {
        graphic.endTrackingKnobWithUndoManager(nullptr);
        graphic.beginTrackingKnob(ZDKnob{});
    }
    if (ZDSelection* sel = selection())
        registerSelectionRestorer(undo, pressSelection_.empty() ? sel->selectedGraphics() : pressSelection_);
    undo->setActionName(fnd::localizedString("Reshape", "UndoStrings", nullptr, "Reshape"));
}

void GraphicView::trackAdjustableKnob(ShapedGraphic& graphic, const ZDKnob& knob, const kit::Event&) {
    ZDModel* m = graphModel();
    if (!m || !window()) return;
    if (!shapeDragBegins()) return;  // a click on a handle changes nothing
    kit::Application& app = kit::Application::shared();
    fnd::UndoManager* undo = undoManager();
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    const ShapeSnapshot before(graphic);
    const bool arrow = std::dynamic_pointer_cast<const ZDAdjustableArrowShape>(graphic.shape()) != nullptr;
    if (undo) undo->beginUndoGrouping();
    bool changed = false;
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged, std::nullopt,
                                              fnd::EventTrackingRunLoopMode, true);
        if (!next || !window() || !graphic.layer()) break;
        if (next->type == kit::EventType::LeftMouseUp) break;
        draw::Point p = convertPointFromView(next->locationInWindow, nullptr);
        // The arrow's handle keeps to the grid; the star's and the wedge's follow the pointer.
        if (arrow) p = m->gridPoint(p);
        invalidateSelectedDrawingBounds();
        if (graphic.moveAdjustableKnob(knob.knobNumber, p, nullptr)) changed = true;
        invalidateSelectedDrawingBounds();
        if (auto star = std::dynamic_pointer_cast<const ZDAdjustableStarShape>(graphic.shape())) {
            tip.showText(shapeediting::starTip(star->starPoints()));
            tip.setOwner(this);
        } else if (auto wedge = std::dynamic_pointer_cast<const ZDAdjustableWedgeShape>(graphic.shape())) {
            tip.showText(shapeediting::wedgeTip(wedge->startAngle(), wedge->endAngle()));
            tip.setOwner(this);
        }
    }
    tip.hideMouseTipForOwner(this);
    const bool same = graphic.shape() == before.shape || graphic.shape()->isEqualToShape(*before.shape);
    if (changed && !same && graphic.layer()) finishShapeDrag(graphic, before.shape, before.bounds, undo);
    else if (changed) graphic.setShape(before.shape, before.bounds, nullptr);  // dragged back to where it began
    if (undo) undo->endUndoGrouping();
}

std::optional<bool> GraphicView::insertShapePointWithDoubleClick(ShapedGraphic& graphic, const kit::Event& e) {
    if (!std::dynamic_pointer_cast<const BezierShape>(graphic.shape()) || graphic.isLocked() || isReadOnly()) return std::nullopt;
    DravelWindowController* wc = dravelWindowController();
    ZDModeController* mc = wc ? wc->modeController() : nullptr;
    if (!mc || !mc->currentTool() || !mc->currentTool()->isPointsTool()) return std::nullopt;
    ZDModel* m = graphModel();
    const draw::Point at = convertPointFromView(integralWindowPoint(e), nullptr);
    if (!m || !graphic.solidPath().isStrokeHitByPoint(at, hitPadding())) return std::nullopt;
    if (graphic.group()) return false;  // inside a group nothing is inserted, and nothing else happens
    fnd::UndoManager* undo = undoManager();
    const std::vector<std::shared_ptr<Graphic>> before =
        selection() ? selection()->selectedGraphics() : std::vector<std::shared_ptr<Graphic>>{};
    if (undo) undo->beginUndoGrouping();
    // The point goes where the outline is (snapping could leave the outline).
    const int knob = graphic.insertKnobAtPoint(at, undo);
    if (knob > 0) {
        if (ZDSelection* sel = selection()) {
            if (!sel->graphicIsSelected(&graphic)) sel->clearAndSelectGraphic(graphic.shared_from_this());
            sel->setSelectedKnob(ZDKnobRef{knob, ZDKnob::PointKnob});
        }
        registerSelectionRestorer(undo, before);
        if (undo) undo->setActionName(fnd::localizedString("Point", "UndoStrings", nullptr, "Point"));
        invalidateSelectedDrawingBounds();
    }
    if (undo) undo->endUndoGrouping();
    if (knob > 0) return true;
    return std::nullopt;  // off the outline after all: an ordinary double click
}

bool GraphicView::createGraphicWithEvent(Graphic& graphic, const kit::Event& e) {
    if (auto* connected = dynamic_cast<ConnectedGraphic*>(&graphic)) return createConnectedShapeWithEvent(*connected, e);
    auto* shaped = dynamic_cast<ShapedGraphic*>(&graphic);
    const double width = graphic.geometricBounds().width();
    const bool result = sizeGraphicByDragging(graphic, e);
    // The new graphic is not in the document yet: its creation is its undo.
    if (result && shaped && shaped->sizesToFitText())
        shaped->setAutoWrap(graphic.geometricBounds().width() > width, nullptr);
    return result;
}

bool GraphicView::isPointEditorCurrent() const {
    DravelWindowController* wc = dravelWindowController();
    ZDModeController* mc = wc ? wc->modeController() : nullptr;
    return mc && mc->currentTool() && mc->currentTool()->isPointsTool();
}

bool GraphicView::isBezierShapedGraphic(const Graphic& graphic) {
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic);
    return shaped && std::dynamic_pointer_cast<const BezierShape>(shaped->shape()) != nullptr;
}
