// The canvas view's Touch Bar: its four bars, the bar for a selection, the
// items shared between bars, the Option key, the refresh of the item states
// and the actions with their undo steps.

#include "gadgets.subproj/ToolCanvasHost.h"

#include <cmath>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/GraphicViewTouchBar.h"
#include "tests/helpers.subproj/TouchBarTestSupport.h"
#include "inspectors.subproj/controls/HFillView.h"
#include "kit/ColorWell.h"
#include "kit/Event.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TouchBarItems.h"
#include "kit/Window.h"

namespace {

using canvashost::ToolCanvasHostTest;
using Ids = std::vector<std::string>;
// A std::string, so that it can stand beside plain literals in the Ids lists below.
const std::string Flex = kit::TouchBarItemIdentifierFlexibleSpace;

// Joins the canvas host, which gives the tests a canvas and its view, with the driver, which gives
// them the bar and the shortcuts for selecting and for fetching items. Each test starts with a new
// bar.
class TouchBarTest : public ToolCanvasHostTest, public touchbartest::TouchBarDriver {
protected:
    // The order matters: the host comes first because the bar is made on its view, and the
    // commands are in place before any test can press a button that sends one.
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        GraphicViewPasteboard::registerCommands();
        installCanvasCommands();
        makeBar(gv);
    }
    // The reverse of SetUp: the bar goes while the view it was made on still exists.
    void TearDown() override {
        dropBar();
        ToolCanvasHostTest::TearDown();
    }
    std::shared_ptr<Graphic> addLine() { return addLineTo(canvas); }
};

// Compares whole lists, so an item that is added, dropped or moved to another place fails the
// test.
TEST_F(TouchBarTest, FourBarsWithTheirIdentifiersDefaultsAndAllowedItems) {
    struct Case {
        kit::TouchBar* bar;
        const char* customization;
        Ids defaults, allowed;
    };
    // These two bars offer the same list for customization as they show by default, so one
    // constant serves as both columns of their rows.
    const Ids empty{Flex, "touchBar.AddShape", "touchBar.PlaceImage", "touchBar.Zoom", Flex};
    const Ids presenting{Flex, "touchBar.Zoom", Flex};
    // The shape and line bars have default and allowed lists that differ: Resize is only a default
    // item, while Lock, and TextToShape for shapes, can only be added by customizing. Identifiers
    // are compared with their case, so "TouchBar.TextToShape" keeps its capital T.
    const std::vector<Case> cases = {
        {bar->emptySelectionTouchBar(), "com.zorvworks.ZorvDravel.EmptySelection", empty, empty},
        {bar->shapeSelectionTouchBar(), "com.zorvworks.ZorvDravel.ShapeSelection",
         {"touchBar.FillAndStrokeColor", "touchBar.ChangeShape", "touchBar.FlipVertical", "touchBar.FlipHorizontal",
          "touchBar.Rotate", "touchBar.Resize", "touchBar.MoveForward", "touchBar.MoveBack"},
         {"touchBar.FillAndStrokeColor", "touchBar.ChangeShape", "touchBar.FlipVertical", "touchBar.FlipHorizontal",
          "touchBar.Rotate", "touchBar.MoveForward", "touchBar.MoveBack", "touchBar.Lock", "TouchBar.TextToShape"}},
        {bar->lineSelectionTouchBar(), "com.zorvworks.ZorvDravel.LineSelection",
         {"touchBar.StrokeColor", "touchBar.FlipVertical", "touchBar.FlipHorizontal", "touchBar.Rotate",
          "touchBar.Resize", "touchBar.MoveForward", "touchBar.MoveBack"},
         {"touchBar.StrokeColor", "touchBar.FlipVertical", "touchBar.FlipHorizontal", "touchBar.Rotate",
          "touchBar.MoveForward", "touchBar.MoveBack", "touchBar.Lock"}},
        {bar->presentationModeTouchBar(), "com.zorvworks.ZorvDravel.PresentationMode", presenting, presenting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customization);
        EXPECT_EQ(c.bar->customizationIdentifier(), c.customization);
        EXPECT_EQ(c.bar->defaultItemIdentifiers(), c.defaults);
        EXPECT_EQ(c.bar->customizationAllowedItemIdentifiers(), c.allowed);
        // The delegate is the object that gets asked for an item by identifier, so each bar must
        // point back to the one that made it.
        EXPECT_EQ(c.bar->delegate(), bar.get());
        // The lists in the table were just found equal to the bar's own, so counting in them
        // covers the bar too.
        for (const Ids* list : {&c.defaults, &c.allowed})
            EXPECT_EQ(std::count(list->begin(), list->end(), "touchBar.ChooseStencil"), 0);
    }
    // Made once: the same bar on every request.
    EXPECT_EQ(bar->shapeSelectionTouchBar(), cases[1].bar);
}

