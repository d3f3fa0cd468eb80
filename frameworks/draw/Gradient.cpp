/*
 * Turns a list of colour stops into the colour at a location and into cairo gradient patterns. The
 * list constructor converts, clamps and sorts the stops, and the other ways of building a gradient
 * go through it, so lookups and patterns can rely on RGB colours in ascending order. The pattern
 * makers that take a rectangle first work out points or circles with the static geometry
 * functions, then hand them to the makers that take coordinates.
 */
#include "draw/Gradient.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace draw {

namespace {

// A colour with no RGB form becomes fully transparent.
Color plain(const Color& c) {
    if (auto rgb = c.usingRGB()) return *rgb;
    return Color::calibratedRGB(0, 0, 0, 0);
}

void addStops(cairo_pattern_t* pat, const std::vector<GradientStop>& stops) {
    if (stops.empty()) {
        cairo_pattern_add_color_stop_rgba(pat, 0, 0, 0, 0, 0);
        return;
    }
    for (const GradientStop& s : stops)
        cairo_pattern_add_color_stop_rgba(pat, s.location, s.color.red(), s.color.green(), s.color.blue(),
                                          s.color.alpha());
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
}

}  // namespace

Gradient::Gradient() : Gradient(Color::blackColor(), Color::whiteColor()) {}

Gradient::Gradient(const Color& start, const Color& end)
    : Gradient(std::vector<GradientStop>{{0, start}, {1, end}}) {}

Gradient::Gradient(std::vector<GradientStop> stops) : stops_(std::move(stops)) {
    for (GradientStop& s : stops_) {
        // NaN is handled first because clamp would pass it through, and a NaN key would break the
        // ordering the sort needs.
        s.location = std::isnan(s.location) ? 0 : std::clamp(s.location, 0.0, 1.0);
        s.color = plain(s.color);
    }
    // Stops at one location form a hard edge, and their order decides which colour lies on which
    // side.
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
}

Gradient Gradient::evenlySpaced(const std::vector<Color>& colors) {
    std::vector<GradientStop> stops;
    // Four colours land on 0, 1/3, 2/3 and 1; a single one goes to 0 instead of dividing by zero.
    for (std::size_t i = 0; i < colors.size(); ++i)
        stops.push_back({colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0, colors[i]});
    return Gradient(std::move(stops));
}

Color Gradient::interpolatedColorAtLocation(double location) const {
    if (stops_.empty()) return Color::calibratedRGB(0, 0, 0, 0);
    if (std::isnan(location) || location <= stops_.front().location) return stops_.front().color;
    if (location >= stops_.back().location) return stops_.back().color;
    for (std::size_t i = 0; i + 1 < stops_.size(); ++i) {
        const GradientStop &a = stops_[i], &b = stops_[i + 1];
        // The pair that ends at a shared location matches first: with stops at 0, 0.5, 0.5 and 1,
        // location 0.5 is fraction 1 of the first pair.
        if (location >= a.location && location <= b.location) {
            const double span = b.location - a.location;
            if (span <= 0) return b.color;
            return *a.color.blended((location - a.location) / span, b.color);
        }
    }
    return stops_.back().color;
}

std::pair<Point, Point> Gradient::linearEndpoints(const Rect& rr, double angleDegrees) {
    const Rect r = rr.standardized();
    const double a = degreesToRadians(angleDegrees);
    const Point dir{std::cos(a), std::sin(a)};
    // Half the rectangle's extent along the direction: 200 by 100 gives 100 at 0 degrees, 50 at 90
    // and about 106 at 45.
    const double half = r.width() / 2 * std::fabs(dir.x) + r.height() / 2 * std::fabs(dir.y);
    const Point c = r.center();
    return {c - dir * half, c + dir * half};
}

Gradient::RadialCircles Gradient::radialCircles(const Rect& rr, Point rel) {
    const Rect r = rr.standardized();
    const double rx = std::isnan(rel.x) ? 0 : std::clamp(rel.x, -1.0, 1.0);
    const double ry = std::isnan(rel.y) ? 0 : std::clamp(rel.y, -1.0, 1.0);
    const Point c = r.center();
    RadialCircles out;
    out.startCenter = {c.x + rx * r.width() / 2, c.y + ry * r.height() / 2};
    out.startRadius = 0;
    out.endCenter = c;
    // Half the diagonal, so a 60 by 80 rectangle gets radius 50.
    out.endRadius = std::hypot(r.width() / 2, r.height() / 2);
    return out;
}

cairo_pattern_t* Gradient::makeLinearPattern(Point start, Point end) const {
    cairo_pattern_t* pat = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pat, stops_);
    return pat;
}

cairo_pattern_t* Gradient::makeRadialPattern(Point c0, double r0, Point c1, double r1) const {
    cairo_pattern_t* pat = cairo_pattern_create_radial(c0.x, c0.y, std::max(0.0, r0), c1.x, c1.y, std::max(0.0, r1));
    addStops(pat, stops_);
    return pat;
}

cairo_pattern_t* Gradient::makeLinearPattern(const Rect& rect, double angleDegrees) const {
    const auto [s, e] = linearEndpoints(rect, angleDegrees);
    return makeLinearPattern(s, e);
}

cairo_pattern_t* Gradient::makeRadialPattern(const Rect& rect, Point relativeCenter) const {
    const RadialCircles c = radialCircles(rect, relativeCenter);
    return makeRadialPattern(c.startCenter, c.startRadius, c.endCenter, c.endRadius);
}

}  // namespace draw
