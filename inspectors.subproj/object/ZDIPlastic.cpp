/*
 * Drives the controls for the plastic look of a fill or stroke: highlight angle, curve and
 * highlight colour. On the way in, the updatePlastic overloads and updateStrokePlastic pick the
 * first plastic element and pass its values to showPlastic, which sets the controls. On the way
 * out, the two actions ask primaryElementName whether fills or strokes are meant and write the
 * matching property. Slider and angle values are converted both ways: the angle controls use a
 * turned and mirrored scale, and the curve slider runs opposite to the stored curve.
 */
#include "inspectors.subproj/object/ZDIPlastic.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "foundation/Log.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDStylePaneConstants.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Button.h"
#include "kit/Slider.h"

ZDIPlastic::ZDIPlastic(const fnd::Value& d) : ZDDisclosableInspector(d) {}
ZDIPlastic::~ZDIPlastic() = default;

const kit::ActionTable& ZDIPlastic::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDIPlastic>(
        kit::Responder::actionTable(), {{"plasticAngleAction:", &ZDIPlastic::plasticAngleAction},
                                        {"plasticCurveAction:", &ZDIPlastic::plasticCurveAction}});
    return table;
}

// Mirrors the angle and turns it by a quarter: a stored 0 shows as 90, and a stored 90 as 0.
// Stored angles up to 450 give a result from 0 to just under 360.
double ZDIPlastic::shownHighlightAngle(double stored) { return std::fmod(450.0 - stored, 360.0); }

double ZDIPlastic::storedHighlightAngle(float shown) {
    float a = std::fmod(450.0f - shown, 360.0f);
    return double(std::nearbyint(a));
}

void ZDIPlastic::setPlasticHidden(bool hidden) {
    for (kit::View* v : std::initializer_list<kit::View*>{plasticCurveSlider, plasticAngleSlider, plasticAngleTextField,
                                                          plasticCurveButton, plasticMoreCurveButton})
        if (v) v->setHidden(hidden);
}

// What matters about the count is whether it is above zero. With none the controls are disabled
// but still set: a curve of 0 puts the slider at 1, and an angle of 0 shows as 90.
void ZDIPlastic::showPlastic(int plasticCount, double curve, double angle, const std::optional<draw::Color>& color) {
    const bool on = plasticCount > 0;
    for (kit::Control* c : std::initializer_list<kit::Control*>{plasticCurveSlider, plasticAngleSlider,
                                                                plasticAngleTextField, plasticCurveButton,
                                                                plasticMoreCurveButton})
        if (c) c->setEnabled(on);
    if (plasticCurveSlider) plasticCurveSlider->setDoubleValue(1.0 - curve);
    const double shown = shownHighlightAngle(angle);
    if (plasticAngleSlider) plasticAngleSlider->setDoubleValue(shown);
    if (plasticAngleTextField) plasticAngleTextField->setDoubleValue(shown);
    ZDStylePanes::setColorForColorPopUp(color, highlightColorWell());
}

// Takes the values of the first plastic element in list order and goes on counting the others.
// Without one the outputs stay as the caller set them, so the callers start from zeros.
template <class Element>
static void firstPlastic(const OwnedStyles<Element>& list, int& count, double& curve, double& angle,
                         std::optional<draw::Color>& color) {
    for (const auto& [e, owner] : list) {
        if (!e->plastic()) continue;
        if (count++ == 0) {
            curve = e->plasticCurve();
            angle = e->plasticHighlightAngle();
            color = e->plasticHighlightColor();
        }
    }
}

void ZDIPlastic::updatePlastic(const OwnedStyles<FillStyleElement>& fills) {
    int count = 0;
    double curve = 0, angle = 0;
    std::optional<draw::Color> color;
    firstPlastic(fills, count, curve, angle, color);
    showPlastic(count, curve, angle, color);
}

void ZDIPlastic::updatePlastic(const OwnedStyles<StrokeStyleElement>& strokes) {
    int count = 0;
    double curve = 0, angle = 0;
    std::optional<draw::Color> color;
    firstPlastic(strokes, count, curve, angle, color);
    showPlastic(count, curve, angle, color);
}

