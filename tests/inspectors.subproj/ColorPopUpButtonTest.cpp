// The colour pop-up with the text colour flag: the canvas text editor takes
// a colour from the colour panel only while no well is active or while the
// active well is a text colour pop-up's; the pane base shows colours in a
// pop-up without sending its action.
#include "InspectorTestSupport.h"

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "inspectors.subproj/controls/ZDColorPopUpButton.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/ColorPanel.h"
#include "kit/ColorWell.h"
#include "kit/Window.h"

using namespace inspectortest;

namespace {

// The fixture opens a shape's black "Hello" in a text editor that is the window's first responder,
// so each test starts with live, coloured text that a colour change could reach.
class ColorPopUpButtonTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        shape = std::make_shared<ShapedGraphic>();
        shape->setBounds({0, 0, 100, 60}, nullptr);
        draw::TextAttributes a;
        a.foregroundColor = draw::Color::blackColor();
        shape->textArea()->setContents(draw::AttributedString("Hello", a), nullptr);
        window = std::make_unique<kit::Window>(draw::Rect{50, 50, 400, 300});
        shape->textArea()->beginEditing();
        // The content view takes over the editor, so the pointer kept here is borrowed and valid
        // only as long as the window lives.
        editor = window->contentView()->addSubview(
            std::make_unique<GraphTextView>(nullptr, shape->textArea(), draw::Rect{0, 0, 200, 100}));
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(editor);
        // The range covers all five characters of "Hello", so a colour the editor accepts lands on
        // the text itself and not just on what is typed next.
        editor->kit::TextView::setSelectedRange({0, 5});
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, and takes the editor with it; the
        // shape whose text was edited is still alive at that point.
        window.reset();
        RegistryTest::TearDown();
    }
    // Reading the first character is enough, as the tests either recolour the whole text or leave
    // it alone.
    draw::Color textColor() const { return editor->attributedString().attributesAtIndex(0).foregroundColorOrDefault(); }
    // What a user picking red in the colour panel does.
    void pickRed() {
        kit::ColorPanel& panel = kit::ColorPanel::shared();
        // The panel has to hold red before the editor is asked, since changeColor receives nothing
        // but the panel to read the colour from.
        panel.userPickedColor(red);
        // The panel sends to an attached well only; the editor is asked as
        // the chain would ask it.
        editor->changeColor(&panel);
    }

    const draw::Color red = draw::Color::deviceRGB(1, 0, 0);
    std::shared_ptr<ShapedGraphic> shape;
    std::unique_ptr<kit::Window> window;
    GraphTextView* editor = nullptr;
};

// Which colour well, if any, is active when red is picked. PopUp and TextPopUp take the same steps
// and differ only in the text colour flag.
enum class Active { None, PlainWell, PopUp, TextPopUp };

TEST_F(ColorPopUpButtonTest, TheEditedTextTakesAPanelColourOnlyWithoutAWellOrThroughATextColourPopUp) {
    struct Case {
        Active active;
        bool textTakesColour;
    };
    // With PopUp the pop-up turns red and sends once while the text stays black; with TextPopUp
    // the same happens and the text turns red as well.
    const Case cases[] = {{Active::None, true}, {Active::PlainWell, false}, {Active::PopUp, false}, {Active::TextPopUp, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.active));
        // Each case starts from black again. The None case leaves the text red, which would
        // otherwise make the PlainWell case fail.
        editor->changeAttributesInRanges(
            {{0, 5}}, [](draw::TextAttributes& a, std::size_t) { a.foregroundColor = draw::Color::blackColor(); }, "");
        kit::ColorWell plain({0, 0, 20, 20}, draw::Color::whiteColor());
        ZDColorPopUpButton popUp({0, 0, 100, 22});
        popUp.setIsTextColorPopUpButton(c.active == Active::TextPopUp);
        int popUpSends = 0;
        popUp.setAction(kit::Selector("changeColor:"));  // any action: counted below
        // Counts the pop-up's sends. The table is static and shared by the cases, so the count is
        // kept through a pointer to the current case's variable.
        struct Counter : kit::Responder {
            int* n;
            explicit Counter(int* count) : n(count) {}
            void changeColor(kit::Object*) { ++*n; }
            const kit::ActionTable& actionTable() const override {
                static const kit::ActionTable t =
                    kit::ActionTable::of<Counter>(kit::Responder::actionTable(), {{"changeColor:", &Counter::changeColor}});
                return t;
            }
        } counter(&popUpSends);
        // An explicit target keeps the pop-up's action off the responder chain. Without it the
        // action could reach the editor, and the text would change by another route than the one
        // under test.
        popUp.setTarget(&counter);
        if (c.active == Active::PlainWell) plain.activate(true);
        if (c.active == Active::PopUp || c.active == Active::TextPopUp) {
            // Choosing the "other" item is what attaches the pop-up's own well to the colour
            // panel; the assertions below confirm it before any colour is picked.
            popUp.chooseItemAtIndex(popUp.indexOfOtherItem());
            ASSERT_NE(popUp.panelColorWell(), nullptr);
            ASSERT_EQ(kit::ColorPanel::shared().attachedColorWell(), popUp.panelColorWell());
            EXPECT_EQ(ZDColorPopUpButton::popUpOfColorWell(popUp.panelColorWell()), &popUp);
        }
        pickRed();
        EXPECT_EQ(textColor().isSimilarTo(red), c.textTakesColour);
        if (c.active == Active::PopUp || c.active == Active::TextPopUp) {
            EXPECT_TRUE(popUp.selectedColor().isSimilarTo(red)) << "the pop-up takes the colour either way";
            EXPECT_EQ(popUpSends, 1);
        }
        // The panel is one shared object, so a well left attached would still count as active in
        // the next case.
        kit::ColorPanel::shared().resetForTesting();
    }
}

