// The Touch Bar strip of a document window on the real event loop: the
// Option key switches the Zoom and order buttons, and while presenting only
// the presentation bar follows it. A key pressed or released during a
// presentation must not leave the other bars switched the wrong way once
// the presentation ends. An alarm bounds a run that stalls.
#include <unistd.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ZDTouchBarStrip.h"
#include "helpers.subproj/GraphicViewTouchBar.h"
#include "control.subproj/GraphicViewTouchBarStrip.h"
#include "kit/Event.h"
#include "kit/HeldKeys.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/TouchBar.h"
#include "kit/TouchBarItems.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

class TouchBarRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        fnd::UserDefaults::standardUserDefaults().setBool(GraphicViewTouchBarStrip::ShowTouchBarKey, true);
        GraphicViewTouchBarStrip::install();
    }
    void TearDown() override {
        ::alarm(0);
        ControlTest::TearDown();
        ZDTouchBarStrip::setMaker(nullptr);
        kit::TouchBar::setCustomizationStore(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(GraphicViewTouchBarStrip::ShowTouchBarKey);
    }
    // A change of the modifier keys held, as the window system sends it to the key window.
    void flags(unsigned modifiers) { flagsTo(window, modifiers); }
    void flagsTo(kit::Window* to, unsigned modifiers) {
        kit::Event e = kit::Event::other(kit::EventType::FlagsChanged);
        e.modifierFlags = modifiers;
        e.window = to;
        app->postEvent(e);
    }
    void select(GraphicView* view, const std::shared_ptr<Graphic>& g) {
        ZDSelection* s = view->selection();
        s->beginSelectionChange();
        s->clearSelection();
        s->selectGraphics({g});
        s->endSelectionChange();
    }
    kit::Window* window = nullptr;
};

TEST_F(TouchBarRealLoopTest, AKeyChangedWhilePresentingReachesTheOrderButtonsWhenThePresentationEnds) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open();
    wc->showWindow(nullptr);
    window = wc->window();
    window->makeKeyAndOrderFront(nullptr);
    kit::testing::activateFromWindowSystem(*window);
    GraphicView* view = wc->graphicView();
    ASSERT_NE(view, nullptr);
    auto strip = dynamic_cast<GraphicViewTouchBarStrip*>(ZDTouchBarStrip::of(*wc));
    ASSERT_NE(strip, nullptr);
    auto shape = controltest::addBox(view->graphModel(), 100, 100);

    struct Seen {
        std::string forward, back, zoom;
    };
    auto read = [&] {
        Seen seen;
        GraphicViewTouchBar* bar = strip->touchBar();
        auto action = [&](const char* id) -> std::string {
            kit::TouchBarItem* item = bar ? bar->cachedItem(id) : nullptr;
            auto* button = item ? dynamic_cast<kit::TouchBarButton*>(item->view()) : nullptr;
            return button ? std::string(button->action().name()) : std::string("(none)");
        };
        seen.forward = action(MoveForwardTouchBarItemIdentifier);
        seen.back = action(MoveBackTouchBarItemIdentifier);
        seen.zoom = action(ZoomTouchBarItemIdentifier);
        return seen;
    };
    const unsigned alt = kit::EventModifierFlags::Option;
    Seen altHeldBefore, afterReleasedInside, afterPressedInside;
    bool presentedFirst = false, presentedSecond = false;
    testsupport::runRealLoopSteps(
        app, {
                 [&] {
                     select(view, shape);
                     flags(alt);
                 },
                 [&] {
                     altHeldBefore = read();
                     // Alt is still down as the presentation starts (Ctrl+Alt+P).
                     wc->showPresentation(nullptr);
                     presentedFirst = wc->isPresenting();
                 },
                 [&] { flags(0); },
                 [&] {
                     wc->showPresentation(nullptr);
                     select(view, shape);
                 },
                 [&] {
                     afterReleasedInside = read();
                     // The other way round: pressed while presenting, held as it ends.
                     wc->showPresentation(nullptr);
                     presentedSecond = wc->isPresenting();
                 },
                 [&] { flags(alt); },
                 [&] {
                     wc->showPresentation(nullptr);
                     select(view, shape);
                 },
                 [&] {
                     afterPressedInside = read();
                     flags(0);
                 },
             });
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_TRUE(presentedFirst);
    ASSERT_TRUE(presentedSecond);
    EXPECT_EQ(altHeldBefore.forward, "bringForward:");
    EXPECT_EQ(altHeldBefore.back, "sendBackward:");
    EXPECT_EQ(afterReleasedInside.forward, "bringToFront:");
    EXPECT_EQ(afterReleasedInside.back, "sendToBack:");
    EXPECT_EQ(afterReleasedInside.zoom, "zoomIn:");
    EXPECT_EQ(afterPressedInside.forward, "bringForward:");
    EXPECT_EQ(afterPressedInside.back, "sendBackward:");
    EXPECT_EQ(afterPressedInside.zoom, "zoomOut:");
    EXPECT_FALSE(wc->isPresenting());
}

