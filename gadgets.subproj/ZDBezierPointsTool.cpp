/*
 * Edits the points of shapes by dragging knobs and by double-clicking outlines. A press is
 * resolved in stages: first a knob of the single selected shape, then the graphic under the
 * pointer, and whatever cannot be edited here goes to the view's ordinary select-and-track
 * handling. A double-click converts the shape to Bézier form and tries to insert a point, while a
 * single press on a knob tracks it. The view is redrawn when the tool becomes active and when it
 * resigns, since the point handles show only in between.
 */
#include "gadgets.subproj/ZDBezierPointsTool.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDModeController.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

const kit::Cursor& bidirectionalCursor() {
    static const kit::Cursor cursor = kit::Cursor::named("BiDirectional", {8, 8}, {16, 16});
    return cursor;
}

// Canvas units per pixel, for knob hit tests: at 4 pixels per point it is 0.25. The floor keeps a
// zero zoom from dividing by zero.
double knobScaleOf(const GraphicView& view) { return 1 / std::max(view.pixelsPerPoint(), 1e-9); }

// The one selected shape, when exactly one graphic is selected and it is a shape.
ShapedGraphic* onlySelectedShape(GraphicView& view) {
    ZDSelection* sel = view.selection();
    if (!sel || sel->count() != 1) return nullptr;
    // Null for a selected graphic of another class, such as a group, so callers need only one
    // test.
    return dynamic_cast<ShapedGraphic*>(sel->selectedGraphics().front().get());
}

// The selected graphics redrawn, or every graphic in view when none is selected.
void redrawForTool(GraphicView& view, bool evenWithSelection) {
    ZDSelection* sel = view.selection();
    if (sel && sel->count() > 0) {
        // Both present callers pass true; with false, a view that has a selection is left as it
        // is.
        if (evenWithSelection) view.invalidateSelectedDrawingBounds();
        return;
    }
    view.setNeedsDisplayInRect(view.visibleRect());
}

// False as well when the graphic has no shape, since the cast of a null pointer is null.
bool isBezier(const ShapedGraphic& g) { return std::dynamic_pointer_cast<const BezierShape>(g.shape()) != nullptr; }

}  // namespace

kit::Cursor ZDBezierPointsTool::cursorForGraphicView(GraphicView& view) const {
    kit::Window* w = view.window();
    if (!w) return kit::Cursor::arrow();
    const draw::Point p = view.convertPointFromView(w->mouseLocationOutsideOfEventStream(), nullptr);
    auto hit = view.graphicUnderPoint(p, GraphicView::HitLockedGraphics);
    ZDSelection* sel = view.selection();
    auto* shaped = dynamic_cast<ShapedGraphic*>(hit.get());
    // The selected shape's knobs stand out over its edge, so they count first.
    if (ShapedGraphic* only = onlySelectedShape(view); only && only->bezierKnobUnderPoint(p, knobScaleOf(view)))
        return bidirectionalCursor();
    // Covers selections of several shapes, which the single-shape test above passes over.
    if (shaped && sel && sel->graphicIsSelected(shaped)) {
        if (shaped->bezierKnobUnderPoint(p, knobScaleOf(view))) return bidirectionalCursor();
        // Held only by its key, the tool inserts no points: no crosshair over the edge.
        if (!isTemporary() && shaped->solidPath().isStrokeHitByPoint(p, view.hitPadding())) return kit::Cursor::crosshair();
    }
    return kit::Cursor::arrow();
}

void ZDBezierPointsTool::mouseMoved(const kit::Event&, GraphicView& view) {
    if (ZDDocumentWindow* wc = view.documentWindow(); wc && wc->modeController())
        wc->modeController()->setCurrentCursor();
}

void ZDBezierPointsTool::becomeActiveToolInView(GraphicView& view) { redrawForTool(view, true); }

void ZDBezierPointsTool::resignActiveToolInView(GraphicView& view) {
    // The point handles of the selected shapes must not linger.
    redrawForTool(view, true);
}

