// Windows the window system activates (a click, the window manager), on Qt's
// real event loop and the real clock: a document window becomes key and main,
// a utility panel only key. Every wait is bounded by a few seconds.

#include <chrono>
#include <functional>
#include <memory>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

class WindowActivation : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    void TearDown() override {
        panel.reset();
        second.reset();
        first.reset();
        KitTest::TearDown();
    }
    bool runUntil(const std::function<bool()>& done, double seconds = 3.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            app->processEvents();
            kit::testing::processNativeEvents();
            if (done()) return true;
        }
        return done();
    }
    // Kit's own requests to activate are taken as echoes for a second.
    void waitPastEchoes() { runUntil([] { return false; }, 1.2); }

    std::unique_ptr<Window> first, second, panel;
};

TEST_F(WindowActivation, ADocumentWindowTheUserActivatesBecomesKeyAndMain) {
    first = std::make_unique<Window>(Rect(50, 50, 300, 200));
    second = std::make_unique<Window>(Rect(400, 50, 300, 200));
    first->makeKeyAndOrderFront();
    second->makeKeyAndOrderFront();
    ASSERT_EQ(app->mainWindow(), second.get());
    waitPastEchoes();

    kit::testing::activateFromWindowSystem(*first);
    EXPECT_TRUE(runUntil([&] { return app->mainWindow() == first.get(); }));
    EXPECT_EQ(app->keyWindow(), first.get());
    EXPECT_TRUE(first->isMainWindow());
    EXPECT_FALSE(second->isMainWindow());
}

TEST_F(WindowActivation, AUtilityPanelTheUserActivatesTakesTheKeysButNotMain) {
    first = std::make_unique<Window>(Rect(50, 50, 300, 200));
    panel = std::make_unique<Window>(Rect(400, 50, 200, 200), WindowStyle::Titled | WindowStyle::UtilityWindow);
    first->makeKeyAndOrderFront();
    panel->orderFront(nullptr);
    ASSERT_EQ(app->mainWindow(), first.get());
    waitPastEchoes();

    kit::testing::activateFromWindowSystem(*panel);
    EXPECT_TRUE(runUntil([&] { return app->keyWindow() == panel.get(); }));
    EXPECT_EQ(app->mainWindow(), first.get());
}

}  // namespace
