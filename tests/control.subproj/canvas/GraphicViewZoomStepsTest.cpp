// Stepped zoom: the next value of the zoom list, fit in window turned off,
// one zoom notice per step (also when there is no further step), and the
// exact constants the canvas zooms and rounds with.

#include "tests/control.subproj/ControlTestSupport.h"

#include <algorithm>

#include "canvas/GraphicView.h"
#include "canvas/ZDCanvasConstants.h"
#include "control.subproj/core/DravelViewModel.h"
#include "support/FakeDocumentWindow.h"

namespace {

using controltest::ControlTest;
using controltest::NotificationCounter;

// Holds one canvas at zoom 1, the level the steps start from. wc and gv are plain pointers that
// SetUp fills for each test; the fixture does not own them.
class ZoomSteps : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(1, {}, false);
        gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
        gv->setZoom(1);
    }
    // Selects the canvases in a sidebar of the view's own.
    void selectInSidebar(std::vector<ZDModel*> canvases) {
        sidebarHost.sidebar.selected = std::move(canvases);
        gv->setDocumentWindow(&sidebarHost, wc);
    }
    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    FakeDocumentWindow sidebarHost;
};

TEST_F(ZoomSteps, EachStepGoesToTheNextListValueWithOneNotice) {
    // The window's list: its zoom values and the canvas's custom zoom.
    ASSERT_GE(gv->zoomSteps().size(), 3u);
    // Works out where a step must land from the list and level before it. Both searches need an
    // ascending list: with 0.5, 1 and 2 and a level of 1, in gives 2 and out, walking backwards,
    // gives 0.5. Past either end nothing matches and the level itself is expected.
    auto next = [&](bool in) {
        const std::vector<double> list = gv->zoomSteps();
        const double now = wc->viewModel()->zoomLevel();
        double expected = now;
        if (in) {
            for (double v : list)
                if (v > now) {
                    expected = v;
                    break;
                }
        } else {
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                if (*it < now) {
                    expected = *it;
                    break;
                }
        }
        // The list's 0.05 is a double; the canvas clamps to the single-precision minimum.
        return std::clamp(expected, static_cast<double>(ZDMinZoom), ZDMaxZoom);
    };
    // Up past the top of the list, then down past its bottom.
    for (bool in : {true, false}) {
        // Reaching an end takes at most as many steps as the list has values, so the two extra
        // ones push against it.
        for (std::size_t i = 0; i < gv->zoomSteps().size() + 2; ++i) {
            // Must come before the step, because next reads the current level.
            const double expected = next(in);
            NotificationCounter notices(ZoomLevelDidChangeNotification, wc->viewModel());
            if (in) gv->zoomIn(nullptr);
            else gv->zoomOut(nullptr);
            EXPECT_DOUBLE_EQ(gv->zoom(), expected);
            EXPECT_DOUBLE_EQ(wc->viewModel()->zoomLevel(), expected);
            EXPECT_EQ(notices.count, 1) << (in ? "in to " : "out to ") << expected;
        }
        const std::vector<double> list = gv->zoomSteps();
        // At the minimum, a step out still finds the list's 0.05 below 0.05000000074505806, and
        // the clamp raises it again. Unclamped, the two differ by about 7e-10, too much for
        // EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(gv->zoom(), std::clamp(in ? list.back() : list.front(), static_cast<double>(ZDMinZoom), ZDMaxZoom))
            << "the end of the list stops the steps";
    }
}

TEST_F(ZoomSteps, AStepTurnsFitInWindowOff) {
    wc->viewModel()->setFitInWindow(true);
    gv->zoomIn(nullptr);
    EXPECT_FALSE(wc->viewModel()->fitInWindow());
    // Clearing the flag is not enough: the step must also end above the 1 set in SetUp.
    EXPECT_GT(gv->zoom(), 1);
}

TEST_F(ZoomSteps, ZoomsAreClampedToTheSinglePrecisionMinimumAndTheMaximum) {
    gv->setZoom(0.01);
    // EXPECT_EQ compares exactly, so a minimum kept as the double 0.05 would fail here.
    EXPECT_EQ(gv->zoom(), 0.05000000074505806);
    gv->setZoom(100);
    EXPECT_EQ(gv->zoom(), 64.0);
    // With the list empty, 0.06 is above the minimum and stays; its half, 0.03, is below and is
    // raised to it.
    gv->setZoomSteps({});
    gv->setZoom(0.06);
    gv->zoomOut(nullptr);  // halves without a list, then clamps
    EXPECT_EQ(gv->zoom(), static_cast<double>(ZDMinZoom));
}

