/*
 * Builds stars, wedges and arrows from a few numbers, inside a unit square centred on (0.5, 0.5).
 * The constructors bring the numbers into range, and paths, knob positions and stored data are all
 * derived from them. Shapes aren't altered in place: moving a knob or reading stored data makes a
 * new shape through the same constructors. Knob 11 is the first point of unitKnobPoints and knob
 * 12 the second, so the order of those lists must match the cases in shapeByMovingAdjustableKnob.
 */
#include "DravelShapes/ZDAdjustableShapes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr draw::Point kCenter{0.5, 0.5};
// Needed before std::clamp, which would pass NaN through because its comparisons all fail.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
// Raises negative angles only: -90 becomes 270, but 450 stays 450, and the wedge's path reduces
// the difference later.
double normalizedAngle(double a) {
    if (!std::isfinite(a)) return 0;
    while (a < 0) a += 360;
    return a;
}
// Gives 0 up to 360, growing towards larger y. The point (0.5, 0) has atan2 angle -90 and so gives
// 270.
double angleOf(draw::Point u) {
    double a = draw::radiansToDegrees(std::atan2(u.y - kCenter.y, u.x - kCenter.x));
    return a < 0 ? a + 360 : a;
}
draw::Point onCircle(double degrees, double radius) {
    double r = draw::degreesToRadians(degrees);
    return {kCenter.x + radius * std::cos(r), kCenter.y + radius * std::sin(r)};
}
}  // namespace

fnd::Value ZDAdjustableShape::propertyListRepresentation() const {
    return fnd::dict({{"Name", shapeName()}, {"Data", shapeData()}});
}

// The name is compared as well as the data, so shapes of different kinds don't match on data
// alone.
bool ZDAdjustableShape::isEqualToShape(const Shape& other) const {
    return shapeName() == other.shapeName() && shapeData() == other.shapeData();
}

// ---- star ------------------------------------------------------------------------------------

ZDAdjustableStarShape::ZDAdjustableStarShape(int starPoints, double innerRadius)
    : ZDAdjustableShape("AdjustableStar", 90), points_(std::clamp(starPoints, 3, 100)),
      inner_(std::clamp(finiteOr(innerRadius, 0.45), 0.01, 1.0)) {}

std::shared_ptr<const ZDAdjustableStarShape> ZDAdjustableStarShape::shapeWithStarPoints(int points) const {
    return std::make_shared<ZDAdjustableStarShape>(points, inner_);
}

std::shared_ptr<const ZDAdjustableStarShape> ZDAdjustableStarShape::shapeWithInnerRadius(double radius) const {
    return std::make_shared<ZDAdjustableStarShape>(points_, radius);
}

draw::BezierPath ZDAdjustableStarShape::unitPath() const {
    draw::BezierPath p;
    // Five points give a step of 72: tips at -90, -18 and so on, with inner corners halfway
    // between, the first at -54. Starting at -90 puts the first tip at y = 0.
    double step = 360.0 / points_;
    for (int i = 0; i < points_; ++i) {
        draw::Point tip = onCircle(-90 + i * step, 0.5);
        if (i == 0) p.moveTo(tip);
        else p.lineTo(tip);
        p.lineTo(onCircle(-90 + (i + 0.5) * step, 0.5 * inner_));
    }
    p.closePath();
    return p;
}

fnd::Value ZDAdjustableStarShape::shapeData() const {
    return fnd::dict({{"StarPoints", points_}, {"InnerRadius", inner_}});
}

std::shared_ptr<const Shape> ZDAdjustableStarShape::shapeWithShapeData(const fnd::Value& d) const {
    // The present values are passed as defaults, and the constructor clamps whatever is read.
    return std::make_shared<ZDAdjustableStarShape>(static_cast<int>(d["StarPoints"].integerValue(points_)),
                                                   d["InnerRadius"].realValue(inner_));
}

std::vector<draw::Point> ZDAdjustableStarShape::unitKnobPoints() const {
    double step = 360.0 / points_;
    // The first tip after the top one sets the number of points; the inner corner before it sets
    // the inner radius.
    return {onCircle(-90 + step, 0.5), onCircle(-90 + 0.5 * step, 0.5 * inner_)};
}

std::shared_ptr<const ZDAdjustableShape> ZDAdjustableStarShape::shapeByMovingAdjustableKnob(int knob, draw::Point u) const {
    // An equal copy, returned when the drag changes nothing or the knob is unknown.
    std::shared_ptr<const ZDAdjustableShape> self = std::static_pointer_cast<const ZDAdjustableShape>(shapeWithStarPoints(points_));
    if (knob == 12) {
        // Turns the distance into a fraction of the outer radius: a pointer 0.1 from the centre
        // gives 0.2.
        double r = draw::distance(u, kCenter) / 0.5;
        double nr = std::clamp(finiteOr(r, inner_), 0.01, 1.0);
        return nr == inner_ ? self : shapeWithInnerRadius(nr);
    }
    if (knob == 11) {
        // The angle from the top tip to the pointer is the angle between tips.
        double a = angleOf(u) + 90;
        // A pointer at 342 degrees gives 432, then 72, and 360 / 72 makes 5 points.
        if (a >= 360) a -= 360;
        // Close to the top tip the angle nears 0; stopping here avoids dividing by it.
        if (a < 1) return self;
        int n = std::clamp(static_cast<int>(std::lround(360.0 / a)), 3, 100);
        return n == points_ ? self : shapeWithStarPoints(n);
    }
    return self;
}

