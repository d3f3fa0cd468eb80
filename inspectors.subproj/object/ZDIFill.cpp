#include "DravelShapes/ModelNotifications.h"
#include "inspectors.subproj/object/ZDIFill.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDColorStorage.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelDocument/GraphDocument.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDIColorSwatchButton.h"
#include "inspectors.subproj/object/ZDStylePaneConstants.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Button.h"
#include "kit/Formatter.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TabView.h"
#include "kit/TextField.h"

using namespace ZDStylePanes;
namespace K = ZDPropertyKey;
namespace C = ZDStylePaneConstants;

namespace {

// The fill-kind table: tab and tool-tip keys of the fill and gradient pop-ups per code.
struct KindRow {
    // Index handed to the tab view. Codes 2 and 4 share page 0, and 3 and 5 share page 1, since
    // two- and three-colour gradients of one shape use the same controls.
    int tab;
    const char* fillTip;
    const char* gradientTip;
};
// The row position is the code, so the order of the rows must match the codes that
// fillTypeForStyle returns. Out-of-range codes are clamped: -1 reads row 0 and 12 reads row 9.
const KindRow& kindRow(int code) {
    static const KindRow rows[10] = {
        {5, "", ""},
        {5, "Fill color", ""},
        {0, "Beginning gradient color", "Ending gradient color"},
        {1, "Beginning gradient color", "Ending gradient color"},
        {0, "Beginning gradient color", "Ending gradient color"},
        {1, "Beginning gradient color", "Ending gradient color"},
        {2, "Stipple color", "Background color"},
        {6, "Marker color", "Fill color"},
        {3, "Squiggle color", "Fill color"},
        {4, "Plastic color", "Highlight color"},
    };
    return rows[std::clamp(code, 0, 9)];
}

// A percent formatter: 1.5 shows as "150%"; "150%" and "150" read as 1.5.
class PercentFormatter : public kit::Formatter {
public:
    // The minimum is a fraction, not a percentage, because it is compared after the division by
    // 100.
    explicit PercentFormatter(double minimum) : minimum_(minimum) {}
    std::string stringForObjectValue(const fnd::Value& v) const override {
        // A string passes through unchanged, and other non-numbers show as empty text.
        if (!v.isNumber()) return v.isString() ? v.stringValue() : std::string();
        // Rounds to two decimals of a percent: 0.12344 becomes 1234.4, then 1234, and shows as
        // "12.34%".
        return kit::formatShortestDouble(std::round(v.realValue() * 10000) / 100) + "%";
    }
    bool getObjectValue(fnd::Value& value, const std::string& s, std::string* error) const override {
        std::string t = s;
        // Percent signs and spaces are dropped wherever they stand, so "1 50 %" also reads as 150.
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '%' || c == ' '; }), t.end());
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // The whole text must be consumed: "12x" stops at the x and fails, as do empty text,
        // infinity and NaN. On failure the caller's value is left untouched.
        if (t.empty() || !end || *end || !std::isfinite(d)) {
            if (error) *error = "not a number";
            return false;
        }
        d /= 100;
        if (d < minimum_) {
            if (error) *error = "below the minimum";
            return false;
        }
        value = fnd::Value(d);
        return true;
    }

private:
    double minimum_;
};

}  // namespace

// The filter leaves artboards out. ZDICanvasFill runs this constructor first and then replaces the
// inspector type with its own.
ZDIFill::ZDIFill(const fnd::Value& d) : ZDIPlastic(d) {
    setInspectorType(GraphicPane);
    setGraphicInspectorFilter(ShapedGraphicsWithoutArtboards);
}
ZDIFill::~ZDIFill() = default;

std::string ZDIFill::displayName() const { return paneTitle(dictionary(), "Fill"); }

