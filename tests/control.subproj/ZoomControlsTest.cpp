// The canvas area's zoom controls as widgets: the zoom box (its list, typed
// percentages, refused values), the fit-in-window switch, the selection
// summary, Ctrl and the wheel; and zooms that are no zoom, from any source.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "control.subproj/core/DravelViewModel.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "kit/Application.h"
#include "kit/Screen.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/ZDZoomFormatter.h"
#include "foundation/Log.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/ComboBox.h"
#include "kit/Event.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

using controltest::ControlTest;

// Opens a window on a document with two canvases and keeps raw pointers to its zoom controls. A
// failed ASSERT in SetUp keeps the test body from running, so the tests use box without checking
// it again.
class ZoomControlsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(2);
        area = wc->graphicViewController();
        box = area->zoomComboBox();
        ASSERT_TRUE(box);
    }
    void TearDown() override {
        // The choice handler is static, shared by every combo box; left in place it would answer
        // the lists of later tests too.
        kit::ComboBox::setChoiceHandler(nullptr);
        ControlTest::TearDown();
    }
    // Reads the view model's zoom, not the canvas view's or the box's text; tests compare those
    // separately.
    double zoom() { return wc->viewModel()->zoomLevel(); }

    DravelWindowController* wc = nullptr;
    GraphicViewController* area = nullptr;
    kit::ComboBox* box = nullptr;
};

TEST_F(ZoomControlsTest, TheBoxListsTheZoomValuesAsPercentages) {
    ASSERT_EQ(box->numberOfItems(), 17u);
    EXPECT_EQ(box->numberOfVisibleItems(), 17);
    EXPECT_EQ(box->itemTitleAtIndex(0), "5%");
    EXPECT_EQ(box->itemTitleAtIndex(3), "33.33%");
    EXPECT_EQ(box->itemTitleAtIndex(16), "6400%");
    EXPECT_EQ(box->stringValue(), "100%");
    // Picking from the list zooms as Return would.
    kit::ComboBox::setChoiceHandler([](kit::ComboBox&) { return 8L; });
    // The handler plays the user's pick, item 8, which is 200%. From that one pick the view model,
    // the canvas view, the box's text and its selected item must come to agree.
    EXPECT_EQ(box->popUpList(), 8);
    EXPECT_DOUBLE_EQ(zoom(), 2.0);
    EXPECT_DOUBLE_EQ(wc->graphicView()->zoom(), 2.0);
    EXPECT_EQ(box->stringValue(), "200%");
    EXPECT_EQ(box->indexOfSelectedItem(), 8);
}

