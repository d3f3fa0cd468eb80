// The Position pane: what it shows for a selection (reference points, mixed
// values, ruler origin, knobs, labels) and what typed sizes, rotation,
// flips, scaling options and the label controls change, each as one named
// undo step that leaves locked graphics alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../PaneTestSupport.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "foundation/NotificationCenter.h"
#include "DravelShapes/ZDSelection.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDIGeometry.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

namespace {

using panetest::PaneFixture;

// Fixture for the Position pane. The helpers build shapes with a null undo manager, so a test's
// step count starts at zero, and they call the pane's action methods directly instead of sending
// events. The group owns the pane and the raw pointer only borrows it.
class GeometryPaneTest : public PaneFixture {
protected:
    // The base fixture comes first because the canvas used here belongs to it. The dictionary
    // names the pane by a class string, so the panes are registered before the group is built from
    // it.
    void SetUp() override {
        PaneFixture::SetUp();
        // Fields in plain points.
        ASSERT_TRUE(canvas->displayScale()->setScaleString("1pt=1pt", nullptr).ok());
        registerGeometryInspectorPanes();
        group = ZDContainingInspector::fromDictionary(panetest::groupDictionary(
            "com.zorvworks.ZorvDravel.inspectorGroup.object",
            {fnd::dict({{"class", "ZDIGeometry"}, {"identifier", "com.zorvworks.ZorvDravel.PositionInspector"}})}));
        ASSERT_TRUE(group);
        // The cast gives the tests the pane's own controls and actions. If the first inspector
        // were of another class the pointer would be null, and the assertion below ends the set-up
        // there.
        pane = dynamic_cast<ZDIGeometry*>(group->inspectors().at(0).get());
        ASSERT_TRUE(pane);
        // The lambda hands out the address of a member of this fixture, so the pane sees later
        // changes to the selected knobs without being told again.
        pane->setSelectionSource([this] { return &selection; });
    }
    // The group goes before the base fixture is torn down, and before the selection member that
    // the pane's source points at. After this the pane pointer dangles.
    void TearDown() override {
        group.reset();
        PaneFixture::TearDown();
    }
    // For a locked shape the lock is lifted while the bounds are set and then put back, so the
    // shape is locked and still has the frame the test asked for.
    std::shared_ptr<ShapedGraphic> shapeAt(draw::Rect r, bool locked = false) {
        auto g = shape(locked);
        if (locked) g->setIsLocked(false, nullptr);
        g->setBounds(r, nullptr);
        if (locked) g->setIsLocked(true, nullptr);
        return g;
    }
    // Closes whatever automatic undo group is open after inspecting, so that a following action
    // starts a group of its own and step counts stay exact.
    void inspect(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        group->inspectObjects(setOf(graphics));
        undo.endAutomaticGroupIfOpen();
    }
    // Commits text in a field as the user would (the action follows).
    void type(kit::TextField* field, const std::string& text) {
        field->setStringValue(text);
        // Rotation has its own action; x, y, width and height all share one action that is told
        // which field sent it. Passing a field other than these five would go to the dimension
        // action too.
        if (field == pane->rotationTextField) pane->rotationAction(field);
        else pane->dimensionTextFieldAction(field);
        // Without closing the group here, two typed values in a row could land in one undo step
        // and the tests that count steps would miscount.
        undo.endAutomaticGroupIfOpen();
    }
    // Each click moves the reference point on by one and wraps after three: 0, 1, 2, then 0 again.
    // The state lives in the pane, so it carries over to the next inspected selection.
    void clickX(int times) { for (int i = 0; i < times; ++i) pane->xStateAction(pane->xTextFieldButton); }
    void clickY(int times) { for (int i = 0; i < times; ++i) pane->yStateAction(pane->yTextFieldButton); }
    std::size_t steps() const { return undo.undoStackDepth(); }

