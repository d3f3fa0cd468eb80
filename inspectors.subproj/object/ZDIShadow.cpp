/*
 * Links the shadow pane's controls with the shadow properties of the selected graphics, in both
 * directions. loadView builds the view and then runs awakeFromNib, which sets up what does not
 * depend on the selection. After that update reads the inspected graphics by property key, reduces
 * them to a first value and a mixed flag for each control, and shows those. The actions go the
 * other way: they check the control's value, refuse or ignore what cannot be used, and write the
 * rest to the graphics under a named undo step.
 */
#include "DravelShapes/ModelNotifications.h"
#include "inspectors.subproj/object/ZDIShadow.h"

#include <cmath>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDStylePaneConstants.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/PopUpButton.h"

using namespace ZDStylePanes;
namespace C = ZDStylePaneConstants;

namespace K = ZDPropertyKey;

ZDIShadow::ZDIShadow(const fnd::Value& d) : ZDDisclosableInspector(d) {}
ZDIShadow::~ZDIShadow() = default;

std::string ZDIShadow::displayName() const { return paneTitle(dictionary(), "Shadow"); }

const kit::ActionTable& ZDIShadow::actionTable() const {
    // Built on the first call and then shared by every instance. Names not listed here fall back
    // on the Responder table it is chained to, and the strings must match the action names the
    // controls send.
    static const kit::ActionTable table = kit::ActionTable::of<ZDIShadow>(
        kit::Responder::actionTable(), {{"shadowTextFieldAction:", &ZDIShadow::shadowTextFieldAction},
                                        {"shadowBlurAction:", &ZDIShadow::shadowBlurAction},
                                        {"shadowPopUpAction:", &ZDIShadow::shadowPopUpAction},
                                        {"shadowColorWellAction:", &ZDIShadow::shadowColorWellAction}});
    return table;
}

std::unique_ptr<kit::View> ZDIShadow::loadView() {
    auto v = ZDDisclosableInspector::loadView();
    awakeFromNib();
    return v;
}

// Outlets are tested one by one, so a layout may leave any of them out.
void ZDIShadow::awakeFromNib() {
    // The vector view starts with a plain point scale, which update replaces by the canvas's
    // display scale when there is one. The fuzziness field keeps this scale for good, so its
    // number stays in points whatever unit the canvas uses.
    auto points = std::make_shared<ZDScale>();
    (void)points->setScaleString("1pt=1pt", nullptr);
    if (shadowVectorView) {
        shadowVectorView->setScale(points);
        shadowVectorView->setTarget(this);
    }
    if (fuzzyTextField) {
        fuzzyTextField->setScale(points);
        fuzzyTextField->allowNegativeNumbers(false);
        fuzzyTextField->allowZero(true);
    }
    for (UnitTextField* f : {fuzzyTextField, xField, yField})
        if (f) f->setUsePartialDecrements(false);
    // The flag keeps the colour list from being filled again if this method runs a second time.
    if (shadowColorPopUp && !loadedPopUp_) {
        ZUIColorWellPopUpButton::ColorsAndNames list;
        static const char* names[4] = {"Black 10%", "Black 25%", "Black 50%", "Black 75%"};
        const double alphas[4] = {C::ShadowAlphaLightest, 0.25, 0.5, 0.75};
        for (int i = 0; i < 4; ++i) list.emplace_back(draw::Color::blackColor().withAlpha(alphas[i]), names[i]);
        shadowColorPopUp->setAvailableColorsAndNames(list);
        loadedPopUp_ = true;
    }
}

bool ZDIShadow::skipIfNotEnabled() const { return !read(editableGraphics(), K::ShadowType).isApplicable(); }

// Masks out the geometry bit and looks at what is left. A change of geometry alone gives 0 and no
// refresh, while geometry together with another change still refreshes the pane.
bool ZDIShadow::showsChanges(int changeCodes) const { return (changeCodes & ~GraphicChangeGeometry) != 0; }

