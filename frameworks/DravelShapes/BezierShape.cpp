// Bézier shapes as runs of points, and the editing of their knobs.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Shape.h"

namespace {
using draw::Point;

// The tolerance is absolute and applies to x and y separately, so control points that were copied
// from an end match it, while a handle pulled off by even a tiny visible amount does not.
bool sameish(Point a, Point b) { return std::fabs(a.x - b.x) < 1e-12 && std::fabs(a.y - b.y) < 1e-12; }

// Turns path elements into flat runs of three: an on-curve point, its outgoing handle, and the
// incoming handle of the next point, which wraps to the first. While a subpath is being gathered
// it holds 3k + 1 points; finishing it adds two or drops one, so a stored run is a multiple of
// three. An open move to A and line to B gives A A B B B A.
void subpathsFromPath(const draw::BezierPath& path, std::vector<ZDSubpathPoints>& subpaths, std::vector<bool>& closed) {
    ZDSubpathPoints cur;
    auto finishOpen = [&] {
        if (cur.empty()) return;
        // An open subpath: its closing control points are unused.
        cur.push_back(cur[cur.size() - 1]);
        // This slot is the incoming handle of the first point. An open subpath has no closing
        // segment, but the slot must exist to keep the length a multiple of three.
        cur.push_back(cur[0]);
        subpaths.push_back(std::move(cur));
        closed.push_back(false);
        // A moved-from run has no promised content, so it is emptied before the next subpath
        // begins to fill it.
        cur.clear();
    };
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case draw::PathElementType::MoveTo:
            // A move without a preceding close ends the subpath before it, which is stored as
            // open. A lone move at A still yields one run, A A A.
            finishOpen();
            cur.push_back(e.points[0]);
            break;
        case draw::PathElementType::LineTo: {
            if (cur.empty()) cur.push_back(e.points[0]);
            Point prev = cur.back();
            // A line is stored as a cubic whose handles sit on its ends. That coincidence is the
            // sole mark of straightness, and sameish looks for it later when the path is written
            // again.
            cur.push_back(prev);
            cur.push_back(e.points[0]);
            cur.push_back(e.points[0]);
            break;
        }
        case draw::PathElementType::CurveTo:
            if (cur.empty()) cur.push_back(e.points[0]);
            cur.push_back(e.points[0]);
            cur.push_back(e.points[1]);
            cur.push_back(e.points[2]);
            break;
        case draw::PathElementType::ClosePath:
            if (cur.empty()) break;
            // At least four points means there is a segment that can return to the start. For a
            // triangle drawn back to A, the ten points A A B B B C C C A A lose the repeated A and
            // leave three runs of three. Without the drop the start would count as two points.
            if (cur.size() >= 4 && sameish(cur.back(), cur[0])) {
                // The last segment already returns to the start: it is the closing one.
                cur.pop_back();
            } else {
                // The path stops short of its start, so a straight closing segment is added: one
                // handle on the last point and one on the first.
                cur.push_back(cur.back());
                cur.push_back(cur[0]);
            }
            subpaths.push_back(std::move(cur));
            closed.push_back(true);
            cur.clear();
            break;
        }
    }
    // The last subpath may end without a close or a following move, and would be lost without
    // this.
    finishOpen();
}

// De Casteljau split of a cubic at t.
void splitCubic(Point p0, Point c1, Point c2, Point p3, double t, Point out[5]) {
    auto lerp = [](Point a, Point b, double u) { return a + (b - a) * u; };
    Point a = lerp(p0, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p3, t);
    Point d = lerp(a, b, t), e = lerp(b, c, t);
    Point m = lerp(d, e, t);
    out[0] = a; out[1] = d; out[2] = m; out[3] = e; out[4] = c;
}
}  // namespace

