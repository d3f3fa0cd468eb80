#pragma once
// RotationView: the fill pane's round angle dial. It draws a sample disc
// filled with a gradient at the angle, with dimples on a ring, and turns
// drags into absolute rotations (one graphic) or relative ones (graphics of
// different angles). A drag that starts on the ring jumps to the pointer's
// angle; one that starts inside turns by the pointer's change of angle.
// Shift snaps to 15 degrees, also when pressed or released without moving.

#include <memory>

#include "draw/Color.h"
#include "kit/View.h"

class ShapedGraphic;

class RotationViewTarget {
public:
    virtual ~RotationViewTarget() = default;
    virtual void rotateToDegrees(double degrees) = 0;
    virtual void rotateByDegrees(double degrees) = 0;
};

class RotationView : public kit::View {
public:
    explicit RotationView(const draw::Rect& frame);
    ~RotationView() override;

    double floatValue() const { return angle_; }
    void setFloatValue(double degrees);
    unsigned blipCount() const { return blips_; }
    void setBlipCount(unsigned n);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isMultiple() const { return multiple_; }
    void setIsMultiple(bool on) { multiple_ = on; }
    void setIsFlippedAndRotated(bool on) { flippedAndRotated_ = on; }
    RotationViewTarget* target() const { return target_; }
    void setTarget(RotationViewTarget* t) { target_ = t; }  // non-owning
    ShapedGraphic& protoShape();
    void setColor(const draw::Color& c);
    void setGradientColor(const draw::Color& c);

    // The whole-degree angle of a point (0 right, clockwise on screen),
    // shifted by 90 and brought below 360 when flipped and rotated.
    double angleAtPoint(draw::Point p) const;
    static double snapped(double degrees);
    // Where the dimples go (their centres).
    std::vector<draw::Point> dimpleCentres() const;

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void mouseDown(const kit::Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Screen readers see a dial of the angle in degrees; increasing or
    // decreasing turns it by 15 degrees, as Shift snaps a drag.
    kit::AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    bool accessibilityNumber(kit::AccessibilityNumber& number) const override;
    void accessibilityState(kit::AccessibilityState& state) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

private:
    draw::Point centre() const;
    double angle_ = 0;
    unsigned blips_ = 1;
    bool enabled_ = true, multiple_ = false, flippedAndRotated_ = false;
    RotationViewTarget* target_ = nullptr;
    std::shared_ptr<ShapedGraphic> sample_;
};
