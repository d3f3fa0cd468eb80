// Presentation mode ended by leaving full screen through the desktop, by
// Escape, or from a window that was already full screen.

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "control.subproj/GraphicViewController.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Event.h"
#include "kit/QtInputTesting.h"
#include "kit/Window.h"
#include "control.subproj/ZDWindowPresentation.h"

using namespace controltest;
namespace qt = kit::qtinput::testing;

namespace {

// The defaulted equality compares member by member, so one EXPECT_EQ on two snapshots covers the
// whole chrome. Full screen is left out on purpose of the comparison: the last test ends outside
// full screen after starting in it, and its snapshots still have to match.
struct Chrome {
    bool sidebar, inspector, statusBar, toolbar, rulers;
    bool operator==(const Chrome&) const = default;
};

// The values are listed in the order of the members. All five are bools, so a swapped pair would
// still compile and would compare the wrong things without a word. The rulers come from the view
// model's setting, not from what the canvas area draws.
Chrome chromeOf(DravelWindowController* wc) {
    return {wc->isShowingOutlineSidebar(), wc->isShowingInspectorSidebar(), wc->isShowingStatusBar(),
            wc->isToolbarShown(), wc->viewModel()->rulersVisible()};
}

class PresentationFullScreenTest : public ControlTest {
protected:
    // Two canvases, with the window shown and laid out before a test reads its chrome or its
    // visible rectangle.
    DravelWindowController* openShown() {
        DravelWindowController* wc = open(2);
        wc->showWindow(nullptr);
        display();
        return wc;
    }
};

TEST_F(PresentationFullScreenTest, LeavingFullScreenThroughTheDesktopOrEscapeEndsThePresentationOnce) {
    DravelWindowController* wc = openShown();
    // Turned on before the snapshots are taken, so that the restored chrome must include rulers.
    wc->setRulersShouldBeVisible(true);
    for (const char* way : {"desktop", "escape"}) {
        SCOPED_TRACE(way);
        const Chrome before = chromeOf(wc);
        // Both counters are made inside the loop and before presenting, so each way of ending
        // starts from zero and the change to the Browse tool is counted too.
        NotificationCounter toolChanges(ZDModeControllerCurrentToolDidChangeNotification, wc->modeController());
        NotificationCounter entered(kit::WindowDidEnterFullScreenNotification, wc->window());

        wc->showPresentation(nullptr);
        ASSERT_TRUE(wc->isPresenting());
        ASSERT_TRUE(wc->window()->isFullScreen());
        EXPECT_EQ(entered.count, 1);
        EXPECT_FALSE(wc->presentation().wasInFullScreen());
        EXPECT_FALSE(wc->isToolbarShown());
        EXPECT_TRUE(wc->isCursorHidden());
        EXPECT_EQ(wc->modeController()->currentTool()->localizedLabel(), "Browse");

        // The loop variable is a C string. Wrapping it in std::string compares the text; a plain
        // == would compare pointers.
        if (std::string(way) == "desktop") {
            qt::setFullScreenByDesktop(*wc->window(), false);
        } else {
            // The key goes through the application's queue, so nothing happens until processEvents
            // runs. Without that call the checks below would still see the window presenting.
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, wc->window()));
            app->processEvents();
        }
        EXPECT_FALSE(wc->window()->isFullScreen());
        EXPECT_FALSE(wc->isPresenting());
        EXPECT_FALSE(wc->graphicViewController()->presentationMode());
        EXPECT_EQ(chromeOf(wc), before);
        EXPECT_EQ(wc->modeController()->currentTool()->localizedLabel(), "Selection");
        EXPECT_FALSE(wc->isCursorHidden());
        EXPECT_EQ(wc->presentationModeTimer(), nullptr);
        // Action mode once, then selection mode when the chrome came back and
        // when presentation ended: three changes, whichever way it ended.
        EXPECT_EQ(toolChanges.count, 3);
    }
}

TEST_F(PresentationFullScreenTest, AfterPresentingTheWindowHasTheZoomScrollAndPlacementItHadBefore) {
    DravelWindowController* wc = openShown();
    ZoomScrollView* scroller = wc->graphicViewController()->graphicViewContainer();
    GraphicView* gv = wc->graphicView();
    ASSERT_TRUE(scroller && gv);
    // Maximizing comes before the zoom and the scroll, because a change of window size also
    // changes the visible rectangle that serves as the reference.
    qt::setMaximizedByDesktop(*wc->window());
    app->processEvents();
    ASSERT_TRUE(qt::isMaximizedOnDesktop(*wc->window()));
    scroller->setZoom(2.0);
    gv->scrollPoint({40, 30});
    display();
    const draw::Rect visible = gv->visibleRect();
    // The second round sets nothing up again: it starts from what the first one restored, so a
    // small drift in zoom or scroll position would show there as well.
    for (const char* way : {"present again", "escape"}) {
        SCOPED_TRACE(way);
        wc->showPresentation(nullptr);
        ASSERT_TRUE(wc->isPresenting());
        display();
        ASSERT_NE(scroller->currentZoom(), 2.0);  // framed to fit while presenting
        if (std::string(way) == "escape") {
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, wc->window()));
            app->processEvents();
        } else {
            wc->showPresentation(nullptr);
        }
        ASSERT_FALSE(wc->isPresenting());
        // Zoom, scroll position and placement are compared after pending events and a layout pass,
        // so work left in the queue at the end of presenting is included.
        app->processEvents();
        display();
        EXPECT_DOUBLE_EQ(scroller->currentZoom(), 2.0);
        EXPECT_DOUBLE_EQ(gv->visibleRect().origin.x, visible.origin.x);
        EXPECT_DOUBLE_EQ(gv->visibleRect().origin.y, visible.origin.y);
        EXPECT_TRUE(qt::isMaximizedOnDesktop(*wc->window()));
        EXPECT_FALSE(wc->window()->isFullScreen());
    }
}

TEST_F(PresentationFullScreenTest, AWindowAlreadyFullScreenPresentsWithoutATransitionAndStaysFullScreen) {
    DravelWindowController* wc = openShown();
    qt::setFullScreenByDesktop(*wc->window(), true);
    ASSERT_TRUE(wc->window()->isFullScreen());
    EXPECT_FALSE(wc->isPresenting());  // a desktop change alone starts nothing
    const Chrome before = chromeOf(wc);

    // Counting begins once the window is full screen. The count is checked before the desktop
    // takes the window out further down, so it covers just the start and end of one presentation.
    NotificationCounter transitions(kit::WindowWillExitFullScreenNotification, wc->window());
    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    EXPECT_TRUE(wc->presentation().wasInFullScreen());
    EXPECT_FALSE(wc->isShowingOutlineSidebar());
    wc->showPresentation(nullptr);
    EXPECT_FALSE(wc->isPresenting());
    EXPECT_TRUE(wc->window()->isFullScreen());
    EXPECT_EQ(transitions.count, 0);
    EXPECT_EQ(chromeOf(wc), before);

    // Presenting again, then the desktop takes the window out of full screen.
    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    // Ending this way must bring the chrome back as well, although the presentation itself had not
    // put the window into full screen.
    qt::setFullScreenByDesktop(*wc->window(), false);
    EXPECT_FALSE(wc->isPresenting());
    EXPECT_EQ(chromeOf(wc), before);
}

}  // namespace
