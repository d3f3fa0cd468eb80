/*
 * Turns stored window settings into opened document windows and checks what comes back out of
 * them. A test fills a dictionary, hands it to open() and reads the frame, sidebars, view type and
 * zoom from the controller. The tests that reopen a window write the settings with
 * propertyListRepresentation(), put them in doc->info, remove the controller and attach() a new
 * one to the same document. Screen frames, user defaults and the inspector workspace outlive a
 * single window, so tests that change them put them back before they end.
 */
#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDPaneController.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

using WindowInfoTest = ControlTest;

// Holds the frame as text, so {60, 80, 1200, 700} is stored as "{{60, 80}, {1200, 700}}". No
// sidebar keys are set here: a caller that wants the frame used unchanged must add "ShowInfo" and
// "Sidebar" itself, or the window opens wider than the rectangle given.
fnd::Value frameInfo(const draw::Rect& r) {
    fnd::Value info{fnd::Dictionary{}};
    info.set("Frame", ZDStringFromRect(r));
    return info;
}

// Relies on the outline sidebar being the first split view item. The thickness can be read while
// the sidebar is hidden, which SidebarStateTable depends on.
double sidebarWidth(DravelWindowController* wc) { return wc->splitView()->splitViewItems()[0].thickness; }

TEST_F(WindowInfoTest, EmptyInformationGivesTheDefaults) {
    DravelWindowController* wc = open(1);
    display();
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
    EXPECT_EQ(sidebarWidth(wc), 200);
    EXPECT_EQ(wc->canvasController()->viewType(), 0);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_FALSE(wc->viewModel()->rulersVisible());
    EXPECT_EQ(wc->window()->frame(), wc->defaultWindowFrame());
}

// The Floating workspace shows the inspectors in windows of their own: a
// document window opened while it is chosen has no inspector sidebar, even
// one stored with it shown. Back in the Sidebar workspace the same document
// opens with its sidebar.
TEST_F(WindowInfoTest, AWindowOpenedInTheFloatingWorkspaceShowsNoInspectorSidebar) {
    registerInspectorPanes();
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    // The destructor also runs when an ASSERT leaves the test early. Without it a Floating
    // workspace or its windows would stay in the registry and change what later tests open.
    struct Restore {
        ZDInspectorRegistry* registry;
        ~Restore() {
            registry->switchToDefaultWorkspace();
            registry->removeAllFloatingWindows();
        }
    } restore{registry};
    fnd::Value info = frameInfo({40, 100, 1100, 600});
    info.set("ShowInfo", true);
    info.set("Sidebar", true);
    // Floating comes first, so the second pass also proves that the way back to the Sidebar
    // workspace works.
    for (bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "Floating" : "Sidebar");
        if (floating) registry->switchToFloating();
        else registry->switchToDefaultWorkspace();
        // Stops here if the switch did not take effect, since the checks below would then be made
        // against the wrong workspace.
        ASSERT_EQ(registry->hasEmbeddedInspectors(), !floating);
        DravelWindowController* wc = open(1, info);
        display();
        EXPECT_EQ(wc->isShowingInspectorSidebar(), !floating);
        EXPECT_EQ(wc->viewModel()->isShowingInspectorSidebar(), !floating);
        // Ends the pass without a window or document left over, so the next workspace is tried on
        // a fresh one.
        doc->close();
        doc.reset();
    }
}

// With neither "ShowInfo" nor "Sidebar" stored, the frame is taken as lacking both side panes and
// is widened by 296 + 172 = 468, so 600 becomes 1068. The growth goes to the right: x stays at 100
// and the height at 500.
TEST_F(WindowInfoTest, StoredFrameWithoutSidebarKeysGrowsBySidebarAndInspector) {
    DravelWindowController* wc = open(1, frameInfo({100, 100, 600, 500}));
    draw::Rect f = wc->window()->frame();
    EXPECT_EQ(f.size.width, 600 + 296 + 172);
    EXPECT_EQ(f.origin.x, 100);
    EXPECT_EQ(f.size.height, 500);
}

// Once the keys are present the width already counts the panes, so 900 stays 900 even though the
// outline sidebar is stored as hidden.
TEST_F(WindowInfoTest, StoredFrameWithSidebarKeysIsUsedAsStored) {
    fnd::Value info = frameInfo({100, 100, 900, 500});
    info.set("ShowInfo", true);
    info.set("Sidebar", false);
    DravelWindowController* wc = open(1, info);
    EXPECT_EQ(wc->window()->frame().size.width, 900);
    EXPECT_FALSE(wc->isShowingOutlineSidebar());
}

// One row of stored settings with the results expected from them. The width is checked for hidden
// sidebars too: they still report 200.
struct SidebarCase {
    const char* name;
    fnd::Value info;
    bool shown;
    double width;
    int viewType;
};

