// The outline of a path's stroke: the flattened path is dashed, then every
// straight piece, join and cap becomes a small counter-clockwise polygon,
// and the polygons are merged into one area.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw/BezierPath.h"
#include "draw/BezierPathPrivate.h"
#include "draw/PathBoolean.h"

namespace draw {

namespace {

using pathdetail::Polyline;

Point normalized(Point v) {
    const double l = std::hypot(v.x, v.y);
    return l > 0 ? v / l : Point{};
}

Point leftNormal(Point d) { return {-d.y, d.x}; }

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// Splits the polylines into their "on" dashes.
std::vector<Polyline> dashed(const std::vector<Polyline>& lines, const std::vector<double>& pattern,
                             double phase) {
    double sum = 0;
    for (double d : pattern) {
        if (!(d >= 0) || !std::isfinite(d)) return lines;
        sum += d;
    }
    if (pattern.empty() || sum <= 0) return lines;
    std::vector<Polyline> out;
    for (const Polyline& pl : lines) {
        std::vector<Point> pts = pl.points;
        if (pl.closed && pts.size() > 1) pts.push_back(pts.front());
        if (pts.size() < 2) continue;
        // Where in the pattern the line starts.
        std::size_t idx = 0;
        double left = std::fmod(phase, sum);
        if (left < 0) left += sum;
        while (left >= pattern[idx]) {
            left -= pattern[idx];
            idx = (idx + 1) % pattern.size();
        }
        double remaining = pattern[idx] - left;  // of the current dash or gap
        bool on = idx % 2 == 0;
        Polyline cur;
        if (on) cur.points.push_back(pts.front());
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            Point a = pts[i];
            const Point b = pts[i + 1];
            double segLen = distance(a, b);
            while (segLen > remaining) {
                const Point m = a + (b - a) * (remaining / segLen);
                if (on) {
                    cur.points.push_back(m);
                    out.push_back(cur);
                    cur.points.clear();
                } else {
                    cur.points = {m};
                }
                on = !on;
                segLen -= remaining;
                a = m;
                idx = (idx + 1) % pattern.size();
                remaining = pattern[idx];
                // Zero-length gaps and dashes simply flip the state.
            }
            remaining -= segLen;
            if (on) cur.points.push_back(b);
        }
        if (on && cur.points.size() > 1) out.push_back(cur);
    }
    return out;
}

class PieceBuilder {
public:
    PieceBuilder(double halfWidth, double tolerance) : w_(halfWidth), tol_(tolerance) {}

    void polygon(std::vector<Point> pts) {
        if (pts.size() < 3) return;
        const double area = pathdetail::signedArea(pts);
        if (std::fabs(area) < 1e-12) return;
        if (area < 0) std::reverse(pts.begin(), pts.end());
        path_.moveTo(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) path_.lineTo(pts[i]);
        path_.closePath();
    }

    void circle(Point c) {
        const double ratio = std::clamp(1 - tol_ / w_, -1.0, 1.0);
        int n = static_cast<int>(std::ceil(std::numbers::pi / std::max(std::acos(ratio), 1e-3)));
        n = std::clamp(n, 8, 256);
        std::vector<Point> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            pts.push_back({c.x + w_ * std::cos(a), c.y + w_ * std::sin(a)});
        }
        polygon(std::move(pts));
    }

    // Pieces overlap by a hair instead of sharing edges: the merge handles
    // crossing edges far better than coincident ones.
    double eps() const { return w_ * 1e-4; }

    void segment(Point a, Point b) {
        const Point d = normalized(b - a);
        const Point n = leftNormal(d) * w_;
        const Point e = d * eps();
        polygon({a - e + n, b + e + n, b + e - n, a - e - n});
    }