// A selection picks its bar by its unlocked content: one unlocked shape is enough for the shape
// bar, lines alone give the line bar, and a selection with nothing unlocked gets the same bar as
// an empty one.
TEST_F(TouchBarTest, TheBarFollowsWhatIsSelected) {
    auto shape = canvashost::addBox(canvas, 10, 10);
    auto locked = canvashost::addBox(canvas, 100, 10);
    locked->setIsLocked(true, nullptr);
    auto line = addLine();
    auto member = ShapedGraphic::graphicWithShapeName("Circle", {200, 200, 40, 40});
    // Locked before it is grouped, and its group stays unlocked. With the other group it makes a
    // pair of opposites: a locked group with a free member and a free group with a locked member.
    auto lockedMember = ShapedGraphic::graphicWithShapeName("Circle", {300, 200, 40, 40});
    lockedMember->setIsLocked(true, nullptr);
    auto group = Group::groupWithGraphics({member});
    group->setIsLocked(true, nullptr);  // the group's own lock does not count
    auto lockedGroup = Group::groupWithGraphics({lockedMember});
    canvas->addGraphic(group, nullptr);
    canvas->addGraphic(lockedGroup, nullptr);
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Graphic>> selection;
        kit::TouchBar* expected;
    };
    // The expected bars are stored as pointers before anything is selected. This works because a
    // bar is made once and handed out again on each request.
    const std::vector<Case> cases = {
        {"nothing", {}, bar->emptySelectionTouchBar()},
        {"an unlocked shape", {shape}, bar->shapeSelectionTouchBar()},
        {"a line only", {line}, bar->lineSelectionTouchBar()},
        {"a line and a shape", {line, shape}, bar->shapeSelectionTouchBar()},
        {"a locked shape only", {locked}, bar->emptySelectionTouchBar()},
        {"a group holding an unlocked shape", {group}, bar->shapeSelectionTouchBar()},
        {"a group holding a locked shape", {lockedGroup}, bar->emptySelectionTouchBar()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.selection);
        EXPECT_EQ(bar->currentTouchBar(), c.expected);
        EXPECT_EQ(bar->makeTouchBar(), c.expected);
    }
    // Presentation mode wins over the selection, so the same seven selections now all give one
    // bar. It is switched on after the first loop, whose expectations would otherwise fail.
    view->setPresentationMode(true);
    for (const auto& c : cases) {
        select(c.selection);
        EXPECT_EQ(bar->currentTouchBar(), bar->presentationModeTouchBar()) << c.what;
    }
}