// Alt goes down in one window and comes up while another has the keyboard
// (the window manager's Alt+Tab, Ctrl+Alt+J opening the console): the first
// window hears no release. Back in front, its strip follows the keys held
// then, not the last ones it heard.
TEST_F(TouchBarRealLoopTest, AltReleasedInAnotherWindowLeavesNoSwitchedButtonsBehind) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open();
    auto firstDoc = doc;
    auto otherDoc = std::make_shared<controltest::TestDocument>(1);
    doc = otherDoc;
    DravelWindowController* otherWc = attach();
    doc = firstDoc;
    ASSERT_TRUE(wc && otherWc);
    struct CloseOther {
        std::shared_ptr<controltest::TestDocument> d;
        ~CloseOther() { d->close(); }
    } closeOther{otherDoc};
    wc->showWindow(nullptr);
    otherWc->showWindow(nullptr);
    window = wc->window();
    kit::Window* other = otherWc->window();
    GraphicView* view = wc->graphicView();
    ASSERT_NE(view, nullptr);
    auto strip = dynamic_cast<GraphicViewTouchBarStrip*>(ZDTouchBarStrip::of(*wc));
    ASSERT_NE(strip, nullptr);
    auto shape = controltest::addBox(view->graphModel(), 100, 100);

    struct Seen {
        std::string forward, back, zoom, zoomImage;
    };
    auto read = [&] {
        Seen seen;
        GraphicViewTouchBar* bar = strip->touchBar();
        auto button = [&](const char* id) -> kit::TouchBarButton* {
            kit::TouchBarItem* item = bar ? bar->cachedItem(id) : nullptr;
            return item ? dynamic_cast<kit::TouchBarButton*>(item->view()) : nullptr;
        };
        auto action = [&](const char* id) {
            kit::TouchBarButton* b = button(id);
            return b ? std::string(b->action().name()) : std::string("(none)");
        };
        seen.forward = action(MoveForwardTouchBarItemIdentifier);
        seen.back = action(MoveBackTouchBarItemIdentifier);
        seen.zoom = action(ZoomTouchBarItemIdentifier);
        kit::TouchBarButton* zoom = button(ZoomTouchBarItemIdentifier);
        seen.zoomImage = zoom ? zoom->imageName() : std::string("(none)");
        return seen;
    };
    const unsigned alt = kit::EventModifierFlags::Option;
    Seen emptyAltHeld, emptyBack, shapeAltHeld, shapeBack;
    bool firstKey = false, otherKey = false;
    auto awayAndBack = [&](std::vector<testsupport::RealLoopSteps::Step>& steps, Seen& held, Seen& back) {
        steps.push_back([&] { flags(alt); });
        steps.push_back([&] {
            held = read();
            // The keyboard goes to the other window; Alt comes up there.
            kit::testing::activateAsTheDesktop(*other);
        });
        steps.push_back([&] {
            otherKey = other->isKeyWindow();
            flagsTo(other, 0);
        });
        steps.push_back([&] { kit::testing::activateAsTheDesktop(*window); });
        steps.push_back([&] {
            firstKey = window->isKeyWindow();
            back = read();
        });
    };
    std::vector<testsupport::RealLoopSteps::Step> steps{[&] { kit::testing::activateAsTheDesktop(*window); }};
    awayAndBack(steps, emptyAltHeld, emptyBack);
    steps.push_back([&] { select(view, shape); });
    awayAndBack(steps, shapeAltHeld, shapeBack);
    // Each step long after the echoes of kit's own requests to activate.
    testsupport::runRealLoopSteps(app, steps, 1.2);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_TRUE(otherKey);
    ASSERT_TRUE(firstKey);
    // Alt down in the window itself switches the buttons...
    EXPECT_EQ(emptyAltHeld.zoom, "zoomOut:");
    EXPECT_EQ(shapeAltHeld.forward, "bringForward:");
    EXPECT_EQ(shapeAltHeld.back, "sendBackward:");
    // ...and with no key held once it is back, they are the plain ones.
    EXPECT_EQ(emptyBack.zoom, "zoomIn:");
    EXPECT_EQ(emptyBack.zoomImage, "TouchBar-zoom");
    EXPECT_EQ(shapeBack.forward, "bringToFront:");
    EXPECT_EQ(shapeBack.back, "sendToBack:");
}