// Typed as the user types, on the real loop: a refused value brings the
// desktop's alert box, answered with a click on OK.
TEST_F(ZoomControlsTest, TypedPercentagesZoomAndOutOfRangeOnesAreRefused) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    const char* const notPercentage = "Type the zoom as a percentage, such as 150%.";
    const char* const outOfRange = "Zoom value is out of range (5% ... 6400%)";
    // Typed numbers are percentages, with or without the sign and with spaces tolerated: 150 / 100
    // = 1.5. Both limits are included, so 5 gives 0.05 and 6400 gives 64, while 4 is refused.
    // "inf" and "nan" count as numbers out of range, unlike "abc" and the empty text, which get
    // the other message.
    struct Case {
        const char* typed;
        double zoom;          // 0: refused
        const char* message;  // the alert's
    } cases[] = {{"150", 1.5, nullptr},       {"250%", 2.5, nullptr},     {" 75 % ", 0.75, nullptr},
                 {"5", 0.05, nullptr},        {"6400%", 64, nullptr},     {"10000", 0, outOfRange},
                 {"4", 0, outOfRange},        {"0", 0, outOfRange},       {"-50", 0, outOfRange},
                 {"abc", 0, notPercentage},   {"", 0, notPercentage},     {"inf", 0, outOfRange},
                 {"nan", 0, outOfRange}};
    // The fixture's clock is advanced by hand; the real loop needs one that runs by itself.
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    ::alarm(30);
    // A switch outside the fixture, so it has to be turned off again once the loop has ended.
    kit::testing::setShowsAlertBoxes(true);
    wc->showWindow(nullptr);
    kit::Window* window = wc->window();
    window->makeKeyAndOrderFront(nullptr);
    kit::testing::activateFromWindowSystem(*window);
    // The keys are posted as events, not handled in place. The loop gets to them after the posting
    // step has returned, which is why an empty step follows the typing.
    const auto keys = [&](const std::string& text) {
        for (char ch : text) {
            const std::string k(1, ch);
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, k, k, 0, 0, false, window));
        }
    };
    std::vector<testsupport::RealLoopSteps::Step> steps;
    std::size_t checked = 0;
    // Queues five steps a case: type, let the loop turn, check and answer, let it turn again,
    // check that no further alert came. The steps run after this loop has ended, so each copies c;
    // what they take by reference lives until runRealLoopSteps returns.
    for (const Case& c : cases) {
        steps.push_back([&, c] {
            // A refused case leaves its text in the box, still being edited. Dropping it and going
            // back to 1.0 gives the next case a known start, and 1.0 is what a refusal must leave
            // behind.
            box->abortEditing();
            wc->viewModel()->setZoomLevel(1.0);
            ASSERT_TRUE(window->makeFirstResponder(box));
            box->selectText();
            // Delete clears the selected text; the typing replaces it.
            keys(std::string(*c.typed ? "" : "\x7f") + c.typed + "\r");
        });
        steps.push_back([] {});
        steps.push_back([&, c] {
            SCOPED_TRACE(c.typed);
            // An accepted value ends the editing and shows no alert, so there is nothing to
            // answer. The case is still counted in its last step.
            if (c.zoom > 0) {
                EXPECT_NEAR(zoom(), c.zoom, 1e-6);
                EXPECT_FALSE(box->isEditing());
                EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{});
                return;
            }
            EXPECT_DOUBLE_EQ(zoom(), 1.0);
            EXPECT_TRUE(box->isEditing()) << "the text stays for the user to correct";
            EXPECT_EQ(box->stringValue(), c.typed);
            EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{c.message});
            // Pressed after the checks, since the alert has to be up while its message is
            // compared.
            EXPECT_TRUE(kit::testing::pressShownAlertButton("OK"));
        });
        steps.push_back([] {});
        steps.push_back([&, c] {
            SCOPED_TRACE(c.typed);
            // Counted in the case's last step, so a loop that stopped early shows up as too small
            // a number after the run.
            ++checked;
            EXPECT_EQ(kit::testing::shownAlertBoxes(), std::vector<std::string>{}) << "one alert, answered";
        });
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    kit::testing::setShowsAlertBoxes(false);
    ::alarm(0);
    // The last case, "nan", is a refused one and leaves the box in editing; that ends before the
    // teardown.
    box->abortEditing();
    EXPECT_EQ(checked, std::size(cases)) << "every case was typed and checked";
    EXPECT_EQ(kit::testing::unansweredDialogCount(), 0);
}

TEST_F(ZoomControlsTest, TheFitSwitchAndTheSelectionSummaryAreControls) {
    kit::Button* fit = area->fitInWindowButton();
    ASSERT_TRUE(fit);
    // performClick flips the button's state and runs its action; the second click below must undo
    // both the fit and the removal of the scroller.
    fit->performClick();
    EXPECT_TRUE(wc->viewModel()->fitInWindow());
    EXPECT_EQ(fit->state(), kit::ControlState::On);
    EXPECT_FALSE(area->graphicViewContainer()->hasVerticalScroller());
    fit->performClick();
    EXPECT_FALSE(wc->viewModel()->fitInWindow());
    EXPECT_TRUE(area->graphicViewContainer()->hasVerticalScroller());

    kit::Button* summary = area->selectionButton();
    ASSERT_TRUE(summary);
    auto g = controltest::addBox(doc->canvas(0), 10, 10);
    // No update is asked for here: the summary has to follow the selection by itself.
    wc->viewModel()->currentSelection()->selectGraphic(g);
    EXPECT_EQ(summary->title(), "1 of 1 object selected");
    EXPECT_FALSE(summary->isHidden());
    EXPECT_EQ(summary->action(), kit::Selector("scrollSelectionToVisible:"));
}

