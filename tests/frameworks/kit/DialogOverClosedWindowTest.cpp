// A window that goes away while a dialog is up over it, on Qt's real event
// loop, with the dialog really shown: the Open panel over a document window
// whose document closes meanwhile (a quit that does not save). The panel's
// modal run ends as cancelled and the program goes on.
//
// Dialogs show only on a real display: under the offscreen platform these
// tests skip; key_window_settles_on_x.sh runs them on a private X server
// (ctest's kit.DialogsOverClosedWindowsOnX).
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/DialogSupport.h"
#include "kit/OpenPanel.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;

namespace {

class DialogOverClosedWindow : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        KitTest::TearDown();
    }
};

TEST_F(DialogOverClosedWindow, TheOpenPanelOfAWindowReleasedMeanwhileEndsCancelled) {
    if (dialogs::mustNotShowDialogs()) GTEST_SKIP() << "dialogs are not shown on this platform";
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto window = std::make_unique<Window>(Rect(100, 100, 400, 300));
    window->makeKeyAndOrderFront();
    std::optional<ModalResponse> response;
    bool released = false;
    testsupport::runRealLoopSteps(app, {[&] {
                                            // The window's controller lets it go while the panel
                                            // runs, as a closed document's window goes.
                                            fnd::RunLoop::main().scheduleTimer(0.5, false, [&](fnd::Timer&) {
                                                window->close();
                                                window.reset();
                                                released = true;
                                            });
                                            auto panel = OpenPanel::openPanel();
                                            panel->setCanChooseDirectories(true);
                                            response = panel->runModal();
                                        },
                                        [&] {}});
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_TRUE(released);
    ASSERT_TRUE(response);
    EXPECT_EQ(*response, ModalResponseCancel);
}

}  // namespace
