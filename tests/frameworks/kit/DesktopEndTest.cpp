// The end of the desktop at the end of main: the widgets of controls out of
// any window go with it; a window still on the desktop is reported and fails
// the exit status; a window destroyed after the end aborts with a report.
// Each case ends its own process (the toolkit cannot start again after it).

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Button.h"
#include "kit/DesktopEnd.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/PopUpButton.h"
#include "kit/QtInputTesting.h"
#include "kit/Window.h"

using namespace kit;

namespace {

class DesktopEnd : public kittest::KitTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        KitTest::SetUp();
    }
};

// A button shown in a window, then taken out of it: its widget is left
// without a window, and its owner holds it past the end.
std::unique_ptr<View> controlOutOfAnyWindow(Window& w) {
    w.makeKeyAndOrderFront(nullptr);
    Button* b = w.contentView()->addSubview(std::make_unique<Button>(draw::Rect(10, 10, 80, 24), "Press"));
    w.displayIfNeeded();
    return b->removeFromSuperview();
}

}  // namespace

TEST_F(DesktopEnd, AControlOutOfAnyWindowLosesItsWidgetAtTheEndAndMayGoLater) {
    EXPECT_EXIT(
        {
            auto w = std::make_unique<Window>(draw::Rect(100, 100, 300, 200));
            std::unique_ptr<View> kept = controlOutOfAnyWindow(*w);
            w.reset();  // as the program's objects go before the end
            const int status = endDesktop(0);
            kept.reset();  // as a static destructor would, after the end
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

// A control held by an object Qt deletes later (a file panel's accessory
// view, its dialog closed as Quit came): the deletion is done at the end,
// while the desktop still runs, and neither aborts nor fails the exit.
TEST_F(DesktopEnd, AControlThatQtDeletesLaterGoesAtTheEndWhileTheDesktopRuns) {
    EXPECT_EXIT(
        {
            auto w = std::make_unique<Window>(draw::Rect(100, 100, 300, 200));
            std::unique_ptr<View> accessory = controlOutOfAnyWindow(*w);
            w.reset();
            kit::testing::holdUntilQtDeletesLater(std::move(accessory));
            std::_Exit(endDesktop(0));
        },
        ::testing::ExitedWithCode(0), "");
}

// Pop-up buttons' widgets out of any window, each with a list window of its
// own (made when the list was opened from the keyboard, as when a screen
// reader lists the items): each list goes with its widget, wherever it stood
// among the top-level widgets, and is not reported as left.
TEST_F(DesktopEnd, AWindowOfAControlsWidgetGoesWithItAndIsNotReportedAsLeft) {
    EXPECT_EXIT(
        {
            auto w = std::make_unique<Window>(draw::Rect(100, 100, 300, 400));
            w->makeKeyAndOrderFront(nullptr);
            std::vector<PopUpButton*> buttons;
            for (int i = 0; i < 12; ++i) {
                auto* b = w->contentView()->addSubview(
                    std::make_unique<PopUpButton>(draw::Rect(10, 10 + 30 * i, 120, 24), false));
                b->addItemsWithTitles({"One", "Two"});
                buttons.push_back(b);
            }
            w->displayIfNeeded();
            namespace qt = qtinput::testing;
            for (PopUpButton* b : buttons) {
                qt::sendKeyToNativeWidget(*b, qt::QtKey::Down, qt::QtModifier::Alt);
                qt::sendKeyToNativeWidget(*b, qt::QtKey::Escape, 0);
            }
            std::vector<std::unique_ptr<View>> kept;
            for (PopUpButton* b : buttons) kept.push_back(b->removeFromSuperview());
            w.reset();
            const int status = endDesktop(0);
            kept.clear();
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DesktopEnd, AWindowStillOnTheDesktopAtTheEndIsReportedAndFailsTheExit) {
    EXPECT_EXIT(
        {
            auto* leaked = new Window(draw::Rect(100, 100, 300, 200));
            leaked->setTitle("Left Behind");
            leaked->makeKeyAndOrderFront(nullptr);
            std::_Exit(endDesktop(0));
        },
        ::testing::ExitedWithCode(ExitCheckFailedStatus), "outlive.*\n.*Left Behind");
}

TEST_F(DesktopEnd, AWindowDestroyedAfterTheEndAborts) {
    EXPECT_EXIT(
        {
            auto w = std::make_unique<Window>(draw::Rect(100, 100, 300, 200));
            w->makeKeyAndOrderFront(nullptr);
            endDesktop(0);
            w.reset();  // a static that owned a window, destroyed after the end
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "a window was destroyed after the desktop ended");
}
