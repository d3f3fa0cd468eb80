#include "draw/PathBoolean.h"

#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <stdexcept>
#include <2geom/affine.h>
#include <2geom/transforms.h>

#include "draw/BezierPathPrivate.h"

namespace draw {

namespace {

Geom::Point gp(Point p) { return {p.x, p.y}; }
Point dp(Geom::Point p) { return {p[Geom::X], p[Geom::Y]}; }

// Every subpath as a closed lib2geom path (open subpaths are closed, as a
// fill closes them). Subpaths without any drawn segment are left out.
std::vector<Geom::Path> closedSubpaths(const BezierPath& path) {
    std::vector<Geom::Path> out;
    Geom::Path cur;
    bool have = false;
    // Ends the current contour. A MoveTo with nothing drawn after it leaves cur empty and is
    // dropped here. Clearing have makes a following segment without a MoveTo open a new contour at
    // last.
    auto finish = [&] {
        if (have && !cur.empty()) {
            cur.close(true);
            out.push_back(cur);
        }
        have = false;
    };
    Point last;
    for (const PathElement& e : path.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            finish();
            cur = Geom::Path(gp(e.points[0]));
            have = true;
            last = e.points[0];
            break;
        case PathElementType::LineTo:
            // After a ClosePath, drawing may go on without a MoveTo; the new contour then starts
            // at the point that the close went back to.
            if (!have) {
                cur = Geom::Path(gp(last));
                have = true;
            }
            // A line to the current point is left out. It would have no direction, and normalized
            // takes a tangent from a contour's first curve.
            if (e.points[0] != last) cur.appendNew<Geom::LineSegment>(gp(e.points[0]));
            last = e.points[0];
            break;
        case PathElementType::CurveTo:
            if (!have) {
                cur = Geom::Path(gp(last));
                have = true;
            }
            cur.appendNew<Geom::CubicBezier>(gp(e.points[0]), gp(e.points[1]), gp(e.points[2]));
            last = e.points[2];
            break;
        case PathElementType::ClosePath:
            last = e.points[0];
            finish();
            break;
        }
    }
    finish();
    return out;
}

// Declared ahead because orientedByNesting needs it, while its definition in turn needs
// fromPathVector.
double geomArea(const Geom::Path& p);

// Orients separate contours by nesting (outer ones counter-clockwise, holes
// clockwise, islands counter-clockwise again) so that the non-zero and the
// even-odd rule fill the same area.
Geom::PathVector orientedByNesting(const Geom::PathVector& pv) {
    Geom::PathVector out;
    for (std::size_t i = 0; i < pv.size(); ++i) {
        if (pv[i].empty()) continue;
        // One point on the contour stands for all of it, which holds as long as contours do not
        // cross. For a ring with an island inside, the depths are 0, 1 and 2, so the wanted signs
        // are plus, minus, plus.
        const Geom::Point probe = pv[i][0].pointAt(0.5);
        int depth = 0;
        for (std::size_t j = 0; j < pv.size(); ++j)
            if (j != i && !pv[j].empty() && pv[j].winding(probe) != 0) ++depth;
        const double area = geomArea(pv[i]);
        const bool wantPositive = depth % 2 == 0;
        // A contour of zero area has no direction to correct and is passed on as it is.
        out.push_back((area > 0) == wantPositive || area == 0 ? pv[i] : pv[i].reversed());
    }
    return out;
}

BezierPath fromPathVector(const Geom::PathVector& input, bool orient = true);

BezierPath fromPathVector(const Geom::PathVector& input, bool orient) {
    const Geom::PathVector pv = orient ? orientedByNesting(input) : input;
    BezierPath out;
    for (const Geom::Path& p : pv) {
        if (p.empty()) continue;
        out.moveTo(dp(p.initialPoint()));
        // size_open leaves out the closing segment, which closePath draws.
        const std::size_t n = p.size_open();
        for (std::size_t i = 0; i < n; ++i) {
            const Geom::Curve& c = p[i];
            if (auto* l = dynamic_cast<const Geom::LineSegment*>(&c)) {
                out.lineTo(dp(l->finalPoint()));
            } else if (auto* b = dynamic_cast<const Geom::CubicBezier*>(&c)) {
                // curveTo takes the end point first and then the control points, whereas a CurveTo
                // element stores its end point last.
                out.curveTo(dp((*b)[3]), dp((*b)[1]), dp((*b)[2]));
            } else if (auto* q = dynamic_cast<const Geom::QuadraticBezier*>(&c)) {
                out.quadTo(dp((*q)[2]), dp((*q)[1]));
            } else {
                // Any other curve kind: sample it.
                constexpr int N = 16;
                // Starts at k = 1 because the curve's start is already the current point; k = N
                // lands on its end.
                for (int k = 1; k <= N; ++k) out.lineTo(dp(c.pointAt(double(k) / N)));
            }
        }
        out.closePath();
    }
    out.setWindingRule(WindingRule::EvenOdd);
    return out;
}

double geomArea(const Geom::Path& p) {
    // orient has to be false: with true, fromPathVector would call orientedByNesting, which calls
    // this function again without end.
    BezierPath b = fromPathVector(Geom::PathVector(p), false);
    double a = 0;
    // The signed areas are added without fabs, since callers go by the sign, of one contour or of
    // a sum, to tell the direction.
    for (const auto& pl : pathdetail::polylinesOf(b, 0.05)) a += pathdetail::signedArea(pl.points);
    return a;
}

Geom::PathVector operateOnce(const Geom::PathVector& a, const Geom::PathVector& b, PathOperation op) {
    // With an empty operand the result follows from the operation alone, so no graph is built.
    // Only Difference depends on which side is empty, and returning a covers both cases.
    if (a.empty() || b.empty()) {
        switch (op) {
        case PathOperation::Union:
        case PathOperation::ExclusiveOr: return a.empty() ? b : a;
        case PathOperation::Intersection: return {};
        case PathOperation::Difference: return a;
        }
    }
    Geom::PathIntersectionGraph graph(a, b);
    switch (op) {
    case PathOperation::Union: return graph.getUnion();
    case PathOperation::Intersection: return graph.getIntersection();
    case PathOperation::Difference: return graph.getAminusB();
    case PathOperation::ExclusiveOr: return graph.getXOR();
    }
    return {};
}

bool insideBy(PathOperation op, bool a, bool b) {
    switch (op) {
    case PathOperation::Union: return a || b;
    case PathOperation::Intersection: return a && b;
    case PathOperation::Difference: return a && !b;
    case PathOperation::ExclusiveOr: return a != b;
    }
    return false;
}

using Polys = std::vector<pathdetail::Polyline>;

// Length of the line at height y inside `op` of the two even-odd areas.
double coverage2(const Polys& a, const Polys& b, double y, PathOperation op) {
    std::vector<std::pair<double, int>> xs;  // x, which shape
    auto collect = [&](const Polys& polys, int which) {
        for (const auto& pl : polys) {
            const auto& v = pl.points;
            const std::size_t n = v.size();
            if (n < 2) continue;
            for (std::size_t i = 0; i < n; ++i) {
                const Point p = v[i], q = v[(i + 1) % n];
                // The half-open test counts a vertex lying on the line once and never counts a
                // horizontal edge. Each closed polygon therefore gives an even number of
                // crossings, and q.y - p.y cannot be zero in the division.
                if ((p.y <= y) != (q.y <= y)) xs.emplace_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y), which);
            }
        }
    };
    collect(a, 0);
    collect(b, 1);
    // With a spanning x 0 to 10 and b spanning 5 to 15, the sorted crossings are 0 (a), 5 (b), 10
    // (a), 15 (b). Union then adds 5 + 5 + 5 = 15, Intersection 5, Difference 5 and ExclusiveOr
    // 10.
    std::sort(xs.begin(), xs.end());
    bool inA = false, inB = false;
    double len = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        (xs[i].second == 0 ? inA : inB) = !(xs[i].second == 0 ? inA : inB);
        if (insideBy(op, inA, inB)) len += xs[i + 1].first - xs[i].first;
    }
    return len;
}