// Items are kept by identifier and not by bar, so a state change made to one button shows wherever
// that button appears. The rest of the test pins the tables the items are built from.
TEST_F(TouchBarTest, ItemsAreMadeOncePerViewAndSharedByTheBars) {
    auto shape = canvashost::addBox(canvas, 10, 10);
    select({shape});
    auto* forward = item("touchBar.MoveForward");
    ASSERT_NE(forward, nullptr);
    // Asks through the line bar, which is not the current one, and must still get the very same
    // object.
    EXPECT_EQ(bar->touchBarMakeItemForIdentifier(*bar->lineSelectionTouchBar(), "touchBar.MoveForward").get(), forward);
    auto* colours = item<kit::GroupTouchBarItem>("touchBar.FillAndStrokeColor");
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->customizationLabel(), "Colors");
    ASSERT_EQ(colours->groupItems().size(), 2u);
    // The group holds the pickers that are also kept under their own identifiers. A refresh that
    // sets the colour of a kept picker therefore reaches the one inside the group.
    EXPECT_EQ(colours->groupItems()[0].get(), bar->cachedItem("touchBar.FillColor"));
    EXPECT_EQ(colours->groupItems()[1].get(), bar->cachedItem("touchBar.StrokeColor"));
    for (const auto& picker : colours->groupItems()) {
        auto* p = dynamic_cast<kit::ColorPickerTouchBarItem*>(picker.get());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->showsAlpha());
        EXPECT_DOUBLE_EQ(p->view()->frame().size.width, 69);
    }
    // An unknown identifier gives null and not an empty item.
    EXPECT_EQ(bar->touchBarMakeItemForIdentifier(*bar->currentTouchBar(), "no.such.item"), nullptr);

    // The buttons' table: image, label, target and action.
    struct Button {
        const char* id;
        const char* image;
        const char* label;
        kit::Responder* target;
        const char* action;
    };
    // The target tells who carries out the action: the bar for its own underscore actions, the
    // view for canvas commands, and none for zoom, which has a null target.
    const std::vector<Button> buttons = {
        {"touchBar.AddShape", "TouchBar-createshape", "Create Shape", bar.get(), "_touchBarAddShape:"},
        {"touchBar.PlaceImage", "TouchBar-placeimage", "Place Image", view, "placeImage:"},
        {"touchBar.Zoom", "TouchBar-zoom", "Zoom", nullptr, "zoomIn:"},
        {"touchBar.FlipVertical", "TouchBar-flipvertical", "Flip Vertically", bar.get(), "_touchBarFlipVertically:"},
        {"touchBar.FlipHorizontal", "TouchBar-fliphorizontal", "Flip Horizontally", bar.get(), "_touchBarFlipHorizontally:"},
        {"touchBar.MoveForward", "TouchBar-sendforward", "Front", view, "bringToFront:"},
        {"touchBar.MoveBack", "TouchBar-sendback", "Back", view, "sendToBack:"},
        {"TouchBar.TextToShape", "TouchBar-text-to-shape", "Text to Shape", view, "convertTextToPaths:"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        kit::TouchBarButton* tb = button(b.id);
        ASSERT_NE(tb, nullptr);
        EXPECT_EQ(tb->imageName(), b.image);
        EXPECT_EQ(item(b.id)->customizationLabel(), b.label);
        // One text serves twice, as the label in customization and as the button's tool tip.
        EXPECT_EQ(tb->toolTip(), b.label);
        EXPECT_EQ(tb->target(), b.target);
        EXPECT_EQ(tb->action(), kit::Selector(b.action));
        EXPECT_DOUBLE_EQ(tb->frame().size.width, 69);
    }
    // The popovers and what they hold.
    struct Popover {
        const char* id;
        const char* image;
        const char* label;
        Ids inner;
    };
    const std::vector<Popover> popovers = {
        {"touchBar.ChangeShape", "TouchBar-shape", "Change Shape", {Flex, "touchBar.ChangeShapeSegments", Flex}},
        {"touchBar.Rotate", "TouchBar-rotate", "Rotate", {"touchBar.RotateSlider"}},
        {"touchBar.Resize", "TouchBar-resize", "Resize", {"touchBar.ResizeSlider"}},
    };
    for (const auto& p : popovers) {
        SCOPED_TRACE(p.id);
        auto* popover = item<kit::PopoverTouchBarItem>(p.id);
        ASSERT_NE(popover, nullptr);
        EXPECT_EQ(popover->collapsedRepresentationImageName(), p.image);
        EXPECT_EQ(popover->customizationLabel(), p.label);
        EXPECT_EQ(popover->popoverTouchBar().defaultItemIdentifiers(), p.inner);
        // Only real items count as templates. The Change Shape popover lists three identifiers,
        // but two of them are flexible spaces, so it also has just one.
        ASSERT_EQ(popover->popoverTouchBar().templateItems().size(), 1u);
        EXPECT_TRUE(popover->willShow());
        EXPECT_FALSE(popover->didHide());
    }
    // Rotation is in degrees, half a turn each way. Resize is an exponent of two, so -3 to 3 means
    // a scale from 1/8 to 8.
    EXPECT_DOUBLE_EQ(slider("touchBar.Rotate", "touchBar.RotateSlider")->slider()->minValue(), -180);
    EXPECT_DOUBLE_EQ(slider("touchBar.Rotate", "touchBar.RotateSlider")->slider()->maxValue(), 180);
    EXPECT_DOUBLE_EQ(slider("touchBar.Resize", "touchBar.ResizeSlider")->slider()->minValue(), -3);
    EXPECT_DOUBLE_EQ(slider("touchBar.Resize", "touchBar.ResizeSlider")->slider()->maxValue(), 3);
    item("touchBar.ChangeShape");
    auto* segments = dynamic_cast<kit::SegmentedControl*>(bar->cachedItem("touchBar.ChangeShapeSegments")->view());
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->segmentCount(), 9);
    // The order is the segment order: segment 0 is Rectangle and segment 3 is Diamond. A change
    // here changes what each segment does, so the names and the segment count must stay in step.
    EXPECT_EQ(bar->touchBarShapeNames(), (Ids{"Rectangle", "Circle", "RoundRect", "Diamond", "Pentagon", "Hexagon",
                                              "Octagon", "HorizontalTriangle", "RightTriangle"}));
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(segments->widthForSegment(i), 69);
}

