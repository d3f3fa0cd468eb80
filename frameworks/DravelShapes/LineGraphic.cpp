/*
 * Keeps a line as a list of points, tail first and head last, with relative curve handles, a bar
 * position for right-angled routes and a connection for either end. Most edits go through
 * setPoints, which pulls attached ends onto their targets, and then assignPoints, which stores
 * points as given, registers undo and tells dependants. Shapes are derived from that state and the
 * stroke style: routedPoints adds the elbows, bezierPath makes the outline, and hit testing,
 * drawing and label positions build on both. The box in bounds_ is a stored result, so code that
 * writes points directly must call updateBoundsFromPoints afterwards.
 */
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StrokeDrawing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "DravelShapes/Connection.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "draw/Context.h"
#include "foundation/UndoManager.h"

LineGraphic::LineGraphic() = default;

LineGraphic::~LineGraphic() {
    // Each target keeps a list of the connections made to it, so both ends are taken off those
    // lists here; otherwise a target would go on listing the connection of a line that is gone.
    for (auto* end : {&head_, &tail_})
        if (*end)
            if (Graphic* t = (*end)->targetGraphic()) t->removeConnection(end->get());
}

// Fills the points directly, with no undo and no change notice, so the bounds have to be worked
// out by hand before the line is handed on.
std::shared_ptr<LineGraphic> LineGraphic::lineWithPoints(std::vector<draw::Point> points) {
    auto l = std::make_shared<LineGraphic>();
    l->points_ = std::move(points);
    l->updateBoundsFromPoints();
    return l;
}

// The tail is the first point and the head the last; a line without points answers the origin for
// both.
draw::Point LineGraphic::tailPoint() const { return points_.empty() ? draw::Point{} : points_.front(); }
draw::Point LineGraphic::headPoint() const { return points_.empty() ? draw::Point{} : points_.back(); }

int LineGraphic::lineType() const {
    auto s = strokeStyle();
    return s ? s->lineType() : StrokeStyleElement::StraightLine;
}

// Must run after each change to the points, handles, bar position or line type, since frame(),
// drawingBounds() and the flips read the stored box. It starts from the box around the points, or
// around the elbowed route for an orthogonal line.
void LineGraphic::updateBoundsFromPoints() {
    std::vector<draw::Point> pts = lineType() == StrokeStyleElement::OrthogonalLine ? routedPoints() : points_;
    if (pts.empty()) {
        bounds_ = {};
        return;
    }
    double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (auto p : pts) {
        x0 = std::fmin(x0, p.x); x1 = std::fmax(x1, p.x);
        y0 = std::fmin(y0, p.y); y1 = std::fmax(y1, p.y);
    }
    bounds_ = {x0, y0, x1 - x0, y1 - y0};
    // A curve can bulge past its points, so its box is taken from the path instead. With fewer
    // than two points bezierPath() is empty and the box of the points stands.
    if (pts.size() >= 2 && (lineType() == StrokeStyleElement::CurvedLine || lineType() == StrokeStyleElement::BezierLine))
        bounds_ = bezierPath().bounds().standardized();
}

// ---- points -------------------------------------------------------------------------------

namespace {
// The graphic an end is drawn to: a member hidden in a collapsed subgraph
// hands its ends to the subgraph's background.
Graphic* visibleTarget(Graphic* target) {
    Graphic* result = target;
    // Walks through all enclosing groups without stopping at the first collapsed one, so with
    // nested collapsed subgraphs the outermost one's background wins. A null target comes back as
    // null.
    for (Group* g = target ? target->group() : nullptr; g; g = g->group()) {
        auto* sub = dynamic_cast<Subgraph*>(g);
        if (sub && sub->isCollapsed() && sub->backgroundGraphic() && sub->backgroundGraphic() != result)
            result = sub->backgroundGraphic();
    }
    return result;
}
}  // namespace

// Answers the points with the first and last moved to where the line meets its targets; interior
// points and unattached ends come back as given. Nothing is stored here, so moveBy can use it to
// try out a placement before setting it.
std::vector<draw::Point> LineGraphic::pointsWithConnectedEnds(std::vector<draw::Point> pts) const {
    if (pts.size() < 2) return pts;
    Graphic* t = tail_ ? visibleTarget(tail_->targetGraphic()) : nullptr;
    Graphic* h = head_ ? visibleTarget(head_->targetGraphic()) : nullptr;
    std::size_t n = pts.size();
    bool orthogonal = lineType() == StrokeStyleElement::OrthogonalLine;
    // Where an end meets its target, aiming at `aim`. Orthogonal lines
    // leave a shape with no magnet for them from the middle of the side
    // that faces the aim, so that their first bar is square to it.
    auto endPoint = [&](Graphic* target, const std::shared_ptr<Connection>& c, draw::Point aim) {
        // When the end was handed to a subgraph's background, the connection belongs to another
        // graphic. It is then passed on as null, so that its magnet is not looked up on the
        // background.
        const Connection* conn = target == c->targetGraphic() ? c.get() : nullptr;
        bool magnet = conn && conn->magnetIndex() >= 0;
        if (!magnet && target->isMagneticGraphic() && !static_cast<ZDMagneticGraphic*>(target)->magnets().empty()) magnet = true;
        if (orthogonal && !magnet && !target->isLineGraphic()) {
            // The larger offset from the centre picks the side. For a frame 100 wide and 50 high
            // centred on (0, 0), an aim of (200, 30) gives the right side's middle (50, 0), and an
            // aim of (10, -80) gives the middle of the side at y = -25.
            draw::Rect f = target->frame();
            draw::Point d = aim - f.center();
            if (std::fabs(d.x) >= std::fabs(d.y)) return draw::Point{d.x >= 0 ? f.maxX() : f.minX(), f.midY()};
            return draw::Point{f.midX(), d.y >= 0 ? f.maxY() : f.minY()};
        }
        return target->connectionPointForOutsidePoint(aim, conn);
    };
    // The point each end aims at: its neighbour, or the other target's centre
    // when the line has no interior points and both ends are attached.
    draw::Point tailAim = n > 2 ? pts[1] : (h ? h->center() : pts[n - 1]);
    draw::Point headAim = n > 2 ? pts[n - 2] : (t ? t->center() : pts[0]);
    // Both aims were taken before either end moves, so the result does not depend on which end is
    // placed first.
    if (t) pts[0] = endPoint(t, tail_, tailAim);
    if (h) pts[n - 1] = endPoint(h, head_, headAim);
    return pts;
}

