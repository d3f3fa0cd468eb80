#pragma once
// ZDShadowVectorView: the shadow pane's square on which the shadow's offset
// is dragged. The centre is the graphic; a thick cross shows where the
// shadow falls. One control point stands for the smallest interesting
// distance of the canvas's scale (a point without one). Straight down and
// the diagonal down-right snap.

#include <memory>

#include "DravelScale/ZDScale.h"
#include "kit/View.h"

class ZDShadowVectorViewTarget {
public:
    virtual ~ZDShadowVectorViewTarget() = default;
    virtual void setShadowVector(draw::Point offset) = 0;
};

class ZDShadowVectorView : public kit::View {
public:
    explicit ZDShadowVectorView(const draw::Rect& frame);

    draw::Point shadowVector() const { return vector_; }
    void setShadowVector(draw::Point offset);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isMultiple() const { return multiple_; }
    void setIsMultiple(bool on);
    void setScale(std::shared_ptr<const ZDScale> scale) { scale_ = std::move(scale); }
    double smallestInterestingDistance() const;
    ZDShadowVectorViewTarget* target() const { return target_; }
    void setTarget(ZDShadowVectorViewTarget* t) { target_ = t; }  // non-owning

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void mouseDown(const kit::Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Screen readers see the square as a picture (the fields beside it edit the point).
    kit::AccessibilityRole accessibilityRole() const override;
    void accessibilityState(kit::AccessibilityState& state) const override;

private:
    draw::Point centre() const;
    std::shared_ptr<const ZDScale> scale_;
    draw::Point vector_{0, 0};
    bool enabled_ = true, multiple_ = false;
    ZDShadowVectorViewTarget* target_ = nullptr;
};
