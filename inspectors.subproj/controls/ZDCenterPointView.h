#pragma once
// ZDCenterPointView: the fill pane's square on which the centre of a blend is
// dragged. It shows a sample filled with the blend, a fixed cross at its
// centre and a black cross at the chosen centre, and tells its target each
// new position. The point is the offset from the centre as a fraction of the
// tracking area, in [-0.5, 0.5]; with the sample rectangle drawn the model's
// value is the shown one times 4/3.

#include <memory>

#include "draw/Color.h"
#include "kit/View.h"

class ShapedGraphic;

class ZDCenterPointViewTarget {
public:
    virtual ~ZDCenterPointViewTarget() = default;
    virtual void setCenterPoint(draw::Point modelValue) = 0;
};

class ZDCenterPointView : public kit::View {
public:
    explicit ZDCenterPointView(const draw::Rect& frame);
    ~ZDCenterPointView() override;

    // 4/3 as single precision, as the model's values have it.
    static constexpr double ShapeRectFactor = 1.3333333730697632;

    void setCenterPoint(draw::Point modelValue);
    draw::Point centerPoint() const;
    draw::Point shownPoint() const { return point_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool hasShapeRect() const { return hasShapeRect_; }
    void setHasShapeRect(bool on) { hasShapeRect_ = on; }
    ZDCenterPointViewTarget* target() const { return target_; }
    void setTarget(ZDCenterPointViewTarget* t) { target_ = t; }  // non-owning
    ShapedGraphic& protoShape();
    void setColor(const draw::Color& c);
    void setGradientColor(const draw::Color& c);
    void setMiddleColor(const draw::Color& c);
    void setMiddleFraction(double f);
    void setTrippleBlend(bool on);

    draw::Rect trackingArea() const;
    draw::Rect shapeRect() const;

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void mouseDown(const kit::Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Screen readers see the square as a picture (the fields beside it edit the point).
    kit::AccessibilityRole accessibilityRole() const override;
    void accessibilityState(kit::AccessibilityState& state) const override;

private:
    draw::Point point_{0, 0};
    bool enabled_ = true, hasShapeRect_ = false;
    ZDCenterPointViewTarget* target_ = nullptr;
    std::shared_ptr<ShapedGraphic> sample_;
};