double integrate(const Polys& a, const Polys& b, PathOperation op) {
    std::vector<double> ys;
    for (const Polys* set : {&a, &b})
        for (const auto& pl : *set)
            for (const Point& p : pl.points) ys.push_back(p.y);
    std::sort(ys.begin(), ys.end());
    // The set of crossed edges can change only at vertex heights, so these heights cut the plane
    // into slabs that are integrated one by one.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    double area = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const double y0 = ys[i], y1 = ys[i + 1], h = y1 - y0;
        if (h <= 0) continue;
        // The outer samples are moved slightly into the slab, because exactly at a vertex height
        // the crossings may already belong to the neighbouring slab.
        const double e = h * 1e-9;
        // Simpson's rule, exact where no edges cross inside the slab. A triangle 10 high with a
        // base of 10 gives 10 / 6 * (10 + 4 * 5 + 0) = 50.
        area += h / 6 * (coverage2(a, b, y0 + e, op) + 4 * coverage2(a, b, (y0 + y1) / 2, op) + coverage2(a, b, y1 - e, op));
    }
    return area;
}

Polys polysOf(const Geom::PathVector& pv, double tol) {
    // The contours are not reoriented, since the even-odd measurement these polygons are made for
    // does not depend on direction.
    return pathdetail::polylinesOf(fromPathVector(pv, false), tol);
}

