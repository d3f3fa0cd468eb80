// Every action of the fill, stroke and shadow panes over a mixed selection
// with a locked graphic: one step with its name; the locked graphic untouched.
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDIShadow.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/Button.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/Stepper.h"
#include "kit/TextField.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;

namespace {

// Runs the actions of the fill, stroke and shadow panes over one mixed selection and checks the
// undo name each leaves, and that the locked graphic keeps its styles. SetUp() builds the
// selection; each test opens a pane on it and hands runCases() a table of names and actions. The
// graphics are not restored between rows, so a row works on what the rows before it left, and the
// order of a table matters. The last two tests leave the table aside: one uses a graphic on no
// canvas, the other a selection in which everything is locked.
class StyleUndoNamesTest : public StylePaneTest {
protected:
    void SetUp() override {
        StylePaneTest::SetUp();
        a = shape();
        // Each styleWith call returns a new style and leaves the old one alone, so the calls are
        // chained and setFill() stores only the final result.
        setFill(a, [](const FillStyleElement& f) { return f.styleWithFillType(2)->styleWithTripleBlend(true)->styleWithFilterMode(1); });
        setStroke(a, [](const StrokeStyleElement& s) { return s.styleWithStrokeType(2); });
        b = shape();
        // The types differ from those of the first shape (fill 6 against 2, stroke 4 against 2),
        // so the panes open on mixed values.
        setFill(b, [](const FillStyleElement& f) { return f.styleWithFillType(6); });
        setStroke(b, [](const StrokeStyleElement& s) { return s.styleWithStrokeType(4); });
        setShadow(b, [](const ShadowStyleElement& s) { return s.styleWithDraws(true); });
        locked = shape(true);
        l = line();
        selection = {a, locked, b, l};
    }
    struct Case {
        const char* name;
        std::function<void()> action;
    };
    // Runs each row as one undo step. The name is read after step() has closed the group, and the
    // locked graphic is compared with what it held just before the action.
    void runCases(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            // These are pointers to the current styles. Comparing them later also catches a style
            // replaced by an equal one, which a comparison of values would miss.
            auto fill = locked->fillStyle();
            auto stroke = locked->strokeStyle();
            auto shadow = locked->shadowStyle();
            step(c.action);
            EXPECT_EQ(undo.undoActionName(), c.name);
            EXPECT_EQ(locked->fillStyle(), fill) << c.name;
            EXPECT_EQ(locked->strokeStyle(), stroke) << c.name;
            EXPECT_EQ(locked->shadowStyle(), shadow) << c.name;
            // Without this, a row could pass on the name left by the row before. Several
            // neighbours share a name, such as the "Set Line Width" rows, and a second one that
            // did nothing would go unseen.
            undo.removeAllActions();
        }
    }
    // A sender for the actions that take a plus button. It is static, so its address stays good
    // after the call, and the tag is set again each time, so no earlier use can leave another
    // value in it.
    kit::Button& up() {
        static kit::Button button({0, 0, 10, 10}, "+");
        button.setTag(1);
        return button;
    }
    std::shared_ptr<ShapedGraphic> a, b, locked;
    std::shared_ptr<LineGraphic> l;
    Graphics selection;
};