    // The join at v between a segment arriving along d1 and one leaving
    // along d2 (unit directions).
    void join(Point v, Point d1, Point d2, LineJoinStyle style, double miterLimit) {
        const double turn = cross(d1, d2);
        const double dot = d1.x * d2.x + d1.y * d2.y;
        if (std::fabs(turn) < 1e-12 && dot > 0) return;  // straight on
        if (style == LineJoinStyle::Round) {
            circle(v);
            return;
        }
        // The outer side is to the right of a left turn and vice versa.
        const double side = turn > 0 ? -1 : 1;
        const Point o1 = leftNormal(d1) * (w_ * side), o2 = leftNormal(d2) * (w_ * side);
        if (style == LineJoinStyle::Miter) {
            // Miter length over line width is 1 / sin(theta / 2), theta the
            // angle between the segments.
            const double theta = std::acos(std::clamp(-dot, -1.0, 1.0));
            const double s = std::sin(theta / 2);
            if (s > 0 && 1 / s <= miterLimit) {
                const Point bis = normalized(o1 + o2);
                const Point tip = v + bis * (w_ / s);
                polygon({v - bis * eps(), v + o1, tip, v + o2});
                return;
            }
        }
        polygon({v - normalized(o1 + o2) * eps(), v + o1, v + o2});
    }

    void cap(Point end, Point outward, LineCapStyle style) {
        if (style == LineCapStyle::Round) {
            circle(end);
        } else if (style == LineCapStyle::Square) {
            const Point n = leftNormal(outward) * (w_ + eps());
            const Point e = outward * w_;
            const Point back = outward * (2 * eps());
            polygon({end - back + n, end - back - n, end - n + e, end + n + e});
        }
    }

    BezierPath& path() { return path_; }

private:
    double w_;
    double tol_;
    BezierPath path_;
};

}  // namespace

BezierPath BezierPath::strokeOutline() const {
    const double w = lineWidth_ / 2;
    BezierPath result;
    result.setWindingRule(WindingRule::NonZero);
    if (!(w > 0) || !std::isfinite(w)) return result;
    const double tol = std::clamp(flatness_, 1e-3, std::max(1e-3, w));
    auto lines = dashed(pathdetail::polylinesOf(*this, tol), dash_, dashPhase_);
    PieceBuilder b(w, std::min(tol, w * 0.002));
    for (Polyline& pl : lines) {
        // Remove repeated points so every segment has a direction.
        std::vector<Point> pts;
        for (const Point& p : pl.points)
            if (pts.empty() || distance(pts.back(), p) > 1e-9) pts.push_back(p);
        if (pl.closed && pts.size() > 1 && distance(pts.front(), pts.back()) <= 1e-9) pts.pop_back();
        if (pts.size() == 1) {
            // A zero-length subpath shows only round or square caps.
            if (lineCap_ == LineCapStyle::Round) b.circle(pts[0]);
            else if (lineCap_ == LineCapStyle::Square) b.polygon({pts[0] + Point{-w, -w}, pts[0] + Point{w, -w},
                                                                 pts[0] + Point{w, w}, pts[0] + Point{-w, w}});
            continue;
        }
        if (pts.empty()) continue;
        const bool closed = pl.closed && pts.size() > 2;
        const std::size_t n = pts.size();
        const std::size_t segCount = closed ? n : n - 1;
        for (std::size_t i = 0; i < segCount; ++i) b.segment(pts[i], pts[(i + 1) % n]);
        for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
            const Point prev = pts[(i + n - 1) % n], v = pts[i], next = pts[(i + 1) % n];
            b.join(v, normalized(v - prev), normalized(next - v), lineJoin_, miterLimit_);
        }
        if (!closed) {
            b.cap(pts.front(), normalized(pts.front() - pts[1]), lineCap_);
            b.cap(pts.back(), normalized(pts.back() - pts[n - 2]), lineCap_);
        }
    }
    BezierPath pieces = b.path();
    pieces.setWindingRule(WindingRule::NonZero);
    result = pathdetail::unionOfPieces(pieces);
    // The merged outline must cover the same area as the pieces; where the
    // merge went wrong on degenerate geometry, the pieces themselves (filled
    // with the non-zero rule) are the outline.
    const double want = pathArea(pieces, tol), got = pathArea(result, tol);
    if (!(std::fabs(want - got) <= std::max(1e-9, want * 1e-3))) result = pieces;
    result.setWindingRule(WindingRule::NonZero);
    result.copyAttributesFrom(*this);
    result.setLineDash({}, 0);
    result.setWindingRule(WindingRule::NonZero);
    return result;
}

