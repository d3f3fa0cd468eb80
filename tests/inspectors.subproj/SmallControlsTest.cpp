// The small inspector controls: the row layout view, the editable-title
// pop-up, the script and notes views, the drop view, the snapping slider and
// the URL formatter (the text views are in TextViewControlsTest.cpp).
#include "InspectorTestSupport.h"
#include "inspectors.subproj/controls/EditableTitlePopUpButton.h"
#include "inspectors.subproj/controls/HFillView.h"
#include "inspectors.subproj/controls/ZDActionInspectorDropView.h"
#include "inspectors.subproj/controls/ZDSnappingSliderCell.h"
#include "inspectors.subproj/controls/ZDURLFormatter.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "kit/Event.h"
#include "kit/Menu.h"

using namespace inspectortest;

namespace {

// Drives each control directly: a test builds it, alone or in a window, hands it frames, values or
// mouse events, and reads back its public state. Controls that track the mouse take the rest of a
// gesture from the application's queue, so a test posts the later events first and then calls
// mouseDown(). The last test sends its click and keys through the window system instead, in steps
// that the running event loop takes one after another.
constexpr unsigned Margins = HFillView::MinXMargin | HFillView::MaxXMargin;

// The row owns the box and the returned pointer only observes it. Each box starts at x 0, so any
// other x in an expectation comes from the tiling or from the test itself. Passing a mask of 0
// makes a box without margins, which the row leaves where it is.
kit::View* addBox(HFillView& row, double width, bool flexible = false, unsigned mask = Margins) {
    auto v = std::make_unique<kit::View>(draw::Rect{0, 0, width, 20});
    v->setAutoresizingMask(mask | (flexible ? kit::View::WidthSizable : 0));
    return row.addSubview(std::move(v));
}

TEST_F(RegistryTest, ARowHidesItsOptionalViewWhenTooNarrowAndShowsItWhenWider) {
    HFillView row({0, 0, 100, 20});
    kit::View* a = addBox(row, 40);
    kit::View* b = addBox(row, 50);
    kit::View* c = addBox(row, 30);
    // The three boxes need 40 + 50 + 30 = 120 points and the row has 100. Without the optional 30
    // the rest needs 90 and fits.
    row.setOptionalSubviews({c});
    row.tile();
    EXPECT_TRUE(c->isHidden());
    EXPECT_EQ(a->frame(), (draw::Rect{0, 0, 40, 20}));
    EXPECT_EQ(b->frame(), (draw::Rect{40, 0, 50, 20}));
    // At 130 points all three fit again, so c returns at 40 + 50 = 90 and the last 10 points stay
    // empty.
    row.setFrame({0, 0, 130, 20});
    EXPECT_FALSE(c->isHidden()) << "a resize tiles at once";
    EXPECT_EQ(c->frame(), (draw::Rect{90, 0, 30, 20}));
}

TEST_F(RegistryTest, FlexibleViewsShareTheRowAndViewsWithoutMarginsStay) {
    // An odd width cannot be split into two whole halves. The sum below must still be 101, so a
    // split that cut both shares to 50 would fail, while 50 and 51 or twice 50.5 would pass.
    HFillView row({0, 0, 101, 20});
    kit::View* a = addBox(row, 10, true);
    // This box lies at 70 to 95, inside the span that the two flexible boxes fill between them. It
    // therefore takes no room from them, although it was added between the two.
    kit::View* still = addBox(row, 25, false, 0);
    still->setFrameOrigin({70, 0});
    kit::View* b = addBox(row, 10, true);
    app->runFor(0.01);  // the queued tile
    EXPECT_DOUBLE_EQ(a->frame().size.width + b->frame().size.width, 101);
    EXPECT_DOUBLE_EQ(b->frame().origin.x, a->frame().size.width);
    EXPECT_EQ(still->frame(), (draw::Rect{70, 0, 25, 20})) << "never moved";
}

TEST_F(RegistryTest, AnAltClickEditsThePopUpTitleAndTheButtonFollowsItsWidth) {
    kit::Window window({100, 100, 400, 100});
    auto* button = window.contentView()->addSubview(std::make_unique<EditableTitlePopUpButton>(draw::Rect{10, 10, 100, 24}));
    button->addItemsWithTitles({"Stroke", "Fill"});
    button->selectItemAtIndex(0);
    // The point lies inside the button (x 10 to 110, y 10 to 34). No release is queued, because
    // the Alt+click returns with the field open instead of tracking the mouse.
    button->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {20, 20}, &window, kit::EventModifierFlags::Option));
    kit::TextField* editor = button->fieldEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->stringValue(), "Stroke");
    editor->replaceEditedText("A much longer stroke title");
    // Ending the editing commits the text and closes the field. fieldEditor() is null from here
    // on, so the test does not touch the editor pointer again.
    ASSERT_TRUE(editor->endEditing());
    EXPECT_EQ(button->fieldEditor(), nullptr);
    EXPECT_EQ(button->titleOfSelectedItem(), "A much longer stroke title");
    // The expected width is measured here with the same text and font, so the test does not depend
    // on the metrics of the installed font. A title measuring 171.3 would give 172 plus the
    // padding.
    draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
    attrs.font = draw::Font::systemFont(13);
    const double width = draw::TextLayout::sizeToFit(draw::AttributedString("A much longer stroke title", attrs)).width;
    EXPECT_DOUBLE_EQ(button->frame().size.width, std::ceil(width) + EditableTitlePopUpButton::TitlePadding);
}