// Stores the points exactly as given, without pulling ends onto their targets. Undo and
// restoreGeometry use it for that reason: they put back points that were already placed.
void LineGraphic::assignPoints(std::vector<draw::Point> points, fnd::UndoManager* undoManager) {
    // Equal points end here with no undo entry and no notice. That keeps repeated calls from
    // connectionTargetDidChange, which pass the line's own points again, free of effect when no
    // end has to move.
    if (points == points_) return;
    if (undoManager)
        registerUndo(undoManager, [old = points_, undoManager](Graphic& g) {
            static_cast<LineGraphic&>(g).assignPoints(old, undoManager);
        });
    // Every point moved by one offset (an undo of a move, a drag's end put
    // back): the change is a move.
    std::optional<Translating> translating;
    // The comparison is exact, not within a tolerance: each new coordinate must equal the old one
    // plus the first point's offset. A single point that differs in the last bit makes this an
    // ordinary geometry change. The Translating object lives until the method returns, so it spans
    // the notices below as well.
    if (points.size() == points_.size() && !points.empty()) {
        const double dx = points[0].x - points_[0].x, dy = points[0].y - points_[0].y;
        bool moved = std::isfinite(dx) && std::isfinite(dy);
        for (std::size_t i = 0; moved && i < points.size(); ++i)
            moved = points[i].x == points_[i].x + dx && points[i].y == points_[i].y + dy;
        if (moved) translating.emplace(*this);
    }
    willChange();
    points_ = std::move(points);
    // Control points follow the count of segments.
    std::size_t want = points_.size() >= 2 ? 2 * (points_.size() - 1) : 0;
    // A line of n points has 2(n - 1) handles, so 3 points go with 4. Added handles are zero
    // offsets, which lie on their points, and surplus ones fall off the end. Callers that add or
    // remove an inner point therefore adjust the handles themselves first.
    if (!controlPoints_.empty() && controlPoints_.size() != want) controlPoints_.resize(want, draw::Point{});
    updateBoundsFromPoints();
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

void LineGraphic::setPoints(std::vector<draw::Point> points, fnd::UndoManager* undoManager) {
    // One coordinate that is not finite rejects the whole set and leaves the line as it was.
    for (auto p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    assignPoints(pointsWithConnectedEnds(std::move(points)), undoManager);
}

// Goes through setPoints with the full list, so an attached end that is moved this way is pulled
// back to its target, and moving the point next to an end can shift where that end meets its
// target.
void LineGraphic::setPoint(draw::Point p, std::size_t index, fnd::UndoManager* undoManager) {
    if (index >= points_.size()) return;
    auto pts = points_;
    pts[index] = p;
    setPoints(std::move(pts), undoManager);
}

// Sets both ends at once, keeping interior points. A line with fewer than two points is first
// grown to two.
void LineGraphic::setTailPoint(draw::Point tail, draw::Point head, fnd::UndoManager* undoManager) {
    auto pts = points_;
    if (pts.size() < 2) pts.resize(2);
    pts.front() = tail;
    pts.back() = head;
    setPoints(std::move(pts), undoManager);
}

// An index past the end is taken as the end, so the point is appended. The handles are changed
// before the points: when setPoints runs, their count already fits and assignPoints does not
// resize them.
void LineGraphic::insertPoint(draw::Point p, std::size_t index, fnd::UndoManager* undoManager) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    index = std::min(index, points_.size());
    auto pts = points_;
    pts.insert(pts.begin() + static_cast<long>(index), p);
    if (!controlPoints_.empty()) {
        // The new point splits a segment: its handles start at the point.
        auto cps = controlPoints_;
        // Handles are stored as out0, in1, out1, in2 and so on. A new point at index 1 gets its
        // pair at position 1, giving out0, new in, new out, old in1. At index 0 the pair goes in
        // front, and past the last point it is appended.
        std::size_t at = index == 0 ? 0 : std::min(cps.size(), 2 * index - 1);
        cps.insert(cps.begin() + static_cast<long>(at), 2, draw::Point{});
        setRelativeControlPoints(std::move(cps), undoManager);
    }
    setPoints(std::move(pts), undoManager);
}

void LineGraphic::removePointAtIndex(std::size_t index, fnd::UndoManager* undoManager) {
    // A line keeps at least two points, so removal from a two-point line does nothing.
    if (index >= points_.size() || points_.size() <= 2) return;
    auto pts = points_;
    pts.erase(pts.begin() + static_cast<long>(index));
    if (!controlPoints_.empty()) {
        auto cps = controlPoints_;
        // Takes out the incoming and outgoing handles of the removed point: with 3 points and
        // index 1, positions 1 and 2. The first point has no incoming handle, so out0 and in1 go;
        // the last has no outgoing one, so the final two go.
        std::size_t at = index == 0 ? 0 : std::min(cps.size() - 2, 2 * index - 1);
        cps.erase(cps.begin() + static_cast<long>(at), cps.begin() + static_cast<long>(at + 2));
        setRelativeControlPoints(std::move(cps), undoManager);
    }
    setPoints(std::move(pts), undoManager);
}

// Applies the drag's difference to the point rather than setting it to the end of the drag, so a
// point grabbed slightly off its centre does not jump.
void LineGraphic::movePointAtIndex(std::size_t index, draw::Point from, draw::Point to, fnd::UndoManager* undoManager) {
    if (index >= points_.size()) return;
    setPoint(points_[index] + (to - from), index, undoManager);
}

// Answers the index of the new point, or -1 when none was made. Orthogonal lines refuse, since
// their path has elbows that are not points, and path segments would not match pairs of points.
int LineGraphic::insertKnobAtPoint(draw::Point p, fnd::UndoManager* undoManager) {
    if (isLocked() || points_.size() < 2 || lineType() == StrokeStyleElement::OrthogonalLine) return -1;
    // The segment between two points that p lies on.
    draw::BezierPath path;
    path.moveTo(points_[0]);
    if (lineType() == StrokeStyleElement::StraightLine) {
        for (std::size_t i = 1; i < points_.size(); ++i) path.lineTo(points_[i]);
    } else {
        path = bezierPath();
    }
    auto s = strokeStyle();
    path.setLineWidth(std::fmax(s ? s->lineWidth() : 1, 3));
    auto hit = path.segmentHitByPoint(p, 2);
    // Segments count from 1 and 0 means no hit. Segment k runs from point k - 1 to point k, so its
    // number is also the index at which the new point has to be inserted.
    if (hit.segment == 0) return -1;
    // Curved lines have one path segment per pair of points too.
    std::size_t index = std::min<std::size_t>(hit.segment, points_.size() - 1);
    auto near = path.nearestPosition(p);
    draw::Point at = near ? near->point : p;
    // A click within half a unit of either neighbour adds nothing, which prevents points piled on
    // top of each other.
    if (draw::distance(at, points_[index - 1]) < 0.5 || draw::distance(at, points_[index]) < 0.5) return -1;
    insertPoint(at, index, undoManager);
    return static_cast<int>(index);
}

namespace {
// The points without the interior ones on the straight line between their
// neighbours (within tolerance) and without repeated ones.
std::vector<draw::Point> withoutExtraPoints(const std::vector<draw::Point>& points, double tolerance) {
    if (points.size() <= 2) return points;
    std::vector<draw::Point> pts{points.front()};
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        // Each point is measured against the last one kept, not the last one seen, so a run of
        // points dropped in a row is judged from one fixed start. For (0, 0), (5, 0), (10, 0) the
        // middle point lies on the line and goes. The first and last points are kept whatever the
        // tolerance.
        draw::Point a = pts.back(), b = points[i], c = points[i + 1];
        if (draw::distance(a, b) <= tolerance) continue;
        draw::BezierPath seg = draw::BezierPath::line(a, c);
        if (seg.distanceToPoint(b) <= tolerance) continue;
        pts.push_back(b);
    }
    pts.push_back(points.back());
    return pts;
}
}  // namespace

bool LineGraphic::canRemoveExtraPoints(double tolerance) const {
    // The helper drops points but never alters them, so comparing counts is enough to tell whether
    // anything would change.
    return withoutExtraPoints(points_, tolerance).size() != points_.size();
}

void LineGraphic::removeExtraPoints(fnd::UndoManager* undoManager, double tolerance) {
    std::vector<draw::Point> pts = withoutExtraPoints(points_, tolerance);
    if (pts.size() == points_.size()) return;
    // Handles are dropped instead of being matched to the remaining points. A bezier line without
    // enough handles is drawn by bezierPath() along its straight route.
    if (!controlPoints_.empty()) setRelativeControlPoints({}, undoManager);
    setPoints(std::move(pts), undoManager);
}

// Snaps the direction from relativeTo to the nearest multiple of 45 degrees. (10, 3) seen from the
// origin lies at about 17 degrees and becomes (10, 0); (10, 8) lies at about 39 degrees and
// becomes (9, 9).
draw::Point LineGraphic::constrainPoint(draw::Point point, draw::Point relativeTo) {
    draw::Point d = point - relativeTo;
    double len = std::hypot(d.x, d.y);
    if (len == 0) return point;
    double angle = std::atan2(d.y, d.x);
    double step = M_PI / 4;
    double snapped = std::round(angle / step) * step;
    // Keep the distance along the snapped direction (the projection).
    double proj = d.x * std::cos(snapped) + d.y * std::sin(snapped);
    draw::Point r{relativeTo.x + proj * std::cos(snapped), relativeTo.y + proj * std::sin(snapped)};
    // Rounding in sine and cosine leaves tiny remains on horizontal and vertical directions; these
    // are set back so the coordinate equals the reference exactly.
    if (std::fabs(r.x - relativeTo.x) < 1e-9) r.x = relativeTo.x;
    if (std::fabs(r.y - relativeTo.y) < 1e-9) r.y = relativeTo.y;
    return r;
}

draw::Rect LineGraphic::boundsExcludingPoint(std::size_t index) const {
    draw::Rect r;
    // The first point taken starts the box; starting from the empty rectangle would wrongly draw
    // the origin into it. With no other point the result is an empty rectangle.
    bool first = true;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (i == index) continue;
        draw::Rect pr{points_[i].x, points_[i].y, 0, 0};
        r = first ? pr : draw::Rect::fromPoints({std::fmin(r.minX(), pr.x()), std::fmin(r.minY(), pr.y())},
                                                {std::fmax(r.maxX(), pr.x()), std::fmax(r.maxY(), pr.y())});
        first = false;
    }
    return r;
}

// ---- control points --------------------------------------------------------------------