// path_ keeps the elements it was given, which need not be the ones pathFromSubpaths would write
// for the same runs. The two constructors that take runs set pathFromRuns_ to mark that their path
// does have that form.
BezierShape::BezierShape(draw::BezierPath unitPath) : CustomShape("Bezier", std::move(unitPath)) {
    subpathsFromPath(path_, subpaths_, closed_);
}

// The base class is initialised before the members, so pathFromSubpaths reads unitSubpaths before
// it is moved into subpaths_.
BezierShape::BezierShape(std::vector<ZDSubpathPoints> unitSubpaths, std::vector<bool> closed)
    : CustomShape("Bezier", pathFromSubpaths(unitSubpaths, closed)), subpaths_(std::move(unitSubpaths)), closed_(std::move(closed)),
      pathFromRuns_(true) {
    // Subpaths without a flag count as closed, as they do in pathFromSubpaths, and surplus flags
    // are cut, so closed_ can be indexed by subpath from here on.
    closed_.resize(subpaths_.size(), true);
}

BezierShape::BezierShape(std::vector<ZDSubpathPoints> unitSubpaths, std::vector<bool> closed, const BezierShape& edited)
    : CustomShape("Bezier", draw::BezierPath{}), subpaths_(std::move(unitSubpaths)), closed_(std::move(closed)), pathFromRuns_(true) {
    // Reads the members, since the parameters have been moved from by now. A failed attempt may
    // leave path_ half rewritten, which does no harm because the full rebuild replaces it.
    if (!pathFromSubpathsLike(edited, subpaths_, closed_, path_)) path_ = pathFromSubpaths(subpaths_, closed_);
    closed_.resize(subpaths_.size(), true);
}

// Reuses the element list of the edited shape and overwrites just its points. Answers false as
// soon as the structure differs, for instance when a handle dragged off its end turns a line into
// a curve; out may then be partly changed and must be discarded.
bool BezierShape::pathFromSubpathsLike(const BezierShape& edited, const std::vector<ZDSubpathPoints>& subpaths,
                                       const std::vector<bool>& closed, draw::BezierPath& out) {
    // A path that was not written from runs can order or count its elements differently, for
    // example by closing without a final line, so its elements cannot be matched one to one.
    if (!edited.pathFromRuns_ || edited.subpaths_.size() != subpaths.size()) return false;
    for (std::size_t s = 0; s < subpaths.size(); ++s) {
        const bool closes = s >= closed.size() || closed[s];
        if (edited.subpaths_[s].size() != subpaths[s].size() || edited.closed_[s] != closes) return false;
    }
    // The same elements as pathFromSubpaths gives, each given its points in
    // turn: a subpath's move (which also places its close), its segments,
    // straight or curved as there, and its close.
    out = edited.path_;
    const std::vector<draw::PathElement>& elements = out.elements();
    std::size_t k = 0;
    auto is = [&](draw::PathElementType type) { return k < elements.size() && elements[k].type == type; };
    for (std::size_t s = 0; s < subpaths.size(); ++s) {
        const auto& sp = subpaths[s];
        const std::size_t n = sp.size() / 3;
        if (n == 0) continue;
        // Takes the next element if its type fits the segment and advances k; on a mismatch k
        // stays and the whole attempt fails.
        auto segment = [&](Point from, Point c1, Point c2, Point to) {
            const bool straight = sameish(c1, from) && sameish(c2, to);
            if (!is(straight ? draw::PathElementType::LineTo : draw::PathElementType::CurveTo)) return false;
            out.setPointsOfElement(k++, straight ? std::array<Point, 3>{to, Point{}, Point{}} : std::array<Point, 3>{c1, c2, to});
            return true;
        };
        if (!is(draw::PathElementType::MoveTo)) return false;
        out.setPointsOfElement(k++, {sp[0], Point{}, Point{}});
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (!segment(sp[3 * i], sp[3 * i + 1], sp[3 * i + 2], sp[3 * i + 3])) return false;
        if (s >= closed.size() || closed[s]) {
            // The closing segment has an element of its own before the close, even when straight.
            // A closed triangle is thus a move, three lines and a close.
            if (!segment(sp[3 * (n - 1)], sp[3 * n - 2], sp[3 * n - 1], sp[0]) || !is(draw::PathElementType::ClosePath)) return false;
            ++k;
        }
    }
    // Elements left over would mean the old path held more than these runs describe.
    return k == elements.size();
}