double sizeOf(const Geom::PathVector& pv) {
    // boundsFast works from control points, so the size may come out larger than the drawn shape.
    // An empty path vector has no bounds and yields 0.
    auto bb = pv.boundsFast();
    return bb ? std::max(bb->width(), bb->height()) : 0;
}

// Drops contours thinner than `width` on average: the traces that nearly
// coincident edges leave behind.
Geom::PathVector withoutSlivers(const Geom::PathVector& pv, double width) {
    Geom::PathVector out;
    for (const Geom::Path& p : pv) {
        if (p.empty()) continue;
        const auto polys = polysOf(Geom::PathVector(p), width);
        double area = 0, perimeter = 0;
        for (const auto& pl : polys) {
            area += pathdetail::signedArea(pl.points);
            for (std::size_t i = 0; i < pl.points.size(); ++i)
                perimeter += distance(pl.points[i], pl.points[(i + 1) % pl.points.size()]);
        }
        // Twice the area over the perimeter is about the width of a long strip: 100 by 0.001 gives
        // 0.2 / 200.002, or roughly 0.001. For a square of side s it is s / 2. The negated
        // comparison also drops a contour whose perimeter is NaN.
        if (!(perimeter > 0) || 2 * std::fabs(area) / perimeter < width) continue;
        out.push_back(p);
    }
    return out;
}

// Pairs of identical contours cancel under the even-odd rule; the
// intersection graph leaves such pairs where operands coincide.
Geom::PathVector withoutCancellingPairs(const Geom::PathVector& pv, double tol) {
    auto corners = [](const Geom::Path& p) {
        std::vector<Geom::Point> v;
        for (std::size_t i = 0; i < p.size_closed(); ++i) v.push_back(p[i].initialPoint());
        return v;
    };
    // Compares corner points only, as sets: the counts must agree and each corner of x needs one
    // of y within tol. The starting corner and the direction therefore play no part.
    auto same = [&](const Geom::Path& x, const Geom::Path& y) {
        const auto cx = corners(x), cy = corners(y);
        if (cx.size() != cy.size()) return false;
        for (const Geom::Point& p : cx) {
            bool found = false;
            for (const Geom::Point& q : cy)
                if (Geom::distance(p, q) <= tol) found = true;
            if (!found) return false;
        }
        return true;
    };
    std::vector<bool> gone(pv.size(), false);
    for (std::size_t i = 0; i < pv.size(); ++i) {
        if (gone[i]) continue;
        for (std::size_t j = i + 1; j < pv.size(); ++j)
            if (!gone[j] && same(pv[i], pv[j])) {
                // The break keeps this to pairs. Of three matching contours two go and one stays,
                // which is the even-odd result.
                gone[i] = gone[j] = true;
                break;
            }
    }
    Geom::PathVector out;
    for (std::size_t i = 0; i < pv.size(); ++i)
        if (!gone[i]) out.push_back(pv[i]);
    return out;
}