// Option changes image and action of buttons that already exist; it does not make new ones.
TEST_F(TouchBarTest, OptionSwitchesZoomAndTheOrderButtonsAndReleasingSwitchesBack) {
    auto shape = canvashost::addBox(canvas, 10, 10);
    select({shape});
    // All three buttons must exist before the key events, because the check below reads them from
    // the kept items and uses the result directly. Zoom is not on the shape bar, so it is
    // requested through the empty-selection bar.
    item("touchBar.MoveForward");
    item("touchBar.MoveBack");
    bar->touchBarMakeItemForIdentifier(*bar->emptySelectionTouchBar(), "touchBar.Zoom");
    struct State {
        const char* id;
        const char* image;
        const char* action;
    };
    const std::vector<State> up = {{"touchBar.Zoom", "TouchBar-zoom", "zoomIn:"},
                                   {"touchBar.MoveForward", "TouchBar-sendforward", "bringToFront:"},
                                   {"touchBar.MoveBack", "TouchBar-sendback", "sendToBack:"}};
    const std::vector<State> down = {{"touchBar.Zoom", "TouchBar-zoomout", "zoomOut:"},
                                     {"touchBar.MoveForward", "TouchBar-forward", "bringForward:"},
                                     {"touchBar.MoveBack", "TouchBar-back", "sendBackward:"}};
    // Looks the buttons up again for each state, by identifier, so the same three kept items are
    // compared before and after a key change.
    auto expect = [&](const std::vector<State>& states) {
        for (const auto& s : states) {
            auto* b = dynamic_cast<kit::TouchBarButton*>(bar->cachedItem(s.id)->view());
            EXPECT_EQ(b->imageName(), s.image) << s.id;
            EXPECT_EQ(b->action(), kit::Selector(s.action)) << s.id;
        }
    };
    flags(kit::EventModifierFlags::Option);
    expect(down);
    // The label for customization stays "Front" even while the button shows and sends "forward".
    EXPECT_EQ(bar->cachedItem("touchBar.MoveForward")->customizationLabel(), "Front");
    flags(0);
    expect(up);
    // Another modifier alone must leave the normal state; only Option switches.
    flags(kit::EventModifierFlags::Shift);
    expect(up);
}

