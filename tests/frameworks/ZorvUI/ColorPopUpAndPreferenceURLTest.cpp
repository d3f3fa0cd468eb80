// The colour-well pop-up button (swatches, a custom entry, "Other…" through
// the colour panel, the colour sent with the action) and preference URLs
// (typed values, refusals, confirmation).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAColorPalette.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "ZorvUI/ZUIController.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"

namespace {

// Receives the pop-up's action and what it carried.
struct ColorTarget : kit::Responder {
    // One entry for each action that arrived, in order. The tests use its size to tell how many
    // times the pop-up sent its action.
    std::vector<draw::Color> received;
    // A failed ASSERT returns before anything is recorded, so a wrong sender or an undecodable
    // value also shows up in the calling test as a missing entry.
    void changeColor(kit::Object* sender) {
        auto* popUp = dynamic_cast<ZUIColorWellPopUpButton*>(sender);
        ASSERT_NE(popUp, nullptr);
        // The pop-up offers its colour twice, as a property list value and as a colour. Decoding
        // the first must lead back to the second, and the red component is compared for that.
        auto fromValue = ZAColorPalette::colorFromPropertyList(popUp->objectValue());
        ASSERT_TRUE(fromValue.has_value());
        EXPECT_DOUBLE_EQ(fromValue->red(), popUp->selectedColor().red());
        received.push_back(popUp->selectedColor());
    }
    // Maps the action name to the method and adds it to the entries inherited from Responder. The
    // table is static, so it is built once and the returned reference stays valid.
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable t =
            kit::ActionTable::of<ColorTarget>(kit::Responder::actionTable(), {{"changeColor:", &ColorTarget::changeColor}});
        return t;
    }
};

struct ColorPopUp : ::testing::Test {
    void SetUp() override {
        kit::Application::shared();
        // The order matters to the tests, which choose by index: Red is 0 and Blue is 1.
        popUp.setAvailableColorsAndNames({{draw::Color::redColor(), "Red"}, {draw::Color::blueColor(), "Blue"}});
        popUp.setTarget(&target);
        popUp.setAction("changeColor:");
    }
    // The panel handler is static and may hold references to a test's local variables, so it must
    // be gone before the next test runs.
    void TearDown() override { kit::ColorWell::setColorPanelHandler(nullptr); }
    // Lists the menu in order with "-" for a separator, so that one comparison covers the entries,
    // their order and the absence of extra ones.
    std::vector<std::string> titles() const {
        std::vector<std::string> t;
        for (std::size_t i = 0; i < popUp.numberOfItems(); ++i)
            t.push_back(popUp.itemAtIndex(long(i))->isSeparatorItem() ? "-" : popUp.itemAtIndex(long(i))->title());
        return t;
    }
    ZUIColorWellPopUpButton popUp;
    ColorTarget target;
};

}  // namespace

TEST_F(ColorPopUp, SwatchesAndACustomEntryForOtherColours) {
    // Black (the initial colour) is no swatch: it shows as the custom entry.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Red", "Blue", "Custom", "-", "Other\u2026"}));
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Custom");
    // Blue is among the swatches, so its own entry is selected and the custom entry is no longer
    // needed.
    popUp.setSelectedColor(draw::Color::blueColor());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Red", "Blue", "-", "Other\u2026"}));
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Blue");
    EXPECT_NE(popUp.itemAtIndex(0)->image(), nullptr);  // a swatch
    // Red is 0, Blue 1, the separator 2 and "Other…" 3. With a custom entry in the menu the index
    // would be 4, so callers should ask for it each time.
    EXPECT_EQ(popUp.indexOfOtherItem(), 3);

    // A palette's colours, by key.
    auto palette = ZAColorPalette::paletteWithDictionary(
        fnd::Value(fnd::Dictionary{{"b-green", "#00ff00"}, {"a-white", "#ffffff"}}), "test");
    popUp.setAvailableColorsFromPalette(*palette);
    // The selection was still blue, which this palette lacks. Choosing one of the palette's own
    // colours keeps a custom entry out of the list checked next, where the keys serve as titles in
    // sorted order.
    popUp.setSelectedColor(*palette->colorForKey("b-green"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"a-white", "b-green", "-", "Other\u2026"}));
    EXPECT_EQ(popUp.titleOfSelectedItem(), "b-green");
    EXPECT_TRUE(target.received.empty());  // setting from code sends nothing
}