TEST_F(WindowInfoTest, SidebarStateTable) {
    // Adds "ShowInfo" to every row, so that a row spells out just the sidebar keys it is about.
    auto with = [](std::initializer_list<std::pair<const std::string, fnd::Value>> items) {
        fnd::Value v{fnd::Dictionary(items)};
        v.set("ShowInfo", true);
        return v;
    };
    // The row with tab 4 expects view type 0, which holds while this preference is absent, so a
    // value left in the defaults must go first.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("StencilBrowserDisplayPreference");
    // A width below the minimum is not raised to it: 150 gives the default 200, while 172 is kept.
    // The older keys win over "Sidebar": an open drawer without a "DrawerTab", or a closed one,
    // hides the sidebar although "Sidebar" is true, and "RightSidebar" shows it although "Sidebar"
    // is false.
    const SidebarCase cases[] = {
        {"narrow width", with({{"SidebarWidth", 150}}), true, 200, 0},
        {"minimum width", with({{"SidebarWidth", 172}}), true, 172, 0},
        {"drawer open without tab", with({{"DrawerOpen", true}, {"Sidebar", true}}), false, 200, 0},
        {"drawer closed", with({{"DrawerOpen", false}, {"DrawerTab", "x"}, {"Sidebar", true}}), false, 200, 0},
        {"drawer open with tab", with({{"DrawerOpen", true}, {"DrawerTab", ""}}), true, 200, 0},
        {"right sidebar", with({{"RightSidebar", true}, {"Sidebar", false}}), true, 200, 0},
        {"stencil tab without the preference", with({{"Sidebar_Tab", 4}}), true, 200, 0},
        {"outline tab", with({{"Sidebar_Tab", 2}}), true, 200, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DravelWindowController* wc = open(1, c.info);
        EXPECT_EQ(wc->isShowingOutlineSidebar(), c.shown);
        EXPECT_EQ(sidebarWidth(wc), c.width);
        EXPECT_EQ(wc->canvasController()->viewType(), c.viewType);
        doc->close();
        doc.reset();
    }
    // The same stored tab 4 that gave view type 0 in the table gives 4 now that the preference is
    // set.
    fnd::UserDefaults::standardUserDefaults().setInteger("StencilBrowserDisplayPreference", 3);
    DravelWindowController* wc = open(1, with({{"Sidebar_Tab", 4}}));
    EXPECT_EQ(wc->canvasController()->viewType(), 4);
    // User defaults are shared by the whole process, so the key must not stay behind for other
    // tests.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("StencilBrowserDisplayPreference");
}

TEST_F(WindowInfoTest, FrameWhoseTopLeftIsOnNoScreenMovesToTheDefaultOrigin) {
    // The screens have to be set before open(), because the stored frame is checked against them
    // while the window is being set up.
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1440, 900}});
    // The point (3000, 3000) lies outside the 1440 by 900 screen. Only the origin is replaced
    // then; the stored size of 900 by 500 fits and is kept.
    fnd::Value info = frameInfo({3000, 3000, 900, 500});
    info.set("ShowInfo", true);
    info.set("Sidebar", true);
    DravelWindowController* wc = open(1, info);
    draw::Rect f = wc->window()->frame();
    EXPECT_EQ(f.size.width, 900);
    EXPECT_EQ(f.size.height, 500);
    EXPECT_EQ(f.origin, wc->defaultWindowFrame().origin);

    // On screen: used as stored.
    doc->close();
    fnd::Value onScreen = frameInfo({40, 100, 900, 500});
    onScreen.set("ShowInfo", true);
    onScreen.set("Sidebar", true);
    wc = open(1, onScreen);
    EXPECT_EQ(wc->window()->frame(), (draw::Rect{40, 100, 900, 500}));
    DravelWindowController::setScreenFramesForTesting({});
}

TEST_F(WindowInfoTest, StoredSizeLargerThanItsScreenIsReducedToTheVisibleArea) {
    // A small primary screen and a larger second one to its right.
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1440, 900}, {1440, -180, 1920, 1080}});
    // Each axis is treated on its own. The second screen spans x from 1440 to 3360 and y from -180
    // to 900. In the last row a width of 2500 exceeds 1920, so x becomes 1440 and the width 1920,
    // while the 700 high frame at y 100 fits and keeps both values. The third row ends at 3300 and
    // 900, just inside.
    const struct {
        draw::Rect stored, expected;
    } cases[] = {
        {{40, 100, 900, 500}, {40, 100, 900, 500}},            // fits: as stored
        {{40, 100, 1800, 1000}, {0, 0, 1440, 900}},            // too large for the primary screen
        {{1500, -100, 1800, 1000}, {1500, -100, 1800, 1000}},  // fits the second screen
        {{1500, 100, 2500, 700}, {1440, 100, 1920, 700}},      // too wide for the second screen
    };
    for (const auto& c : cases) {
        fnd::Value info = frameInfo(c.stored);
        info.set("ShowInfo", true);
        info.set("Sidebar", true);
        DravelWindowController* wc = open(1, info);
        EXPECT_EQ(wc->window()->frame(), c.expected) << ZDStringFromRect(c.stored);
        doc->close();
        doc.reset();
    }
    DravelWindowController::setScreenFramesForTesting({});
}