// The single list of fill selectors. Both this pane's action table and the canvas pane's wrappers
// are built from it, so an action added here reaches both, while one added elsewhere would miss
// the step that installs canvas backgrounds.
const std::vector<std::pair<kit::Selector, void (ZDIFill::*)(kit::Object*)>>& ZDIFill::fillActions() {
    static const std::vector<std::pair<kit::Selector, void (ZDIFill::*)(kit::Object*)>> list = {
        {"fillColorWellAction:", &ZDIFill::fillColorWellAction},
        {"fillTypeMatrixAction:", &ZDIFill::fillTypeMatrixAction},
        {"middleColorWellAction:", &ZDIFill::middleColorWellAction},
        {"fractionSliderAction:", &ZDIFill::fractionSliderAction},
        {"gradientColorWellAction:", &ZDIFill::gradientColorWellAction},
        {"swapColorsButtonAction:", &ZDIFill::swapColorsButtonAction},
        {"rotationAction:", &ZDIFill::rotationAction},
        {"stippleWidthAction:", &ZDIFill::stippleWidthAction},
        {"stippleDensityAction:", &ZDIFill::stippleDensityAction},
        {"squiggleWidthStepperAction:", &ZDIFill::squiggleWidthStepperAction},
        {"squiggleWidthTextAction:", &ZDIFill::squiggleWidthTextAction},
        {"squiggleSpacingAction:", &ZDIFill::squiggleSpacingAction},
        {"squiggleAngleAction:", &ZDIFill::squiggleAngleAction},
        {"markerWidthStepperAction:", &ZDIFill::markerWidthStepperAction},
        {"markerWidthTextAction:", &ZDIFill::markerWidthTextAction},
        {"markerSpacingAction:", &ZDIFill::markerSpacingAction},
        {"markerAngleAction:", &ZDIFill::markerAngleAction},
        {"markerCrosshatchAction:", &ZDIFill::markerCrosshatchAction},
        {"blurSliderAction:", &ZDIFill::blurSliderAction},
        {"filterFieldAction:", &ZDIFill::filterFieldAction},
        {"blendPopupAction:", &ZDIFill::blendPopupAction},
        {"filterPopupAction:", &ZDIFill::filterPopupAction},
        {"centerPointAction:", &ZDIFill::centerPointAction},
        {"quickColorAction:", &ZDIFill::quickColorAction}};
    return list;
}

const kit::ActionTable& ZDIFill::actionTable() const {
    // Built once and shared by all panes of the class, so the entries must not hold on to a pane:
    // they receive the responder as an argument and cast it. The captured this serves only during
    // the building.
    static const kit::ActionTable table = [this] {
        kit::ActionTable t(&ZDIPlastic::actionTable(), {});
        for (const auto& [sel, m] : fillActions()) {
            // A plain copy, because a structured binding cannot be captured by a lambda before
            // C++20.
            auto member = m;
            t.add(sel, [member](kit::Responder& r, kit::Object* sender) { (static_cast<ZDIFill&>(r).*member)(sender); });
        }
        return t;
    }();
    return table;
}

std::unique_ptr<kit::View> ZDIFill::loadView() {
    // The base builds the view first, since awakeFromNib configures the controls and skips those
    // that are still null.
    auto v = ZDIPlastic::loadView();
    awakeFromNib();
    return v;
}

// ---- codes

int ZDIFill::fillTypeForStyle(const FillStyleElement& f) {
    // Drawing is tested before the kind, so a gradient that is switched off still gives 0. A drawn
    // linear gradient gives 2, or 4 when it blends three colours.
    if (!f.draws()) return 0;
    switch (f.fillType()) {
    case FillStyleElement::LinearGradient: return f.tripleBlend() ? 4 : 2;
    case FillStyleElement::RadialGradient: return f.tripleBlend() ? 5 : 3;
    case FillStyleElement::Stipple: return 6;
    case FillStyleElement::Marker: return 7;
    case FillStyleElement::Squiggle: return 8;
    case FillStyleElement::Plastic: return 9;
    default: return 1;
    }
}

// The way back from a code loses two facts: 2 and 4 both give a linear gradient, and 0 and 1 both
// give solid. The caller must therefore write the triple-blend and draws-fill keys as well, as
// fillTypeMatrixAction does.
int ZDIFill::modelFillTypeForCode(int code) {
    switch (code) {
    case 2:
    case 4: return FillStyleElement::LinearGradient;
    case 3:
    case 5: return FillStyleElement::RadialGradient;
    case 6: return FillStyleElement::Stipple;
    case 7: return FillStyleElement::Marker;
    case 8: return FillStyleElement::Squiggle;
    case 9: return FillStyleElement::Plastic;
    default: return FillStyleElement::Solid;
    }
}

double ZDIFill::normalizedAngle(double a) {
    // Adding 360 to negative infinity never raises it, so the loop below would not end.
    if (!std::isfinite(a)) return 0;
    while (a < 0) a += 360;
    // The result is at least 0 and below 360: -90 gives 270, 360 gives 0 and 725 gives 5.
    return std::fmod(a, 360.0);
}

// ---- set-up

