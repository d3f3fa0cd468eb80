// About, Welcome, Help and Send Feedback on the real event loop, on a desktop
// whose opener and mail program fail (as without a browser or mail client):
// the pages show in the program's own windows, links between them stay
// there, and what the desktop cannot open or compose is said in an alert
// that names the address. An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ZorvAppKit/ZAInternetConfig.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDPageWindows.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/PageWindow.h"
#include "kit/Pasteboard.h"
#include "kit/Screen.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/Workspace.h"
#include "support/RealLoopSteps.h"

namespace fs = std::filesystem;

namespace {

struct PagesDelegate : DravelAppDelegate {
    using DravelAppDelegate::DravelAppDelegate;
    using DravelAppDelegate::showHelpPage;
};

// The address of the page's link with that text, "" when it has none.
std::string linkNamed(const std::string& page, const std::string& text) {
    std::ifstream in(page);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    const std::regex anchor("<a href=\"([^\"]*)\">([^<]*)</a>");
    for (auto it = html.cbegin(); std::regex_search(it, html.cend(), m, anchor); it = m.suffix().first)
        if (m[2] == text) return m[1];
    return {};
}

// The window's top-left corner is not on another's (so neither covers the
// other's title bar), and the window is wholly on the main screen.
void expectClearOfAndOnScreen(const kit::Window& window, const std::vector<const kit::Window*>& others) {
    const draw::Rect f = window.frame();
    for (const kit::Window* o : others) {
        if (!o->isVisible()) continue;
        const draw::Rect g = o->frame();
        EXPECT_FALSE(std::abs(f.minX() - g.minX()) < 10 && std::abs(f.maxY() - g.maxY()) < 10)
            << "\"" << window.title() << "\" at " << f.minX() << "," << f.maxY() << " opens over \"" << o->title()
            << "\" at " << g.minX() << "," << g.maxY();
    }
    const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    EXPECT_TRUE(f.minX() >= screen.minX() && f.minY() >= screen.minY() && f.maxX() <= screen.maxX() &&
                f.maxY() <= screen.maxY())
        << "\"" << window.title() << "\" is not wholly on the screen";
}

struct SeenAlert {
    std::string message, informative;
};

class PageWindowsRealLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        app = &kit::Application::shared();
        bundle = fnd::Bundle::bundleWithPath((fs::path(ZD_SOURCE_DIR) / "resources").string());
        delegate = std::make_unique<PagesDelegate>(defaults, bundle, (home.root() / "t").string(),
                                                       (home.root() / "s").string(), "");
        app->setDelegate(delegate.get());
        // No mail program known to the desktop; the opener and the mail program fail.
        ZAInternetConfig::setProcessRunner([](const std::vector<std::string>&) { return ZAInternetConfig::ProcessResult{}; });
        kit::testing::setDesktopPrograms("false", "false");
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back({a.messageText(), a.informativeText()});
            const long copy = a.responseForTitle("Copy Address");
            return copy != kit::ModalResponseCancel ? copy : long(kit::AlertFirstButtonReturn);
        });
    }
    void TearDown() override {
        kit::testing::setScreensForTesting({});
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setDesktopPrograms("", "");
        ZAInternetConfig::setProcessRunner(nullptr);
        app->setDelegate(nullptr);
        ::alarm(0);
    }
    void send(const char* action) { app->sendAction(kit::Selector(action), nullptr, nullptr); }
    // Turns that let a further answer of the desktop's programs come.
    static void wait(std::vector<testsupport::RealLoopSteps::Step>& steps) {
        for (int i = 0; i < 6; ++i) steps.push_back([] {});
    }

    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    std::shared_ptr<fnd::Bundle> bundle;
    std::unique_ptr<PagesDelegate> delegate;
    kit::Application* app = nullptr;
    std::vector<SeenAlert> alerts;
};