void LineGraphic::setRelativeControlPoints(std::vector<draw::Point> cps, fnd::UndoManager* undoManager) {
    // Handles are offsets from their own points, so moving a point carries them along. The count
    // is not checked here; callers hand in a list that fits the points or is about to.
    if (cps == controlPoints_) return;
    auto old = controlPoints_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) {
        static_cast<LineGraphic&>(g).setRelativeControlPoints(old, undoManager);
    });
    willChange();
    controlPoints_ = std::move(cps);
    updateBoundsFromPoints();
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

draw::Point LineGraphic::controlPointAtIndex(std::size_t index, draw::Point centerPoint) const {
    // An index without a stored handle is read as a zero offset, which puts the handle on the
    // point itself.
    return centerPoint + (index < controlPoints_.size() ? controlPoints_[index] : draw::Point{});
}

void LineGraphic::setControlPoint(draw::Point absolute, draw::Point centerPoint, std::size_t index,
                                  fnd::UndoManager* undoManager) {
    std::size_t want = points_.size() >= 2 ? 2 * (points_.size() - 1) : 0;
    if (index >= want) return;
    auto cps = controlPoints_;
    // A line that had no handles yet gets the full set, with zero offsets for all but the one
    // being set. Indices beyond 2(n - 1) were refused above, so the write stays inside the list.
    cps.resize(want, draw::Point{});
    cps[index] = absolute - centerPoint;
    setRelativeControlPoints(std::move(cps), undoManager);
}

// ---- style ---------------------------------------------------------------------------------

namespace {
// A line may hold no stroke of its own. The setters below build a changed style from the current
// one, and need the default stroke to start from in that case.
std::shared_ptr<const StrokeStyleElement> baseStroke(const std::shared_ptr<const StrokeStyleElement>& s) {
    return s ? s : StrokeStyleElement::defaultStroke();
}
}  // namespace

void LineGraphic::setHeadArrow(std::shared_ptr<const LineEnd> e, fnd::UndoManager* um) {
    setStrokeStyle(baseStroke(stroke_)->styleWithHeadArrow(std::move(e)), um);
}
void LineGraphic::setTailArrow(std::shared_ptr<const LineEnd> e, fnd::UndoManager* um) {
    setStrokeStyle(baseStroke(stroke_)->styleWithTailArrow(std::move(e)), um);
}
void LineGraphic::setHeadScale(double s, fnd::UndoManager* um) { setStrokeStyle(baseStroke(stroke_)->styleWithHeadScale(s), um); }
void LineGraphic::setTailScale(double s, fnd::UndoManager* um) { setStrokeStyle(baseStroke(stroke_)->styleWithTailScale(s), um); }
void LineGraphic::setHopType(int t, fnd::UndoManager* um) { setStrokeStyle(baseStroke(stroke_)->styleWithHopType(t), um); }

// Wraps the style change and any new handles in its own pair of change notices, because the type
// alters the outline and the bounds as well as the look.
void LineGraphic::setLineType(int t, fnd::UndoManager* um) {
    if (t == lineType()) return;
    willChange();
    setStrokeStyle(baseStroke(stroke_)->styleWithLineType(t), um);
    // Handles are made just when none exist. Those left from an earlier time as a bezier line are
    // kept while the line has another type, and are used again on the way back.
    if (t == StrokeStyleElement::BezierLine && controlPoints_.empty() && points_.size() >= 2) {
        // Handles a third of the way toward the neighbours: the line keeps its shape.
        std::vector<draw::Point> cps;
        for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
            // A segment from (0, 0) to (9, 3) gets the outgoing offset (3, 1) and the incoming
            // offset (-3, -1), which puts both handles on the straight segment.
            draw::Point d = (points_[i + 1] - points_[i]) / 3.0;
            cps.push_back(d);
            cps.push_back(-d);
        }
        setRelativeControlPoints(std::move(cps), um);
    }
    updateBoundsFromPoints();
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(um);
}

void LineGraphic::setOrthogonalBarPosition(double position, fnd::UndoManager* undoManager) {
    if (!std::isfinite(position)) return;
    // From 0 up the value is the bar's fraction along the first span, held to at most 1; any
    // negative value means automatic and is stored as -1. So 1.4 becomes 1 and -0.2 becomes -1,
    // and the comparison below sees one form of automatic.
    if (position >= 0) position = std::fmin(position, 1.0);
    else position = -1;
    if (position == barPosition_) return;
    double old = barPosition_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) {
        static_cast<LineGraphic&>(g).setOrthogonalBarPosition(old, undoManager);
    });
    willChange();
    barPosition_ = position;
    updateBoundsFromPoints();
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

void LineGraphic::setAutomaticBarPosition(bool on, fnd::UndoManager* undoManager) {
    // Turning automatic off starts the bar at the middle, where the automatic one is drawn, so the
    // route does not jump. A bar that already has a position is left alone.
    if (on) setOrthogonalBarPosition(-1, undoManager);
    else if (barPosition_ < 0) setOrthogonalBarPosition(0.5, undoManager);
}

draw::Point LineGraphic::orthogonalBarPoint() const {
    if (points_.size() < 2) return center();
    draw::Point a = points_[0], b = points_[1];
    double f = barPosition_ >= 0 ? barPosition_ : 0.5;
    if (spanRunsAcross(0)) return {a.x + (b.x - a.x) * f, (a.y + b.y) / 2};
    return {(a.x + b.x) / 2, a.y + (b.y - a.y) * f};
}

void LineGraphic::setOrthogonalBarPoint(draw::Point point, fnd::UndoManager* undoManager) {
    if (points_.size() < 2 || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
    draw::Point a = points_[0], b = points_[1];
    double dx = b.x - a.x, dy = b.y - a.y;
    // The inverse of orthogonalBarPoint: just the coordinate along the span counts. In a span from
    // x = 0 to 100 running across, a point at x = 80 gives 0.8 whatever its y. A span with no
    // length in that direction gives 0.5 and avoids a division by zero.
    double f = spanRunsAcross(0) ? (dx != 0 ? (point.x - a.x) / dx : 0.5) : (dy != 0 ? (point.y - a.y) / dy : 0.5);
    // Clamping also keeps a drag beyond the tail from giving a negative value, which would switch
    // the bar to automatic.
    setOrthogonalBarPosition(std::clamp(f, 0.0, 1.0), undoManager);
}

// Both ends may sit on one graphic provided the line has at least one interior point, which lets
// it lead out and back. With an absent connection or different targets any count will do.
bool LineGraphic::areCompatibleHead(const Connection* head, const Connection* tail, std::size_t pointCount) const {
    if (!head || !tail) return true;
    Graphic* h = head->targetGraphic();
    Graphic* t = tail->targetGraphic();
    if (!h || !t || h != t) return true;
    return pointCount > 2;
}

// The side of its graphic a connected end's magnet sits on: across for a
// magnet on the left or right edge, upright for one on the top or bottom.
// An end connected without a chosen magnet sits on the magnet nearest to it.
static std::optional<bool> magnetSideRunsAcross(const Connection* end, draw::Point at) {
    if (!end) return std::nullopt;
    auto* target = dynamic_cast<const ZDMagneticGraphic*>(end->targetGraphic());
    if (!target) return std::nullopt;
    const auto& magnets = target->magnets();
    // The list's size stands for no magnet found. An index that is out of range, whether from here
    // or from the connection, is caught by the one check below.
    std::size_t index = magnets.size();
    if (end->magnetIndex() >= 0) {
        index = static_cast<std::size_t>(end->magnetIndex());
    } else {
        const auto locations = target->magnetLocations();
        for (std::size_t k = 0; k < locations.size() && k < magnets.size(); ++k)
            if (std::fabs(locations[k].x - at.x) < 0.5 && std::fabs(locations[k].y - at.y) < 0.5) index = k;
    }
    if (index >= magnets.size()) return std::nullopt;
    draw::Point m = magnets[index];
    // A magnet on a diagonal belongs to neither pair of sides, so it gives no direction and the
    // caller falls back on the other end or on the span's shape.
    if (std::fabs(std::fabs(m.x) - std::fabs(m.y)) < 1e-9) return std::nullopt;
    return std::fabs(m.x) > std::fabs(m.y);
}

// Whether a span leaves its first point horizontally. routedPoints, orthogonalBarPoint and
// setOrthogonalBarPoint all ask this, so the drawn bar, its knob and dragging agree on the
// direction.
bool LineGraphic::spanRunsAcross(std::size_t i) const {
    if (i + 1 >= points_.size()) return true;
    draw::Point a = points_[i], b = points_[i + 1];
    // A line of one span whose ends sit on magnets leaves and enters them the
    // way the magnets face, so that it does not run through the graphics.
    if (points_.size() == 2) {
        std::optional<bool> tail = magnetSideRunsAcross(tail_.get(), a), head = magnetSideRunsAcross(head_.get(), b);
        // One magnet, or two that agree, decide the direction. Two that disagree cannot both be
        // served by a single bar, so the longer side of the span decides, as it does without
        // magnets. Equal sides run across.
        if (tail && (!head || *head == *tail)) return *tail;
        if (head && !tail) return *head;
    }
    return std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
}

// For lines that are not orthogonal this is simply the points. An orthogonal line from (0, 0) to
// (100, 40) running across with an automatic bar gives (0, 0), (50, 0), (50, 40), (100, 40).
std::vector<draw::Point> LineGraphic::routedPoints() const {
    if (lineType() != StrokeStyleElement::OrthogonalLine || points_.size() < 2) return points_;
    std::vector<draw::Point> out{points_[0]};
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        draw::Point a = points_[i], b = points_[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y;
        // A span that is already horizontal or vertical needs no bar and stays one straight piece.
        if (std::fabs(dx) > 1e-9 && std::fabs(dy) > 1e-9) {
            // The stored bar position belongs to the first span; later spans bend in their middle.
            double f = (i == 0 && barPosition_ >= 0) ? barPosition_ : 0.5;
            if (spanRunsAcross(i)) {
                // Across, a vertical bar, across.
                double bx = a.x + dx * f;
                out.push_back({bx, a.y});
                out.push_back({bx, b.y});
            } else {
                double by = a.y + dy * f;
                out.push_back({a.x, by});
                out.push_back({b.x, by});
            }
        }
        // The route starts and ends on the line's own points, so with two or more points it has at
        // least two entries. Callers index its second and next-to-last entries on the strength of
        // that.
        out.push_back(b);
    }
    return out;
}

// ---- paths -------------------------------------------------------------------------------

draw::BezierPath LineGraphic::bezierPath() const {
    // Fewer than two points give an empty path, which callers test for. A curved line with two
    // points and a bezier line with too few handles fall through to the straight route at the end.
    draw::BezierPath p;
    if (points_.size() < 2) return p;
    int type = lineType();
    const auto& pts = points_;
    std::size_t n = pts.size();
    if (type == StrokeStyleElement::CurvedLine && n > 2) {
        // A smooth curve through the points (Catmull-Rom with end tangents
        // along the first and last segments).
        p.moveTo(pts[0]);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // At either end the neighbour that does not exist is replaced by the end point itself.
            // For (0, 0), (6, 6), (12, 0) the first curve gets the handles (1, 1) and (4, 6).
            // curveTo takes the end point first, then the two handles.
            draw::Point p0 = i == 0 ? pts[0] : pts[i - 1];
            draw::Point p1 = pts[i], p2 = pts[i + 1];
            draw::Point p3 = i + 2 < n ? pts[i + 2] : pts[n - 1];
            p.curveTo(p2, p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0);
        }
        return p;
    }
    if (type == StrokeStyleElement::BezierLine && controlPoints_.size() >= 2 * (n - 1)) {
        p.moveTo(pts[0]);
        for (std::size_t i = 0; i + 1 < n; ++i)
            p.curveTo(pts[i + 1], pts[i] + controlPoints_[2 * i], pts[i + 1] + controlPoints_[2 * i + 1]);
        return p;
    }
    auto route = routedPoints();
    p.moveTo(route[0]);
    for (std::size_t i = 1; i < route.size(); ++i) p.lineTo(route[i]);
    return p;
}