void ZDIFill::awakeFromNib() {
    // One point to one point, so the two width fields show and read plain points whatever scale
    // the canvas uses.
    auto points = std::make_shared<ZDScale>();
    (void)points->setScaleString("1pt=1pt", nullptr);
    for (UnitTextField* f : {squiggleWidthTextField, markerThicknessTextField}) {
        if (!f) continue;
        f->setScale(points);
        f->allowNegativeNumbers(false);
        // Widths must be positive: neither negative numbers nor zero are accepted.
        f->allowZero(false);
    }
    if (rotationView) {
        rotationView->setBlipCount(1);
        rotationView->setTarget(this);
    }
    if (centerPointView) {
        centerPointView->setHasShapeRect(true);
        centerPointView->setTarget(this);
    }
    // Stays disabled until update finds at least one fill to describe.
    if (fillTypePopUp_) fillTypePopUp_->setEnabled(false);
    // Made once and kept, because update switches the filter field between this formatter and none
    // as the filter kind changes.
    percentFormat_ = std::make_shared<PercentFormatter>(C::MagnificationMinimum);
    noFormat_ = nullptr;
    // The colour list is loaded a single time, and the flag is set only if the first pop-up
    // exists. Without that one the other two are not filled either.
    if (fillColorPopUp && !loadedPopUp_) {
        const auto list = fillColorsAndNames();
        for (ZUIColorWellPopUpButton* p : {fillColorPopUp, gradientColorPopUp, middleColorPopUp})
            if (p) p->setAvailableColorsAndNames(list);
        loadedPopUp_ = true;
    }
}

bool ZDIFill::skipIfNotEnabled() const {
    // One editable graphic with a fill is enough to keep the pane. An empty selection falls
    // through and skips it.
    for (const auto& g : editableGraphics())
        if (g->fillStyle()) return false;
    return true;
}

ShapedGraphic& ZDIFill::protoShape() {
    // Built on first use and then reused; sample_ keeps ownership, so the returned reference lasts
    // as long as the pane holds the sample.
    if (!sample_) {
        sample_ = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 22, 22});
        // If no shape of that name can be made, a plain shaped graphic with the same 22 by 22
        // bounds takes its place.
        if (!sample_) {
            sample_ = std::make_shared<ShapedGraphic>();
            sample_->setBounds({0, 0, 22, 22}, nullptr);
        }
        // Shadow and stroke are switched off so that only the fill shows. The null arguments mean
        // that no undo manager is passed for these changes.
        sample_->setShadowStyleDraws(false, nullptr);
        sample_->setStrokeStyleDraws(false, nullptr);
        // A sample without a fill starts from the default one, so the next line always has a style
        // to derive from.
        auto f = sample_->fillStyle() ? sample_->fillStyle() : FillStyleElement::defaultFill();
        sample_->setFillStyle(f->styleWithMiddleFraction(0.5), nullptr);
    }
    return *sample_;
}

// ---- display

void ZDIFill::disableGradientWidgets() {
    if (rotationView) rotationView->setEnabled(false);
    if (rotationTextField) {
        rotationTextField->setEnabled(false);
        rotationTextField->setStringValue("");
    }
    if (centerPointView) centerPointView->setEnabled(false);
}

// Clears the geometry bit and asks whether anything is left. A pure move or resize gives false, a
// geometry change together with another kind gives true, and 0 gives false.
bool ZDIFill::showsChanges(int changeCodes) const { return (changeCodes & ~GraphicChangeGeometry) != 0; }

