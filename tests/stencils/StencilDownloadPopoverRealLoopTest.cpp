// A download refused while the browser shows in the stencils popover, on the
// real event loop with the desktop's message boxes: the alert stands over
// the popover, a click elsewhere leaves both up, and the popover stays once
// the alert is answered. An alarm bounds a run that hangs.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "StencilTestSupport.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "kit/Event.h"
#include "kit/Popover.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilLibrary.h"
#include "support/RealLoopSteps.h"

using namespace stenciltest;

namespace {

// The alert is recognised by its whole text, here and where the steps check its place and press
// its button, so this string has to equal the browser's message exactly.
constexpr const char* Refusal = "The downloaded stencil has an unusable name.";

bool alertShown() {
    const auto shown = kit::testing::shownAlertBoxes();
    return std::find(shown.begin(), shown.end(), Refusal) != shown.end();
}

// The fixture supplies one stencil folder with a single stencil, Arrows, and switches on real
// alert boxes, which the checks below find by their text.
class StencilDownloadPopoverRealLoop : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        fs::create_directories(root / "Stencils");
        writeStencil(root / "Stencils" / "Arrows.dvstencil", {{"Arrows", {{"Left"}}}});
        ZDStencilLibrary::setStencilFolders({(root / "Stencils").string()});
        kit::testing::setShowsAlertBoxes(true);
    }
    // Undoes SetUp for whatever runs next in the process. The pending alarm has to be cancelled
    // too, since an unhandled SIGALRM would end the process 30 seconds after it was set.
    void TearDown() override {
        kit::testing::setShowsAlertBoxes(false);
        ZDStencilLibrary::setStencilFolders({});
        ::alarm(0);
        StencilTest::TearDown();
    }
};

TEST_F(StencilDownloadPopoverRealLoop, TheRefusalStandsOverThePopoverUntilAnswered) {
    // The real loop runs once per process: after the application has terminated, the steps could
    // not run, so the test skips instead of failing.
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    kit::Window window({100, 100, 760, 520});
    auto browser = std::make_shared<ZDIAllStencils>();
    auto popover = std::make_shared<kit::Popover>();
    popover->setBehavior(kit::PopoverBehavior::Transient);
    popover->setContentViewController(browser);
    popover->setDelegate(browser.get());
    browser->setEnclosingPopover(popover.get());
    // Counts the last four of the five steps. ASSERT_TRUE inside a lambda returns from that lambda
    // alone and the test body carries on, so the total is what shows that the loop got through the
    // list.
    int checked = 0;
    // Each step acts and leaves the outcome to the next one, because posted events are handled by
    // the loop only after the step has returned. The lambdas capture locals by reference, so the
    // window, popover and browser have to outlive the run.
    std::vector<testsupport::RealLoopSteps::Step> steps = {
        [&] {
            window.makeKeyAndOrderFront();
            popover->showRelativeToRect({300, 480, 40, 40}, window.contentView(), draw::RectEdge::MinY);
        },
        [&] {
            // Without a shown popover the refusal would have nothing to stand over, and the later
            // checks would prove nothing.
            ASSERT_TRUE(popover->isShown());
            // The service's name ".." is refused.
            browser->didDownloadStencil({"..", "contents"});
        },
        [&] {
            ++checked;
            ASSERT_TRUE(alertShown());
            EXPECT_TRUE(kit::testing::isShownAlertBoxOver(Refusal, *popover->popoverWindow())) << "over the popover";
            // A click in the document window.
            kit::Application::shared().postEvent(
                kit::Event::mouse(kit::EventType::LeftMouseDown, {40, 40}, &window, 0, 1));
            kit::Application::shared().postEvent(
                kit::Event::mouse(kit::EventType::LeftMouseUp, {40, 40}, &window, 0, 1));
        },
        [&] {
            // The same click that closes the popover in the last step must have no effect here,
            // while the alert is still unanswered.
            ++checked;
            EXPECT_TRUE(popover->isShown()) << "the popover waits for the alert";
            ASSERT_TRUE(alertShown()) << "the alert waits for its answer";
            EXPECT_TRUE(kit::testing::pressShownAlertButton("OK"));
        },
        [&] {
            ++checked;
            EXPECT_FALSE(alertShown()) << "answered";
            EXPECT_TRUE(popover->isShown()) << "the popover stays once the alert is answered";
            // A pop-up again: a click elsewhere closes it.
            kit::Application::shared().postEvent(
                kit::Event::mouse(kit::EventType::LeftMouseDown, {40, 40}, &window, 0, 1));
            kit::Application::shared().postEvent(
                kit::Event::mouse(kit::EventType::LeftMouseUp, {40, 40}, &window, 0, 1));
        },
        [&] {
            ++checked;
            EXPECT_FALSE(popover->isShown());
        },
    };
    testsupport::runRealLoopSteps(&kit::Application::shared(), std::move(steps));
    // Four is one for each step from the alert's first check to the popover's closing; a smaller
    // number means the run ended early.
    EXPECT_EQ(checked, 4) << "every step ran";
    popover->close();
}

}  // namespace
