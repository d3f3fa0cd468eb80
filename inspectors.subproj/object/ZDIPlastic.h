#pragma once
// ZDIPlastic: the base of the two panes whose style element can look
// plastic (the fill pane and the stroke pane). It owns the curve and
// highlight-angle controls, shows the first plastic element's values and
// writes curve and angle changes into the element its subclass names.
//
// Angles: the model keeps the highlight angle a in degrees; the controls
// show (450 - a) mod 360. The curve slider shows 1 - curve.

#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDColorStorage.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Responder.h"

class ZUIColorWellPopUpButton;
class ZDTextField;
namespace kit {
class Button;
class Slider;
}  // namespace kit

// The element names (FillElementName, StrokeElementName) are the model's.

class ZDIPlastic : public ZDDisclosableInspector, public kit::Responder {
public:
    explicit ZDIPlastic(const fnd::Value& dictionary);
    ~ZDIPlastic() override;

    // The element the plastic actions edit: StrokeElementName or FillElementName.
    virtual std::string primaryElementName() const = 0;
    // The colour pop-up that shows the highlight colour.
    virtual ZUIColorWellPopUpButton* highlightColorWell() const = 0;

    virtual void setPlasticHidden(bool hidden);
    void updatePlastic(const OwnedStyles<FillStyleElement>& fills);
    void updatePlastic(const OwnedStyles<StrokeStyleElement>& strokes);
    // The first plastic stroke of the graphics (groups: their members), read by key.
    void updateStrokePlastic(const std::vector<std::shared_ptr<Graphic>>& graphics);

    void plasticAngleAction(kit::Object* sender);
    void plasticCurveAction(kit::Object* sender);

    // The angle conventions.
    static double shownHighlightAngle(double storedDegrees);
    static double storedHighlightAngle(float shownDegrees);

    // ---- outlets (views of the pane's nib; non-owning)
    kit::Slider* plasticCurveSlider = nullptr;
    kit::Slider* plasticAngleSlider = nullptr;
    ZDTextField* plasticAngleTextField = nullptr;
    kit::Button* plasticCurveButton = nullptr;
    kit::Button* plasticMoreCurveButton = nullptr;

    const kit::ActionTable& actionTable() const override;

protected:
    // Shows the plastic values of the first plastic element (none: zeros).
    void showPlastic(int plasticCount, double curve, double angle, const std::optional<draw::Color>& color);
};
