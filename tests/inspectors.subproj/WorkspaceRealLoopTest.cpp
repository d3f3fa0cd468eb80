// The workspaces on the real event loop and clock: the desktop shows and
// hides the floating windows as the user switches. A hard bound (an alarm
// signal) ends a run that stalls.
#include <unistd.h>

#include <filesystem>
#include <map>

#include "InspectorTestSupport.h"
#include "inspectors.subproj/framework/ZDWorkspaceSheet.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/Workspace.h"
#include "support/RealLoopSteps.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "stencils/ZDFloatingStencilWindowController.h"

using namespace inspectortest;

namespace {

class WorkspaceRealLoopTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        RegistryTest::TearDown();
    }
    // Whether the desktop shows the window: read from a label put in it,
    // whose widget is visible only while its window is on screen.
    bool shown(kit::Window& window) {
        auto it = probes_.find(&window);
        // A window made where a closed one was has no probe yet, whatever the map says.
        auto inWindow = [&window](const kit::View* probe) {
            for (const auto& v : window.contentView()->subviews())
                if (v.get() == probe) return true;
            return false;
        };
        if (it != probes_.end() && !inWindow(it->second)) {
            probes_.erase(it);
            it = probes_.end();
        }
        if (it == probes_.end())
            it = probes_.emplace(&window, window.contentView()->addSubview(kit::TextField::labelWithString({2, 2, 40, 16}, "probe"))).first;
        return kit::testing::nativeWidgetState(*it->second).visible;
    }
    // Windows the desktop has on screen, of the controllers and the stencil windows.
    std::size_t onScreen() {
        std::size_t n = 0;
        for (const auto& c : registry->controllers())
            if (c->isWindowLoaded()) n += shown(*c->window());
        for (const auto& w : registry->floatingStencilWindows())
            if (w->isWindowLoaded()) n += shown(*w->window());
        return n;
    }
    std::map<kit::Window*, kit::View*> probes_;
};

TEST_F(WorkspaceRealLoopTest, SwitchingShowsAndHidesTheFloatingWindows) {
    auto& loop = fnd::RunLoop::main();
    const double start = loop.now();
    std::vector<std::size_t> seen;
    // Each reading waits (a few seconds at most) for the windows the switch
    // before it shows or hides: on a loaded machine the desktop may map a
    // window some turns later.
    using Steps = testsupport::RealLoopSteps;
    auto reading = [&](std::size_t expected) {
        return Steps::until([this, expected] { return onScreen() == expected; },
                            std::to_string(expected) + " windows on screen",
                            [&] { seen.push_back(onScreen()); }, 5.0);
    };
    testsupport::runRealLoopSteps(app, {
        [&] { registry->restoreWorkspace(); },
        reading(0),
        [&] { registry->switchToFloating(); },
        reading(1),
        [&] { registry->switchToFloatingTabless(); },
        reading(5),
        [&] { registry->hideAllInspectors(); },
        reading(1),
        [&] { registry->switchToDefaultWorkspace(); registry->closeFloatingStencilWindows(); },
        reading(0),
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_LT(loop.now() - start, 10.0);
    // Sidebar: none; Floating: the inspectors window; Palettes: four windows
    // and the stencil window; hidden: the stencil window alone; Sidebar again: none.
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 5, 1, 0}));
}

