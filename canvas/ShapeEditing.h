#pragma once
// The plain rules of editing a shape's points and handles, kept apart from
// the drag loops (GraphicViewShapeKnobs.cpp) so they can be tested with
// values: which knob a press on a Bézier element selects, the point a
// Shift-drag keeps its angle to, where the opposite control point goes,
// and the texts the tips show.

#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/ZDSelection.h"
#include "draw/Geometry.h"

class BezierShape;

namespace shapeediting {

// The knob of an element of a Bézier shape: an on-curve point is its own
// type-1 knob; a control point is the type-2 (outgoing) or type-3
// (incoming) knob of the on-curve point it belongs to. The control point
// at the end of a subpath belongs to the subpath's first point (type 3).
// None for an element beyond the shape.
std::optional<ZDKnobRef> knobForElement(const BezierShape& shape, long element);

// The element a knob stands for (its control point for types 2 and 3), or
// -1 when the knob names none.
long elementForKnob(const BezierShape& shape, const ZDKnobRef& knob);

// What a press on a knob does to the knob selection.
struct KnobPress {
    enum Action { Keep, SelectOnly, Add, DeselectIfUnmoved };
    Action action = Keep;
    ZDKnobRef knob;
};
// extend: Shift or Command held; selected: whether the pressed knob is
// selected. A point: alone it becomes the only selected knob (kept when
// already selected, so a drag moves them all); extended it is added, or,
// when selected, dropped unless the press drags. A control point: its knob
// alone.
KnobPress knobPress(const BezierShape& shape, const ZDKnobRef& pressed, bool extend, bool selected);

// The elements a point drag moves, as knob numbers (element + 11): those of
// the selected knobs, and the dragged point when it is not among them.
std::vector<int> movedElementKnobs(const BezierShape& shape, const std::vector<ZDKnobRef>& selected, long dragged);

// The on-curve point a Shift-drag of the point `element` keeps its angle to:
// the point before it; for the first point, the last point of the shape.
// -1 when the shape has fewer than two points.
long shiftReferenceElement(std::size_t elementCount, long element);

// Where a control point goes: to its point when within 3 screen pixels of
// it (a retracted handle).
bool retractsHandle(draw::Point handle, draw::Point centre, double pixelsPerPoint);

// The tips of adjust handles: the star's number of points, the wedge's two angles.
std::string starTip(int points);
std::string wedgeTip(double startAngle, double endAngle);
// The tip of a table's side knob: its rows and columns.
std::string tableTip(long rows, long columns);

}  // namespace shapeediting