draw::BezierPath LineGraphic::bezierPathInsetForArrows() const {
    draw::BezierPath full = bezierPath();
    // An empty path leaves here, so the route below has at least two points.
    if (full.elementCount() < 2) return full;
    auto s = strokeStyle();
    if (!s || (!s->headArrow() && !s->tailArrow())) return full;
    double w = s->drawnLineWidth();
    // Cut the straight routes back at their ends; curves keep their ends.
    if (lineType() == StrokeStyleElement::CurvedLine || lineType() == StrokeStyleElement::BezierLine) return full;
    auto pts = routedPoints();
    auto cut = [&](draw::Point& end, draw::Point toward, double amount) {
        double len = draw::distance(end, toward);
        if (len <= 0 || amount <= 0) return;
        // No more than nine tenths of the end segment is cut away. A cut of 12 on a segment of
        // length 10 takes 9, so the segment keeps its direction and cannot turn over.
        double t = std::fmin(amount, len * 0.9) / len;
        end = end + (toward - end) * t;
    };
    if (s->headArrow()) cut(pts.back(), pts[pts.size() - 2], s->headArrow()->lineInsetForWidth(w, s->headScale()));
    // On a line with a single segment the head's cut has already moved pts[1], so the tail's limit
    // is taken from what is left, and the two cuts cannot cross.
    if (s->tailArrow()) cut(pts.front(), pts[1], s->tailArrow()->lineInsetForWidth(w, s->tailScale()));
    draw::BezierPath p;
    p.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) p.lineTo(pts[i]);
    return p;
}

namespace {
// Answers how far along a-b the crossing lies, as a fraction. (0, 0)-(10, 0) crossed by (4,
// -5)-(4, 5) gives t = 0.4 and u = 0.5.
std::optional<double> segmentCrossing(draw::Point a, draw::Point b, draw::Point c, draw::Point d) {
    draw::Point r = b - a, s = d - c;
    double den = r.x * s.y - r.y * s.x;
    // Parallel segments, and segments without length, have no single crossing point.
    if (std::fabs(den) < 1e-12) return std::nullopt;
    draw::Point q = c - a;
    double t = (q.x * s.y - q.y * s.x) / den;
    double u = (q.x * r.y - q.y * r.x) / den;
    // The crossing must lie strictly inside both segments, so lines that merely touch or share an
    // end get no hop.
    if (t <= 0 || t >= 1 || u <= 0 || u >= 1) return std::nullopt;
    return t;
}
}  // namespace

// Walks the route segment by segment and replaces a short stretch around each crossing with the
// hop's shape. Curves and lines without a hop type get their ordinary path. The full route is
// used, without the cut for arrows.
draw::BezierPath LineGraphic::bezierPathWithHopsOverLines(const std::vector<const LineGraphic*>& lines) const {
    auto s = strokeStyle();
    int hop = s ? s->hopType() : 0;
    if (hop == 0 || lineType() == StrokeStyleElement::CurvedLine || lineType() == StrokeStyleElement::BezierLine)
        return bezierPath();
    auto route = routedPoints();
    if (route.size() < 2) return {};
    double radius = std::fmax(3.0, 2.0 * (s ? s->drawnLineWidth() : 1));
    draw::BezierPath p;
    p.moveTo(route[0]);
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        draw::Point a = route[i], b = route[i + 1];
        double len = draw::distance(a, b);
        std::vector<double> ts;
        for (const LineGraphic* other : lines) {
            if (!other || other == this) continue;
            auto o = other->routedPoints();
            for (std::size_t j = 0; j + 1 < o.size(); ++j)
                if (auto t = segmentCrossing(a, b, o[j], o[j + 1])) ts.push_back(*t);
        }
        // The crossings come in the order of the other lines. The path is drawn from a to b, so
        // they must be sorted along the segment first.
        std::sort(ts.begin(), ts.end());
        draw::Point dir = len > 0 ? (b - a) / len : draw::Point{};
        // The hop bulges to the left on the screen (types 104 to 106: the right).
        draw::Point normal{dir.y, -dir.x};
        // In the mapping below, types 100 to 103 give shapes 1 to 4, while 104, 105 and 106 give
        // 1, 2 and 4.
        if (hop >= 104) normal = normal * -1.0;
        // The shape of the hop: 1 round, 2 square, 3 gap, 4 pointed.
        int shape = hop >= 100 ? (hop <= 103 ? hop - 99 : (hop == 104 ? 1 : hop == 105 ? 2 : 4)) : hop;
        double lastEnd = 0;
        for (double t : ts) {
            double at = t * len;
            // A hop that would overlap the one before it or run past the segment's ends is left
            // out. On a segment of length 20 with radius 3, crossings at 5, 9 and 18 give one hop,
            // from 2 to 8: the second would start at 6 and the third would end at 21.
            if (at - radius < lastEnd || at + radius > len) continue;
            draw::Point start = a + dir * (at - radius), end = a + dir * (at + radius);
            p.lineTo(start);
            if (shape == 2) {
                p.lineTo(start + normal * radius);
                p.lineTo(end + normal * radius);
                p.lineTo(end);
            } else if (shape == 3) {
                // Starting a new subpath at the far side leaves the stretch between unstroked.
                p.moveTo(end);
            } else if (shape == 4) {
                p.lineTo(a + dir * at + normal * radius);
                p.lineTo(end);
            } else {
                // A half circle from two quarter curves.
                const double k = 0.5523;
                // The handles have the length radius * k, with which a cubic curve follows a
                // quarter circle closely.
                draw::Point top = a + dir * at + normal * radius;
                p.curveTo(top, start + normal * (radius * k), top - dir * (radius * k));
                p.curveTo(end, top + dir * (radius * k), end + normal * (radius * k));
            }
            lastEnd = at + radius;
        }
        p.lineTo(b);
    }
    return p;
}

