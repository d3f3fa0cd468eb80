// The style and line panes write through the property layer: each change is
// one named step whose change notice names the key that changed.
#include <algorithm>
#include <string>
#include <vector>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "DravelShapes/StyleElements.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "DravelShapes/Shape.h"
#include "inspectors.subproj/object/ZDILine.h"
#include "inspectors.subproj/object/ZDIShape.h"
#include "kit/Button.h"
#include "kit/Slider.h"
#include "inspectors.subproj/object/ZDIShadow.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/TextField.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;
namespace K = ZDPropertyKey;

namespace {

// Drives the pane controls as a user would and checks the undo step and the change notices that
// result. The fixture's observer gathers the keys named by the portfolio's graphics notices in one
// list; check() empties that list and the undo stack, runs an action as a step, compares undo name
// and keys, then undoes it. Because check() ends undone, tests that look at resulting values run
// the action again through step(). Panes are opened only after the graphics are in the state to be
// edited.
class PaneKeyNoticesTest : public StylePaneTest {
protected:
    // The inherited set-up comes first because the observer is bound to the portfolio's pointer,
    // which has to be in place by then.
    void SetUp() override {
        StylePaneTest::SetUp();
        registerGeometryInspectorPanes();
        // Several notices may arrive within one step, so their keys are appended rather than
        // replaced; the list holds all keys named since it was last cleared, repeats included.
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            GraphicsDidChangeNotification, portfolio.get(), [this](const fnd::Notification& n) {
                for (const auto& k : n.info(ChangedKeysKey).arrayValue()) keys.push_back(k.stringValue());
            });
    }
    // The keys listed are the ones that must be named; a notice may name others as well without
    // failing the case.
    struct Case {
        const char* undoName;
        std::vector<const char*> keys;
        std::function<void()> action;
    };
    // Each case starts from an empty key list and an empty undo stack, so nothing left by the case
    // before can satisfy it. Failures are expectations, not assertions: the remaining cases still
    // run.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            keys.clear();
            undo.removeAllActions();
            step(c.action);
            // Read before the undo below, while the step is still the one on top of the undo
            // stack.
            EXPECT_EQ(undo.undoActionName(), c.undoName);
            for (const char* k : c.keys)
                EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << c.undoName << ": no notice names " << k;
            // One step: a single undo takes the selection back.
            undo.undo();
            // The stack was emptied before the action, so an action that had registered two steps
            // would still have one to undo here. This looks at the stack only; restored model
            // values are checked by the tests themselves.
            EXPECT_FALSE(undo.canUndo()) << c.undoName;
        }
    }
    // Filled by the observer and cleared by check() at the start of each case.
    std::vector<std::string> keys;
    // Declared after keys and so destroyed before it, since the observer's callback writes to that
    // list.
    fnd::ObserverToken token;
};