    std::unique_ptr<ZDContainingInspector> group;
    ZDIGeometry* pane = nullptr;
    // Empty unless a test selects knobs. With point knobs selected the pane edits those points
    // instead of whole graphics.
    ZDSelection selection;
};

// Beside the x and y fields are only the buttons that pick their reference
// point: a screen reader still reads the fields' names.
TEST_F(GeometryPaneTest, ThePositionFieldsHaveNamesOfTheirOwn) {
    inspect({});
    EXPECT_EQ(pane->xTextField->accessibilityLabel(), "X");
    EXPECT_EQ(pane->yTextField->accessibilityLabel(), "Y");
}

// An empty selection must still leave defined values: empty text in the four size and position
// fields, angle 0, and both label sliders resting at 0.5.
TEST_F(GeometryPaneTest, NothingSelectedShowsEmptyDisabledControls) {
    inspect({});
    EXPECT_EQ(pane->displayName(), "Position");
    for (UnitTextField* f : {pane->xTextField, pane->yTextField, pane->widthTextField, pane->heightTextField}) {
        EXPECT_EQ(f->stringValue(), "");
        EXPECT_FALSE(f->isEnabled());
    }
    EXPECT_EQ(pane->rotationTextFieldValue(), 0);
    EXPECT_FALSE(pane->rotationTextField->isEnabled());
    EXPECT_EQ(pane->rotationSlider->doubleValue(), 0);
    EXPECT_FALSE(pane->rotationSlider->isEnabled());
    for (kit::Button* b : {pane->flipHorizontallyButton, pane->flipVerticallyButton}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->state(), kit::ControlState::Off);
    }
    EXPECT_FALSE(pane->aspectRatioPopup->isEnabled());
    EXPECT_FALSE(pane->xTextField->isHidden()) << "x and y stay in place, disabled";
    EXPECT_TRUE(pane->labelPositionSlider->isHidden());
    EXPECT_EQ(pane->labelPositionSlider->doubleValue(), 0.5);
    EXPECT_EQ(pane->labelOffsetSlider->doubleValue(), 0.5);
    EXPECT_FALSE(pane->labelOffsetSlider->isEnabled());
    EXPECT_FALSE(pane->labelTitle->isEnabled());
}

TEST_F(GeometryPaneTest, ReferencePointsChooseWhatXShowsAndMixedShowsDashes) {
    // The left edges are 10 and 20, the tops 0 and 30 and the widths 100 and 90, so those three
    // fields are mixed. Only the height of 50 is shared at first.
    auto a = shapeAt({10, 0, 100, 50});
    auto b = shapeAt({20, 30, 90, 50});  // right edges both at 110
    inspect({a, b});
    EXPECT_EQ(pane->xTextField->stringValue(), "--");
    EXPECT_EQ(pane->yTextField->stringValue(), "--");
    EXPECT_EQ(pane->widthTextField->stringValue(), "--");
    EXPECT_DOUBLE_EQ(pane->heightTextField->doubleValue(), 50);
    // Two clicks go from the left edge through the middle to the right edge, where 10 + 100 and 20
    // + 90 agree on 110.
    clickX(2);
    EXPECT_EQ(pane->xState(), 2u);
    EXPECT_EQ(pane->xStateImageName(), "positionX2");
    EXPECT_DOUBLE_EQ(pane->xTextField->doubleValue(), 110) << "equal right edges show a value";
    // The third click wraps to state 0, whose image name carries no number, unlike those of the
    // other states.
    clickX(1);
    EXPECT_EQ(pane->xState(), 0u);
    EXPECT_EQ(pane->xStateImageName(), "positionX");
    clickY(1);
    EXPECT_EQ(pane->yStateImageName(), "positionY1");
    EXPECT_EQ(steps(), 0u) << "reference points change nothing in the model";
}

TEST_F(GeometryPaneTest, PositionsCountFromTheRulerOrigin) {
    // The field shows the position minus the origin: 150 - 100 = 50 for x and 80 - 50 = 30 for y.
    canvas->setRulerOrigin({100, 50}, nullptr);
    auto a = shapeAt({150, 80, 20, 20});
    inspect({a});
    EXPECT_DOUBLE_EQ(pane->xTextField->doubleValue(), 50);
    EXPECT_DOUBLE_EQ(pane->yTextField->doubleValue(), 30);
}

