// The fill pane: fill codes, what update shows, the kind and colour actions.
#include "DravelShapes/ZDColorStorage.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TabView.h"
#include "kit/TextField.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;

namespace {

using Change = std::function<std::shared_ptr<const FillStyleElement>(const FillStyleElement&)>;

// Turns drawing on before setting type and blend, so the result always reads as a drawn fill:
// kind(2, true) is a drawn type 2 with three colours, which the pane calls code 4. The lambda
// captures by value because it outlives this call.
Change kind(int type, bool triple = false) {
    return [=](const FillStyleElement& f) { return f.styleWithDraws(true)->styleWithFillType(type)->styleWithTripleBlend(triple); };
}

// Adds short readers to the shared pane fixture. Tests build fills as changes to a shape's fill
// style, open the pane on the shapes, read its controls, and then read the style back from the
// same shape after an action.
class FillPaneTest : public StylePaneTest {
protected:
    // Returns the shape itself rather than its style, so a test can change the fill again later or
    // read what an action wrote through the same pointer.
    std::shared_ptr<ShapedGraphic> filled(const Change& c) {
        auto s = shape();
        setFill(s, c);
        return s;
    }
    // Gives the tab's position, not its name, so the numbers expected below depend on the order of
    // tabs in the layout: 0 for gradients, 2 for stipple, 3 for squiggle.
    static long tab(const ZDIFill& p) { return p.tabView->indexOfTabViewItem(p.tabView->selectedTabViewItem()); }
    // Finds the item by fill code, which is its tag, not by its place in the menu. The code must
    // be one the menu offers, since a missing tag has index -1.
    static kit::ControlState itemState(const ZDIFill& p, long tag) {
        return p.fillTypePopUp()->itemAtIndex(p.fillTypePopUp()->indexOfItemWithTag(tag))->state();
    }
};

// One code stands for three properties. Not drawing wins over the other two, so type 3 with a
// triple blend that does not draw is 0. A triple blend moves types 2 and 3 to codes 4 and 5 but
// has no effect on type 4, which stays 6.
TEST_F(FillPaneTest, EachElementReadsAsOneCode) {
    struct Case {
        bool draws;
        int type;
        bool triple;
        int code;
    } cases[] = {
        {false, 3, true, 0}, {true, 1, false, 1}, {true, 2, false, 2}, {true, 3, false, 3}, {true, 2, true, 4},
        {true, 3, true, 5},  {true, 4, true, 6},  {true, 7, false, 7}, {true, 5, false, 8}, {true, 6, false, 9},
    };
    for (const auto& c : cases) {
        auto f = FillStyleElement::defaultFill()->styleWithDraws(c.draws)->styleWithFillType(c.type)->styleWithTripleBlend(c.triple);
        EXPECT_EQ(ZDIFill::fillTypeForStyle(*f), c.code) << c.type;
    }
    // The way back gives the type alone. Codes 4 and 5 give the same types as 2 and 3, so the
    // triple blend must be written separately, and code 0 gives 1 just as solid does. A code
    // outside the table, such as 12, also falls back to 1.
    const int written[10] = {1, 1, 2, 3, 2, 3, 4, 7, 5, 6};
    for (int code = 0; code < 10; ++code) EXPECT_EQ(ZDIFill::modelFillTypeForCode(code), written[code]) << code;
    EXPECT_EQ(ZDIFill::modelFillTypeForCode(12), 1);
}

// The codes here are 1 and 6. Both items get the mixed mark and the title goes blank, while the
// stipple tab and its values show although the solid fill comes first. The colour still comes from
// the solid fill.
TEST_F(FillPaneTest, ASolidAndAStippleFillShowMixedKindsAndTheStippleTab) {
    auto solid = filled(kind(1)), stipple = filled([](const FillStyleElement& f) {
        return f.styleWithFillType(4)->styleWithStippleDensity(0.3)->styleWithStippleWidth(0.7);
    });
    auto* p = open<ZDIFill>("ZDIFill", {solid, stipple});
    EXPECT_EQ(p->fillTypePopUp()->title(), "");
    EXPECT_EQ(itemState(*p, 1), kit::ControlState::Mixed);
    EXPECT_EQ(itemState(*p, 6), kit::ControlState::Mixed);
    EXPECT_EQ(itemState(*p, 2), kit::ControlState::Off);
    EXPECT_EQ(tab(*p), 2);
    EXPECT_EQ(p->stippleDensitySlider->doubleValue(), 0.3);
    EXPECT_EQ(p->stippleWidthSlider->doubleValue(), 0.7);
    EXPECT_EQ(p->fillColorPopUp->selectedColor(), fillOf(solid).color());
}

// Two rules work side by side. The highest code picks the tab: radial is 3 and linear with three
// colours is 4, so the gradient tab shows. The first fill then decides what is enabled there, and
// as it is radial, the centre can be set and the angle cannot.
TEST_F(FillPaneTest, TheFirstFillDecidesWhichGradientControlsApply) {
    auto radial = filled(kind(3)), linear3 = filled(kind(2, true));
    auto* p = open<ZDIFill>("ZDIFill", {radial, linear3});
    EXPECT_EQ(tab(*p), 0) << "top code 4";
    EXPECT_FALSE(p->rotationView->isEnabled());
    EXPECT_FALSE(p->rotationTextField->isEnabled());
    EXPECT_TRUE(p->centerPointView->isEnabled());
}

// The pane stays open while the selection changes through reinspect, so the same pointer serves
// for the whole test. 45.5 shows as 45, and 45 against 90 shows 0 rather than a mixed mark.
TEST_F(FillPaneTest, AnglesShowTruncatedAndDifferingCentresShowTheMiddle) {
    auto a = filled([](const FillStyleElement& f) { return kind(2)(f)->styleWithGradientAngle(45.5); });
    auto* p = open<ZDIFill>("ZDIFill", {a});
    EXPECT_EQ(p->rotationTextField->doubleValue(), 45.0);
    EXPECT_EQ(p->rotationView->floatValue(), 45.0);
    // Angles compare truncated: 45.5 and 45.2 count as the same angle.
    auto b = filled([](const FillStyleElement& f) { return kind(2)(f)->styleWithGradientAngle(45.2); });
    reinspect({a, b});
    EXPECT_EQ(p->rotationTextField->doubleValue(), 45.0);
    auto c = filled([](const FillStyleElement& f) { return kind(2)(f)->styleWithGradientAngle(90); });
    reinspect({a, c});
    EXPECT_EQ(p->rotationTextField->doubleValue(), 0.0);

    // Centres are stored as fractions and shown as percentages, so an x of 0.2 reads 20.
    auto r1 = filled([](const FillStyleElement& f) { return kind(3)(f)->styleWithGradientCenter({0.2, 0.1}); });
    auto r2 = filled([](const FillStyleElement& f) { return kind(3)(f)->styleWithGradientCenter({-0.3, 0.1}); });
    reinspect({r1});
    EXPECT_DOUBLE_EQ(p->gradientAlignXTextField->doubleValue(), 20.0);
    // Both centres have y 0.1, yet y shows 0 and not 10: the centre is compared as one point, so a
    // difference in x resets both fields.
    reinspect({r1, r2});
    EXPECT_EQ(p->gradientAlignXTextField->doubleValue(), 0.0);
    EXPECT_EQ(p->gradientAlignYTextField->doubleValue(), 0.0);
    EXPECT_EQ(p->centerPointView->centerPoint().x, 0.0);
}

// The width is the value compared here: 2 against 3 gives "--". The spacing is taken from the
// first fill without a mark, 0.8 although the second has 0.4. The squiggle angle is the style's
// gradient angle, which is why 30 is set through styleWithGradientAngle.
TEST_F(FillPaneTest, DifferentSquiggleWidthsShowMixedAndTheRestShowsTheFirstFill) {
    auto a = filled([](const FillStyleElement& f) { return kind(5)(f)->styleWithSquiggleWidth(2)->styleWithSquiggleSpacing(0.8)->styleWithGradientAngle(30); });
    auto b = filled([](const FillStyleElement& f) { return kind(5)(f)->styleWithSquiggleWidth(3)->styleWithSquiggleSpacing(0.4); });
    auto* p = open<ZDIFill>("ZDIFill", {a, b});
    EXPECT_EQ(tab(*p), 3);
    EXPECT_EQ(p->squiggleWidthTextField->stringValue(), "--");
    EXPECT_EQ(p->squiggleSpacingSlider->doubleValue(), 0.8);
    EXPECT_EQ(p->squiggleAngleTextField->doubleValue(), 30.0);
}

// Three colours show the middle pop-up and hide the swap button, two colours do the reverse, and a
// solid fill shows neither. Stipple, type 4, counts as a two-colour kind, so it gets the second
// colour and the swap button as a linear blend does.
TEST_F(FillPaneTest, ColourPopUpsFollowTheNumberOfColours) {
    struct Case {
        int type;
        bool triple;
        bool middleShown, swapShown, gradientShown;
    } cases[] = {{2, true, true, false, true}, {2, false, false, true, true}, {1, false, false, false, false},
                 {4, false, false, true, true}};
    for (const auto& c : cases) {
        auto s = filled(kind(c.type, c.triple));
        auto* p = open<ZDIFill>("ZDIFill", {s});
        EXPECT_EQ(!p->middleColorPopUp->isHidden(), c.middleShown) << c.type << c.triple;
        EXPECT_EQ(!p->swapColorsButton->isHidden(), c.swapShown) << c.type << c.triple;
        EXPECT_EQ(!p->gradientColorPopUp->isHidden(), c.gradientShown) << c.type << c.triple;
        EXPECT_EQ(p->gradientColorPopUp->isEnabled(), c.gradientShown);
    }
}

// The kind pop-up has to stay usable with "no fill" selected, tag 0, because choosing another kind
// there is how drawing is turned on again.
TEST_F(FillPaneTest, FillsThatDoNotDrawHideTheColourControlsButKeepTheKindPopUp) {
    auto a = filled([](const FillStyleElement& f) { return f.styleWithDraws(false); });
    auto* p = open<ZDIFill>("ZDIFill", {a});
    // The list names its element type because the controls are pointers to different classes, from
    // which no common type would be deduced.
    for (kit::View* v : std::initializer_list<kit::View*>{p->fillColorPopUp, p->middleColorPopUp, p->gradientColorPopUp,
                                                          p->colorSwatchView, p->swapColorsButton, p->fractionSlider,
                                                          p->fractionTextField, p->blendPopup, p->filterPopup})
        EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(p->fillTypePopUp()->selectedItem()->tag(), 0);
    EXPECT_TRUE(p->fillTypePopUp()->isEnabled());
}

// A line gives the pane no fill to show, which differs from a fill that does not draw: here the
// kind pop-up is disabled and its title blank instead of standing on item 0.
TEST_F(FillPaneTest, NothingToShowDisablesEverythingAndGreysTheColours) {
    auto* p = open<ZDIFill>("ZDIFill", {line()});
    EXPECT_FALSE(p->fillTypePopUp()->isEnabled());
    EXPECT_EQ(p->fillTypePopUp()->title(), "");
    EXPECT_TRUE(p->fillColorPopUp->isHidden());
    EXPECT_FALSE(p->fillColorPopUp->isEnabled());
    // 0.9f widened to double is not the double 0.9, and colours are compared for equality, so the
    // expected grey has to be written through the same float.
    EXPECT_EQ(p->fillColorPopUp->selectedColor(), draw::Color::calibratedGray(double(0.9f), 1));
    EXPECT_TRUE(p->filterField->isHidden());
}

TEST_F(FillPaneTest, FilterModeNoneHidesTheFilterField) {
    auto a = filled(kind(1));
    auto* p = open<ZDIFill>("ZDIFill", {a});
    EXPECT_TRUE(p->filterField->isHidden());
    EXPECT_TRUE(p->filterButton->isHidden());
    EXPECT_EQ(p->filterPopup->selectedItem()->tag(), 0);
    // Changes the fill of the shape already on show; reinspect then makes the pane read it again.
    // The level is a factor shown as a percentage, so 1.5 reads "150%" and the minimum of 1.0
    // stands for 100%.
    setFill(a, [](const FillStyleElement& f) { return f.styleWithFilterMode(3)->styleWithMagnificationLevel(1.5); });
    reinspect({a});
    EXPECT_FALSE(p->filterField->isHidden());
    EXPECT_EQ(p->filterField->stringValue(), "150%");
    EXPECT_EQ(p->filterField->minimumValue(), 1.0);
    EXPECT_EQ(p->filterField->increment(), double(0.01f));
}

// Changing the kind must touch just the type, drawing and blend. The stipple, squiggle and marker
// values stay in the style, so going back to a patterned kind finds them as they were.
TEST_F(FillPaneTest, ChoosingSolidOnAStippleFillKeepsItsPatternValues) {
    auto s = filled([](const FillStyleElement& f) {
        return f.styleWithFillType(4)->styleWithStippleDensity(0.2)->styleWithSquiggleWidth(3)->styleWithMarkerWidth(7);
    });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    // Selecting an item merely sets up the pop-up; the action called next reads the selection and
    // writes the fill. The order matters for the later kinds in this test too.
    p->fillTypePopUp()->selectItemWithTag(1);
    step([&] { p->fillTypeMatrixAction(p->fillTypePopUp()); });
    EXPECT_EQ(fillOf(s).fillType(), 1);
    EXPECT_TRUE(fillOf(s).draws());
    EXPECT_EQ(fillOf(s).stippleDensity(), 0.2);
    EXPECT_EQ(fillOf(s).squiggleWidth(), 3.0);
    EXPECT_EQ(fillOf(s).markerWidth(), 7.0);
    EXPECT_EQ(undo.undoActionName(), "Set Fill Type");
    // Code 5 writes a radial three-colour blend; code 0 turns drawing off.
    p->fillTypePopUp()->selectItemWithTag(5);
    step([&] { p->fillTypeMatrixAction(p->fillTypePopUp()); });
    EXPECT_EQ(fillOf(s).fillType(), 3);
    EXPECT_TRUE(fillOf(s).tripleBlend());
    p->fillTypePopUp()->selectItemWithTag(0);
    step([&] { p->fillTypeMatrixAction(p->fillTypePopUp()); });
    EXPECT_FALSE(fillOf(s).draws());
}

// The same half-transparent red goes to two panes. The background stores it with alpha 1, while an
// ordinary shape keeps its alpha and gets the colour converted by colorInRGB.
TEST_F(FillPaneTest, TheCanvasBackgroundTakesColoursOpaqueAndShapesAsTheyAre) {
    auto bg = std::make_shared<ShapedGraphic>();
    bg->setIsCanvasBackgroundGraphic(true);
    layer->addGraphic(bg, nullptr);
    setFill(bg, kind(1));
    const draw::Color half = draw::Color::calibratedRGB(1, 0, 0, 0.5);
    auto* canvasPane = open<ZDICanvasFill>("ZDICanvasFill", {bg});
    // Stops here if the pane did not take the background as its graphic, as applyColor would then
    // have nothing to change and the colour check would fail for an unrelated reason.
    ASSERT_EQ(canvasPane->inspectedGraphics().size(), 1u);
    step([&] { canvasPane->applyColor(half); });
    EXPECT_EQ(fillOf(bg).color(), draw::Color::calibratedRGB(1, 0, 0, 1));
    // Starts as an undrawn stipple, so the result tells two effects apart: the colour turns
    // drawing on, and the kind goes to solid instead of bringing back type 4.
    auto s = filled([](const FillStyleElement& f) { return f.styleWithDraws(false)->styleWithFillType(4); });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    step([&] { p->applyColor(half); });
    EXPECT_EQ(fillOf(s).color(), colorInRGB(half));
    EXPECT_TRUE(fillOf(s).draws());
    EXPECT_EQ(fillOf(s).fillType(), 1) << "a fill that did not draw becomes solid";
    EXPECT_EQ(undo.undoActionName(), "Set Fill Color");
}

// With codes 9 and 2 together the change is named for the gradient, yet it also reaches the
// plastic fill. Once the plastic fill is inspected alone, the same action is named for its
// highlight.
TEST_F(FillPaneTest, WhileKindsDifferTheGradientColourSetsEachLastColourEvenOnPlasticFills) {
    auto plastic = filled(kind(6)), linear = filled(kind(2));
    auto* p = open<ZDIFill>("ZDIFill", {plastic, linear});
    p->gradientColorPopUp->setSelectedColor(draw::Color::calibratedRGB(0, 0, 1));
    step([&] { p->gradientColorWellAction(p->gradientColorPopUp); });
    EXPECT_EQ(fillOf(plastic).gradientColor(), draw::Color::calibratedRGB(0, 0, 1));
    EXPECT_EQ(fillOf(linear).gradientColor(), draw::Color::calibratedRGB(0, 0, 1));
    EXPECT_EQ(undo.undoActionName(), "Set Gradient Color");
    reinspect({plastic});
    step([&] { p->gradientColorWellAction(p->gradientColorPopUp); });
    EXPECT_EQ(undo.undoActionName(), "Set Highlight Color");
}

// The fill has three colours, for which the pane hides the swap button, but the action still
// exchanges the first and last colours when called directly.
TEST_F(FillPaneTest, SwapAndMiddleColours) {
    auto s = filled([](const FillStyleElement& f) {
        return kind(2, true)(f)->styleWithColor(draw::Color::calibratedRGB(1, 0, 0))->styleWithGradientColor(draw::Color::calibratedRGB(0, 1, 0));
    });
    auto* p = open<ZDIFill>("ZDIFill", {s});
    step([&] { p->swapColorsButtonAction(p->swapColorsButton); });
    EXPECT_EQ(fillOf(s).color(), draw::Color::calibratedRGB(0, 1, 0));
    EXPECT_EQ(fillOf(s).gradientColor(), draw::Color::calibratedRGB(1, 0, 0));
    EXPECT_EQ(undo.undoActionName(), "Swap Colors");
    p->middleColorPopUp->setSelectedColor(draw::Color::calibratedRGB(0, 0, 1));
    step([&] { p->middleColorWellAction(p->middleColorPopUp); });
    EXPECT_EQ(fillOf(s).middleColor(), draw::Color::calibratedRGB(0, 0, 1));
    // The first undo takes back the middle colour and the second the swap, so the fill colour is
    // red again.
    undo.undo();
    undo.undo();
    EXPECT_EQ(fillOf(s).color(), draw::Color::calibratedRGB(1, 0, 0));
}

// The canvas pane leaves out the item with tag 0, no fill. The count is compared with the object
// pane's rather than a fixed number, so a kind added to both menus does not break the test.
TEST_F(FillPaneTest, TheCanvasFillPaneOffersOneKindFewerAndHasNoRulerLayout) {
    auto bg = std::make_shared<ShapedGraphic>();
    bg->setIsCanvasBackgroundGraphic(true);
    auto* object = open<ZDIFill>("ZDIFill", {shape()});
    const std::size_t objectItems = object->fillTypePopUp()->numberOfItems();
    auto* canvasPane = open<ZDICanvasFill>("ZDICanvasFill", {bg});
    EXPECT_EQ(canvasPane->inspectorType(), unsigned(ZDDisclosableInspector::CanvasPane));
    EXPECT_EQ(canvasPane->fillTypePopUp()->numberOfItems(), objectItems - 1);
    EXPECT_EQ(canvasPane->fillTypePopUp()->indexOfItemWithTag(0), -1);
    // A ruler-bar pane loads the full layout: there is no ruler layout of its own.
    ZDICanvasFill ruler(fnd::dict({{"class", "ZDICanvasFill"}, {"identifier", "com.zorvworks.ZorvDravel.CanvasFillInspector"}}));
    // Must come before view(), which loads the layout. With an empty horizontal name the pane
    // falls back to the full layout, and the tab view exists just because that one was loaded.
    ruler.setHorizontal(true);
    EXPECT_EQ(ruler.horizontalNibName(), "");
    ruler.view();
    EXPECT_NE(ruler.tabView, nullptr) << "CanvasFill-6, not a ruler layout";
}


// The pane is opened on nothing, yet it shows one graphic: a background not yet on the canvas. It
// becomes the canvas's own with the first change, and adding it and colouring it must undo
// together.
TEST_F(FillPaneTest, ACanvasWithoutABackgroundGetsOneWithItsFirstFillChangeInOneStep) {
    ASSERT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
    auto* p = open<ZDICanvasFill>("ZDICanvasFill", {});
    EXPECT_FALSE(p->skipIfNotEnabled()) << "a new canvas offers its fill";
    ASSERT_EQ(p->shownGraphics().size(), 1u);
    EXPECT_TRUE(p->fillColorPopUp->isEnabled());
    EXPECT_EQ(p->fillColorPopUp->selectedColor(), draw::Color::whiteColor()) << "the paper it would get";
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "showing the pane writes nothing";
    EXPECT_FALSE(undo.canUndo());

    p->fillColorPopUp->setSelectedColor(draw::Color::calibratedRGB(0, 0, 1));
    // Goes through the application, the way a control sends its action, instead of calling the
    // pane's method as the tests above do.
    step([&] { EXPECT_TRUE(app->sendAction("fillColorWellAction:", p, p->fillColorPopUp)); });
    const auto bg = std::dynamic_pointer_cast<ShapedGraphic>(canvas->canvasBackgroundGraphic());
    ASSERT_NE(bg, nullptr);
    EXPECT_TRUE(bg->isCanvasBackgroundGraphic());
    EXPECT_EQ(bg->bounds(), canvas->finiteCanvasRect());
    EXPECT_FALSE(bg->strokeStyle() && bg->strokeStyle()->draws()) << "no stroke: exports keep the graphics' bounds";
    EXPECT_EQ(fillOf(bg).color(), draw::Color::calibratedRGB(0, 0, 1));
    EXPECT_EQ(undo.undoActionName(), "Set Fill Color");
    ASSERT_EQ(p->inspectedGraphics().size(), 1u) << "the pane inspects the new background";
    EXPECT_EQ(p->inspectedGraphics().front(), bg);
    // One undo must remove both the colour and the background. If they were two steps, canUndo
    // would still be true afterwards.
    undo.undo();
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "one step takes the background away again";
    EXPECT_FALSE(undo.canUndo());
    // Redo has to put back the very same graphic, so the pointer is compared and not merely the
    // colour.
    undo.redo();
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), bg);
    EXPECT_EQ(fillOf(bg).color(), draw::Color::calibratedRGB(0, 0, 1));
}

// Read-only is set before the pane opens, so no background is offered at all. The action is still
// sent afterwards to show that a change arriving anyway neither adds a background nor leaves an
// undo step.
TEST_F(FillPaneTest, AReadOnlyCanvasWithoutABackgroundOffersNoFill) {
    portfolio->setReadOnly(true);
    auto* p = open<ZDICanvasFill>("ZDICanvasFill", {});
    EXPECT_TRUE(p->skipIfNotEnabled());
    EXPECT_TRUE(p->shownGraphics().empty());
    EXPECT_FALSE(p->adoptBackgrounds());
    step([&] { app->sendAction("fillColorWellAction:", p, p->fillColorPopUp); });
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
    EXPECT_FALSE(undo.canUndo());
}

}  // namespace