TEST_F(PageWindowsRealLoopTest, PagesShowInTheProgramAndFailedAddressesAreNamed) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // A screen with room for the Welcome window's fixed size (windows are kept on their screen).
    kit::testing::setScreensForTesting({{0, 0, 1440, 900}});
    const std::string help = (fs::path(ZD_SOURCE_DIR) / "resources/Help").string();
    std::string address, subject;
    delegate->getFeedbackAddress(address, subject);
    kit::PageWindow* about = nullptr;
    std::vector<testsupport::RealLoopSteps::Step> steps;

    steps.push_back([&] { send("showAboutPanel:"); });
    steps.push_back([&] {
        about = kit::PageWindow::existing("About");
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->window().isVisible());
        EXPECT_EQ(about->currentPage(), help + "/AboutPanel.html");
        const std::string text = about->shownText();
        EXPECT_NE(text.find("Thanks to ShortcutRecorder."), std::string::npos) << text;
        EXPECT_LT(text.find("Thanks to ShortcutRecorder."), text.find("Made by The Zorv Group."));
        EXPECT_FALSE(about->window().isMainWindow());
        // The same window comes back.
        send("showAboutPanel:");
        EXPECT_EQ(kit::PageWindow::existing("About"), about);
        // A web link goes to the desktop, which cannot open it.
        about->followLink(ZDShortcutRecorderProjectPage);
    });
    // However long the desktop takes to answer.
    steps.push_back(testsupport::RealLoopSteps::until([&] { return !alerts.empty(); },
                                                      "the alert for the address the desktop could not open"));
    wait(steps);  // turns where a second alert would come
    steps.push_back([&] {
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, "The address could not be opened.");
        EXPECT_NE(alerts[0].informative.find(ZDShortcutRecorderProjectPage), std::string::npos);
        EXPECT_EQ(kit::Pasteboard::general().stringForType().value_or(""), ZDShortcutRecorderProjectPage);
        // About's own link to the help, as the page gives it: the help opens
        // in its window, and About stays as it was.
        alerts.clear();
        const std::string link = linkNamed(help + "/AboutPanel.html", "ZorvDravel Help");
        ASSERT_FALSE(link.empty());
        about->followLink(link);
    });
    wait(steps);
    steps.push_back([&] {
        EXPECT_TRUE(alerts.empty());
        kit::PageWindow* page = kit::PageWindow::existing("Help");
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page, about);
        EXPECT_TRUE(page->window().isVisible());
        // Placed as a new window: not on About's frame, its title bar in sight, on the screen.
        expectClearOfAndOnScreen(page->window(), {&about->window()});
        EXPECT_EQ(page->currentPage(), help + "/index.html");
        EXPECT_EQ(about->currentPage(), help + "/AboutPanel.html");
        EXPECT_EQ(about->window().title(), "About ZorvDravel");
        EXPECT_NE(about->shownText().find("Thanks to ShortcutRecorder."), std::string::npos) << about->shownText();
        // A link to another page of the help stays in the window.
        page->followLink("documents.html");
        EXPECT_EQ(page->currentPage(), help + "/documents.html");
        send("showHelp:");
    });
    steps.push_back([&] {
        kit::PageWindow* page = kit::PageWindow::existing("Help");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->window().isVisible());
        EXPECT_EQ(page->currentPage(), help + "/index.html");
        // A page that is no part of the help is said so in the window.
        delegate->showHelpPage("../Templates/secret.html");
        EXPECT_EQ(page->currentPage(), "");
        EXPECT_NE(page->shownText().find("is not part of the ZorvDravel Help"), std::string::npos) << page->shownText();
        send("openWelcomeDocument:");
    });
    steps.push_back([&] {
        kit::PageWindow* page = kit::PageWindow::existing("Welcome");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->window().isVisible());
        EXPECT_EQ(page->currentPage(), help + "/Welcome/index.html");
        EXPECT_EQ(page->window().contentMinSize(), draw::Size(800, 666));
        EXPECT_EQ(page->window().contentMaxSize(), draw::Size(800, 666));
        EXPECT_EQ(page->window().contentRect().size, draw::Size(800, 666));
        expectClearOfAndOnScreen(page->window(), {&about->window(), &kit::PageWindow::existing("Help")->window()});
        // Welcome's link to the help leaves Welcome as it is too.
        kit::PageWindow* helpPage = kit::PageWindow::existing("Help");
        ASSERT_NE(helpPage, nullptr);
        helpPage->showPage(help + "/documents.html");
        const std::string welcomeLink = linkNamed(help + "/Welcome/index.html", "ZorvDravel Help");
        ASSERT_FALSE(welcomeLink.empty());
        page->followLink(welcomeLink);
        EXPECT_EQ(page->currentPage(), help + "/Welcome/index.html");
        EXPECT_EQ(helpPage->currentPage(), help + "/index.html");
        EXPECT_TRUE(alerts.empty());
        send("sendFeedback:");
    });
    steps.push_back(testsupport::RealLoopSteps::until([&] { return !alerts.empty(); },
                                                      "the alert for the mail the desktop could not compose"));
    wait(steps);
    steps.push_back([&] {
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, "The feedback mail could not be composed.");
        ASSERT_FALSE(address.empty());
        EXPECT_NE(alerts[0].informative.find(address), std::string::npos) << alerts[0].informative;
    });
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, steps));
}

}  // namespace
