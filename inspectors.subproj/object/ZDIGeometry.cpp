/*
 * Shows and edits the position, size, rotation, flips and scaling option of the inspected
 * graphics, and the placement of labels on their lines. update() folds the graphics into a first
 * value plus a mixed flag per property and fills the controls; the actions go the other way,
 * changing the editable graphics inside a named undo step. Positions are shown relative to the
 * canvas's ruler origin and to one reference point per axis (xState_, yState_), so reading and
 * writing must convert alike. While movable knobs are selected, x and y stand for the knobs of the
 * last graphic instead. A slider rotation spans several calls, joined by manipulating_ and
 * groupTurns_ from mouse down to mouse up.
 */
#include "inspectors.subproj/object/ZDIGeometry.h"

#include <cmath>
#include <set>

#include "DravelDocument/GraphDocument.h"
#include "DravelScale/ZDDistanceParse.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/ZDSelectedKnobPoints.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDPaneBody.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"
#include "kit/TextView.h"

namespace K = ZDPropertyKey;
using ZDStylePanes::firstBool;
using ZDStylePanes::firstInt;
using ZDStylePanes::firstReal;
#include "kit/Window.h"

namespace {

// NaN on either side counts as different.
bool differs(double a, double b) { return !(a == b); }

// The x the field shows for a rectangle: state 0 is the origin, 1 the middle, 2 the far edge. With
// origin 10 and width 40 that gives 10, 30 and 50. dimensionTextFieldAction() holds the inverse,
// so the two must change together.
double referenceX(const draw::Rect& r, unsigned state) {
    return state == 1 ? r.origin.x + r.size.width * 0.5 : state == 2 ? r.origin.x + r.size.width : r.origin.x;
}
// The same rule for y, driven by yState_ and the height.
double referenceY(const draw::Rect& r, unsigned state) {
    return state == 1 ? r.origin.y + r.size.height * 0.5 : state == 2 ? r.origin.y + r.size.height : r.origin.y;
}

// Indexed by xState_ and yState_: one image for each state, so the number of names must match the
// modulus in the state actions.
const char* const xImages[] = {"positionX", "positionX1", "positionX2"};
const char* const yImages[] = {"positionY", "positionY1", "positionY2"};

void setTextEnabledColor(kit::TextField* field, bool enabled) {
    // A label draws its text in the disabled colour while disabled.
    if (field) field->setEnabled(enabled);
}

// A pop-up's items tagged 0..last: on (single value) or mixed where their
// code occurs, off otherwise.
void markItems(kit::PopUpButton* popUp, const std::set<long>& occurring, bool mixed, long last, bool byTag) {
    // With byTag the code is looked up as an item's tag, otherwise it is the item's index. Codes
    // without an item are skipped, so a menu may offer fewer choices than 0 to last.
    for (long code = 0; code <= last; ++code) {
        long index = byTag ? popUp->indexOfItemWithTag(code) : code;
        kit::MenuItem* item = index >= 0 ? popUp->itemAtIndex(index) : nullptr;
        if (!item) continue;
        const bool on = occurring.count(code) != 0;
        // Mixed is given to each code that occurs, not just to one: graphics with options 0 and 2
        // put the mixed mark on both items and turn the others off.
        item->setState(on ? (mixed ? kit::ControlState::Mixed : kit::ControlState::On) : kit::ControlState::Off);
    }
}

}  // namespace

// Takes groups as single graphics: update() and rotationAction() handle a Group with its own
// bounds and a derived angle, so members listed beside it would be counted and turned a second
// time.
ZDIGeometry::ZDIGeometry(const fnd::Value& d) : ZDDisclosableInspector(d) {
    setInspectorType(GraphicPane);
    setGraphicInspectorFilter(SelectedGraphicsWithoutGroupContents);
}

ZDIGeometry::~ZDIGeometry() = default;

// The title comes from the pane's dictionary when it has a string under "label"; a missing or
// non-string entry falls back to "Position".
std::string ZDIGeometry::displayName() const {
    return dictionary()["label"].isString() ? dictionary()["label"].stringValue() : std::string("Position");
}

// Built on the first call and shared by all instances, so it can hold nothing that differs from
// pane to pane. An action needs a row here to be found by its selector string.
const kit::ActionTable& ZDIGeometry::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDIGeometry>(
        kit::Responder::actionTable(),
        {{"dimensionTextFieldAction:", &ZDIGeometry::dimensionTextFieldAction},
         {"xStateAction:", &ZDIGeometry::xStateAction},
         {"yStateAction:", &ZDIGeometry::yStateAction},
         {"rotationAction:", &ZDIGeometry::rotationAction},
         {"flipHorizontally:", &ZDIGeometry::flipHorizontally},
         {"flipVertically:", &ZDIGeometry::flipVertically},
         {"aspectRatioAction:", &ZDIGeometry::aspectRatioAction},
         {"labelPositionSliderAction:", &ZDIGeometry::labelPositionSliderAction},
         {"labelOffsetSliderAction:", &ZDIGeometry::labelOffsetSliderAction},
         {"orientationPopUpAction:", &ZDIGeometry::orientationPopUpAction}});
    return table;
}

