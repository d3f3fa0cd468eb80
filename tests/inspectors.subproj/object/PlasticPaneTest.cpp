// The plastic controls shared by the fill and stroke panes.
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/Button.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;

namespace {

// Opens the stroke or fill pane on shapes with plastic styles, works its controls and checks the
// stored style against what the controls show. The two differ by a conversion: the curve slider
// stands at 1 minus the stored curve, and the angle controls at 90 minus the stored angle, in
// degrees. Tests set a control's value first and then call the pane's action with that control as
// sender, since the action takes its value from the sender.
class PlasticPaneTest : public StylePaneTest {
protected:
    std::shared_ptr<ShapedGraphic> plasticShape(double curve, double angle) {
        auto s = shape();
        setStroke(s, [&](const StrokeStyleElement& e) {
            return e.styleWithStrokeType(StrokeStyleElement::KindPlastic)->styleWithPlasticCurve(curve)->styleWithPlasticHighlightAngle(angle);
        });
        return s;
    }
};

TEST_F(PlasticPaneTest, StoredAnglesShowTurnedAndEnteredAnglesStoreBack) {
    // Shown is 90 minus stored, brought into 0 to 360: 180 gives -90 and shows 270, and 135 gives
    // -45 and shows 315.
    struct Case {
        double stored, shown;
    } shownCases[] = {{90, 0}, {0, 90}, {180, 270}, {270, 180}, {135, 315}};
    for (const auto& c : shownCases) EXPECT_EQ(ZDIPlastic::shownHighlightAngle(c.stored), c.shown) << c.stored;
    // The way back is also 90 minus the angle, as a whole number, so 45.4 stores 45. One turn at
    // most is added to a negative result: 500 gives -410 and stores -50, not 310.
    struct Entered {
        float entered;
        double stored;
    } storedCases[] = {{0, 90}, {90, 0}, {500, -50}, {45.4f, 45}, {89.5f, 0}};
    for (const auto& c : storedCases) EXPECT_EQ(ZDIPlastic::storedHighlightAngle(c.entered), c.stored) << c.entered;
}

TEST_F(PlasticPaneTest, WithoutAPlasticStrokeTheControlsAreOffAndShowTheNeutralValues) {
    auto s = shape();
    auto* p = open<ZDIStroke>("ZDIStroke", {s});
    // An empty style list passed straight to the update stands for a selection without plastic
    // strokes, whatever the open shape has.
    OwnedStyles<StrokeStyleElement> none;
    p->updatePlastic(none);
    for (kit::Control* c : std::initializer_list<kit::Control*>{p->plasticCurveSlider, p->plasticAngleSlider,
                                                                p->plasticAngleTextField, p->plasticCurveButton,
                                                                p->plasticMoreCurveButton})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_EQ(p->plasticCurveSlider->doubleValue(), 1.0);
    EXPECT_EQ(p->plasticAngleSlider->doubleValue(), 90.0);
    EXPECT_EQ(p->plasticAngleTextField->doubleValue(), 90.0);
}

TEST_F(PlasticPaneTest, TheFirstPlasticStrokeIsShownAndEachButtonClickStepsEveryCurveFromItsOwn) {
    auto a = plasticShape(0.3, 90), b = plasticShape(0.6, 0);
    auto* p = open<ZDIStroke>("ZDIStroke", {a, b});
    // The first shape supplies both values: 1 - 0.3 for the curve and 90 - 90 for the angle. The
    // second shape would give 0.4 and 90.
    EXPECT_DOUBLE_EQ(p->plasticCurveSlider->doubleValue(), 0.7);
    EXPECT_EQ(p->plasticAngleTextField->doubleValue(), 0.0);
    EXPECT_FALSE(p->plasticCurveButton->isHidden());
    EXPECT_TRUE(p->lineCapSegmentedControl->isHidden()) << "plastic strokes show curve and angle in place of caps";
    step([&] { p->plasticCurveAction(p->plasticCurveButton); });
    step([&] { p->plasticCurveAction(p->plasticCurveButton); });
    // The step is a float widened to double, slightly more than 0.1. The exact comparisons below
    // hold only with this value, added twice in the same order as the two clicks.
    const double stepSize = double(0.1f);
    EXPECT_EQ(strokeOf(a).plasticCurve(), 0.3 + stepSize + stepSize);
    EXPECT_EQ(strokeOf(b).plasticCurve(), 0.6 + stepSize + stepSize);
    EXPECT_EQ(undo.undoActionName(), "Set Curve");
    // No limit: stepping down past 0 is kept.
    for (int i = 0; i < 6; ++i) step([&] { p->plasticCurveAction(p->plasticMoreCurveButton); });
    EXPECT_LT(strokeOf(a).plasticCurve(), 0.0);
}

TEST_F(PlasticPaneTest, ACurveChangesOnlyPlasticStrokesWhileAnAngleGoesToAll) {
    auto plastic = plasticShape(0.5, 135), plain = shape();
    auto* p = open<ZDIStroke>("ZDIStroke", {plastic, plain});
    // Slider 0.25 stores 1 - 0.25 = 0.75 on the plastic stroke; the plain one must keep the
    // default curve.
    p->plasticCurveSlider->setDoubleValue(0.25);
    step([&] { p->plasticCurveAction(p->plasticCurveSlider); });
    EXPECT_EQ(strokeOf(plastic).plasticCurve(), 0.75);
    EXPECT_EQ(strokeOf(plain).plasticCurve(), StrokeStyleElement::defaultStroke()->plasticCurve());
    p->plasticAngleTextField->setStringValue("0");
    step([&] { p->plasticAngleAction(p->plasticAngleTextField); });
    EXPECT_EQ(strokeOf(plastic).plasticHighlightAngle(), 90.0);
    EXPECT_EQ(strokeOf(plain).plasticHighlightAngle(), 90.0);
    EXPECT_EQ(undo.undoActionName(), "Set Highlight Angle");
}

TEST_F(PlasticPaneTest, TheFillPaneEditsItsPlasticFills) {
    auto s = shape();
    setFill(s, [](const FillStyleElement& f) { return f.styleWithFillType(FillStyleElement::Plastic)->styleWithPlasticCurve(0.4); });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    EXPECT_TRUE(p->plasticCurveSlider->isEnabled());
    EXPECT_DOUBLE_EQ(p->plasticCurveSlider->doubleValue(), 0.6);
    step([&] { p->plasticCurveAction(p->plasticCurveButton); });
    EXPECT_EQ(fillOf(s).plasticCurve(), 0.4 + double(0.1f));
    // 90 - 180 is -90, and one added turn makes it the 270 expected below.
    p->plasticAngleSlider->setDoubleValue(180);
    step([&] { p->plasticAngleAction(p->plasticAngleSlider); });
    EXPECT_EQ(fillOf(s).plasticHighlightAngle(), 270.0);
    EXPECT_EQ(p->plasticAngleTextField->doubleValue(), 180.0) << "the field follows the slider";
}

}  // namespace
