// Escape in a panel on the real event loop, typed as the desktop delivers
// it: it closes the panel also from a field being edited, but while a
// shortcut is being recorded it only cancels the recording. Escape in a
// document window closes nothing. An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/QtInputTesting.h"
#include "kit/ShortcutRecorder.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;
namespace qi = kit::qtinput::testing;

namespace {

// Puts the main run loop on a steady clock for the length of a test and types Escape into a window
// as a press followed by its release. The test queues steps in pairs, one that types and a later
// one that looks at the result.
class PanelEscapeRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Set after the base set-up, so this is the clock in force when the test body runs.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
    }
    // The pending alarm is cancelled first, also after a skip or a failed assertion. Left running,
    // its signal would end the process in the middle of whatever test came next.
    void TearDown() override {
        ::alarm(0);
        KitTest::TearDown();
    }
    static void escape(Window& w) {
        qi::sendKey(w, qi::QtKey::Escape, true, 0);
        qi::sendKey(w, qi::QtKey::Escape, false, 0);
    }
};

TEST_F(PanelEscapeRealLoop, EscapeClosesAPanelUnlessAShortcutIsBeingRecorded) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // Declared before its controller, so it is destroyed after it and the pointer the controller
    // holds stays good.
    Document document;
    WindowController documentController(std::make_unique<Window>(Rect(100, 100, 500, 400)));
    documentController.setDocument(&document);
    Window* documentWindow = documentController.window();
    // This controller is given no document, which is what makes its window a panel although it has
    // a title bar.
    WindowController panelController(std::make_unique<Window>(
        Rect(200, 200, 320, 200), WindowStyle::Titled | WindowStyle::Closable));
    Window* panel = panelController.window();
    TextField* field = panel->contentView()->addSubview(std::make_unique<TextField>(Rect(20, 150, 200, 22)));
    ShortcutRecorder* recorder =
        panel->contentView()->addSubview(std::make_unique<ShortcutRecorder>(Rect(20, 100, 200, 24)));

    enum class Focus { None, Field, Recording };
    const struct {
        const char* name;
        Focus focus;
        bool closes;
    } cases[] = {{"nothing focused", Focus::None, true},
                 {"a field being edited", Focus::Field, true},
                 {"a shortcut being recorded", Focus::Recording, false}};
    // The steps refer to the locals above, so they have to run before this function returns.
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        documentWindow->makeKeyAndOrderFront();
        escape(*documentWindow);
    });
    steps.push_back([&] { EXPECT_TRUE(documentWindow->isVisible()) << "a document window stays"; });
    for (const auto& c : cases) {
        // The steps run after the loop has ended, so each one carries its own copy of the case.
        steps.push_back([&, c] {
            panel->makeKeyAndOrderFront();
            if (c.focus == Focus::Field) {
                // A failed assertion leaves this step alone, before Escape is sent; the steps
                // after it still run.
                ASSERT_TRUE(panel->makeFirstResponder(field));
                field->selectText();
            } else if (c.focus == Focus::Recording) {
                ASSERT_TRUE(panel->makeFirstResponder(recorder));
                ASSERT_TRUE(recorder->beginRecording());
            } else {
                // Takes the focus away from whatever might hold it, so Escape meets the panel
                // itself.
                panel->makeFirstResponder(nullptr);
            }
            escape(*panel);
        });
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(panel->isVisible(), !c.closes);
            EXPECT_TRUE(documentWindow->isVisible());
            if (c.focus == Focus::Recording) {
                EXPECT_FALSE(recorder->isRecording());
                // Once nothing is recorded, the next Escape closes the panel.
                escape(*panel);
            }
        });
        // Looks at the second Escape, which the recording case alone sends. With two steps for the
        // document window and two for each of three cases, this makes nine.
        if (c.focus == Focus::Recording) steps.push_back([&] { EXPECT_FALSE(panel->isVisible()); });
    }
    testsupport::runRealLoopSteps(app, steps);
    documentController.setDocument(nullptr);
}

}  // namespace