bool BezierPath::MiterCorner::isHitByPoint(Point p, double halfWidth, double padding) const {
    // The kite is convex, its corners in turn: within it, p is on the inner
    // side of every edge; beside it, within padding of the nearest edge.
    const Point k[4] = {corner, corner + toSide1 * halfWidth, corner + toTip * halfWidth, corner + toSide2 * halfWidth};
    const double turn = cross(k[1] - k[0], k[2] - k[1]) < 0 ? -1 : 1;
    bool inside = true;
    double nearest = INFINITY;
    for (int i = 0; i < 4; ++i) {
        const Point a = k[i], b = k[(i + 1) % 4], ab = b - a, ap = p - a;
        if (turn * cross(ab, ap) < 0) inside = false;
        const double len2 = ab.x * ab.x + ab.y * ab.y;
        const double t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0) : 0;
        nearest = std::fmin(nearest, distance(p, a + ab * t));
    }
    return inside || nearest <= padding;
}

std::optional<BezierPath::MiterCorner> BezierPath::miterJoin(Point corner, Point in, Point out, double miterLimit) {
    // The mitre's length over the width is 1 / sin(theta / 2), theta the
    // angle between the pieces: sin^2(theta / 2) = (1 + in.out) / 2.
    const double s2 = (1 + in.x * out.x + in.y * out.y) / 2;
    if (!(s2 > 0)) return std::nullopt;  // a reversal is bevelled
    const double ratio = 1 / std::sqrt(s2);
    // Straight on, or bevelled past the limit (slightly past still counts
    // as mitred: the rasterisers need not round alike).
    if (ratio < 1 + 1e-4 || ratio > miterLimit * (1 + 1e-6)) return std::nullopt;
    // The outer sides: those on the tip's side of each piece.
    const double side = cross(in, out) < 0 ? 1 : -1;
    return MiterCorner{corner, normalized(in - out) * ratio, leftNormal(in) * side, leftNormal(out) * side};
}

namespace {
// distance(a, b) <= 1e-9, asked without the square root where either
// coordinate alone is farther apart (hypot is at least either).
bool withinABillionth(Point a, Point b) {
    if (std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9) return false;
    return distance(a, b) <= 1e-9;
}
}  // namespace

std::vector<BezierPath::MiterCorner> BezierPath::miterCorners() const { return miterCorners(nullptr); }

std::vector<BezierPath::MiterCorner> BezierPath::miterCorners(const std::function<bool(Point)>& near) const {
    // Joins come only between elements: cairo turns the pieces of a flattened
    // curve round, so each element counts by its tangents at its ends.
    std::vector<MiterCorner> corners;
    if (lineJoin_ != LineJoinStyle::Miter) return corners;
    struct Piece {
        Point end, in, out;  // where it ends; its tangents at its start and end, not yet unit
    };
    std::vector<Piece> pieces;
    auto join = [&](Point v, Point d1, Point d2) {
        if (near && !near(v)) return;
        if (const std::optional<MiterCorner> c = miterJoin(v, normalized(d1), normalized(d2), miterLimit_))
            corners.push_back(*c);
    };
    auto flush = [&](bool closed) {
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) join(pieces[i].end, pieces[i].out, pieces[i + 1].in);
        if (closed && pieces.size() > 1) join(pieces.back().end, pieces.back().out, pieces.front().in);
        pieces.clear();
    };
    Point start{0, 0}, cur{0, 0};
    auto add = [&](const std::array<Point, 4>& p) {
        // Tangents from the first and last control points apart from the ends.
        Point a = p[0], b = p[3];
        for (int i = 1; i < 4 && withinABillionth(a, p[0]); ++i) a = p[i];
        for (int i = 2; i >= 0 && withinABillionth(b, p[3]); --i) b = p[i];
        if (withinABillionth(a, p[0])) return;  // a point
        pieces.push_back({p[3], a - p[0], p[3] - b});
    };
    for (const PathElement& e : elements_) {
        switch (e.type) {
            case PathElementType::MoveTo:
                flush(false);
                start = cur = e.points[0];
                break;
            case PathElementType::LineTo:
                add({cur, cur, e.points[0], e.points[0]});
                cur = e.points[0];
                break;
            case PathElementType::CurveTo:
                add({cur, e.points[0], e.points[1], e.points[2]});
                cur = e.points[2];
                break;
            case PathElementType::ClosePath:
                add({cur, cur, start, start});
                flush(true);
                cur = start;
                break;
        }
    }
    flush(false);
    return corners;
}

}  // namespace draw