TEST_F(ColorPopUpButtonTest, AnInsertionPointTypesInThePickedColour) {
    // An empty range after the last character selects no text, so the picked colour can only go
    // into the typing attributes.
    editor->kit::TextView::setSelectedRange({5, 0});
    pickRed();
    ASSERT_TRUE(editor->typingAttributes().foregroundColor.has_value());
    EXPECT_TRUE(editor->typingAttributes().foregroundColor->isSimilarTo(red));
    EXPECT_FALSE(textColor().isSimilarTo(red)) << "the text before the insertion point keeps its colour";
}

TEST_F(ColorPopUpButtonTest, AGonePopUpNoLongerClaimsItsWell) {
    // Only the address is kept past the inner scope, to ask whether a pop-up still claims that
    // well.
    const kit::ColorWell* well = nullptr;
    {
        ZDColorPopUpButton popUp;
        popUp.setIsTextColorPopUpButton(true);
        popUp.chooseItemAtIndex(popUp.indexOfOtherItem());
        well = popUp.panelColorWell();
        ASSERT_EQ(ZDColorPopUpButton::popUpOfColorWell(well), &popUp);
    }
    EXPECT_EQ(ZDColorPopUpButton::popUpOfColorWell(well), nullptr);
    EXPECT_EQ(kit::ColorPanel::shared().attachedColorWell(), nullptr) << "the well detached as it went";
    pickRed();
    EXPECT_TRUE(textColor().isSimilarTo(red)) << "no well is active any more";
}

TEST_F(ColorPopUpButtonTest, ThePaneBaseShowsAColourWithoutSendingTheAction) {
    ZDColorPopUpButton popUp;
    popUp.setAvailableColorsAndNames({{draw::Color::blackColor(), "Black"}, {red, "Red"}});
    // Sent, the colour would go along the chain into the edited text.
    popUp.setAction(kit::Selector("changeColor:"));
    EXPECT_FALSE(popUp.isTextColorPopUpButton()) << "off until the owner sets it";
    struct Case {
        std::optional<draw::Color> color;
        std::optional<draw::Color> shown;  // none: no colour shown
    };
    // One pop-up goes through all rows, so each starts from what the row before left. In the fifth
    // row green is 0.5 / 255, about 0.002, close enough to red for the pop-up to keep its exact
    // red. The last row's blue is not among the two available colours and must still end up
    // selected.
    const Case cases[] = {
        {red, red},
        {std::nullopt, std::nullopt},  // a selection without a colour shows none
        {std::nullopt, std::nullopt},  // and again: still none
        {red, red},                    // a colour again after none
        {draw::Color::deviceRGB(1, 0.5 / 255, 0), red},  // alike: left as it is
        {draw::Color::deviceRGB(0, 0, 1), draw::Color::deviceRGB(0, 0, 1)},
    };
    for (const Case& c : cases) {
        ZDDisclosableInspector::setColorForColorPopUp(c.color, &popUp);
        ASSERT_EQ(popUp.hasSelectedColor(), c.shown.has_value());
        if (c.shown) {
            // Exact equality matters here: a similarity check would also pass if the nearly red
            // colour had replaced red.
            EXPECT_EQ(popUp.selectedColor(), *c.shown);
            EXPECT_GE(popUp.indexOfSelectedItem(), 0);
        } else {
            EXPECT_EQ(popUp.indexOfSelectedItem(), -1) << "no swatch chosen";
            EXPECT_TRUE(popUp.objectValue().isNull());
        }
    }
    ZDDisclosableInspector::setColorForColorPopUp(red, nullptr);  // no pop-up: nothing
    EXPECT_EQ(textColor(), draw::Color::blackColor()) << "nothing was sent";
    popUp.chooseItemAtIndex(0);
    EXPECT_EQ(textColor(), draw::Color::blackColor()) << "a user's choice is sent (black over black)";
}

}  // namespace
