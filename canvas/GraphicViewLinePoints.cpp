// Point knobs of a selected line: which knobs a press selects, and where a
// dragged point goes (manual guides, grid, the Shift constraint, smart
// guides on the other graphics' edges and sizes).

#include <algorithm>
#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDGuidePlacement.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

// Must match the number lineType() gives for a Bézier line, or the Option exception in
// selectLinePointKnob stops working.
constexpr int kBezierLine = 3;

}  // namespace

void GraphicViewDirectEditing::selectLinePointKnob(LineGraphic& line, const ZDKnob& knob, const kit::Event& e) {
    ZDSelection* sel = view_.selection();
    if (!sel) return;
    const ZDKnobRef ref{knob.knobNumber, knob.knobType};
    // Shift or Command adds the knob to the selection. On a Bézier line Option cancels that, so
    // the press selects this knob alone.
    const bool extend = (e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command)) &&
                        !(e.has(kit::EventModifierFlags::Option) && line.lineType() == kBezierLine);
    // A plain press on a selected knob keeps the knob selection, so it drags
    // every selected point.
    if (sel->isKnobSelected(ref)) return;
    sel->setSelectedKnob(ref, extend);
}

// Gives knob numbers starting at 1, each once and in selection order. Numbers outside the present
// points are left out, so callers can index points() with the number less 1.
std::vector<int> GraphicViewDirectEditing::selectedLinePointKnobs(const LineGraphic& line) const {
    std::vector<int> knobs;
    ZDSelection* sel = view_.selection();
    if (!sel) return knobs;
    const int n = static_cast<int>(line.points().size());
    for (const ZDKnobRef& k : sel->selectedKnobs())
        if (k.type == ZDKnob::PointKnob && k.number >= 1 && k.number <= n &&
            std::find(knobs.begin(), knobs.end(), k.number) == knobs.end())
            knobs.push_back(k.number);
    return knobs;
}

// Works out where a dragged point should go without moving it; the caller sets the result. Manual
// guides and the grid come first, then Shift, then smart guides on the axes still free. Its one
// side effect is showing the smart guides that matched.
draw::Point GraphicViewDirectEditing::constrainedLinePoint(LineGraphic& line, draw::Point pt, int knob, bool shift, ZDGuideCache* cache) {
    ZDModel* m = view_.graphModel();
    draw::Point p = m ? m->gridPoint(guidedPoint(*m, pt)) : pt;
    const std::vector<draw::Point>& points = line.points();
    const std::size_t n = points.size();
    draw::Point r = p;
    if (shift) {
        // The place where a connected end would meet its target for the pointer at p. It reads p
        // by reference and is called before Shift changes p, so it sees the guided, gridded point.
        auto attachment = [&](const std::shared_ptr<Connection>& c) -> std::optional<draw::Point> {
            if (!c || !c->targetGraphic()) return std::nullopt;
            return c->targetGraphic()->connectionPointForOutsidePoint(p, c.get());
        };
        std::optional<draw::Point> ref;
        // The bar is constrained against the line's first point, other knobs against the reference
        // lineShiftReference picks. With no reference the point stays unconstrained.
        if (knob == ZDKnob::OrthogonalBarEndKnob) {
            if (n >= 1) ref = points[0];
        } else {
            ref = canvasinteraction::lineShiftReference(points, knob, attachment(line.tail()), attachment(line.head()));
        }
        if (ref) {
            r = *ref;
            p = LineGraphic::constrainPoint(p, r);
        }
    }
    // Smart guides need a real point number, since the bounds below leave that point out; the knob
    // less 1 must be a valid index.
    if (!cache || !cache->useSmartGuides() || knob < 1 || static_cast<std::size_t>(knob) > n) return p;
    const draw::Rect b = line.boundsExcludingPoint(static_cast<std::size_t>(knob) - 1);
    const bool connected = line.head() || line.tail();
    std::vector<std::shared_ptr<ZDGuide>> shown;
    // One axis: a size match (the points spanning a width or height another
    // graphic has), then the nearer of the two edges another graphic has there.
    auto step = [&](bool xAxis) {
        double& v = xAxis ? p.x : p.y;
        const double lo = xAxis ? b.minX() : b.minY(), hi = xAxis ? b.maxX() : b.maxY();
        const double extent = xAxis ? b.width() : b.height();
        double tolerance = 4.0, offset = 0;
        std::shared_ptr<ZDGuide> match;
        // Only a point outside the bounds of the others affects the line's extent. Say the others
        // span 10 to 50 and v is 72: w is 40 + 22 = 62. A guided width of 60 gives d = 2 and
        // offset -2, so v becomes 70 and the line is 60 wide. On the low side, v = -12 gets +2 and
        // goes to -10.
        if ((v < lo || v > hi) && !connected && n > 1) {
            const double w = extent + (v < lo ? lo - v : v - hi);
            auto s = xAxis ? cache->findSizeMatchForProposedWidth(w) : cache->findSizeMatchForProposedHeight(w);
            const double guided = s ? (xAxis ? s->guidedSize().width : s->guidedSize().height) : 0;
            // A guided size no larger than the extent of the other points can't be reached by
            // moving this one, so it is refused.
            if (s && guided > extent && std::fabs(w - guided) < 4.0) {
                const double d = w - guided;
                tolerance = std::fabs(d);
                offset = v < lo ? d : -d;
                s->addGraphic(&line, line.frame());
                match = s;
            }
        }
        const ZDGuideEdge edges[2] = {xAxis ? ZDGuideEdge::MinX : ZDGuideEdge::MinY, xAxis ? ZDGuideEdge::MaxX : ZDGuideEdge::MaxY};
        // Each match narrows the tolerance to its own distance, so a size match 2 away leaves an
        // edge only that much room to replace it, and the second edge has to compete with the
        // first.
        for (ZDGuideEdge edge : edges) {
            auto g = cache->positionMatchInArray(edge, v, xAxis, tolerance);
            if (!g) continue;
            offset = xAxis ? g->delta().x : g->delta().y;
            tolerance = std::fabs(offset);
            g->setIsVertical(xAxis);
            g->addGraphic(&line, line.frame());
            match = g;
        }
        if (!match) return false;
        v += offset;
        shown.push_back(match);
        return true;
    };
    // Without Shift r is the pointer's own point, so a moved x skips the y step.
    if (p.y == r.y) step(true);
    // With Shift, r is the reference point: a level line snaps only in x, an upright one only in y
    // and a slanting one in neither, so snapping can't break the constrained direction.
    if (p.x == r.x) step(false);
    if (!shown.empty()) showActiveGuides(std::move(shown));
    return p;
}

