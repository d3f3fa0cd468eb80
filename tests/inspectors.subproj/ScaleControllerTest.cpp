// The scale controller: mixed units, scales and on/off states across
// canvases, presets, the custom scale field and undo names.
#include "InspectorTestSupport.h"
#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnits.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/controls/ZDPopUpButton.h"
#include "inspectors.subproj/controls/ZDScaleUIController.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"
#include "kit/View.h"

using namespace inspectortest;

namespace {

// Exercises a scale controller wired by hand to real controls in a window and to two canvases of
// one portfolio. A test sets the canvases' scales, passes them in with setModel or setModels,
// works the pop-ups, the field or the check box, and reads the result from the canvases and the
// controls. The controls are owned by the window's content view and the fixture keeps plain
// pointers to them, so the order in which its fields are declared matters for tear-down.
class ScaleControllerTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 400, 120});
        kit::View* content = window->contentView();
        // addSubview takes over the control and returns a plain pointer, which stays valid as long
        // as the window does.
        units = content->addSubview(std::make_unique<kit::PopUpButton>(draw::Rect{10, 80, 150, 24}));
        scales = content->addSubview(std::make_unique<ZDPopUpButton>(draw::Rect{10, 50, 200, 24}));
        // The field lies over the scale pop-up on purpose: while a custom scale is typed, the
        // pop-up is hidden and the field takes its place.
        field = content->addSubview(std::make_unique<kit::TextField>(draw::Rect{10, 50, 200, 22}));
        check = content->addSubview(kit::Button::checkbox({10, 10, 100, 20}, "Scale"));
        controller.setControls(content, units, scales, field, check);
        // Called by hand as no nib is loaded. It follows setControls because nib loading also
        // connects the controls before it sends this message.
        controller.awakeFromNib();
        portfolio = ZDPortfolio::newPortfolio();
        portfolio->setUndoManager(&undo);
        for (int i = 0; i < 2; ++i) canvases.push_back(portfolio->addModelAtIndex(std::size_t(i), nullptr));
        // The undo manager is already attached when the canvases are added, so whatever that
        // recorded is cleared and each test starts with an empty undo stack.
        undo.removeAllActions();
    }
    std::vector<std::string> scaleTitles() const {
        std::vector<std::string> t;
        for (std::size_t i = 0; i < scales->numberOfItems(); ++i) t.push_back(scales->itemAtIndex(long(i))->title());
        return t;
    }
    // A reference to the canvas's live scale, so a change made through it is what the controller
    // sees when the models are set.
    ZDScale& scaleOf(std::size_t i) { return *canvases[i]->displayScale(); }

    std::unique_ptr<kit::Window> window;
    kit::PopUpButton* units = nullptr;
    ZDPopUpButton* scales = nullptr;
    kit::TextField* field = nullptr;
    kit::Button* check = nullptr;
    // Declared after the window and so destroyed before it, while the controls it was given still
    // exist.
    ZDScaleUIController controller;
    // Declared before the portfolio that holds its address, so it outlives the portfolio member.
    fnd::UndoManager undo;
    std::shared_ptr<ZDPortfolio> portfolio;
    std::vector<std::shared_ptr<ZDModel>> canvases;
};

TEST_F(ScaleControllerTest, PresetsFollowThePaperUnit) {
    EXPECT_EQ(ZDScaleUIController::scaleStringsForUnits(ZDScaleUnits::Inches).size(), 5u);
    EXPECT_EQ(ZDScaleUIController::scaleStringsForUnits(ZDScaleUnits::Centimeters).size(), 5u);
    EXPECT_EQ(ZDScaleUIController::scaleStringsForUnits(ZDScaleUnits::Millimeters).size(), 2u);
    EXPECT_EQ(ZDScaleUIController::scaleStringsForUnits(ZDScaleUnits::Points).size(), 1u);
}

