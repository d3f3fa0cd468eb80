// The inspectors' numeric fields: the stepping rules with partial steps near
// zero, big steps, validation when editing ends, the page field and the
// plain numeric field.
#include <algorithm>
#include <utility>

#include "InspectorTestSupport.h"
#include "DravelScale/ZDScaleUnits.h"
#include "inspectors.subproj/controls/UnitFormatter.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "draw/Image.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/SystemColors.h"
#include "kit/View.h"

using namespace inspectortest;

namespace {

// Counts the actions a field sends.
struct Target : kit::Responder {
    int actions = 0;
    void changed(kit::Object*) { ++actions; }
    const kit::ActionTable& actionTable() const override {
        // The table is built once, on first use, and starts from the responder's own table, so
        // adding an entry takes away none of the inherited actions. The entry ties the selector
        // that place() sets to changed().
        static const kit::ActionTable t =
            kit::ActionTable::of<Target>(kit::Responder::actionTable(), {{"changed:", &Target::changed}});
        return t;
    }
};

// Encodes one character as three UTF-8 bytes holding its top four, middle six and low six bits.
// U+F700, for instance, becomes EF 9C 80. The fixed length is right only from U+0800 to U+FFFF; a
// character outside that range would come out malformed.
std::string utf8(char32_t c) {
    std::string s;
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
    return s;
}

class UnitFieldsTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 300, 100});
        scale = std::make_shared<ZDScale>();
        scale->setDisplay(1, ZDScaleUnits::Points, 1, ZDScaleUnits::Points, nullptr);
    }
    void TearDown() override {
        // The last event dispatched stays the application's current event:
        // end with one that holds no keys, so Shift pressed here is not held
        // in the next test's steps.
        app->postEvent(kit::Event::other(kit::EventType::ApplicationDefined));
        app->processEvents();
        window.reset();
        RegistryTest::TearDown();
    }
    template <class F>
    F* place(std::unique_ptr<F> field) {
        field->setTarget(&target);
        field->setAction(kit::Selector("changed:"));
        return window->contentView()->addSubview(std::move(field));
    }
    // Types text into the field and ends editing: whether editing ended.
    bool enter(kit::TextField& field, const std::string& text) {
        window->makeFirstResponder(&field);
        if (!field.isEditing()) field.beginEditing();
        field.replaceEditedText(text);
        return field.endEditing();
    }
    // An arrow key (Up or Down, with Shift or not) while the field edits.
    void arrow(kit::TextField& field, bool up, bool shift) {
        window->makeFirstResponder(&field);
        if (!field.isEditing()) field.beginEditing();
        const std::string c = utf8(up ? kit::FunctionKey::UpArrow : kit::FunctionKey::DownArrow);
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, c, c,
                                       shift ? kit::EventModifierFlags::Shift : 0u, up ? 126 : 125, false, window.get()));
        app->processEvents();
    }
    double step() const { return scale->stepperIncrementIncrementingByTinyUnits(true) / scale->representativeFraction(); }

    std::unique_ptr<kit::Window> window;
    std::shared_ptr<ZDScale> scale;
    Target target;
};

TEST_F(UnitFieldsTest, PartialStepsGoByQuartersAndHalvesNearZeroBothWays) {
    // Each result is fed back in as the next start, so one list checks seven steps and the passage
    // through zero. Halves and quarters of 1 are exact in binary, which is why the lists can be
    // compared with plain equality.
    std::vector<double> down{1};
    while (down.size() < 8) down.push_back(UnitTextField::decrementValue(down.back(), 1, true, true, true));
    EXPECT_EQ(down, (std::vector<double>{1, 0.5, 0.25, 0, -0.25, -0.5, -1, -2}));
    // The same ladder climbed from below. Incrementing takes no flags for zero or negatives, since
    // those limits belong to the way down.
    std::vector<double> up{-1};
    while (up.size() < 8) up.push_back(UnitTextField::incrementValue(up.back(), 1, true));
    EXPECT_EQ(up, (std::vector<double>{-1, -0.5, -0.25, 0, 0.25, 0.5, 1, 2}));
}

