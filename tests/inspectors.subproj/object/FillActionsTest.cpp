// The fill pane's property actions: angles, steps, typed widths, filters.
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "kit/Button.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;

namespace {

// Calls the fill pane's actions inside step() and reads the result from the shape's fill, the
// pane's fields, the undo name and the beep count. Actions take their sender as argument, so a
// test may pass a field, a slider or a step button to the same method.
class FillActionsTest : public StylePaneTest {
protected:
    // Pass draws as false to start from a fill that is switched off, for tests of whether an
    // action switches it on.
    std::shared_ptr<ShapedGraphic> filledShape(int type, bool draws = true) {
        auto s = shape();
        setFill(s, [&](const FillStyleElement& f) { return f.styleWithFillType(type)->styleWithDraws(draws); });
        return s;
    }
    // The tag gives the direction: 1 steps up, 0 steps down.
    kit::Button& stepButton(long tag) {
        buttons_.push_back(std::make_unique<kit::Button>(draw::Rect{0, 0, 20, 20}, "step"));
        buttons_.back()->setTag(tag);
        return *buttons_.back();
    }
    // Owns the step buttons until the test ends. They are held by pointer, so references handed
    // out earlier stay valid when the vector grows.
    std::vector<std::unique_ptr<kit::Button>> buttons_;
};

// Angles are brought into the range from 0 up to but not including 360: -30 becomes 330, 725 loses
// two turns and becomes 5, and 360 becomes 0. Fractions survive, as 359.5 shows.
TEST_F(FillActionsTest, DialAnglesAreNormalisedAndTypedOnesToo) {
    auto s = filledShape(2);
    auto* p = open<ZDIFill>("ZDIFill", {s});
    struct Case {
        double to, stored;
    } cases[] = {{-30, 330}, {725, 5}, {360, 0}, {0, 0}, {359.5, 359.5}};
    for (const auto& c : cases) {
        step([&] { p->rotateToDegrees(c.to); });
        EXPECT_EQ(fillOf(s).gradientAngle(), c.stored) << c.to;
        EXPECT_EQ(p->rotationTextField->doubleValue(), c.stored);
    }
    EXPECT_EQ(undo.undoActionName(), "Set Blend Rotation");
    // A typed angle goes through the same rule: -90 plus 360 is 270.
    p->rotationTextField->setStringValue("-90");
    step([&] { p->rotationAction(p->rotationTextField); });
    EXPECT_EQ(fillOf(s).gradientAngle(), 270.0);
}

// The turn is added to each fill's own angle and then normalised: 350 plus 20 is 370, stored as
// 10, while 10 plus 20 is 30. Writing one common angle would lose the difference between the
// shapes.
TEST_F(FillActionsTest, TurningByDegreesTurnsEachFillFromItsOwnAngle) {
    auto a = filledShape(2), b = filledShape(2);
    setFill(a, [](const FillStyleElement& f) { return f.styleWithGradientAngle(350); });
    setFill(b, [](const FillStyleElement& f) { return f.styleWithGradientAngle(10); });
    auto* p = open<ZDIFill>("ZDIFill", {a, b});
    step([&] { p->rotateByDegrees(20); });
    EXPECT_EQ(fillOf(a).gradientAngle(), 10.0);
    EXPECT_EQ(fillOf(b).gradientAngle(), 30.0);
    EXPECT_EQ(p->rotationTextField->doubleValue(), 10.0) << "the first fill's new angle";
}

TEST_F(FillActionsTest, SquiggleAndMarkerAnglesAreWrittenUnchanged) {
    auto s = filledShape(5);
    auto* p = open<ZDIFill>("ZDIFill", {s});
    // The dial would turn 400 into 40. This action keeps 400, although it writes the same
    // gradientAngle property; the marker slider below writes that property too.
    p->squiggleAngleTextField->setStringValue("400");
    step([&] { p->squiggleAngleAction(p->squiggleAngleTextField); });
    EXPECT_EQ(fillOf(s).gradientAngle(), 400.0);
    EXPECT_EQ(undo.undoActionName(), "Set Squiggle Angle");
    p->markerAngleSlider->setDoubleValue(120);
    step([&] { p->markerAngleAction(p->markerAngleSlider); });
    EXPECT_EQ(fillOf(s).gradientAngle(), 120.0);
    EXPECT_EQ(p->markerAngleTextField->doubleValue(), 120.0);
}

// Below one the stops are 0.25, 0.5 and 1; from one up they are whole numbers. A value between
// stops goes to the nearest stop in the chosen direction, so 2.7 gives 3 or 2 rather than 3.7 or
// 1.7. Stepping down from 0.25 stays there, so steps never reach zero.
TEST_F(FillActionsTest, WidthStepsGoByQuartersAndHalvesBelowOne) {
    struct Case {
        double from;
        bool up;
        double to;
    } cases[] = {{0.1, true, 0.25}, {0.25, true, 0.5}, {0.5, true, 1.0},  {1.0, true, 2.0},   {2.0, true, 3.0},
                 {2.7, true, 3.0},  {2.7, false, 2.0}, {1.2, false, 1.0}, {0.7, false, 0.5},  {0.5, false, 0.25},
                 {0.25, false, 0.25}};
    for (const auto& c : cases) EXPECT_EQ(ZDIFill::widthStep(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
    auto s = filledShape(5);
    setFill(s, [](const FillStyleElement& f) { return f.styleWithSquiggleWidth(2.7); });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    step([&] { p->squiggleWidthStepperAction(&stepButton(1)); });
    EXPECT_EQ(fillOf(s).squiggleWidth(), 3.0);
    step([&] { p->markerWidthStepperAction(&stepButton(0)); });
    // No marker width was set on this shape, so the step is expected to start from the default
    // fill's width.
    EXPECT_EQ(fillOf(s).markerWidth(), ZDIFill::widthStep(FillStyleElement::defaultFill()->markerWidth(), false));
}

TEST_F(FillActionsTest, RangeStepsStopAtTheirLimits) {
    // The step is the float 0.1 widened to double, which differs slightly from the double 0.1. The
    // exact comparisons below need the same value.
    const double tenth = double(0.1f);
    // A step past a limit lands on it: 0.95 up would be about 1.05 and gives 1, and 0.05 down
    // would be negative and gives 0.
    EXPECT_EQ(ZDIFill::rangeStep(0.95, 1.0, true), 1.0);
    EXPECT_EQ(ZDIFill::rangeStep(0.05, 1.0, false), 0.0);
    EXPECT_EQ(ZDIFill::rangeStep(0.5, 1.0, true), 0.5 + tenth);
    // The overlap moves by 0.05 between 0.7 and 1.3, so 1.28 up stops at 1.3 instead of 1.33.
    EXPECT_EQ(ZDIFill::markerOverlapStep(1.28, true), 1.3);
    EXPECT_EQ(ZDIFill::markerOverlapStep(0.72, false), 0.7);
    EXPECT_EQ(ZDIFill::markerOverlapStep(1.0, true), 1.0 + double(0.05f));
    EXPECT_EQ(ZDIFill::crosshatchStep(0.2, false), 0.18);
    EXPECT_EQ(ZDIFill::crosshatchStep(0.97, true), 1.0);

    auto s = filledShape(4);
    // Drawing is switched off first, so that the check below can see the step switch it on.
    setFill(s, [](const FillStyleElement& f) { return f.styleWithStippleWidth(0.95)->styleWithDraws(false); });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    step([&] { p->stippleWidthAction(&stepButton(1)); });
    EXPECT_EQ(fillOf(s).stippleWidth(), 1.0);
    EXPECT_TRUE(fillOf(s).draws()) << "pattern parameters turn drawing on";
    EXPECT_EQ(undo.undoActionName(), "Set Stipple Width");
}

TEST_F(FillActionsTest, SquiggleSpacingStepsStopAtTheSliderMaximumAndMinimum) {
    auto s = filledShape(5);
    auto* p = open<ZDIFill>("ZDIFill", {s});
    kit::Slider* slider = p->squiggleSpacingSlider;
    // One step is a tenth of the slider's whole range, so the expected value follows the slider if
    // its limits change.
    const double stepSize = double(0.1f) * (slider->maxValue() - slider->minValue());
    setFill(s, [](const FillStyleElement& f) { return f.styleWithSquiggleSpacing(0.5); });
    // The slider is set to match the fill, because the up button looks at the slider's position to
    // decide whether it may go on.
    slider->setDoubleValue(0.5);
    step([&] { p->squiggleSpacingAction(&stepButton(1)); });
    EXPECT_EQ(fillOf(s).squiggleSpacing(), 0.5 + stepSize);
    // Only the slider goes to its maximum while the fill keeps its value, so the refusal below is
    // decided by the slider and not by the stored spacing.
    slider->setDoubleValue(slider->maxValue());
    const double before = fillOf(s).squiggleSpacing();
    step([&] { p->squiggleSpacingAction(&stepButton(1)); });
    EXPECT_EQ(fillOf(s).squiggleSpacing(), before) << "at the slider's maximum the up button does nothing";
    // Ten steps cover the slider's range, so thirty are sure to reach the minimum and then press
    // against it.
    for (int i = 0; i < 30; ++i) step([&] { p->squiggleSpacingAction(&stepButton(0)); });
    EXPECT_EQ(fillOf(s).squiggleSpacing(), slider->minValue()) << "never at 0 or below";
    EXPECT_GT(slider->minValue(), 0.0);
}

// A typed width is held between 0 and 1000 for every selected shape. Too large a value beeps and
// becomes 1000, while a negative one becomes 0 in silence.
TEST_F(FillActionsTest, TypedWidthsAreLimitedAndMixedTextChangesNothing) {
    auto a = filledShape(5), b = filledShape(5);
    auto* p = open<ZDIFill>("ZDIFill", {a, b});
    const int beeps = app->beepCount();
    p->squiggleWidthTextField->setStringValue("1500");
    step([&] { p->squiggleWidthTextAction(p->squiggleWidthTextField); });
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(fillOf(a).squiggleWidth(), 1000.0);
    EXPECT_EQ(fillOf(b).squiggleWidth(), 1000.0);
    p->squiggleWidthTextField->setStringValue("-3");
    step([&] { p->squiggleWidthTextAction(p->squiggleWidthTextField); });
    EXPECT_EQ(app->beepCount(), beeps + 1) << "a negative width is 0 without a beep";
    EXPECT_EQ(fillOf(a).squiggleWidth(), 0.0);
    // Empties the undo stack, so that canUndo below speaks only of the action under test.
    undo.removeAllActions();
    p->markerThicknessTextField->setStringValue("--");
    step([&] { p->markerWidthTextAction(p->markerThicknessTextField); });
    EXPECT_FALSE(undo.canUndo()) << "\"--\" adds no step";
}

// The field edits the blur radius in filter mode 1 and the pixel size in mode 2, each with its own
// limits. Unlike the typed widths above, a value outside them is refused and not moved to the
// nearest limit.
TEST_F(FillActionsTest, AFilterValueOutsideTheFieldsLimitsBeepsAndWritesNothing) {
    auto s = filledShape(1);
    setFill(s, [](const FillStyleElement& f) { return f.styleWithFilterMode(1)->styleWithBlurRadius(10); });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    undo.removeAllActions();
    const int beeps = app->beepCount();
    p->filterField->setStringValue("501");
    step([&] { p->filterFieldAction(p->filterField); });
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(fillOf(s).blurRadius(), 10);
    EXPECT_FALSE(undo.canUndo());
    p->filterField->setStringValue("12");
    step([&] { p->filterFieldAction(p->filterField); });
    EXPECT_EQ(fillOf(s).blurRadius(), 12);
    EXPECT_EQ(undo.undoActionName(), "Set Blur");
    setFill(s, [](const FillStyleElement& f) { return f.styleWithFilterMode(2); });
    // setFill changes the shape directly, so the pane inspects it again before the field is used
    // for the pixel size.
    reinspect({s});
    p->filterField->setStringValue("1");
    step([&] { p->filterFieldAction(p->filterField); });
    EXPECT_EQ(fillOf(s).pixelateWidth(), FillStyleElement::defaultFill()->pixelateWidth()) << "below the pixel minimum";
    p->filterField->setStringValue("40");
    step([&] { p->filterFieldAction(p->filterField); });
    EXPECT_EQ(fillOf(s).pixelateWidth(), 40);
    EXPECT_EQ(undo.undoActionName(), "Set Pixel Size");
}

TEST_F(FillActionsTest, ChoosingAFilterWhileTheFieldIsEditedAppliesOnlyTheFilter) {
    auto s = filledShape(1);
    setFill(s, [](const FillStyleElement& f) { return f.styleWithFilterMode(1)->styleWithBlurRadius(10); });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    ASSERT_TRUE(p->filterField->beginEditing());
    // The edit is left uncommitted. Choosing a filter has to end it and drop the 99, which must
    // not be written as a blur radius along with the new filter.
    p->filterField->replaceEditedText("99");
    p->filterPopup->selectItemWithTag(2);
    step([&] { p->filterPopupAction(p->filterPopup); });
    EXPECT_EQ(fillOf(s).filterMode(), 2);
    EXPECT_EQ(fillOf(s).blurRadius(), 10);
    EXPECT_FALSE(p->filterField->isEditing());
    EXPECT_EQ(undo.undoActionName(), "Set Filter");
}

// Starts with drawing off: the blend mode is stored without switching it on, unlike the stipple
// width step above.
TEST_F(FillActionsTest, ABlendModeLeavesDrawingAsItIs) {
    auto s = filledShape(1, false);
    auto* p = open<ZDIFill>("ZDIFill", {s});
    p->blendPopup->selectItemWithTag(3);
    step([&] { p->blendPopupAction(p->blendPopup); });
    EXPECT_EQ(fillOf(s).blendMode(), 3);
    EXPECT_FALSE(fillOf(s).draws());
    EXPECT_EQ(undo.undoActionName(), "Set Blend");
}

TEST_F(FillActionsTest, FractionAndCentre) {
    auto s = filledShape(3);
    auto* p = open<ZDIFill>("ZDIFill", {s});
    p->fractionSlider->setDoubleValue(25);
    step([&] { p->fractionSliderAction(p->fractionSlider); });
    // The stored fraction runs opposite to the control: 25 percent is stored as 1 minus 0.25.
    EXPECT_EQ(fillOf(s).middleFraction(), 0.75);
    EXPECT_EQ(p->fractionTextField->doubleValue(), 25.0);
    step([&] { p->setCenterPoint({0.25, -0.5}); });
    EXPECT_EQ(fillOf(s).gradientCenter().x, 0.25);
    EXPECT_EQ(undo.undoActionName(), "Set Blend Center");
    p->gradientAlignXTextField->setStringValue("10");
    // One mixed field blocks the whole point, so the valid 10 in the other field is not written
    // either.
    p->gradientAlignYTextField->setStringValue("--");
    step([&] { p->centerPointAction(p->gradientAlignXTextField); });
    EXPECT_EQ(fillOf(s).gradientCenter().x, 0.25) << "a mixed field changes nothing";
    p->gradientAlignYTextField->setStringValue("20");
    // The x field is the sender, yet both coordinates are written, since the action reads both
    // fields. They hold percentages: 10 and 20 become 0.1 and 0.2.
    step([&] { p->centerPointAction(p->gradientAlignXTextField); });
    EXPECT_DOUBLE_EQ(fillOf(s).gradientCenter().x, 0.1);
    EXPECT_DOUBLE_EQ(fillOf(s).gradientCenter().y, 0.2);
}

}  // namespace

namespace {

TEST_F(FillActionsTest, MixedOrOutOfRangeTypedValuesAddNoStep) {
    auto s = filledShape(2);
    setFill(s, [](const FillStyleElement& f) { return f.styleWithTripleBlend(true)->styleWithFillType(9); });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    undo.removeAllActions();
    const int beeps = app->beepCount();
    struct Case {
        kit::Control* field;
        const char* text;
        std::function<void()> action;
        // True when the action should beep. Mixed and empty text is ignored in silence; only a
        // number outside the limits beeps.
        bool beeps;
    } cases[] = {
        {p->fractionTextField, "--", [&] { p->fractionSliderAction(p->fractionTextField); }, false},
        {p->fractionTextField, "150", [&] { p->fractionSliderAction(p->fractionTextField); }, true},
        {p->plasticAngleTextField, "--", [&] { p->plasticAngleAction(p->plasticAngleTextField); }, false},
        {p->rotationTextField, "--", [&] { p->rotationAction(p->rotationTextField); }, false},
        {p->squiggleAngleTextField, "", [&] { p->squiggleAngleAction(p->squiggleAngleTextField); }, false},
    };
    int expectedBeeps = beeps;
    for (const auto& c : cases) {
        c.field->setStringValue(c.text);
        // The action runs inside an undo group as usual, so this also shows that a group with no
        // change in it leaves nothing to undo.
        step(c.action);
        // The beep count keeps growing over the cases, so the expected total grows with it, by one
        // for a case that beeps.
        expectedBeeps += c.beeps;
        EXPECT_FALSE(undo.canUndo()) << c.text;
        EXPECT_EQ(app->beepCount(), expectedBeeps) << c.text;
    }
    // Writing 150 by the rule of the fraction control would have stored -0.5; the fill keeps its
    // 0.5.
    EXPECT_EQ(fillOf(s).middleFraction(), 0.5);
}

}  // namespace