TEST_F(ScaleControllerTest, DifferentCanvasesShowMixedAndAPresetGivesBothTheSameScale) {
    // The two canvases differ in units, in scale and in on/off state, so all three mixed marks
    // must show at once.
    scaleOf(0).setDisplay(1, ZDScaleUnits::Feet, 1, ZDScaleUnits::Inches, nullptr);
    scaleOf(0).setScaleEnabled(true, nullptr);
    scaleOf(1).setDisplay(1, ZDScaleUnits::Meters, 1, ZDScaleUnits::Centimeters, nullptr);
    scaleOf(1).setScaleEnabled(false, nullptr);
    controller.setModels(canvases);
    EXPECT_TRUE(controller.mixedScale() && controller.mixedUnits() && controller.mixedEnabled());
    EXPECT_EQ(units->title(), "Mixed units");
    EXPECT_EQ(scales->itemAtIndex(0)->title(), "Mixed scales");
    EXPECT_EQ(scales->itemAtIndex(0)->tag(), ZDScaleUIController::Mixed);
    EXPECT_EQ(check->state(), kit::ControlState::Mixed);

    // A preset (the first canvas's paper unit): both get it, each keeps its on/off state.
    scales->selectItemAtIndex(2);
    // Item 0 is the mixed mark, so a later item is chosen to get a real scale. The title is read
    // before the action, because the mark is no longer needed afterwards and the items may shift.
    const std::string preset = scales->titleOfSelectedItem();
    // An explicit group gathers the changes to both canvases into one undo step, and the action
    // name is read once the group is closed.
    undo.beginUndoGrouping();
    controller.scaleChange(scales);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), "Scale");
    EXPECT_EQ(scaleOf(0).enabledScaleString(), preset);
    // The second canvas has its scale switched off, yet enabledScaleString still gives the scale
    // it would use when on, so the two can be compared.
    EXPECT_EQ(scaleOf(1).enabledScaleString(), preset);
    EXPECT_TRUE(scaleOf(0).scaleEnabled());
    EXPECT_FALSE(scaleOf(1).scaleEnabled());
    EXPECT_FALSE(controller.mixedScale());
    EXPECT_TRUE(controller.mixedEnabled());

    // One canvas alone: its own state, no mixed mark.
    controller.setModel(canvases[1]);
    EXPECT_EQ(check->state(), kit::ControlState::Off);
    // With mixed state still allowed, a click on the box could step through the mixed state, which
    // means nothing for a single canvas.
    EXPECT_FALSE(check->allowsMixedState());
}

TEST_F(ScaleControllerTest, TheCurrentScaleIsListedOnceWithTheCustomItemLast) {
    scaleOf(0).setDisplay(1, ZDScaleUnits::Inches, 1, ZDScaleUnits::Inches, nullptr);
    controller.setModel(canvases[0]);
    const auto titles = scaleTitles();
    ASSERT_GE(titles.size(), 2u);
    // The current scale heads the list. A count of one shows that it is not repeated further down
    // when it is also a preset.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), titles.front()), 1);
    EXPECT_EQ(scales->lastItem()->tag(), ZDScaleUIController::Custom);
    // The title ends in a single ellipsis character, written as its three UTF-8 bytes, and not in
    // three full stops.
    EXPECT_EQ(titles.back(), "Custom\xE2\x80\xA6");
    EXPECT_EQ(units->selectedItem()->tag(), ZDScaleUnits::Inches);
}

TEST_F(ScaleControllerTest, AltClickOpensTheCustomFieldAndEscapeClosesIt) {
    // Switched off, in a unit with no larger one: the proposal is ten units to one.
    int noLarger = 0;
    // Searches for a unit with no larger one instead of naming it; the last match wins, and 0 is
    // left when there is none, which stops the test below.
    for (int u : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14})
        if (ZDScale::largerUnitsForUnits(u) == 0) noLarger = u;
    ASSERT_NE(noLarger, 0);
    scaleOf(0).setDisplay(1, noLarger, 1, noLarger, nullptr);
    scaleOf(0).setScaleEnabled(false, nullptr);
    controller.setModel(canvases[0]);
    window->orderFront();
    // The point 20, 60 is inside the pop-up, which spans 10 to 210 across and 50 to 74 up. The
    // Option key is what turns the click into a request for the field.
    scales->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {20, 60}, window.get(),
                                        kit::EventModifierFlags::Option));
    EXPECT_TRUE(controller.isEditingCustomScale());
    EXPECT_TRUE(scales->isHidden());
    // The expected text is produced by a ZDScale, so the test does not depend on how a scale is
    // worded.
    ZDScale proposal;
    proposal.setScaleEnabled(true, nullptr);
    proposal.setDisplay(10, noLarger, 1, noLarger, nullptr);
    EXPECT_EQ(field->stringValue(), proposal.scaleString());
    // A true result tells the field that the command was handled and needs no further treatment.
    EXPECT_TRUE(controller.controlTextViewDoCommandBySelector(*field, field, kit::Selector("cancelOperation:")));
    EXPECT_FALSE(controller.isEditingCustomScale());
    EXPECT_FALSE(scales->isHidden());
}