// Typed width 200 for a 100 x 50 shape at (10, 0): reference point x scaling option.
TEST_F(GeometryPaneTest, TypedWidthKeepsTheReferencePointAndProportionsByOption) {
    // The edge or middle named by the state stays put. With x state 1 the middle is 10 + 50 = 60,
    // so the new left is 60 - 100 = -40; with state 2 the right edge 110 gives 110 - 200 = -90.
    // Option 1 also doubles the height to 100, so y state 1 keeps the middle at 25 and the top
    // goes to -25, and y state 2 keeps the bottom at 50 and the top goes to -50.
    struct Case {
        unsigned xState, yState;
        int option;
        draw::Rect expected;
    } cases[] = {
        {0, 0, 0, {10, 0, 200, 50}},   {1, 0, 0, {-40, 0, 200, 50}},  {2, 0, 0, {-90, 0, 200, 50}},
        {0, 0, 1, {10, 0, 200, 100}},  {0, 1, 1, {10, -25, 200, 100}}, {2, 2, 1, {-90, -50, 200, 100}},
    };
    for (const Case& c : cases) {
        auto a = shapeAt({10, 0, 100, 50});
        a->setScalingOptions(c.option, nullptr);
        inspect({a});
        clickX(int(c.xState));
        clickY(int(c.yState));
        type(pane->widthTextField, "200");
        EXPECT_EQ(a->geometricBounds(), c.expected) << "x state " << c.xState << " y state " << c.yState << " option " << c.option;
        // Brings the pane back to state 0 for the next case, since the state outlives the
        // selection. From state 1 this is two clicks, from state 2 one, and from state 0 the
        // remainder makes it none.
        clickX(int(3 - c.xState) % 3);
        clickY(int(3 - c.yState) % 3);
    }
}

TEST_F(GeometryPaneTest, ATypedSizeOfATextThatFollowsItsTextStaysThroughLaterTyping) {
    // A text as the text tool makes it: borderless, wrapping, its box
    // following its text in both directions.
    struct Case {
        bool width;  // else the height field
        const char* typed;
        // The code expected once a size has been typed. Code 1, set below, lets the box follow its
        // text both ways; 2 fixes the width only, and 0 fixes the whole box.
        int autosizingAfter;
        bool keepsHeight;
    };
    const Case cases[] = {
        {true, "200", 2, false},  // the width stays, the height follows the text
        {false, "100", 0, true},  // the whole box stays
    };
    for (const Case& c : cases) {
        auto t = shapeAt({10, 10, 40, 30});
        t->setStrokeStyleDraws(false, nullptr);
        t->setAutoWrap(true, nullptr);
        t->setTextContents("A", nullptr);
        // Turned on after the text is in place; the bounds read next are the fitted box that the
        // undo at the end must bring back exactly.
        t->setAutosizing(1, nullptr);
        const draw::Rect fitted = t->geometricBounds();
        inspect({t});
        type(c.width ? pane->widthTextField : pane->heightTextField, c.typed);
        const draw::Rect typed = t->geometricBounds();
        EXPECT_EQ(t->autosizing(), c.autosizingAfter) << c.typed;
        // Typing on: the text grows past the first line of the box.
        t->textArea()->setTextContents(std::string(60, 'w') + " and some more words to wrap", &undo);
        // The later typing goes through the text area rather than the pane. The side that was
        // typed must survive it, while a height that still follows the text must have grown.
        const draw::Rect after = t->geometricBounds();
        EXPECT_EQ(after.width(), typed.width()) << c.typed;
        if (c.keepsHeight) EXPECT_EQ(after.height(), typed.height()) << c.typed;
        else EXPECT_GT(after.height(), fitted.height()) << c.typed << ": the height still follows the text";
        // One undo of the typed size brings back the fitting as it was.
        undo.endAutomaticGroupIfOpen();
        // The first undo takes back the later typing, the second the typed size. That second step
        // must restore the autosizing code along with the bounds, or the box would stay fixed.
        undo.undo();
        undo.undo();
        EXPECT_EQ(t->autosizing(), 1) << c.typed;
        EXPECT_EQ(t->geometricBounds(), fitted) << c.typed;
    }
}

// A percentage is applied to each graphic's own width, not to a shared one: 100 becomes 50 and 60
// becomes 30. The first shape has option 0 and keeps its height of 40; the second goes from 20 to
// 10.
TEST_F(GeometryPaneTest, PercentagesScaleEachGraphicFromItsOwnSize) {
    auto a = shapeAt({0, 0, 100, 40});
    auto b = shapeAt({0, 60, 60, 20});
    b->setScalingOptions(1, nullptr);
    inspect({a, b});
    type(pane->widthTextField, "50%");
    EXPECT_EQ(a->geometricBounds().size, (draw::Size{50, 40}));
    EXPECT_EQ(b->geometricBounds().size, (draw::Size{30, 10})) << "option 1 halves the height too";
    // Two graphics changed, yet the whole edit is one step, so a single undo has to restore both
    // frames.
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Set Bounds");
    undo.undo();
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{0, 0, 100, 40}));
    EXPECT_EQ(b->geometricBounds(), (draw::Rect{0, 60, 60, 20})) << "one undo restores both";
}