TEST_F(RegistryTest, TheURLFormatterPutsTheWebSchemeBeforeBareAddressesOnly) {
    // The bare addresses gain a scheme, while texts that bring their own keep it. An existing %20
    // is not escaped a second time, but a plain space becomes %20. Words without a dot, such as
    // "notes" or "www", pass through unchanged.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"example.com", "http://example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"file:///tmp/a%20b.txt", "file:///tmp/a%20b.txt"},
        {"https://www.example.com/a b", "https://www.example.com/a%20b"},
        {"notes", "notes"},
        {"www", "www"},
        {"", ""},
    };
    ZDURLFormatter f;
    for (const auto& c : cases) EXPECT_EQ(f.stringForObjectValue(fnd::Value(c.text)), c.shown) << c.text;
    // A value that is a number and not text is shown as empty.
    EXPECT_EQ(f.stringForObjectValue(fnd::Value(3LL)), "");
    fnd::Value v;
    // Reading goes the other way without any check: the typed text becomes the value as it stands,
    // with no scheme added.
    EXPECT_TRUE(f.getObjectValue(v, "anything at all", nullptr));
    EXPECT_EQ(v, fnd::Value("anything at all"));
    EXPECT_EQ(ZDURLFormatter::detectType("www.x"), 0);
    EXPECT_EQ(ZDURLFormatter::detectType("x.com"), 0);
    EXPECT_EQ(ZDURLFormatter::detectType("com"), 2);
}

TEST_F(RegistryTest, TheDropViewAsksItsDelegate) {
    // The view is given a plain pointer to this delegate. It is declared before the window, so the
    // window and the view in it are destroyed first.
    struct Delegate : ZDActionInspectorDropDelegate {
        std::vector<std::string> dragTypesAccepted() const override { return {"public.url"}; }
        kit::DragOperation draggingEntered(kit::DraggingInfo&) override { return 4; }
        void draggingExited(kit::DraggingInfo*) override { ++exits; }
        int exits = 0;
    } delegate;
    kit::Window window({100, 100, 300, 200});
    auto view = std::make_unique<ZDActionInspectorDropView>(draw::Rect{0, 0, 50, 50});
    view->setDropDelegate(&delegate);
    auto* drop = window.contentView()->addSubview(std::move(view));
    // The view has registered the types that the delegate's dragTypesAccepted() returns.
    EXPECT_EQ(drop->registeredDraggedTypes(), std::vector<std::string>{"public.url"});
    // Leaving may come without any dragging info, and the delegate must still hear of it.
    drop->draggingExited(nullptr);
    EXPECT_EQ(delegate.exits, 1);
    // A view with no delegate and no drag reports operation 0.
    ZDActionInspectorDropView alone({0, 0, 10, 10});
    EXPECT_EQ(alone.currentOperation(), 0u);
}