// ---- positions ----------------------------------------------------------------------------

double LineGraphic::getPositionForPoint(draw::Point p) const {
    // The position is a fraction from tail to head and is what connections to a line store.
    // Without a path there is no nearest place, and the tail's position 0 is answered.
    auto near = bezierPath().nearestPosition(p);
    return near ? near->position : 0;
}

draw::Point LineGraphic::getPointForPosition(double position, double offset) const {
    draw::BezierPath path = bezierPath();
    if (path.isEmpty()) return tailPoint();
    // A position that is not finite is read as the middle, and others are held to the line's own
    // length, from 0 to 1.
    position = std::clamp(std::isfinite(position) ? position : 0.5, 0.0, 1.0);
    draw::Point p = path.pointAtPosition(position);
    if (offset != 0) {
        draw::Point t = path.tangentAtPosition(position);
        // The offset goes at right angles to the line: where it runs along +x, a positive offset
        // moves the point toward +y.
        p += draw::Point{-t.y, t.x} * offset;
    }
    return p;
}

double LineGraphic::angleAtPosition(double position) const {
    draw::Point t = bezierPath().tangentAtPosition(std::clamp(position, 0.0, 1.0));
    if (t.x == 0 && t.y == 0) return 0;
    double a = draw::radiansToDegrees(std::atan2(t.y, t.x));
    // atan2 answers from -180 to 180 degrees; negative angles are turned into 0 to 360, so a
    // direction of (0, -1) gives 270 and not -90.
    return a < 0 ? a + 360 : a;
}

// Segments count from 1 and 0 means no hit. The position is written just on a hit, so a caller's
// variable keeps its value after a miss.
int LineGraphic::segmentHitByPoint(draw::Point p, double* position, double padding) const {
    draw::BezierPath path = bezierPath();
    auto s = strokeStyle();
    path.setLineWidth(std::fmax(s ? s->lineWidth() : 1, 1));
    auto hit = path.segmentHitByPoint(p, padding);
    if (hit.segment == 0) return 0;
    if (position) *position = getPositionForPoint(p);
    return static_cast<int>(hit.segment);
}

// ---- ends ----------------------------------------------------------------------------------

Graphic* LineGraphic::headGraphic() const { return head_ ? head_->targetGraphic() : nullptr; }
Graphic* LineGraphic::tailGraphic() const { return tail_ ? tail_->targetGraphic() : nullptr; }

// The one way both ends are attached and detached in editing. The undo action holds the old
// connection by shared pointer, so the connection outlives its time in the slot and can be put
// back.
void LineGraphic::attachEnd(bool isHead, std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager) {
    std::shared_ptr<Connection>& end = isHead ? head_ : tail_;
    if (connection == end) return;
    // A line cannot be attached to itself: its end would be placed from its own path, which
    // depends on that end.
    if (connection && connection->targetGraphic() == this) return;
    if (undoManager) {
        auto old = end;
        registerUndo(undoManager, [old, isHead, undoManager](Graphic& g) {
            static_cast<LineGraphic&>(g).attachEnd(isHead, old, undoManager);
        });
    }
    replaceConnectionInSlot(end, std::move(connection));
    // A new connection moves the end onto its target at once, and setPoints registers undo for the
    // points itself. Detaching leaves the points where they are.
    if (end) setPoints(points_, undoManager);
}

void LineGraphic::setHead(std::shared_ptr<Connection> c, fnd::UndoManager* um) { attachEnd(true, std::move(c), um); }
void LineGraphic::setTail(std::shared_ptr<Connection> c, fnd::UndoManager* um) { attachEnd(false, std::move(c), um); }

void LineGraphic::setHead(Graphic* graphic, fnd::UndoManager* um) {
    // The empty connection is spelled out by type. A bare nullptr converts more readily to
    // Graphic* and would call this overload again without end.
    if (!graphic) return setHead(std::shared_ptr<Connection>(), um);
    int info = -1;
    // Called for the place it writes to info, not for its answer. If the target writes nothing,
    // info stays -1 and the connection is asked for without a particular place.
    graphic->canConnectAtPoint(headPoint(), info, 1, 2);
    setHead(graphic->createConnectionAtPoint(headPoint(), info), um);
}

void LineGraphic::setTail(Graphic* graphic, fnd::UndoManager* um) {
    if (!graphic) return setTail(std::shared_ptr<Connection>(), um);
    int info = -1;
    graphic->canConnectAtPoint(tailPoint(), info, 1, 2);
    setTail(graphic->createConnectionAtPoint(tailPoint(), info), um);
}

void LineGraphic::setAllowShapesToBecomeLabels(bool on, fnd::UndoManager* undoManager) {
    if (on == allowLabels_) return;
    // The early return leaves just the case where the old value is the opposite of the new one, so
    // !on restores it and no old value needs saving. The two setters below do the same.
    registerUndo(undoManager, [on, undoManager](Graphic& g) {
        static_cast<LineGraphic&>(g).setAllowShapesToBecomeLabels(!on, undoManager);
    });
    willChange();
    allowLabels_ = on;
    didChange(GraphicChangeConnections);
}

void LineGraphic::setUseOldBezierPathLayout(bool on, fnd::UndoManager* undoManager) {
    if (on == oldPathLayout_) return;
    registerUndo(undoManager, [on, undoManager](Graphic& g) {
        static_cast<LineGraphic&>(g).setUseOldBezierPathLayout(!on, undoManager);
    });
    willChange();
    oldPathLayout_ = on;
    didChange(GraphicChangeStyle);
}

void LineGraphic::setLabelsClipDrawing(bool on, fnd::UndoManager* undoManager) {
    if (on == labelsClip_) return;
    registerUndo(undoManager, [on, undoManager](Graphic& g) {
        static_cast<LineGraphic&>(g).setLabelsClipDrawing(!on, undoManager);
    });
    willChange();
    labelsClip_ = on;
    didChange(GraphicChangeStyle);
}

bool LineGraphic::reverseLine(fnd::UndoManager* undoManager) {
    if (points_.size() < 2) return false;
    // These copies keep both connections alive after the slots are emptied, for use further down.
    auto head = head_, tail = tail_;
    // Detached first, so that the reversed points are not pulled back onto the old targets.
    if (head) attachEnd(true, nullptr, undoManager);
    if (tail) attachEnd(false, nullptr, undoManager);
    std::vector<draw::Point> points(points_.rbegin(), points_.rend());
    // Reversing the handle list also swaps the roles correctly: out0, in1, out1, in2 becomes in2,
    // out1, in1, out0, where each former incoming handle now leads out of its point.
    std::vector<draw::Point> controls(controlPoints_.rbegin(), controlPoints_.rend());
    setPoints(std::move(points), undoManager);
    setRelativeControlPoints(std::move(controls), undoManager);
    // The bar's fraction is measured from the tail, so it has to be turned round for the bar to
    // stay in place: 0.25 becomes 0.75.
    if (!isAutomaticBarPosition() && points_.size() == 2) setOrthogonalBarPosition(1 - barPosition_, undoManager);
    // Each connection goes to the opposite slot as a copy, leaving the originals unchanged for the
    // undo actions that hold them. Attaching also places the new ends on their targets again.
    if (tail) attachEnd(true, tail->copy(), undoManager);
    if (head) attachEnd(false, head->copy(), undoManager);
    std::vector<Graphic*> labels;
    addLabelGraphics(labels);
    for (Graphic* label : labels) {
        const auto& c = label->labelConnection();
        if (!c || c->targetGraphic() != this) continue;
        auto moved = c->copy();
        // Positions run from the tail, so a label at 0.2 has to go to 0.8 to stay where it is
        // seen. The change is made on a copy, since the label's present connection may be wanted
        // again by undo.
        moved->setPosition(1 - c->position());
        label->setLabelConnection(moved, undoManager);
    }
    return true;
}