TEST_F(UnitFieldsTest, StepsSnapToTheNextStepOrMoveAWholeOne) {
    // Without partial steps a value between steps goes to the neighbouring one: 2.5 down gives 2.
    // A value within a small tolerance of a step counts as being on it, so 3.00005 down gives 2
    // and not 3. With partial steps the rungs are fractions of the step: 7.2 down by 7.2 gives
    // 3.6, and 0.2 down by 4 snaps to 0 because the first rung is already 1. Beyond one step the
    // partial flag changes nothing, as -3 up to -2 shows.
    struct Case {
        double v, s;
        bool partial, up;
        double expected;
    } cases[] = {
        {3, 1, false, false, 2},       {2.5, 1, false, false, 2},   {3.00005, 1, false, false, 2},
        {3, 1, false, true, 4},        {2.5, 1, false, true, 3},    {2.99995, 1, false, true, 4},
        {2, 1, true, false, 1},        {1.5, 1, true, true, 2},     {0.3, 1, false, false, 0},
        {-0.3, 1, false, true, 0},     {7.2, 7.2, true, false, 3.6}, {14.4, 7.2, true, false, 7.2},
        {0.1, 1, true, true, 0.25},    {0.2, 4, true, false, 0},    {-3, 1, true, true, -2},
    };
    for (const auto& c : cases) {
        // Zero and negatives are both allowed here, so only the stepping rule decides the result;
        // the next test covers the two limits.
        const double got = c.up ? UnitTextField::incrementValue(c.v, c.s, c.partial)
                                : UnitTextField::decrementValue(c.v, c.s, c.partial, true, true);
        EXPECT_NEAR(got, c.expected, 1e-9) << (c.up ? "up from " : "down from ") << c.v << " by " << c.s;
    }
}