// Graphics hold angles such as 270 while the slider runs from -180 to 180, so a refresh has to
// convert: 270 - 360 = -90.
TEST_F(TouchBarTest, TheRotationSliderShowsTheSelectionsAngleBetweenMinusAndPlus180) {
    auto shape = canvashost::addBox(canvas, 10, 10);
    select({shape});
    auto* rotation = slider("touchBar.Rotate", "touchBar.RotateSlider");
    ASSERT_NE(rotation, nullptr);
    struct Case {
        double rotation, sliderBefore, shown;
    };
    // Half a turn lies at both ends of the slider. A slider already at 180 stays there, and one at
    // 0 goes to -180, so the knob does not jump from one end to the other under the user's finger.
    // The last row shows that a stale 50 is replaced by the real angle 0.
    const std::vector<Case> cases = {{270, 0, -90}, {180, 0, -180}, {180, 180, 180}, {90, 0, 90}, {0, 50, 0}};
    for (const auto& c : cases) {
        shape->setRotation(c.rotation, nullptr);
        // Set before the refresh because the old slider value takes part in the result when the
        // angle is 180.
        rotation->setDoubleValue(c.sliderBefore);
        bar->updateTouchBarForUndoGroupClose();
        EXPECT_DOUBLE_EQ(rotation->doubleValue(), c.shown) << c.rotation << " from " << c.sliderBefore;
    }
}

// A drag sends many changes but must leave one undo step. The rotation stays open while changes
// keep coming and ends when the slider has been still for 0.3 seconds.
TEST_F(TouchBarTest, TheRotationSliderIsOneRotationStepOnceStillForPointThreeSeconds) {
    auto shape = canvashost::addBox(canvas, 10, 10);
    select({shape});
    auto* rotation = slider("touchBar.Rotate", "touchBar.RotateSlider");
    for (double v : {-10.0, -20.0, -30.0}) {
        rotation->setDoubleValue(v);
        bar->_touchBarRotationSliderChanged(rotation);
        // Each pause is shorter than 0.3 seconds, but together they come to 0.6. The rotation is
        // still open after the third only if every change starts the wait again; a single timer
        // from the first change would have run out at 0.3.
        clock->advance(0.2);
        fnd::RunLoop::main().processPending(fnd::DefaultRunLoopMode);
        EXPECT_TRUE(view->directEditing().isRotating()) << v;
    }
    // Now 0.4 seconds have passed since the last change, so the wait is over and the rotation
    // closes.
    clock->advance(0.2);
    fnd::RunLoop::main().processPending(fnd::DefaultRunLoopMode);
    EXPECT_FALSE(view->directEditing().isRotating());
    EXPECT_EQ(bar->rotationSliderTimer(), nullptr);
    // The slider value is an angle from the start and not an amount to add: -30 is 330, whereas
    // adding up -10, -20 and -30 would give 300.
    EXPECT_NEAR(shape->rotation(), 330, 1e-9);
    EXPECT_EQ(um->undoActionName(), "Rotation");
    // One step holds the whole turn.
    um->undo();
    EXPECT_NEAR(shape->rotation(), 0, 1e-9);
    // Nothing is left after one undo, so the three slider changes did not leave steps of their
    // own.
    EXPECT_FALSE(um->canUndo());
}