TEST_F(GeometryPaneTest, TypedXUsesTheRulerOriginAndTheReferencePoint) {
    canvas->setRulerOrigin({100, 0}, nullptr);
    auto a = shapeAt({0, 0, 40, 20});
    inspect({a});
    // State 2 makes the typed x mean the right edge. Typed 30 plus the origin's 100 puts that edge
    // at 130, which leaves the left edge at 90, and the field reads 130 - 100 = 30 again.
    clickX(2);
    type(pane->xTextField, "30");
    EXPECT_DOUBLE_EQ(a->geometricBounds().origin.x + a->geometricBounds().size.width, 130);
    EXPECT_DOUBLE_EQ(pane->xTextField->doubleValue(), 30);
}

TEST_F(GeometryPaneTest, RefusedInputBeepsAndAddsNoStep) {
    auto a = shapeAt({0, 0, 40, 20});
    auto b = shapeAt({5, 5, 30, 20});
    inspect({a, b});
    // The application object is shared, so its count may already be above zero from earlier tests.
    // Only the increase from here on matters.
    const int beeps = kit::Application::shared().beepCount();
    struct Case {
        kit::TextField* field;
        const char* text;
        bool beeps;
    } cases[] = {
        {pane->xTextField, "50%", true},     // positions are absolute
        {pane->yTextField, "10%", true},
        {pane->widthTextField, "0", true},   // no zero size
        {pane->heightTextField, "-5", true}, // no negative size
        {pane->widthTextField, "0%", true},
        {pane->widthTextField, "--", false}, // the mixed mark committed unchanged
    };
    int expectedBeeps = beeps;
    for (const Case& c : cases) {
        type(c.field, c.text);
        // The flag adds one or nothing, so the expected total rises through the first five cases
        // and stays level for the last. The widths 40 and 30 differ, so the dashes are what the
        // width field really shows.
        expectedBeeps += c.beeps;
        EXPECT_EQ(kit::Application::shared().beepCount(), expectedBeeps) << c.text;
        EXPECT_EQ(steps(), 0u) << c.text;
    }
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{0, 0, 40, 20}));
    EXPECT_EQ(b->geometricBounds(), (draw::Rect{5, 5, 30, 20}));
}

TEST_F(GeometryPaneTest, ScalingOptionsScaleStrokeAndTextByTheWidthFactor) {
    // The stroke column is a multiplier. Going from width 100 to 200 gives a factor of 2, which
    // options 2 and 4 apply to the line width; the other options leave the stroke at its old
    // width.
    struct Case {
        int option;
        double stroke;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 2}};
    for (const Case& c : cases) {
        auto a = shapeAt({0, 0, 100, 50});
        a->setScalingOptions(c.option, nullptr);
        // Read before the pane edits anything, so the check holds for whatever line width a new
        // shape starts with.
        const double before = a->strokeStyle()->lineWidth();
        inspect({a});
        type(pane->widthTextField, "200");
        EXPECT_DOUBLE_EQ(a->strokeStyle()->lineWidth(), before * c.stroke) << "option " << c.option;
        // Moving scales by 1: nothing changes in the stroke.
        type(pane->xTextField, "7");
        EXPECT_DOUBLE_EQ(a->strokeStyle()->lineWidth(), before * c.stroke);
    }
}

TEST_F(GeometryPaneTest, AGraphicWithoutWidthKeepsItsOtherSideAndScalesNothing) {
    auto a = shapeAt({0, 0, 100, 50});
    a->setScalingOptions(4, nullptr);
    // The width is made zero only after option 4 is set. A factor worked out as new width over old
    // width would then divide by zero, which is the case under test.
    a->setBounds({0, 0, 0, 50}, nullptr);
    const double before = a->strokeStyle()->lineWidth();
    inspect({a});
    type(pane->heightTextField, "100");
    EXPECT_EQ(a->geometricBounds().size.height, 100);
    EXPECT_EQ(a->geometricBounds().size.width, 0) << "no proportion to keep";
    EXPECT_DOUBLE_EQ(a->strokeStyle()->lineWidth(), before);
    // An infinite or undefined scale factor would spread into the origin, so a finite x shows that
    // none got through.
    EXPECT_TRUE(std::isfinite(a->geometricBounds().origin.x));
}