void ZDIGeometry::awakeFromNib() {
    // These limits match dimensionTextFieldAction(), which accepts a percentage for a size and
    // refuses sizes that are not above zero.
    for (UnitTextField* f : {widthTextField, heightTextField}) {
        if (!f) continue;
        f->allowNegativeNumbers(false);
        f->allowZero(false);
        f->allowPercentages(true);
        f->setIncrementByTinyUnits(false);
    }
    // x and y keep negative numbers and zero, since they are measured from the ruler origin and a
    // graphic may lie on either side of it.
    for (UnitTextField* f : {xTextField, yTextField}) {
        if (!f) continue;
        f->setIncrementByTinyUnits(false);
        f->setUsePartialDecrements(false);
    }
    setStateImage(xTextFieldButton, xImage_);
    setStateImage(yTextFieldButton, yImage_);
}

// An injected selectionSource_ takes precedence over the document window's graphic view, even when
// it returns null. Callers must expect null, which is the result without a window or view.
const ZDSelection* ZDIGeometry::knobSelection() const {
    if (selectionSource_) return selectionSource_();
    ZDDocumentWindow* own = ownDocumentWindow();
    GraphicView* gv = own ? own->graphicView() : nullptr;
    return gv ? gv->selection() : nullptr;
}

// Tests the last graphic of the list, the same one knobModePoints() reads. The two must agree, or
// the fields would show knob points while typing moved whole graphics.
bool ZDIGeometry::inKnobMode(const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    const ZDSelection* s = knobSelection();
    return s && !s->selectedKnobs().empty() && !graphics.empty() &&
           canMoveSelectedKnobs(*graphics.back(), s->selectedKnobs());
}

// The optional carries the mode as well as the points: update() treats any value as knob mode and
// nullopt as the ordinary display of bounds.
std::optional<std::vector<draw::Point>> ZDIGeometry::knobModePoints(
    const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    const ZDSelection* s = knobSelection();
    if (!s || s->selectedKnobs().empty() || graphics.empty()) return std::nullopt;
    return movableSelectedKnobPoints(*graphics.back(), s->selectedKnobs());
}

// May be null when the pane has no containing inspector or canvas. The setters get this pointer as
// it is, so they must accept null.
fnd::UndoManager* ZDIGeometry::canvasUndoManager() const {
    ZDContainingInspector* g = containingInspector();
    ZDModel* m = g ? g->graphModel() : nullptr;
    return m ? m->undoManager() : nullptr;
}

// Prefers the document's undo manager and falls back to the canvas's. Steps are named and grouped
// on this one, while the setters record through canvasUndoManager().
fnd::UndoManager* ZDIGeometry::stepUndoManager() {
    ZDContainingInspector* g = containingInspector();
    GraphDocument* doc = g ? g->graphDocument() : nullptr;
    return doc && doc->undoManager() ? doc->undoManager() : canvasUndoManager();
}

// Names the step on stepUndoManager(), so it has to run once the change belongs to the current
// step. An empty name leaves the step's present name alone.
void ZDIGeometry::nameStep(const std::string& key) {
    const std::string name = undoString(key);
    fnd::UndoManager* um = stepUndoManager();
    if (um && !name.empty()) um->setActionName(name);
}

// Registration comes before the lookup, as the name may be one of the geometry images. A name the
// registry does not know leaves the button with its former image.
void ZDIGeometry::setStateImage(kit::Button* button, const std::string& name) {
    if (!button) return;
    registerGeometryImages();
    if (kit::ImageRegistry::shared().imageNamed(name))
        button->setImage(paneTemplateImage(name, {16, 16}));
}

// ---- display