std::shared_ptr<const BezierShape> BezierShape::shapeWithPath(const draw::BezierPath& canvasPath, const draw::Rect& bounds) {
    // A flat side is divided by 1 instead of 0, so the unit points of a horizontal or vertical
    // line stay finite.
    double w = bounds.width() > 0 ? bounds.width() : 1, h = bounds.height() > 0 ? bounds.height() : 1;
    draw::AffineTransform t = draw::AffineTransform::scaling(1 / w, 1 / h);
    t.translate(-bounds.x(), -bounds.y());
    return std::make_shared<BezierShape>(canvasPath.transformed(t));
}

draw::BezierPath BezierShape::pathFromSubpaths(const std::vector<ZDSubpathPoints>& subpaths, const std::vector<bool>& closed) {
    draw::BezierPath p;
    for (std::size_t s = 0; s < subpaths.size(); ++s) {
        const auto& sp = subpaths[s];
        std::size_t n = sp.size() / 3;
        // A run with fewer than three points has no complete point, and sp[0] must not be read
        // from an empty one.
        if (n == 0) continue;
        // Segments whose control points sit on their ends are straight.
        auto segment = [&](Point from, Point c1, Point c2, Point to) {
            if (sameish(c1, from) && sameish(c2, to)) p.lineTo(to);
            else p.curveTo(to, c1, c2);
        };
        p.moveTo(sp[0]);
        for (std::size_t i = 0; i + 1 < n; ++i) segment(sp[3 * i], sp[3 * i + 1], sp[3 * i + 2], sp[3 * i + 3]);
        if (s >= closed.size() || closed[s]) {
            // Writing the return to the start explicitly keeps a curved closing segment.
            // subpathsFromPath drops the repeated start again, so a path written here reads back
            // with the same number of points.
            segment(sp[3 * (n - 1)], sp[3 * n - 2], sp[3 * n - 1], sp[0]);
            p.closePath();
        }
    }
    return p;
}

// Counts the stored points, handles and the unused closing handles of open subpaths included, not
// the elements of the path. These flat indices are what the methods below take, and a knob's
// number is its index plus 11.
std::size_t BezierShape::elementCount() const {
    std::size_t n = 0;
    for (const auto& s : subpaths_) n += s.size();
    return n;
}

// Walks the subpaths, taking off each length passed. With runs of 6 and 9 points, element 8 is
// position 2 of subpath 1. On false both outputs are left as they were.
bool BezierShape::locate(std::size_t element, std::size_t& subpath, std::size_t& position) const {
    std::size_t q = element;
    for (std::size_t s = 0; s < subpaths_.size(); ++s) {
        if (q < subpaths_[s].size()) {
            subpath = s;
            position = q;
            return true;
        }
        q -= subpaths_[s].size();
    }
    return false;
}

draw::Point BezierShape::unitPointAtIndex(std::size_t element) const {
    std::size_t s = 0, q = 0;
    return locate(element, s, q) ? subpaths_[s][q] : draw::Point{};
}

// Answers 0 for an on-curve point, 1 for its outgoing handle, 2 for the incoming handle of the
// next point, and -1 when the index is out of range.
int BezierShape::elementKind(std::size_t element) const {
    std::size_t s = 0, q = 0;
    return locate(element, s, q) ? static_cast<int>(q % 3) : -1;
}

long BezierShape::firstControlPointIndex(std::size_t point) const {
    return elementKind(point) == 0 ? static_cast<long>(point) + 1 : -1;
}