std::shared_ptr<ShapedGraphic> LineGraphic::createLabel(fnd::UndoManager* undoManager) {
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
    // The label is new and not yet in a layer, so its set-up needs no undo. What can be undone is
    // adding it and connecting it.
    label->setFillStyleDraws(false, nullptr);
    label->setStrokeStyleDraws(false, nullptr);
    auto self = weak_from_this().lock();
    // weak_from_this yields nothing when no shared pointer owns this line. The label then comes
    // back unattached and in no layer.
    if (!self) return label;
    auto c = std::make_shared<Connection>(self, -1);
    c->setPosition(0.5);
    if (ZDLayer* l = layer()) l->addGraphic(label, undoManager);
    label->setLabelConnection(c, undoManager);
    return label;
}

void LineGraphic::connectionTargetDidChange(Connection& connection, fnd::UndoManager* undoManager) {
    // The ends are recognised by identity, since several connections may share a target. Setting
    // the same points again makes setPoints place both ends afresh. Other connections, such as the
    // line's own when it is a label, are left to Graphic.
    if (&connection == head_.get() || &connection == tail_.get()) {
        setPoints(points_, undoManager);
        return;
    }
    Graphic::connectionTargetDidChange(connection, undoManager);
}

void LineGraphic::detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* undoManager) {
    // Both ends are checked separately because both may be on the same target.
    if (head_ && head_->targetGraphic() == &target) setHead(std::shared_ptr<Connection>(), undoManager);
    if (tail_ && tail_->targetGraphic() == &target) setTail(std::shared_ptr<Connection>(), undoManager);
    Graphic::detachConnectionsToGraphic(target, undoManager);
}

std::shared_ptr<Connection> LineGraphic::createConnectionAtPoint(draw::Point point, int targetInfo) {
    auto c = Graphic::createConnectionAtPoint(point, targetInfo);
    // The position is stored in the connection, so that an end attached to this line stays at the
    // same fraction of it when the line changes shape; connectionPointForOutsidePoint reads it
    // back.
    if (c) c->setPosition(getPositionForPoint(point));
    return c;
}

draw::Point LineGraphic::connectionPointForOutsidePoint(draw::Point point, const Connection* connection) const {
    // Ends attached to a line meet it at the connection's position.
    if (connection) return getPointForPosition(connection->position(), 0);
    auto near = bezierPath().nearestPosition(point);
    return near ? near->point : center();
}

// Lines take connections anywhere along their stroke and have no magnets to offer. targetInfo is
// written just when the answer is yes.
bool LineGraphic::canConnectAtPoint(draw::Point point, int& targetInfo, double, double padding) const {
    if (!allowConnections()) return false;
    if (!isHitByPoint(point, padding, false)) return false;
    targetInfo = Connection::NoMagnet;
    return true;
}

// ---- knobs -----------------------------------------------------------------------------------

std::vector<std::pair<ZDKnob, draw::Point>> LineGraphic::handleKnobs() const {
    // Knob numbers count from 1, so point i has knob i + 1; moveKnob and
    // updateGraphicByTrackingKnob subtract the 1 again.
    std::vector<std::pair<ZDKnob, draw::Point>> out;
    for (std::size_t i = 0; i < points_.size(); ++i)
        out.push_back({ZDKnob::knobWithNumber(static_cast<int>(i + 1), ZDKnob::PointKnob), points_[i]});
    // An orthogonal line's bar moves by its own knob.
    if (lineType() == StrokeStyleElement::OrthogonalLine && points_.size() >= 2)
        out.push_back({ZDKnob::knobWithNumber(1, ZDKnob::OrthogonalBarEndKnob), orthogonalBarPoint()});
    return out;
}

void LineGraphic::moveKnob(const ZDKnob& knob, draw::Point by, fnd::UndoManager* undoManager) {
    // The bar's knobs are sorted out first by their type, since the bar's knob number 1 would
    // otherwise be taken for the first point.
    if (knob.knobType >= ZDKnob::OrthogonalBarKnob && knob.knobType <= ZDKnob::OrthogonalBarEndKnob) {
        setOrthogonalBarPoint(orthogonalBarPoint() + by, undoManager);
        return;
    }
    if (knob.knobNumber < 1 || static_cast<std::size_t>(knob.knobNumber) > points_.size()) return;
    std::size_t i = static_cast<std::size_t>(knob.knobNumber - 1);
    if (knob.knobType == ZDKnob::FirstControlKnob || knob.knobType == ZDKnob::SecondControlKnob) {
        // Handles of point i: incoming 2i-1, outgoing 2i.
        long ci = knob.knobType == ZDKnob::FirstControlKnob ? 2 * static_cast<long>(i) - 1 : 2 * static_cast<long>(i);
        // The first point has no incoming handle (index -1) and the last has no outgoing one: with
        // 3 points and 4 handles, that would be index 4. Both are ignored, as are the handles of a
        // line that has none.
        if (ci < 0 || static_cast<std::size_t>(ci) >= controlPoints_.size()) return;
        // The handle is made absolute to be moved, and setControlPoint turns it back into an
        // offset from its point.
        draw::Point abs = controlPointAtIndex(static_cast<std::size_t>(ci), points_[i]) + by;
        setControlPoint(abs, points_[i], static_cast<std::size_t>(ci), undoManager);
        return;
    }
    setPoint(points_[i] + by, i, undoManager);
}

namespace {

// The saved geometry's points as numbers, x then y: kept to the bit, and
// saved for every line of a move of thousands at its press without
// writing them out as text.
fnd::Value savedPoints(const std::vector<draw::Point>& points) {
    // One flat array: the points (1, 2) and (3, 4) are saved as 1, 2, 3, 4. Documents write points
    // through pointPropertyList instead, and loading skips entries that are not strings, so the
    // two forms cannot be exchanged.
    fnd::Array a;
    a.reserve(2 * points.size());
    for (const draw::Point& p : points) {
        a.emplace_back(p.x);
        a.emplace_back(p.y);
    }
    return fnd::Value(std::move(a));
}

std::vector<draw::Point> pointsSaved(const fnd::Value& saved) {
    const fnd::Array& a = saved.arrayValue();
    std::vector<draw::Point> points;
    points.reserve(a.size() / 2);
    // Reads in pairs; a last number without a partner is left out, and an empty value gives no
    // points.
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) points.push_back({a[i].realValue(), a[i + 1].realValue()});
    return points;
}

}  // namespace

Graphic::SavedGeometry LineGraphic::saveGeometry() const {
    SavedGeometry g = Graphic::saveGeometry();
    g.extra = fnd::Value(fnd::Dictionary{});
    g.extra.set("Points", savedPoints(points_));
    g.extra.set("ControlPoints", savedPoints(controlPoints_));
    return g;
}

void LineGraphic::restoreGeometry(const SavedGeometry& saved, fnd::UndoManager* undoManager) {
    // The handles go first, so that their count already fits when assignPoints compares it with
    // the restored points. assignPoints is used because the saved ends were placed already;
    // setPoints would place them again on targets that may have moved since.
    setRelativeControlPoints(pointsSaved(saved.extra["ControlPoints"]), undoManager);
    assignPoints(pointsSaved(saved.extra["Points"]), undoManager);
}

// ---- geometry --------------------------------------------------------------------------------

draw::Rect LineGraphic::frame() const { return bounds_; }
// The same as frame(), since a line has no rotation that could make the two differ.
draw::Rect LineGraphic::trueFrame() const { return bounds_; }

draw::Rect LineGraphic::drawingBounds() const {
    // The stroke as kept, and the route made only for the ends that draw
    // an arrow: the bounds of a thousand moved lines are asked many times.
    draw::Rect r;
    // The result is kept until something makes it stale, so what is worked out below may depend
    // just on state whose changes clear it.
    if (findKept(KeptDrawingBounds, r)) return r;
    const StrokeStyleElement* s = stroke_.get();
    double w = s ? s->drawnLineWidth() : 1;
    double hop = s && s->hopType() ? std::fmax(3.0, 2.0 * w) : 0;
    r = draw::insetRect(bounds_, -(w / 2 + 1 + hop), -(w / 2 + 1 + hop));
    // Sharp mitred bends reach further than half the width.
    r = withMiterTips(r);
    // Without heads the bounds are the box's place plus the stroke's margin.
    const bool heads = s && points_.size() >= 2 && (s->headArrow() || s->tailArrow());
    if (heads) {
        std::vector<draw::Point> routed;
        const bool orthogonal = s->lineType() == StrokeStyleElement::OrthogonalLine;
        if (orthogonal) routed = routedPoints();
        // Bound by reference so that a line without elbows does not copy its points. The vector
        // routed is declared outside for the same reason: it has to live as long as route is read.
        const std::vector<draw::Point>& route = orthogonal ? routed : points_;
        if (s->headArrow())
            r = draw::unionRect(r, s->headArrow()->boundsAtPoint(route.back(), route[route.size() - 2], w, s->headScale()));
        if (s->tailArrow()) r = draw::unionRect(r, s->tailArrow()->boundsAtPoint(route.front(), route[1], w, s->tailScale()));
    }
    keep(KeptDrawingBounds, r, !heads);
    return r;
}