void ZDIGeometry::update() {
    // Without the x field there is nothing to fill. yTextField, widthTextField and heightTextField
    // are used below with no check of their own, so a nib that supplies xTextField must supply
    // those as well.
    if (!xTextField) return;
    // In the label colour of the appearance now.
    setStateImage(xTextFieldButton, xImage_);
    setStateImage(yTextFieldButton, yImage_);
    const std::vector<std::shared_ptr<Graphic>>& graphics = inspectedGraphics();
    ZDContainingInspector* group = containingInspector();
    ZDModel* canvas = group ? group->graphModel() : nullptr;
    std::shared_ptr<const ZDScale> scale;
    draw::Point origin{0, 0};
    // Scale and origin are the canvas's, taken once when at least one graphic belongs to a model.
    // Otherwise the origin stays at 0, 0 and the fields get an empty scale.
    if (canvas)
        for (const auto& g : graphics)
            if (g->model()) {
                scale = canvas->displayScale();
                origin = canvas->rulerOrigin();
                break;
            }
    // The selected knobs' points, read once for the mode and the fields.
    const std::optional<std::vector<draw::Point>> knobPoints = knobModePoints(graphics);
    // Decided by whether points were returned, so knob mode and the values shown come from one
    // reading.
    const bool knobMode = knobPoints.has_value();

    // The names ending in 1, with x, y, fh and fv, hold the first graphic's values; later graphics
    // are only compared with them and raise the mixed flags.
    double x = 0, y = 0, w1 = 0, h1 = 0, r1 = 0;
    bool mixedX = false, mixedY = false, mixedW = false, mixedH = false, mixedOption = false, mixedRotation = false;
    bool fh = false, fv = false, mixedFH = false, mixedFV = false;
    int s1 = 0;
    std::set<long> options;
    std::size_t positioned = 0, rotatable = 0, labels = 0;
    double p1 = 0.5, q1 = 0.5;
    int t1 = 0;
    bool mixedOrientation = false;
    std::set<long> orientations;

    // Fills x, y and positioned only. rotatable and labels stay 0, which further down disables
    // rotation and keeps the label row hidden.
    if (knobMode) {
        const Graphic& g = *graphics.back();
        const draw::Point o = g.model() ? g.model()->rulerOrigin() : draw::Point{0, 0};
        bool first = true;
        for (const draw::Point& p : *knobPoints) {
            if (first) {
                x = p.x;
                y = p.y;
                first = false;
            } else {
                // A mixed flag, once raised, stays raised, even if later points match the first
                // again.
                mixedX = mixedX || differs(p.x, x);
                mixedY = mixedY || differs(p.y, y);
            }
            ++positioned;
        }
        // The origin is taken off after the comparison: it is the same for all the points and
        // cannot change whether they differ.
        x -= o.x;
        y -= o.y;
    } else {
        bool firstBounds = true, firstRotation = true, firstLabel = true;
        // Each graphic's values, read by key.
        enum { LabelRotationType, LabelPosition, LabelOffset, Bounds, ScalingOptions, FlippedH, FlippedV, Rotation };
        // The enum's constants serve as positions in this key list. Both must keep the same order,
        // or a read such as value(g, Bounds) would fetch another property.
        ZDStylePanes::KeyReader value({K::LabelRotationType, K::LabelPosition, K::LabelOffset, K::Bounds,
                                       K::ScalingOptions, K::FlippedHorizontally, K::FlippedVertically, K::Rotation});
        for (const auto& gp : graphics) {
            const Graphic& g = *gp;
            // Only solid graphics are asked, and the key applies only to a label on a line, so an
            // applicable value is what makes a graphic count as a label here.
            if (const ZDPropertyValue type = g.isSolidGraphic() ? value(g, LabelRotationType) : ZDPropertyValue();
                type.isApplicable()) {
                const int t = firstInt(type);
                if (firstLabel) {
                    // The sliders have no mixed display: they take position and offset from the
                    // first label, while the orientation is compared across all of them.
                    p1 = firstReal(value(g, LabelPosition), 0.5);
                    q1 = firstReal(value(g, LabelOffset), 0.5);
                    t1 = t;
                    firstLabel = false;
                } else if (t != t1) {
                    mixedOrientation = true;
                }
                orientations.insert(t);
                ++labels;
            }
            // The label values above are read before this test, so a label whose bounds cannot be
            // set still counts in labels but not in positioned.
            if (!g.canSetBounds()) continue;
            draw::Rect f;
            // Bounds that cannot be read leave the graphic out altogether, before it can become
            // the first value others are compared with.
            if (!ZDPropertyValues::rectFrom(value(g, Bounds).first, f)) continue;
            f.origin.x -= origin.x;
            f.origin.y -= origin.y;
            const int s = firstInt(value(g, ScalingOptions));
            // Only codes the pop-up has an item for are collected for marking.
            if (s >= 0 && s <= 4) options.insert(s);
            // Comparing reference points makes the mixed state depend on the chosen state.
            // Graphics spanning 10 to 50 and 20 to 40 differ at state 0 but agree at state 1,
            // where both give 30.
            const double rx = referenceX(f, xState_), ry = referenceY(f, yState_);
            if (firstBounds) {
                x = rx;
                y = ry;
                w1 = f.size.width;
                h1 = f.size.height;
                s1 = s;
                // A first graphic that is not magnetic leaves fh and fv false, so the flip buttons
                // end up off whatever follows.
                if (g.isMagneticGraphic()) {
                    fh = firstBool(value(g, FlippedH));
                    fv = firstBool(value(g, FlippedV));
                }
                firstBounds = false;
            } else {
                mixedOption = mixedOption || s != s1;
                mixedX = mixedX || differs(rx, x);
                mixedY = mixedY || differs(ry, y);
                mixedW = mixedW || differs(f.size.width, w1);
                mixedH = mixedH || differs(f.size.height, h1);
                // A graphic without flip values cannot agree with the first one, so it makes both
                // flips mixed.
                if (!g.isMagneticGraphic()) {
                    mixedFH = mixedFV = true;
                } else {
                    mixedFH = mixedFH || firstBool(value(g, FlippedH)) != fh;
                    mixedFV = mixedFV || firstBool(value(g, FlippedV)) != fv;
                }
            }
            ++positioned;
            // Only graphics that can turn have the rotation key.
            if (const ZDPropertyValue rotation = value(g, Rotation); rotation.isApplicable()) {
                // A group has no angle of its own to read, so the angle its members share stands
                // in for it.
                const double r = g.isGroup() ? shownGroupAngle(static_cast<const Group&>(g)) : firstReal(rotation);
                if (firstRotation) {
                    r1 = r;
                    firstRotation = false;
                } else {
                    mixedRotation = mixedRotation || differs(r, r1);
                }
                ++rotatable;
            }
        }
    }

    // Label controls in the place of x and y.
    const bool hasLabels = labels > 0;
    setTextEnabledColor(labelTitle, hasLabels);
    // The title shares its place with the x controls: it shows with the labels' row.
    for (kit::View* v : std::initializer_list<kit::View*>{labelTitle, labelPositionTitleTextField, labelPositionSlider,
                                                          labelPositionRightButton, labelOffsetLeftButton,
                                                          labelOffsetSlider, labelOffsetRightButton, orientationPopUp})
        if (v) v->setHidden(!hasLabels);
    for (kit::View* v : std::initializer_list<kit::View*>{xTextFieldButton, xTextField, yTextFieldButton, yTextField})
        if (v) v->setHidden(hasLabels);
    if (labelPositionSlider) labelPositionSlider->setDoubleValue(p1);
    if (labelOffsetSlider) labelOffsetSlider->setDoubleValue(q1);
    for (kit::Control* c : std::initializer_list<kit::Control*>{labelOffsetSlider, labelOffsetLeftButton, labelOffsetRightButton})
        if (c) c->setEnabled(hasLabels);
    // Mixed orientations clear the selection (index -1) and leave the marks to show which ones
    // occur.
    if (orientationPopUp) {
        if (!mixedOrientation) orientationPopUp->selectItemWithTag(t1);
        else orientationPopUp->selectItemAtIndex(-1);
        markItems(orientationPopUp, orientations, mixedOrientation, 10, true);
    }

    // Position.
    auto showValue = [&](UnitTextField* f, bool mixed, double value) {
        // Enabling and the scale are refreshed in any case, but text still being typed is kept: a
        // redisplay in the middle of an edit must not overwrite it.
        f->setEnabled(true);
        f->setScale(scale);
        if (f->hasUncommittedEdits()) return;
        if (mixed) f->setStringValue(UnitTextField::MixedValues);
        else f->setDoubleValue(value);
    };
    // Covers an empty selection and one of labels alone. x and y are then hidden or have nothing
    // to show, so they are blanked instead of keeping an earlier graphic's numbers.
    if (positioned == 0 || positioned == labels) {
        for (kit::Control* c : std::initializer_list<kit::Control*>{xTextFieldButton, xTextField, yTextFieldButton, yTextField})
            if (c) c->setEnabled(false);
        xTextField->setStringValue("");
        yTextField->setStringValue("");
    } else {
        if (xTextFieldButton) xTextFieldButton->setEnabled(true);
        if (yTextFieldButton) yTextFieldButton->setEnabled(true);
        showValue(xTextField, mixedX, x);
        showValue(yTextField, mixedY, y);
    }

    // Also reached in knob mode, where no graphic is counted as rotatable. It has to come before
    // the early return below, or the rotation controls would keep their last state.
    if (rotatable == 0) {
        setRotationTextFieldValue(0);
        if (rotationTextField) rotationTextField->setEnabled(false);
        if (rotationSlider) {
            rotationSlider->setDoubleValue(0);
            rotationSlider->setEnabled(false);
        }
    }

    // Knobs are points and have no size, so in knob mode the size, scaling and flip controls are
    // cleared along with those of an empty selection.
    if (positioned == 0 || knobMode) {
        if (aspectRatioPopup) aspectRatioPopup->setEnabled(false);
        for (kit::Control* c : std::initializer_list<kit::Control*>{widthTextFieldButton, heightTextFieldButton, widthTextField,
                                                                    heightTextField})
            if (c) c->setEnabled(false);
        widthTextField->setStringValue("");
        heightTextField->setStringValue("");
        for (kit::Button* b : {flipHorizontallyButton, flipVerticallyButton})
            if (b) {
                b->setEnabled(false);
                b->setState(kit::ControlState::Off);
            }
        // Everything after this needs a first graphic's bounds in w1, h1 and s1.
        return;
    }
    if (aspectRatioPopup) {
        aspectRatioPopup->setEnabled(true);
        if (!mixedOption) aspectRatioPopup->selectItemAtIndex(s1);
        else aspectRatioPopup->selectItemAtIndex(-1);
        markItems(aspectRatioPopup, options, mixedOption, 4, false);
    }
    if (widthTextFieldButton) widthTextFieldButton->setEnabled(true);
    if (heightTextFieldButton) heightTextFieldButton->setEnabled(true);
    showValue(widthTextField, mixedW, w1);
    showValue(heightTextField, mixedH, h1);
    // Differing angles disable the slider, which can show one angle only, but leave the field open
    // so that typing can give all the graphics the same angle.
    if (rotatable > 0 && rotationTextField && rotationSlider) {
        rotationTextField->setEnabled(true);
        if (!mixedRotation) {
            rotationSlider->setEnabled(true);
            if (!rotationTextField->hasUncommittedEdits()) setRotationTextFieldValue(r1);
        } else {
            rotationSlider->setEnabled(false);
            rotationTextField->setStringValue(UnitTextField::MixedValues);
        }
        rotationSlider->setDoubleValue(double(float(r1)));
    }
    if (flipHorizontallyButton) {
        flipHorizontallyButton->setEnabled(true);
        // On needs all the graphics flipped: one flipped among unflipped ones is mixed and shows
        // as off.
        flipHorizontallyButton->setState(fh && !mixedFH ? kit::ControlState::On : kit::ControlState::Off);
    }
    if (flipVerticallyButton) {
        flipVerticallyButton->setEnabled(true);
        flipVerticallyButton->setState(fv && !mixedFV ? kit::ControlState::On : kit::ControlState::Off);
    }
}