TEST_F(PaneKeyNoticesTest, StrokeShadowAndLineChangesNameTheirKeys) {
    auto a = shape(), b = shape();
    auto l = line();
    // A line is inspected along with two shapes, so each stroke change runs over a mixed
    // selection.
    auto* stroke = open<ZDIStroke>("ZDIStroke", {a, b, l});
    auto select = [](kit::SegmentedControl* s, int i) { s->setSelectedSegment(i); };
    check({
        {"Set Stroke Color", {K::StrokeColor}, [&] {
             // Setting the control's value and sending its action are two separate calls
             // throughout these tests: the pane's method is called directly with the control as
             // its sender, and no event is involved.
             stroke->lineColorPopUp->setSelectedColor(draw::Color::calibratedRGB(1, 0, 0, 1));
             stroke->lineColorWellAction(stroke->lineColorPopUp);
         }},
        {"Set Line Width", {K::StrokeWidth}, [&] {
             stroke->lineWidthTextField->setStringValue("3");
             stroke->lineWidthFormCellAction(stroke->lineWidthTextField);
         }},
        {"Set Stroke Corner Style", {K::LineJoin}, [&] {
             select(stroke->lineJointSegmentedControl, 2);
             stroke->lineJointSegmentedConrolAction(stroke->lineJointSegmentedControl);
         }},
        {"Set Stroke End Style", {K::LineCap}, [&] {
             select(stroke->lineCapSegmentedControl, 1);
             stroke->lineCapSegmentedControlAction(stroke->lineCapSegmentedControl);
         }},
    });

    // Undrawn shadows: the level turns them on, so both keys change.
    a->setShadowStyleDraws(false, nullptr);
    b->setShadowStyleDraws(false, nullptr);
    auto* shadow = open<ZDIShadow>("ZDIShadow", {a, b});
    // The undo that ends the level case takes its change back, so the vector is then set on
    // shadows that are undrawn again, and only the offset key is asked for.
    check({
        {"Shadow Level", {K::ShadowType, K::DrawsShadow}, [&] {
             shadow->shadowPopUpButton->selectItemWithTag(2);
             shadow->shadowPopUpAction(shadow->shadowPopUpButton);
         }},
        {"Shadow Vector", {K::ShadowOffset}, [&] { shadow->setShadowVector({3, -2}); }},
    });
}

TEST_F(PaneKeyNoticesTest, TheLinePanesChangesNameTheirKeys) {
    auto l1 = line(), l2 = line();
    auto* pane = open<ZDILine>("ZDILine", {l1, l2});
    check({
        {"Set Line", {K::LineType}, [&] {
             // Chosen by position in the menu, unlike the two pop-ups below, whose items are
             // chosen by tag.
             pane->linePopUp->selectItemAtIndex(1);
             pane->linePopUpAction(pane->linePopUp);
         }},
        {"Line Hop Type", {K::HopType}, [&] {
             pane->hopTypePopUp->selectItemWithTag(2);
             pane->hopTypeAction(pane->hopTypePopUp);
         }},
        {"Labels Clip Line Drawing", {K::LabelsClipDrawing}, [&] {
             pane->labelsClipDrawingPopUp->selectItemWithTag(1);
             pane->labelsClipDrawingAction(pane->labelsClipDrawingPopUp);
         }},
        {"Set Corner Radius", {K::CornerRadius}, [&] {
             pane->cornerRadiusTextField->setStringValue("4");
             pane->cornerRadiusAction(pane->cornerRadiusTextField);
         }},
    });
    // check() proves only that the undo stack is empty. This shows that the value came back too: 0
    // before the case, 4 after the action, 0 after the undo.
    EXPECT_EQ(l1->strokeStyle()->cornerRadius(), 0.0) << "undone";
}

// Swapping a stroke's colours writes both colour keys, each graphic its own
// pair: a double stroke's colour and gap colour, a plastic one's colour and highlight.
TEST_F(PaneKeyNoticesTest, SwappingStrokeColoursWritesBothColourKeys) {
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0), blue = draw::Color::calibratedRGB(0, 0, 1);
    const struct {
        const char* kind;
        int strokeType;
        // The second colour of the pair for this stroke type, expected in the notice next to
        // StrokeColor.
        const char* otherKey;
    } cases[] = {{"double", 1, K::StrokeGapColor}, {"plastic", 4, K::StrokePlasticHighlightColor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto a = shape(), b = shape();
        for (const auto& g : {a, b})
            setStroke(g, [&](const StrokeStyleElement& e) {
                // The styleWith calls each give a further style to build on, so the chain starts
                // from the graphic's own element and changes the type first.
                auto kind = e.styleWithStrokeType(c.strokeType);
                if (c.strokeType == 1) kind = kind->styleWithGapWidth(0.3);
                // Gap and highlight colours are both set whatever the type, so one preparation
                // serves both kinds and only the key and getter checked differ.
                return kind->styleWithColor(red)->styleWithGapColor(blue)->styleWithPlasticHighlightColor(blue);
            });
        // b's own pair is the other way round: each graphic swaps its own.
        setStroke(b, [&](const StrokeStyleElement& e) {
            // Type and gap width carry over from the setStroke above; only the colours turn round.
            // A pane that wrote a's swapped pair, blue and red, to both graphics would leave b as
            // it was, and the checks on b below would fail.
            return e.styleWithColor(blue)->styleWithGapColor(red)->styleWithPlasticHighlightColor(red);
        });
        auto* p = open<ZDIStroke>("ZDIStroke", {a, b});
        check({{"Swap colors", {K::StrokeColor, c.otherKey}, [&] { p->swapColorsAction(p->swapColorsButton); }}});
        // check() has undone its swap, so it is done once more to leave swapped colours to look
        // at: a goes from red and blue to blue and red, b the opposite way.
        step([&] { p->swapColorsAction(p->swapColorsButton); });
        const bool plastic = c.strokeType == 4;
        EXPECT_EQ(strokeOf(a).color(), blue);
        EXPECT_EQ(plastic ? strokeOf(a).plasticHighlightColor() : strokeOf(a).gapColor(), red);
        EXPECT_EQ(strokeOf(b).color(), red);
        EXPECT_EQ(plastic ? strokeOf(b).plasticHighlightColor() : strokeOf(b).gapColor(), blue);
    }
}