// The canvas's zoom basis: with "one device pixel per point" (2) on a 2x
// screen a zoom of 1 is half a window point per canvas point and still shows
// as 100 %; View > True Size Zoom turns the basis 0/1 as one undo step.
TEST(ZoomBasis, TheBasisDividesThePixelsPerPointAndTheShownZoomStays) {
    // This test has no fixture, so it makes sure the application object exists before it builds a
    // view.
    kit::Application::shared();
    // Declared before the portfolio, which keeps a pointer to it, so that it is destroyed after
    // the portfolio.
    fnd::UndoManager undo;
    ZDPortfolio portfolio;
    portfolio.setUndoManager(&undo);
    auto canvas = portfolio.addModelWithUndoManager(&undo);
    DravelViewModel vm;
    vm.setCurrentModel(canvas);
    GraphicView view({0, 0, 400, 300});
    view.setViewModel(&vm);
    view.setZoom(1);
    EXPECT_DOUBLE_EQ(view.baseZoomFactor(), 1.0);
    EXPECT_DOUBLE_EQ(view.pixelsPerPoint(), 1.0);
    canvas->setZoomWYSIWYG(2, nullptr);
    const double backing = kit::Screen::mainScreen().backingScaleFactor();
    // With a backing scale of 2 the basis becomes 2, so the shown zoom of 1 needs 1 / 2 = 0.5
    // pixels per point. On a 1x screen both stay 1, and a scale that is not positive counts as 1.
    EXPECT_DOUBLE_EQ(view.baseZoomFactor(), backing > 0 ? backing : 1.0);
    // The model change re-applies the shown zoom with the new basis.
    EXPECT_DOUBLE_EQ(view.pixelsPerPoint(), 1.0 / view.baseZoomFactor());
    EXPECT_DOUBLE_EQ(view.zoomLevel(), 1.0);
    view.setZoom(2);
    EXPECT_DOUBLE_EQ(view.zoomLevel(), 2.0);
    EXPECT_DOUBLE_EQ(vm.zoomLevel(), 2.0);
    // The menu command toggles 0 and 1 with undo; the shown zoom stays.
    canvas->setZoomWYSIWYG(0, nullptr);
    // Starts from an empty undo stack, so the action name and canUndo() below can come from the
    // menu command alone.
    undo.removeAllActions();
    // The group is opened by hand and closed before undo(), so the command is one complete step.
    undo.beginUndoGrouping();
    view.zoomWYSIWYGAction(nullptr);
    undo.endUndoGrouping();
    EXPECT_EQ(canvas->zoomWYSIWYG(), 1);
    EXPECT_DOUBLE_EQ(view.zoomLevel(), 2.0);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "True Size Zoom");
    undo.undo();
    EXPECT_EQ(canvas->zoomWYSIWYG(), 0);
    // Back at basis 0 the factor is 1, so the shown zoom of 2 is again 2 pixels per point.
    EXPECT_DOUBLE_EQ(view.pixelsPerPoint(), 2.0);
    // Unhooks the view from the view model while both still exist.
    view.setViewModel(nullptr);
}

TEST_F(ZoomControlsTest, CtrlAndTheWheelZoomByPowersOfTwo) {
    // The events go straight to the scroll view, without a loop. The Command flag stands for Ctrl
    // here, and the zoom is multiplied by 2^(lines / 30).
    kit::Event wheel = kit::Event::other(kit::EventType::ScrollWheel);
    wheel.window = wc->window();
    wheel.modifierFlags = kit::EventModifierFlags::Command;
    // Ten notches are thirty scroll lines: twice the zoom, shown at once.
    wheel.deltaY = 10;
    area->graphicViewContainer()->scrollWheel(wheel);
    EXPECT_DOUBLE_EQ(zoom(), 2.0);
    EXPECT_EQ(box->stringValue(), "200%");
    // Twenty notches back are sixty lines: 2.0 x 2^(-60/30) = 0.5.
    wheel.deltaY = -20;
    area->graphicViewContainer()->scrollWheel(wheel);
    EXPECT_DOUBLE_EQ(zoom(), 0.5);
    // One notch: 0.5 x 2^(3/30) = 0.5359..., rounded to two decimals.
    wheel.deltaY = 1;
    area->graphicViewContainer()->scrollWheel(wheel);
    EXPECT_DOUBLE_EQ(zoom(), 0.54);
    // A touchpad's pixels count ten to a line.
    wheel.deltaY = 0;
    wheel.hasPreciseScrollingDeltas = true;
    // Minus 300 pixels are minus thirty lines, which halves 0.54 to 0.27.
    wheel.scrollingDeltaY = -300;
    area->graphicViewContainer()->scrollWheel(wheel);
    EXPECT_DOUBLE_EQ(zoom(), 0.27);
    // The momentum of a gesture begun without Ctrl scrolls, Ctrl or not.
    wheel.modifierFlags = 0;
    // This event, without Ctrl, begins the gesture as a scroll. Were the momentum event after it
    // taken as a zoom, its thirty pixels, three lines, would give 0.27 x 2^(3/30) = 0.289, rounded
    // to 0.29.
    wheel.scrollingDeltaY = 30;
    area->graphicViewContainer()->scrollWheel(wheel);
    wheel.modifierFlags = kit::EventModifierFlags::Command;
    wheel.momentumPhase = kit::EventPhase::Changed;
    area->graphicViewContainer()->scrollWheel(wheel);
    EXPECT_DOUBLE_EQ(zoom(), 0.27);
}