// ---- reference points

void ZDIGeometry::xStateAction(kit::Object*) {
    // Cycles 0, 1, 2 and back to 0. No graphic changes and no undo step is made; only the point
    // the x field refers to moves, so the display has to be read again.
    xState_ = (xState_ + 1) % 3;
    xImage_ = xImages[xState_];
    setStateImage(xTextFieldButton, xImage_);
    runUpdate();
}

void ZDIGeometry::yStateAction(kit::Object*) {
    yState_ = (yState_ + 1) % 3;
    yImage_ = yImages[yState_];
    setStateImage(yTextFieldButton, yImage_);
    runUpdate();
}

// ---- rotation

double ZDIGeometry::shownGroupAngle(const Group& group) {
    // The angle its turnable members share, as the virtual group of a
    // selection shows it; 0 when they differ or none turns.
    std::vector<Graphic*> flat;
    // The cast is needed because the collecting method is not const; the members are only read
    // here.
    const_cast<Group&>(group).addFlattenedGraphics(flat);
    bool first = true;
    double shared = 0;
    for (const Graphic* g : flat) {
        // Nested groups are skipped because their members are judged one by one, and graphics that
        // cannot turn have no say in the shared angle.
        if (g == &group || g->isGroup() || !g->canRotate()) continue;
        // Angles are brought into 0 to 360 before comparing, so members at -90 and 270 count as
        // equal.
        double r = std::fmod(g->rotation(), 360.0);
        if (r < 0) r += 360;
        if (first) {
            shared = r;
            first = false;
        } else if (std::fabs(r - shared) > 1e-9) {
            // One differing member settles the result. Since 0 can also be a truly shared angle, a
            // caller cannot tell the two cases apart.
            return 0;
        }
    }
    return shared;
}

