/*
 * Builds the pane's controls in code and keeps them in step with the selected canvases that can be
 * written. update() collects those models, hands them to the scale controller and fills the x and
 * y fields through updateRulerOrigin(). An edit runs the other way: setCanvasOrigin() turns the
 * shown number back into canvas coordinates and sets it on each model. Shown and stored origins
 * differ by the corner of the finite canvas, so both directions must use the same offset. Until
 * makeBody() has run the field pointers are null and both refresh methods return at once.
 */
#include "inspectors.subproj/canvas/ZDIRulerUnits.h"

#include <cmath>

#include "DravelShapes/ZDModel.h"
#include "ZorvInspector/ZIInspector.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDPopUpButton.h"
#include "inspectors.subproj/controls/ZDScaleUIController.h"
#include "kit/PopUpButton.h"

namespace {
// A ruler origin of (150, 80) on a canvas whose finite rectangle starts at (100, 50) shows as (50,
// 30). setCanvasOrigin() adds the same corner back.
draw::Point shownOrigin(const ZDModel& m) {
    const draw::Rect r = m.finiteCanvasRect();
    return {m.rulerOrigin().x - r.origin.x, m.rulerOrigin().y - r.origin.y};
}
// A NaN on either side counts as different, so such an origin shows as mixed among several
// canvases. Otherwise the comparison is exact, without a tolerance.
bool differs(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }
}  // namespace

ZDIRulerUnits::ZDIRulerUnits(const fnd::Value& d)
    : ZDDisclosableInspector(d), scaleController_(std::make_unique<ZDScaleUIController>()) {
    setInspectorType(CanvasPane);
    unitObserver_ = zdpane::refreshOnUnitChanges(*this);
}
ZDIRulerUnits::~ZDIRulerUnits() = default;

void ZDIRulerUnits::registerPane() {
    ZIInspector::registerInspectorClass("ZDIRulerUnits",
                                        [](const fnd::Value& d) { return std::make_shared<ZDIRulerUnits>(d); });
    registerNib("RulerUnits-6", [](ZDDisclosableInspector& owner) {
        auto* pane = dynamic_cast<ZDIRulerUnits*>(&owner);
        return pane ? pane->makeBody() : nullptr;
    });
}

std::unique_ptr<kit::View> ZDIRulerUnits::makeBody() {
    auto v = zdpane::body(128);
    unitsLabel = zdpane::label(*v, {12, 8, 80, 20}, fnd::localizedString("Units:"));
    auto* units = v->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{96, 6, 190, 24}));
    scaleLabel = zdpane::label(*v, {12, 36, 80, 20}, fnd::localizedString("Scale:"));
    auto* scales = v->addSubview(std::make_unique<ZDPopUpButton>(draw::Rect{96, 34, 120, 24}));
    auto* field = v->addSubview(std::make_unique<kit::TextField>(draw::Rect{96, 34, 120, 22}));
    auto* check = zdpane::checkbox(*v, {222, 36, 64, 20}, fnd::localizedString("On"));
    // The scale popup and the text field lie at the same spot; the controller receives both, and
    // has all its controls before awakeFromNib() runs.
    scaleController_->setControls(v.get(), units, scales, field, check);
    scaleController_->awakeFromNib();

    originTextField = zdpane::label(*v, {12, 70, 80, 20}, fnd::localizedString("Origin:"));
    canvasOriginXLabel = zdpane::label(*v, {96, 70, 16, 20}, "x");
    canvasOriginXTextField = v->addSubview(std::make_unique<UnitTextField>(draw::Rect{112, 68, 76, 22}));
    canvasOriginYLabel = zdpane::label(*v, {196, 70, 16, 20}, "y");
    canvasOriginYTextField = v->addSubview(std::make_unique<UnitTextField>(draw::Rect{212, 68, 76, 22}));
    for (UnitTextField* f : {canvasOriginXTextField, canvasOriginYTextField}) {
        f->setUsePartialDecrements(false);
        actions_.wire(f, "setCanvasOrigin:", [this](kit::Object* s) { setCanvasOrigin(s); });
    }
    zdpane::label(*v, {12, 98, 276, 20}, fnd::localizedString("The rulers count from the origin."))->setEnabled(false);
    return v;
}

void ZDIRulerUnits::update() {
    if (!canvasOriginXTextField) return;
    std::vector<std::shared_ptr<ZDModel>> models;
    for (ZDModel* m : zdpane::writableModels(*this)) models.push_back(m->shared_from_this());
    scaleController_->setModels(models);
    updateRulerOrigin();
    originTextField->setEnabled(!models.empty());
}

void ZDIRulerUnits::updateRulerOrigin() {
    if (!canvasOriginXTextField) return;
    const std::vector<ZDModel*> models = zdpane::writableModels(*this);
    const bool any = !models.empty();
    for (kit::Control* c :
         std::initializer_list<kit::Control*>{canvasOriginXTextField, canvasOriginYTextField, canvasOriginXLabel,
                                              canvasOriginYLabel, unitsLabel, scaleLabel})
        c->setEnabled(any);
    if (!any) {
        canvasOriginXTextField->setStringValue("");
        canvasOriginYTextField->setStringValue("");
        return;
    }
    // The first canvas is the reference: shown origins (0, 10) and (0, 20) give 0 for x and the
    // mixed marker for y.
    const draw::Point first = shownOrigin(*models.front());
    bool mixedX = false, mixedY = false;
    for (std::size_t i = 1; i < models.size(); ++i) {
        const draw::Point p = shownOrigin(*models[i]);
        mixedX |= differs(p.x, first.x);
        mixedY |= differs(p.y, first.y);
    }
    const auto scale = models.front()->displayScale();
    auto show = [&](UnitTextField* f, bool mixed, double value) {
        f->setScale(scale);
        // The scale is refreshed even while the user types, but the text is left alone so that a
        // refresh does not wipe out an uncommitted entry.
        if (f->hasUncommittedEdits()) return;
        if (mixed)
            f->setStringValue(UnitTextField::MixedValues);
        else
            f->setDoubleValue(value);
    };
    show(canvasOriginXTextField, mixedX, first.x);
    show(canvasOriginYTextField, mixedY, first.y);
}

void ZDIRulerUnits::setCanvasOrigin(kit::Object* sender) {
    auto* field = dynamic_cast<UnitTextField*>(sender);
    if (!field) return;
    const std::string text = field->stringValue();
    // Committing the untouched mixed marker must leave the differing origins as they are.
    if (text == UnitTextField::MixedValues) return;
    if (text.empty()) return updateRulerOrigin();
    const double value = field->doubleValue();
    // NaN, infinities and magnitudes above 1e10 are refused before a model is touched.
    if (!std::isfinite(value) || std::fabs(value) > 1e10) return zdpane::beep();
    fnd::UndoManager* um = nullptr;
    for (ZDModel* m : zdpane::writableModels(*this)) {
        draw::Point origin = m->rulerOrigin();
        const draw::Rect r = m->finiteCanvasRect();
        // Only the edited axis changes, and each canvas adds its own corner: entering 20 stores x
        // = 120 where the canvas starts at 100, and x = 20 where it starts at 0.
        if (field == canvasOriginXTextField)
            origin.x = r.origin.x + value;
        else
            origin.y = r.origin.y + value;
        m->setRulerOrigin(origin, um = m->undoManager());
    }
    zdpane::nameUndo(*this, "Change Origin", um);
}