// In a first run of six points, point 3 answers 2 and point 0 answers 5. For an open subpath the
// latter is the unused closing handle, so an answer here does not prove that the handle shapes the
// curve.
long BezierShape::secondControlPointIndex(std::size_t point) const {
    std::size_t s = 0, q = 0;
    if (!locate(point, s, q) || q % 3 != 0) return -1;
    // The first point's incoming control point is the subpath's last element.
    return q == 0 ? static_cast<long>(point + subpaths_[s].size() - 1) : static_cast<long>(point) - 1;
}

// The inverse of the two methods above. In a first run of six points, handles 1 and 5 belong to
// point 0, and handles 2 and 4 to point 3. An on-curve point answers -1.
long BezierShape::centerKnobPoint(std::size_t controlPoint) const {
    std::size_t s = 0, q = 0;
    if (!locate(controlPoint, s, q) || q % 3 == 0) return -1;
    if (q % 3 == 1) return static_cast<long>(controlPoint) - 1;
    // Before the next on-curve point, which wraps to the first for the last one.
    return q + 1 == subpaths_[s].size() ? static_cast<long>(controlPoint - q) : static_cast<long>(controlPoint) + 1;
}

// Goes through the shared on-curve point to the handle on its other side: in a run of six, 2 leads
// to point 3 and on to 4, and 1 leads to point 0 and on to 5.
long BezierShape::alternateControlPoint(std::size_t controlPoint) const {
    long c = centerKnobPoint(controlPoint);
    if (c < 0) return -1;
    return elementKind(controlPoint) == 1 ? secondControlPointIndex(static_cast<std::size_t>(c))
                                          : firstControlPointIndex(static_cast<std::size_t>(c));
}

namespace {
// Unit coordinates are stretched over the graphic's bounds first and then go through its
// transform; the other order would stretch a turned shape along the wrong axes.
Point unitToCanvas(Point u, const Graphic& g) {
    const draw::Rect& b = g.geometricBounds();
    return g.transform().transformPoint({b.x() + u.x * b.width(), b.y() + u.y * b.height()});
}
}  // namespace

std::vector<ZDSubpathPoints> BezierShape::pointSubpathsByApplyingGraphicTransform(const Graphic& graphic) const {
    std::vector<ZDSubpathPoints> out = subpaths_;
    for (auto& s : out)
        for (auto& p : s) p = unitToCanvas(p, graphic);
    return out;
}

draw::Point BezierShape::pointAtIndex(std::size_t element, const Graphic& graphic) const {
    return unitToCanvas(unitPointAtIndex(element), graphic);
}

namespace {
// The bounds of the outline the subpaths make (as BezierShape's path would
// measure them). An outline of straight segments is bounded by its points,
// taken as the path's bounds take its elements' ends, in order; one with a
// curve is measured through its path.
draw::Rect outlineBounds(const std::vector<ZDSubpathPoints>& pts, const std::vector<bool>& closed) {
    // The limits start reversed, so if no point is seen x0 stays above x1 and the result is an
    // empty rectangle.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    for (std::size_t s = 0; s < pts.size(); ++s) {
        const ZDSubpathPoints& sp = pts[s];
        const std::size_t n = sp.size() / 3;
        if (n == 0) continue;
        const bool closes = s >= closed.size() || closed[s];
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 1 < n || closes) {
                const Point& to = i + 1 < n ? sp[3 * i + 3] : sp[0];
                // Handles on their ends add nothing to the bounds, but a real curve can reach
                // beyond its points. The first one found therefore hands the whole outline to the
                // path's own measurement.
                if (!(sameish(sp[3 * i + 1], sp[3 * i]) && sameish(sp[3 * i + 2], to)))
                    return BezierShape(pts, closed).unitPath().bounds();
            }
            const Point& p = sp[3 * i];
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    return x0 > x1 ? draw::Rect{} : draw::Rect{x0, y0, x1 - x0, y1 - y0};
}