TEST_F(RegistryTest, ShiftKeepsTheSliderToItsTickMarks) {
    kit::Window window({100, 100, 300, 100});
    auto* slider = window.contentView()->addSubview(std::make_unique<ZDSnappingSliderCell>(draw::Rect{10, 10, 200, 24}));
    slider->setNumberOfTickMarks(5);
    // The release is queued before the press, since mouseDown() tracks until it finds one. It is
    // posted without Shift, yet the flag is expected to stay on, so a release does not free the
    // knob.
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {50, 20}, &window));
    slider->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {50, 20}, &window, kit::EventModifierFlags::Shift));
    EXPECT_TRUE(slider->allowsTickMarkValuesOnly());
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {50, 20}, &window));
    // A new press without Shift clears what the earlier press had set.
    slider->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {50, 20}, &window));
    EXPECT_FALSE(slider->allowsTickMarkValuesOnly());
}

// What a continuous slider reports at each step of a drag.
struct SliderSteps : kit::Responder {
    struct Step {
        double value;
        bool snapping;
    };
    std::vector<Step> steps;
    // Called by the slider through the "moved:" selector. It copies value and flag at that moment,
    // since both change again with the next step of the drag.
    void moved(kit::Object* sender) {
        auto* slider = static_cast<kit::Slider*>(sender);
        steps.push_back({slider->doubleValue(), slider->allowsTickMarkValuesOnly()});
    }
    const kit::ActionTable& actionTable() const override {
        // Built once on first use and returned by reference, with the responder's own table as its
        // parent.
        static const kit::ActionTable t =
            kit::ActionTable::of<SliderSteps>(kit::Responder::actionTable(), {{"moved:", &SliderSteps::moved}});
        return t;
    }
};

// Shift pressed or released in the middle of a drag keeps the knob to the
// tick marks, or frees it, from that step on.
TEST_F(RegistryTest, ShiftPressedOrReleasedDuringADragSnapsFromThatStepOn) {
    kit::Window window({100, 100, 300, 100});
    auto* slider = window.contentView()->addSubview(std::make_unique<ZDSnappingSliderCell>(draw::Rect{10, 10, 200, 24}));
    slider->setNumberOfTickMarks(5);  // 0, 0.25, 0.5, 0.75, 1
    // A continuous slider sends its action at each step of the drag, which the count of reports
    // below relies on.
    slider->setContinuous(true);
    SliderSteps target;
    slider->setTarget(&target);
    slider->setAction(kit::Selector("moved:"));
    const unsigned shift = kit::EventModifierFlags::Shift;
    // The track runs from x 15 to 205 of the window.
    auto at = [](double fraction) { return draw::Point{15 + 190 * fraction, 20}; };
    // With Shift 0.52 goes to 0.5, and 0.71 goes to 0.75, which is 0.04 away against 0.21 for 0.5.
    // The later 0.77 is close to a mark too, but without Shift it must stay 0.77.
    const struct {
        kit::EventType type;
        double fraction;
        unsigned modifiers;
        double value;
        bool snapping;
    } steps[] = {
        {kit::EventType::LeftMouseDown, 0.40, 0, 0.40, false},
        {kit::EventType::LeftMouseDragged, 0.45, 0, 0.45, false},
        {kit::EventType::LeftMouseDragged, 0.52, shift, 0.5, true},
        {kit::EventType::LeftMouseDragged, 0.71, shift, 0.75, true},
        {kit::EventType::LeftMouseDragged, 0.77, 0, 0.77, false},
        {kit::EventType::LeftMouseUp, 0.77, 0, 0.77, false},
    };
    // Starts at 1 because step 0 is the press handed to mouseDown() below. The others must already
    // be queued by then.
    for (std::size_t i = 1; i < std::size(steps); ++i)
        app->postEvent(kit::Event::mouse(steps[i].type, at(steps[i].fraction), &window, steps[i].modifiers));
    slider->mouseDown(kit::Event::mouse(steps[0].type, at(steps[0].fraction), &window, steps[0].modifiers));
    std::string seen;
    for (const auto& st : target.steps) seen += std::to_string(st.value) + (st.snapping ? " snapping; " : "; ");
    // The count must match before the loop indexes both lists. The text in seen shows the whole
    // drag when it does not.
    ASSERT_EQ(target.steps.size(), std::size(steps)) << seen;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_NEAR(target.steps[i].value, steps[i].value, 1e-9) << "step " << i;
        EXPECT_EQ(target.steps[i].snapping, steps[i].snapping) << "step " << i;
    }
}

}  // namespace