void ZDIPlastic::updateStrokePlastic(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    namespace K = ZDPropertyKey;
    using namespace ZDStylePanes;
    for (const auto& g : leafGraphics(graphics)) {
        if (!firstBool(valueForKey(*g, K::StrokePlastic))) continue;
        showPlastic(1, firstReal(valueForKey(*g, K::StrokePlasticCurve)),
                    firstReal(valueForKey(*g, K::StrokePlasticHighlightAngle)),
                    firstColor(valueForKey(*g, K::StrokePlasticHighlightColor)));
        return;
    }
    showPlastic(0, 0, 0, std::nullopt);
}

void ZDIPlastic::plasticAngleAction(kit::Object* sender) {
    kit::Control* control = ZDStylePanes::asControl(sender);
    // The text of a mixed selection, or an empty one, is not an angle and must not be written.
    if (!control || ZDStylePanes::isMixedOrEmpty(control->stringValue())) return;
    const double a = storedHighlightAngle(float(control->doubleValue()));
    const std::string element = primaryElementName();
    if (element == StrokeElementName) {
        ZDStylePanes::write(*this, {{ZDPropertyKey::StrokePlasticHighlightAngle, fnd::Value(a)}},
                            undoString("Set Highlight Angle"), control);
        // After a slider move the pane is updated so that the angle field follows and shows the
        // rounded angle.
        if (dynamic_cast<kit::Slider*>(sender)) runUpdate();
        return;
    }
    if (element != FillElementName) {
        fnd::recordBacktrace("NOTREACHED");
        return;
    }
    // Graphics without a fill of their own are left alone.
    ZDStylePanes::writeEach(
        *this, ZDPropertyKey::FillPlasticHighlightAngle,
        [&](const Graphic& g, const ZDPropertyValue&) { return g.fillStyle() ? fnd::Value(a) : fnd::Value(); },
        undoString("Set Highlight Angle"), control);
    if (dynamic_cast<kit::Slider*>(sender)) runUpdate();
}

// The slider gives all plastic elements one curve, a position of 0.3 meaning 0.7, while the
// buttons step each element from its own. An empty value from the callbacks leaves a graphic
// unchanged.
void ZDIPlastic::plasticCurveAction(kit::Object* sender) {
    kit::Control* control = ZDStylePanes::asControl(sender);
    const std::string element = primaryElementName();
    auto curveFor = [&](double current) {
        // The null test keeps a missing sender from matching a button outlet that is not set.
        if (sender && sender == plasticCurveButton) return current + ZDStylePaneConstants::PlasticCurveStep;
        if (sender && sender == plasticMoreCurveButton) return current - ZDStylePaneConstants::PlasticCurveStep;
        return 1.0 - (control ? control->doubleValue() : 0.0);
    };
    if (element == StrokeElementName) {
        // Each plastic stroke steps from its own curve.
        ZDStylePanes::writeEach(
            *this, ZDPropertyKey::StrokePlasticCurve,
            [&](const Graphic& g, const ZDPropertyValue& current) {
                if (!ZDStylePanes::firstBool(valueForKey(g, ZDPropertyKey::StrokePlastic))) return fnd::Value();
                return fnd::Value(curveFor(ZDStylePanes::firstReal(current)));
            },
            undoString("Set Curve"), control);
        return;
    }
    if (element != FillElementName) {
        fnd::recordBacktrace("NOTREACHED");
        return;
    }
    // Each plastic fill steps from its own curve.
    ZDStylePanes::writeEach(
        *this, ZDPropertyKey::FillPlasticCurve,
        [&](const Graphic& g, const ZDPropertyValue& current) {
            if (!g.fillStyle() || !g.fillStyle()->plastic()) return fnd::Value();
            return fnd::Value(curveFor(ZDStylePanes::firstReal(current)));
        },
        undoString("Set Curve"), control);
}