// Save Workspace as the user meets it: the desktop's message box on the key
// window, its name field focused with the proposal selected, so what is
// typed replaces it; Save keeps the layout under the typed name.
TEST_F(WorkspaceRealLoopTest, SaveWorkspaceStoresTheNameTypedInItsSheet) {
    if (app->hasTerminated()) GTEST_SKIP() << "the real loop ran in this process already";
    kit::testing::setShowsAlertBoxes(true);
    kit::Window document({200, 200, 400, 300});
    document.makeKeyAndOrderFront();
    kit::testing::activateFromWindowSystem(document);
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"Mine\r", "Mine"}, {"Second\r", "Second"}};
    std::vector<testsupport::RealLoopSteps::Step> steps;
    std::size_t checked = 0;
    auto wait = [&steps] {
        for (int i = 0; i < 3; ++i) steps.push_back([] {});
    };
    for (const auto& c : cases) {
        steps.push_back([&] { ZDWorkspaceSheet::runSaveAlert(*registry); });
        wait();
        steps.push_back([&, c] {
            SCOPED_TRACE(c.stored);
            EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{"Save Workspace"});
            // A prompt for a name, not a warning: the program's icon beside
            // it (where the test run finds the icon; never the warning sign).
            const std::string symbol = kit::testing::shownAlertBoxSymbol("Save Workspace");
            EXPECT_NE(symbol, "warning");
            if (kit::Workspace::applicationIcon(64)) {
                EXPECT_EQ(symbol, "image");
            }
            EXPECT_TRUE(kit::qtinput::testing::typeIntoFocusedWidget(c.typed));
        });
        wait();
        steps.push_back([&, c] {
            SCOPED_TRACE(c.stored);
            if (!kit::testing::shownAlertBoxes().empty()) kit::testing::pressShownAlertButton("Cancel");
            const auto names = registry->sharedWorkspaces();
            EXPECT_NE(std::find(names.begin(), names.end(), c.stored), names.end());
            EXPECT_EQ(std::find(names.begin(), names.end(), "My Workspace"), names.end());
            ++checked;
        });
        wait();
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    kit::testing::setShowsAlertBoxes(false);
    document.orderOut();
    EXPECT_EQ(checked, std::size(cases));
    EXPECT_EQ(kit::testing::unansweredDialogCount(), 0);
}

// The Workspaces window goes with Escape, as with its Done button: the key
// pressed as the desktop delivers it, on the real loop.
TEST_F(WorkspaceRealLoopTest, EscapeClosesTheWorkspacesWindowAsDoneDoes) {
    if (app->hasTerminated()) GTEST_SKIP() << "the real loop ran in this process already";
    namespace qt = kit::qtinput::testing;
    kit::Window* sheet = nullptr;
    bool shownBefore = false, shownAfter = true;
    auto find = [&] {
        for (kit::Window* w : app->orderedWindows())
            if (w->title() == "Workspaces") sheet = w;
    };
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] { ZDWorkspaceSheet::showSheet(*registry); });
    steps.push_back([] {});
    steps.push_back([&] {
        find();
        ASSERT_TRUE(sheet);
        shownBefore = sheet->isVisible() && shown(*sheet);
        qt::sendKey(*sheet, qt::QtKey::Escape, true, 0);
        qt::sendKey(*sheet, qt::QtKey::Escape, false, 0);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        if (sheet) shownAfter = sheet->isVisible() || shown(*sheet);
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(shownBefore);
    EXPECT_FALSE(shownAfter);
}

}  // namespace

// A stencil window the user closes with its title bar's close button is gone
// for good: showing the stencil windows again (the Stencils toolbar item, a
// change of the display preference) brings back only the others, and the
// saved workspace no longer lists it.
TEST_F(WorkspaceRealLoopTest, AStencilWindowClosedByTheUserIsForgotten) {
    if (app->hasTerminated()) GTEST_SKIP() << "the real loop ran in this process already";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zd-closed-stencils-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string first = (dir / "First.dvstencil").string(), second = (dir / "Second.dvstencil").string();
    ZDFloatingStencilWindow* closing = nullptr;
    std::vector<std::string> kept, saved;
    std::size_t shownAfterToggle = 0;
    using testsupport::RealLoopSteps;
    testsupport::runRealLoopSteps(app, {
        [&] {
            closing = registry->addFloatingStencil(first, {100, 700}, true, true);
            registry->addFloatingStencil(second, {400, 700}, true, true);
        },
        [&] { kit::qtinput::testing::requestCloseAsTheDesktop(*closing->window()); },
        RealLoopSteps::until([&] { return registry->floatingStencilWindows().size() < 2; },
                             "the closed window forgotten"),
        [&] { registry->toggleFloatingStencilWindows(); },
        [&] { registry->toggleFloatingStencilWindows(); },
        [&] {
            for (const auto& w : registry->floatingStencilWindows()) {
                kept.push_back(w->stencilPath());
                if (w->isWindowLoaded()) shownAfterToggle += shown(*w->window());
            }
            for (const auto& c : registry->workspace().floatingStencilConfiguration().arrayValue())
                saved.push_back(c["stencil"].stringValue());
        },
    });
    fs::remove_all(dir);
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(kept, (std::vector<std::string>{second}));
    EXPECT_EQ(shownAfterToggle, 1u);
    EXPECT_EQ(saved, (std::vector<std::string>{second}));
}
