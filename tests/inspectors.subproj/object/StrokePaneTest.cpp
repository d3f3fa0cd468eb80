// The stroke pane: kinds, mixed values, artboards, width steps and encodings.
#include "DravelShapes/ZDLayer.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/Slider.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Stepper.h"
#include "kit/SystemColors.h"
#include "draw/Image.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;

namespace {

// Opens the stroke pane over graphics with known strokes and checks both directions: what the
// controls show for a selection, and what the actions write back into the styles. open builds a
// new one-pane group and returns its pane; reinspect points that same pane at another selection.
// Actions are called directly, after the control is set and inside step, so that their changes
// close as one undo group. The units preference and the dark appearance outlive a single test, so
// the fixtures' TearDown puts them back.
class StrokePaneTest : public StylePaneTest {
protected:
    void TearDown() override {
        // The defaults object is shared, so a test that turned canvas units on would otherwise
        // change the width fields and steps of the tests run after it.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(UseCanvasUnitsForStrokeKey);
        StylePaneTest::TearDown();
    }
    // Goes through setStroke, which starts from the graphic's present style or, when it has none,
    // from the default stroke, so everything but the kind keeps its usual value.
    std::shared_ptr<ShapedGraphic> stroked(int kind) {
        auto s = shape();
        setStroke(s, [kind](const StrokeStyleElement& e) { return e.styleWithStrokeType(kind); });
        return s;
    }
    // Looks items up by tag, which is the stroke kind, not by position. The tag must exist in the
    // menu, since the index found is used unchecked.
    static kit::MenuItem* item(kit::PopUpButton* p, long tag) { return p->itemAtIndex(p->indexOfItemWithTag(tag)); }
};

TEST_F(StrokePaneTest, AStrokeThatDoesNotDrawShowsNoWidthAndGreyColour) {
    auto s = stroked(0);
    auto* p = open<ZDIStroke>("ZDIStroke", {s});
    EXPECT_EQ(p->doubleLinePopUpButton->selectedItem()->tag(), 0);
    EXPECT_EQ(p->lineWidthTextField->stringValue(), "");
    EXPECT_FALSE(p->lineWidthTextField->isEnabled());
    EXPECT_FALSE(p->lineColorPopUp->isEnabled());
    // The expected grey is 0.9 in single precision widened to double, about 0.89999998. Writing
    // plain 0.9 here would name a slightly different number and the comparison could fail.
    EXPECT_EQ(p->lineColorPopUp->selectedColor(), draw::Color::calibratedGray(double(0.9f), 1));
    // Pattern, join and cap stay in place but greyed, unlike the gap colour and the swap button,
    // which disappear for this kind.
    for (kit::Control* c : std::initializer_list<kit::Control*>{p->lineCapSegmentedControl, p->lineJointSegmentedControl,
                                                                p->linePatternPopUpButton}) {
        EXPECT_FALSE(c->isHidden());
        EXPECT_FALSE(c->isEnabled());
    }
    EXPECT_TRUE(p->gapColorPopUp->isHidden());
    EXPECT_TRUE(p->swapColorsButton->isHidden());
}

// A group shown before anything is inspected (a floating inspector at
// launch, over a new document): its panes show what nothing selected shows,
// not every control of the nib on top of one another.
TEST_F(StrokePaneTest, APaneShownBeforeAnyInspectionShowsTheEmptySelection) {
    fnd::Value pane = fnd::dict({{"class", "ZDIStroke"}, {"identifier", "com.zorvworks.ZorvDravel.TestZDIStroke"}});
    // Builds the group by hand because open would call inspectObjects at once, and the state
    // before that call is the one under test. Storing it in group_ still lets TearDown release it.
    group_ = ZDContainingInspector::fromDictionary(
        panetest::groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.object", {pane}), false);
    // The view is asked for before the pane's controls are touched; the isViewLoaded check below
    // then guards the outlets read after it.
    ASSERT_NE(group_->containingView(), nullptr);
    auto* p = dynamic_cast<ZDIStroke*>(group_->inspectors().at(0).get());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isViewLoaded());
    // The plastic row shares its place with the pattern, join and cap row.
    for (kit::View* v : std::initializer_list<kit::View*>{p->plasticCurveButton, p->plasticCurveSlider,
                                                          p->plasticAngleSlider, p->plasticAngleTextField})
        if (v) {
            // An outlet that is not set is passed over, so the check holds for those plastic
            // controls that the pane does have.
            EXPECT_TRUE(v->isHidden());
        }
    for (kit::Control* c : std::initializer_list<kit::Control*>{p->lineCapSegmentedControl, p->lineJointSegmentedControl,
                                                                p->linePatternPopUpButton}) {
        EXPECT_FALSE(c->isHidden());
        EXPECT_FALSE(c->isEnabled());
    }
    EXPECT_TRUE(p->swapColorsButton->isHidden());
    EXPECT_FALSE(p->lineWidthTextField->isEnabled());
}

TEST_F(StrokePaneTest, WithNothingStrokedTheKindPopUpShowsNoEarlierGraphicsKind) {
    auto s = stroked(1);
    auto* p = open<ZDIStroke>("ZDIStroke", {s});
    ASSERT_EQ(p->doubleLinePopUpButton->titleOfSelectedItem(), "Single");
    // The graphic deleted: only the canvas is left to inspect.
    reinspect({});
    // Blanking the title matters as much as disabling: a greyed "Single" would still describe the
    // graphic that is gone.
    EXPECT_FALSE(p->doubleLinePopUpButton->isEnabled());
    EXPECT_EQ(p->doubleLinePopUpButton->titleOfSelectedItem(), "");
    // Inspecting the graphic again must restore both the title and the enabled state, which shows
    // that the blank was not left behind in the pop-up.
    reinspect({s});
    EXPECT_TRUE(p->doubleLinePopUpButton->isEnabled());
    EXPECT_EQ(p->doubleLinePopUpButton->titleOfSelectedItem(), "Single");
}

TEST_F(StrokePaneTest, ASingleAndADoubleStrokeShowMixedKindsAndTheFirstValues) {
    auto single = stroked(1), twin = stroked(2);
    // Only the single stroke gets width 3 and pattern 4. Its join is left alone, so the selection
    // differs in kind, width and pattern but agrees on the join.
    setStroke(single, [](const StrokeStyleElement& e) { return e.styleWithLineWidth(3)->styleWithLinePattern(4); });
    auto* p = open<ZDIStroke>("ZDIStroke", {single, twin});
    EXPECT_EQ(p->doubleLinePopUpButton->title(), "");
    // Each kind found in the selection is marked mixed, here 1 and 2, while kind 0, which no
    // graphic has, stays off.
    EXPECT_EQ(item(p->doubleLinePopUpButton, 1)->state(), kit::ControlState::Mixed);
    EXPECT_EQ(item(p->doubleLinePopUpButton, 2)->state(), kit::ControlState::Mixed);
    EXPECT_EQ(item(p->doubleLinePopUpButton, 0)->state(), kit::ControlState::Off);
    EXPECT_TRUE(p->gapColorPopUp->isHidden());
    EXPECT_TRUE(p->swapColorsButton->isHidden());
    // Differing widths show as dashes, yet the field stays enabled so that one width can be typed
    // for both strokes.
    EXPECT_EQ(p->lineWidthTextField->stringValue(), "--");
    EXPECT_TRUE(p->lineWidthTextField->isEnabled());
    EXPECT_EQ(p->linePatternPopUpButton->title(), "") << "patterns differ";
    EXPECT_TRUE(p->lineJointSegmentedControl->isEnabled());
    // Properties are judged one by one: the equal joins still select their segment although the
    // kinds differ.
    EXPECT_EQ(p->lineJointSegmentedControl->selectedSegment(), 0);
    EXPECT_TRUE(p->lineColorPopUp->isEnabled());
}

TEST_F(StrokePaneTest, StrokesOnArtboardsShowSingleAndKeepTheirWidthFixed) {
    // The graphics are added to this artboard layer directly, because being on it is what changes
    // the pane's answer.
    auto artboard = canvas->addLayerAtCombinedIndex(1, nullptr);
    artboard->setIsArtboardLayer(true, nullptr);
    auto a = std::make_shared<ShapedGraphic>(), b = std::make_shared<ShapedGraphic>();
    for (auto& g : {a, b}) {
        artboard->addGraphic(g, nullptr);
        // Kind 2 is stored on purpose. The pop-up is expected to show 1, so a pane that merely
        // repeated the stored kind would fail.
        setStroke(g, [](const StrokeStyleElement& e) { return e.styleWithStrokeType(2); });
    }
    auto* p = open<ZDIStroke>("ZDIStroke", {a, b});
    EXPECT_EQ(p->doubleLinePopUpButton->selectedItem()->tag(), 1);
    EXPECT_FALSE(p->doubleLinePopUpButton->isEnabled());
    EXPECT_TRUE(p->gapColorPopUp->isHidden());
    // The field is closed to typing while the stepper beside it stays enabled, so the two controls
    // cannot share one enabled flag.
    EXPECT_FALSE(p->lineWidthTextField->isEnabled());
    EXPECT_TRUE(p->lineWidthStepper->isEnabled());
    EXPECT_TRUE(p->linePatternPopUpButton->isEnabled());
    EXPECT_TRUE(p->lineColorPopUp->isEnabled());
}

// The field shows the stored width: a hairline thinner than the field's
// usual smallest step (a Visio import's 0.005 pt) is not shown as nothing.
TEST_F(StrokePaneTest, TheWidthFieldShowsTheStoredWidthOfAHairline) {
    struct Case {
        double width;
        const char* shown;
    } cases[] = {
        {0.005, "0.005 pt"}, {0.04, "0.04 pt"}, {0.0625, "0.0625 pt"}, {0.25, "0.25 pt"}, {0, "0 pt"}, {1, "1 pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto s = stroked(1);
        // Width 0 is among the cases with a kind that draws, so it has to read "0 pt" and not the
        // empty text that kind 0 shows.
        setStroke(s, [&](const StrokeStyleElement& e) { return e.styleWithLineWidth(c.width); });
        auto* p = open<ZDIStroke>("ZDIStroke", {s});
        EXPECT_EQ(p->lineWidthTextField->stringValue(), c.shown);
        // Text and number are checked apart, since a field could print 0.0625 while holding a
        // rounded value such as 0.06, which would then be what an action reads.
        EXPECT_DOUBLE_EQ(p->lineWidthTextField->doubleValue(), c.width) << "what the field reads back";
    }
}

// With full keyboard access, Tab reaches the pane's buttons but passes the
// title that names the width field.
TEST_F(StrokePaneTest, TheWidthTitleNeverTakesTheKeyboardFocus) {
    kit::Application& application = kit::Application::shared();
    // The application object is shared, so the earlier setting is remembered here and put back at
    // the end.
    const bool was = application.isFullKeyboardAccessEnabled();
    application.setFullKeyboardAccessEnabled(true);
    auto* p = open<ZDIStroke>("ZDIStroke", {stroked(1)});
    // The title has to be enabled for the next check to mean anything: a disabled button could
    // refuse the focus for that reason alone.
    ASSERT_TRUE(p->lineWidthTitleButton->isEnabled());
    EXPECT_FALSE(p->lineWidthTitleButton->acceptsFirstResponder());
    EXPECT_TRUE(p->lineWidthTextField->acceptsFirstResponder());
    application.setFullKeyboardAccessEnabled(was);
}

TEST_F(StrokePaneTest, InsideAndOutsideAreOfferedForShapesOnly) {
    auto* p = open<ZDIStroke>("ZDIStroke", {line()});
    // Tags 5 and 6 are the inside and outside kinds. They are hidden, not removed, so looking them
    // up by tag still works for a line.
    EXPECT_TRUE(item(p->doubleLinePopUpButton, 5)->isHidden());
    EXPECT_TRUE(item(p->doubleLinePopUpButton, 6)->isHidden());
    reinspect({shape()});
    EXPECT_FALSE(item(p->doubleLinePopUpButton, 5)->isHidden());
}

// Checks the arithmetic without a pane. With a step of 1 the widths run 0.25, 0.5, 1, 2, 3 and so
// on: whole steps from one step up, then a half and a quarter below it. The stepper holds a
// position on that ladder, where 0 is one step, positive values add whole steps, and -1 and -2 are
// the half and the quarter.
TEST_F(StrokePaneTest, WidthStepsAndTheStepperEncoding) {
    struct Step {
        double from;
        bool up;
        double to;
    } steps[] = {{0.1, true, 0.25}, {0.25, true, 0.5}, {0.5, true, 1}, {1, true, 2},      {2, true, 3},
                 {3, false, 2},     {2, false, 1},     {1, false, 0.5}, {0.5, false, 0.25}, {0.25, false, 0.25}};
    // Exact comparison works because quarters, halves and whole numbers have exact binary forms;
    // 0.1 occurs only as an input. The last row shows that the quarter is the floor, as stepping
    // down from 0.25 gives 0.25.
    for (const auto& s : steps) EXPECT_EQ(ZDIStroke::steppedWidth(s.from, 1, s.up), s.to) << s.from;
    struct Enc {
        double width, value;
    } encodings[] = {{0.3, -1}, {0.25, -2}, {2.6, 2}, {0.5, -1}, {1, 0}};
    // A width between two rungs is encoded as the rung above: 0.3 gives -1, which stands for 0.5,
    // and 2.6 gives 2, which stands for 3. Encoding and decoding therefore return the same width
    // only for widths on the ladder.
    for (const auto& e : encodings) EXPECT_EQ(ZDIStroke::stepperValueForWidth(e.width, 1), e.value) << e.width;
    EXPECT_EQ(ZDIStroke::widthForStepperValue(-2, 1), 0.25);
    EXPECT_EQ(ZDIStroke::widthForStepperValue(-1, 1), 0.5);
    // Position 3 is three whole steps above the first, so 1 + 3 = 4.
    EXPECT_EQ(ZDIStroke::widthForStepperValue(3, 1), 4.0);
}

TEST_F(StrokePaneTest, TypedWidthsAreLimitedInOneNamedStep) {
    auto a = shape(), b = shape(), locked = shape(true);
    auto* p = open<ZDIStroke>("ZDIStroke", {a, b, locked});
    // Read after the pane is open, so that only beeps from the typed value are counted.
    const int beeps = app->beepCount();
    p->lineWidthTextField->setStringValue("1500");
    step([&] { p->lineWidthFormCellAction(p->lineWidthTextField); });
    // The limit is reported once for the entry, although it applies to two graphics.
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(strokeOf(a).lineWidth(), 1000.0);
    EXPECT_EQ(strokeOf(b).lineWidth(), 1000.0);
    // The locked shape is part of the selection but must keep its width while the others change.
    EXPECT_EQ(strokeOf(locked).lineWidth(), 1.0);
    EXPECT_EQ(undo.undoActionName(), "Set Line Width");
    // A single undo has to bring back both shapes, which shows that the edit was not recorded as
    // one step per graphic.
    undo.undo();
    EXPECT_EQ(strokeOf(a).lineWidth(), 1.0);
    EXPECT_EQ(strokeOf(b).lineWidth(), 1.0);
}

// Calls the same action on two kinds: for kind 4 the colour and the highlight trade places, while
// for kind 1 the style must come out equal to what it was.
TEST_F(StrokePaneTest, SwappingExchangesTheHighlightOfAPlasticStrokeAndLeavesASingleOne) {
    auto plastic = stroked(4), single = stroked(1);
    setStroke(plastic, [](const StrokeStyleElement& e) {
        return e.styleWithColor(draw::Color::calibratedRGB(1, 0, 0))->styleWithPlasticHighlightColor(draw::Color::calibratedRGB(0, 0, 1));
    });
    auto* p = open<ZDIStroke>("ZDIStroke", {plastic});
    step([&] { p->swapColorsAction(p->swapColorsButton); });
    EXPECT_EQ(strokeOf(plastic).color(), draw::Color::calibratedRGB(0, 0, 1));
    EXPECT_EQ(strokeOf(plastic).plasticHighlightColor(), draw::Color::calibratedRGB(1, 0, 0));
    // Holds the old style itself, so the comparison stays valid even if the action gives the
    // graphic a new style object. Equality is by value, so an equal replacement would pass.
    auto before = single->strokeStyle();
    reinspect({single});
    step([&] { p->swapColorsAction(p->swapColorsButton); });
    EXPECT_TRUE(strokeOf(single).isEqualToStyle(*before));
}

TEST_F(StrokePaneTest, TheCanvasUnitsPreferenceChangesTheWidthFieldAtOnce) {
    // A scale unlike plain points is set first, so the canvas scale and the scale the field uses
    // for points are clearly different things.
    ASSERT_TRUE(canvas->displayScale()->setScaleString("1 cm = 1 m", nullptr).ok());
    auto s = shape();
    auto* p = open<ZDIStroke>("ZDIStroke", {s});
    // Compares addresses: the question is whether the field uses the canvas's own scale object,
    // not whether two scales are equal.
    EXPECT_NE(p->lineWidthTextField->currentScale(), canvas->displayScale().get());
    fnd::UserDefaults::standardUserDefaults().setBool(UseCanvasUnitsForStrokeKey, true);
    // The notification is what tells the open pane. There is no reinspect between it and the
    // check, so the field must change in answer to the post.
    fnd::NotificationCenter::defaultCenter().post(UseCanvasScaleForStrokeDidChangeNotification);
    EXPECT_EQ(p->lineWidthTextField->currentScale(), canvas->displayScale().get());
}

TEST_F(StrokePaneTest, KindPatternJoinCapAndColourActions) {
    auto s = shape();
    auto l = line();
    auto* p = open<ZDIStroke>("ZDIStroke", {s, l});
    // Choosing the item only sets the control; the graphics change when the action is called. Each
    // pair of lines below follows this order.
    p->doubleLinePopUpButton->selectItemWithTag(6);
    step([&] { p->doubleLinePopUpAction(p->doubleLinePopUpButton); });
    EXPECT_EQ(strokeOf(s).strokeKind(), 6);
    // In a mixed selection the kind goes to the graphics that can have it: the shape takes 6 and
    // the line keeps 1.
    EXPECT_EQ(strokeOf(l).strokeKind(), 1) << "a line has no inside or outside";
    EXPECT_EQ(undo.undoActionName(), "Stroke");
    // For patterns the item's index is itself the stored number, so reordering this menu would
    // change what gets written.
    p->linePatternPopUpButton->selectItemAtIndex(7);
    step([&] { p->linePatternPopUpButtonAction(p->linePatternPopUpButton); });
    EXPECT_EQ(strokeOf(l).linePattern(), 7);
    p->lineJointSegmentedControl->setSelectedSegment(2);
    step([&] { p->lineJointSegmentedConrolAction(p->lineJointSegmentedControl); });
    // Segment positions stand for join styles: the third one, index 2, is bevel, and the group
    // test further down relies on index 1 being round.
    EXPECT_EQ(strokeOf(s).lineJoin(), draw::LineJoinStyle::Bevel);
    p->lineCapSegmentedControl->setSelectedSegment(1);
    step([&] { p->lineCapSegmentedControlAction(p->lineCapSegmentedControl); });
    EXPECT_EQ(strokeOf(l).lineCap(), draw::LineCapStyle::Round);
    p->lineColorPopUp->setSelectedColor(draw::Color::calibratedRGB(0, 1, 0));
    step([&] { p->lineColorWellAction(p->lineColorPopUp); });
    EXPECT_EQ(strokeOf(l).color(), draw::Color::calibratedRGB(0, 1, 0));
    // 25 patterns means indexes 0 to 24; the picture test reads the last one by that number.
    EXPECT_EQ(p->linePatternPopUpButton->numberOfItems(), 25u);
}

}  // namespace

namespace {

// The width stepper beside the field, clicked as the user does: up always
// widens, down always narrows (or, at the smallest step, changes nothing),
// by the step of the unit the field shows: a point while it shows points,
// the canvas unit's own step (1/8 in, 1 mm, ...) while it shows canvas units.
TEST_F(StrokePaneTest, TheWidthStepperWidensUpwardsAndNarrowsDownwardsInEveryUnit) {
    // Each case pairs a canvas scale with the preference. The first three show that the scale has
    // no effect on the step while the field shows points.
    struct Case {
        const char* scale;
        bool canvasUnits;
        // An eighth of an inch is 72 / 8 = 9 points, and a millimetre is 72 / 25.4, about 2.835
        // points. The centimetre scale steps by a millimetre too.
        double step;            // in points
        // Inches: 1 pt is under the quarter step of 2.25, so a click up gives the half step, 4.5,
        // and a click down changes nothing. Millimetres: 1 / 2.835 is about 0.35 of a step,
        // encoded as the half; up from there is one whole step, 2.835, and down is the quarter, 18
        // / 25.4, about 0.709.
        double upFromOne, downFromOne;  // one click each way from 1 pt
    } cases[] = {{"1pt=1pt", false, 1, 2, 0.5},
                 {"1 in = 1 in", false, 1, 2, 0.5},
                 {"1 cm = 1 cm", false, 1, 2, 0.5},
                 {"1 in = 1 in", true, 9, 4.5, 1},
                 {"1 mm = 1 mm", true, 72 / 25.4, 72 / 25.4, 18 / 25.4},
                 {"1 cm = 1 cm", true, 72 / 25.4, 72 / 25.4, 18 / 25.4},
                 {"1pt=1pt", true, 1, 2, 0.5},
                 {"1 px = 1 px", true, 1, 2, 0.5}};
    auto s = stroked(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + (c.canvasUnits ? ", canvas units" : ", points"));
        ASSERT_TRUE(canvas->displayScale()->setScaleString(c.scale, nullptr).ok());
        // Set before open, so each case's new pane starts with the right units and no notification
        // is needed.
        fnd::UserDefaults::standardUserDefaults().setBool(UseCanvasUnitsForStrokeKey, c.canvasUnits);
        auto* p = open<ZDIStroke>("ZDIStroke", {s});
        ASSERT_NE(p->lineWidthStepper, nullptr);
        // Fetches the style anew at each call, because changing a width gives the graphic another
        // style object.
        auto width = [&] { return s->strokeStyle()->lineWidth(); };
        // Moves the stepper first and then sends its action, since the action works from the value
        // the stepper has reached. Reinspecting afterwards sets the pane to the new width before
        // the next click.
        auto click = [&](int direction) {
            p->lineWidthStepper->step(direction);
            step([&] { p->lineWidthSliderAction(p->lineWidthStepper); });
            reinspect({s});
        };
        // The widths cover the ladder's awkward places: 0.1 is under the smallest step in all
        // units, 2.6 lies between rungs, and 9 is exactly one inch step. At that step 2.6 is just
        // above the 2.25 floor, so it must still narrow.
        for (double from : {0.1, 1.0, 2.6, 9.0, 30.0}) {
            SCOPED_TRACE(from);
            setStroke(s, [from](const StrokeStyleElement& e) { return e.styleWithLineWidth(from); });
            reinspect({s});
            click(1);
            EXPECT_GT(width(), from) << "a click up widens";
            setStroke(s, [from](const StrokeStyleElement& e) { return e.styleWithLineWidth(from); });
            reinspect({s});
            click(-1);
            // A width already at or under a quarter step must stay exactly as it is: 0.1 pt may
            // not jump up to 0.25 on a click down. The small allowance absorbs rounding in the
            // product.
            if (from <= 0.25 * c.step + 1e-9) { EXPECT_DOUBLE_EQ(width(), from) << "nothing under the smallest step"; }
            else EXPECT_LT(width(), from) << "a click down narrows";
            // The buttons that step each graphic's own width agree.
            for (int tag : {1, -1}) {
                // The width is put back before each direction, so neither result depends on the
                // click before it.
                setStroke(s, [from](const StrokeStyleElement& e) { return e.styleWithLineWidth(from); });
                reinspect({s});
                // A bare button is enough here: the action takes its direction from the sender's
                // tag, positive to widen and negative to narrow.
                kit::Button b(draw::Rect{0, 0, 10, 10});
                b.setTag(tag);
                step([&] { p->lineWidthStepperAction(&b); });
                if (tag > 0) { EXPECT_GT(width(), from); }
                else if (from <= 0.25 * c.step + 1e-9) EXPECT_DOUBLE_EQ(width(), from);
                else EXPECT_LT(width(), from);
            }
        }
        // One click each way from a point, by the unit's step.
        setStroke(s, [](const StrokeStyleElement& e) { return e.styleWithLineWidth(1); });
        reinspect({s});
        click(1);
        // A tolerance is needed because 72 / 25.4 has no exact binary form.
        EXPECT_NEAR(width(), c.upFromOne, 1e-9);
        setStroke(s, [](const StrokeStyleElement& e) { return e.styleWithLineWidth(1); });
        reinspect({s});
        click(-1);
        EXPECT_NEAR(width(), c.downFromOne, 1e-9);
    }
}

// A group's members show and take the pane's values, through the property
// layer, and a typed width is one step for them all.
class StrokePaneGroupTest : public StrokePaneTest {};

TEST_F(StrokePaneGroupTest, AGroupsMembersShowTheFirstWidthAndTakeATypedOneInOneStep) {
    auto m1 = std::make_shared<ShapedGraphic>(), m2 = std::make_shared<ShapedGraphic>();
    m1->setBounds({0, 0, 20, 20}, nullptr);
    m2->setBounds({30, 0, 20, 20}, nullptr);
    setStroke(m1, [](const StrokeStyleElement& e) { return e.styleWithLineWidth(2)->styleWithLineJoin(draw::LineJoinStyle::Round); });
    setStroke(m2, [](const StrokeStyleElement& e) { return e.styleWithLineWidth(5)->styleWithLineJoin(draw::LineJoinStyle::Round); });
    auto group = Group::groupWithGraphics({m1, m2});
    layer->addGraphic(group, nullptr);
    auto* p = open<ZDIStroke>("ZDIStroke", {group});
    EXPECT_EQ(p->lineWidthTextField->stringValue(), "--");
    // The stepper stands at the first member's width (a point a step on this canvas).
    EXPECT_EQ(p->lineWidthStepper->doubleValue(), ZDIStroke::stepperValueForWidth(2, 1));
    // The members' widths differ but their joins agree, so the join is shown as a common value
    // beside the dashes.
    EXPECT_EQ(p->lineJointSegmentedControl->selectedSegment(), 1);

    // Emptied so that the last check can prove the count: after one undo nothing may be left to
    // undo.
    undo.removeAllActions();
    p->lineWidthTextField->setStringValue("4");
    step([&] { p->lineWidthFormCellAction(p->lineWidthTextField); });
    EXPECT_EQ(strokeOf(m1).lineWidth(), 4.0);
    EXPECT_EQ(strokeOf(m2).lineWidth(), 4.0);
    EXPECT_EQ(undo.undoActionName(), "Set Line Width");
    undo.undo();
    // Undo returns each member to its own earlier width, 2 and 5, not to one shared value.
    EXPECT_EQ(strokeOf(m1).lineWidth(), 2.0);
    EXPECT_EQ(strokeOf(m2).lineWidth(), 5.0);
    EXPECT_FALSE(undo.canUndo());
}

}  // namespace