void GraphicViewDirectEditing::trackOrthogonalBar(LineGraphic& line, const kit::Event& e) {
    fnd::UndoManager* undo = view_.undoManager();
    // Command puts the bar back to its automatic position at once, with no drag; if it is
    // automatic already, no undo step is made.
    if (e.has(kit::EventModifierFlags::Command)) {
        if (line.isAutomaticBarPosition()) return;
        if (undo) undo->beginUndoGrouping();
        line.setAutomaticBarPosition(true, undo);
        if (undo) {
            undo->setActionName(fnd::localizedString("Bar Adjustment", "UndoStrings", nullptr, "Bar Adjustment"));
            undo->endUndoGrouping();
        }
        return;
    }
    auto keep = line.shared_from_this();
    kit::Application& app = kit::Application::shared();
    const double startPosition = line.orthogonalBarPosition();
    const draw::Point startPoint = line.orthogonalBarPoint();
    std::optional<kit::Event> current = e;
    for (;;) {
        current = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                kit::EventMasks::FlagsChanged,
                                            std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!current || !view_.window() || !line.layer()) break;
        // On a modifier change the pointer's present location is used instead, so pressing Shift
        // moves the bar at once without a mouse move.
        draw::Point cur = view_.convertPointFromView(current->locationInWindow, nullptr);
        if (current->type == kit::EventType::FlagsChanged)
            cur = view_.convertPointFromView(view_.window()->mouseLocationOutsideOfEventStream(), nullptr);
        // A line of the older layout snaps its bar by thirds of the span
        // with Shift: to its start, its middle or its end.
        const bool shift = current->has(kit::EventModifierFlags::Shift);
        const bool thirds = shift && line.useOldBezierPathLayout();
        // When snapping by thirds the point is passed without the Shift constraint, because the
        // position is rounded afterwards. No guide cache is given, so smart guides play no part.
        const draw::Point p = constrainedLinePoint(line, cur, ZDKnob::OrthogonalBarEndKnob, shift && !thirds, nullptr);
        view_.invalidateSelectedDrawingBounds();
        line.setOrthogonalBarPoint(p, nullptr);
        if (thirds) {
            // Read after the bar was moved, with an automatic bar counting as 0.5. A position of
            // 0.2 becomes 0.0, 0.5 becomes -1.0, the value used for the middle, and 0.8 becomes
            // 1.0.
            const double f = line.isAutomaticBarPosition() ? 0.5 : line.orthogonalBarPosition();
            line.setOrthogonalBarPosition(f < 1.0 / 3 ? 0.0 : f > 2.0 / 3 ? 1.0 : -1.0, nullptr);
        }
        view_.invalidateSelectedDrawingBounds();
        // Tested after the bar is placed, so the position of the release itself still counts.
        if (current->type == kit::EventType::LeftMouseUp) break;
    }
    const double endPosition = line.orthogonalBarPosition();
    // Besides an unchanged position, a bar standing on the same point as before counts as no
    // change. Then, and also without an undo manager, a position that differs is put back to the
    // starting one.
    if (!undo || endPosition == startPosition || !line.layer() || line.orthogonalBarPoint() == startPoint) {
        if (endPosition != startPosition) line.setOrthogonalBarPosition(startPosition, nullptr);
        return;
    }
    // One recorded change from where the bar stood to where it stands now.
    undo->beginUndoGrouping();
    // Going back unrecorded first makes the next call record the start of the drag as the old
    // position.
    line.setOrthogonalBarPosition(startPosition, nullptr);
    line.setOrthogonalBarPosition(endPosition, undo);
    undo->setActionName(fnd::localizedString("Bar Adjustment", "UndoStrings", nullptr, "Bar Adjustment"));
    undo->endUndoGrouping();
}