// The slider works on stored reference sizes, and each graphic grows about its own centre. What
// renews those references, and what only moves the slider, is the subject here.
TEST_F(TouchBarTest, TheResizeSliderScalesAboutTheCentreFromTheSizesAtTheLastNewInitialState) {
    auto a = canvashost::addBox(canvas, 10, 10);    // 50 x 40
    auto b = canvashost::addBox(canvas, 200, 100);  // 50 x 40
    // Makes the second box 20 x 30, so that the two graphics differ in size and a mix-up of their
    // references would show.
    b->setBounds({200, 100, 20, 30}, nullptr);
    select({a, b});
    auto* resize = slider("touchBar.Resize", "touchBar.ResizeSlider");
    ASSERT_NE(resize, nullptr);
    // Reports the popover's opening by hand. The sizes at this moment, 50 x 40 and 20 x 30, are
    // the ones all scales in the loop refer to.
    bar->popoverTouchBarItemWillShow(*item<kit::PopoverTouchBarItem>("touchBar.Resize"));
    const draw::Point ca = a->center(), cb = b->center();
    struct Case {
        double value, scale;
    };
    // The scale is two to the power of the value. Each row starts from the reference and not from
    // the row before: after 1 has made the width 100, -1 gives 25 and not 50, and 0 brings back
    // 50.
    for (const auto& c : std::vector<Case>{{1, 2}, {-1, 0.5}, {3, 8}, {0, 1}}) {
        resize->setDoubleValue(c.value);
        um->beginUndoGrouping();  // the slider's event groups its changes
        bar->_touchBarResizeSliderChanged(resize);
        um->endUndoGrouping();
        EXPECT_NEAR(a->geometricBounds().size.width, 50 * c.scale, 1e-4) << c.value;
        EXPECT_NEAR(a->geometricBounds().size.height, 40 * c.scale, 1e-4) << c.value;
        EXPECT_NEAR(b->geometricBounds().size.width, 20 * c.scale, 1e-4) << c.value;
        EXPECT_NEAR(a->center().x, ca.x, 1e-6);
        EXPECT_NEAR(b->center().y, cb.y, 1e-6);
    }
    // An undo group's close follows the graphics; the last graphic decides.
    b->setCenter(b->center(), {80, 120}, nullptr);
    bar->updateTouchBarForUndoGroupClose();
    // The second box is now 80 wide against its reference of 20, a scale of 4, which is 2 on the
    // slider. The first box is still at scale 1 and would give 0, so the value shows that the last
    // graphic counts.
    EXPECT_NEAR(resize->doubleValue(), 2, 1e-6);
    // A selection change takes new reference sizes and resets the slider.
    select({a, b});
    EXPECT_DOUBLE_EQ(resize->doubleValue(), 0);
    resize->setDoubleValue(1);
    um->beginUndoGrouping();
    bar->_touchBarResizeSliderChanged(resize);
    um->endUndoGrouping();
    // Measured from the new reference: 80 x 2 = 160. The old reference of 20 would have given 40.
    EXPECT_NEAR(b->geometricBounds().size.width, 160, 1e-4);
    um->undo();
    EXPECT_NEAR(b->geometricBounds().size.width, 80, 1e-4);
}