// Rounds to two decimals and drops trailing zeros: 45.126 shows as 45.13° and 90 as 90°. The
// degree sign added here is removed again by rotationTextFieldValue().
void ZDIGeometry::setRotationTextFieldValue(double degrees) {
    if (!rotationTextField) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g\u00b0", std::round(degrees * 100) / 100);
    rotationTextField->setStringValue(buf);
}

// Removes degree signs anywhere in the text and parses the rest, so "45°" and "45" both give 45.
// Text that does not parse gives 0.
double ZDIGeometry::rotationTextFieldValue() const {
    if (!rotationTextField) return 0;
    const std::string shown = rotationTextField->stringValue();
    const std::string_view degree = "\u00b0";
    std::string text;
    for (std::size_t i = 0; i < shown.size();) {
        // The sign takes more than one byte in UTF-8, so it is matched and skipped as a whole
        // sequence; the other bytes are copied one at a time.
        if (std::string_view(shown).substr(i, degree.size()) == degree) {
            i += degree.size();
        } else {
            text += shown[i];
            ++i;
        }
    }
    auto parsed = ZDDistanceParseExpression(text, {});
    return parsed ? parsed.value().value : 0;
}

// Typed angles open, apply and close a manipulation within one call. A slider drag opens it at
// mouse down, applies each move and closes it at mouse up. The keyboard on the slider does neither
// and records through the canvas's undo manager directly.
void ZDIGeometry::rotationAction(kit::Object* sender) {
    const kit::Event* e = kit::Application::shared().currentEvent();
    double a = 0;
    const bool fromSlider = rotationSlider && sender == static_cast<kit::Object*>(rotationSlider);
    if (fromSlider) {
        // Typing in the rotation field keeps its focus while the slider moves.
        kit::Window* w = rotationSlider->window();
        auto* tv = w ? dynamic_cast<kit::TextView*>(w->firstResponder()) : nullptr;
        if (!(tv && rotationTextField && rotationTextField->isEditing())) updateKeyWindowAndFirstResponder(rotationSlider);
        // Slider angles land on whole degrees, or on multiples of 5 with Option held: 47.6 becomes
        // 48, or 50 with Option.
        a = double(float(rotationSlider->doubleValue()));
        if (e && e->has(kit::EventModifierFlags::Option)) a = std::nearbyint(a / 5) * 5;
        else a = std::nearbyint(a);
    } else {
        a = rotationTextFieldValue();
    }
    const bool typed = !fromSlider;
    const std::vector<std::shared_ptr<Graphic>> graphics = editableGraphics();
    const bool opens = typed || (e && e->type == kit::EventType::LeftMouseDown);
    const bool closes = typed || (e && e->type == kit::EventType::LeftMouseUp);
    // The flag keeps a second mouse down from opening a manipulation inside one already open. The
    // start has to come before any setter runs, so that the state before the turn is what gets
    // recorded.
    if (opens && !manipulating_) {
        UndoableModelManipulationController::beginChangeType(0, graphics);
        manipulating_ = true;
        groupTurns_.clear();
    }
    while (a < 0) a += 360;
    // Leaves the angle from 0 up to but not including 360: a typed -90 becomes 270 and 360 becomes
    // 0.
    a = std::fmod(a, 360.0);
    // Each control updates the other one, so field and slider agree without waiting for a
    // redisplay.
    if (fromSlider) setRotationTextFieldValue(a);
    else if (rotationSlider) rotationSlider->setDoubleValue(a);
    // Without an open manipulation (keyboard on the slider) the setters
    // record the change themselves, one step per change.
    fnd::UndoManager* um = manipulating_ ? nullptr : canvasUndoManager();
    applyBlock(
        [this, a, um](Graphic& g, std::size_t, bool&) {
            if (!g.canSetBounds() || !g.canRotate()) return;
            auto* grp = g.isGroup() ? static_cast<Group*>(&g) : nullptr;
            // A virtual group is turned without the start and stop calls; other groups need both,
            // around the whole turn.
            const bool bracket = grp && !grp->isVirtual();
            // The open manipulation records the group's own bounds only: its
            // bracket records the members' turn on the group's undo manager.
            fnd::UndoManager* members = um ? um : (grp ? grp->undoManager() : nullptr);
            if (bracket) grp->startManipulationByGroupWithUndoManager(members);
            if (grp) {
                // A group keeps no angle: it turns from the angle it shows
                // (or, during a slider drag, from the last angle applied).
                auto last = groupTurns_.find(grp);
                // A drag from 30 to 50 and on to 60 turns the group by 20 and then by 10. The
                // remembered angle matters most when members differ: the shown angle then stays 0,
                // and without it each move would add the full slider angle again.
                const double from = last != groupTurns_.end() ? last->second : shownGroupAngle(*grp);
                grp->rotateAbout(a - from, grp->center(), um);
                // Remembered only while a manipulation is open. A single change starts from the
                // shown angle next time, so nothing stale is left in the map.
                if (manipulating_) groupTurns_[grp] = a;
            } else {
                g.setRotation(a, um);
            }
            // Must get the same undo manager as the start call above, or the two would not belong
            // together.
            if (bracket) grp->stopManipulationByGroupWithUndoManager(members);
            if (g.isSolidGraphic() && g.labelConnection()) g.labelConnection()->setRotationType(4, um);
        },
        // An open manipulation records nothing until it ends: a name given
        // now would fall on the step before it (a Duplicate).
        graphics, manipulating_ ? std::string() : undoString("Rotation"), rotationTextField);
    if (closes && manipulating_) {
        // The manipulation's step is named inside a group of its own, so a
        // drag that changed nothing names no earlier step either.
        fnd::UndoManager* step = stepUndoManager();
        // Paired with endUndoGrouping() below. The manipulation has to end between the two, so
        // that its record and its name fall into this group; without an undo manager it still
        // ends, but unnamed.
        if (step) step->beginUndoGrouping();
        UndoableModelManipulationController::endChangeWithAppropriateUndoManager(graphics);
        // Both fields are reset with the manipulation, so the next mouse down starts afresh from
        // the angles shown then.
        manipulating_ = false;
        groupTurns_.clear();
        if (step) {
            nameStep("Rotation");
            step->endUndoGrouping();
        }
    }
}