// Two codes steer the method. The highest code among the fills picks the tab, the tool tips and
// what is visible; the first fill's code decides whether angle and centre are enabled. With a
// solid fill first and a linear gradient second, the highest code is 2 and the gradient page
// appears, but the first code is 1 and the rotation controls stay disabled.
void ZDIFill::update() {
    const draw::Color grey = lightGrey();
    // Pairs of a style and the graphic it came from; the graphic is needed later to read values by
    // key.
    OwnedStyles<FillStyleElement> fills;
    for (const auto& g : shownGraphics()) addFillStyles(*g, fills);

    auto hide = [](kit::View* v, bool hidden) {
        if (v) v->setHidden(hidden);
    };
    auto enable = [](kit::Control* c, bool on) {
        if (c) c->setEnabled(on);
    };

    // Nothing to show: controls are greyed, disabled or hidden. The early return is required,
    // since the code below takes the first element of the list.
    if (fills.empty()) {
        setColorForColorPopUp(grey, fillColorPopUp);
        if (fillColorPopUp) fillColorPopUp->setToolTip(toolTip("Fill color"));
        enable(fillColorPopUp, false);
        showEmptyTitle(fillTypePopUp_);
        enable(fillTypePopUp_, false);
        for (ZUIColorWellPopUpButton* p : {middleColorPopUp, gradientColorPopUp}) {
            enable(p, false);
            setColorForColorPopUp(grey, p);
        }
        enable(swapColorsButton, false);
        enable(fractionSlider, false);
        enable(fractionTextField, false);
        if (tabView) tabView->selectTabViewItemAtIndex(5);
        for (kit::View* v : std::initializer_list<kit::View*>{middleColorPopUp, fillColorPopUp, colorSwatchView,
                                                              swapColorsButton, gradientColorPopUp, fractionSlider,
                                                              fractionTextField, blendPopup, filterPopup, blurSlider,
                                                              filterField, filterButton})
            hide(v, true);
        disableGradientWidgets();
        resizeHorizontalView();
        return;
    }

    // Walk the fills: the first gives the values shown; later ones set the "differ" flags.
    const FillStyleElement& first = *fills.front().first;
    // One flag per code, so its size must follow the number of kinds; the same 10 is passed to
    // setItemStates.
    bool seen[10] = {};
    const int firstCode = fillTypeForStyle(first);
    int topCode = 0;
    // Whole degrees only: 45.2 and 45.7 both show as 45 and do not count as different.
    const double shownAngle = std::trunc(first.gradientAngle());
    bool kindsDiffer = false, anglesDiffer = false, centresDiffer = false, squigglesDiffer = false,
         markersDiffer = false;
    double stippleDensity = 0, stippleWidth = 0;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const FillStyleElement& e = *fills[i].first;
        const int code = fillTypeForStyle(e);
        seen[code] = true;
        topCode = std::max(topCode, code);
        // Each stipple fill overwrites these two, so with several of them the sliders show the
        // last one's values.
        if (code == 6) {
            stippleDensity = firstReal(valueForKey(*fills[i].second, K::StippleDensity));
            stippleWidth = firstReal(valueForKey(*fills[i].second, K::StippleWidth));
        }
        // The first fill is the reference the others are compared with.
        if (i == 0) continue;
        kindsDiffer |= code != firstCode;
        // Angles compare truncated on both sides.
        anglesDiffer |= std::trunc(e.gradientAngle()) != shownAngle;
    }
    // The parameters, read through the property layer over the fills' owners.
    std::vector<const Graphic*> owners;
    owners.reserve(fills.size());
    for (const auto& fill : fills) owners.push_back(fill.second);
    // Reads one key over the same owners. It serves values that only some kinds need, so they are
    // fetched inside the matching case below.
    auto readFills = [&](std::string_view key) { return readKeys(owners, {key}).front(); };
    // The positions matter: entries 0 to 3 are centre, squiggle width, marker width and middle
    // fraction, and are picked by index below.
    const std::vector<ZDPropertyValue> fillValues =
        readKeys(owners, {K::GradientCenter, K::SquiggleWidth, K::MarkerWidth, K::GradientMiddleFraction});
    const ZDPropertyValue &centreRead = fillValues[0], &squiggleRead = fillValues[1], &markerRead = fillValues[2];
    centresDiffer = centreRead.isMixed();
    squigglesDiffer = squiggleRead.isMixed();
    markersDiffer = markerRead.isMixed();
    const double middleFraction = firstReal(fillValues[3], first.middleFraction());
    const bool rotationApplies = firstCode == 2 || firstCode == 4;
    const bool centreApplies = firstCode == 3 || firstCode == 5;
    draw::Color firstColor = first.color(), middleColor = first.middleColor(), lastColor = first.gradientColor();

    // Previews.
    if (centerPointView) {
        // The previews take the fill's real colours, so this must stay ahead of the step that
        // replaces unused colours with grey for the wells.
        centerPointView->setColor(firstColor);
        centerPointView->setGradientColor(lastColor);
        centerPointView->setMiddleColor(middleColor);
        centerPointView->setNeedsDisplay(true);
    }
    if (rotationView) {
        rotationView->setColor(firstColor);
        rotationView->setGradientColor(lastColor);
        rotationView->setNeedsDisplay(true);
    }

    // The kind pop-up.
    if (fillTypePopUp_) {
        // Mixed kinds leave the title empty and pass the seen flags, so that the menu can mark the
        // kinds present instead of naming one.
        if (kindsDiffer) {
            showEmptyTitle(fillTypePopUp_);
            setItemStates(fillTypePopUp_, seen, 10, true);
        } else {
            fillTypePopUp_->selectItemWithTag(firstCode);
            setItemStates(fillTypePopUp_, seen, 10, false);
        }
        fillTypePopUp_->setNeedsDisplay(true);
        fillTypePopUp_->setEnabled(true);
    }

    // Colours.
    if (topCode == 0) firstColor = grey;
    // Codes 0 and 1 have no second colour, so the last well turns grey.
    if (topCode <= 1) lastColor = grey;
    setColorForColorPopUp(firstColor, fillColorPopUp);
    setColorForColorPopUp(middleColor, middleColorPopUp);
    setColorForColorPopUp(lastColor, gradientColorPopUp);

    // Blend and filter.
    for (kit::Control* c : std::initializer_list<kit::Control*>{blendPopup, filterPopup, blurSlider, filterField})
        enable(c, true);
    // Read by key: the first fill's values.
    const auto& shown = shownGraphics();
    // Blend and filter values are read from the shown graphics as a whole, not from the fill
    // owners gathered above. Positions 0 to 2 are mode, radius and blend.
    const std::vector<ZDPropertyValue> filterValues =
        readKeys(shown, {ZDPropertyKey::FilterMode, ZDPropertyKey::BlurRadius, ZDPropertyKey::BlendMode});
    const int filterMode = firstInt(filterValues[0]);
    const int blurRadius = firstInt(filterValues[1]);
    if (blendPopup) blendPopup->selectItemWithTag(firstInt(filterValues[2]));
    if (filterPopup) filterPopup->selectItemWithTag(filterMode);
    if (blurSlider) blurSlider->setDoubleValue(blurRadius);
    // With nothing drawn the filter controls are hidden too, even if a filter is still set.
    const bool noFilter = filterMode == FillStyleElement::FilterNone || topCode == 0;
    hide(filterButton, noFilter);
    hide(filterField, noFilter);
    hide(filterPopup, topCode == 0);
    hide(blendPopup, topCode == 0);
    // One field serves blur radius, pixel width and magnification, so formatter, value, step and
    // limits change together with the mode.
    if (filterField) {
        switch (filterMode) {
        case FillStyleElement::FilterBlur:
            // The flag remembers which formatter is installed, so it is swapped only on a real
            // change. The swap comes before the new value is set, so that the value is shown in
            // the right form.
            if (percentShown_) filterField->setFormatter(noFormat_), percentShown_ = false;
            filterField->setIntValue(blurRadius);
            filterField->setIncrement(1);
            filterField->setMinimumValue(0);
            filterField->setMaximumValue(FillStyleElement::MaximumBlurRadius);
            break;
        case FillStyleElement::FilterPixelate:
            if (percentShown_) filterField->setFormatter(noFormat_), percentShown_ = false;
            filterField->setIntValue(firstInt(read(shown, ZDPropertyKey::PixelateWidth)));
            filterField->setIncrement(1);
            filterField->setMinimumValue(FillStyleElement::MinimumPixelateWidth);
            filterField->setMaximumValue(1000000000);
            break;
        case FillStyleElement::FilterMagnify:
            if (!percentShown_) filterField->setFormatter(percentFormat_), percentShown_ = true;
            // Passing through float drops digits beyond single precision before the level is shown
            // as a percentage.
            filterField->setObjectValue(fnd::Value(double(float(firstReal(read(shown, ZDPropertyKey::MagnificationLevel))))));
            filterField->setIncrement(C::MagnificationIncrement);
            filterField->setMinimumValue(C::MagnificationMinimum);
            filterField->setMaximumValue(1000000000);
            break;
        // Without a filter the field keeps its last set-up, which does no harm to the display
        // because it is hidden above.
        default: break;
        }
    }

    // Kind controls, by the top code.
    int tab = kindRow(topCode).tab;
    // A mixed selection gets the controls of its highest code: a marker fill (7) with a squiggle
    // fill (8) shows the squiggle page only.
    switch (topCode) {
    case 6:
        enable(stippleDensitySlider, true);
        enable(stippleWidthSlider, true);
        if (stippleDensitySlider) stippleDensitySlider->setDoubleValue(stippleDensity);
        if (stippleWidthSlider) stippleWidthSlider->setDoubleValue(stippleWidth);
        break;
    case 7:
        if (markerThicknessTextField) {
            // Text the user is still typing is not overwritten by a refresh; the width fields and
            // the fraction field below share this rule.
            if (!markerThicknessTextField->hasUncommittedEdits()) {
                if (markersDiffer) markerThicknessTextField->setStringValue("--");
                else markerThicknessTextField->setDoubleValue(firstReal(markerRead));
            }
        }
        if (markerSpacingSlider) markerSpacingSlider->setDoubleValue(firstReal(readFills(K::MarkerOverlap)));
        if (markerCrosshatchSlider) markerCrosshatchSlider->setDoubleValue(firstReal(readFills(K::CrossHatchSize)));
        // Marker and squiggle angles come from the same stored angle as a linear gradient's, taken
        // from the first fill even when the others differ.
        if (markerAngleSlider) markerAngleSlider->setDoubleValue(shownAngle);
        if (markerAngleTextField) markerAngleTextField->setDoubleValue(shownAngle);
        break;
    case 8:
        if (squiggleWidthTextField && !squiggleWidthTextField->hasUncommittedEdits()) {
            if (squigglesDiffer) squiggleWidthTextField->setStringValue("--");
            else squiggleWidthTextField->setDoubleValue(firstReal(squiggleRead));
        }
        if (squiggleSpacingSlider) squiggleSpacingSlider->setDoubleValue(firstReal(readFills(K::SquiggleSpacing)));
        if (squiggleAngleSlider) squiggleAngleSlider->setDoubleValue(shownAngle);
        if (squiggleAngleTextField) squiggleAngleTextField->setDoubleValue(shownAngle);
        break;
    case 9: updatePlastic(fills); break;
    case 0:
    case 1:
        if (colorSwatchView)
            for (kit::Control* c : subControlsForView(colorSwatchView)) c->setEnabled(true);
        break;
    case 3:
    case 5:
        if (centerPointView) {
            // Codes 3 and 5 share this view; only 5 has a middle colour to draw.
            centerPointView->setTrippleBlend(topCode == 5);
            centerPointView->setMiddleFraction(middleFraction);
        }
        break;
    default:  // 2, 4
        if (rotationView) rotationView->setIsMultiple(false);
        break;
    }
    if (tabView) tabView->selectTabViewItemAtIndex(tab);
    if (fillColorPopUp) fillColorPopUp->setToolTip(toolTip(kindRow(topCode).fillTip));
    if (gradientColorPopUp) gradientColorPopUp->setToolTip(toolTip(kindRow(topCode).gradientTip));
    if (middleColorPopUp) middleColorPopUp->setToolTip(toolTip("Middle gradient color"));

    // Visibility.
    const bool threeColours = topCode == 4 || topCode == 5;
    // Visibility is settled here, before the enabling step further down, because that step enables
    // a colour well exactly when it is not hidden.
    hide(middleColorPopUp, !threeColours);
    // Swapping is offered for 2, 3 and 6 to 9; the three-colour gradients 4 and 5 hide the button.
    hide(swapColorsButton, topCode <= 1 || threeColours);
    hide(gradientColorPopUp, topCode < 2);
    hide(fillColorPopUp, topCode == 0);
    hide(colorSwatchView, topCode == 0);
    const bool fraction = topCode >= 2 && topCode <= 5;
    hide(fractionSlider, !fraction);
    hide(fractionTextField, !fraction);
    // The scale runs backwards: a stored middle fraction of 0.25 shows as 75, and 1 shows as 0.
    // Code that reads the slider has to invert it again.
    const double shownFraction = 100 - 100 * middleFraction;
    if (fractionSlider) fractionSlider->setDoubleValue(shownFraction);
    if (fractionTextField && !fractionTextField->hasUncommittedEdits()) fractionTextField->setDoubleValue(shownFraction);

    // Angle.
    if (rotationApplies) {
        // Differing angles show as 0 rather than as the first fill's angle.
        const double a = anglesDiffer ? 0 : shownAngle;
        if (rotationTextField) rotationTextField->setDoubleValue(a);
        if (rotationView) rotationView->setFloatValue(a);
    } else if (rotationTextField) {
        rotationTextField->setStringValue("");
    }

    // Centre.
    const draw::Point centre = centresDiffer ? draw::Point{0, 0} : firstPoint(centreRead);
    // When centres differ the point falls back to 0, 0. The two text fields show hundredths, so a
    // coordinate of 0.5 reads 50.
    if (centerPointView) centerPointView->setCenterPoint(centre);
    if (gradientAlignXTextField) gradientAlignXTextField->setDoubleValue(centre.x * 100);
    if (gradientAlignYTextField) gradientAlignYTextField->setDoubleValue(centre.y * 100);

    // Enabling.
    for (ZUIColorWellPopUpButton* p : {fillColorPopUp, middleColorPopUp, gradientColorPopUp})
        if (p) p->setEnabled(!p->isHidden());
    if (rotationView) rotationView->setEnabled(rotationApplies);
    enable(rotationTextField, rotationApplies);
    if (centerPointView) centerPointView->setEnabled(centreApplies);
    enable(gradientAlignXTextField, centreApplies);
    enable(gradientAlignYTextField, centreApplies);
    enable(fractionSlider, topCode >= 2);
    enable(fractionTextField, topCode >= 2);
    enable(swapColorsButton, topCode >= 2);

    // Must come last, because the width depends on which controls ended up visible.
    resizeHorizontalView();
}