TEST_F(GeometryPaneTest, KnobModeMovesTheSelectedPointsFromTheRulerOrigin) {
    canvas->setRulerOrigin({10, 0}, nullptr);
    auto l = LineGraphic::lineWithPoints({{0, 0}, {30, 30}, {60, 30}});
    layer->addGraphic(l, nullptr);
    // Knob numbers start at 1 for points while point indexes start at 0, so knobs 2 and 3 are the
    // points at indexes 1 and 2, as the checks below show.
    selection.setSelectedKnob({2, ZDKnob::PointKnob});
    // The last argument adds this knob to the selection and keeps the one before it; both points
    // move later.
    selection.setSelectedKnob({3, ZDKnob::PointKnob}, true);
    inspect({l});
    // Measured from the ruler origin at 10, the two points have x 20 and 50, hence the dashes.
    EXPECT_EQ(pane->xTextField->stringValue(), "--");
    EXPECT_DOUBLE_EQ(pane->yTextField->doubleValue(), 30) << "both knobs share their y";
    EXPECT_FALSE(pane->widthTextField->isEnabled());
    EXPECT_FALSE(pane->aspectRatioPopup->isEnabled());
    EXPECT_FALSE(pane->rotationSlider->isEnabled());
    // Typed 40 plus the origin's 10 gives 50 for both selected points. Each keeps its y of 30, so
    // they end up on the same spot, and the unselected first point does not move.
    type(pane->xTextField, "40");
    EXPECT_EQ(l->pointAtIndex(1), (draw::Point{50, 30}));
    EXPECT_EQ(l->pointAtIndex(2), (draw::Point{50, 30}));
    EXPECT_EQ(l->pointAtIndex(0), (draw::Point{0, 0}));
    EXPECT_EQ(undo.undoActionName(), "Set Bounds");
}

TEST_F(GeometryPaneTest, RotationAnglesFromSliderAndField) {
    auto a = shapeAt({0, 0, 40, 20});
    inspect({a});
    // Angles are brought into the range from 0 up to but not including 360: -30 becomes 330, 400
    // becomes 40 and 720 becomes 0. Sums are worked out, and text that is no number counts as 0
    // rather than being refused.
    struct Case {
        const char* text;
        double expected;
    } typed[] = {{"-30°", 330}, {"400", 40}, {"abc", 0}, {"45 + 45", 90}, {"720", 0}};
    for (const Case& c : typed) {
        type(pane->rotationTextField, c.text);
        EXPECT_DOUBLE_EQ(a->rotation(), c.expected) << c.text;
        EXPECT_DOUBLE_EQ(pane->rotationSlider->doubleValue(), c.expected) << "the slider mirrors the field";
    }
    EXPECT_EQ(undo.undoActionName(), "Rotation");
    const std::size_t before = steps();
    // The slider works in whole degrees, so 47.4 is stored as 47.
    pane->rotationSlider->setDoubleValue(47.4);
    pane->rotationAction(pane->rotationSlider);
    undo.endAutomaticGroupIfOpen();
    EXPECT_DOUBLE_EQ(a->rotation(), 47);
    EXPECT_EQ(steps(), before + 1) << "a slider change without the mouse is a step of its own";
}