// The one-time key must be gone from the settings the controller holds after opening, or it could
// act again. "Frame" has to survive its removal.
TEST_F(WindowInfoTest, CascadeFrameIsAppliedOnceAndForgotten) {
    fnd::Value info = frameInfo({40, 100, 800, 500});
    info.set("ShowInfo", true);
    info.set("Sidebar", true);
    info.set("CascadeFrame", true);
    DravelWindowController* wc = open(1, info);
    EXPECT_FALSE(wc->initialPropertyListRepresentation().contains("CascadeFrame"));
    EXPECT_TRUE(wc->initialPropertyListRepresentation().contains("Frame"));
}

TEST_F(WindowInfoTest, RoundTripRestoresFrameZoomSidebarAndInspectorTabs) {
    DravelWindowController* wc = open(2);
    display();
    wc->window()->setFrame({60, 80, 1200, 700});
    // The move is reported by hand, so the test does not depend on the platform delivering it.
    wc->windowDidMove(*wc->window());
    wc->viewModel()->setZoomLevel(2.0, doc->canvas(0));
    // The second canvas gets both a fit and a custom zoom, to show that fitting does not lose the
    // custom level.
    wc->viewModel()->setFitInWindow(true, doc->canvas(1));
    wc->viewModel()->setCustomZoomLevel(0.4, doc->canvas(1));
    wc->splitView()->setItemThickness(0, 230);
    wc->canvasController()->setViewType(2);
    wc->inspectorViewController()->setSelectedTabIdentifiers({"Canvas"});
    wc->setRulersShouldBeVisible(true);

    // Taken while the sidebar is still shown; the hiding and showing below does not affect the
    // settings used for reopening.
    fnd::Value info = wc->propertyListRepresentation();
    EXPECT_EQ(info["Frame"].stringValue(), "{{60, 80}, {1200, 700}}");
    EXPECT_EQ(info["SidebarWidth"].integerValue(), 230);
    EXPECT_EQ(info["Sidebar_Tab"].integerValue(), 2);
    // A hidden sidebar keeps the width it comes back at.
    wc->setIsShowingOutlineSidebar(false);
    EXPECT_EQ(wc->propertyListRepresentation()["SidebarWidth"].integerValue(), 230);
    wc->setIsShowingOutlineSidebar(true);
    EXPECT_TRUE(info["ShowRuler"].boolValue());
    EXPECT_TRUE(info.contains("VisibleRegion"));
    // An entry holds the canvas title, the zoom level and the custom zoom level, in that order. A
    // level of 0.0 marks a fitted canvas, so the second one is stored with 0.0 and 0.4. The size
    // is asserted because the lines below index into the list.
    ASSERT_EQ(info["ZoomValues"].size(), 2u);
    EXPECT_EQ(info["ZoomValues"][0][0].stringValue(), "Canvas 1");
    EXPECT_DOUBLE_EQ(info["ZoomValues"][0][1].realValue(), 2.0);
    EXPECT_DOUBLE_EQ(info["ZoomValues"][1][1].realValue(), 0.0);  // fitted
    EXPECT_DOUBLE_EQ(info["ZoomValues"][1][2].realValue(), 0.4);

    // The settings must be in the document before attach(), where the new controller picks them
    // up. The document object stays the same, so the zoom levels are asked for the very same
    // canvases.
    doc->info = info;
    doc->removeWindowController(wc);
    DravelWindowController* again = attach();
    display();
    EXPECT_EQ(again->window()->frame(), (draw::Rect{60, 80, 1200, 700}));
    EXPECT_EQ(sidebarWidth(again), 230);
    EXPECT_EQ(again->canvasController()->viewType(), 2);
    EXPECT_TRUE(again->viewModel()->rulersVisible());
    EXPECT_DOUBLE_EQ(again->viewModel()->zoomLevelForModel(doc->canvas(0)), 2.0);
    EXPECT_TRUE(again->viewModel()->fitInWindowForModel(doc->canvas(1)));
    EXPECT_DOUBLE_EQ(again->viewModel()->customZoomLevelForModel(doc->canvas(1)), 0.4);
    EXPECT_EQ(again->inspectorViewController()->selectedTabIdentifiers(), std::vector<std::string>{"Canvas"});
}

