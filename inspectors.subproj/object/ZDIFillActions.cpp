// The fill pane's actions that change one property of the fills at a time:
// gradient fraction, centre and angle; stipple, squiggle and marker
// parameters; blend mode and filter.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/PropertyList.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDStylePaneConstants.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

using namespace ZDStylePanes;
namespace C = ZDStylePaneConstants;
namespace K = ZDPropertyKey;

namespace {
// Without a slider the span counts as 1.0, so a step worked out as a fraction of the range keeps a
// usable size.
double rangeOf(const kit::Slider* s) { return s ? s->maxValue() - s->minValue() : 1.0; }

// A fill parameter worked out from each fill's own value, turning the fill on;
// a graphic without a fill of its own is left alone.
using RealChange = std::function<std::optional<double>(double current)>;
// The callback given to writeEach hands back an empty value for a graphic with no fill style, and
// also when change returns nullopt, so a rule can decline to alter one fill while still altering
// the others. The change rule runs once per graphic with that graphic's current number, which lets
// a mixed selection keep its differences.
void setFillParameter(ZDIFill& pane, std::string_view key, const RealChange& change, bool turnOn, const std::string& undoName,
                      kit::Control* control) {
    KeyValues alongside;
    // DrawsFill goes into the same write as the parameter, so turning the fill on and changing the
    // parameter share one undo name and are undone together.
    if (turnOn) alongside.emplace_back(K::DrawsFill, fnd::Value(true));
    writeEach(
        pane, key,
        [&](const Graphic& g, const ZDPropertyValue& current) {
            if (!g.fillStyle()) return fnd::Value();
            const std::optional<double> v = change(firstReal(current));
            return v ? fnd::Value(*v) : fnd::Value();
        },
        alongside, undoName, control);
}
// The fixed-value form ignores the current number, so fills that differed end up equal, and it
// turns the fill on.
void setFillParameter(ZDIFill& pane, std::string_view key, double value, const std::string& undoName, kit::Control* control) {
    setFillParameter(pane, key, [value](double) { return std::optional<double>(value); }, true, undoName, control);
}
}  // namespace

// ---- step rules

double ZDIFill::widthStep(double w, bool up) {
    // Going up, the stops are 0.25, 0.5 and 1, then whole numbers. The tests are strict, so a
    // width already on a stop moves to the next: 0.3 gives 0.5, 0.5 gives 1, 1 gives 2 and 2.5
    // gives 3.
    if (up) {
        if (w < 0.25) return 0.25;
        if (w < 0.5) return 0.5;
        if (w < 1.0) return 1.0;
        return std::floor(w) + 1;
    }
    // Going down, ceil(w - 1) lands on the next lower whole number even from a fraction: 3 gives
    // 2, 2.5 gives 2 and 1.5 gives 1. From 1 the width drops to 0.5, and from 0.5 or less it
    // becomes 0.25, so a step cannot reach zero.
    if (w > 1.0) return std::ceil(w - 1);
    if (w > 0.5) return 0.5;
    return 0.25;
}

double ZDIFill::rangeStep(double v, double range, bool up) {
    // The range scales the size of the step, while the result is held to 0..1 whatever the range
    // is. With a step of 0.05, 0.98 goes up to 1 and 0.02 goes down to 0.
    const double step = C::SliderRangeStepFraction * range;
    return up ? std::min(v + step, 1.0) : std::max(v - step, 0.0);
}

double ZDIFill::markerOverlapStep(double v, bool up) {
    // A step is checked against the bound it moves toward, so a last step that would overshoot
    // lands exactly on the limit.
    return up ? std::min(v + C::MarkerOverlapStep, C::MarkerOverlapMaximum)
              : std::max(v - C::MarkerOverlapStep, C::MarkerOverlapMinimum);
}

double ZDIFill::crosshatchStep(double v, bool up) {
    // The lower bound is a constant of its own rather than 0, so stepping down stops at that
    // minimum size.
    return up ? std::min(v + C::CrosshatchStep, 1.0) : std::max(v - C::CrosshatchStep, C::CrosshatchMinimum);
}

bool ZDIFill::stepsUp(kit::Object* sender) const {
    // The direction comes from the sender's tag: 1 or more is up. A tag of 0 or less, or a sender
    // that is not a control, counts as down.
    auto* c = asControl(sender);
    return c && c->tag() >= 1;
}

// ---- gradient