// Makes a shape of subpaths given in the graphic's unrotated canvas space:
// the new bounds enclose them, moved so that the drawing stays in place.
std::shared_ptr<const BezierShape> shapeFromUnrotatedSubpaths(std::vector<ZDSubpathPoints> pts, const std::vector<bool>& closed,
                                                               const Graphic& g, draw::Rect* resultingBounds,
                                                               const BezierShape* edited = nullptr) {
    draw::Rect nb = outlineBounds(pts, closed).standardized();
    // Flat outlines are divided by 1, while the bounds reported below keep the true width or
    // height.
    double w = nb.width() > 1e-9 ? nb.width() : 1, h = nb.height() > 1e-9 ? nb.height() : 1;
    for (auto& s : pts)
        for (auto& p : s) p = {(p.x - nb.x()) / w, (p.y - nb.y()) / h};
    // The graphic turns about its centre: keep the old turn of the new centre.
    Point c = nb.center();
    // The old transform takes the new centre c to T(c). A graphic turning by the same angle about
    // T(c) draws the points where they were, so the bounds move by T(c) - c. If a quarter turn
    // takes a centre at (10, 0) to (0, 10), the shift is (-10, 10).
    Point shift = g.transform().transformPoint(c) - c;
    if (resultingBounds) *resultingBounds = draw::offsetRect({nb.x(), nb.y(), nb.width(), nb.height()}, shift.x, shift.y);
    // With edited given, the new shape tries to keep that shape's path elements; edits that add or
    // remove points leave it out.
    if (edited) return std::make_shared<BezierShape>(std::move(pts), closed, *edited);
    return std::make_shared<BezierShape>(std::move(pts), closed);
}
}  // namespace

// Moves the chosen points in unrotated canvas space and then fits new bounds around the result.
// The caller must give the graphic the resulting bounds along with the shape, or the drawing
// jumps.
std::shared_ptr<const BezierShape> BezierShape::bezierShapeByMovingKnobs(const std::vector<int>& knobs, draw::Point by,
                                                                         const Graphic& g, draw::Rect* resultingBounds) const {
    const draw::Rect& b = g.geometricBounds();
    // Everything in the unrotated canvas space of the graphic.
    std::vector<ZDSubpathPoints> pts = subpaths_;
    for (auto& s : pts)
        for (auto& p : s) p = {b.x() + p.x * b.width(), b.y() + p.y * b.height()};
    draw::AffineTransform inv = g.inverseTransform();
    // by is a displacement, so the inverse image of the origin is subtracted to take out the
    // transform's translation and leave its turn.
    Point d = inv.transformPoint(by) - inv.transformPoint({0, 0});
    // Flags rather than direct moves: a point and its own handle may both be selected, and the
    // handle must still move once.
    std::vector<bool> moved(elementCount(), false);
    auto mark = [&](long e) {
        if (e >= 0 && static_cast<std::size_t>(e) < moved.size()) moved[static_cast<std::size_t>(e)] = true;
    };
    for (int k : knobs) {
        long e = k - 11;
        // Numbers below 11 and those past the last element name no point of this shape and are
        // passed over.
        if (e < 0 || static_cast<std::size_t>(e) >= moved.size()) continue;
        mark(e);
        // An on-curve point carries both its handles along, which keeps the curve's form around it
        // and keeps straight segments straight.
        if (elementKind(static_cast<std::size_t>(e)) == 0) {
            mark(firstControlPointIndex(static_cast<std::size_t>(e)));
            mark(secondControlPointIndex(static_cast<std::size_t>(e)));
        }
    }
    // Counts through all subpaths in the same flat order that locate uses.
    std::size_t e = 0;
    for (auto& s : pts)
        for (auto& p : s) {
            if (moved[e]) p += d;
            ++e;
        }
    // Moving points keeps every run: the path is this one with its points moved.
    return shapeFromUnrotatedSubpaths(std::move(pts), closed_, g, resultingBounds, this);
}

