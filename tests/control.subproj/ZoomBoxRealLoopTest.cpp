// A refused zoom typed into the status bar's zoom box on the real event loop
// and clock, with the alert shown as a sheet on the window: the alert takes
// the window's focus, which commits the box's text again; that commit is no
// new request of the user's, so one alert comes and goes, and the box keeps
// the focus with its text selected for the next try. An alarm bounds a run
// that stalls.
#include <unistd.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "control.subproj/GraphicViewController.h"
#include "kit/Alert.h"
#include "kit/ComboBox.h"
#include "kit/Event.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

class ZoomBoxRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back(a.messageText());
            return long(kit::AlertFirstButtonReturn);
        });
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        ::alarm(0);
        ControlTest::TearDown();
    }
    // Key presses into the key window, as typed.
    void type(const std::string& text) {
        for (char c : text) {
            const std::string k(1, c);
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, k, k, 0, 0, false, window));
        }
    }

    kit::Window* window = nullptr;
    std::vector<std::string> alerts;
};

TEST_F(ZoomBoxRealLoopTest, ARefusedZoomGivesOneAlertAndTheBoxTakesTheNextTry) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {{"abc", "Type the zoom as a percentage, such as 150%."},
                 {"nan", "Zoom value is out of range (5% ... 6400%)"},
                 {"0", "Zoom value is out of range (5% ... 6400%)"},
                 {"10000", "Zoom value is out of range (5% ... 6400%)"}};
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    window = wc->window();
    window->makeKeyAndOrderFront(nullptr);
    kit::ComboBox* box = wc->graphicViewController()->zoomComboBox();
    ASSERT_TRUE(box);

    std::vector<testsupport::RealLoopSteps::Step> steps;
    std::size_t checked = 0;
    for (const auto& c : cases) {
        steps.push_back([&, c] {
            alerts.clear();
            wc->viewModel()->setZoomLevel(1.0);
            ASSERT_TRUE(window->makeFirstResponder(box));
            box->selectText();
            type(std::string(c.typed) + "\r");
        });
        // A few turns for alerts that would follow the first.
        for (int i = 0; i < 3; ++i) steps.push_back([] {});
        steps.push_back([&, c] {
            SCOPED_TRACE(c.typed);
            ASSERT_EQ(alerts.size(), 1u) << "one alert, answered; none after it";
            EXPECT_EQ(alerts[0], c.message);
            EXPECT_EQ(window->attachedSheet(), nullptr);
            EXPECT_TRUE(window->isKeyWindow());
            EXPECT_EQ(window->firstResponder(), box) << "the box keeps the focus";
            EXPECT_TRUE(box->isWholeTextSelected()) << "typing replaces the refused text";
            EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), 1.0);
            type("150\r");
        });
        steps.push_back([&, c] {
            SCOPED_TRACE(c.typed);
            ++checked;
            EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), 1.5);
            EXPECT_EQ(alerts.size(), 1u);
            EXPECT_FALSE(box->isEditing());
        });
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(checked, std::size(cases)) << "every case was typed and checked";
}

}  // namespace