// ---- flips and scaling

void ZDIGeometry::flipHorizontally(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    flip(false);
}

void ZDIGeometry::flipVertically(kit::Object* sender) {
    updateKeyWindowAndFirstResponder(dynamic_cast<kit::Control*>(sender));
    flip(true);
}

// Both directions share the undo name "Flip". The null control means no focus change here, as the
// two actions have already seen to it. Graphics whose bounds cannot be set are passed over.
void ZDIGeometry::flip(bool vertical) {
    fnd::UndoManager* um = canvasUndoManager();
    applyBlock(
        [vertical, um](Graphic& g, std::size_t, bool&) {
            if (!g.canSetBounds()) return;
            if (vertical) g.flipVerticallyWithUndoManager(um);
            else g.flipHorizontallyWithUndoManager(um);
        },
        undoString("Flip"), nullptr);
}

// The item's index is itself the code written, so the menu's order must follow the codes 0 to 4.
// No selection, as shown for mixed options, gives -1 and changes nothing.
void ZDIGeometry::aspectRatioAction(kit::Object*) {
    if (!aspectRatioPopup) return;
    const long code = aspectRatioPopup->indexOfSelectedItem();
    if (code < 0 || code > 4) return;
    ZDStylePanes::write(*this, {{K::ScalingOptions, fnd::Value(int(code))}}, undoString("Scaling"), aspectRatioPopup);
}

// ---- typed position and size