// A shape that is not registered by name (one of the user's own) goes through
// the property layer as its property list, path and all.
TEST_F(PaneKeyNoticesTest, AShapeOfItsOwnChosenByTheShapePaneIsSetAsItsPropertyList) {
    auto a = shape(), b = shape();
    auto* p = open<ZDIShape>("ZDIShape", {a, b});
    // A closed triangle with corners at (0, 0), (1, 0) and (0.5, 1).
    draw::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({1, 0});
    path.lineTo({0.5, 1});
    path.closePath();
    auto own = std::make_shared<CustomShape>("Own Triangle", path);
    // A precondition: were the name registered, the shape could be set by name and the K::Shape
    // case below would not be the one tested.
    ASSERT_EQ(Shape::shapeWithShapeName("Own Triangle"), nullptr);
    check({{"Set Shape", {K::Shape}, [&] { p->setShape(own); }}});
    step([&] { p->setShape(own); });
    for (const auto& g : {a, b}) {
        // An assertion, since the next two lines go through the pointer.
        ASSERT_TRUE(g->shape());
        EXPECT_EQ(g->shape()->shapeName(), "Own Triangle");
        // Compared by content, not by pointer: a shape that went through a property list need not
        // be the same object.
        EXPECT_TRUE(g->shape()->isEqualToShape(*own));
    }
}

TEST_F(PaneKeyNoticesTest, AShapeChosenByTheShapePaneIsSetByName) {
    // The locked shape is part of the selection, so the pane has to pass over it while it changes
    // the other two.
    auto a = shape(), b = shape(), locked = shape();
    locked->setIsLocked(true, nullptr);
    auto* p = open<ZDIShape>("ZDIShape", {a, b, locked});
    // A registered shape is expected under ShapeName, where the test above expects K::Shape.
    check({{"Set Shape", {K::ShapeName}, [&] { p->setShape(Shape::shapeWithShapeName("Circle")); }}});
    step([&] { p->setShape(Shape::shapeWithShapeName("Circle")); });
    EXPECT_EQ(a->shape()->shapeName(), "Circle");
    EXPECT_EQ(b->shape()->shapeName(), "Circle");
    EXPECT_NE(locked->shape()->shapeName(), "Circle");
}

