/*
 * Turns presses and drags on the points of a Bézier shape into element indexes and knob numbers,
 * without changing the shape. The two numberings differ by 11, so knob 11 stands for element 0.
 * knobPress and movedElementKnobs both look knobs up through elementForKnob, and knobPress goes
 * back through knobForElement, so the two conversions must stay inverse to each other. The other
 * functions need no shape.
 */
#include "canvas/ShapeEditing.h"

#include <cmath>
#include <cstdio>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDKnob.h"
#include "foundation/Strings.h"

namespace shapeediting {

std::optional<ZDKnobRef> knobForElement(const BezierShape& shape, long element) {
    if (element < 0) return std::nullopt;
    const auto e = static_cast<std::size_t>(element);
    switch (shape.elementKind(e)) {
    case 0: return ZDKnobRef{static_cast<int>(element) + 11, ZDKnob::PointKnob};
    // A control knob carries the number of its on-curve point, not its own: when centerKnobPoint
    // gives 3, the knob number is 14.
    case 1: return ZDKnobRef{static_cast<int>(shape.centerKnobPoint(e)) + 11, ZDKnob::FirstControlKnob};
    case 2: return ZDKnobRef{static_cast<int>(shape.centerKnobPoint(e)) + 11, ZDKnob::SecondControlKnob};
    default: return std::nullopt;
    }
}

long elementForKnob(const BezierShape& shape, const ZDKnobRef& knob) {
    const long point = knob.number - 11;
    // The sign is tested before the cast: knob 5 gives -6, which would turn into a huge index.
    if (point < 0 || shape.elementKind(static_cast<std::size_t>(point)) != 0) return -1;
    switch (knob.type) {
    case ZDKnob::PointKnob: return point;
    case ZDKnob::FirstControlKnob: return shape.firstControlPointIndex(static_cast<std::size_t>(point));
    case ZDKnob::SecondControlKnob: return shape.secondControlPointIndex(static_cast<std::size_t>(point));
    default: return -1;
    }
}

KnobPress knobPress(const BezierShape& shape, const ZDKnobRef& pressed, bool extend, bool selected) {
    const long element = elementForKnob(shape, pressed);
    if (element < 0) return {KnobPress::Keep, pressed};  // beyond the shape: the selection stays
    if (pressed.type != ZDKnob::PointKnob) return {KnobPress::SelectOnly, *knobForElement(shape, element)};
    if (extend) return {selected ? KnobPress::DeselectIfUnmoved : KnobPress::Add, pressed};
    return {selected ? KnobPress::Keep : KnobPress::SelectOnly, pressed};
}

std::vector<int> movedElementKnobs(const BezierShape& shape, const std::vector<ZDKnobRef>& selected, long dragged) {
    std::vector<int> out;
    auto add = [&](long element) {
        if (element < 0) return;
        const int k = static_cast<int>(element) + 11;
        // Several knobs can lead to one element, and the dragged point may be selected too; each
        // number is entered once, in order of first appearance.
        for (int have : out)
            if (have == k) return;
        out.push_back(k);
    };
    for (const ZDKnobRef& k : selected) add(elementForKnob(shape, k));
    add(dragged);
    return out;
}

long shiftReferenceElement(std::size_t elementCount, long element) {
    const long n = static_cast<long>(elementCount);
    // Two points take six elements. With 12 elements, element 6 gives 3 and element 0 gives 9.
    if (n < 6 || element < 0 || element >= n) return -1;
    // Elements come in runs of three; the point before is three back, the
    // first point's is the last run's point.
    return element >= 3 ? element - 3 : n + element - 3;
}

bool retractsHandle(draw::Point handle, draw::Point centre, double pixelsPerPoint) {
    // Scaling first keeps the reach equal at any zoom: a handle 2 units away retracts at 1 pixel
    // per unit, but not at 2.
    return std::hypot(handle.x - centre.x, handle.y - centre.y) * pixelsPerPoint < 3.0;
}

std::string starTip(int points) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", points);
    return buf;
}

std::string wedgeTip(double startAngle, double endAngle) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f\u00B0 \u2013 %.0f\u00B0", startAngle, endAngle);
    return buf;
}

std::string tableTip(long rows, long columns) {
    char buf[64];
    // The format itself is localized, so a translation must keep both %ld, rows first.
    std::snprintf(buf, sizeof buf, fnd::localizedString("rows: %ld\ncols: %ld").c_str(), rows, columns);
    return buf;
}

}  // namespace shapeediting