void ZDIGeometry::dimensionTextFieldAction(kit::Object* sender) {
    // One action serves all four fields and tells them apart by the sender. All refusals come
    // before beginGraphicalChange(), so a rejected entry opens no undo step; it beeps and shows
    // the current values again.
    auto* f = dynamic_cast<UnitTextField*>(sender);
    if (!f) return;
    const std::string text = f->stringValue();
    // The placeholder for differing values is not an entry, so leaving a mixed field untouched
    // must not alter the graphics.
    if (text == UnitTextField::MixedValues) return;
    const bool isX = f == xTextField, isWidth = f == widthTextField, isHeight = f == heightTextField;
    const bool isSize = isWidth || isHeight;
    bool relative = false;
    double V = 0, P = 0;
    if (text.find('%') != std::string::npos) {
        // Positions are absolute: x and y take no percentages.
        if (!isSize) {
            kit::Application::shared().beep();
            runUpdate();
            return;
        }
        // Reads the number before the sign: "50%" gives 0.5, applied later to each graphic's own
        // size. Text without a leading number reads as 0 and is refused below.
        P = std::atof(text.substr(0, text.find('%')).c_str()) / 100;
        // Written as a negated comparison so that NaN is refused too.
        if (!(P > 0) || !std::isfinite(P)) {
            kit::Application::shared().beep();
            runUpdate();
            return;
        }
        relative = true;
    } else {
        V = f->doubleValue();
        // A size is never zero, negative or unreadable.
        if (!std::isfinite(V) || (isSize && !(V > 0))) {
            kit::Application::shared().beep();
            runUpdate();
            return;
        }
    }

    const std::vector<std::shared_ptr<Graphic>> graphics = editableGraphics();
    fnd::UndoManager* um = canvasUndoManager();
    ZDContainingInspector* group = containingInspector();
    ZDModel* canvas = group ? group->graphModel() : nullptr;
    // Opens the change that endGraphicalChange() closes. No return may be added in between without
    // closing it.
    beginGraphicalChange();
    // All the graphics save their state before the first one is changed, as changing one may
    // affect another.
    for (const auto& g : graphics) g->saveGeometricBoundsStateForImpendingManipulation();
    const draw::Point o = canvas ? canvas->rulerOrigin() : draw::Point{0, 0};

    // Typed coordinates in knob mode move the selected knobs of the last graphic only, each to the
    // same x or the same y. Percentages go to the branch for whole graphics.
    if (!relative && inKnobMode(graphics)) {
        Graphic& g = *graphics.back();
        for (const ZDKnobRef& k : knobSelection()->selectedKnobs()) {
            // Read immediately before the write, so a knob that shifted along with an earlier one
            // is moved from where it is now. Knobs without a point are skipped.
            std::optional<draw::Point> p = pointForSelectedKnob(g, k);
            if (!p) continue;
            const draw::Point to = isX ? draw::Point{V + o.x, p->y} : draw::Point{p->x, V + o.y};
            setPointForSelectedKnob(g, to, k, um);
        }
    } else {
        for (const auto& gp : graphics) {
            Graphic& g = *gp;
            if (!g.canSetBounds()) continue;
            const draw::Rect current = g.geometricBounds();
            // Worked out relative to the ruler origin, the way the user typed it; the origin is
            // added back before the bounds are set.
            double x = current.origin.x - o.x, y = current.origin.y - o.y;
            double w = current.size.width, h = current.size.height;
            const int s = g.scalingOptions();
            // All options but 0 keep the proportions. Of these, 2 also scales the stroke, 3 the
            // text, and 4 both; 1 scales the box alone.
            const bool proportional = s > 0;
            // A graphic without width or height keeps its other dimension
            // and scales neither text nor stroke: no proportion to keep.
            const bool degenerate = !(w > 0) || !(h > 0);
            // Changes the width around the reference point. Going from 40 to 60 moves x by 0 at
            // state 0, by -10 at state 1 and by -20 at state 2. The old width is needed for the
            // shift, so w is assigned last.
            auto setWidth = [&](double W) {
                if (xState_ == 1) x -= (W - w) * 0.5;
                else if (xState_ == 2) x -= W - w;
                w = W;
            };
            // The same for height, with yState_ choosing the point that stays in place.
            auto setHeight = [&](double H) {
                if (yState_ == 1) y -= (H - h) * 0.5;
                else if (yState_ == 2) y -= H - h;
                h = H;
            };
            if (isWidth) {
                const double W = relative ? w * P : V;
                // The height goes first because the ratio needs the old width. For 40 by 20 and a
                // typed 60 it becomes 30; after setWidth() the ratio would be 1 and the height
                // would not change.
                if (proportional && !degenerate) setHeight(W / w * h);
                setWidth(W);
            } else if (isHeight) {
                const double H = relative ? h * P : V;
                // Width before height, for the same reason: the ratio needs the old height.
                if (proportional && !degenerate) setWidth(H / h * w);
                setHeight(H);
            } else if (isX) {
                const unsigned st = xState_;
                // Turns the typed reference point back into an origin, the inverse of
                // referenceX(). With 100 typed and a width of 40, x becomes 100, 80 or 60.
                x = st == 0 ? V : st == 1 ? V - w * 0.5 : V - w;
            } else {
                const unsigned st = yState_;
                y = st == 0 ? V : st == 1 ? V - h * 0.5 : V - h;
            }
            // A size typed for a text whose box follows its text stays through
            // later typing: a new width wraps the text there (only the height
            // follows it still), a new height ends the fitting.
            if (auto* solid = g.isSolidGraphic() ? static_cast<SolidGraphic*>(&g) : nullptr;
                solid && (solid->sizesToFitText() || (solid->autosizing() != 0 && solid->fitToTextIsPossible()))) {
                // The graphic still has its old size here, so comparing with it shows which
                // dimensions this entry changes. A proportional entry changes both, and then the
                // new height decides.
                const draw::Size cs = g.geometricBounds().size;
                const bool newWidth = differs(w, cs.width), newHeight = differs(h, cs.height);
                if (!solid->textPositionStyle()->autoWrap() && newWidth) solid->setAutoWrap(true, um);
                if (newHeight) {
                    if (solid->autosizing() != 0) solid->setAutosizing(0, um);
                    if (solid->sizesToFitText()) solid->setTextFlow(TextPositionStyle::FlowClip, um);
                } else if (newWidth && solid->autosizing() == 1) {
                    // Only autosizing 1 needs changing for a new width; the new height case above
                    // has already set it to 0.
                    solid->setAutosizing(2, um);
                }
            }
            x += o.x;
            y += o.y;
            const double cw = g.geometricBounds().size.width;
            // The width ratio serves for typed heights too, since a proportional height has
            // already adjusted w. A current width of 40 and a new one of 60 give 1.5.
            const double k = cw > 0 ? w / cw : 1;
            // A plain move gives a factor of 1 and skips the scaling; the other tests keep zero,
            // infinite or meaningless factors away from text and stroke.
            if (k != 0 && k != 1 && proportional && !degenerate && std::isfinite(k)) {
                if (s == 3 || s == 4) g.scaleText(k, um);
                if (s == 2 || s == 4) g.scaleStroke(k, um);
            }
            g.setBounds({x, y, w, h}, um);
            // A label's place on its line is derived from its bounds, so it is worked out after
            // they are set.
            if (g.isLineLabel()) g.computeLabelLocation();
        }
    }
    endGraphicalChange(undoString("Set Bounds"));
    // Closing the change names it; this sets the same name on the undo manager the document uses,
    // which may not be the canvas's.
    nameStep("Set Bounds");
    runUpdate();
}