// Works in three steps: gather levels, gather the other values, then fill the controls. The level
// comes first because it decides whether the remaining controls are usable at all.
void ZDIShadow::update() {
    ZDContainingInspector* group = containingInspector();
    // The scale has to be set before the offsets are shown below, so that the numbers appear in
    // the canvas's current unit.
    if (ZDModel* m = group ? group->graphModel() : nullptr; m && m->displayScale()) {
        if (shadowVectorView) shadowVectorView->setScale(m->displayScale());
        if (xField) xField->setScale(m->displayScale());
        if (yField) yField->setScale(m->displayScale());
    }
    const auto& graphics = inspectedGraphics();
    // The level each graphic draws (a shadow that does not draw shows as none;
    // a graphic without a shadow shows none).
    bool seen[4] = {};
    // t1 is the first graphic's level, against which the later ones are compared. With levels 1
    // and 3 selected, t1 is 1, mixedLevel becomes true, and both seen[1] and seen[3] are set.
    int t1 = 0;
    bool mixedLevel = false, shaped = false;
    KeyReader levels({K::DrawsShadow, K::ShadowType});
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        shaped |= graphics[i]->isShapedGraphic();
        const ZDPropertyValue draws = levels(*graphics[i], 0);
        const ZDPropertyValue type = levels(*graphics[i], 1);
        // A stored level counts only while the shadow is drawn: type 3 with drawing off gives 0.
        const int t = firstBool(draws) ? firstInt(type) : 0;
        // Any type other than 0, 1 or 3 is marked in slot 2, which also keeps the index inside the
        // four-element array.
        seen[(t == 0 || t == 1 || t == 3) ? t : 2] = true;
        // One graphic can itself read as mixed, as a group whose members differ does, so a single
        // selected graphic may already set this.
        mixedLevel |= draws.isMixed() || type.isMixed();
        if (i == 0) t1 = t;
        else mixedLevel |= t != t1;
    }
    const std::vector<ZDPropertyValue> values = readKeys(graphics, {K::ShadowColor, K::ShadowRadius, K::ShadowOffset});
    const std::optional<draw::Color> colour = firstColor(values[0]);
    const ZDPropertyValue& fuzz = values[1];
    const double f1 = firstReal(fuzz);
    const bool mixedFuzz = fuzz.isMixed();
    // The offset's coordinates are compared each by itself.
    const ZDPropertyValue& offset = values[2];
    const draw::Point v1 = firstPoint(offset);
    bool mixedX = false, mixedY = false;
    KeyReader offsets({K::ShadowOffset});
    // A mixed offset says only that the points differ somewhere, so the graphics are read again to
    // find out which coordinate does. Offsets (2, 3) and (2, 5) leave mixedX false and set mixedY,
    // so x shows 2 and y shows "--".
    if (offset.isMixed())
        for (const auto& g : graphics) {
            const ZDPropertyValue v = offsets(*g, 0);
            if (!v.isApplicable()) continue;
            const draw::Point p = firstPoint(v);
            mixedX |= v.isMixed() || !(p.x == v1.x);
            mixedY |= v.isMixed() || !(p.y == v1.y);
        }
    const bool any = !graphics.empty();

    if (shadowPopUpButton) {
        shadowPopUpButton->selectItemWithTag(t1);
        if (mixedLevel) showEmptyTitle(shadowPopUpButton);
        setItemStates(shadowPopUpButton, seen, NumberOfLevels, mixedLevel);
        // The inside level is offered as soon as one selected graphic is shaped; shadowPopUpAction
        // then leaves the unshaped ones out.
        setItemHidden(shadowPopUpButton, ShadowStyleElement::InsideLevel, !shaped);
    }

    // With nothing selected, or when the first graphic draws no shadow, the detail controls are
    // switched off. The level pop-up stays enabled as long as something is selected, because it is
    // the way to turn a shadow on.
    if (!any || t1 == 0) {
        if (shadowPopUpButton) shadowPopUpButton->setEnabled(any);
        if (shadowColorPopUp) {
            shadowColorPopUp->setEnabled(false);
            setColorForColorPopUp(lightGrey(), shadowColorPopUp);
        }
        if (shadowVectorView) shadowVectorView->setEnabled(false);
        if (fuzzyTextField) {
            fuzzyTextField->setEnabled(false);
            fuzzyTextField->setDisabledColoredStringValue(fuzzyTextField->stringValue());
        }
        for (kit::Control* c :
             std::initializer_list<kit::Control*>{fuzzyButton, xLabelButton, xField, yLabelButton, yField})
            if (c) c->setEnabled(false);
        if (xField) xField->setStringValue("");
        if (yField) yField->setStringValue("");
        return;
    }

    if (shadowVectorView) {
        shadowVectorView->setIsMultiple(mixedX || mixedY);
        shadowVectorView->setShadowVector(v1);
        shadowVectorView->setEnabled(true);
    }
    // Text the user is still typing is left alone; a refresh arriving in the middle of an edit
    // would otherwise overwrite it. The y and fuzziness fields follow the same rule.
    if (xField && !xField->hasUncommittedEdits()) {
        if (mixedX) xField->setStringValue("--");
        else xField->setDoubleValue(v1.x);
    }
    if (yField && !yField->hasUncommittedEdits()) {
        if (mixedY) yField->setStringValue("--");
        else yField->setDoubleValue(v1.y);
    }
    setColorForColorPopUp(colour, shadowColorPopUp);
    if (fuzzyTextField && !fuzzyTextField->hasUncommittedEdits()) {
        if (mixedFuzz) fuzzyTextField->setStringValue("--");
        else fuzzyTextField->setDoubleValue(f1);
    }
    // This undoes the disabling in the branch above, so a control added to one list belongs in the
    // other too.
    for (kit::Control* c : std::initializer_list<kit::Control*>{shadowPopUpButton, shadowColorPopUp, xLabelButton, xField,
                                                                yLabelButton, yField, fuzzyTextField, fuzzyButton})
        if (c) c->setEnabled(true);
}