TEST_F(ScaleControllerTest, TheCustomScaleIsValidatedUnlessBlank) {
    controller.setModel(canvases[0]);
    const std::string before = scaleOf(0).scaleString();
    // A text that is no scale ends the session with a beep; its action applies nothing.
    field->setStringValue("not a scale");
    const int beeps = kit::Application::shared().beepCount();
    // The answer is true even for bad text, so the user is not held in the field; the beep is the
    // one sign that the text was refused.
    EXPECT_TRUE(controller.controlTextShouldEndEditing(*field, field));
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
    controller.verbalFieldChange(field);
    EXPECT_EQ(scaleOf(0).scaleString(), before);
    field->setStringValue("   ");
    EXPECT_TRUE(controller.controlTextShouldEndEditing(*field, field));
    // The count has not moved since the first bad text: neither the action that followed it nor
    // the blank text beeps.
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
    field->setStringValue("");
    controller.verbalFieldChange(field);  // an empty text only updates
    EXPECT_EQ(scaleOf(0).scaleString(), before);

    ZDScale wanted;
    wanted.setScaleEnabled(true, nullptr);
    wanted.setDisplay(1, ZDScaleUnits::Feet, 1, ZDScaleUnits::Inches, nullptr);
    field->setStringValue(wanted.scaleString());
    EXPECT_TRUE(controller.controlTextShouldEndEditing(*field, field));
    controller.verbalFieldChange(field);
    EXPECT_EQ(scaleOf(0).enabledScaleString(), wanted.enabledScaleString());
}

// Return, Tab or leaving the field on a text that is no scale: one beep,
// the field closes and the pop-up shows the scale as it was; a scale typed
// is applied.
TEST_F(ScaleControllerTest, ACustomScaleThatIsNoScaleGivesWayToTheScaleAtOnce) {
    ZDScale first, other;
    for (ZDScale* s : {&first, &other}) s->setScaleEnabled(true, nullptr);
    first.setDisplay(1, ZDScaleUnits::Feet, 1, ZDScaleUnits::Inches, nullptr);
    other.setDisplay(8, ZDScaleUnits::Feet, 1, ZDScaleUnits::Inches, nullptr);
    const struct {
        std::string typed;
        const char* command;
        bool applied;
    } cases[] = {
        {"abc", "insertNewline:", false},
        {"1 in = ", "insertTab:", false},
        {"abc", "insertBacktab:", false},
        {"abc", nullptr, false},  // the focus moved elsewhere, as a click there does
        {other.scaleString(), "insertNewline:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + " " + (c.command ? c.command : "focus elsewhere"));
        // Puts the first scale back in every round, so no row depends on what the row before it
        // applied.
        ASSERT_TRUE(scaleOf(0).setScaleString(first.scaleString(), nullptr).ok());
        scaleOf(0).setScaleEnabled(true, nullptr);
        controller.setModel(canvases[0]);
        // Typing and the move of the focus both go through the window, so it is made key before
        // the field opens.
        window->makeKeyAndOrderFront();
        controller.editCustomScale(nullptr);
        ASSERT_TRUE(controller.isEditingCustomScale());
        ASSERT_TRUE(field->isEditing());
        field->insertText(c.typed);
        const int beeps = kit::Application::shared().beepCount();
        if (c.command)
            field->doCommandBySelector(kit::Selector(c.command));
        else
            EXPECT_TRUE(window->makeFirstResponder(check));
        // Ending the edit and the field's action both meet the bad text, yet exactly one beep may
        // come of it.
        EXPECT_EQ(kit::Application::shared().beepCount() - beeps, c.applied ? 0 : 1);
        EXPECT_FALSE(controller.isEditingCustomScale());
        EXPECT_FALSE(field->isEditing());
        EXPECT_FALSE(scales->isHidden());
        EXPECT_EQ(scaleOf(0).enabledScaleString(), (c.applied ? other : first).enabledScaleString());
        ASSERT_NE(scales->selectedItem(), nullptr);
        // The pop-up must be brought up to date after the field closes, whether the typed scale
        // was applied or the old one kept.
        EXPECT_EQ(scales->selectedItem()->title(), scaleOf(0).enabledScaleString());
    }
}

TEST_F(ScaleControllerTest, UnitsAndTheCheckBoxChangeEveryCanvasWithUndo) {
    controller.setModels(canvases);
    units->selectItemWithTag(ZDScaleUnits::Centimeters);
    undo.beginUndoGrouping();
    controller.fractionTypeChange(units);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), "Ruler Units");
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(scaleOf(i).displayUnits(), ZDScaleUnits::Centimeters);
    check->setState(kit::ControlState::On);
    controller.enabledCheckboxAction(check);
    EXPECT_TRUE(scaleOf(0).scaleEnabled() && scaleOf(1).scaleEnabled());
    // Undo runs backwards: the first call takes back the check box and the second the ruler units.
    // The last check relies on new canvases not starting in centimeters.
    undo.undo();
    undo.undo();
    EXPECT_NE(scaleOf(0).displayUnits(), ZDScaleUnits::Centimeters);
}

}  // namespace
