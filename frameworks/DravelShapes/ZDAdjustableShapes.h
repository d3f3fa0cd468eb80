#pragma once
// Parametric shapes with adjust handles: the star (number of points, inner
// radius), the wedge (start and end angle) and the arrow (width of the
// head, height of the shaft relative to the head). Like every shape they
// are immutable values: moving a handle makes a new shape, which the
// graphic adopts (ShapedGraphic::moveAdjustableKnob).
//
// Handles are knobs from number 11 (type 4), placed in the unit square:
//   star  11 the tip after the top one (its angle sets the number of
//            points), 12 the first inner corner (its distance from the
//            centre sets the inner radius, 1 being the outer radius);
//   wedge 11 the start edge on the rim, 12 the end edge on the rim
//            (degrees clockwise on the screen from the +x axis);
//   arrow 11 the corner of shaft and head (its x sets the head's width as a
//            fraction of the shape's, its y the shaft's height ratio).

#include <memory>
#include <vector>

#include "DravelShapes/Shape.h"

class ZDAdjustableShape : public Shape {
public:
    const std::string& shapeName() const override { return name_; }
    double inspectorPosition() const override { return position_; }
    // The handles' positions in the unit square, knob 11 first.
    virtual std::vector<draw::Point> unitKnobPoints() const = 0;
    // The shape with the handle moved to a point of the unit square (itself
    // when the value does not change).
    virtual std::shared_ptr<const ZDAdjustableShape> shapeByMovingAdjustableKnob(int knob, draw::Point unitPoint) const = 0;
    fnd::Value propertyListRepresentation() const override;
    bool isEqualToShape(const Shape& other) const override;

protected:
    ZDAdjustableShape(std::string name, double position) : name_(std::move(name)), position_(position) {}
    std::string name_;
    double position_;
};

class ZDAdjustableStarShape final : public ZDAdjustableShape {
public:
    ZDAdjustableStarShape(int starPoints = 5, double innerRadius = 0.45);
    int starPoints() const { return points_; }
    double innerRadius() const { return inner_; }
    std::shared_ptr<const ZDAdjustableStarShape> shapeWithStarPoints(int points) const;
    std::shared_ptr<const ZDAdjustableStarShape> shapeWithInnerRadius(double radius) const;

    draw::BezierPath unitPath() const override;
    draw::Rect unitTextRect() const override { return {0.3, 0.35, 0.4, 0.4}; }
    fnd::Value shapeData() const override;
    std::shared_ptr<const Shape> shapeWithShapeData(const fnd::Value& data) const override;
    std::vector<draw::Point> unitKnobPoints() const override;
    std::shared_ptr<const ZDAdjustableShape> shapeByMovingAdjustableKnob(int knob, draw::Point unitPoint) const override;

private:
    int points_;
    double inner_;
};

class ZDAdjustableWedgeShape final : public ZDAdjustableShape {
public:
    ZDAdjustableWedgeShape(double startAngle = 0, double endAngle = 270);
    double startAngle() const { return start_; }
    double endAngle() const { return end_; }
    // Negative angles are raised by whole turns until they are not negative.
    std::shared_ptr<const ZDAdjustableWedgeShape> shapeWithStartAngle(double start, double end) const;

    draw::BezierPath unitPath() const override;
    fnd::Value shapeData() const override;
    std::shared_ptr<const Shape> shapeWithShapeData(const fnd::Value& data) const override;
    std::vector<draw::Point> unitKnobPoints() const override;
    std::shared_ptr<const ZDAdjustableShape> shapeByMovingAdjustableKnob(int knob, draw::Point unitPoint) const override;

private:
    double start_;
    double end_;
};

class ZDAdjustableArrowShape final : public ZDAdjustableShape {
public:
    ZDAdjustableArrowShape(double arrowWidth = 0.35, double shaftHeightRatio = 0.5);
    double arrowWidth() const { return width_; }
    double shaftHeightRatio() const { return ratio_; }
    std::shared_ptr<const ZDAdjustableArrowShape> shapeWithArrowWidth(double width, double shaftHeightRatio) const;

    draw::BezierPath unitPath() const override;
    draw::Rect unitTextRect() const override;
    fnd::Value shapeData() const override;
    std::shared_ptr<const Shape> shapeWithShapeData(const fnd::Value& data) const override;
    std::vector<draw::Point> unitKnobPoints() const override;
    std::shared_ptr<const ZDAdjustableShape> shapeByMovingAdjustableKnob(int knob, draw::Point unitPoint) const override;

private:
    double width_;
    double ratio_;
};