// One locked graphic anywhere in the selection is enough to turn the button into Unlock; label,
// image and action change together.
TEST_F(TouchBarTest, TheLockButtonBecomesUnlockForASelectionWithALockedGraphic) {
    auto unlocked = canvashost::addBox(canvas, 10, 10);
    auto locked = canvashost::addBox(canvas, 100, 10);
    locked->setIsLocked(true, nullptr);
    select({unlocked});
    kit::TouchBarButton* lock = button("touchBar.Lock");
    EXPECT_EQ(lock->action(), kit::Selector("_touchBarToggleLocked:"));  // until the first refresh
    struct Case {
        std::vector<std::shared_ptr<Graphic>> selection;
        const char* label;
        const char* image;
        const char* action;
    };
    // The middle row goes back to Lock, so the state is worked out afresh each time. The first and
    // last rows differ only in order, which must not matter.
    const std::vector<Case> cases = {
        {{unlocked, locked}, "Unlock", "TouchBar-unlock", "unlock:"},
        {{unlocked}, "Lock", "TouchBar-lock", "lock:"},
        {{locked, unlocked}, "Unlock", "TouchBar-unlock", "unlock:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        select(c.selection);
        EXPECT_EQ(bar->cachedItem("touchBar.Lock")->customizationLabel(), c.label);
        EXPECT_EQ(lock->imageName(), c.image);
        EXPECT_EQ(lock->action(), kit::Selector(c.action));
        EXPECT_TRUE(lock->isEnabled());
    }
    // The button does what it says.
    lock->performClick(nullptr);
    // The last row left both boxes selected and the button on "unlock:", so the click reaches the
    // locked one.
    EXPECT_FALSE(locked->isLocked());
}

TEST_F(TouchBarTest, TheFillPickerShowsClearWithoutAFillAndAColourMakesTheFillDraw) {
    auto shape = canvashost::addBox(canvas, 10, 10);
    shape->setFillStyle(nullptr, nullptr);
    select({shape});
    // The fill picker is not listed by the bar itself, since it sits inside the colour group, but
    // the delegate makes it when asked for by its own identifier.
    auto* fill = dynamic_cast<kit::ColorPickerTouchBarItem*>(
        bar->touchBarMakeItemForIdentifier(*bar->currentTouchBar(), "touchBar.FillColor").get());
    ASSERT_NE(fill, nullptr);
    // Puts red in first, so that the clear colour seen afterwards can only come from the refresh.
    fill->setColor(draw::Color::calibratedRGB(1, 0, 0));
    bar->updateTouchBarForSelectionChange();
    EXPECT_EQ(fill->color(), draw::Color::clearColor());

    // A fill that does not draw gets fill type 1 first.
    auto off = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1))->styleWithFillType(3)->styleWithDraws(false);
    shape->setFillStyle(off, nullptr);
    fill->setColor(draw::Color::calibratedRGB(0, 1, 0, 0.5));
    // Setting the colour only changes the picker; this call stands for the user's choice and
    // applies it to the selection.
    fill->colorChanged();
    ASSERT_TRUE(shape->fillStyle());
    EXPECT_TRUE(shape->fillStyle()->draws());
    EXPECT_EQ(shape->fillStyle()->fillType(), 1);
    EXPECT_EQ(shape->fillStyle()->color(), draw::Color::calibratedRGB(0, 1, 0, 0.5));
    EXPECT_EQ(um->undoActionName(), "Set Fill Color");
    bar->updateTouchBarForUndoGroupClose();
    // The refresh reads the colour back from the graphic, including its alpha of 0.5.
    EXPECT_EQ(fill->color(), draw::Color::calibratedRGB(0, 1, 0, 0.5));
    um->undo();
    // One undo brings back a fill that does not draw, so switching the fill on belongs to the same
    // step as the new colour.
    EXPECT_FALSE(shape->fillStyle()->draws());

    auto line = addLine();
    // A mixed selection: one stroke colour must reach both the shape and the line.
    select({shape, line});
    auto* stroke = dynamic_cast<kit::ColorPickerTouchBarItem*>(
        bar->touchBarMakeItemForIdentifier(*bar->currentTouchBar(), "touchBar.StrokeColor").get());
    ASSERT_NE(stroke, nullptr);
    stroke->setColor(draw::Color::calibratedRGB(1, 0, 1));
    stroke->colorChanged();
    EXPECT_EQ(shape->strokeStyle()->color(), draw::Color::calibratedRGB(1, 0, 1));
    EXPECT_EQ(line->strokeStyle()->color(), draw::Color::calibratedRGB(1, 0, 1));
    EXPECT_EQ(um->undoActionName(), "Set Stroke Color");
}