TEST_F(StyleUndoNamesTest, FillActions) {
    auto* p = open<ZDIFill>("ZDIFill", selection);
    const draw::Color blue = draw::Color::calibratedRGB(0, 0, 1);
    // Only puts the text into the control; the row must still call the action to have it written
    // to the graphics.
    auto text = [](kit::Control* c, const char* t) { c->setStringValue(t); };
    // The rows build on each other. The first leaves fill type 5 on the graphics it changes, and
    // the colour, blend and marker rows then run on that. The rotation rows go to 30 degrees, then
    // by another 30, then to a typed 10, so each asks for a new angle. The filter field row first
    // selects tag 1 in the filter pop-up, and its name is then "Set Blur", the same as the blur
    // slider's.
    runCases({
        {"Set Fill Type", [&] { p->fillTypePopUp()->selectItemWithTag(5); p->fillTypeMatrixAction(p->fillTypePopUp()); }},
        {"Set Fill Color", [&] { p->fillColorPopUp->setSelectedColor(blue); p->fillColorWellAction(p->fillColorPopUp); }},
        {"Set Middle Gradient Color", [&] { p->middleColorPopUp->setSelectedColor(blue); p->middleColorWellAction(p->middleColorPopUp); }},
        {"Set Gradient Color", [&] { p->gradientColorPopUp->setSelectedColor(draw::Color::calibratedRGB(1, 0, 0)); p->gradientColorWellAction(p->gradientColorPopUp); }},
        {"Swap Colors", [&] { p->swapColorsButtonAction(p->swapColorsButton); }},
        {"Set Blend Fraction", [&] { p->fractionSlider->setDoubleValue(30); p->fractionSliderAction(p->fractionSlider); }},
        {"Set Blend Center", [&] { p->setCenterPoint({0.1, 0.1}); }},
        {"Set Blend Center", [&] { text(p->gradientAlignXTextField, "20"); text(p->gradientAlignYTextField, "20"); p->centerPointAction(p->gradientAlignXTextField); }},
        {"Set Blend Rotation", [&] { p->rotateToDegrees(30); }},
        {"Set Blend Rotation", [&] { p->rotateByDegrees(30); }},
        {"Set Blend Rotation", [&] { text(p->rotationTextField, "10"); p->rotationAction(p->rotationTextField); }},
        {"Set Stipple Width", [&] { p->stippleWidthAction(&up()); }},
        {"Set Stipple Density", [&] { p->stippleDensitySlider->setDoubleValue(0.9); p->stippleDensityAction(p->stippleDensitySlider); }},
        {"Set Squiggle Width", [&] { p->squiggleWidthStepperAction(&up()); }},
        {"Set Squiggle Width", [&] { text(p->squiggleWidthTextField, "5"); p->squiggleWidthTextAction(p->squiggleWidthTextField); }},
        {"Set Squiggle Spacing", [&] { p->squiggleSpacingSlider->setDoubleValue(1.5); p->squiggleSpacingAction(p->squiggleSpacingSlider); }},
        {"Set Squiggle Angle", [&] { p->squiggleAngleSlider->setDoubleValue(100); p->squiggleAngleAction(p->squiggleAngleSlider); }},
        {"Set Marker Width", [&] { p->markerWidthStepperAction(&up()); }},
        {"Set Marker Width", [&] { text(p->markerThicknessTextField, "9"); p->markerWidthTextAction(p->markerThicknessTextField); }},
        {"Set Marker Overlap", [&] { p->markerSpacingAction(&up()); }},
        {"Set Marker Angle", [&] { p->markerAngleSlider->setDoubleValue(200); p->markerAngleAction(p->markerAngleSlider); }},
        {"Set Crosshatch Size", [&] { p->markerCrosshatchAction(&up()); }},
        {"Set Blur", [&] { p->blurSlider->setDoubleValue(20); p->blurSliderAction(p->blurSlider); }},
        {"Set Blur", [&] { p->filterPopup->selectItemWithTag(1); text(p->filterField, "7"); p->filterFieldAction(p->filterField); }},
        {"Set Blend", [&] { p->blendPopup->selectItemWithTag(2); p->blendPopupAction(p->blendPopup); }},
        {"Set Filter", [&] { p->filterPopup->selectItemWithTag(3); p->filterPopupAction(p->filterPopup); }},
        {"Set Highlight Angle", [&] { p->plasticAngleSlider->setDoubleValue(45); p->plasticAngleAction(p->plasticAngleSlider); }},
    });
}

