// A link the desktop cannot open, followed from the second of two windows of
// one document, on the real event loop with the alert as users see it: the
// failure names the address in a box over the window the link was followed
// in, and that window stays in front with the key focus. An alarm bounds a
// run that stalls.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/TestHooks.h"
#include "kit/Workspace.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace fs = std::filesystem;

namespace {

class LinkAlertRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        char pattern[] = "/tmp/zd-link-alert-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        // An opener that fails, as xdg-open does when nothing handles the address.
        const fs::path opener = folder / "opener";
        std::ofstream(opener) << "#!/bin/sh\nexit 3\n";
        fs::permissions(opener, fs::perms::owner_all);
        kit::testing::setDesktopPrograms(opener.string(), "false");
        kit::testing::setShowsAlertBoxes(true);
    }
    void TearDown() override {
        kit::testing::setShowsAlertBoxes(false);
        kit::testing::setDesktopPrograms("", "");
        ::alarm(0);
        std::error_code ec;
        fs::remove_all(folder, ec);
        ControlTest::TearDown();
    }
    static void show(DravelWindowController* wc) {
        wc->showWindow(nullptr);
        wc->window()->makeKeyAndOrderFront(nullptr);
        kit::testing::activateFromWindowSystem(*wc->window());
    }
    fs::path folder;
};

TEST_F(LinkAlertRealLoopTest, TheFailureAlertStandsOverTheWindowTheLinkWasFollowedIn) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    const std::string message = "The address could not be opened.";
    DravelWindowController* first = open(1);
    DravelWindowController* second = attach();
    ASSERT_TRUE(first && second);
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        show(first);
        show(second);
    });
    steps.push_back([&] {
        ASSERT_TRUE(second->window()->isKeyWindow());
        second->openLinkURL("https://example.invalid/zorv-link");
    });
    // The opener runs and fails in later turns.
    for (int i = 0; i < 12; ++i) steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{message});
        EXPECT_TRUE(kit::testing::isShownAlertBoxOver(message, *second->window())) << "over the window followed in";
        EXPECT_FALSE(kit::testing::isShownAlertBoxOver(message, *first->window()));
        EXPECT_TRUE(kit::testing::pressShownAlertButton("OK"));
    });
    for (int i = 0; i < 3; ++i) steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_TRUE(kit::testing::shownAlertBoxes().empty());
        EXPECT_TRUE(second->window()->isKeyWindow()) << "the window followed in keeps the focus";
        EXPECT_FALSE(first->window()->isKeyWindow());
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(kit::testing::unansweredDialogCount(), 0);
}

}  // namespace