TEST_F(ColorPopUp, ChoosingASwatchSendsItsColour) {
    // Unlike setSelectedColor, choosing an item acts as the user would and sends the action. Index
    // 1 is Blue.
    popUp.chooseItemAtIndex(1);
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0], draw::Color::blueColor());
    EXPECT_EQ(popUp.selectedColor(), draw::Color::blueColor());
    // The custom entry went with the colour it stood for.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Red", "Blue", "-", "Other\u2026"}));

    // Through the menu shown by a press.
    kit::PopUpButton::setChoiceHandler([](kit::PopUpButton&) { return 0L; });
    kit::Event press;
    press.type = kit::EventType::LeftMouseDown;
    popUp.mouseDown(press);
    kit::PopUpButton::setChoiceHandler(nullptr);
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[1], draw::Color::redColor());
}

TEST_F(ColorPopUp, OtherOpensTheColourPanel) {
    popUp.setSelectedColor(draw::Color::redColor());
    std::optional<draw::Color> panelStartedWith;
    // The handler below captures this by reference, so emptying it later turns the same handler
    // into a panel that was cancelled.
    std::optional<draw::Color> answer = draw::Color::calibratedRGB(0.2, 0.4, 0.6);
    kit::ColorWell::setColorPanelHandler([&](kit::ColorWell& well) {
        panelStartedWith = well.color();
        return answer;
    });
    // The index is looked up at the time of the call, because a custom entry in the menu moves
    // "Other…" down by one.
    popUp.chooseItemAtIndex(popUp.indexOfOtherItem());
    ASSERT_TRUE(panelStartedWith.has_value());
    EXPECT_EQ(*panelStartedWith, draw::Color::redColor());  // the panel opens on the current colour
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_DOUBLE_EQ(target.received[0].green(), 0.4);
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Custom");
    // "Other…" is a command and does not stay selected. The selection moves to the custom entry
    // that stands for the chosen colour.
    EXPECT_NE(popUp.indexOfOtherItem(), popUp.indexOfSelectedItem());

    // Cancelling the panel changes nothing and sends nothing.
    answer.reset();
    // The menu now has a custom entry, so the index is 4 here where it was 3 at the first call.
    // The handler returns no colour this time.
    popUp.chooseItemAtIndex(popUp.indexOfOtherItem());
    EXPECT_EQ(target.received.size(), 1u);
    EXPECT_DOUBLE_EQ(popUp.selectedColor().green(), 0.4);
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Custom");
}

// ---- preference URLs

namespace {

struct PreferenceURLs : ::testing::Test {
    void SetUp() override {
        kit::Application::shared();
        // The type of each registered value decides how the text in a URL is read: boolean, whole
        // number, fraction, string and list, in this order.
        defaults().registerDefaults(fnd::Dictionary{{"URLTestFlag", false},
                                                    {"URLTestCount", 3},
                                                    {"URLTestWidth", 1.5},
                                                    {"URLTestName", "plain"},
                                                    {"URLTestList", fnd::Value(fnd::Array{})}});
        // Answers alerts in place of a user and keeps the text of each, so the tests can check
        // both what was asked and whether anything was asked at all. It captures the fixture and
        // must therefore be cleared in TearDown.
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            asked.push_back(a.informativeText());
            return pressReturn ? a.defaultButtonResponse() : long(response);
        });
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        // The standard defaults are shared by the tests in this process. A count of 9 left behind
        // by one test would break the checks in another that expect the registered 3. URLTestList
        // is absent because no test writes it.
        for (auto* k : {"URLTestFlag", "URLTestCount", "URLTestWidth", "URLTestName"}) defaults().removeObjectForKey(k);
    }
    static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    std::vector<std::string> asked;
    // The first button agrees to the change and the second declines it. This is used only while
    // pressReturn is false.
    kit::ModalResponse response = kit::AlertFirstButtonReturn;
    bool pressReturn = false;  // answer with the button Return presses
};

using Change = ZUIController::PreferenceChange;

}  // namespace

TEST_F(PreferenceURLs, ValuesAreReadAsTheRegisteredType) {
    // The URL covers several reading rules at once. The part after "#" is dropped, since
    // "7#ignored" would be no whole number, and "%26" becomes "&" only after the pairs have been
    // split, so it does not end the name.
    auto changes = ZUIController::preferenceChangesForURL(
        "zorvdravel:///change-preference?URLTestFlag=YES&URLTestCount=-12&URLTestWidth=2.25&URLTestName=a%20b%26c"
        "&URLTestCount=7#ignored");
    ASSERT_TRUE(changes) << changes.error().failureReason;
    // A repeated key gives one change. URLTestCount keeps the place of its first pair, second in
    // the list, but takes the value 7 from the last.
    EXPECT_EQ(changes.value(), (std::vector<Change>{{"URLTestFlag", fnd::Value(true)},
                                                    {"URLTestCount", fnd::Value(7)},  // the last pair wins
                                                    {"URLTestWidth", fnd::Value(2.25)},
                                                    {"URLTestName", fnd::Value("a b&c")}}));
    auto restore = ZUIController::preferenceChangesForURL("zorvdravel:///change-preference?URLTestName=");
    ASSERT_TRUE(restore);
    // An empty text yields a null value and not an empty string. It means that the user's value is
    // removed, as the next tests show when the change is carried out.
    EXPECT_EQ(restore.value(), (std::vector<Change>{{"URLTestName", fnd::Value()}}));
}

