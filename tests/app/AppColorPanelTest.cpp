// The application controller and the shared colour panel: Show Colors and
// its check mark, opacity offered from launch on, and the windows drawn
// again when the desktop's colours change.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ZorvAppKit/ZAWindowCascade.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDMainMenu.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/ColorPanel.h"
#include "kit/Menu.h"
#include "kit/Slider.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace {

// The panel is one shared object that outlives a test, so it is reset both before and after; a
// panel left showing would otherwise start the next test checked.
class AppColorPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::ColorPanel::shared().resetForTesting();
        bundle = fnd::Bundle::bundleWithPath((home.root() / "Bundle").string());
        delegate = std::make_unique<DravelAppDelegate>(defaults, bundle, (home.root() / "t").string(),
                                                       (home.root() / "s").string(), "");
    }
    void TearDown() override {
        delegate.reset();
        kit::ColorPanel::shared().resetForTesting();
    }
    // Builds a new item on every call, so the state comes from this validation and not from an
    // earlier one. It also expects the command to stay enabled whether the panel shows or not.
    kit::ControlState validatedState() {
        kit::MenuItem item("Show Colors", kit::Selector("showColorPanelAction:"), "");
        EXPECT_TRUE(delegate->validateMenuItem(item));
        return item.state();
    }

    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    std::shared_ptr<fnd::Bundle> bundle;
    // Declared last, so it is also destroyed before the folder, defaults and bundle it was built
    // from.
    std::unique_ptr<DravelAppDelegate> delegate;
};

TEST_F(AppColorPanelTest, ShowColorsBringsThePanelFrontAndIsCheckedWhileItShows) {
    EXPECT_EQ(validatedState(), kit::ControlState::Off);
    const kit::Selector show("showColorPanelAction:");
    // The command goes through its selector, the way a menu item names it. Without a response the
    // later checks would mean nothing, hence the assertions.
    ASSERT_TRUE(delegate->respondsTo(show));
    ASSERT_TRUE(delegate->perform(show, nullptr));
    EXPECT_TRUE(kit::ColorPanel::shared().isVisible());
    EXPECT_EQ(validatedState(), kit::ControlState::On);
    // Showing it again keeps it shown.
    delegate->perform(show, nullptr);
    EXPECT_EQ(validatedState(), kit::ControlState::On);
    kit::ColorPanel::shared().orderOut(nullptr);
    EXPECT_EQ(validatedState(), kit::ControlState::Off);
}

TEST_F(AppColorPanelTest, TheFontMenuOffersShowColors) {
    auto bar = ZDMakeMainMenu(*delegate);
    // Searches two submenus down from the bar: bar item, its menu, an item there, that item's own
    // menu. The pointer is borrowed from the bar, which stays alive to the end of the test.
    kit::MenuItem* found = nullptr;
    for (const auto& top : bar->items())
        if (top->submenu())
            for (const auto& item : top->submenu()->items())
                if (item->submenu())
                    for (const auto& inner : item->submenu()->items())
                        if (inner->action() == kit::Selector("showColorPanelAction:")) found = inner.get();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->keyEquivalent(), "c");
    // Shift is carried by the mask while the key itself stays a lower-case "c".
    EXPECT_EQ(found->keyEquivalentModifierMask(), kit::EventModifierFlags::Command | kit::EventModifierFlags::Shift);
}

TEST_F(AppColorPanelTest, NewWindowsCascadeClearOfTheColourPanelOnlyWhileItShows) {
    ZAWindowCascade cascade;
    cascade.setScreenFrame(draw::Rect(0, 0, 1280, 800));
    cascade.avoidColorPanel();
    const draw::Rect start(500, 200, 400, 300);
    // The list of other windows is empty throughout, so a changed frame can come from the panel
    // alone. While it is hidden the start frame is returned as it is.
    EXPECT_EQ(cascade.nextWindowFrameFromStartingFrame(start, std::vector<draw::Rect>{}), start);

    kit::ColorPanel& panel = kit::ColorPanel::shared();
    panel.orderFrontPanel();
    // The start frame covers x 500 to 900 and y 200 to 500, so an origin at (600, 250) puts the
    // panel on top of it and forces a move.
    panel.setFrameOrigin({600, 250});
    const draw::Rect moved = cascade.nextWindowFrameFromStartingFrame(start, std::vector<draw::Rect>{});
    EXPECT_FALSE(draw::intersectsRect(moved, panel.frame()));
    panel.orderOut(nullptr);
    // The same cascade answers with the start frame again: visibility is looked up on each call,
    // and the earlier move leaves no offset behind.
    EXPECT_EQ(cascade.nextWindowFrameFromStartingFrame(start, std::vector<draw::Rect>{}), start);
}

TEST_F(AppColorPanelTest, AfterLaunchThePanelOffersOpacityAndTheWindowsFollowTheDesktopsColours) {
    kit::Application& app = kit::Application::shared();
    kit::Window window(draw::Rect(100, 100, 200, 150));
    window.orderFront(nullptr);
    // Draws what is pending and then reports whether nothing is left. It has to run before each
    // palette change whose effect is checked, or an old redraw request could pass for a new one.
    auto clean = [&] {
        window.displayIfNeeded();
        return !window.viewsNeedDisplay();
    };
    // Before the launch the controller does not listen.
    ASSERT_TRUE(clean());
    kit::changeDesktopPaletteForTesting();
    // The second change brings the first palette back, so the part after the launch starts from
    // the colours the test began with.
    kit::changeDesktopPaletteForTesting();
    EXPECT_TRUE(clean());  // only the kit's own widgets were told

    EXPECT_FALSE(kit::ColorPanel::shared().showsAlpha());
    delegate->applicationDidFinishLaunching(app);
    EXPECT_TRUE(kit::ColorPanel::shared().showsAlpha());
    EXPECT_FALSE(kit::ColorPanel::shared().opacitySlider().isHidden());

    ASSERT_TRUE(clean());
    kit::changeDesktopPaletteForTesting();
    EXPECT_TRUE(window.viewsNeedDisplay());
    ASSERT_TRUE(clean());
    kit::changeDesktopPaletteForTesting();  // back again: drawn again as well
    EXPECT_TRUE(window.viewsNeedDisplay());
    window.orderOut(nullptr);
}

}  // namespace