void ZDIFill::fractionSliderAction(kit::Object* sender) {
    auto* c = asControl(sender);
    if (!c || isMixedOrEmpty(c->stringValue())) return;
    // The limits are tested just for a typed value, since a slider does not cast to ZDTextField. A
    // number outside them beeps and leaves before the write.
    if (auto* field = dynamic_cast<ZDTextField*>(sender);
        field && (field->doubleValue() < field->minimumValue() || field->doubleValue() > field->maximumValue())) {
        kit::Application::shared().beep();
        runUpdate();
        return;
    }
    // The control shows a percentage that runs opposite to the stored fraction: 30 is stored as
    // 0.7. The field below is set back through the inverse, 100 - 70 = 30, so it agrees with a
    // dragged slider.
    const double f = 1 - c->doubleValue() / 100;
    setFillParameter(*this, K::GradientMiddleFraction, f, undoString("Set Blend Fraction"), c);
    if (fractionTextField) fractionTextField->setDoubleValue(100 - 100 * f);
}

// The centre view hands over a point and no sender, so there is no control to pass on.
void ZDIFill::setCenterPoint(draw::Point p) { setCenter(p, nullptr); }

void ZDIFill::setCenter(draw::Point p, kit::Control* control) {
    const fnd::Value v = fnd::Value(fnd::stringFromPoint(draw::toValue(p)));
    // Unlike setFillParameter, this does not write DrawsFill, so moving the centre does not turn a
    // fill on.
    writeEach(
        *this, K::GradientCenter, [&](const Graphic& g, const ZDPropertyValue&) { return g.fillStyle() ? v : fnd::Value(); },
        undoString("Set Blend Center"), control);
}

void ZDIFill::centerPointAction(kit::Object* sender) {
    // Either field may send this action, but a centre needs both numbers. Both are therefore read
    // and checked, and a mixed or empty one stops the write, since using it would force a made-up
    // coordinate on the fills.
    if (!gradientAlignXTextField || !gradientAlignYTextField) return;
    if (isMixedOrEmpty(gradientAlignXTextField->stringValue()) || isMixedOrEmpty(gradientAlignYTextField->stringValue()))
        return;
    // The fields hold percentages and the model holds fractions: 25 and 50 become (0.25, 0.5).
    const draw::Point p{gradientAlignXTextField->doubleValue() / 100, gradientAlignYTextField->doubleValue() / 100};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    setCenter(p, asControl(sender));
}

void ZDIFill::rotateToDegrees(double degrees) {
    // The normalized angle is both written and shown, so the field matches what the fills hold.
    // One value goes to the whole selection, in contrast to rotateByDegrees.
    const double a = normalizedAngle(degrees);
    write(*this, {{K::GradientAngle, fnd::Value(a)}}, undoString("Set Blend Rotation"), nullptr);
    if (rotationTextField) rotationTextField->setDoubleValue(a);
}

// With d = 15, fills at 10 and 80 go to 25 and 95 before normalizing, so the turn keeps the
// difference between them. The field is read back after the write because there is no single new
// angle to show. It drops decimals, so 25.7 shows as 25 while the fill keeps 25.7.
void ZDIFill::rotateByDegrees(double d) {
    // Each fill turns from its own angle.
    writeEach(
        *this, K::GradientAngle,
        [d](const Graphic&, const ZDPropertyValue& current) { return fnd::Value(normalizedAngle(firstReal(current) + d)); },
        undoString("Set Blend Rotation"), nullptr);
    // The field follows the first fill's new angle.
    if (rotationTextField)
        if (const ZDPropertyValue angle = read(inspectedGraphics(), K::GradientAngle); angle.isApplicable())
            rotationTextField->setDoubleValue(std::trunc(firstReal(angle)));
}

void ZDIFill::rotationAction(kit::Object* sender) {
    auto* c = asControl(sender);
    // Mixed or empty text is not an angle, and writing it would flatten differing fills to one
    // number.
    if (!c || isMixedOrEmpty(c->stringValue())) return;
    const double a = normalizedAngle(c->doubleValue());
    write(*this, {{K::GradientAngle, fnd::Value(a)}}, undoString("Set Blend Rotation"), c);
}

// ---- stipple

void ZDIFill::stippleWidthAction(kit::Object* sender) {
    auto* c = asControl(sender);
    // The slider and the step buttons share this action, and the sender's class tells them apart.
    // A button steps each fill from its own width, while the slider gives one width to them all.
    const bool button = dynamic_cast<kit::Button*>(sender) != nullptr;
    const bool up = stepsUp(sender);
    const double range = rangeOf(stippleWidthSlider), value = c ? c->doubleValue() : 0;
    // The lambda captures these locals by reference, so it has to be run before this method
    // returns and must not be stored for later.
    setFillParameter(
        *this, K::StippleWidth,
        [&](double current) { return std::optional<double>(button ? rangeStep(current, range, up) : value); }, true,
        undoString("Set Stipple Width"), c);
}