TEST_F(StyleUndoNamesTest, StrokeActions) {
    auto* p = open<ZDIStroke>("ZDIStroke", selection);
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0);
    // Names are compared letter by letter: this pane says "Swap colors", the fill pane "Swap
    // Colors". The line width is reached in four ways (a button step, the stepper's value, typed
    // text and the width buttons), and all four must give the same name.
    runCases({
        {"Set Stroke Color", [&] { p->lineColorPopUp->setSelectedColor(red); p->lineColorWellAction(p->lineColorPopUp); }},
        {"Set Color", [&] { p->gapColorPopUp->setSelectedColor(draw::Color::calibratedRGB(0, 1, 0)); p->gapColorWellAction(p->gapColorPopUp); }},
        {"Swap colors", [&] { p->swapColorsAction(p->swapColorsButton); }},
        {"Set Line Width", [&] { p->lineWidthStepperAction(&up()); }},
        {"Set Line Width", [&] { p->lineWidthStepper->setDoubleValue(5); p->lineWidthSliderAction(p->lineWidthStepper); }},
        {"Set Line Width", [&] { p->lineWidthTextField->setStringValue("3"); p->lineWidthFormCellAction(p->lineWidthTextField); }},
        {"Set Line Width", [&] { p->lineWidthButtonsAction(&up()); }},
        {"Set Line Dash Pattern", [&] { p->linePatternPopUpButton->selectItemAtIndex(3); p->linePatternPopUpButtonAction(p->linePatternPopUpButton); }},
        {"Set Stroke Corner Style", [&] { p->lineJointSegmentedControl->setSelectedSegment(1); p->lineJointSegmentedConrolAction(p->lineJointSegmentedControl); }},
        {"Set Stroke End Style", [&] { p->lineCapSegmentedControl->setSelectedSegment(2); p->lineCapSegmentedControlAction(p->lineCapSegmentedControl); }},
        {"Set Highlight Angle", [&] { p->plasticAngleSlider->setDoubleValue(45); p->plasticAngleAction(p->plasticAngleSlider); }},
        {"Set Curve", [&] { p->plasticCurveSlider->setDoubleValue(0.1); p->plasticCurveAction(p->plasticCurveSlider); }},
        {"Stroke", [&] { p->doubleLinePopUpButton->selectItemWithTag(3); p->doubleLinePopUpAction(p->doubleLinePopUpButton); }},
    });
}

TEST_F(StyleUndoNamesTest, ShadowActions) {
    auto* p = open<ZDIShadow>("ZDIShadow", selection);
    // The vector is set once directly and once through the x field, under one name. SetUp() turned
    // on a shadow for only one of the shapes, so the actions also meet a shape that was given
    // none.
    runCases({
        {"Shadow Vector", [&] { p->setShadowVector({1, 2}); }},
        {"Shadow Vector", [&] { p->xField->setStringValue("7"); p->shadowTextFieldAction(p->xField); }},
        {"Shadow Fuzziness", [&] { p->fuzzyTextField->setStringValue("9"); p->shadowBlurAction(p->fuzzyTextField); }},
        {"Shadow Level", [&] { p->shadowPopUpButton->selectItemWithTag(2); p->shadowPopUpAction(p->shadowPopUpButton); }},
        {"Shadow Color", [&] { p->shadowColorPopUp->setSelectedColor(draw::Color::blackColor().withAlpha(0.25)); p->shadowColorWellAction(p->shadowColorPopUp); }},
    });
}

TEST_F(StyleUndoNamesTest, AToolPrototypeChangesWithoutAnUndoName) {
    auto prototype = std::make_shared<ShapedGraphic>();  // on no canvas, as a tool's prototype
    auto* p = open<ZDIFill>("ZDIFill", {prototype});
    // No step() is needed around this call, as nothing is recorded for a graphic on no canvas.
    p->applyColor(draw::Color::calibratedRGB(0, 0, 1));
    EXPECT_EQ(prototype->fillStyle()->color(), draw::Color::calibratedRGB(0, 0, 1));
    // This looks at the whole history, so it also needs SetUp() to leave nothing that can be
    // undone.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(StyleUndoNamesTest, OnlyLockedGraphicsLeaveThePaneDisabledAndUnchanged) {
    auto* p = open<ZDIStroke>("ZDIStroke", {locked});
    EXPECT_FALSE(p->lineWidthTextField->isEnabled());
    EXPECT_FALSE(p->doubleLinePopUpButton->isEnabled());
    // Setting the text from code works on a disabled field too, so the action itself has to leave
    // the locked graphic alone.
    p->lineWidthTextField->setStringValue("5");
    step([&] { p->lineWidthFormCellAction(p->lineWidthTextField); });
    EXPECT_EQ(locked->strokeStyle()->lineWidth(), 1.0);
    // step() still opens and closes a group here, and an empty group must not count as something
    // to undo.
    EXPECT_FALSE(undo.canUndo());
}

}  // namespace