void ZDIFill::resizeHorizontalView() {
    ZDContainingInspector* group = containingInspector();
    // Only a pane in a horizontal group, with its view loaded, fits its width to its content.
    if (!group || !group->isHorizontal() || !isViewLoaded() || !contentView()) return;
    double right = 0;
    for (const auto& sub : contentView()->subviews())
        if (!sub->isHidden()) right = std::max(right, sub->frame().origin.x + sub->frame().size.width);
    // The right edge of the furthest visible control plus a margin of 10: a control at x 120 with
    // width 50 gives 180. With everything hidden the width is 10.
    const draw::Size size{right + 10, view()->frame().size.height};
    // Returning when the width is unchanged avoids laying out the whole group on each update.
    if (size.width == view()->frame().size.width) return;
    view()->setFrameSize(size);
    group->layoutInspectorViews();
}

// ---- kind and colour actions

void ZDIFill::fillTypeMatrixAction(kit::Object* sender) {
    auto* popUp = dynamic_cast<kit::PopUpButton*>(sender);
    const long code = selectedTag(popUp);
    // A negative tag stands for no usable choice, and nothing is written.
    if (code < 0) return;
    // Graphics without a fill of their own are left alone.
    ZDStylePanes::writeEach(
        *this, K::FillType,
        [code](const Graphic& g, const ZDPropertyValue&) {
            // The kind alone does not carry the code, so the extra keys complete it. Code 4 writes
            // a linear gradient with triple blend on and drawing on; code 0 writes solid with both
            // off.
            return g.fillStyle() ? fnd::Value(modelFillTypeForCode(int(code))) : fnd::Value();
        },
        {{K::TripleBlend, fnd::Value(code == 4 || code == 5)}, {K::DrawsFill, fnd::Value(code > 0)}},
        undoString("Set Fill Type"), asControl(sender));
}