TEST_F(TouchBarTest, ASegmentChangesTheShapeAndShowsTheSelectedShape) {
    auto shape = canvashost::addBox(canvas, 10, 10);
    select({shape});
    // The segments belong to the popover's inner bar, so the popover is requested first. Without
    // it the lookup on the next line could find no item to take the view from.
    item("touchBar.ChangeShape");
    auto* segments = dynamic_cast<kit::SegmentedControl*>(bar->cachedItem("touchBar.ChangeShapeSegments")->view());
    // The selection was made before the segments existed, so they need a refresh of their own to
    // show the current shape.
    bar->updateTouchBarForSelectionChange();
    EXPECT_EQ(segments->selectedSegment(), 0);  // Rectangle
    segments->setSelectedSegment(3);
    // The action reads the selected segment from its sender; 3 stands for Diamond in the list of
    // shape names.
    bar->_touchBarChangeShape(segments);
    auto* shaped = static_cast<ShapedGraphic*>(shape.get());
    EXPECT_EQ(shaped->shape()->shapeName(), "Diamond");
    EXPECT_EQ(um->undoActionName(), "Set Shape");
    bar->updateTouchBarForUndoGroupClose();
    EXPECT_EQ(segments->selectedSegment(), 3);
    // No segment selected: nothing changes and no step is recorded.
    segments->setSelectedSegment(-1);
    bar->_touchBarChangeShape(segments);
    EXPECT_EQ(shaped->shape()->shapeName(), "Diamond");
    um->undo();  // the shape change is still the last step
    EXPECT_EQ(shaped->shape()->shapeName(), "Rectangle");
    // Had the call with no segment recorded a step, the undo above would have taken back that one,
    // and the shape change would still be waiting here.
    EXPECT_FALSE(um->canUndo());
}

// The locked box is selected too, so the flip runs on a mixed selection; the checks follow the
// triangle.
TEST_F(TouchBarTest, FlipTurnsTheUnlockedSelectionAsOneFlipStep) {
    auto tri = ShapedGraphic::graphicWithShapeName("RightTriangle", {10, 10, 60, 40});
    canvas->addGraphic(tri, nullptr);
    auto locked = canvashost::addBox(canvas, 100, 10);
    locked->setIsLocked(true, nullptr);
    select({tri, locked});
    // Later checks compare with this value, so the test does not depend on which way a new
    // triangle faces.
    const bool before = tri->flippedHorizontally();
    bar->_touchBarFlipHorizontally(nullptr);
    EXPECT_NE(tri->flippedHorizontally(), before);
    EXPECT_EQ(um->undoActionName(), "Flip");
    um->undo();
    EXPECT_EQ(tri->flippedHorizontally(), before);
}

// The new graphic goes to the middle of what the user can see, not of the canvas, and becomes the
// only selected one.
TEST_F(TouchBarTest, CreateShapeCentresTheToolsPrototypeInTheVisibleAreaAndSelectsIt) {
    const std::size_t before = canvas->graphics().size();
    bar->_touchBarAddShape(nullptr);
    ASSERT_EQ(canvas->graphics().size(), before + 1);
    auto& selected = view->selection()->orderedSelectedGraphics();
    // Stops the test here if the selection is empty, since front() below needs an element.
    ASSERT_EQ(selected.size(), 1u);
    const draw::Rect visible = view->visibleRect();
    // The tolerance leaves room for a centre that is half a unit off: with a visible middle of
    // 400.5, both 400 and 401 pass.
    EXPECT_NEAR(selected.front()->center().x, visible.origin.x + visible.size.width / 2, 0.51);
    EXPECT_NEAR(selected.front()->center().y, visible.origin.y + visible.size.height / 2, 0.51);
    um->undo();
    // One undo takes the new graphic away again, so adding it is a single step.
    EXPECT_EQ(canvas->graphics().size(), before);
}

}  // namespace