TEST_F(UnitFieldsTest, ZeroAndNegativesAreRefusedWhenNotAllowed) {
    // The step is 1 throughout. From 0.25 the step down lands on zero, which is not allowed, and
    // the quarter put in its place leaves the value where it was. A value already below the limit
    // is brought up to it: -2 without negatives gives 0, not -3.
    struct Case {
        double v;
        bool partial, negatives, zero;
        double expected;
    } cases[] = {
        {0.25, true, true, false, 0.25},  // zero replaced by a quarter step
        {0, true, false, true, 0},        // no negatives: stays at zero
        {0, true, false, false, 0.25},    // neither: the zero replacement
        {1, false, false, false, 1},      // without partial steps zero becomes a whole step
        {0.5, true, false, true, 0.25},
        {-2, false, false, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(UnitTextField::decrementValue(c.v, 1, c.partial, c.negatives, c.zero), c.expected)
            << "down from " << c.v;
}

TEST_F(UnitFieldsTest, TheStepperStepsTheTextAtTheScaleAndShiftStepsTen) {
    // A deep press (a sender at level 2) counts only with the haptic-stepper
    // preference on; kit's buttons on Linux report level 1, so it is Shift or Alt there.
    kit::TextField deep;
    // A plain text field serves as the sender, since isBigStep reads the level from the sender's
    // integer value.
    deep.setIntValue(2);
    EXPECT_FALSE(ZDAbstractTextField::isBigStep(&deep));
    ZDAbstractTextField::setHapticFeedbackForSteppersEnabled(true);
    EXPECT_TRUE(ZDAbstractTextField::isBigStep(&deep));
    // The preference is set through a static method and so outlives this test; it is put back to
    // off for the steps below and for later tests.
    ZDAbstractTextField::setHapticFeedbackForSteppersEnabled(false);
    auto* field = place(std::make_unique<UnitTextField>());
    field->setScale(scale);
    const double s = step();
    // Starting at two steps keeps this first part above the range where partial steps apply: up
    // gives 3s, then two presses down give 2s and s, each a whole step.
    field->setDoubleValue(2 * s);
    field->incrementAction(field->upButton());
    EXPECT_DOUBLE_EQ(field->doubleValue(), 3 * s);
    EXPECT_EQ(target.actions, 1);
    field->decrementAction(field->downButton());
    field->decrementAction(field->downButton());
    EXPECT_DOUBLE_EQ(field->doubleValue(), s);
    // Arrow keys while editing; Shift makes the step ten times larger.
    arrow(*field, true, false);
    EXPECT_DOUBLE_EQ(field->doubleValue(), 2 * s);
    // Twenty steps is two big steps, so both Shift presses move by a full 10s, to 30s and back to
    // 20s.
    field->setDoubleValue(20 * s);
    arrow(*field, true, true);
    EXPECT_DOUBLE_EQ(field->doubleValue(), 30 * s);
    arrow(*field, false, true);
    EXPECT_DOUBLE_EQ(field->doubleValue(), 20 * s);
    // Near zero the big step goes by quarters of itself too.
    field->setDoubleValue(2 * s);
    // The big step is 10s, so its rungs below one whole step are 2.5s and 5s. From 2s the next
    // rung up is 2.5s, not 12s.
    arrow(*field, true, true);
    EXPECT_DOUBLE_EQ(field->doubleValue(), 2.5 * s);
    // Three stepper presses and four arrow keys make seven. The setDoubleValue calls in between
    // send nothing, so code that sets a value itself must not count on the action.
    EXPECT_EQ(target.actions, 7);
    EXPECT_EQ(field->incrementUnitString("--", false), "--");

    // Mixed values are never stepped.
    field->setStringValue(UnitTextField::MixedValues);
    // The beep count runs on through the whole test, so it is compared with a count taken just
    // before.
    const int beeps = app->beepCount();
    field->incrementAction(field->upButton());
    EXPECT_EQ(field->stringValue(), "--");
    EXPECT_EQ(app->beepCount(), beeps + 1);

    // With no scale there is nothing to convert by, and the field answers with a fixed text
    // instead of a number.
    EXPECT_EQ(UnitTextField().stringForValue(1), "NO SCALE SET");
}

TEST_F(UnitFieldsTest, EndingTheEditRefusesWhatIsNotADistanceAndRevertsIt) {
    auto* field = place(std::make_unique<UnitTextField>());
    field->setScale(scale);
    field->setStringValue("12");
    // Each case sets all three permissions, so none carries over from the case before. A zero
    // percentage is refused even where plain zero is allowed, and "2 in" stays as typed rather
    // than being turned into points.
    struct Case {
        const char* text;
        bool percentages, zero, negatives;
        const char* shown;
    } cases[] = {
        {"abc", false, true, true, "12"},   {"5", false, true, true, "5"},     {"0", false, false, true, "12"},
        {"-3", false, true, false, "12"},   {"50%", true, true, true, "50%"},  {"50%", false, true, true, "12"},
        {"0%", true, true, true, "12"},     {"2 in", false, true, true, "2 in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An accepted text would otherwise remain as the value the next refusal reverts to, so
        // each case starts again from 12.
        field->setStringValue("12");
        field->allowPercentages(c.percentages);
        field->allowZero(c.zero);
        field->allowNegativeNumbers(c.negatives);
        // A refused text does not hold the user in the field: the old text comes back and
        // endEditing still returns true. The plain numeric field behaves differently and keeps the
        // edit open.
        EXPECT_TRUE(enter(*field, c.text)) << "editing always ends";
        EXPECT_EQ(field->stringValue(), c.shown);
    }
}

TEST_F(UnitFieldsTest, TypingThatLeavesNothingNumberLikeIsRefusedAtOnce) {
    const UnitFormatter formatter;
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},    {"3", true},    {"-", true},    {"2 in", true}, {"50%", true}, {".5", true},
        {"1,5", true}, {"12 pt", true}, {"abc", false}, {"in", false}, {" ", false}, {"pt ", false},
    };
    for (const auto& c : cases) {
        std::string proposed, error;
        EXPECT_EQ(formatter.isPartialStringValid(c.text, &proposed, &error), c.valid) << '"' << c.text << '"';
        EXPECT_TRUE(proposed.empty() && error.empty()) << "no other text, no reason";
    }

    // Typed into a distance field: a refused key beeps and leaves the text.
    auto* field = place(std::make_unique<UnitTextField>());
    field->setScale(scale);
    field->setStringValue("12");
    window->makeFirstResponder(field);
    field->selectText();
    const int beeps = app->beepCount();
    for (const char* key : {"a", "b", "c"}) field->insertText(key);
    EXPECT_EQ(app->beepCount(), beeps + 3);
    EXPECT_EQ(field->stringValue(), "12") << "the selected text stays";
    EXPECT_FALSE(field->hasUncommittedEdits()) << "a refused key is no edit";
    for (const char* key : {"2", " ", "i", "n"}) field->insertText(key);
    EXPECT_EQ(field->stringValue(), "2 in");
    EXPECT_EQ(app->beepCount(), beeps + 3);
    ASSERT_TRUE(field->endEditing());
    EXPECT_DOUBLE_EQ(field->doubleValue(), 144);
    // The value is the text as shown: the field's numbers are unchanged by the formatter.
    field->setIntValue(7);
    EXPECT_EQ(field->stringValue(), "7 pt");
}

TEST_F(UnitFieldsTest, IntegerValuesRoundHalvesToEven) {
    UnitTextField field;
    field.setScale(scale);
    // Exact halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4; 2.6 is no tie
    // and rounds to the nearest, 3.
    for (auto [text, expected] : std::vector<std::pair<const char*, long>>{{"2.5", 2}, {"3.5", 4}, {"2.6", 3}, {"-2.5", -2}}) {
        field.setStringValue(text);
        EXPECT_EQ(field.integerValue(), expected) << text;
    }
    UnitTextField plain;
    plain.setStringValue("7");
    EXPECT_EQ(plain.intValue(), 7) << "without a scale the field's own number";
}

TEST_F(UnitFieldsTest, ThePageFieldStepsWholePagesAndRefusesZero) {
    auto* field = place(std::make_unique<ZDPageUnitTextField>());
    field->setScale(scale);
    // In page mode the text is a count of pages, so the presses below move by 1, and by 10 with
    // Shift: 2 to 12, back to 2, then 1.
    field->setUsePages(true);
    field->setStringValue("1");
    field->decrementAction(field->downButton());
    EXPECT_EQ(field->stringValue(), "1") << "never below one page";
    field->incrementAction(field->upButton());
    EXPECT_EQ(field->stringValue(), "2");
    arrow(*field, true, true);
    EXPECT_EQ(field->stringValue(), "12");
    arrow(*field, false, true);
    arrow(*field, false, false);
    EXPECT_EQ(field->stringValue(), "1");
    const int beeps = app->beepCount();
    arrow(*field, false, false);  // already at the first page
    EXPECT_EQ(app->beepCount(), beeps + 1);
    // Zero pages: a beep, and the count shown before comes back.
    const int before = app->beepCount();
    // The edit begun by the arrow keys is still open here, so enter() types into it. The refused
    // zero still lets editing end.
    EXPECT_TRUE(enter(*field, "0"));
    EXPECT_EQ(field->stringValue(), "1");
    EXPECT_EQ(app->beepCount(), before + 1);
    EXPECT_TRUE(enter(*field, "3"));

    // In points the stepper sends its action twice when the unit field stepped.
    field->setUsePages(false);
    field->setDoubleValue(2 * step());
    // The earlier presses and edits were counted too, so the count starts again for the one press
    // measured here.
    target.actions = 0;
    field->incrementAction(field->upButton());
    EXPECT_DOUBLE_EQ(field->doubleValue(), 3 * step());
    // A receiver must cope with being called twice for one press in this mode, both times with the
    // stepped value already in the field at the end.
    EXPECT_EQ(target.actions, 2);
}

TEST_F(UnitFieldsTest, ThePlainFieldStepsWithinItsLimitsAndValidatesNumbers) {
    auto* field = place(std::make_unique<ZDTextField>());
    field->setMinimumValue(0);
    field->setMaximumValue(10);
    field->setIncrement(2);
    // The buttons clamp: 9 plus 2 would be 11 and becomes 10, and further down 1 minus 2 becomes
    // 0. At a limit the button leading past it is disabled.
    field->setFloatValue(9);
    field->incrementAction(field->upButton());
    EXPECT_EQ(field->floatValue(), 10.f);
    EXPECT_FALSE(field->upButton()->isEnabled()) << "the maximum is reached";
    EXPECT_TRUE(field->downButton()->isEnabled());
    field->setFloatValue(1);
    field->decrementAction(field->downButton());
    EXPECT_EQ(field->floatValue(), 0.f);
    EXPECT_FALSE(field->downButton()->isEnabled());
    const int beeps = app->beepCount();
    arrow(*field, false, false);  // below the minimum
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(field->floatValue(), 0.f);
    // Arrow keys refuse instead of clamping. Shift asks for 10 times 2, and since 20 is over the
    // maximum the value stays at 0 rather than going to 10; the plain arrow after it fits and
    // gives 2.
    arrow(*field, true, true);  // ten increments is past the maximum
    EXPECT_EQ(field->floatValue(), 0.f);
    arrow(*field, true, false);
    EXPECT_EQ(field->floatValue(), 2.f);

    // The limits 0 to 10 set above still apply, and both ends count as inside, so "0" and ".0"
    // pass while "11" and "-1" fail. An empty text is not taken as zero.
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {{"abc", false}, {"0", true}, {".0", true}, {"", false}, {"7", true}, {"11", false}, {"-1", false}};
    for (const auto& c : cases) {
        field->setFloatValue(5);
        EXPECT_EQ(enter(*field, c.text), c.accepted) << c.text;
        // A refusal here leaves the edit open, so it is dropped by hand before the next case sets
        // its value and types.
        if (!c.accepted) field->abortEditing();
    }
    field->setStringValue("--");
    EXPECT_TRUE(field->isInspectingMultipleValues());
    field->incrementAction(field->upButton());
    EXPECT_EQ(field->stringValue(), "--");
}

TEST_F(UnitFieldsTest, TheStepperButtonsFollowTheFieldAndTypingMarksUncommittedEdits) {
    auto* field = place(std::make_unique<ZDTextField>(draw::Rect{10, 10, 80, 22}));
    ASSERT_TRUE(field->hasStepper());
    // The buttons are placed in the field's own coordinates, so the origin is measured from the
    // field's left edge: its width of 80 less the stepper, whatever the field's x in the window.
    EXPECT_DOUBLE_EQ(field->upButton()->frame().origin.x, 80 - ZDAbstractTextField::StepperWidth);
    // A button that took the focus would end the edit in the field it is meant to step.
    EXPECT_FALSE(field->upButton()->acceptsFirstResponder());
    // The text area gives up 11 of its 80 points on the right, so long text does not run under the
    // buttons.
    EXPECT_EQ(ZDStepperTextFieldCell::innerRectForCellFrame({0, 0, 80, 22}), (draw::Rect{0, 0, 69, 22}));
    field->setEnabled(false);
    EXPECT_FALSE(field->upButton()->isEnabled() || field->downButton()->isEnabled());
    field->setEnabled(true);
    EXPECT_TRUE(field->upButton()->isEnabled() && field->downButton()->isEnabled());
    EXPECT_FALSE(field->hasUncommittedEdits());
    window->makeFirstResponder(field);
    field->beginEditing();
    field->replaceEditedText("4");
    // Typing alone sets the mark, and a successful endEditing clears it.
    EXPECT_TRUE(field->hasUncommittedEdits());
    EXPECT_TRUE(field->endEditing());
    EXPECT_FALSE(field->hasUncommittedEdits());
}

// The stepper's arrows are dark on a light field and light on a dark one,
// for a field made before the switch and one made after it.
TEST_F(UnitFieldsTest, TheStepperArrowsFollowTheAppearance) {
    struct Reset {
        // The appearance is a global setting, so the destructor restores it even when a failed
        // ASSERT leaves the test early.
        ~Reset() { kit::setDarkAppearance(false); }
    } reset;
    // The lightest and darkest grey among both arrows' clearly painted pixels.
    auto ink = [](ZDAbstractTextField* field) {
        // The range starts inside out, so the first painted pixel replaces both ends. If nothing
        // is painted the second stays at -1, which the caller checks for.
        std::pair<int, int> range{255, -1};
        for (kit::Button* b : {field->upButton(), field->downButton()}) {
            EXPECT_TRUE(b && b->image());
            if (!b || !b->image()) continue;
            const draw::Image& img = *b->image();
            for (int y = 0; y < img.pixelHeight(); ++y)
                for (int x = 0; x < img.pixelWidth(); ++x) {
                    const draw::Rgba8 c = img.colorAt(x, y);
                    // Faint pixels, such as the soft edges of a shape, are left out, as they would
                    // blur the difference between a dark and a light arrow.
                    if (c.a < 200) continue;
                    // For a grey the three channels are equal, so green alone gives the level.
                    range.first = std::min<int>(range.first, c.g);
                    range.second = std::max<int>(range.second, c.g);
                }
        }
        return range;
    };
    auto* before = place(std::make_unique<ZDTextField>(draw::Rect{10, 10, 80, 22}));
    // This must come before the upper bound below, since the -1 of an empty image would pass it.
    ASSERT_GE(ink(before).second, 0) << "the arrows paint something";
    EXPECT_LT(ink(before).second, 110) << "dark arrows on the light field";

    kit::setDarkAppearance(true);
    // The darkest pixel is tested here and the lightest in the light appearance, so in both cases
    // the bound holds for the whole arrow and not just part of it.
    EXPECT_GT(ink(before).first, 150) << "light arrows once switched";
    auto* after = place(std::make_unique<ZDTextField>(draw::Rect{10, 40, 80, 22}));
    EXPECT_GT(ink(after).first, 150) << "light arrows on a field made in the dark";

    kit::setDarkAppearance(false);
    EXPECT_LT(ink(before).second, 110) << "and back";
}

// Leaving a numeric field commits what was typed as Return does, once; with
// the abandon-on-leave mode a click elsewhere, or Tab without typing, drops
// the edit instead, and Return or Tab after typing still commit.
TEST_F(UnitFieldsTest, LeavingAFieldCommitsUnlessTheEditIsToBeAbandoned) {
    struct Case {
        bool abandonMode;
        const char* typed;  // nullptr: nothing typed
        const char* leave;  // a command selector, or nullptr for a click elsewhere
        int actions;
        const char* shown;
    } cases[] = {
        {false, "7", "insertTab:", 1, "7"},        {false, "7", nullptr, 1, "7"},
        {false, "7", "insertBacktab:", 1, "7"},    {false, nullptr, "insertTab:", 0, "3"},
        {true, "7", "insertNewline:", 1, "7"},     {true, "7", nullptr, 0, "3"},
        {true, nullptr, "insertTab:", 0, "3"},     {true, "7", "insertTab:", 1, "7"},
    };
    for (const Case& c : cases) {
        // New fields for each case, so the abandon mode set on one cannot reach the next.
        auto* field = place(std::make_unique<ZDTextField>(draw::Rect{10, 10, 80, 22}));
        auto* next = place(std::make_unique<ZDTextField>(draw::Rect{100, 10, 80, 22}));
        // Tab moves along this link, which the last check of each Tab case relies on.
        field->setNextKeyView(next);
        field->setStringValue("3");
        target.actions = 0;
        ASSERT_TRUE(window->makeFirstResponder(field));
        // The mode is switched on once the field has the focus and before anything is typed.
        if (c.abandonMode) field->setDontSendActionAfterResigningFirstResponder();
        if (c.typed) field->replaceEditedText(c.typed);
        if (c.leave) field->doCommandBySelector(kit::Selector(c.leave));
        else ASSERT_TRUE(window->makeFirstResponder(nullptr));
        // A click on the other field after Return or Tab sends nothing more.
        window->makeFirstResponder(next);
        // Leaving the second field as well ends whatever edit the focus began there, so a stray
        // second action from either field would show in the count.
        window->makeFirstResponder(nullptr);
        const std::string label = std::string(c.abandonMode ? "abandon mode, " : "") + (c.typed ? "typed, " : "") +
                                  (c.leave ? c.leave : "click elsewhere");
        EXPECT_EQ(target.actions, c.actions) << label;
        EXPECT_EQ(field->stringValue(), c.shown) << label;
        EXPECT_FALSE(field->hasUncommittedEdits()) << label;
        if (c.leave && std::string(c.leave) == "insertTab:") {
            // A second visit without typing: Tab must still move the focus on, in the abandon mode
            // as well as without it.
            window->makeFirstResponder(field);
            field->doCommandBySelector(kit::Selector("insertTab:"));
            EXPECT_EQ(window->firstResponder(), next) << label << ": Tab moves on";
        }
        field->removeFromSuperview();
        next->removeFromSuperview();
    }
}

}  // namespace