TEST_F(WindowInfoTest, AWindowStoredAfterANudgeReopensOnTheRectItShowed) {
    // Texts reaching past the shapes at the canvas's top left corner: the
    // canvas reaches past its corner to them. Nudged right or down, the
    // graphics leave room there that the canvas shown keeps; reopened, the
    // window shows that same rect, not the canvas laid out afresh from the
    // moved graphics.
    struct Case {
        const char* what;
        int right, down;  // nudges of everything
    };
    const Case cases[] = {
        {"one nudge right", 1, 0},
        {"three nudges right and down", 3, 3},
        {"two nudges down", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DravelWindowController* wc = open(1);
        ZDModel* m = doc->canvas(0);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({1920, 1080}, nullptr);
        // Ten columns by six rows: box 59 lands at x 9 * 19 = 171 and y 5 * 20 = 100.
        for (int i = 0; i < 60; ++i) addBox(m, (i % 10) * 19.0, (i / 10) * 20.0, "Item " + std::to_string(i));
        display();
        app->processEvents();
        GraphicView* gv = wc->graphicView();
        // The case needs a canvas that reaches left of 0; otherwise the nudges would leave no room
        // to preserve.
        ASSERT_LT(gv->visibleRect().minX(), 0);
        gv->selectAll(nullptr);
        for (int i = 0; i < c.right; ++i) gv->moveRight(nullptr);
        for (int i = 0; i < c.down; ++i) gv->moveDown(nullptr);
        app->processEvents();
        display();
        // Read after the nudges have been processed and drawn, so it is the rectangle on show when
        // the settings are written.
        const draw::Rect shown = gv->visibleRect();
        doc->info = wc->propertyListRepresentation();
        doc->removeWindowController(wc);
        DravelWindowController* again = attach();
        display();
        app->processEvents();
        display();
        EXPECT_EQ(again->graphicView()->visibleRect(), shown);
        doc->removeWindowController(again);
    }
}

TEST_F(WindowInfoTest, AStoredRectFarBeyondTheCanvasLeavesItsSizeAlone) {
    // A file's visible rect is outside input: huge or far off, the canvas
    // keeps the size its graphics give it, and shows them.
    const char* stored[] = {"{{0, 0}, {1e300, 1e300}}", "{{-1e12, -1e12}, {3e12, 3e12}}", "{{0, 0}, {1e9, 800}}"};
    for (const char* r : stored) {
        SCOPED_TRACE(r);
        DravelWindowController* wc = open(1);
        ZDModel* m = doc->canvas(0);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({1920, 1080}, nullptr);
        addBox(m, 100, 100, "Box");
        display();
        app->processEvents();
        // The reference is taken before any stored rectangle is involved.
        const draw::Rect laidOut = wc->graphicView()->canvasRect();
        doc->info = wc->propertyListRepresentation();
        // Replaces just the region in otherwise genuine settings, so a difference can come from
        // nothing else.
        doc->info.set("VisibleRegion", std::string(r));
        doc->removeWindowController(wc);
        DravelWindowController* again = attach();
        display();
        app->processEvents();
        display();
        GraphicView* gv = again->graphicView();
        EXPECT_EQ(gv->canvasRect(), laidOut);
        // An unchanged canvas is not enough: the view must not be scrolled away from it either.
        EXPECT_TRUE(draw::intersectsRect(gv->visibleRect(), laidOut));
        doc->removeWindowController(again);
    }
}

TEST_F(WindowInfoTest, StencilsStoreNoVisibleRegion) {
    // The document is built by hand because it has to be a palette before attach() connects the
    // window.
    doc = std::make_shared<TestDocument>(1);
    doc->palette = true;
    DravelWindowController* wc = attach();
    EXPECT_FALSE(wc->propertyListRepresentation().contains("VisibleRegion"));
}

TEST_F(WindowInfoTest, WritingBeforeTheWindowLoadsGivesNone) {
    // Constructed directly, without the storyboard, so there is no window to describe. The result
    // is a null value, not an empty dictionary, and closing must not load the window either.
    DravelWindowController unloaded;
    EXPECT_TRUE(unloaded.propertyListRepresentation().isNull());
    unloaded.closeWindow();
    EXPECT_EQ(unloaded.windowIfAvailable(), nullptr);
    EXPECT_FALSE(unloaded.isWindowLoaded());
}

// Text that cannot be parsed raises no error; the caller receives zeros and cannot tell them from
// a stored zero rectangle.
TEST_F(WindowInfoTest, UnparsableFrameReadsAsZeroRectangle) {
    EXPECT_EQ(ZDRectFromString("not a rectangle"), (draw::Rect{}));
    EXPECT_EQ(ZDRectFromString("{{1, 2}, {3, 4}}"), (draw::Rect{1, 2, 3, 4}));
}

}  // namespace
