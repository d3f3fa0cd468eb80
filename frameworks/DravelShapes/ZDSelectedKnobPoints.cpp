/*
 * Finds a selected handle by matching its number and type against the graphic's current handle
 * knobs. A move to a point becomes an offset from where that handle lies now, which moveKnob
 * applies.
 */
#include "DravelShapes/ZDSelectedKnobPoints.h"

#include "DravelShapes/Graphic.h"

bool canMoveSelectedKnobs(const Graphic& graphic, const std::vector<ZDKnobRef>& knobs) {
    if (knobs.empty() || graphic.isLocked()) return false;
    for (const ZDKnobRef& k : knobs)
        if (k.type == ZDKnob::ResizeKnob || !pointForSelectedKnob(graphic, k)) return false;
    return true;
}

std::optional<draw::Point> pointForSelectedKnob(const Graphic& graphic, const ZDKnobRef& knob) {
    for (const auto& [k, p] : graphic.handleKnobs())
        if (k.knobNumber == knob.number && k.knobType == knob.type) return p;
    return std::nullopt;
}

bool setPointForSelectedKnob(Graphic& graphic, draw::Point point, const ZDKnobRef& knob, fnd::UndoManager* undoManager) {
    const std::optional<draw::Point> old = pointForSelectedKnob(graphic, knob);
    if (!old) return false;
    const draw::Point by{point.x - old->x, point.y - old->y};
    // A handle already at the point counts as moved, but moveKnob is not called, so nothing is
    // passed to the undo manager.
    if (by.x == 0 && by.y == 0) return true;
    graphic.moveKnob(ZDKnob::knobWithNumber(knob.number, knob.type), by, undoManager);
    return true;
}
