// The document window and the shared colour panel: the toggle command and
// its validation, and the panel hidden while presenting.

#include "ControlTestSupport.h"
#include "kit/Alert.h"
#include "kit/ColorPanel.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "control.subproj/ZDWindowPresentation.h"

using namespace controltest;

namespace {

// The colour panel is one object for the whole process, so its visibility and frame would carry
// over from test to test. It is reset on both sides of each test, within the life of the base
// fixture.
class ColorPanelWindowTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        panel().resetForTesting();
    }
    void TearDown() override {
        panel().resetForTesting();
        ControlTest::TearDown();
    }
    static kit::ColorPanel& panel() { return kit::ColorPanel::shared(); }
    static bool enabled(DravelWindowController* wc) {
        kit::MenuItem item("Show Colors", kit::Selector("toggleFrontColorPanel:"), "");
        return wc->validateMenuItem(item);
    }
    // Carries only the action and a tag and is not a menu item, so it exercises toolbar
    // validation, whose answers differ from the menu's below.
    struct ToolbarItem : kit::UserInterfaceItem {
        kit::Selector action() const override { return kit::Selector("toggleFrontColorPanel:"); }
        long tag() const override { return 0; }
    };
};

TEST_F(ColorPanelWindowTest, TheToggleShowsAndHidesThePanelFromTheChain) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    const kit::Selector toggle("toggleFrontColorPanel:");
    ASSERT_TRUE(wc->respondsTo(toggle));
    ASSERT_TRUE(app->sendAction(toggle, wc, nullptr));
    EXPECT_TRUE(kit::ColorPanel::isSharedColorPanelVisible());
    app->sendAction(toggle, wc, nullptr);
    EXPECT_FALSE(kit::ColorPanel::isSharedColorPanelVisible());
    // A third send shows that the toggle follows the panel's present state and works again after
    // hiding it.
    app->sendAction(toggle, wc, nullptr);
    EXPECT_TRUE(kit::ColorPanel::isSharedColorPanelVisible());
}

TEST_F(ColorPanelWindowTest, TheToggleIsEnabledExceptUnderASheetOrWhilePresenting) {
    // The command does not touch the document, so a read-only one leaves it enabled.
    DravelWindowController* readOnly = open(1, {}, true);
    EXPECT_TRUE(enabled(readOnly));
    EXPECT_TRUE(readOnly->validateToolbarItem(ToolbarItem()));
    doc->close();

    DravelWindowController* wc = open(1);
    EXPECT_TRUE(enabled(wc));
    kit::Alert alert;
    alert.setMessageText("Busy");
    alert.beginSheetModalForWindow(wc->window(), [](kit::ModalResponse) {});
    ASSERT_NE(wc->window()->attachedSheet(), nullptr);
    EXPECT_FALSE(enabled(wc));
    // The sheet disables the menu item only; the toolbar item with the same action stays enabled,
    // and so it does while presenting.
    EXPECT_TRUE(wc->validateToolbarItem(ToolbarItem()));
    wc->window()->endSheet(wc->window()->attachedSheet());

    wc->showPresentation(nullptr);
    EXPECT_FALSE(enabled(wc));
    EXPECT_TRUE(wc->validateToolbarItem(ToolbarItem()));
    // The same command ends the presentation, after which the menu item must be enabled again.
    wc->showPresentation(nullptr);
    EXPECT_TRUE(enabled(wc));
}

TEST_F(ColorPanelWindowTest, PresentingHidesTheVisiblePanelAndBringsItBackWhereItWas) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    panel().orderFrontPanel();
    // The panel is moved to a chosen place and its frame copied, so the last check covers position
    // and size as well as visibility.
    panel().setFrameOrigin({640, 220});
    const draw::Rect frame = panel().frame();

    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    EXPECT_TRUE(wc->presentation().wasShowingColorPicker());
    EXPECT_FALSE(panel().isVisible());

    wc->showPresentation(nullptr);
    ASSERT_FALSE(wc->isPresenting());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().frame(), frame);
}

TEST_F(ColorPanelWindowTest, AHiddenPanelStaysHiddenAfterPresenting) {
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    // Shown and then hidden, so the panel has been on screen before. What counts is whether it is
    // visible when presenting starts.
    panel().orderFrontPanel();
    panel().orderOut(nullptr);

    wc->showPresentation(nullptr);
    EXPECT_FALSE(wc->presentation().wasShowingColorPicker());
    wc->showPresentation(nullptr);
    EXPECT_FALSE(panel().isVisible());

    // The saved state is taken anew at each start.
    panel().orderFrontPanel();
    // The earlier presentation recorded false; a value kept from then would leave the panel hidden
    // at the end.
    wc->showPresentation(nullptr);
    EXPECT_TRUE(wc->presentation().wasShowingColorPicker());
    wc->showPresentation(nullptr);
    EXPECT_TRUE(panel().isVisible());
}

}  // namespace
