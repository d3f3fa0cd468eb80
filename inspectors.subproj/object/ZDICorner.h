#pragma once
// ZDICorner: the corner radius controls the shape and line panes share: a
// field (points), a stepper and a picture. The radius belongs to each
// graphic's stroke; a change replaces the stroke with a copy of another
// radius (lines rebuild their path to round their bends).

#include <string>

#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Responder.h"

class UnitTextField;
namespace kit {
class ImageView;
class Stepper;
}  // namespace kit

class ZDICorner : public ZDDisclosableInspector, public kit::Responder {
public:
    using ZDDisclosableInspector::ZDDisclosableInspector;
    ~ZDICorner() override;

    // Subclasses call these from their own.
    void update() override;
    virtual void awakeFromNib();
    const kit::ActionTable& actionTable() const override;

    void cornerRadiusAction(kit::Object* sender);
    // Adds the three radius controls to a pane body at y.
    void addCornerControls(kit::View& body, double y);

    UnitTextField* cornerRadiusTextField = nullptr;
    kit::Stepper* cornerRadiusStepper = nullptr;
    kit::ImageView* cornerRadiusImage = nullptr;
};