// Splits the segment nearest to the point and reports the new point's knob number. When it answers
// null, neither resultingBounds nor newKnob has been written.
std::shared_ptr<const BezierShape> BezierShape::bezierShapeByInsertingKnobAtPoint(draw::Point point, double padding,
                                                                                  const Graphic& g,
                                                                                  draw::Rect* resultingBounds,
                                                                                  int* newKnob) const {
    const draw::Rect& b = g.geometricBounds();
    std::vector<ZDSubpathPoints> pts = subpaths_;
    for (auto& s : pts)
        for (auto& p : s) p = {b.x() + p.x * b.width(), b.y() + p.y * b.height()};
    Point local = g.inverseTransform().transformPoint(point);
    // The nearest segment and its parameter.
    double best = padding;
    std::size_t bestSub = 0, bestSeg = 0;
    double bestT = -1;
    for (std::size_t s = 0; s < pts.size(); ++s) {
        std::size_t n = pts[s].size() / 3;
        // An open subpath of n points has n - 1 segments; its closing handles must not offer a
        // segment that is not drawn.
        std::size_t segments = closed_[s] ? n : n - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            Point p0 = pts[s][3 * i], c1 = pts[s][3 * i + 1], c2 = pts[s][3 * i + 2], p3 = pts[s][(3 * i + 3) % pts[s].size()];
            draw::BezierPath seg;
            seg.moveTo(p0);
            seg.curveTo(p3, c1, c2);
            auto near = seg.nearestPosition(local);
            // Starting from padding, this accepts nothing farther away than that. At equal
            // distances the later segment wins.
            if (near && near->distance <= best) {
                best = near->distance;
                bestSub = s;
                bestSeg = i;
                bestT = near->segmentPosition;
            }
        }
    }
    // Covers two cases: no segment was near enough (bestT is still -1), or the nearest position is
    // an end, where a split would put a second point on an existing one.
    if (bestT <= 1e-6 || bestT >= 1 - 1e-6) return nullptr;
    auto& sp = pts[bestSub];
    std::size_t i = bestSeg;
    Point p0 = sp[3 * i], c1 = sp[3 * i + 1], c2 = sp[3 * i + 2], p3 = sp[(3 * i + 3) % sp.size()];
    // Has to be known before the split: halving 0 0 8 8 gives handles at 2 and 6, which no longer
    // sit on the ends and would be written as curves.
    bool straight = sameish(c1, p0) && sameish(c2, p3);
    Point split[5];
    splitCubic(p0, c1, c2, p3, bestT, split);
    if (straight) {
        // A straight segment stays two straight segments.
        split[0] = p0; split[1] = split[2]; split[3] = split[2]; split[4] = p3;
    }
    sp[3 * i + 1] = split[0];
    sp[3 * i + 2] = split[1];
    // p0 c1 c2 p3 becomes p0 s0 s1 s2 s3 s4 p3, three points more. For the closing segment the
    // insertion falls at the end of the run, where s4 becomes the incoming handle of the first
    // point.
    sp.insert(sp.begin() + static_cast<long>(3 * i + 3), {split[2], split[3], split[4]});
    // The new point's place within its subpath; adding the lengths of the subpaths before it gives
    // the flat index.
    std::size_t element = 3 * i + 3;
    for (std::size_t s = 0; s < bestSub; ++s) element += pts[s].size();
    if (newKnob) *newKnob = static_cast<int>(element) + 11;
    return shapeFromUnrotatedSubpaths(std::move(pts), closed_, g, resultingBounds);
}