TEST_F(GeometryPaneTest, AGroupShowsTheAngleItsMembersShareAndTurnsToTheTypedOne) {
    auto a = std::make_shared<ShapedGraphic>();
    auto b = std::make_shared<ShapedGraphic>();
    a->setBounds({0, 0, 40, 20}, nullptr);
    b->setBounds({100, 0, 40, 20}, nullptr);
    auto grp = std::make_shared<Group>();
    grp->setGraphics({a, b}, nullptr);
    layer->addGraphic(grp, nullptr);
    // The group spans x from 0 to 140, so its centre is at x 70. Turning must go about this point,
    // or the group would drift with each edit.
    const draw::Point centre = grp->center();
    inspect({grp});
    EXPECT_DOUBLE_EQ(pane->rotationTextFieldValue(), 0);
    // Typing the angle the field already shows changes nothing.
    for (const char* text : {"30", "30"}) {
        type(pane->rotationTextField, text);
        // Inspecting again makes the field read the angle from the members. The second 30 must
        // then find the group already at 30 and turn it by nothing; turning by the typed value
        // would end at 60.
        inspect({grp});
        EXPECT_NEAR(a->rotation(), 30, 1e-9) << "typed " << text;
        EXPECT_NEAR(b->rotation(), 30, 1e-9);
        EXPECT_NEAR(pane->rotationTextFieldValue(), 30, 1e-9) << "the field shows the group's angle";
        EXPECT_NEAR(grp->center().x, centre.x, 1e-6);
    }
    type(pane->rotationTextField, "-10");
    EXPECT_NEAR(a->rotation(), 350, 1e-9);
    // The slider turns it to its value too, not by it.
    pane->rotationSlider->setDoubleValue(45);
    pane->rotationAction(pane->rotationSlider);
    undo.endAutomaticGroupIfOpen();
    // The same slider value is sent a second time on purpose. If the value were added to the
    // current angle, the members would end at 90 instead of 45.
    pane->rotationAction(pane->rotationSlider);
    undo.endAutomaticGroupIfOpen();
    EXPECT_NEAR(a->rotation(), 45, 1e-9);
    EXPECT_EQ(undo.undoActionName(), "Rotation");
    while (undo.canUndo()) undo.undo();
    EXPECT_NEAR(a->rotation(), 0, 1e-9);
    // The second member starts at x 100 with width 40, so its centre returns to 120. Checking it
    // as well as the angle shows that undo restores positions too.
    EXPECT_NEAR(b->center().x, 120, 1e-6);
}

TEST_F(GeometryPaneTest, MixedRotationDisablesTheSliderAtTheFirstAngle) {
    auto a = shapeAt({0, 0, 40, 20});
    auto b = shapeAt({0, 0, 40, 20});
    auto c = shapeAt({0, 0, 40, 20});
    // Two graphics share 10 and the third has 20, so the selection is mixed although its first
    // angles agree. The slider rests at the first graphic's angle but is disabled, while the field
    // stays enabled so that one angle can be typed for all three.
    a->setRotation(10, nullptr);
    b->setRotation(10, nullptr);
    c->setRotation(20, nullptr);
    inspect({a, b, c});
    EXPECT_EQ(pane->rotationTextField->stringValue(), "--");
    EXPECT_FALSE(pane->rotationSlider->isEnabled());
    EXPECT_DOUBLE_EQ(pane->rotationSlider->doubleValue(), 10);
    EXPECT_TRUE(pane->rotationTextField->isEnabled());
}

TEST_F(GeometryPaneTest, EveryActionIsOneNamedStepThatLeavesLockedGraphicsAlone) {
    auto a = shapeAt({0, 0, 40, 20});
    auto b = shapeAt({50, 0, 60, 30});
    auto locked = shapeAt({100, 100, 10, 10}, true);
    auto l = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    layer->addGraphic(l, nullptr);
    auto label = shapeAt({0, 0, 10, 10});
    label->setLabelConnection(l->createConnectionAtPoint({50, 0}, 0), nullptr);
    // Starts at rotation type 2 so that the Orientation case, which picks tag 1, makes a real
    // change and therefore an undo step.
    label->labelConnection()->setRotationType(2);
    // The selection holds plain shapes, a locked shape and a label together, so size, rotation,
    // flip, scaling and label actions each find something they can change.
    inspect({a, b, locked, label});
    const draw::Rect lockedFrame = locked->geometricBounds();
    // Each case gives the expected undo name and an act that first sets its control, where one is
    // needed, and then calls the action, because the action reads its value from the control.
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Set Bounds", [&] { type(pane->heightTextField, "25"); }},
        {"Rotation", [&] { type(pane->rotationTextField, "30"); }},
        {"Flip", [&] { pane->flipHorizontally(pane->flipHorizontallyButton); }},
        {"Flip", [&] { pane->flipVertically(pane->flipVerticallyButton); }},
        {"Scaling", [&] { pane->aspectRatioPopup->selectItemAtIndex(2); pane->aspectRatioAction(pane->aspectRatioPopup); }},
        {"Set Label Position", [&] { pane->labelPositionSliderAction(pane->labelPositionRightButton); }},
        {"Set Label Offset", [&] { pane->labelOffsetSliderAction(pane->labelOffsetRightButton); }},
        {"Orientation", [&] { pane->orientationPopUp->selectItemWithTag(1); pane->orientationPopUpAction(pane->orientationPopUp); }},
    };
    for (const Case& c : cases) {
        const std::size_t before = steps();
        c.act();
        // Closes the group for the acts that do not go through the typing helper; for those that
        // do it finds nothing open.
        undo.endAutomaticGroupIfOpen();
        EXPECT_EQ(steps(), before + 1) << c.name;
        EXPECT_EQ(undo.undoActionName(), c.name);
        EXPECT_EQ(locked->geometricBounds(), lockedFrame) << c.name;
        EXPECT_EQ(locked->rotation(), 0) << c.name;
        EXPECT_EQ(locked->scalingOptions(), 0) << c.name;
        // Refreshes the controls from the changed graphics, so the next case starts from what the
        // model now holds.
        group->setNeedsUpdate();
    }
    EXPECT_EQ(label->labelConnection()->rotationType(), 1);
}

