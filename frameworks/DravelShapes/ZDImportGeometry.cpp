/*
 * Compares outlines and does small constructions on points and path elements, in free functions
 * that keep no state between calls. One comparison turns the drawn segments into text keys and
 * counts them, so that order and direction drop out; the other walks two paths side by side and
 * needs the same elements in the same order. The remaining functions find a circle's centre and a
 * point along one path element.
 */
#include "DravelShapes/ZDImportGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Four decimals are kept: 1.23456 becomes 12346.
long long quantize(double v) { return std::llround(v * 10000.0); }

// The line from (1, 0) to (0, 0) gives the keys 10000 0 0 0 and, reversed, 0 0 10000 0; the second
// is smaller, so both directions encode as "L 0 0 10000 0". Reversing a curve's four points
// likewise describes the same curve run backwards.
std::string encodePoints(std::vector<draw::Point> points, char kind) {
    // Direction-independent: the lexicographically smaller of the two orders.
    std::vector<draw::Point> reversed(points.rbegin(), points.rend());
    auto key = [](const std::vector<draw::Point>& pts) {
        std::vector<long long> k;
        for (const auto& p : pts) {
            k.push_back(quantize(p.x));
            k.push_back(quantize(p.y));
        }
        return k;
    };
    auto a = key(points), b = key(reversed);
    const auto& chosen = std::min(a, b);
    std::string out(1, kind);
    for (long long v : chosen) {
        out += ' ';
        out += std::to_string(v == 0 ? 0 : v);  // no "-0"
    }
    return out;
}

}  // namespace

ZDEncodedSegmentSet countedSetOfEncodedStrokeSegments(const draw::BezierPath& path) {
    ZDEncodedSegmentSet set;
    draw::Point current, subpathStart;
    bool haveCurrent = false;
    for (const draw::PathElement& e : path.elements()) {
        switch (e.type) {
            case draw::PathElementType::MoveTo:
                current = subpathStart = e.points[0];
                haveCurrent = true;
                break;
            case draw::PathElementType::LineTo:
                // A line of no length draws nothing, and counting it would make equal outlines
                // differ.
                if (haveCurrent && !(current == e.points[0])) ++set[encodePoints({current, e.points[0]}, 'L')];
                current = e.points[0];
                haveCurrent = true;
                break;
            case draw::PathElementType::CurveTo:
                // Counted even when it ends where it began, since a curve can loop back to its
                // start.
                if (haveCurrent) ++set[encodePoints({current, e.points[0], e.points[1], e.points[2]}, 'C')];
                current = e.points[2];
                haveCurrent = true;
                break;
            case draw::PathElementType::ClosePath:
                // The closing line counts only if the path is not back at its start, so a square
                // with its fourth side drawn and one that leaves that side to ClosePath both give
                // four segments.
                if (haveCurrent && !(current == subpathStart)) ++set[encodePoints({current, subpathStart}, 'L')];
                current = subpathStart;
                break;
        }
    }
    return set;
}

bool pathsAreEqualWithinTolerance(const draw::BezierPath& a, const draw::BezierPath& b, double tolerance) {
    if (a.elementCount() != b.elementCount()) return false;
    for (std::size_t i = 0; i < a.elementCount(); ++i) {
        const draw::PathElement& x = a.elementAt(i);
        const draw::PathElement& y = b.elementAt(i);
        if (x.type != y.type) return false;
        const int n = x.type == draw::PathElementType::CurveTo ? 3 : 1;
        // A difference of exactly the tolerance still passes.
        for (int k = 0; k < n; ++k)
            if (std::fabs(x.points[k].x - y.points[k].x) > tolerance ||
                std::fabs(x.points[k].y - y.points[k].y) > tolerance)
                return false;
    }
    return true;
}

draw::Point ZDCenterOfCircleFromThreePoints(draw::Point a, draw::Point b, draw::Point c) {
    // Four times the signed area of the triangle, hence zero for points on one line. For (0, 0),
    // (2, 0) and (0, 2) it is 8, and the centre comes out as (1, 1).
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (d == 0 || !std::isfinite(d)) return {nan, nan};
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    return {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
            (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

draw::Point pointOfPathElementAtParameter(const draw::BezierPath& path, std::size_t index, double t) {
    if (index >= path.elementCount()) return {};
    const draw::PathElement& e = path.elementAt(index);
    // Element 0 has no predecessor to start from, so it is answered here before index - 1 is used.
    if (index == 0 || e.type == draw::PathElementType::MoveTo || e.type == draw::PathElementType::ClosePath)
        return e.endPoint();
    const draw::Point p0 = path.elementAt(index - 1).endPoint();
    if (e.type == draw::PathElementType::LineTo)
        return {p0.x + (e.points[0].x - p0.x) * t, p0.y + (e.points[0].y - p0.y) * t};
    // Cubic Bernstein weights, which add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * p0.x + w1 * e.points[0].x + w2 * e.points[1].x + w3 * e.points[2].x,
            w0 * p0.y + w1 * e.points[0].y + w2 * e.points[1].y + w3 * e.points[2].y};
}