namespace {

// Compares the pattern pictures under the light and the dark appearance by measuring their pixels.
// The appearance is global to the kit, so TearDown returns it to light before the base class takes
// the pane apart.
class StrokePanePatternPictureTest : public StrokePaneTest {
protected:
    void TearDown() override {
        kit::setDarkAppearance(false);
        StrokePaneTest::TearDown();
    }
    // The brightest ink of an item's picture (0 black .. 1 white), and its size in pixels.
    static std::pair<double, draw::Size> ink(kit::PopUpButton* p, long index) {
        auto image = p->itemAtIndex(index)->image();
        // A brightness of -1 means that no ink was found, either because the item has no picture
        // or because no pixel is opaque enough.
        if (!image) return {-1, {}};
        double best = -1;
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                const draw::Rgba8 c = image->colorAt(x, y);
                // Pixels at half opacity or less are skipped, so the clear background does not
                // count as ink. The weights add up to 1, so pure white gives 1 and black gives 0.
                if (c.a > 128) best = std::max(best, (0.3 * c.r + 0.59 * c.g + 0.11 * c.b) / 255.0);
            }
        return {best, draw::Size(image->pixelWidth(), image->pixelHeight())};
    }
};

TEST_F(StrokePanePatternPictureTest, DashPicturesAreFullSizeAndTheirInkFollowsTheAppearance) {
    auto* p = open<ZDIStroke>("ZDIStroke", {shape()});
    EXPECT_EQ(p->linePatternPopUpButton->imageSize(), draw::Size(50, 12));
    const auto [lightInk, size] = ink(p->linePatternPopUpButton, 0);
    EXPECT_EQ(size, draw::Size(100, 24)) << "50 x 12 points at twice the pixels";
    // Needed beside the next check: the -1 of a missing picture is also below 0.5 and would pass
    // as dark ink.
    EXPECT_GE(lightInk, 0);
    EXPECT_LT(lightInk, 0.5) << "dark ink on a light menu";
    kit::setDarkAppearance(true);
    // The picture is fetched again but the pane is not reinspected, so the ink has to follow the
    // appearance by itself.
    EXPECT_GT(ink(p->linePatternPopUpButton, 0).first, 0.5) << "light ink on a dark menu";
    EXPECT_GT(ink(p->linePatternPopUpButton, 24).first, 0.5);
    kit::setDarkAppearance(false);
    EXPECT_LT(ink(p->linePatternPopUpButton, 0).first, 0.5);
}

