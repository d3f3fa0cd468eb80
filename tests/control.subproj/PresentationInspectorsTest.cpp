// Floating inspector windows and other floating panels while the document
// window presents.

#include "ControlTestSupport.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "kit/Window.h"
#include "control.subproj/ZDWindowPresentation.h"

using namespace controltest;

namespace {

// The registry is the one for the main window and is not owned here. Both overrides nest around
// the base fixture: its SetUp runs before the registry is touched, and its TearDown runs after the
// floating windows are gone.
class PresentationInspectorsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        registry->setFloatingInspectorGroups(ZDInspectorRegistry::defaultFloatingInspectorGroups());
    }
    void TearDown() override {
        registry->removeAllFloatingWindows();
        ControlTest::TearDown();
    }
    ZDInspectorRegistry* registry = nullptr;
};

TEST_F(PresentationInspectorsTest, AVisibleFloatingInspectorHidesWhilePresentingAndComesBackWithoutTheSidebar) {
    DravelWindowController* wc = open(1);
    ASSERT_FALSE(registry->controllers().empty());
    // The assertion above guards front(), which is undefined on an empty container.
    ZDInspectorController& floating = *registry->controllers().front();
    registry->showGroup(floating);
    // With the sidebar closed, the floating group is the one inspector on show. It also sets the
    // state the end must return to: bringing the floating window back must not open the sidebar.
    wc->setIsShowingInspectorSidebar(false);
    ASSERT_TRUE(floating.isVisible());

    wc->showPresentation(nullptr);
    EXPECT_TRUE(wc->presentation().wasShowingFloatingInspector());
    EXPECT_FALSE(floating.isVisible());
    EXPECT_FALSE(registry->isAnyFloatingInspectorVisible());

    wc->showPresentation(nullptr);
    EXPECT_TRUE(floating.isVisible());
    EXPECT_FALSE(wc->isShowingInspectorSidebar());
}

TEST_F(PresentationInspectorsTest, HiddenFloatingInspectorsStayHidden) {
    DravelWindowController* wc = open(1);
    // No group was shown first, so the presentation has nothing to remember and its end must not
    // show a floating inspector.
    wc->showPresentation(nullptr);
    EXPECT_FALSE(wc->presentation().wasShowingFloatingInspector());
    wc->showPresentation(nullptr);
    EXPECT_FALSE(registry->isAnyFloatingInspectorVisible());
}

// The Style Tray and the other floating panels (a stencil browser, the font
// panel) leave the screen with the inspectors and come back after; a panel
// hidden before stays hidden, and windows that float over nothing stay.
TEST_F(PresentationInspectorsTest, FloatingPanelsHideWhilePresentingAndThoseShownComeBack) {
    DravelWindowController* wc = open(1);
    kit::Window& tray = ZDStyleWidgetController::shared().panel();
    // The caller owns the panel, which stays off screen until it is ordered front. The level set
    // here is what tells these panels from the normal window below.
    auto floatingPanel = [](const char* title) {
        auto w = std::make_unique<kit::Window>(draw::Rect(40, 40, 200, 120), kit::WindowStyle::Titled |
                                                                              kit::WindowStyle::Closable |
                                                                              kit::WindowStyle::UtilityWindow);
        w->setTitle(title);
        w->setLevel(kit::WindowLevel::Floating);
        return w;
    };
    auto browser = floatingPanel("Stencils");
    auto hidden = floatingPanel("Hidden before");
    auto other = std::make_unique<kit::Window>(draw::Rect(300, 40, 300, 200));  // a normal window of its own
    other->setTitle("Other");
    // The table borrows its pointers; the windows live in the locals above. The last two flags
    // differ just for a floating panel that was shown: it goes from visible to hidden and back.
    // The hidden panel expects false at both checks, the normal window true.
    const struct {
        const char* name;
        kit::Window* window;
        bool shownBefore, shownWhilePresenting;
    } cases[] = {
        {"Style Tray", &tray, true, false},
        {"floating browser", browser.get(), true, false},
        {"panel hidden before", hidden.get(), false, false},
        {"normal window", other.get(), true, true},
    };
    for (const auto& c : cases)
        if (c.shownBefore) c.window->orderFront(nullptr);
    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    // A non-fatal check with the case name reports each wrong window in one run.
    for (const auto& c : cases) EXPECT_EQ(c.window->isVisible(), c.shownWhilePresenting) << c.name << " while presenting";
    wc->showPresentation(nullptr);
    ASSERT_FALSE(wc->isPresenting());
    for (const auto& c : cases) EXPECT_EQ(c.window->isVisible(), c.shownBefore) << c.name << " after presenting";
    // The tray is a shared object that outlives this test, so it is taken off screen by hand. The
    // other windows go away with their unique_ptrs.
    tray.orderOut(nullptr);
}

}  // namespace