// The intersection graph fails on coincident edges (shapes side by side,
// aligned edges, identical shapes), which a diagram has all the time. Each
// result is checked against the area that the operation must have; on a
// mismatch the second operand is nudged by a millionth of its size (so
// shared edges become crossing ones) and the operation is tried again.
Geom::PathVector operate(const Geom::PathVector& a, const Geom::PathVector& b, PathOperation op) {
    if (a.empty() || b.empty()) return operateOnce(a, b, op);
    const double size = std::max(sizeOf(a), sizeOf(b));
    // Without a usable size no tolerance can be derived, so the graph's result is returned
    // unchecked.
    if (!(size > 0) || !std::isfinite(size)) return operateOnce(a, b, op);
    const double tol = std::max(1e-6, size * 1e-4);
    const Polys pa = polysOf(a, tol), pb = polysOf(b, tol);
    // The area the result must have, measured on flattened operands and thus independent of the
    // graph. The result is later flattened with the same tol, so that both measurements are of
    // similar accuracy.
    const double want = integrate(pa, pb, op);
    const double scale = std::fabs(integrate(pa, pb, PathOperation::Union)) + 1e-12;
    // Wider than the gaps the nudges can open. For a size of 100 the sliver width is 0.001, while
    // scaling by 1 + 2e-6 about the centre moves an edge 50 away by only 0.0001.
    const double sliver = size * 1e-5;

    auto bb = b.boundsFast();
    const Geom::Point c = bb ? bb->midpoint() : Geom::Point(0, 0);
    // Identity comes first, so operands that cause no trouble give an exact result. Each other
    // entry moves b about its own centre c, which keeps the shift tiny even when b lies far from
    // the origin.
    const Geom::Affine nudges[] = {
        Geom::Affine::identity(),
        Geom::Translate(-c) * Geom::Scale(1 + 2e-6) * Geom::Translate(c),
        Geom::Translate(-c) * Geom::Scale(1 - 2e-6) * Geom::Translate(c),
        Geom::Translate(-c) * Geom::Rotate(3e-6) * Geom::Translate(c),
        Geom::Translate(-c) * Geom::Rotate(-5e-6) * Geom::Scale(1 + 3e-6) * Geom::Translate(c),
    };
    Geom::PathVector best;
    double bestError = std::numeric_limits<double>::infinity();
    for (const Geom::Affine& m : nudges) {
        try {
            const Geom::PathVector nb = m.isIdentity() ? b : b * m;
            // Slivers are dropped before the pairs are compared, so that leftover strips do not
            // take part in the matching.
            Geom::PathVector r = withoutCancellingPairs(withoutSlivers(operateOnce(a, nb, op), sliver), sliver);
            const Polys pr = polysOf(r, tol);
            // Union with an empty second operand measures the even-odd area of r alone.
            const double got = integrate(pr, {}, PathOperation::Union);
            const double err = std::fabs(got - want);
            if (err < bestError) {
                bestError = err;
                best = r;
            }
            // The allowed error is relative to the area of the union, not to want, which may be
            // zero: for a union area of 10000 it is about 2. When no attempt gets this close, the
            // one with the smallest error is returned.
            if (err <= scale * 2e-4 + 1e-9) return r;
        } catch (...) {
            // try the next nudge
        }
    }
    // bestError is still infinite only if no attempt gave a usable area. combinePaths and
    // unionOfPieces both catch this and fall back.
    if (!std::isfinite(bestError)) throw std::runtime_error("path operation failed");
    return best;
}

