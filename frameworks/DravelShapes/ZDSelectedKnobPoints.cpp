/*
 * Looks up the canvas points of a graphic's handles and moves a handle by turning a target point
 * into an offset. The lookups match number and type against what the graphic reports in
 * handleKnobs(), and the first match wins. The group lookup goes through the pairs once and
 * answers in the order asked, while the movable variant adds all-or-nothing rules on top of it.
 */
#include "DravelShapes/ZDSelectedKnobPoints.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ShapedGraphic.h"

#include <cstdint>
#include <unordered_map>

// Runs the full lookup and drops the points, so this answer and movableSelectedKnobPoints cannot
// disagree.
bool canMoveSelectedKnobs(const Graphic& graphic, const std::vector<ZDKnobRef>& knobs) {
    return movableSelectedKnobPoints(graphic, knobs).has_value();
}

std::optional<std::vector<draw::Point>> movableSelectedKnobPoints(const Graphic& graphic,
                                                                  const std::vector<ZDKnobRef>& knobs) {
    if (knobs.empty() || graphic.isLocked()) return std::nullopt;
    for (const ZDKnobRef& k : knobs)
        if (k.type == ZDKnob::ResizeKnob) return std::nullopt;
    std::vector<draw::Point> out;
    out.reserve(knobs.size());
    // One missing handle refuses the whole group, so a returned list has exactly one point for
    // each knob, index for index.
    for (const std::optional<draw::Point>& p : pointsForSelectedKnobs(graphic, knobs)) {
        if (!p) return std::nullopt;
        out.push_back(*p);
    }
    return out;
}

std::vector<std::optional<draw::Point>> pointsForSelectedKnobs(const Graphic& graphic, const std::vector<ZDKnobRef>& knobs) {
    std::vector<std::optional<draw::Point>> points(knobs.size());
    if (knobs.empty()) return points;
    if (knobs.size() == 1) {
        points[0] = pointForSelectedKnob(graphic, knobs[0]);
        return points;
    }
    // A Bézier shape's handles are one an element: each is found from its own.
    if (graphic.isShapedGraphic()) {
        const auto& shaped = static_cast<const ShapedGraphic&>(graphic);
        std::optional<draw::Point> p;
        // The first knob decides the route: if this call fails, all knobs go through the map below
        // instead.
        if (shaped.bezierHandlePoint(knobs[0].number, knobs[0].type, p)) {
            points[0] = p;
            for (std::size_t i = 1; i < knobs.size(); ++i) shaped.bezierHandlePoint(knobs[i].number, knobs[i].type, points[i]);
            return points;
        }
    }
    // Each knob takes the first handle of its number and type, as one looked
    // up alone does.
    std::unordered_map<std::uint64_t, draw::Point> first;
    // Packs number into the high 32 bits and type into the low 32: number 3, type 11 gives 3 *
    // 2^32 + 11 = 12884901899. Going through uint32_t keeps a negative type from sign-extending
    // over the number.
    const auto key = [](int number, int type) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) << 32) | static_cast<std::uint32_t>(type);
    };
    // emplace leaves an existing entry alone, which is what makes the first handle win.
    for (const auto& [k, p] : graphic.handleKnobs()) first.emplace(key(k.knobNumber, k.knobType), p);
    for (std::size_t i = 0; i < knobs.size(); ++i)
        if (auto it = first.find(key(knobs[i].number, knobs[i].type)); it != first.end()) points[i] = it->second;
    return points;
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
    // Already in place counts as success, and moveKnob is not called.
    if (by.x == 0 && by.y == 0) return true;
    graphic.moveKnob(ZDKnob::knobWithNumber(knob.number, knob.type), by, undoManager);
    return true;
}