TEST_F(PaneKeyNoticesTest, TheFillPanesChangesNameTheirKeysAndTurnTheFillOn) {
    auto a = shape(), b = shape();
    // The fills start undrawn, so a case that turns the fill on makes a real change to DrawsFill,
    // and each undo brings that start back for the next case.
    for (const auto& g : {a, b})
        setFill(g, [](const FillStyleElement& f) {
            return f.styleWithFillType(FillStyleElement::LinearGradient)->styleWithDraws(false);
        });
    auto* p = open<ZDIFill>("ZDIFill", {a, b});
    // Sender for the stepper actions, with tag 1. The cases hold it by reference, so it has to
    // outlive the check() call.
    kit::Button up({0, 0, 20, 20}, "up");
    up.setTag(1);
    const std::vector<Case> cases = {
        {"Set Fill Type", {K::FillType, K::TripleBlend, K::DrawsFill}, [&] {
             // One choice in the menu is expected to change three keys in a single step: the type,
             // the triple blend and the drawing of the fill.
             p->fillTypePopUp()->selectItemWithTag(5);
             p->fillTypeMatrixAction(p->fillTypePopUp());
         }},
        {"Set Fill Color", {K::FillColor, K::DrawsFill}, [&] {
             p->fillColorPopUp->setSelectedColor(draw::Color::calibratedRGB(0, 1, 0, 1));
             p->fillColorWellAction(p->fillColorPopUp);
         }},
        {"Set Gradient Color", {K::GradientColor}, [&] {
             p->gradientColorPopUp->setSelectedColor(draw::Color::calibratedRGB(0, 0, 1, 1));
             p->gradientColorWellAction(p->gradientColorPopUp);
         }},
        {"Swap Colors", {K::FillColor, K::GradientColor}, [&] { p->swapColorsButtonAction(p->swapColorsButton); }},
        {"Set Blend Center", {K::GradientCenter}, [&] { p->setCenterPoint({0.5, 0.5}); }},
        {"Set Blend Fraction", {K::GradientMiddleFraction, K::DrawsFill}, [&] {
             p->fractionSlider->setDoubleValue(25);
             p->fractionSliderAction(p->fractionSlider);
         }},
        {"Set Stipple Width", {K::StippleWidth, K::DrawsFill}, [&] { p->stippleWidthAction(&up); }},
        {"Set Stipple Density", {K::StippleDensity, K::DrawsFill}, [&] { p->stippleDensityAction(&up); }},
        {"Set Squiggle Width", {K::SquiggleWidth, K::DrawsFill}, [&] { p->squiggleWidthStepperAction(&up); }},
        {"Set Squiggle Spacing", {K::SquiggleSpacing, K::DrawsFill}, [&] {
             p->squiggleSpacingSlider->setDoubleValue(0.75);
             p->squiggleSpacingAction(p->squiggleSpacingSlider);
         }},
        {"Set Marker Width", {K::MarkerWidth, K::DrawsFill}, [&] { p->markerWidthStepperAction(&up); }},
        {"Set Marker Overlap", {K::MarkerOverlap, K::DrawsFill}, [&] { p->markerSpacingAction(&up); }},
        {"Set Crosshatch Size", {K::CrossHatchSize, K::DrawsFill}, [&] { p->markerCrosshatchAction(&up); }},
    };
    check(cases);
    // The last case has been undone as well, so the fill is back to undrawn.
    EXPECT_FALSE(a->fillStyle()->draws()) << "undone";
    // A plastic fill's curve and highlight angle.
    for (const auto& g : {a, b})
        setFill(g, [](const FillStyleElement& f) { return f.styleWithFillType(FillStyleElement::Plastic)->styleWithDraws(true); });
    // Opened again after the fills became plastic, so the pane inspects the new style. These fills
    // already draw, which is why the two cases ask for no DrawsFill.
    p = open<ZDIFill>("ZDIFill", {a, b});
    check({
        {"Set Curve", {K::FillPlasticCurve}, [&] {
             p->plasticCurveSlider->setDoubleValue(0.2);
             p->plasticCurveAction(p->plasticCurveSlider);
         }},
        {"Set Highlight Angle", {K::FillPlasticHighlightAngle}, [&] {
             p->plasticAngleSlider->setDoubleValue(30);
             p->plasticAngleAction(p->plasticAngleSlider);
         }},
    });
}

}  // namespace