void ZDIFill::fillColorWellAction(kit::Object* sender) {
    if (auto* p = dynamic_cast<ZUIColorWellPopUpButton*>(sender)) applyColor(p->selectedColor());
}

void ZDIFill::quickColorAction(kit::Object* sender) {
    if (auto* s = dynamic_cast<ZDIColorSwatchButton*>(sender)) applyColor(s->color());
}

// Shared by the colour well and the quick swatches. Both versions of the colour are prepared once,
// and each graphic then takes the one that suits it.
void ZDIFill::applyColor(const draw::Color& color) {
    const ZDColorStorage storage(color);
    const fnd::Value colour = ZDPropertyValues::colorValue(storage.color());
    // The canvas background is always opaque.
    const fnd::Value opaque = ZDPropertyValues::colorValue(ZDColorStorage(storage.color().withAlpha(1.0)).color());
    applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            auto f = g.fillStyle();
            if (!f) return;
            // A fill that does not draw becomes a drawn solid one (drawing fills keep their kind).
            if (!f->draws()) {
                // The kind is reset as well as the drawing flag, because a hidden fill may still
                // be stored as a gradient and would reappear as one.
                setValueForKey(g, fnd::Value(int(FillStyleElement::Solid)), K::FillType, g.undoManager());
                setValueForKey(g, fnd::Value(true), K::DrawsFill, g.undoManager());
            }
            // A colour with alpha 0.4 is stored with 1.0 on a canvas background and with 0.4 on
            // other graphics of the same selection.
            const bool keepOpaque = g.isCanvasBackgroundGraphic() && storage.color().alpha() != 1.0;
            setValueForKey(g, keepOpaque ? opaque : colour, K::FillColor, g.undoManager());
        },
        undoString("Set Fill Color"), nullptr);
}