draw::BezierPath LineGraphic::untransformedPath() const { return bezierPath(); }

static bool isElbowed(const StrokeStyleElement* s) { return s && s->lineType() == StrokeStyleElement::OrthogonalLine; }

// A line of two points can bend just when it is orthogonal. The raw stroke is read here, and a
// line without one counts as not orthogonal.
bool LineGraphic::outlineMayHaveCorners() const { return points_.size() > 2 || isElbowed(stroke_.get()); }

// The route of an attached orthogonal line also depends on its targets, because spanRunsAcross
// looks at their magnets. An outline that follows the line's own state alone is thus promised for
// other lines and for orthogonal ones with both ends free.
bool LineGraphic::outlineFollowsOwnState() const { return !isElbowed(stroke_.get()) || (!head_ && !tail_); }
draw::BezierPath LineGraphic::solidPath() const { return bezierPath(); }

draw::BezierPath LineGraphic::pathOfTypeOnPixels(int type, double lineWidth, const draw::PixelGrid*, double cornerRadius,
                                                 bool defuzz, std::vector<std::size_t>* keptPlain,
                                                 SnappedOutlineMemo* memo) const {
    // Lines are not fitted to the pixel grid. The two outputs are reset so that a caller does not
    // read results left from another graphic.
    if (keptPlain) keptPlain->clear();
    if (memo) memo->valid = false;
    return pathOfType(type, lineWidth, nullptr, 1, cornerRadius, defuzz);
}

draw::BezierPath LineGraphic::pathOfType(int type, double lineWidth, const draw::Context*, double, double, bool) const {
    // Type 2 is the path to be stroked: it is cut back under the arrows and carries the style's
    // settings. Other types get the plain outline at full length.
    draw::BezierPath p = type == 2 ? bezierPathInsetForArrows() : bezierPath();
    if (type == 2) {
        if (auto s = strokeStyle()) s->applyToPath(p);
        // Set after applyToPath, so the width passed in has the last word over the style's.
        p.setLineWidth(lineWidth);
    }
    return p;
}

draw::BezierPath LineGraphic::selectionHighlightPath() const { return bezierPath(); }

std::vector<draw::Point> LineGraphic::resizeKnobPoints() const {
    // A line's handles are its points (entry 0 unused, as for shapes).
    std::vector<draw::Point> pts{center()};
    pts.insert(pts.end(), points_.begin(), points_.end());
    return pts;
}

// Maps each point by its share of the old box: with x from 0 to 100 stretched to 50 to 250, a
// point at 25 goes to 100. A box without width or height puts the points at the middle of the new
// one instead of dividing by zero. Registers no undo and sends no notice itself.
void LineGraphic::setBoundsRaw(const draw::Rect& nb) {
    draw::Rect ob = bounds_;
    for (auto& p : points_) {
        double fx = ob.width() > 0 ? (p.x - ob.x()) / ob.width() : 0.5;
        double fy = ob.height() > 0 ? (p.y - ob.y()) / ob.height() : 0.5;
        p = {nb.x() + fx * nb.width(), nb.y() + fy * nb.height()};
    }
    points_ = pointsWithConnectedEnds(points_);
    updateBoundsFromPoints();
}

void LineGraphic::moveBy(double dx, double dy, fnd::UndoManager* undoManager) {
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    auto pts = points_;
    for (auto& p : pts) p += {dx, dy};
    // Finite offsets can still overflow when added to large coordinates; in that case nothing
    // moves.
    for (auto p : pts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // What setPoints would set; where every point (the connected ends
    // included) moved by the offset, the change is a move.
    std::vector<draw::Point> placed = pointsWithConnectedEnds(pts);
    std::optional<Translating> translating;
    // An attached end stays on its target while the rest moves, which changes the line's shape.
    // The move is announced here just when no end was pulled back; otherwise assignPoints makes
    // its own test.
    if (placed == pts) translating.emplace(*this);
    assignPoints(std::move(placed), undoManager);
}

void LineGraphic::resetPathAfterTranslation() {
    // A move right after the run's last one goes on with the run; any other
    // change between them has counted without a move and starts a new one.
    const unsigned long before = drawingChangeCount();
    // Tracks one unbroken run of moves by change counts. A first move at count 7 sets the run to 7
    // up to 8, and a move at count 8 extends it to 9. If something else raises the count to 10,
    // the next move starts a new run from 10. This relies on a move raising the count by one.
    if (!translationRun_ || translatedTo_ != before) translatedFrom_ = before;
    translatedTo_ = before + 1;
    translationRun_ = true;
    Graphic::resetPathAfterTranslation();
}

// A line's direction lies in its points, so it takes no rotation; loading sets the stored value to
// zero as well.
void LineGraphic::setRotation(double, fnd::UndoManager*) {}

void LineGraphic::flipHorizontallyWithUndoManager(fnd::UndoManager* undoManager) {
    // The centre and the mirrored points are taken before any setter runs, because setting the
    // handles already changes bounds_. With a box from 0 to 10, x = 2 goes to 8.
    double cx = bounds_.midX();
    auto pts = points_;
    for (auto& p : pts) p.x = 2 * cx - p.x;
    auto cps = controlPoints_;
    for (auto& c : cps) c.x = -c.x;
    willChange();
    if (!cps.empty()) setRelativeControlPoints(std::move(cps), undoManager);
    if (barPosition_ >= 0) setOrthogonalBarPosition(1 - barPosition_, undoManager);
    setPoints(std::move(pts), undoManager);
    didChange(GraphicChangeGeometry);
}

void LineGraphic::flipVerticallyWithUndoManager(fnd::UndoManager* undoManager) {
    double cy = bounds_.midY();
    auto pts = points_;
    for (auto& p : pts) p.y = 2 * cy - p.y;
    auto cps = controlPoints_;
    // Handles are offsets and have no place of their own, so mirroring them is a change of sign,
    // without the centre. Ends that are attached are put back on their targets by setPoints below.
    for (auto& c : cps) c.y = -c.y;
    willChange();
    if (!cps.empty()) setRelativeControlPoints(std::move(cps), undoManager);
    setPoints(std::move(pts), undoManager);
    didChange(GraphicChangeGeometry);
}

void LineGraphic::updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager*) {
    int k = state.knob();
    if (k < 1 || static_cast<std::size_t>(k) > points_.size() || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
    // Passes no undo manager, so the steps of a drag leave no undo entries of their own.
    setPoint(point, static_cast<std::size_t>(k - 1), nullptr);
}

void LineGraphic::scaleStroke(double factor, fnd::UndoManager* undoManager) { Graphic::scaleStroke(factor, undoManager); }

// The first five fields are the state the shape was made from and serve as the key for using it
// again; the rest is the result.
struct LineGraphic::HitShape {
    std::vector<draw::Point> points, controlPoints;
    double barPosition = -1;
    draw::Rect bounds;
    std::shared_ptr<const StrokeStyleElement> stroke;
    draw::Rect drawingBounds;
    draw::BezierPath path;        // at the width it is hit with
    draw::BezierPath head, tail;  // the arrows, empty without
};

const LineGraphic::HitShape& LineGraphic::hitShape() const {
    auto s = strokeStyle();
    // The state is compared by value, so no setter has to remember to clear the shape. The stroke
    // is compared by pointer, which is enough because styles are held as const and replaced, not
    // edited.
    if (hitShape_ && hitShape_->stroke == s && hitShape_->points == points_ && hitShape_->controlPoints == controlPoints_ &&
        hitShape_->barPosition == barPosition_ && hitShape_->bounds == bounds_)
        return *hitShape_;
    auto h = std::make_shared<HitShape>();
    h->points = points_;
    h->controlPoints = controlPoints_;
    h->barPosition = barPosition_;
    h->bounds = bounds_;
    h->stroke = s;
    h->drawingBounds = drawingBounds();
    if (points_.size() >= 2) {
        h->path = bezierPath();
        // The width it is drawn at: a hairline drawn one point wide draws its
        // arrows at that width too.
        const double w = s ? s->drawnLineWidth() : 1;
        // Thin lines are still easy to hit: at least 3 points wide.
        h->path.setLineWidth(std::fmax(w, 3));
        // The arrows are placed with the full route, not the one cut back for them, since their
        // tips belong on the line's true ends.
        const auto route = routedPoints();
        if (s && s->headArrow()) h->head = s->headArrow()->pathAtPoint(route.back(), route[route.size() - 2], w, s->headScale());
        if (s && s->tailArrow()) h->tail = s->tailArrow()->pathAtPoint(route.front(), route[1], w, s->tailScale());
    }
    hitShape_ = std::move(h);
    return *hitShape_;
}

bool LineGraphic::isHitByPoint(draw::Point p, double padding, bool) const {
    if (points_.size() < 2) return false;
    const HitShape& h = hitShape();
    // A cheap test that spares most misses the work on the path. A thin line hit as if 3 wide
    // reaches 1.5 to either side, which stays inside the box grown by 2 beyond the padding.
    if (!draw::pointInRect(p, draw::insetRect(h.drawingBounds, -padding - 2, -padding - 2))) return false;
    if (h.path.isStrokeHitByPoint(p, padding)) return true;
    // A sharp mitred bend's tip reaches beyond the stroke's sides (a
    // free-hand stroke is drawn with round joins).
    if (h.stroke && h.stroke->strokeKind() != StrokeStyleElement::KindFreeHand &&
        isMiterCornerHitByPoint(p, h.stroke->drawnLineWidth() / 2, padding)) return true;
    if (!h.head.isEmpty() && h.head.containsPoint(p)) return true;
    if (!h.tail.isEmpty() && h.tail.containsPoint(p)) return true;
    return false;
}

bool LineGraphic::isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask) const {
    return Graphic::isSimilarToGraphic(other, filterStyles, styleMask);
}