void ZDIFill::stippleDensityAction(kit::Object* sender) {
    auto* c = asControl(sender);
    // As with the stipple width, a button means a relative step and another control means its own
    // value. The step size comes from the density slider's range.
    const bool button = dynamic_cast<kit::Button*>(sender) != nullptr;
    const bool up = stepsUp(sender);
    const double range = rangeOf(stippleDensitySlider), value = c ? c->doubleValue() : 0;
    setFillParameter(
        *this, K::StippleDensity,
        [&](double current) { return std::optional<double>(button ? rangeStep(current, range, up) : value); }, true,
        undoString("Set Stipple Density"), c);
}

// ---- squiggle and marker widths

void ZDIFill::squiggleWidthStepperAction(kit::Object* sender) {
    const bool up = stepsUp(sender);
    // The step is taken per fill: widths of 0.3 and 4 stepped up become 0.5 and 5.
    setFillParameter(
        *this, K::SquiggleWidth, [up](double current) { return std::optional<double>(widthStep(current, up)); }, true,
        undoString("Set Squiggle Width"), asControl(sender));
}

void ZDIFill::markerWidthStepperAction(kit::Object* sender) {
    // Marker widths follow the same stops as squiggle widths, so a change to widthStep affects
    // both.
    const bool up = stepsUp(sender);
    setFillParameter(
        *this, K::MarkerWidth, [up](double current) { return std::optional<double>(widthStep(current, up)); }, true,
        undoString("Set Marker Width"), asControl(sender));
}

void ZDIFill::typedWidth(kit::Object* sender, bool squiggle) {
    auto* field = dynamic_cast<UnitTextField*>(sender);
    auto* c = asControl(sender);
    if (!c || isMixedOrEmpty(c->stringValue())) return;
    // An empty result means the typed width was not accepted, and nothing is written.
    const auto w = typedWidthInRange(*this, field ? field->doubleValue() : c->doubleValue());
    if (!w) return;
    if (squiggle) setFillParameter(*this, K::SquiggleWidth, *w, undoString("Set Squiggle Width"), c);
    else setFillParameter(*this, K::MarkerWidth, *w, undoString("Set Marker Width"), c);
}

void ZDIFill::squiggleWidthTextAction(kit::Object* sender) { typedWidth(sender, true); }
void ZDIFill::markerWidthTextAction(kit::Object* sender) { typedWidth(sender, false); }

// ---- squiggle spacing and angles

void ZDIFill::squiggleSpacingAction(kit::Object* sender) {
    auto* c = asControl(sender);
    const bool button = dynamic_cast<kit::Button*>(sender) != nullptr;
    const bool up = stepsUp(sender);
    const double step = C::SliderRangeStepFraction * rangeOf(squiggleSpacingSlider);
    // This floor applies to steps down. Without a slider it is 0.
    const double minimum = squiggleSpacingSlider ? squiggleSpacingSlider->minValue() : 0;
    // The test reads the slider and not the fills, so with the slider at its end a step up leaves
    // the whole selection unchanged.
    const bool atMaximum = squiggleSpacingSlider && squiggleSpacingSlider->doubleValue() == squiggleSpacingSlider->maxValue();
    const double value = c ? c->doubleValue() : 0;
    setFillParameter(
        *this, K::SquiggleSpacing,
        [&](double current) -> std::optional<double> {
            if (!button) return value;
            if (up) {
                if (atMaximum) return std::nullopt;
                return current + step;
            }
            // Stepping down stops at the slider's minimum: no squiggle is drawn at 0 or below.
            return std::max(current - step, minimum);
        },
        true, undoString("Set Squiggle Spacing"), c);
}

// The squiggle angle is stored in GradientAngle, the property the gradient rotation and the marker
// angle also write, so changing one changes the others for the same fill.
void ZDIFill::squiggleAngleAction(kit::Object* sender) {
    auto* c = asControl(sender);
    if (!c || isMixedOrEmpty(c->stringValue())) return;
    const double a = c->doubleValue();
    if (!std::isfinite(a)) return;
    setFillParameter(*this, K::GradientAngle, a, undoString("Set Squiggle Angle"), c);
    // The text field is refreshed when the slider sent the action. Typed text is already in the
    // field and is left as entered.
    if (dynamic_cast<kit::Slider*>(sender) && squiggleAngleTextField) squiggleAngleTextField->setDoubleValue(a);
}

// The spacing control edits MarkerOverlap. Buttons step within the overlap limits of
// markerOverlapStep, and a slider's value is written as it stands.
void ZDIFill::markerSpacingAction(kit::Object* sender) {
    auto* c = asControl(sender);
    const bool button = dynamic_cast<kit::Button*>(sender) != nullptr;
    const bool up = stepsUp(sender);
    const double value = c ? c->doubleValue() : 0;
    setFillParameter(
        *this, K::MarkerOverlap,
        [&](double current) { return std::optional<double>(button ? markerOverlapStep(current, up) : value); }, true,
        undoString("Set Marker Overlap"), c);
}