TEST_F(GeometryPaneTest, FlipsAndScalingShowTheirStates) {
    auto a = shapeAt({0, 0, 40, 20});
    auto b = shapeAt({0, 0, 40, 20});
    // Item indexes in the scaling menu equal the option codes, so code 1 selects item 1. With
    // codes 1 and 3 together no item is selected, and exactly those two carry the mixed mark.
    a->setScalingOptions(1, nullptr);
    b->setScalingOptions(3, nullptr);
    a->setFlippedHorizontally(true, nullptr);
    inspect({a});
    EXPECT_EQ(pane->flipHorizontallyButton->state(), kit::ControlState::On);
    EXPECT_EQ(pane->flipVerticallyButton->state(), kit::ControlState::Off);
    EXPECT_EQ(pane->aspectRatioPopup->indexOfSelectedItem(), 1);
    inspect({a, b});
    EXPECT_EQ(pane->flipHorizontallyButton->state(), kit::ControlState::Off) << "mixed flips show off";
    EXPECT_EQ(pane->aspectRatioPopup->indexOfSelectedItem(), -1) << "mixed codes: an empty title";
    for (long i = 0; i <= 4; ++i)
        EXPECT_EQ(pane->aspectRatioPopup->itemAtIndex(i)->state(),
                  i == 1 || i == 3 ? kit::ControlState::Mixed : kit::ControlState::Off)
            << i;
}

TEST_F(GeometryPaneTest, LabelControlsReplaceXAndYAndStepWithinTheSliderRange) {
    auto l = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    layer->addGraphic(l, nullptr);
    auto one = shapeAt({0, 0, 10, 10});
    auto two = shapeAt({0, 0, 10, 10});
    auto other = shapeAt({200, 200, 10, 10});
    one->setLabelConnection(l->createConnectionAtPoint({20, 0}, 0), nullptr);
    two->setLabelConnection(l->createConnectionAtPoint({80, 0}, 0), nullptr);
    // 0.2 has room for a full step up, while 0.97 does not: a step of about 0.1 would pass the
    // maximum of 1, so it must be held there.
    one->labelConnection()->setPosition(0.2);
    two->labelConnection()->setPosition(0.97);
    // The different rotation types make the orientation menu mixed: no item is selected, and items
    // 2 and 3 carry the mixed mark.
    one->labelConnection()->setRotationType(2);
    two->labelConnection()->setRotationType(3);
    inspect({one, two, other});
    EXPECT_TRUE(pane->xTextField->isHidden());
    EXPECT_FALSE(pane->labelPositionSlider->isHidden());
    EXPECT_TRUE(pane->labelTitle->isEnabled());
    EXPECT_DOUBLE_EQ(pane->labelPositionSlider->doubleValue(), 0.2) << "the first label's";
    EXPECT_EQ(pane->orientationPopUp->indexOfSelectedItem(), -1);
    EXPECT_EQ(pane->orientationPopUp->itemAtIndex(2)->state(), kit::ControlState::Mixed);
    EXPECT_EQ(pane->orientationPopUp->itemAtIndex(3)->state(), kit::ControlState::Mixed);
    EXPECT_EQ(pane->orientationPopUp->itemAtIndex(1)->state(), kit::ControlState::Off);

    pane->labelPositionSliderAction(pane->labelPositionRightButton);
    // Each label steps from its own position, not from the slider's value: 0.2 goes to about 0.3
    // while the other label goes to 1. The tolerance is needed because the step is slightly more
    // than 0.1.
    EXPECT_NEAR(one->labelConnection()->position(), 0.3, 1e-7);
    EXPECT_DOUBLE_EQ(two->labelConnection()->position(), 1.0) << "stops at the maximum";
    // This sender steps down. Four steps from about 0.3 would reach about -0.1, so the last of
    // them has to stop at 0.
    pane->labelPositionSliderAction(pane->labelPositionTitleTextField);
    pane->labelPositionSliderAction(pane->labelPositionTitleTextField);
    pane->labelPositionSliderAction(pane->labelPositionTitleTextField);
    pane->labelPositionSliderAction(pane->labelPositionTitleTextField);
    EXPECT_DOUBLE_EQ(one->labelConnection()->position(), 0.0) << "stops at the minimum";
    EXPECT_EQ(other->geometricBounds(), (draw::Rect{200, 200, 10, 10})) << "no label: left alone";
    // This is the single-precision value of 0.1 widened to double, so a plain 0.1 here would not
    // compare equal.
    EXPECT_DOUBLE_EQ(ZDIGeometry::LabelStepFraction, 0.10000000149011612);
}