bool LineGraphic::canApplyStyle(std::string_view name) const { return name == StrokeElementName; }

void LineGraphic::drawGraphic(draw::Context& cx, const ZDDrawingViewProperties& properties) const {
    auto s = strokeStyle();
    if (!s || !s->draws() || points_.size() < 2) return;
    double w = properties.strokeWidth(s->drawnLineWidth());
    draw::BezierPath p;
    const ZDLayer* onLayer = layer();
    if (s->hopType() != 0 && (onLayer || properties.layerLines)) {
        // Hop over the lines beneath this one on its layer (types 100 to 103:
        // over every line of the layer); a copy of no layer, over the lines
        // it is drawn with.
        bool every = s->hopType() >= 100 && s->hopType() <= 103;
        // The layer's list is walked from front to back: once this line has been met, those that
        // follow lie beneath it.
        std::vector<const LineGraphic*> below;
        bool behind = false;
        auto consider = [&](const Graphic* g) {
            if (g == this) behind = true;
            else if ((behind || every) && g->isLineGraphic()) below.push_back(static_cast<const LineGraphic*>(g));
        };
        if (onLayer)
            for (const auto& g : onLayer->graphics()) consider(g.get());
        else
            for (const LineGraphic* l : *properties.layerLines) consider(l);
        p = bezierPathWithHopsOverLines(below);
        s->applyToPath(p);
        p.setLineWidth(w);
    } else {
        // Without hops the line is cut back under its arrows; the hopped path above keeps its full
        // length.
        p = pathOfType(2, w, &cx, 1, 0, false);
    }
    // Labels that clip the line cut it where they sit (their frames).
    std::vector<Graphic*> labels;
    if (labelsClip_) addLabelGraphics(labels);
    if (!labels.empty()) {
        draw::BezierPath cut;
        // With the even-odd rule a large rectangle plus the labels' shapes leaves everything but
        // the labels open to drawing. The rectangle has to reach beyond the stroke, or it would
        // clip the line's outside too.
        cut.appendRect(draw::insetRect(drawingBounds(), -w - 10, -w - 10));
        for (Graphic* label : labels) cut.append(label->solidPath());
        cx.saveGState();
        cx.clip(cut, draw::WindingRule::EvenOdd);
    }
    if (w > 0) drawStyledStroke(cx, p, *s, false);
    // The clip is lifted before the arrows are drawn, so a label close to an end does not cut into
    // its arrow.
    if (!labels.empty()) cx.restoreGState();
    // The tips come from the full route again, as the stroked path may have been cut back from
    // them.
    auto route = routedPoints();
    auto drawEnd = [&](const std::shared_ptr<const LineEnd>& end, draw::Point tip, draw::Point from, double scale) {
        if (!end) return;
        draw::BezierPath e = end->pathAtPoint(tip, from, w, scale);
        // The arrow's own outline is drawn solid even where the line is dashed.
        e.setLineDash({}, 0);
        if (end->isFilled()) {
            cx.fill(e, s->color());
        } else {
            // Closed outlines have a white interior so the line does not show through.
            bool closed = false;
            for (const auto& el : e.elements()) closed |= el.type == draw::PathElementType::ClosePath;
            if (closed) cx.fill(e, draw::Color::whiteColor());
            cx.stroke(e, s->color());
        }
    };
    drawEnd(s->headArrow(), route.back(), route[route.size() - 2], s->headScale());
    drawEnd(s->tailArrow(), route.front(), route[1], s->tailScale());
}

// ---- archiving -----------------------------------------------------------------------------

fnd::Value LineGraphic::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Graphic::propertyListRepresentation(context);
    fnd::Array a;
    for (auto p : points_) a.push_back(pointPropertyList(p));
    v.set("Points", fnd::Value(std::move(a)));
    // Handles, ends and switches are written just when they differ from what loading assumes in
    // their absence.
    if (!controlPoints_.empty()) {
        fnd::Array c;
        for (auto p : controlPoints_) c.push_back(pointPropertyList(p));
        v.set("ControlPoints", fnd::Value(std::move(c)));
    }
    // An end whose target is gone is left out, so the line loads with that end free at its saved
    // point.
    if (head_ && head_->targetGraphic()) v.set("Head", connectionPropertyList(*head_, false));
    if (tail_ && tail_->targetGraphic()) v.set("Tail", connectionPropertyList(*tail_, false));
    if (barPosition_ >= 0) v.set("OrthogonalBarPosition", barPosition_);
    if (!allowLabels_) v.set("AllowLabels", false);
    if (labelsClip_) v.set("LabelsClipDrawing", true);
    if (oldPathLayout_) v.set("UseOldBezierPathLayout", true);
    // The box follows from the points and is worked out again on loading, so it is not stored a
    // second time.
    v.remove("Bounds");
    return v;
}

// Writes the fields directly, without undo or change notices. The points, handles and bar position
// have to be in place before updateBoundsFromPoints runs, because an orthogonal or bezier line's
// box depends on them.
void LineGraphic::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                 bool preserveUniqueID) {
    Graphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    points_.clear();
    for (const auto& p : plist["Points"].arrayValue())
        if (p.isString()) points_.push_back(pointFromPropertyList(p));
    controlPoints_.clear();
    for (const auto& p : plist["ControlPoints"].arrayValue())
        if (p.isString()) controlPoints_.push_back(pointFromPropertyList(p));
    // Unreadable entries were skipped above, so the counts may not match. Handles are found by
    // position, and one too few would shift the rest onto the wrong points; they are dropped as a
    // whole instead.
    if (points_.size() < 2 || controlPoints_.size() != 2 * (points_.size() - 1)) controlPoints_.clear();
    double bar = plist["OrthogonalBarPosition"].realValue(-1);
    // A negative, absent or non-finite value gives the automatic bar, and values above 1 are held
    // to 1, the same range the setter keeps.
    barPosition_ = std::isfinite(bar) && bar >= 0 ? std::fmin(bar, 1.0) : -1;
    allowLabels_ = plist["AllowLabels"].boolValue(true);
    labelsClip_ = plist["LabelsClipDrawing"].boolValue(false);
    oldPathLayout_ = plist["UseOldBezierPathLayout"].boolValue(false);
    rotation_ = 0;
    updateBoundsFromPoints();
    auto attach = [](bool isHead) {
        return [isHead](Graphic& g, std::shared_ptr<Connection> c) {
            auto& line = static_cast<LineGraphic&>(g);
            // Attach without moving the points: they were written in place.
            auto& end = isHead ? line.head_ : line.tail_;
            end = std::move(c);
            // As attachEnd is bypassed, both sides are linked by hand: the connection learns which
            // line depends on it, and the target lists the connection. The destructor relies on
            // that listing when it takes the connection off.
            end->setDependent(&line);
            if (Graphic* t = end->targetGraphic()) t->addConnection(end);
        };
    };
    if (const fnd::Value* head = plist.find("Head")) readConnectionLater(*head, context, *this, attach(true));
    if (const fnd::Value* tail = plist.find("Tail")) readConnectionLater(*tail, context, *this, attach(false));
}