TEST(CanvasConstants, ExactValuesAndRoundingModes) {
    EXPECT_EQ(zdcanvas::kHighlightAlpha, 0.60000002384185791);
    EXPECT_EQ(zdcanvas::kLn2, 0.6931471824645996);
    struct Case {
        // Only ties with an even lower neighbour tell the modes apart: 2.5 gives 3 or 2, while 1.5
        // gives 2 in both. The -0 is an integer zero, and a negative zero result equals it too.
        double v, awayFromZero, toEven;
    } cases[] = {{0.5, 1, 0}, {1.5, 2, 2}, {2.5, 3, 2}, {-0.5, -1, -0}, {-2.5, -3, -2}, {7.992, 8, 8}, {2.4, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(zdcanvas::roundHalfAwayFromZero(c.v), c.awayFromZero) << c.v;
        EXPECT_EQ(zdcanvas::roundTiesToEven(c.v), c.toEven) << c.v;
    }
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(1.0717734625362931), 1.07);
    // 0.125 is exact in binary, so this is a true tie; rounding to even would give 0.12.
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(0.125), 0.13);
    // The double nearest 1.005 lies just below it, so rounding its exact binary value would give
    // 1.
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(1.005), 1.01) << "rounded as the decimal it is written as";
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(-0.125), -0.13);
}

}  // namespace

namespace {

class SelectedCanvasZoomSteps : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(3, {}, false);
        gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
        gv->setZoom(1);
    }
    void TearDown() override {
        // The view must let go of sidebarHost, a member that dies with the fixture. gv is null if
        // SetUp stopped early.
        if (gv) gv->setDocumentWindow(wc, wc);
        ControlTest::TearDown();
    }
    // Selects the canvases in a sidebar of the view's own.
    void selectInSidebar(std::vector<ZDModel*> canvases) {
        sidebarHost.sidebar.selected = std::move(canvases);
        gv->setDocumentWindow(&sidebarHost, wc);
    }
    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    FakeDocumentWindow sidebarHost;
};

TEST_F(SelectedCanvasZoomSteps, EverySelectedCanvasStepsWithOneNotice) {
    DravelViewModel* vm = wc->viewModel();
    ZDModel* shown = gv->graphModel();
    ZDModel* second = doc->canvas(1);
    ZDModel* unselected = doc->canvas(2);
    ASSERT_EQ(shown, doc->canvas(0));
    // A level and fit flag unlike the shown canvas's reveal a step taken from the wrong canvas's
    // level.
    vm->setZoomLevel(0.5, second);
    vm->setFitInWindow(true, second);
    vm->setZoomLevel(1, unselected);
    selectInSidebar({shown, second});
    const std::vector<double> list = gv->zoomSteps();
    // Returns z itself when the list has nothing higher, as a step at the top does.
    auto above = [&](double z) {
        for (double v : list)
            if (v > z) return v;
        return z;
    };
    NotificationCounter notices(ZoomLevelDidChangeNotification, vm);
    gv->zoomIn(nullptr);
    EXPECT_EQ(notices.count, 1);
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(shown), above(1));
    EXPECT_DOUBLE_EQ(gv->zoom(), above(1));
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(second), above(0.5)) << "from its own level";
    EXPECT_FALSE(vm->fitInWindowForModel(second));
    EXPECT_DOUBLE_EQ(vm->zoomLevelForModel(unselected), 1) << "a canvas not selected stays";

    // The shown canvas not among them: its zoom stays, the notice still goes once.
    selectInSidebar({second});
    const double before = gv->zoom(), secondBefore = vm->zoomLevelForModel(second);
    NotificationCounter again(ZoomLevelDidChangeNotification, vm);
    gv->zoomOut(nullptr);
    EXPECT_EQ(again.count, 1);
    EXPECT_DOUBLE_EQ(gv->zoom(), before);
    EXPECT_LT(vm->zoomLevelForModel(second), secondBefore);
}

}  // namespace
