// Colour gradients: an ordered list of colour stops and the colour at any
// location between them, with the geometry of linear (by angle) and radial
// (by relative centre) fills of a rectangle, and cairo patterns for them.
#pragma once

#include <utility>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"

typedef struct _cairo_pattern cairo_pattern_t;

namespace draw {

struct GradientStop {
    double location = 0;  // 0..1
    Color color;
    bool operator==(const GradientStop&) const = default;
};

class Gradient {
public:
    // Black to white.
    Gradient();
    Gradient(const Color& start, const Color& end);
    // Stops are sorted by location (stable, so equal locations keep their
    // order) and locations clamped to 0..1. Pattern colours count as clear.
    // An empty list gives a clear gradient; one stop a solid colour.
    explicit Gradient(std::vector<GradientStop> stops);
    // Colours spread evenly from 0 to 1.
    static Gradient evenlySpaced(const std::vector<Color>& colors);

    const std::vector<GradientStop>& stops() const { return stops_; }
    std::size_t stopCount() const { return stops_.size(); }

    // The colour at a location, interpolated in calibrated RGB and alpha
    // between the neighbouring stops; the first stop's colour before it and
    // the last one's after it.
    Color interpolatedColorAtLocation(double location) const;

    // Start and end points of a linear fill of `rect` at `angleDegrees`
    // (0 runs left to right, 90 bottom to top in unflipped coordinates): the
    // line through the rectangle's centre along the angle, long enough that
    // locations 0 and 1 touch the rectangle's corners.
    static std::pair<Point, Point> linearEndpoints(const Rect& rect, double angleDegrees);

    struct RadialCircles {
        Point startCenter;
        double startRadius = 0;
        Point endCenter;
        double endRadius = 0;
    };
    // A radial fill of `rect`: location 0 is the point at relativeCenter
    // (fractions of half the width and height from the centre: (0, 0) is the
    // middle, (1, 1) the max corner; clamped to -1..1), and location 1 the
    // circle around the rectangle's centre through its corners.
    static RadialCircles radialCircles(const Rect& rect, Point relativeCenter);

    // New cairo patterns (the caller destroys them) with this gradient's
    // stops. Areas outside the gradient take the end colours.
    cairo_pattern_t* makeLinearPattern(Point start, Point end) const;
    cairo_pattern_t* makeRadialPattern(Point startCenter, double startRadius, Point endCenter,
                                       double endRadius) const;
    cairo_pattern_t* makeLinearPattern(const Rect& rect, double angleDegrees) const;
    cairo_pattern_t* makeRadialPattern(const Rect& rect, Point relativeCenter) const;

    bool operator==(const Gradient&) const = default;

private:
    std::vector<GradientStop> stops_;
};

}  // namespace draw