#include <unistd.h>

#include "kit/QtInputTesting.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

// Alt+click title editing on the real event loop, as the window system
// delivers the click and the keys: the field opens over the title with it
// selected, the typed title replaces it, and once Return ends the editing the
// button is as wide as the new title plus 55 points and the field is gone.
class EditableTitleRealLoopTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // The base fixture's clock moves when a test advances it. The real loop needs one that
        // runs by itself.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        RegistryTest::TearDown();
    }
};

TEST_F(EditableTitleRealLoopTest, AltClickEditsTheTitleAndTheButtonFitsItOnceEditingEnds) {
    // The real loop can run once in a process, so a second run is skipped.
    if (app->hasTerminated()) GTEST_SKIP() << "the real loop ran in this process already";
    kit::Window window({100, 100, 320, 120});
    auto* button = window.contentView()->addSubview(std::make_unique<EditableTitlePopUpButton>(draw::Rect{10, 40, 100, 24}));
    button->addItemsWithTitles({"Stroke", "Fill"});
    button->selectItemAtIndex(0);
    window.makeKeyAndOrderFront();
    kit::testing::activateFromWindowSystem(window);
    const std::string typed = "A much longer stroke title";
    // An ASSERT inside a step returns from that step alone and the test goes on. These flags show
    // at the end that both checking steps got through.
    bool opened = false, ended = false;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    // Three empty steps give the loop turns in which to deliver the events just sent.
    auto wait = [&steps] {
        for (int i = 0; i < 3; ++i) steps.push_back([] {});
    };
    steps.push_back([&] {
        using namespace kit::qtinput::testing;
        const draw::Point at{30, 52};
        sendMouse(window, QtMouse::Press, QtButton::Left, at, QtModifier::Alt);
        sendMouse(window, QtMouse::Release, QtButton::None, at, QtModifier::Alt);
    });
    wait();
    steps.push_back([&] {
        kit::TextField* editor = button->fieldEditor();
        ASSERT_NE(editor, nullptr) << "Alt+click opens the title's field";
        opened = true;
        EXPECT_EQ(editor->stringValue(), "Stroke");
        EXPECT_EQ(window.firstResponder(), editor);
        // Keys go to whichever widget has the focus, hence the check of the first responder
        // before. The closing "\r" is the Return that ends the editing.
        EXPECT_TRUE(kit::qtinput::testing::typeIntoFocusedWidget(typed + "\r"));
    });
    wait();
    steps.push_back([&] {
        EXPECT_EQ(button->fieldEditor(), nullptr);
        EXPECT_EQ(button->titleOfSelectedItem(), typed);
        draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
        attrs.font = draw::Font::systemFont(13);
        const double width = draw::TextLayout::sizeToFit(draw::AttributedString(typed, attrs)).width;
        EXPECT_DOUBLE_EQ(button->frame().size.width, std::ceil(width) + EditableTitlePopUpButton::TitlePadding);
        // The field has left the window.
        for (const auto& v : window.contentView()->subviews()) EXPECT_EQ(dynamic_cast<kit::TextField*>(v.get()), nullptr);
        ended = true;
    });
    // The steps hold references to the locals above, so they have to run before this function
    // returns.
    testsupport::runRealLoopSteps(app, std::move(steps));
    window.orderOut();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ended);
}

}  // namespace
