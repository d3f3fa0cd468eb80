// Ending a presentation puts the document window back on its exact frame,
// however the window was placed and sized before.

#include "ControlTestSupport.h"
#include "control.subproj/DravelWindowController.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

using PresentationFrameTest = ControlTest;

TEST_F(PresentationFrameTest, EndingAPresentationRestoresTheExactFrame) {
    DravelWindowController* wc = open(1);
    display();
    kit::Window* w = wc->window();
    const draw::Rect frames[] = {{53, 61, 1031, 707}, {211, 17, 977, 655}};
    for (const draw::Rect& f : frames) {
        SCOPED_TRACE(f.origin.x);
        w->setFrame(f);
        display();
        const draw::Rect before = w->frame();
        wc->showPresentation(nullptr);
        display();
        ASSERT_TRUE(wc->isPresenting());
        EXPECT_TRUE(w->isFullScreen());
        wc->showPresentation(nullptr);
        display();
        EXPECT_FALSE(wc->isPresenting());
        EXPECT_EQ(w->frame(), before);
    }
}

}  // namespace

namespace {

// On screen the toolbar comes back after the window has its frame again: the
// content keeps that frame and the window grows around it.
TEST_F(PresentationFrameTest, AShownWindowWithItsToolbarGetsItsFrameBack) {
    DravelWindowController* wc = open(1);
    kit::Window* w = wc->window();
    w->makeKeyAndOrderFront(nullptr);
    // Inside the test screen, its toolbar, menu bar and borders included.
    w->setFrame({23, 41, 740, 480});
    app->processEvents();
    display();
    ASSERT_TRUE(wc->isToolbarShown());
    const draw::Rect before = w->frame();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        wc->showPresentation(nullptr);
        app->processEvents();
        display();
        ASSERT_TRUE(wc->isPresenting());
        wc->showPresentation(nullptr);
        app->processEvents();
        display();
        ASSERT_FALSE(wc->isPresenting());
        EXPECT_TRUE(wc->isToolbarShown());
        EXPECT_EQ(w->frame(), before);
    }
}

}  // namespace