std::shared_ptr<const BezierShape> BezierShape::bezierShapeByDeletingKnobs(const std::vector<int>& knobs, const Graphic& g,
                                                                           draw::Rect* resultingBounds) const {
    std::vector<std::vector<bool>> doomed(subpaths_.size());
    for (std::size_t s = 0; s < subpaths_.size(); ++s) doomed[s].assign(subpaths_[s].size() / 3, false);
    bool any = false;
    for (int k : knobs) {
        std::size_t s = 0, q = 0;
        // Handles cannot be deleted, so a selection of nothing but handles ends in null below. A
        // knob listed twice merely sets its flag again.
        if (k < 11 || !locate(static_cast<std::size_t>(k - 11), s, q) || q % 3 != 0) continue;
        doomed[s][q / 3] = true;
        any = true;
    }
    if (!any) return nullptr;
    // An outline whose every point goes goes as a whole, while another
    // outline stays; any other outline keeps two points.
    std::vector<bool> whole(subpaths_.size(), false);
    std::size_t staying = 0;
    for (std::size_t s = 0; s < subpaths_.size(); ++s) {
        const std::size_t kept = static_cast<std::size_t>(std::count(doomed[s].begin(), doomed[s].end(), false));
        if (kept == 0 && !doomed[s].empty()) {
            whole[s] = true;
            continue;
        }
        // One outline left with a single point refuses the whole deletion, including what was
        // chosen in other outlines.
        if (kept < 2) return nullptr;
        ++staying;
    }
    if (staying == 0) return nullptr;
    const draw::Rect& b = g.geometricBounds();
    std::vector<ZDSubpathPoints> pts;
    std::vector<bool> closed;
    std::vector<std::vector<bool>> doomedKept;
    // Subpaths, closed flags and deletion flags are copied together, so that one index still fits
    // all three once whole outlines are dropped.
    for (std::size_t s = 0; s < subpaths_.size(); ++s) {
        if (whole[s]) continue;
        pts.push_back(subpaths_[s]);
        closed.push_back(s < closed_.size() && closed_[s]);
        doomedKept.push_back(doomed[s]);
    }
    doomed = std::move(doomedKept);
    for (auto& sp : pts)
        for (auto& p : sp) p = {b.x() + p.x * b.width(), b.y() + p.y * b.height()};
    for (std::size_t s = 0; s < pts.size(); ++s) {
        ZDSubpathPoints& sp = pts[s];
        const bool closedPath = closed[s];
        // From the last to the first, so the runs before a deleted one keep their places.
        for (std::size_t i = doomed[s].size(); i-- > 0;) {
            if (!doomed[s][i]) continue;
            // Taken afresh because the run shrinks. Deleting the last two of four open points
            // meets n = 4 and then n = 3, and both count as the open end.
            const std::size_t n = sp.size() / 3;
            const bool last = i + 1 == n;
            if (!closedPath && last) {
                // The open end moves back to the point before; its closing handles stay unused.
                sp.erase(sp.begin() + static_cast<long>(3 * i), sp.end());
                // After the erase, point n - 2 is the last one. It exists because at least two
                // points stay, so n is at least 3 here.
                sp[3 * (n - 2) + 1] = sp[3 * (n - 2)];
                sp[3 * (n - 2) + 2] = sp[0];
                continue;
            }
            // The run before this point ends at the next point's incoming handle;
            // the first point of a closed subpath is after its last.
            if (i > 0) sp[3 * (i - 1) + 2] = sp[3 * i + 2];
            else if (closedPath) sp[3 * (n - 1) + 2] = sp[2];
            // The neighbours keep their own handles. Deleting B from A a1 b2 B b1 c2 C first puts
            // c2 in the place of b2, and removing B b1 c2 then leaves A a1 c2 C.
            sp.erase(sp.begin() + static_cast<long>(3 * i), sp.begin() + static_cast<long>(3 * i + 3));
            if (!closedPath && i == 0) sp[3 * (n - 2) + 2] = sp[0];  // the unused closing handle follows the new start
        }
    }
    return shapeFromUnrotatedSubpaths(std::move(pts), closed, g, resultingBounds);
}
