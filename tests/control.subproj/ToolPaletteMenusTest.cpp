// The tool palette in a document window's tool bar: a press in a tool's
// pop-up arrow opens the menu the tool fills (the button chosen but not made
// sticky), and holding a press on the button opens it too.

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "gadgets.subproj/ZDToolPaletteView.h"
#include "foundation/UserDefaults.h"
#include "kit/Menu.h"
#include "kit/QtInputTesting.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

// Fixture that stands in for the menu display: every pop-up goes to a handler that records its
// item titles, so the tests can count the menus opened and read their contents without a menu on
// the screen.
class ToolPaletteMenus : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        // The defaults are shared by the whole process, so the old value is kept for TearDown to
        // put back. The new one is set before a test opens its window.
        wasExpanded = defaults.boolForKey(ExpandedToolsPreferenceKey);
        defaults.setBool(ExpandedToolsPreferenceKey, true);
        kit::Menu::setPopUpHandler([this](kit::Menu& m) {
            std::vector<std::string> titles;
            // Separators are left out, so the first title recorded is that of the first real item.
            for (std::size_t i = 0; i < m.numberOfItems(); ++i)
                if (!m.itemAt(i)->isSeparatorItem()) titles.push_back(m.itemAt(i)->title());
            shown.push_back(titles);
            return -1L;
        });
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to go before the fixture does.
        kit::Menu::setPopUpHandler(nullptr);
        fnd::UserDefaults::standardUserDefaults().setBool(ExpandedToolsPreferenceKey, wasExpanded);
        ControlTest::TearDown();
    }
    // Gives null when the window has no tool bar, the bar has no such item, or the item's view is
    // of another type; the tests assert on it before use.
    ZDToolPaletteView* palette(DravelWindowController* wc) {
        kit::Toolbar* bar = kit::windowToolbar(*wc->window());
        if (!bar) return nullptr;
        kit::ToolbarItem* item = bar->itemWithIdentifier("DrawingMode");
        return item ? dynamic_cast<ZDToolPaletteView*>(item->view()) : nullptr;
    }
    // The place of a tool in the shared matrix, or -1 if no label matches. The tests use the same
    // number as the segment of the palette view.
    int indexOf(DravelWindowController* wc, const std::string& label) {
        const auto& buttons = wc->modeController()->sharedMatrix()->buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->tool()->label() == label) return static_cast<int>(i);
        return -1;
    }
    // The index is not checked here: callers first assert that indexOf gave 0 or more.
    StickyButton& button(DravelWindowController* wc, int i) { return *wc->modeController()->sharedMatrix()->buttons()[i]; }
    bool wasExpanded = false;
    // One entry for each menu opened, in order, so its size is the number of menus so far.
    std::vector<std::vector<std::string>> shown;
};

TEST_F(ToolPaletteMenus, APressInThePopUpArrowOpensTheToolsMenuAndLeavesTheToolUnsticky) {
    DravelWindowController* wc = open(1);
    wc->window()->makeKeyAndOrderFront();
    display();
    app->processEvents();
    ZDToolPaletteView* view = palette(wc);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->nativeWidget(), nullptr);
    struct Case {
        const char* tool;
        const char* firstItem;
    };
    for (const Case& c : {Case{"Style Brush", "Fill"}, Case{"Rubber Stamp", "Clear Contents"}}) {
        SCOPED_TRACE(c.tool);
        const int i = indexOf(wc, c.tool);
        ASSERT_GE(i, 0);
        // Each case counts from zero: one menu after the first press, two after the second, and
        // still two after the press outside the arrow.
        shown.clear();
        const draw::Rect arrow = button(wc, i).popupArrowRect();
        const draw::Point in{arrow.midX(), arrow.midY()};
        // Off: the press chooses the tool (mixed) and opens the menu.
        ASSERT_TRUE(kit::qtinput::testing::pressNativeWidget(*view, i, in, true));
        kit::qtinput::testing::pressNativeWidget(*view, i, in, false);
        app->processEvents();
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_FALSE(shown[0].empty());
        EXPECT_EQ(shown[0][0], c.firstItem);
        // The first item opens at the arrow's corner, not at the pointer.
        const draw::Rect segment = view->rectForSegment(i);
        // The arrow's rectangle is relative to its button and measured from the top. With a
        // segment spanning x 40 to 70 and y 0 to 30 and an arrow at (20, 18), the corner is (60,
        // 18) in a flipped view and (60, 12) otherwise.
        const draw::Point corner{segment.minX() + arrow.minX(),
                                 view->isFlipped() ? segment.minY() + arrow.minY() : segment.maxY() - arrow.minY()};
        ASSERT_TRUE(view->lastMenuLocation());
        EXPECT_EQ(*view->lastMenuLocation(), corner);
        EXPECT_EQ(button(wc, i).state(), kit::ControlState::Mixed);
        EXPECT_EQ(wc->modeController()->currentTool()->label(), c.tool);
        // Mixed: the menu again, and the tool stays unsticky.
        kit::qtinput::testing::pressNativeWidget(*view, i, in, true);
        kit::qtinput::testing::pressNativeWidget(*view, i, in, false);
        app->processEvents();
        EXPECT_EQ(shown.size(), 2u);
        EXPECT_EQ(button(wc, i).state(), kit::ControlState::Mixed);
        // A press outside the arrow makes it sticky and opens nothing.
        kit::qtinput::testing::pressNativeWidget(*view, i, {6, 6}, true);
        kit::qtinput::testing::pressNativeWidget(*view, i, {6, 6}, false);
        app->processEvents();
        EXPECT_EQ(shown.size(), 2u);
        EXPECT_EQ(button(wc, i).state(), kit::ControlState::On);
    }
}

TEST_F(ToolPaletteMenus, HoldingAPressOnTheButtonOpensTheMenuAndAQuickClickDoesNot) {
    DravelWindowController* wc = open(1);
    wc->window()->makeKeyAndOrderFront();
    display();
    app->processEvents();
    ZDToolPaletteView* view = palette(wc);
    ASSERT_NE(view, nullptr);
    const int i = indexOf(wc, "Style Brush");
    ASSERT_GE(i, 0);
    // This point has to lie outside the arrow, where a press would open the menu at once.
    const draw::Point middle{8, 8};
    // A quick click: chosen, no menu, even once the delay has passed.
    kit::qtinput::testing::pressNativeWidget(*view, i, middle, true);
    kit::qtinput::testing::pressNativeWidget(*view, i, middle, false);
    // Running on after the release gives a delayed menu that was not cancelled the time to show
    // up.
    app->runFor(view->menuDelay() * 2);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(wc->modeController()->currentTool()->label(), "Style Brush");
    // Held past the delay: the menu.
    kit::qtinput::testing::pressNativeWidget(*view, i, middle, true);
    // The button is still down here, so the menu must come from the delay and not from the
    // release.
    app->runFor(view->menuDelay() * 2);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_FALSE(shown[0].empty());
    EXPECT_EQ(shown[0][0], "Fill");
    kit::qtinput::testing::pressNativeWidget(*view, i, middle, false);
    app->processEvents();
    // Letting go after the menu has opened must not open a second one.
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