// Alt held down as the keyboard goes to another window (Ctrl+Alt+J opens
// the console): the window left behind hears no release, and its strip
// shows the plain buttons while the other window is key, as a click on them
// does the plain command. The keys go through the window system, so Qt's
// record of the held keys says Alt is down while the other window is key.
TEST_F(TouchBarRealLoopTest, AnInactiveWindowsStripShowsThePlainButtonsWhileAltIsHeld) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    namespace qt = kit::qtinput::testing;
    DravelWindowController* wc = open();
    auto firstDoc = doc;
    auto otherDoc = std::make_shared<controltest::TestDocument>(1);
    doc = otherDoc;
    DravelWindowController* otherWc = attach();
    doc = firstDoc;
    ASSERT_TRUE(wc && otherWc);
    struct CloseOther {
        std::shared_ptr<controltest::TestDocument> d;
        ~CloseOther() { d->close(); }
    } closeOther{otherDoc};
    wc->showWindow(nullptr);
    otherWc->showWindow(nullptr);
    window = wc->window();
    kit::Window* other = otherWc->window();
    auto strip = dynamic_cast<GraphicViewTouchBarStrip*>(ZDTouchBarStrip::of(*wc));
    ASSERT_NE(strip, nullptr);
    auto zoom = [&] {
        GraphicViewTouchBar* bar = strip->touchBar();
        kit::TouchBarItem* item = bar ? bar->cachedItem(ZoomTouchBarItemIdentifier) : nullptr;
        auto* b = item ? dynamic_cast<kit::TouchBarButton*>(item->view()) : nullptr;
        return b ? std::string(b->action().name()) + " " + b->imageName() : std::string("(none)");
    };
    std::string altHeld, behindWhileHeld, behindAfterRelease;
    bool altSent = false, otherKey = false, heldElsewhere = false;
    testsupport::runRealLoopSteps(
        app, {[&] { kit::testing::activateAsTheDesktop(*window); },
              [&] { altSent = qt::sendKeyToFocus(qt::QtKey::Alt, true, qt::QtModifier::Alt); },
              [&] {
                  altHeld = zoom();
                  kit::testing::activateAsTheDesktop(*other);
              },
              [&] {
                  otherKey = other->isKeyWindow();
                  heldElsewhere = (kit::heldModifierFlags() & kit::EventModifierFlags::Option) != 0;
                  behindWhileHeld = zoom();
                  // Alt comes up in the other window.
                  qt::sendKeyToFocus(qt::QtKey::Alt, false, 0);
              },
              [&] { behindAfterRelease = zoom(); }},
        1.2);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_TRUE(altSent);
    ASSERT_TRUE(otherKey);
    EXPECT_EQ(altHeld, "zoomOut: TouchBar-zoomout") << "Alt down in the key window switches its strip";
    EXPECT_TRUE(heldElsewhere) << "Qt no longer records Alt as held";
    EXPECT_EQ(behindWhileHeld, "zoomIn: TouchBar-zoom") << "the window behind follows the keys held elsewhere";
    EXPECT_EQ(behindAfterRelease, "zoomIn: TouchBar-zoom");
}

}  // namespace