// ---- line labels

std::vector<std::shared_ptr<Graphic>> ZDIGeometry::selectedLabels() const {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : editableGraphics())
        if (g->isLineLabel()) out.push_back(g);
    return out;
}

// The sender decides the kind of change: the slider gives all the labels its own value, the down
// control lowers each label by one step, and any other sender raises it. Steps start from each
// label's own value, so differing labels keep their distance until one meets a limit.
void ZDIGeometry::stepLabels(kit::Object* sender, bool position) {
    kit::Slider* S = position ? labelPositionSlider : labelOffsetSlider;
    if (!S) return;
    kit::Object* down = position ? static_cast<kit::Object*>(labelPositionTitleTextField)
                                 : static_cast<kit::Object*>(labelOffsetLeftButton);
    const bool fromSlider = sender == static_cast<kit::Object*>(S);
    const double value = S->doubleValue(), lo = S->minValue(), hi = S->maxValue();
    const double step = (hi - lo) * LabelStepFraction;
    const bool stepDown = sender == down;
    fnd::UndoManager* um = canvasUndoManager();
    applyBlock(
        [=](Graphic& L, std::size_t, bool&) {
            Connection* c = L.labelConnection().get();
            if (!c) return;
            const double cur = position ? c->position() : c->offset();
            // Steps stop at the slider's limits: if a step comes to 0.1 in a range from 0 to 1, a
            // label at 0.95 goes to 1 and stays there.
            const double v = fromSlider ? value : stepDown ? std::max(lo, cur - step) : std::min(cur + step, hi);
            // The layer places the label again and redraws it and its line
            // (a label that follows the line turns with it).
            setValueForKey(L, fnd::Value(v), position ? K::LabelPosition : K::LabelOffset, um);
        },
        selectedLabels(), undoString(position ? "Set Label Position" : "Set Label Offset"),
        dynamic_cast<kit::Control*>(sender));
    // The buttons change the labels without moving the slider, so the display is read again to
    // bring it along.
    runUpdate();
}

void ZDIGeometry::labelPositionSliderAction(kit::Object* sender) { stepLabels(sender, true); }
void ZDIGeometry::labelOffsetSliderAction(kit::Object* sender) { stepLabels(sender, false); }

void ZDIGeometry::orientationPopUpAction(kit::Object* sender) {
    if (!orientationPopUp) return;
    kit::MenuItem* item = orientationPopUp->selectedItem();
    if (!item) return;
    // The item's tag is the rotation type written to the connection, the same number by which
    // update() selects and marks the items.
    const int t = int(item->tag());
    fnd::UndoManager* um = canvasUndoManager();
    applyBlock(
        [t, um](Graphic& L, std::size_t, bool&) {
            Connection* c = L.labelConnection().get();
            if (!c) return;
            Graphic* line = L.labelConnectionLine();
            // Reports a geometry change of the label and, when there is one, its line; it does
            // nothing for types other than 10.
            auto touch = [&] {
                if (t != 10) return;
                L.willChange(); L.didChange(GraphicChangeGeometry);
                if (line) { line->willChange(); line->didChange(GraphicChangeGeometry); }
            };
            // Called on both sides of the change, so that the label and line are reported at their
            // old place as well as the new one.
            touch();
            c->setRotationType(t, um);
            // Placement follows the new type, so it has to come after setRotationType().
            L.placeOnLabelConnection(um);
            touch();
        },
        selectedLabels(), undoString("Orientation"), dynamic_cast<kit::Control*>(sender));
}