// Called by the vector view, whose target is this pane. Both coordinates are written together, so
// graphics with different offsets all end up with the same one.
void ZDIShadow::setShadowVector(draw::Point v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
    write(*this, {{K::ShadowOffset, ZDPropertyValues::pointValue(v)}}, undoString("Shadow Vector"), nullptr);
    // The fields are set directly, even over text being edited, so they agree with the vector just
    // chosen.
    if (xField) xField->setDoubleValue(v.x);
    if (yField) yField->setDoubleValue(v.y);
}

void ZDIShadow::shadowTextFieldAction(kit::Object* sender) {
    auto* field = dynamic_cast<UnitTextField*>(sender);
    // "--" or an empty field is what update shows for differing or absent values, not a number the
    // user entered, so it must not be written back.
    if (!field || isMixedOrEmpty(field->stringValue())) return;
    const double value = field->doubleValue();
    // The limit applies to the size of the number, so negative offsets are accepted down to the
    // same bound. A refused value beeps and changes nothing.
    if (!std::isfinite(value) || std::fabs(value) > C::MaximumShadowOffset) {
        kit::Application::shared().beep();
        return;
    }
    // One coordinate changes; each graphic keeps its other one.
    const bool isX = field == xField;
    const auto graphics = editableGraphics();
    // A single write of one point would give all graphics the same offset, so each is read and
    // changed in turn. Typing x = 4 for offsets (1, 2) and (3, 7) gives (4, 2) and (4, 7).
    // Graphics to which the offset does not apply are passed over.
    applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            const ZDPropertyValue now = valueForKey(g, K::ShadowOffset);
            if (!now.isApplicable()) return;
            draw::Point v = firstPoint(now);
            (isX ? v.x : v.y) = value;
            setValueForKey(g, ZDPropertyValues::pointValue(v), K::ShadowOffset, g.undoManager());
        },
        graphics, undoString("Shadow Vector"), field);
}

void ZDIShadow::shadowBlurAction(kit::Object* sender) {
    auto* c = asControl(sender);
    if (!c) return;
    if (sender == fuzzyTextField && isMixedOrEmpty(fuzzyTextField->stringValue())) return;
    auto* field = dynamic_cast<UnitTextField*>(sender);
    // Fuzziness is stored as a whole number: a control other than a unit field that reports 2.6
    // writes 3.
    const double f = double(field ? field->integerValue() : std::lround(c->doubleValue()));
    if (!std::isfinite(f) || f < 0) {
        kit::Application::shared().beep();
        return;
    }
    write(*this, {{K::ShadowRadius, fnd::Value(f)}}, undoString("Shadow Fuzziness"), c);
}

void ZDIShadow::shadowPopUpAction(kit::Object* sender) {
    auto* p = dynamic_cast<kit::PopUpButton*>(sender);
    const long tag = selectedTag(p);
    // Rejects a tag outside 0 to 3 before it can be stored as a level.
    if (tag < 0 || tag >= NumberOfLevels) return;
    // Only shapes have an outline to put a shadow inside.
    std::vector<std::shared_ptr<Graphic>> graphics = editableGraphics();
    if (tag == ShadowStyleElement::InsideLevel)
        std::erase_if(graphics, [](const std::shared_ptr<Graphic>& g) { return !g->isShapedGraphic(); });
    // A level turns the shadow on (level 0 off), so the pop-up shows what is drawn.
    write(*this, graphics, {{K::ShadowType, fnd::Value(int(tag))}, {K::DrawsShadow, fnd::Value(tag > 0)}},
          undoString("Shadow Level"), p);
}

// Both keys go in one write, so the colour and the switched-on shadow share a single undo name. A
// sender that is not a colour pop-up is ignored.
void ZDIShadow::shadowColorWellAction(kit::Object* sender) {
    draw::Color colour;
    if (auto* p = dynamic_cast<ZUIColorWellPopUpButton*>(sender)) colour = p->selectedColor();
    else return;
    // Choosing a colour also makes the shadow drawn.
    write(*this, {{K::ShadowColor, ZDPropertyValues::colorValue(colour)}, {K::DrawsShadow, fnd::Value(true)}},
          undoString("Shadow Color"), asControl(sender));
}