void ZDIFill::middleColorWellAction(kit::Object* sender) {
    auto* p = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
    if (!p) return;
    // The picked colour goes through ZDColorStorage, as in applyColor, so all the wells hand over
    // colours in the same form.
    const fnd::Value colour = ZDPropertyValues::colorValue(ZDColorStorage(p->selectedColor()).color());
    ZDStylePanes::writeEach(
        *this, ZDPropertyKey::MiddleColor,
        [&](const Graphic& g, const ZDPropertyValue&) { return g.fillStyle() ? colour : fnd::Value(); },
        {{ZDPropertyKey::DrawsFill, fnd::Value(true)}}, undoString("Set Middle Gradient Color"), p);
}

void ZDIFill::gradientColorWellAction(kit::Object* sender) {
    auto* p = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
    if (!p) return;
    // The last swatch: a gradient's end colour, a plastic fill's highlight.
    const fnd::Value colour = ZDPropertyValues::colorValue(ZDColorStorage(p->selectedColor()).color());
    ZDStylePanes::writeEach(
        *this, ZDPropertyKey::GradientColor,
        [&](const Graphic& g, const ZDPropertyValue&) { return g.fillStyle() ? colour : fnd::Value(); },
        undoString(selectedTag(fillTypePopUp_) == 9 ? "Set Highlight Color" : "Set Gradient Color"), p);
}

void ZDIFill::swapColorsButtonAction(kit::Object* sender) {
    // Each fill swaps its own first and last colours.
    applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            if (!g.fillStyle()) return;
            // Both colours are read before either is written. Writing first would lose one of
            // them: red and blue would end as blue and blue.
            const ZDPropertyValue first = valueForKey(g, K::FillColor), last = valueForKey(g, K::GradientColor);
            // If either colour does not apply to this graphic, neither is changed, so a half swap
            // cannot happen.
            if (!first.isApplicable() || !last.isApplicable()) return;
            setValueForKey(g, last.first, K::FillColor, g.undoManager());
            setValueForKey(g, first.first, K::GradientColor, g.undoManager());
        },
        undoString("Swap Colors"), asControl(sender));
}

