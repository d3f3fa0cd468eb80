/*
 * Builds and runs the corner radius row: a picture, a field and a stepper, the last two tied to
 * one action. update() reads the radius of the editable graphics into the controls, and
 * cornerRadiusAction() writes one number back to them and runs the update again.
 * addCornerControls() has to come first, since awakeFromNib() and update() do nothing until the
 * field exists.
 */
#include "inspectors.subproj/object/ZDICorner.h"

#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/object/ZDPaneBody.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/ImageView.h"
#include "kit/Stepper.h"
#include "kit/TextField.h"
#include "kit/View.h"

ZDICorner::~ZDICorner() = default;

const kit::ActionTable& ZDICorner::actionTable() const {
    static const kit::ActionTable table =
        kit::ActionTable::of<ZDICorner>(kit::Responder::actionTable(), {{"cornerRadiusAction:", &ZDICorner::cornerRadiusAction}});
    return table;
}

void ZDICorner::addCornerControls(kit::View& body, double y) {
    // The icon is registered by name once for the whole process, however many panes are built, and
    // has to be there before paneTemplateImage() asks for it below.
    static bool registered = false;
    if (!registered) {
        registered = true;
        auto image = kit::Image::fromDrawing("cornerRadius", {18, 18}, [](draw::Context& c, const draw::Rect& r) {
            // A rounded corner.
            const double x0 = r.origin.x + 3, y0 = r.origin.y + 3;
            // In an 18 by 18 rectangle at the origin the corners come out as (3, 3) and (15, 15):
            // the line runs from (3, 3) to (3, 8), bends to (10, 15) and ends at (15, 15).
            const double x1 = r.origin.x + r.size.width - 3, y1 = r.origin.y + r.size.height - 3;
            draw::BezierPath p;
            p.moveTo({x0, y0});
            p.lineTo({x0, y1 - 7});
            p.curveTo({x0 + 7, y1}, {x0, y1 - 3}, {x0 + 3, y1});
            p.lineTo({x1, y1});
            c.setLineWidth(1.5);
            c.stroke(p, draw::Color::blackColor());
        });
        image->setTemplate(true);
        kit::ImageRegistry::shared().registerImage(image);
    }
    auto picture = std::make_unique<kit::ImageView>(draw::Rect{8, y, 22, 22});
    picture->setImage(paneTemplateImage("cornerRadius", {18, 18}));
    // The body takes ownership of each control; the members are plain pointers, good only while
    // the body keeps them.
    cornerRadiusImage = static_cast<kit::ImageView*>(body.addSubview(std::move(picture)));
    auto field = std::make_unique<UnitTextField>(draw::Rect{34, y, 90, 22});
    field->setTarget(this);
    field->setAction(kit::Selector("cornerRadiusAction:"));
    field->setToolTip("Corner radius");
    cornerRadiusTextField = static_cast<UnitTextField*>(body.addSubview(std::move(field)));
    auto stepper = std::make_unique<kit::Stepper>(draw::Rect{126, y, 16, 22});
    stepper->setMinValue(0);
    stepper->setMaxValue(1000);
    stepper->setIncrement(1);
    stepper->setTarget(this);
    stepper->setAction(kit::Selector("cornerRadiusAction:"));
    cornerRadiusStepper = static_cast<kit::Stepper*>(body.addSubview(std::move(stepper)));
}

void ZDICorner::awakeFromNib() {
    if (!cornerRadiusTextField) return;
    auto points = std::make_shared<ZDScale>();
    (void)points->setScaleString("1pt=1pt", nullptr);
    cornerRadiusTextField->setScale(points);
    cornerRadiusTextField->allowNegativeNumbers(false);
    cornerRadiusTextField->allowZero(true);
    cornerRadiusTextField->setUsePartialDecrements(false);
}

void ZDICorner::update() {
    if (!cornerRadiusTextField) return;
    const ZDPropertyValue radius = ZDStylePanes::read(editableGraphics(), ZDPropertyKey::CornerRadius);
    const double r1 = ZDStylePanes::firstReal(radius);
    const bool mixed = radius.isMixed();
    if (!radius.isApplicable()) {
        cornerRadiusTextField->setStringValue("");
        cornerRadiusTextField->setEnabled(false);
        if (cornerRadiusImage) cornerRadiusImage->setEnabled(false);
        return;
    }
    if (cornerRadiusImage) cornerRadiusImage->setEnabled(true);
    cornerRadiusTextField->setEnabled(true);
    // A refresh must not wipe a number the user is still typing, so the field is set only when it
    // holds no uncommitted edits. The stepper is set either way, from the first radius even when
    // the graphics differ.
    if (!cornerRadiusTextField->hasUncommittedEdits()) {
        if (mixed) cornerRadiusTextField->setStringValue(UnitTextField::MixedValues);
        else cornerRadiusTextField->setDoubleValue(r1);
    }
    if (cornerRadiusStepper) cornerRadiusStepper->setDoubleValue(r1);
}

void ZDICorner::cornerRadiusAction(kit::Object* sender) {
    auto* control = dynamic_cast<kit::Control*>(sender);
    if (!control) return;
    const bool field = control == static_cast<kit::Control*>(cornerRadiusTextField);
    // The placeholder for differing radii is no number: committing it untouched must leave each
    // graphic its own radius.
    if (field && control->stringValue() == UnitTextField::MixedValues) return;
    double value = field ? cornerRadiusTextField->doubleValue() : control->doubleValue();
    if (!std::isfinite(value)) return;
    // A negative number counts as no rounding: -4 is written as 0.
    if (value < 0) value = 0;
    ZDStylePanes::write(*this, {{ZDPropertyKey::CornerRadius, fnd::Value(value)}}, undoString("Set Corner Radius"), control);
    runUpdate();
}