TEST(IncrementZoom, RoundsTheRaisedZoomToTwoDecimals) {
    struct Case {
        double zoom, delta, expected;
    } cases[] = {{1, 30, 2},       {1, -30, 0.5},   {1, 0, 1},       {1, 1, 1.02},  {1, -1, 0.98},
                 {0.1, 3, 0.11},   {3, 60, 12},     {0.013, -1, 0.01}, {1.005, 0, 1.01}, {2.004999, 0, 2.0}};
    // The raised zoom is rounded, not the step: 1 x 2^(1/30) = 1.023 gives 1.02, and 3 x 2^(60/30)
    // gives 12. A step of 0 still rounds. 1.005 has to become 1.01 although its nearest double
    // lies just under it, while 2.004999 has to stay at 2.0. For 0.013 the expected 0.01 is below
    // the range, so the clamp below turns it into ZDMinZoom.
    for (const Case& c : cases) {
        ZoomScrollView view({0, 0, 400, 300});
        auto canvasView = std::make_unique<GraphicView>(draw::Rect{0, 0, 800, 600});
        // Taken before the move: the scroll view owns the canvas view afterwards.
        GraphicView* gv = canvasView.get();
        view.setDocumentView(std::move(canvasView));
        gv->setZoom(c.zoom);
        const double before = gv->zoom();
        view.incrementZoom(c.delta);
        // The canvas view clamps to its own range; inside it the value is exact.
        EXPECT_DOUBLE_EQ(gv->zoom(), std::clamp(c.expected, double(ZDMinZoom), double(ZDMaxZoom)))
            << c.zoom << " " << c.delta << " from " << before;
    }
}

TEST_F(ZoomControlsTest, AStoredZoomThatIsNoZoomBecomesOneWithALogLine) {
    fnd::LogCapture log;
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // An entry is a title, a zoom and a custom zoom. Three of the four numbers are unusable (NaN,
    // -3 and infinity), hence three log lines; the usable 1.0 logs nothing.
    fnd::Value list = fnd::array({fnd::array({"Canvas 1", nan, 1.0}), fnd::array({"Canvas 2", -3.0, inf})});
    area->reloadZoomValues(list);
    DravelViewModel* vm = wc->viewModel();
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(0)), 1.0);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(doc->canvas(1)), 1.0);
    EXPECT_DOUBLE_EQ(vm->customZoomLevelForModel(doc->canvas(1)), 1.0);
    EXPECT_EQ(log.count("is not usable"), 3u);
    // The view model itself takes no such zoom from anybody.
    vm->setZoomLevel(2.0);
    // A bad value from the stored list turns into 1.0, but one set on the view model is ignored:
    // the earlier 2.0 stays.
    for (double bad : {nan, inf, -1.0}) vm->setZoomLevel(bad);
    EXPECT_DOUBLE_EQ(vm->zoomLevel(), 2.0);
}

// Zero, negative, infinite and NaN zooms give a dash. Others are percentages with at most two
// decimals and no trailing zeros, so 0.125 reads 12.5%. A huge finite zoom is cut to a fixed
// "greater than" text, which keeps the length bounded.
TEST(ZoomPercentText, AnyNumberGivesABoundedText) {
    struct Case {
        double zoom;
        const char* text;
    } cases[] = {{1, "100%"},   {0.3333, "33.33%"}, {0.125, "12.5%"},       {64, "6400%"},
                 {0, "\u2014"}, {-1, "\u2014"},    {1e300, ">999999999%"}, {std::numeric_limits<double>::infinity(), "\u2014"},
                 {std::nan(""), "\u2014"}};
    for (const Case& c : cases) EXPECT_EQ(ZDZoomPercentText(c.zoom), c.text) << c.zoom;
}

}  // namespace