bool contoursCross(const std::vector<Geom::Path>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = i + 1; j < paths.size(); ++j) {
            auto bi = paths[i].boundsFast(), bj = paths[j].boundsFast();
            // Comparing the bounding boxes first spares most distant pairs the costly curve
            // intersection.
            if (!bi || !bj || !bi->intersects(*bj)) continue;
            if (!paths[i].intersect(paths[j]).empty()) return true;
        }
    return false;
}

// The area of the path as contours whose inside is the even-odd inside,
// which is what the intersection graph works with.
Geom::PathVector normalized(const BezierPath& path) {
    std::vector<Geom::Path> subs = closedSubpaths(path);
    Geom::PathVector pv;
    for (auto& s : subs) pv.push_back(s);
    if (path.windingRule() == WindingRule::EvenOdd || subs.size() < 2) return pv;

    if (!contoursCross(subs)) {
        // A contour bounds the non-zero area only where the fill differs on
        // its two sides; nested contours running the same way do not.
        Geom::PathVector kept;
        for (const Geom::Path& s : subs) {
            const Geom::Curve& c = s[0];
            Geom::Point at = c.pointAt(0.5);
            Geom::Point d = c.unitTangentAt(0.5);
            auto bb = s.boundsFast();
            const double eps = bb ? std::max(1e-7, 1e-6 * std::max(bb->width(), bb->height())) : 1e-6;
            const Geom::Point nrm(-d[Geom::Y], d[Geom::X]);
            const bool left = pv.winding(at + nrm * eps) != 0;
            const bool right = pv.winding(at - nrm * eps) != 0;
            if (left != right) kept.push_back(s);
        }
        return kept;
    }

    // Crossing contours: the filled area is where the winding number is not
    // zero. Keep one region for each winding number met so far; a contour
    // moves what lies inside it up or down by one, depending on the way it
    // runs.
    std::map<int, Geom::PathVector> byWinding;  // winding (never 0) -> region
    for (const Geom::Path& s : subs) {
        const double a = geomArea(s);
        if (a == 0) continue;
        const int step = a > 0 ? 1 : -1;
        const Geom::PathVector inside(s);
        std::map<int, Geom::PathVector> next;
        Geom::PathVector covered;  // inside the contour and wound before
        for (const auto& [w, region] : byWinding) {
            Geom::PathVector outside = operate(region, inside, PathOperation::Difference);
            if (!outside.empty()) next[w] = operate(next[w], outside, PathOperation::Union);
            Geom::PathVector moved = operate(region, inside, PathOperation::Intersection);
            if (moved.empty()) continue;
            covered = operate(covered, moved, PathOperation::Union);
            if (w + step != 0) next[w + step] = operate(next[w + step], moved, PathOperation::Union);
        }
        Geom::PathVector fresh = operate(inside, covered, PathOperation::Difference);
        if (!fresh.empty()) next[step] = operate(next[step], fresh, PathOperation::Union);
        byWinding = std::move(next);
    }
    Geom::PathVector acc;
    for (const auto& [w, region] : byWinding) acc = operate(acc, region, PathOperation::Union);
    return acc;
}

}  // namespace

BezierPath combinePaths(const BezierPath& a, const BezierPath& b, PathOperation op) {
    BezierPath result;
    try {
        result = fromPathVector(operate(normalized(a), normalized(b), op));
    } catch (...) {
        // lib2geom gives up on some degenerate input; fall back to the
        // operand that best stands for the result rather than failing.
        result = op == PathOperation::Intersection ? BezierPath() : a;
    }
    // The winding rule is kept across the copy, because it describes the contours in result and
    // not those of a. After a success it is even-odd.
    const WindingRule rule = result.windingRule();
    result.copyAttributesFrom(a);
    result.setWindingRule(rule);
    return result;
}

