// A refused zoom typed into the status bar's zoom box on the real event loop
// and clock, with the alert as users see it: the desktop's message box on
// the window, answered by a click on its OK. The box takes the window's
// focus and activation, which commits the box's text again; that commit is
// no new request of the user's, so one alert comes and goes. After OK the
// box holds the refused text selected: the next try replaces it, and leaving
// the box without correcting it brings the current zoom back without another
// alert. An alarm bounds a run that stalls or storms.
#include <unistd.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "control.subproj/GraphicViewController.h"
#include "kit/ComboBox.h"
#include "kit/Event.h"
#include "kit/NativeWidgetTesting.h"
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
        kit::testing::setShowsAlertBoxes(true);
    }
    void TearDown() override {
        kit::testing::setShowsAlertBoxes(false);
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
    void show(DravelWindowController* wc) {
        wc->showWindow(nullptr);
        window = wc->window();
        window->makeKeyAndOrderFront(nullptr);
        kit::testing::activateFromWindowSystem(*window);
    }
    // A click in the middle of the canvas's visible part, as the window system delivers it.
    void clickCanvas(DravelWindowController* wc) {
        GraphicView* gv = wc->graphicView();
        const draw::Rect r = gv->convertRectToView(gv->visibleRect(), nullptr);
        kit::testing::sendWindowSystemClick(*window, {r.midX(), r.midY()});
    }
    // Turns for an alert that would follow another.
    static void wait(std::vector<testsupport::RealLoopSteps::Step>& steps) {
        for (int i = 0; i < 3; ++i) steps.push_back([] {});
    }

    kit::Window* window = nullptr;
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
    show(wc);
    kit::ComboBox* box = wc->graphicViewController()->zoomComboBox();
    ASSERT_TRUE(box);

    std::vector<testsupport::RealLoopSteps::Step> steps;
    std::size_t checked = 0;
    for (const auto& c : cases) {
        steps.push_back([&, c] {
            wc->viewModel()->setZoomLevel(1.0);
            ASSERT_TRUE(window->makeFirstResponder(box));
            box->selectText();
            type(std::string(c.typed) + "\r");
        });
        wait(steps);
        steps.push_back([&, c] {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{c.message});
            EXPECT_TRUE(box->isEditing()) << "losing the focus to the alert commits nothing";
            EXPECT_EQ(box->stringValue(), c.typed);
            EXPECT_TRUE(kit::testing::pressShownAlertButton("OK"));
        });
        wait(steps);
        steps.push_back([&, c] {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{}) << "none after the one answered";
            EXPECT_TRUE(window->isKeyWindow());
            EXPECT_EQ(window->firstResponder(), box) << "the box keeps the focus";
            EXPECT_TRUE(box->isWholeTextSelected()) << "typing replaces the refused text";
            EXPECT_EQ(box->stringValue(), c.typed);
            EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), 1.0);
            type("150\r");
        });
        wait(steps);
        steps.push_back([&, c] {
            SCOPED_TRACE(c.typed);
            ++checked;
            EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), 1.5);
            EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{});
            EXPECT_FALSE(box->isEditing());
        });
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(checked, std::size(cases)) << "every case was typed and checked";
    EXPECT_EQ(kit::testing::unansweredDialogCount(), 0);
}

// Leaving the box after the alert, without correcting the text: the zoom as
// it is then comes back (also when it changed while the box held the text)
// with no second alert, and the click or Tab goes on.
TEST_F(ZoomBoxRealLoopTest, LeavingARefusedZoomBringsTheCurrentOneBackWithoutAnotherAlert) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    enum class Leave { ClickCanvas, Tab };
    // zoomedTo: the zoom changes (a pinch, the zoom tool) while the box
    // holds the refused text; 0 for none.
    const struct {
        const char* name;
        Leave leave;
        double zoomedTo;
        const char* shown;
    } cases[] = {{"a click on the canvas", Leave::ClickCanvas, 0, "200%"},
                 {"Tab", Leave::Tab, 0, "200%"},
                 {"a click on the canvas after a zoom change", Leave::ClickCanvas, 4.0, "400%"},
                 {"Tab after a zoom change", Leave::Tab, 0.5, "50%"}};
    DravelWindowController* wc = open(1);
    show(wc);
    kit::ComboBox* box = wc->graphicViewController()->zoomComboBox();
    ASSERT_TRUE(box);

    std::vector<testsupport::RealLoopSteps::Step> steps;
    std::size_t checked = 0;
    for (const auto& c : cases) {
        steps.push_back([&, c] {
            wc->viewModel()->setZoomLevel(2.0);
            ASSERT_TRUE(window->makeFirstResponder(box));
            box->selectText();
            type("abc\r");
        });
        wait(steps);
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(kit::testing::shownAlertBoxes().size(), 1u);
            EXPECT_TRUE(kit::testing::pressShownAlertButton("OK"));
        });
        wait(steps);
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{});
            ASSERT_EQ(window->firstResponder(), box);
            if (c.zoomedTo > 0) {
                wc->viewModel()->setZoomLevel(c.zoomedTo);
                EXPECT_EQ(box->stringValue(), "abc") << "the box keeps the text while it holds it";
            }
            if (c.leave == Leave::ClickCanvas) clickCanvas(wc);
            else type("\t");
        });
        wait(steps);
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            ++checked;
            EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{}) << "no second alert";
            EXPECT_FALSE(box->isEditing());
            EXPECT_EQ(box->stringValue(), c.shown) << "the current zoom is back";
            EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), c.zoomedTo > 0 ? c.zoomedTo : 2.0);
            EXPECT_NE(window->firstResponder(), box) << "the focus went on";
            if (c.leave == Leave::ClickCanvas) { EXPECT_EQ(window->firstResponder(), wc->graphicView()); }
        });
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(checked, std::size(cases)) << "every case was typed and checked";
    EXPECT_EQ(kit::testing::unansweredDialogCount(), 0);
}

}  // namespace