bool ZDBezierPointsTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    const bool extend = e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command);
    ZDSelection* sel = view.selection();
    std::shared_ptr<Graphic> target;
    std::optional<ZDKnob> knob;
    if (ShapedGraphic* only = onlySelectedShape(view); only && !only->isLocked()) {
        // Looked up before the graphic under the pointer, because a knob can lie where another
        // graphic, or none, would be hit.
        knob = only->bezierKnobUnderPoint(p, knobScaleOf(view));
        if (knob) target = only->shared_from_this();
    }
    if (!knob) {
        target = view.graphicUnderPoint(p, GraphicView::HitLockedGraphics);
        if (!target && extend) return true;  // Shift or Command on empty canvas does nothing
    }
    if (target && target->isGroup())
        target = sel && sel->count() > 0 ? sel->selectedGraphics().front() : nullptr;
    auto* shaped = dynamic_cast<ShapedGraphic*>(target.get());
    // Locked shapes and read-only views still allow selection, but nothing past this point, where
    // the shape starts to change.
    if (!shaped || shaped->isLocked() || view.isReadOnly()) {
        view.directEditing().selectAndTrackMouseWithEvent(e);
        return true;
    }
    fnd::UndoManager* undo = view.undoManager();
    if (e.clickCount >= 2) {
        // Only a double-click on the outline adds a point; one in the shape's interior is passed
        // on as an ordinary press.
        if (!shaped->solidPath().isStrokeHitByPoint(p, view.hitPadding())) {
            view.directEditing().selectAndTrackMouseWithEvent(e);
            return true;
        }
        // Converted and a point added there, one step.
        if (undo) undo->beginUndoGrouping();
        // Must be read before the conversion, after which the shape's former kind can no longer be
        // told.
        const bool converted = !isBezier(*shaped);
        shaped->convertToBezierShapeWithUndoManager(undo);
        std::optional<bool> inserted = view.directEditing().insertShapePointWithDoubleClick(*shaped, e);
        // An empty result means the insertion gave no answer, so the general double-click handling
        // gets its turn; a plain false does not lead here.
        if (!inserted) inserted = view.directEditing().doubleClickGraphic(*shaped, e);
        // The step is named for the conversion only when that is all that happened: a rectangle
        // that became a Bézier shape but gained no point. A shape that was already Bézier never
        // takes this name.
        if (undo && converted && !(inserted && *inserted))
            undo->setActionName(fnd::localizedString("Make Editable", "UndoStrings", nullptr, "Make Editable"));
        if (undo) undo->endUndoGrouping();
        return true;
    }
    if (!knob) {
        // With Shift or Command held, a press that misses the knobs is swallowed, leaving the
        // selection unchanged.
        if (!extend) view.directEditing().selectAndTrackMouseWithEvent(e);
        return true;
    }
    // A knob press: the outline is dragged as a Bézier shape (the shape
    // converts as it moves), one step.
    auto keep = target;
    const ZDKnobRef pressed{knob->knobNumber, knob->knobType};
    // Marked for the duration of the drag only and cleared after it, since the pressed knob is a
    // local of this call.
    if (sel) sel->setPressedKnob(&pressed);
    shaped->beginTrackingKnob(*knob);
    const bool tracked = view.directEditing().trackShapeKnob(*shaped, *knob, e);
    // Ends the tracking begun above whether or not a drag took place; a shape that is on no layer
    // gets no undo manager.
    shaped->endTrackingKnobWithUndoManager(shaped->layer() ? undo : nullptr);
    if (sel) sel->setPressedKnob(nullptr);
    // When the knob was not tracked, the press still counts as an ordinary one. This comes after
    // the tracking has ended and the pressed mark is gone, so the selection code starts from a
    // settled state.
    if (!tracked) view.directEditing().selectAndTrackMouseWithEvent(e);
    view.invalidateSelectedDrawingBounds();
    return true;
}