// ---- wedge -----------------------------------------------------------------------------------

ZDAdjustableWedgeShape::ZDAdjustableWedgeShape(double startAngle, double endAngle)
    : ZDAdjustableShape("AdjustableWedge", 91), start_(normalizedAngle(startAngle)), end_(normalizedAngle(endAngle)) {}

std::shared_ptr<const ZDAdjustableWedgeShape> ZDAdjustableWedgeShape::shapeWithStartAngle(double start, double end) const {
    return std::make_shared<ZDAdjustableWedgeShape>(start, end);
}

draw::BezierPath ZDAdjustableWedgeShape::unitPath() const {
    draw::BezierPath p;
    // From 300 to 60 the difference is -240, which becomes a sweep of 120 across zero. Equal
    // angles give 0 and so a full turn of 360, not an empty wedge.
    double sweep = std::fmod(end_ - start_, 360.0);
    if (sweep <= 0) sweep += 360;
    p.moveTo(kCenter);
    p.appendArc(kCenter, 0.5, start_, start_ + sweep, false);
    p.closePath();
    return p;
}

fnd::Value ZDAdjustableWedgeShape::shapeData() const { return fnd::dict({{"StartAngle", start_}, {"EndAngle", end_}}); }

std::shared_ptr<const Shape> ZDAdjustableWedgeShape::shapeWithShapeData(const fnd::Value& d) const {
    return std::make_shared<ZDAdjustableWedgeShape>(d["StartAngle"].realValue(start_), d["EndAngle"].realValue(end_));
}

std::vector<draw::Point> ZDAdjustableWedgeShape::unitKnobPoints() const {
    return {onCircle(start_, 0.5), onCircle(end_, 0.5)};
}

std::shared_ptr<const ZDAdjustableShape> ZDAdjustableWedgeShape::shapeByMovingAdjustableKnob(int knob, draw::Point u) const {
    // At the centre the pointer has no direction to take an angle from, so the wedge keeps its
    // angles.
    if (draw::distance(u, kCenter) < 1e-9 || (knob != 11 && knob != 12))
        return std::make_shared<ZDAdjustableWedgeShape>(start_, end_);
    double a = angleOf(u);
    return knob == 11 ? shapeWithStartAngle(a, end_) : shapeWithStartAngle(start_, a);
}

// ---- arrow ----------------------------------------------------------------------------------

ZDAdjustableArrowShape::ZDAdjustableArrowShape(double arrowWidth, double shaftHeightRatio)
    : ZDAdjustableShape("AdjustableArrow", 92), width_(std::clamp(finiteOr(arrowWidth, 0.35), 0.0, 1.0)),
      ratio_(std::clamp(finiteOr(shaftHeightRatio, 0.5), 0.0, 1.0)) {}

std::shared_ptr<const ZDAdjustableArrowShape> ZDAdjustableArrowShape::shapeWithArrowWidth(double width, double ratio) const {
    return std::make_shared<ZDAdjustableArrowShape>(width, ratio);
}

draw::BezierPath ZDAdjustableArrowShape::unitPath() const {
    // Width 0.35 starts the head at x = 0.65; ratio 0.5 puts the shaft between y = 0.25 and 0.75.
    double hx = 1 - width_, y0 = 0.5 - ratio_ / 2, y1 = 0.5 + ratio_ / 2;
    return draw::BezierPath::polygon({{0, y0}, {hx, y0}, {hx, 0}, {1, 0.5}, {hx, 1}, {hx, y1}, {0, y1}}, true);
}

// As high as the shaft, and reaching 70% of the way into the head: to x = 0.895 for a width of
// 0.35.
draw::Rect ZDAdjustableArrowShape::unitTextRect() const { return {0, 0.5 - ratio_ / 2, 1 - width_ * 0.3, ratio_}; }

fnd::Value ZDAdjustableArrowShape::shapeData() const {
    return fnd::dict({{"ArrowWidth", width_}, {"ShaftHeightRatio", ratio_}});
}

std::shared_ptr<const Shape> ZDAdjustableArrowShape::shapeWithShapeData(const fnd::Value& d) const {
    return std::make_shared<ZDAdjustableArrowShape>(d["ArrowWidth"].realValue(width_), d["ShaftHeightRatio"].realValue(ratio_));
}

// The corner where the shaft's upper edge meets the head, so one knob carries both numbers.
std::vector<draw::Point> ZDAdjustableArrowShape::unitKnobPoints() const { return {{1 - width_, 0.5 - ratio_ / 2}}; }

std::shared_ptr<const ZDAdjustableShape> ZDAdjustableArrowShape::shapeByMovingAdjustableKnob(int knob, draw::Point u) const {
    if (knob != 11) return shapeWithArrowWidth(width_, ratio_);
    // The inverse of unitKnobPoints: (0.65, 0.25) gives back width 0.35 and ratio 0.5. A pointer
    // below the middle makes the ratio negative, which the constructor clamps to 0.
    return shapeWithArrowWidth(1 - u.x, 1 - 2 * u.y);
}