// The stroke's line and gap colours offer the pane base's twelve accent
// colours in order; the fill pane keeps its own, lighter list.
TEST_F(StrokePaneTest, LineAndGapColoursOfferTheAccentColoursAndTheFillKeepsItsOwn) {
    // Channel values from 0 to 255 in menu order; both the order and the count are part of what is
    // checked.
    const int accents[12][3] = {{0, 0, 0},   {102, 102, 102}, {165, 165, 165}, {255, 255, 255},
                                {177, 0, 28}, {179, 68, 0},    {109, 80, 0},    {35, 94, 0},
                                {0, 92, 93},  {0, 55, 118},    {49, 0, 103},    {40, 52, 80}};
    const auto base = ZDDisclosableInspector::accentColorsAndNames();
    // Must stop the test on failure, because the loop below indexes twelve entries.
    ASSERT_EQ(base.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i + 1);
        const draw::Color& c = base[i].first;
        // The division is done in double. A single-precision quotient such as 102 / 255 would be
        // off by about 6e-9, far more than this comparison allows.
        EXPECT_DOUBLE_EQ(c.red(), accents[i][0] / 255.0);
        EXPECT_DOUBLE_EQ(c.green(), accents[i][1] / 255.0);
        EXPECT_DOUBLE_EQ(c.blue(), accents[i][2] / 255.0);
        EXPECT_DOUBLE_EQ(c.alpha(), 1.0);
        EXPECT_FALSE(base[i].second.empty());
    }
    auto* stroke = open<ZDIStroke>("ZDIStroke", {stroked(1)});
    EXPECT_EQ(stroke->lineColorPopUp->availableColorsAndNames(), base);
    EXPECT_EQ(stroke->gapColorPopUp->availableColorsAndNames(), base);
    // Opening the fill pane replaces group_, which held the stroke pane, so the stroke pointer
    // must not be used from here on.
    auto* fill = open<ZDIFill>("ZDIFill", {shape()});
    const auto& own = fill->fillColorPopUp->availableColorsAndNames();
    ASSERT_EQ(own.size(), 12u);
    EXPECT_NE(own, base);
    // The fill's list uses single-precision quotients, hence the float division. The pane base's
    // second entry is 102, so this also pins down which list is in use.
    EXPECT_DOUBLE_EQ(own[1].first.red(), double(165.0f / 255.0f)) << "the fill's second colour is 165 grey";
}

}  // namespace