BezierPath pathUnion(const BezierPath& a, const BezierPath& b) { return combinePaths(a, b, PathOperation::Union); }
BezierPath pathIntersection(const BezierPath& a, const BezierPath& b) {
    return combinePaths(a, b, PathOperation::Intersection);
}
BezierPath pathDifference(const BezierPath& a, const BezierPath& b) {
    return combinePaths(a, b, PathOperation::Difference);
}
BezierPath pathExclusiveOr(const BezierPath& a, const BezierPath& b) {
    return combinePaths(a, b, PathOperation::ExclusiveOr);
}

namespace {

// Length of the horizontal line at y covered by the polygons under the rule.
double coverage(const std::vector<pathdetail::Polyline>& polys, double y, WindingRule rule) {
    std::vector<std::pair<double, int>> xs;
    for (const auto& pl : polys) {
        const auto& v = pl.points;
        const std::size_t n = v.size();
        if (n < 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = v[i], b = v[(i + 1) % n];
            if ((a.y <= y) != (b.y <= y)) {
                const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                // The sign records whether the edge runs up or down in y, from which the non-zero
                // rule builds its running winding number.
                xs.emplace_back(x, b.y > a.y ? 1 : -1);
            }
        }
    }
    std::sort(xs.begin(), xs.end());
    double len = 0;
    int w = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        w += xs[i].second;
        // Past crossing i, i + 1 edges lie to the left, and an odd number means inside for
        // even-odd. Two nested squares running the same way give w = 1, 2, 1, so non-zero counts
        // the middle part and even-odd leaves it out.
        const bool inside = rule == WindingRule::EvenOdd ? (static_cast<int>(i + 1) % 2) == 1 : w != 0;
        if (inside) len += xs[i + 1].first - xs[i].first;
    }
    return len;
}

}  // namespace

double pathArea(const BezierPath& path, double tolerance) {
    // The floor of 1e-5 keeps a zero or negative tolerance from asking for endless subdivision.
    const auto polys = pathdetail::polylinesOf(path, std::max(tolerance, 1e-5));
    std::vector<double> ys;
    for (const auto& pl : polys)
        for (const Point& p : pl.points) ys.push_back(p.y);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Between consecutive vertex heights the covered length changes
    // linearly (quadratically at most, where edges cross), so Simpson's rule
    // over a few sub-slabs is exact or very nearly so.
    double area = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const double y0 = ys[i], y1 = ys[i + 1];
        constexpr int K = 2;
        for (int k = 0; k < K; ++k) {
            const double a = y0 + (y1 - y0) * k / K, b = y0 + (y1 - y0) * (k + 1) / K;
            const double h = b - a;
            if (h <= 0) continue;
            const double e = h * 1e-9;
            area += h / 6 *
                    (coverage(polys, a + e, path.windingRule()) + 4 * coverage(polys, (a + b) / 2, path.windingRule()) +
                     coverage(polys, b - e, path.windingRule()));
        }
    }
    return area;
}

namespace pathdetail {

BezierPath unionOfPieces(const BezierPath& pieces) {
    std::vector<Geom::Path> subs = closedSubpaths(pieces);
    if (subs.empty()) return {};
    try {
        // Merge neighbours pairwise, level by level: pieces next to each
        // other along a stroke overlap, and small merges stay cheap.
        std::vector<Geom::PathVector> level;
        // Each contour becomes an operand of its own. Five pieces shrink to 3, then 2, then 1; an
        // odd one at the end moves up to the next level unmerged.
        for (auto& s : subs) level.emplace_back(s);
        while (level.size() > 1) {
            std::vector<Geom::PathVector> next;
            for (std::size_t i = 0; i + 1 < level.size(); i += 2)
                next.push_back(operate(level[i], level[i + 1], PathOperation::Union));
            if (level.size() % 2) next.push_back(level.back());
            level.swap(next);
        }
        BezierPath out = fromPathVector(level.front());
        return out;
    } catch (...) {
        BezierPath out = pieces;
        // The pieces are returned unmerged under the non-zero rule, so overlaps of pieces running
        // the same way stay filled, where even-odd would cut them out.
        out.setWindingRule(WindingRule::NonZero);
        return out;
    }
}

}  // namespace pathdetail

}  // namespace draw