TEST_F(GeometryPaneTest, LabelSlidersGoThroughThePropertyLayerOneStepEach) {
    auto l = LineGraphic::lineWithPoints({{0, 0}, {100, 0}});
    layer->addGraphic(l, nullptr);
    auto label = shapeAt({0, 0, 10, 10});
    label->setLabelConnection(l->createConnectionAtPoint({20, 0}, 0), nullptr);
    label->labelConnection()->setPosition(0.2);
    label->labelConnection()->setRotationType(10);  // follows the line
    inspect({label});
    // Filled by the observer below through a reference. It is declared before the observer token,
    // so it outlives the token at the end of the test.
    std::vector<std::string> keys;
    fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        GraphicsDidChangeNotification, portfolio.get(), [&](const fnd::Notification& n) {
            for (const auto& k : n.info(ChangedKeysKey).arrayValue()) keys.push_back(k.stringValue());
        });
    const std::size_t before = steps();
    pane->labelPositionSliderAction(pane->labelPositionRightButton);
    undo.endAutomaticGroupIfOpen();
    EXPECT_NEAR(label->labelConnection()->position(), 0.3, 1e-7);
    // The notification must carry the label position key, which shows that the change was
    // announced and not just written into the connection.
    EXPECT_NE(std::find(keys.begin(), keys.end(), ZDPropertyKey::LabelPosition), keys.end());
    EXPECT_EQ(undo.undoActionName(), "Set Label Position");
    EXPECT_EQ(steps(), before + 1);
    // Emptied so that the offset check below looks only at keys sent by the offset change.
    keys.clear();
    pane->labelOffsetSlider->setDoubleValue(4);
    pane->labelOffsetSliderAction(pane->labelOffsetSlider);
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(label->labelConnection()->offset(), 4.0);
    EXPECT_NE(std::find(keys.begin(), keys.end(), ZDPropertyKey::LabelOffset), keys.end());
    // Undone in reverse order: the first call takes the offset from 4 back to 0, the second the
    // position from about 0.3 back to 0.2.
    undo.undo();
    undo.undo();
    EXPECT_NEAR(label->labelConnection()->position(), 0.2, 1e-7);
    EXPECT_EQ(label->labelConnection()->offset(), 0.0);
}

TEST_F(GeometryPaneTest, ScalingOptionsAreStoredAndUndone) {
    auto a = shapeAt({0, 0, 40, 20});
    // Passes the undo manager here, unlike the set-up calls in other tests, because the stored
    // code itself has to be undoable.
    a->setScalingOptions(3, &undo);
    undo.endAutomaticGroupIfOpen();
    EXPECT_TRUE(a->maintainAspectRatio()) << "proportional options keep knob drags proportional";
    // The copy is taken while code 3 is in force, before the undo, and must carry the code with
    // it.
    auto copy = a->copy();
    EXPECT_EQ(copy->scalingOptions(), 3);
    undo.undo();
    EXPECT_EQ(a->scalingOptions(), 0);
    EXPECT_FALSE(a->maintainAspectRatio());
    // After the undo the code is 0, so a refused 9 leaves 0 in place.
    a->setScalingOptions(9, nullptr);
    EXPECT_EQ(a->scalingOptions(), 0) << "codes outside 0 to 4 are refused";
}

}  // namespace
