// The shared windows of the framework outlive the exit handlers: quitting
// after they were shown must not tear down their Qt widgets late.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "kit/Application.h"
#include "kit/Window.h"

TEST(ProcessExit, QuittingAfterTheSharedWindowsWereShownExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto& tip = ZAMouseTipWindow::sharedMouseTipWindow();
            kit::Application::shared();
            tip.showTextAtPoint("tip", {100, 100});
            tip.hide();
            {
                // Another window shown and closed after the tip window was made.
                kit::Window other(draw::Rect(0, 0, 80, 60), kit::WindowStyle::Titled);
                other.orderFront(nullptr);
            }
            tip.showTextAtPoint("again", {120, 80});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