void ZDIFill::markerAngleAction(kit::Object* sender) {
    auto* c = asControl(sender);
    if (!c || isMixedOrEmpty(c->stringValue())) return;
    const double a = c->doubleValue();
    if (!std::isfinite(a)) return;
    setFillParameter(*this, K::GradientAngle, a, undoString("Set Marker Angle"), c);
    // The slider and the field mirror each other. The one that sent the action already shows the
    // angle, so the other is set.
    if (sender == markerAngleTextField && markerAngleSlider) markerAngleSlider->setDoubleValue(a);
    if (sender == markerAngleSlider && markerAngleTextField) markerAngleTextField->setDoubleValue(a);
}

void ZDIFill::markerCrosshatchAction(kit::Object* sender) {
    auto* c = asControl(sender);
    const bool button = dynamic_cast<kit::Button*>(sender) != nullptr;
    const bool up = stepsUp(sender);
    const double value = c ? c->doubleValue() : 0;
    // A button steps each fill from its own size through crosshatchStep, whereas the slider sets
    // one size throughout.
    setFillParameter(
        *this, K::CrossHatchSize,
        [&](double current) { return std::optional<double>(button ? crosshatchStep(current, up) : value); }, true,
        undoString("Set Crosshatch Size"), c);
}

// ---- blend and filter

void ZDIFill::blurSliderAction(kit::Object* sender) {
    auto* c = asControl(sender);
    if (!c) return;
    // The radius is stored as a whole number, rounded to the nearest with halves going away from
    // zero: 2.4 gives 2 and 2.5 gives 3.
    write(*this, {{K::BlurRadius, fnd::Value(int(std::lround(c->doubleValue())))}}, undoString("Set Blur"), c);
}

void ZDIFill::filterFieldAction(kit::Object* sender) {
    auto* field = dynamic_cast<ZDTextField*>(sender);
    if (!field || isMixedOrEmpty(field->stringValue())) return;
    // The finite test below is needed beside the limits, because NaN compares false with both and
    // would otherwise pass.
    const double v = field->doubleValue();
    // Outside the field's limits: a beep, and nothing is written.
    if (!std::isfinite(v) || v < field->minimumValue() || v > field->maximumValue()) {
        kit::Application::shared().beep();
        runUpdate();
        return;
    }
    // One field serves three filters, and the pop-up's current tag decides which property the
    // number goes to. With another tag the typed number is not written.
    switch (selectedTag(filterPopup)) {
    case FillStyleElement::FilterBlur:
        write(*this, {{K::BlurRadius, fnd::Value(field->intValue())}}, undoString("Set Blur"), field);
        break;
    case FillStyleElement::FilterPixelate:
        write(*this, {{K::PixelateWidth, fnd::Value(field->intValue())}}, undoString("Set Pixel Size"), field);
        break;
    case FillStyleElement::FilterMagnify:
        // Passing through float keeps single precision in the stored double: 1.1 becomes about
        // 1.10000002.
        write(*this, {{K::MagnificationLevel, fnd::Value(double(float(field->doubleValue())))}},
              undoString("Set Magnification"), field);
        break;
    default: break;
    }
}

void ZDIFill::blendPopupAction(kit::Object* sender) {
    auto* p = dynamic_cast<kit::PopUpButton*>(sender);
    const long tag = selectedTag(p);
    if (tag < 0) return;
    // The menu item's tag is written as the blend mode itself, so the tags in the menu must match
    // the model's mode values.
    write(*this, {{K::BlendMode, fnd::Value(int(tag))}}, undoString("Set Blend"), p);
}

void ZDIFill::filterPopupAction(kit::Object* sender) {
    auto* p = dynamic_cast<kit::PopUpButton*>(sender);
    const long tag = selectedTag(p);
    if (tag < 0) return;
    // A filter field being edited ends without sending its action for the typed text.
    if (filterField && filterField->isEditing()) {
        // The target is detached while the edit is aborted and then put back, so later edits still
        // reach the pane. This matters because filterFieldAction picks its property from the
        // pop-up, which already shows the new filter: a number typed as a blur radius could be
        // stored as a pixel size.
        kit::Responder* target = filterField->target();
        filterField->setTarget(nullptr);
        filterField->abortEditing();
        filterField->setTarget(target);
    }
    write(*this, {{K::FilterMode, fnd::Value(int(tag))}}, undoString("Set Filter"), p);
}
