// The layouts of the fill, stroke and shadow panes (their nibs, each a
// factory that builds the pane's body and connects its outlets).
#include "inspectors.subproj/object/ZDStyleNibs.h"

#include "DravelShapes/StyleElements.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDLabelButton.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDIColorSwatchButton.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDIShadow.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/Stepper.h"
#include "kit/TabView.h"
#include "kit/TextField.h"

namespace {

// A pane body laid out from the top.
class PaneBody : public kit::View {
public:
    using kit::View::View;
    // Frames below count y downwards from the top edge, so a control at y 8 sits in the first row
    // and one at y 172 further down. Without the flip the rows would stack up from the bottom.
    bool isFlipped() const override { return true; }
};

// Sets target and action, then hands back the same pointer with its own type, so a control can be
// created, wired and stored in an outlet in one expression. T needs no common base class, only
// setTarget and setAction.
template <class T>
T* connect(T* control, kit::Responder* target, const char* action) {
    control->setTarget(target);
    // The action is plain text until run time, so a misspelled name still compiles. It has to
    // match a name the pane answers to, colon included.
    control->setAction(kit::Selector(action));
    return control;
}

// Builds a pop-up from title and tag pairs, in menu order. An empty list is allowed and gives a
// pop-up without items, as the dash pattern one starts out.
kit::PopUpButton* popUp(kit::View* parent, const draw::Rect& frame, kit::Responder* target, const char* action,
                        std::initializer_list<std::pair<const char*, long>> items) {
    auto* p = parent->addSubview(std::make_unique<kit::PopUpButton>(frame));
    for (const auto& [title, tag] : items) {
        p->addItemWithTitle(title);
        // The tag goes to the item just appended, so this has to follow the add directly. The tags
        // are given explicitly, so reordering the pairs moves the titles without renumbering them.
        p->lastItem()->setTag(tag);
    }
    return connect(p, target, action);
}

// Does the same wiring as connect with the two calls written out, so a change to the wiring there
// has to be repeated here.
ZUIColorWellPopUpButton* colorPopUp(kit::View* parent, const draw::Rect& frame, kit::Responder* target,
                                    const char* action) {
    auto* p = parent->addSubview(std::make_unique<ZUIColorWellPopUpButton>(frame));
    p->setTarget(target);
    p->setAction(kit::Selector(action));
    return p;
}

kit::Slider* slider(kit::View* parent, const draw::Rect& frame, double min, double max, kit::Responder* target,
                    const char* action) {
    // The extra min is the starting value: a slider from 0.7 to 1.3 begins at 0.7 until the pane
    // gives it another value.
    auto* s = parent->addSubview(std::make_unique<kit::Slider>(frame, min, min, max));
    // A continuous slider sends its action repeatedly while it is dragged, so the pane's slider
    // actions run many times for one drag, not once at its end.
    s->setContinuous(true);
    return connect(s, target, action);
}

// The tag lets several buttons share one action. The stepping pairs below use 0 for minus and 1
// for plus, often with the same action as the slider beside them, so such a handler has to look at
// its sender.
kit::Button* button(kit::View* parent, const draw::Rect& frame, const char* title, long tag, kit::Responder* target,
                    const char* action) {
    auto* b = parent->addSubview(std::make_unique<kit::Button>(frame, title));
    b->setTag(tag);
    // A null action skips the wiring altogether, and the button then has neither target nor action
    // from here.
    if (action) connect(b, target, action);
    return b;
}

// A numeric field: text that is no number is refused when editing ends.
kit::TextField* numberField(kit::View* parent, const draw::Rect& frame, kit::Responder* target, const char* action) {
    // The control is a ZDTextField but is returned as a plain kit::TextField, so an outlet of type
    // ZDTextField* cannot take the result. Where the exact type matters, build the field in place
    // and pass it to connect.
    auto* f = parent->addSubview(std::make_unique<ZDTextField>(frame));
    return connect(f, target, action);
}

// No pointer is returned: the parent owns the label and no outlet leads to it, so use this only
// for text the pane never changes.
void label(kit::View* parent, const draw::Rect& frame, const char* text) {
    parent->addSubview(kit::TextField::labelWithString(frame, text));
}

// Adds one page and returns its body for the caller to fill. The page has the size of the tab view
// in fillBody, 296 by 96, so controls have to end by y 96; the last marker row, at 74 with height
// 22, just does.
kit::View* tab(kit::TabView* tabs, const char* identifier) {
    auto item = std::make_unique<kit::TabViewItem>(identifier);
    item->setView(std::make_unique<PaneBody>(draw::Rect{0, 0, 296, 96}));
    // The item has been moved from by now, so the page is reached through the pointer
    // addTabViewItem returns, not through the local variable.
    return tabs->addTabViewItem(std::move(item))->view();
}

// ---- fill

kit::PopUpButton* fillKindPopUp(kit::View* body, const draw::Rect& frame, ZDIFill& pane) {
    // Both the full and the ruler fill layout take their menu from here, which keeps titles and
    // tags the same in the two. Add a new kind with an unused tag rather than renumbering the
    // others.
    return popUp(body, frame, &pane, "fillTypeMatrixAction:",
                 {{"No Fill", 0},
                  {"Solid", 1},
                  {"Linear Blend", 2},
                  {"Radial Blend", 3},
                  {"Linear Blend, 3 Colours", 4},
                  {"Radial Blend, 3 Colours", 5},
                  {"Stipple", 6},
                  {"Marker", 7},
                  {"Squiggle", 8},
                  {"Plastic", 9}});
}

// Pop-ups whose items the pane marks itself (on, or mixed over differing values).
kit::PopUpButton* marked(kit::PopUpButton* p) {
    // Returns its argument so that it can wrap a popUp call inside an assignment. The blend mode,
    // filter and dash pattern pop-ups are not passed through here and keep the control's own
    // marking.
    p->setMarksSelectedItem(false);
    return p;
}

// Builds the full fill layout and stores raw pointers to its controls in the pane. The returned
// body owns those controls, so the outlets are valid only while it lives.
std::unique_ptr<kit::View> fillBody(ZDDisclosableInspector& owner) {
    auto* pane = dynamic_cast<ZDIFill*>(&owner);
    // The registry passes the base type. For an inspector that is no ZDIFill the factory gives
    // null before it has built anything or touched an outlet.
    if (!pane) return nullptr;
    ZDIFill& p = *pane;
    auto body = std::make_unique<PaneBody>(draw::Rect{0, 0, 296, 236});
    kit::View* b = body.get();
    // The pop-up goes in through a setter, and the next line reads it back through the getter, so
    // the order of the two matters.
    p.setFillTypePopUp(marked(fillKindPopUp(b, {10, 8, 132, 24}, p)));
    p.fillTypePopUp()->setAccessibilityTitle("Fill type");
    p.fillColorPopUp = colorPopUp(b, {148, 8, 44, 24}, &p, "fillColorWellAction:");
    p.middleColorPopUp = colorPopUp(b, {196, 8, 44, 24}, &p, "middleColorWellAction:");
    // Has the same frame as the middle color well above, so only one of the two can usefully be
    // shown at a time. Nothing here hides either; that choice is left to the pane.
    p.swapColorsButton = button(b, {196, 8, 44, 24}, "\u21c4", 0, &p, "swapColorsButtonAction:");
    p.swapColorsButton->setToolTip("Swap colors");
    p.gradientColorPopUp = colorPopUp(b, {244, 8, 44, 24}, &p, "gradientColorWellAction:");

    // The slider and the number field send the same action, so the handler can be reached from
    // either. Both run from 0 to 100; change the field's limits below together with the slider's.
    p.fractionSlider = slider(b, {10, 40, 200, 22}, 0, 100, &p, "fractionSliderAction:");
    p.fractionSlider->setAccessibilityTitle("Blend midpoint");
    p.fractionTextField = connect(b->addSubview(std::make_unique<ZDTextField>(draw::Rect{218, 40, 70, 22})), &p,
                                  "fractionSliderAction:");
    p.fractionTextField->setMinimumValue(0);
    p.fractionTextField->setMaximumValue(100);

    auto* tabs = b->addSubview(std::make_unique<kit::TabView>(draw::Rect{0, 70, 296, 96}));
    // No tabs are drawn, so the user cannot switch pages; only code can. The pages are numbered in
    // the order they are added, so a new one in the middle would shift the numbers noted beside
    // those after it.
    tabs->setTabViewType(kit::TabViewType::NoTabsNoBorder);
    p.tabView = tabs;
    {  // 0: the linear blend's angle
        kit::View* t = tab(tabs, "rotation");
        // Only the number field of this page is connected here. The dial gets no target from this
        // factory, and the same holds for the center view on the next page.
        p.rotationView = t->addSubview(std::make_unique<RotationView>(draw::Rect{10, 4, 64, 64}));
        p.rotationView->setAccessibilityTitle("Angle");
        label(t, {84, 24, 50, 20}, "Angle");
        p.rotationTextField = numberField(t, {136, 22, 60, 22}, &p, "rotationAction:");
    }
    {  // 1: the radial blend's centre
        kit::View* t = tab(tabs, "center");
        p.centerPointView = t->addSubview(std::make_unique<ZDCenterPointView>(draw::Rect{10, 4, 64, 64}));
        p.centerPointView->setAccessibilityTitle("Blend center");
        label(t, {84, 10, 20, 20}, "X");
        // X and Y share one action, so a change in either field arrives at the same handler.
        p.gradientAlignXTextField = numberField(t, {104, 8, 60, 22}, &p, "centerPointAction:");
        label(t, {174, 10, 20, 20}, "Y");
        p.gradientAlignYTextField = numberField(t, {194, 8, 60, 22}, &p, "centerPointAction:");
    }
    {  // 2: stipple
        kit::View* t = tab(tabs, "stipple");
        label(t, {10, 8, 70, 20}, "Density");
        // Three controls send this one action: the slider with a value from 0 to 1, and the two
        // buttons with tag 0 or 1. The handler has to tell a slider value from a button step by
        // its sender.
        p.stippleDensitySlider = slider(t, {84, 8, 150, 22}, 0, 1, &p, "stippleDensityAction:");
        button(t, {238, 8, 22, 22}, "\u2212", 0, &p, "stippleDensityAction:");
        button(t, {262, 8, 22, 22}, "+", 1, &p, "stippleDensityAction:");
        label(t, {10, 40, 70, 20}, "Size");
        p.stippleWidthSlider = slider(t, {84, 40, 150, 22}, 0, 1, &p, "stippleWidthAction:");
        button(t, {238, 40, 22, 22}, "\u2212", 0, &p, "stippleWidthAction:");
        button(t, {262, 40, 22, 22}, "+", 1, &p, "stippleWidthAction:");
    }
    {  // 3: squiggle
        kit::View* t = tab(tabs, "squiggle");
        label(t, {10, 8, 70, 20}, "Width");
        p.squiggleWidthTextField = connect(t->addSubview(std::make_unique<UnitTextField>(draw::Rect{84, 6, 80, 22})),
                                           &p, "squiggleWidthTextAction:");
        // Unlike the slider rows, the buttons here have an action of their own, apart from the one
        // of the width field.
        button(t, {168, 6, 22, 22}, "\u2212", 0, &p, "squiggleWidthStepperAction:");
        button(t, {192, 6, 22, 22}, "+", 1, &p, "squiggleWidthStepperAction:");
        label(t, {10, 38, 70, 20}, "Spacing");
        // The range starts at 0.1, so dragging can never bring the spacing to zero.
        p.squiggleSpacingSlider = slider(t, {84, 38, 150, 22}, 0.1, 2, &p, "squiggleSpacingAction:");
        button(t, {238, 38, 22, 22}, "\u2212", 0, &p, "squiggleSpacingAction:");
        button(t, {262, 38, 22, 22}, "+", 1, &p, "squiggleSpacingAction:");
        label(t, {10, 68, 70, 20}, "Angle");
        p.squiggleAngleSlider = slider(t, {84, 68, 150, 22}, 0, 360, &p, "squiggleAngleAction:");
        p.squiggleAngleTextField = numberField(t, {238, 68, 50, 22}, &p, "squiggleAngleAction:");
    }
    {  // 4: plastic
        kit::View* t = tab(tabs, "plastic");
        label(t, {10, 8, 70, 20}, "Curve");
        p.plasticCurveSlider = slider(t, {84, 8, 150, 22}, 0, 1, &p, "plasticCurveAction:");
        // The outlet plasticMoreCurveButton holds the minus button with tag 0, and
        // plasticCurveButton the plus button with tag 1. The stroke layout pairs them the same
        // way, so go by the tag.
        p.plasticMoreCurveButton = button(t, {238, 8, 22, 22}, "\u2212", 0, &p, "plasticCurveAction:");
        p.plasticCurveButton = button(t, {262, 8, 22, 22}, "+", 1, &p, "plasticCurveAction:");
        label(t, {10, 40, 70, 20}, "Highlight");
        p.plasticAngleSlider = slider(t, {84, 40, 150, 22}, 0, 360, &p, "plasticAngleAction:");
        p.plasticAngleTextField = connect(t->addSubview(std::make_unique<ZDTextField>(draw::Rect{238, 40, 50, 22})), &p,
                                          "plasticAngleAction:");
    }
    {  // 5: quick colours
        kit::View* t = tab(tabs, "swatches");
        auto swatches = std::make_unique<PaneBody>(draw::Rect{10, 8, 276, 40});
        for (int i = 0; i < 6; ++i) {
            // Swatches are 40 wide and start every 46 points: the sixth starts at 5 * 46 = 230 and
            // ends at 270, inside the 276 point strip. A seventh would not fit.
            auto* s = swatches->addSubview(std::make_unique<ZDIColorSwatchButton>(draw::Rect{double(i) * 46, 0, 40, 40}));
            // Names count from 1 while the loop counts from 0, so the first swatch is "Large 1"
            // and the last "Large 6".
            s->setPreferenceName("Large " + std::to_string(i + 1));
            s->setAccessibilityTitle("Quick color " + std::to_string(i + 1));
            connect(s, &p, "quickColorAction:");
        }
        // The strip is handed over only after the loop, because the local pointer is empty once
        // moved. The outlet keeps the strip, not the single swatches.
        p.colorSwatchView = t->addSubview(std::move(swatches));
    }
    {  // 6: marker
        kit::View* t = tab(tabs, "marker");
        label(t, {10, 4, 70, 20}, "Width");
        p.markerThicknessTextField = connect(
            t->addSubview(std::make_unique<UnitTextField>(draw::Rect{84, 2, 80, 22})), &p, "markerWidthTextAction:");
        button(t, {168, 2, 22, 22}, "\u2212", 0, &p, "markerWidthStepperAction:");
        button(t, {192, 2, 22, 22}, "+", 1, &p, "markerWidthStepperAction:");
        label(t, {10, 26, 70, 20}, "Overlap");
        // The range lies evenly around 1, from 0.3 below to 0.3 above.
        p.markerSpacingSlider = slider(t, {84, 26, 150, 22}, 0.7, 1.3, &p, "markerSpacingAction:");
        button(t, {238, 26, 22, 22}, "\u2212", 0, &p, "markerSpacingAction:");
        button(t, {262, 26, 22, 22}, "+", 1, &p, "markerSpacingAction:");
        label(t, {10, 50, 70, 20}, "Crosshatch");
        p.markerCrosshatchSlider = slider(t, {84, 50, 150, 22}, 0.18, 1, &p, "markerCrosshatchAction:");
        button(t, {238, 50, 22, 22}, "\u2212", 0, &p, "markerCrosshatchAction:");
        button(t, {262, 50, 22, 22}, "+", 1, &p, "markerCrosshatchAction:");
        label(t, {10, 74, 70, 20}, "Angle");
        p.markerAngleSlider = slider(t, {84, 74, 150, 22}, 0, 360, &p, "markerAngleAction:");
        p.markerAngleTextField = numberField(t, {238, 74, 50, 22}, &p, "markerAngleAction:");
    }

    // The rows from here on belong to the body, not to a page, so they stay in place whichever
    // page is shown. The tab view ends at 70 + 96 = 166, six points above this row.
    p.blendPopup = popUp(b, {10, 172, 132, 24}, &p, "blendPopupAction:",
                         {{"Normal", 0},
                          {"Multiply", 1},
                          {"Screen", 2},
                          {"Overlay", 3},
                          {"Darken", 4},
                          {"Lighten", 5},
                          {"Color Dodge", 6},
                          {"Color Burn", 7},
                          {"Soft Light", 8},
                          {"Hard Light", 9},
                          {"Difference", 10},
                          {"Exclusion", 11},
                          {"Hue", 12},
                          {"Saturation", 13},
                          {"Color", 14},
                          {"Luminosity", 15}});
    p.blendPopup->setToolTip("Blend mode");
    p.filterPopup = popUp(b, {148, 172, 140, 24}, &p, "filterPopupAction:",
                          {{"No Filter", 0}, {"Blur", 1}, {"Pixelate", 2}, {"Magnify", 3}});
    p.filterPopup->setAccessibilityTitle("Filter");
    // Serves as a borderless caption for the field beside it: with a null target and action, this
    // factory gives a click nothing to send.
    p.filterButton = button(b, {10, 204, 132, 22}, "Amount", 0, nullptr, nullptr);
    p.filterButton->setBordered(false);
    p.filterField = connect(b->addSubview(std::make_unique<ZDTextField>(draw::Rect{148, 204, 90, 22})), &p,
                            "filterFieldAction:");
    // The filter field edits the blur radius; the slider is kept for the layouts that show it.
    p.blurSlider = slider(b, {148, 204, 90, 22}, 0, FillStyleElement::MaximumBlurRadius, &p, "blurSliderAction:");
    // The slider has the same frame as the filter field and is added after it, so it would cover
    // the field if it were not hidden.
    p.blurSlider->setHidden(true);
    return body;
}

// The one-row layout for the same pane class. It sets only the type pop-up, the color wells and
// the swap button; blend, tab, filter and blur outlets are not set, so code shared by both layouts
// cannot count on them.
std::unique_ptr<kit::View> fillRulerBody(ZDDisclosableInspector& owner) {
    auto* pane = dynamic_cast<ZDIFill*>(&owner);
    if (!pane) return nullptr;
    ZDIFill& p = *pane;
    auto body = std::make_unique<PaneBody>(draw::Rect{0, 0, 300, 28});
    kit::View* b = body.get();
    p.setFillTypePopUp(marked(fillKindPopUp(b, {4, 2, 120, 24}, p)));
    p.fillTypePopUp()->setAccessibilityTitle("Fill type");
    p.fillColorPopUp = colorPopUp(b, {128, 2, 44, 24}, &p, "fillColorWellAction:");
    p.middleColorPopUp = colorPopUp(b, {176, 2, 44, 24}, &p, "middleColorWellAction:");
    p.swapColorsButton = button(b, {176, 2, 44, 24}, "\u21c4", 0, &p, "swapColorsButtonAction:");
    p.gradientColorPopUp = colorPopUp(b, {224, 2, 44, 24}, &p, "gradientColorWellAction:");
    return body;
}

// ---- stroke

std::unique_ptr<kit::View> strokeBody(ZDDisclosableInspector& owner, bool ruler) {
    auto* pane = dynamic_cast<ZDIStroke*>(&owner);
    if (!pane) return nullptr;
    ZDIStroke& p = *pane;
    auto body = std::make_unique<PaneBody>(draw::Rect{0, 0, ruler ? 330.0 : 296.0, ruler ? 28.0 : 140.0});
    kit::View* b = body.get();
    // Top of the first row in either layout. In the ruler, 2 + 24 = 26 stays within the 28 point
    // strip.
    const double y = ruler ? 2 : 8;
    p.doubleLinePopUpButton = marked(popUp(b, {ruler ? 4.0 : 10.0, y, 120, 24}, &p, "doubleLinePopUpAction:",
                                    {{"No Stroke", 0},
                                     {"Single", 1},
                                     {"Double", 2},
                                     {"Free-hand", 3},
                                     {"Plastic", 4},
                                     {"Inside", 5},
                                     {"Outside", 6}}));
    p.doubleLinePopUpButton->setAccessibilityTitle("Stroke type");
    p.lineColorPopUp = colorPopUp(b, {ruler ? 128.0 : 138.0, y, 44, 24}, &p, "lineColorWellAction:");
    p.lineColorPopUp->setAccessibilityTitle("Stroke color");
    p.gapColorPopUp = colorPopUp(b, {ruler ? 188.0 : 198.0, y, 44, 24}, &p, "gapColorWellAction:");
    p.swapColorsButton = button(b, {ruler ? 248.0 : 258.0, y, 30, 24}, "\u21c4", 0, &p, "swapColorsAction:");
    // The ruler ends with the width field, whose right edge is 282 + 44 = 326 of 330. Everything
    // below, from the stepper to the plastic controls, exists only in the full pane.
    if (ruler) {
        p.lineWidthTextField = connect(b->addSubview(std::make_unique<UnitTextField>(draw::Rect{282, y, 44, 24})), &p,
                                       "lineWidthFormCellAction:");
        p.lineWidthTextField->setAccessibilityTitle("Width");
        return body;
    }
    p.lineWidthTitleButton = b->addSubview(std::make_unique<ZDLabelButton>(draw::Rect{10, 40, 56, 22}, "Width"));
    p.lineWidthTitleButton->setBordered(false);
    p.lineWidthTextField = connect(b->addSubview(std::make_unique<UnitTextField>(draw::Rect{70, 40, 80, 22})), &p,
                                   "lineWidthFormCellAction:");
    auto* stepper = b->addSubview(std::make_unique<kit::Stepper>(draw::Rect{154, 40, 16, 22}));
    // The lower limit is -2 and not 0, so the action can be handed a negative number and has to
    // settle what that means for the width.
    stepper->setMinValue(-2);
    stepper->setMaxValue(1000);
    p.lineWidthStepper = connect(stepper, &p, "lineWidthSliderAction:");
    // The tag is the power of two that gives the width in the tooltip: 2 to the -1 is 0.5, 2 to
    // the 0 is 1 and 2 to the 1 is 2. The three buttons share one action and differ only in this
    // tag.
    auto* thin = button(b, {180, 40, 26, 22}, "\u00bd", -1, &p, "lineWidthButtonsAction:");
    thin->setToolTip("Half a point");
    button(b, {208, 40, 26, 22}, "1", 0, &p, "lineWidthButtonsAction:")->setToolTip("One point");
    button(b, {236, 40, 26, 22}, "2", 1, &p, "lineWidthButtonsAction:")->setToolTip("Two points");
    p.strokeThicknessImage = b->addSubview(std::make_unique<kit::View>(draw::Rect{266, 40, 20, 22}));

    // Starts without items, so there is no pattern to choose until some are added.
    p.linePatternPopUpButton = popUp(b, {10, 72, 136, 24}, &p, "linePatternPopUpButtonAction:", {});
    p.linePatternPopUpButton->setToolTip("Dash pattern");
    // Makes a segmented control with one segment for each label and wires it to the pane. It
    // captures the local variables by reference, so it must not outlive this function.
    auto segments = [&](const draw::Rect& frame, std::initializer_list<const char*> labels, const char* action,
                        const char* tip) {
        auto* s = b->addSubview(std::make_unique<kit::SegmentedControl>(frame, int(labels.size())));
        int i = 0;
        for (const char* l : labels) {
            s->setLabel(l, i);
            // Tag and index are equal, so a handler gets the same number from either: for the
            // corners, Miter is 0, Round 1 and Bevel 2. Reordering the labels therefore changes
            // what each number means.
            s->setTag(i, i);
            ++i;
        }
        // The qualified name picks the tooltip of the whole view, even if the control class has a
        // setToolTip of its own that would hide it.
        s->kit::View::setToolTip(tip);
        return connect(s, &p, action);
    };
    p.lineJointSegmentedControl =
        segments({10, 104, 136, 24}, {"Miter", "Round", "Bevel"}, "lineJointSegmentedConrolAction:", "Corners");
    p.lineCapSegmentedControl =
        segments({152, 104, 136, 24}, {"Butt", "Round", "Square"}, "lineCapSegmentedControlAction:", "Ends");

    // The plastic controls lie over the rows of the dash pattern, corners and ends. Both sets are
    // built and neither is hidden here, so the pane has to show one set at a time.
    p.plasticCurveSlider = slider(b, {10, 72, 200, 22}, 0, 1, &p, "plasticCurveAction:");
    p.plasticCurveSlider->setAccessibilityTitle("Curve");
    p.plasticMoreCurveButton = button(b, {214, 72, 22, 22}, "\u2212", 0, &p, "plasticCurveAction:");
    p.plasticCurveButton = button(b, {238, 72, 22, 22}, "+", 1, &p, "plasticCurveAction:");
    p.plasticAngleSlider = slider(b, {10, 102, 200, 22}, 0, 360, &p, "plasticAngleAction:");
    p.plasticAngleSlider->setAccessibilityTitle("Highlight");
    p.plasticAngleTextField = connect(b->addSubview(std::make_unique<ZDTextField>(draw::Rect{214, 102, 60, 22})), &p,
                                      "plasticAngleAction:");
    return body;
}

// ---- shadow

std::unique_ptr<kit::View> shadowBody(ZDDisclosableInspector& owner, bool ruler) {
    auto* pane = dynamic_cast<ZDIShadow*>(&owner);
    if (!pane) return nullptr;
    ZDIShadow& p = *pane;
    auto body = std::make_unique<PaneBody>(draw::Rect{0, 0, ruler ? 190.0 : 296.0, ruler ? 28.0 : 120.0});
    kit::View* b = body.get();
    const double y = ruler ? 2 : 8;
    p.shadowPopUpButton = marked(popUp(b, {ruler ? 4.0 : 10.0, y, 120, 24}, &p, "shadowPopUpAction:",
                                       {{"No Shadow", 0}, {"Beneath Graphic", 1}, {"Beneath Layer", 2}, {"Inside Shape", 3}}));
    p.shadowPopUpButton->setAccessibilityTitle("Shadow type");
    p.shadowColorPopUp = colorPopUp(b, {ruler ? 128.0 : 138.0, y, 44, 24}, &p, "shadowColorWellAction:");
    p.shadowColorPopUp->setAccessibilityTitle("Shadow color");
    // The ruler has just the type and the color. The offset view, the X and Y fields and the blur
    // field are not set for it, so the pane has to check before using them.
    if (ruler) return body;
    p.shadowVectorView = b->addSubview(std::make_unique<ZDShadowVectorView>(draw::Rect{10, 40, 72, 72}));
    p.shadowVectorView->setAccessibilityTitle("Shadow offset");
    p.xLabelButton = button(b, {92, 42, 20, 22}, "X", 0, nullptr, nullptr);
    p.xLabelButton->setBordered(false);
    // X and Y send one action, so the handler is reached when either part of the offset is edited.
    p.xField = connect(b->addSubview(std::make_unique<UnitTextField>(draw::Rect{114, 42, 70, 22})), &p,
                       "shadowTextFieldAction:");
    p.yLabelButton = button(b, {192, 42, 20, 22}, "Y", 0, nullptr, nullptr);
    p.yLabelButton->setBordered(false);
    p.yField = connect(b->addSubview(std::make_unique<UnitTextField>(draw::Rect{214, 42, 70, 22})), &p,
                       "shadowTextFieldAction:");
    auto* fuzz = button(b, {92, 80, 60, 22}, "Blur", 0, nullptr, nullptr);
    fuzz->setBordered(false);
    p.fuzzyButton = fuzz;
    p.fuzzyTextField = connect(b->addSubview(std::make_unique<UnitTextField>(draw::Rect{154, 80, 70, 22})), &p,
                               "shadowBlurAction:");
    return body;
}

}  // namespace

// Has to run before a pane asks for one of these layouts. Each name must match the nib name the
// pane gives, character for character.
void registerStylePaneNibs() {
    ZDDisclosableInspector::registerNib("Fill-6", fillBody);
    // The same factory serves the canvas pane: its cast also accepts classes derived from ZDIFill.
    ZDDisclosableInspector::registerNib("CanvasFill-6", fillBody);
    ZDDisclosableInspector::registerNib("Fill-Ruler", fillRulerBody);
    // A registered factory takes only the inspector, so the lambdas supply the ruler flag.
    ZDDisclosableInspector::registerNib("Stroke-6", [](ZDDisclosableInspector& o) { return strokeBody(o, false); });
    ZDDisclosableInspector::registerNib("Stroke-Ruler", [](ZDDisclosableInspector& o) { return strokeBody(o, true); });
    ZDDisclosableInspector::registerNib("Shadow-6", [](ZDDisclosableInspector& o) { return shadowBody(o, false); });
    ZDDisclosableInspector::registerNib("Shadow-Ruler", [](ZDDisclosableInspector& o) { return shadowBody(o, true); });
}