// ---- the canvas fill pane

ZDICanvasFill::ZDICanvasFill(const fnd::Value& d) : ZDIFill(d) { setInspectorType(CanvasPane); }

std::string ZDICanvasFill::displayName() const { return paneTitle(dictionary(), "Canvas Fill"); }

void ZDICanvasFill::awakeFromNib() {
    // The base set-up runs first; then the canvas version drops the first item of the kind menu.
    // The other code selects and reads items by tag, so the shift in positions does not change the
    // codes.
    ZDIFill::awakeFromNib();
    if (kit::PopUpButton* p = fillTypePopUp(); p && p->menu() && p->numberOfItems() > 0) {
        p->menu()->removeItemAt(0);
        p->selectItemAtIndex(0);
    }
}

std::vector<ZDModel*> ZDICanvasFill::canvasesWithoutBackground() const {
    std::vector<ZDModel*> out;
    const ZDContainingInspector* group = containingInspector();
    if (!group || group->readOnly()) return out;
    for (ZDModel* m : group->selectedModels())
        if (m && !m->canvasBackgroundGraphic() && !(m->portfolio() && m->portfolio()->readOnly())) out.push_back(m);
    return out;
}

// The base finds no graphic on a canvas without a background, so the pane also stays when such a
// canvas could be given one.
bool ZDICanvasFill::skipIfNotEnabled() const { return ZDIFill::skipIfNotEnabled() && canvasesWithoutBackground().empty(); }

void ZDICanvasFill::update() {
    // While backgrounds are taken in, the controls keep what the user chose.
    if (adopting_) return;
    // Stand-ins are made again each time: they show the canvas's colour of now.
    const auto missing = canvasesWithoutBackground();
    std::vector<std::pair<ZDModel*, std::shared_ptr<Graphic>>> next;
    for (ZDModel* m : missing) next.emplace_back(m, m->makeCanvasBackgroundGraphic());
    standIns_ = std::move(next);
    shown_ = inspectedGraphics();
    for (const auto& [m, g] : standIns_) shown_.push_back(g);
    ZDIFill::update();
}

bool ZDICanvasFill::adoptBackgrounds() {
    const auto missing = canvasesWithoutBackground();
    if (missing.empty()) return false;
    for (ZDModel* m : missing) {
        auto it = std::find_if(standIns_.begin(), standIns_.end(), [m](const auto& e) { return e.first == m; });
        m->setCanvasBackgroundGraphic(it != standIns_.end() ? it->second : m->makeCanvasBackgroundGraphic(),
                                      m->undoManager());
    }
    standIns_.clear();
    // The group inspects the new backgrounds at once: the action that follows writes to them.
    if (ZDContainingInspector* group = containingInspector()) {
        // The flag makes update return at once while the group changes what it inspects. Otherwise
        // a refresh could reset a control before the pending action has read the user's choice
        // from it.
        adopting_ = true;
        group->inspectSelectedCanvasesWithTheirBackgrounds();
        adopting_ = false;
    }
    // Taken again after the group has switched, so that the list holds the installed backgrounds.
    shown_ = inspectedGraphics();
    return true;
}

const kit::ActionTable& ZDICanvasFill::actionTable() const {
    // Every fill action, and the plastic ones, first give the canvases their backgrounds.
    static const kit::ActionTable table = [this] {
        // Chains to the fill pane's table; the entries added below take the place of those with
        // the same selector.
        kit::ActionTable t(&ZDIFill::actionTable(), {});
        std::vector<kit::Selector> names;
        for (const auto& entry : fillActions()) names.push_back(entry.first);
        // The plastic actions belong to the base pane and are not in fillActions, so they are
        // named by hand. A further plastic action needs a line here to get the same treatment.
        names.emplace_back("plasticAngleAction:");
        names.emplace_back("plasticCurveAction:");
        for (const kit::Selector& sel : names)
            t.add(sel, [sel](kit::Responder& r, kit::Object* sender) {
                auto& pane = static_cast<ZDICanvasFill&>(r);
                // Order matters: backgrounds are installed, then the real action runs on them,
                // then the pane refreshes if any were added.
                const bool adopted = pane.adoptBackgrounds();
                // Looks the action up in the fill pane's table by its qualified name. A plain
                // virtual call would find this wrapper again and recurse without end.
                if (const auto* h = pane.ZDIFill::actionTable().find(sel)) (*h)(r, sender);
                // The controls kept the user's choice while the new backgrounds were taken in.
                if (adopted) pane.runUpdate();
            });
        return t;
    }();
    return table;
}
