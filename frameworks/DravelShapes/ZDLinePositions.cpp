/*
 * Converts a place on a path between two scales: share of the total length, and equal share per
 * segment. Both directions walk the same list of segment lengths, so they undo each other wherever
 * segments have length. A non-finite position counts as 0.5, and others are clamped to 0..1.
 */
#include "DravelShapes/ZDLinePositions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace linepositions {

namespace {

// The length of each segment, in element order.
std::vector<double> segmentLengths(const draw::BezierPath& path) {
    std::vector<double> out;
    const auto& elements = path.elements();
    draw::Point current{}, start{};
    bool first = true;
    for (const auto& e : elements) {
        draw::BezierPath piece;
        switch (e.type) {
        case draw::PathElementType::MoveTo:
            // The zero keeps a segment's index equal to its element's index minus one, so the
            // count agrees with segmentCount for a path that opens with a move.
            if (!first) out.push_back(0);  // a jump between subpaths has no length
            current = start = e.points[0];
            break;
        case draw::PathElementType::LineTo:
            out.push_back(std::hypot(e.points[0].x - current.x, e.points[0].y - current.y));
            current = e.points[0];
            break;
        case draw::PathElementType::CurveTo:
            piece.moveTo(current);
            piece.curveTo(e.points[2], e.points[0], e.points[1]);
            out.push_back(piece.length());
            current = e.points[2];
            break;
        case draw::PathElementType::ClosePath:
            out.push_back(std::hypot(start.x - current.x, start.y - current.y));
            current = start;
            break;
        }
        first = false;
    }
    return out;
}

double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5; }

}  // namespace

int segmentCount(const draw::BezierPath& path) {
    const int n = static_cast<int>(path.elements().size());
    return n > 1 ? n - 1 : 0;
}

// With segments of 30 and 10, position 0.5 is 20 along the path, two thirds into the first of two
// segments, so the answer is 2/3 * 1/2 = 0.333.
double segmentPositionForPosition(const draw::BezierPath& path, double position) {
    position = clamp01(position);
    const std::vector<double> lengths = segmentLengths(path);
    double total = 0;
    for (double l : lengths) total += l;
    if (lengths.empty() || !(total > 0)) return position;
    const double share = 1.0 / static_cast<double>(lengths.size());
    double at = position * total, walked = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // Segments without length are passed over, which avoids a division by zero. The last
        // segment takes whatever rounding left beyond the summed lengths.
        if (lengths[i] > 0 && (at <= walked + lengths[i] || i + 1 == lengths.size()))
            return std::min(1.0, (static_cast<double>(i) + std::clamp((at - walked) / lengths[i], 0.0, 1.0)) * share);
        walked += lengths[i];
    }
    return 1;
}

double positionForSegmentPosition(const draw::BezierPath& path, double segmentPosition) {
    segmentPosition = clamp01(segmentPosition);
    const std::vector<double> lengths = segmentLengths(path);
    double total = 0;
    for (double l : lengths) total += l;
    if (lengths.empty() || !(total > 0)) return segmentPosition;
    const double scaled = segmentPosition * static_cast<double>(lengths.size());
    // Position 1 scales to the segment count itself, one past the last index; the minimum makes it
    // the end of the last segment.
    const std::size_t i = std::min(static_cast<std::size_t>(std::floor(scaled)), lengths.size() - 1);
    double walked = 0;
    for (std::size_t j = 0; j < i; ++j) walked += lengths[j];
    return clamp01((walked + (scaled - static_cast<double>(i)) * lengths[i]) / total);
}

double middleOfSegmentAt(const draw::BezierPath& path, double position) {
    const int segments = segmentCount(path);
    if (segments <= 0) return 0.5;
    const double s = 1.0 / segments;
    // For segments of 30 and 10, position 0.9 gives p = 0.8 and k = 1; the middle, 0.75 in segment
    // terms, is (30 + 5) / 40 = 0.875.
    const double p = segmentPositionForPosition(path, position);
    // The very end belongs to the last segment.
    const int k = std::min(static_cast<int>(std::floor(p / s)), segments - 1);
    return positionForSegmentPosition(path, k * s + s / 2);
}

}  // namespace linepositions