TEST_F(PreferenceURLs, BadPairsAreRefusedWithAReason) {
    const char* refused[] = {
        "zorvdravel:///change-preference",                       // nothing to change
        "zorvdravel:///change-preference?",                      //
        "zorvdravel:///change-preference?NoSuchKey=1",           // not a registered preference
        "zorvdravel:///change-preference?URLTestFlag=maybe",     // not a boolean
        "zorvdravel:///change-preference?URLTestCount=3.5",      // not a whole number
        "zorvdravel:///change-preference?URLTestCount=12abc",    //
        "zorvdravel:///change-preference?URLTestWidth=inf",      // not a finite number
        "zorvdravel:///change-preference?URLTestList=x",         // lists are not changed from URLs
        "zorvdravel:///change-preference?URLTestName=%zz",       // broken escape
        "zorvdravel:///change-preference?=value",                // no key
    };
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        auto changes = ZUIController::preferenceChangesForURL(url);
        // This must be an ASSERT, because the error read below is there only when the URL was
        // refused.
        ASSERT_FALSE(changes);
        EXPECT_EQ(changes.error().domain, ZUIErrorDomain);
        EXPECT_FALSE(changes.error().failureReason.empty());
    }
}

TEST_F(PreferenceURLs, ChangesAreWrittenOnlyWhenTheUserAgrees) {
    ZUIController controller;
    // Gives the key a value of the user's own over the registered "plain", so that restoring the
    // default later has a visible effect.
    defaults().setString("URLTestName", "mine");
    fnd::Error error;
    // One bad pair: nothing is asked and nothing written.
    EXPECT_FALSE(controller.handleChangePreferenceURL(
        "zorvdravel:///change-preference?URLTestCount=9&URLTestFlag=maybe", &error));
    EXPECT_EQ(error.domain, ZUIErrorDomain);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(defaults().integerForKey("URLTestCount"), 3);

    // Declined: the cancelled error, nothing written.
    response = kit::AlertSecondButtonReturn;
    EXPECT_FALSE(controller.handleChangePreferenceURL("zorvdravel:///change-preference?URLTestCount=9", &error));
    // The same error object still held the refusal from the call above, so this also shows that it
    // was overwritten. Declining is told apart from a bad URL by its domain and code.
    EXPECT_TRUE(error.is(fnd::PlatformErrorDomain, fnd::UserCancelledError));
    EXPECT_EQ(defaults().integerForKey("URLTestCount"), 3);

    // Agreed: written; an empty value restores the default.
    response = kit::AlertFirstButtonReturn;
    // The declined question was recorded too. Without clearing it, the count of one below would be
    // wrong.
    asked.clear();
    EXPECT_TRUE(controller.handleChangePreferenceURL(
        "zorvdravel:///change-preference?URLTestCount=9&URLTestName=", &error));
    ASSERT_EQ(asked.size(), 1u);
    // The alert must name each key it will change, with the new value where there is one, so the
    // user knows what is being agreed to.
    EXPECT_NE(asked[0].find("URLTestCount: 9"), std::string::npos);
    EXPECT_NE(asked[0].find("URLTestName"), std::string::npos);
    EXPECT_EQ(defaults().integerForKey("URLTestCount"), 9);
    // Restoring removes the stored value instead of writing "plain" over it. The lookup below then
    // falls through to the registered default.
    EXPECT_FALSE(defaults().hasApplicationValue("URLTestName"));
    EXPECT_EQ(defaults().stringForKey("URLTestName"), "plain");
}

TEST_F(PreferenceURLs, ReturnCancelsTheChange) {
    ZUIController controller;
    // The first button agrees, as the test above shows, so the default button must be another one.
    // Pressing Return without reading the alert then changes nothing.
    pressReturn = true;
    fnd::Error error;
    EXPECT_FALSE(controller.handleChangePreferenceURL("zorvdravel:///change-preference?URLTestCount=9", &error));
    // The question was really asked, so the refusal comes from the answer and not from the URL
    // being turned down earlier.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(error.is(fnd::PlatformErrorDomain, fnd::UserCancelledError));
    EXPECT_EQ(defaults().integerForKey("URLTestCount"), 3);
}
