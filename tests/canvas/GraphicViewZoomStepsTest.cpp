// Stepped zoom: the next value of the zoom list, fit in window turned off,
// one zoom notice per step (also when there is no further step), and the
// exact constants the canvas zooms and rounds with.

#include "support/CanvasHost.h"

#include <algorithm>

#include "canvas/GraphicView.h"
#include "canvas/ZDCanvasConstants.h"
#include "control.subproj/core/DravelViewModel.h"

namespace {

using canvashost::CanvasHostTest;
using canvashost::NoticeCounter;

// The zoom list a document window hands its canvas view: its zoom values
// with the canvas's custom zoom among them.
const std::vector<double> kWindowZoomList = {0.05, 0.1,  0.25, 0.3333, 0.5,  0.75, 1.0,  1.5, 2.0,
                                             4.0,  8.0,  12.0, 16.0,   24.0, 32.0, 48.0, 64.0};

class ZoomSteps : public CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        gv->setZoomSteps(kWindowZoomList);
        gv->setZoom(1);
    }
};

TEST_F(ZoomSteps, EachStepGoesToTheNextListValueWithOneNotice) {
    // The window's list: its zoom values and the canvas's custom zoom.
    ASSERT_GE(gv->zoomSteps().size(), 3u);
    auto next = [&](bool in) {
        const std::vector<double> list = gv->zoomSteps();
        const double now = viewModel()->zoomLevel();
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
        for (std::size_t i = 0; i < gv->zoomSteps().size() + 2; ++i) {
            const double expected = next(in);
            NoticeCounter notices(ZoomLevelDidChangeNotification, viewModel());
            if (in) gv->zoomIn(nullptr);
            else gv->zoomOut(nullptr);
            EXPECT_DOUBLE_EQ(gv->zoom(), expected);
            EXPECT_DOUBLE_EQ(viewModel()->zoomLevel(), expected);
            EXPECT_EQ(notices.count, 1) << (in ? "in to " : "out to ") << expected;
        }
        const std::vector<double> list = gv->zoomSteps();
        EXPECT_DOUBLE_EQ(gv->zoom(), std::clamp(in ? list.back() : list.front(), static_cast<double>(ZDMinZoom), ZDMaxZoom))
            << "the end of the list stops the steps";
    }
}

TEST_F(ZoomSteps, AStepTurnsFitInWindowOff) {
    viewModel()->setFitInWindow(true);
    gv->zoomIn(nullptr);
    EXPECT_FALSE(viewModel()->fitInWindow());
    EXPECT_GT(gv->zoom(), 1);
}

TEST_F(ZoomSteps, ZoomsAreClampedToTheSinglePrecisionMinimumAndTheMaximum) {
    // Both limits are compared exactly: the lower one is 0.05 in single precision widened to
    // double, which differs from the double 0.05 in the ninth decimal place.
    gv->setZoom(0.01);
    EXPECT_EQ(gv->zoom(), 0.05000000074505806);
    gv->setZoom(100);
    EXPECT_EQ(gv->zoom(), 64.0);
    // With an empty list a step out halves: 0.06 becomes 0.03, which lies below the minimum and is
    // raised to it.
    gv->setZoomSteps({});
    gv->setZoom(0.06);
    gv->zoomOut(nullptr);  // halves without a list, then clamps
    EXPECT_EQ(gv->zoom(), static_cast<double>(ZDMinZoom));
}

TEST(CanvasConstants, ExactValuesAndRoundingModes) {
    // Both constants are single-precision values widened to double, so the exact comparison would
    // fail for the double nearest 0.6 or ln 2.
    EXPECT_EQ(zdcanvas::kHighlightAlpha, 0.60000002384185791);
    EXPECT_EQ(zdcanvas::kLn2, 0.6931471824645996);
    struct Case {
        // Ties are where the two modes part: 2.5 goes to 3 or 2, while 1.5 goes to 2 in both. The
        // expected -0 is an integer zero, and as 0.0 and -0.0 compare equal, the sign of a zero
        // result is not checked.
        double v, awayFromZero, toEven;
    } cases[] = {{0.5, 1, 0}, {1.5, 2, 2}, {2.5, 3, 2}, {-0.5, -1, -0}, {-2.5, -3, -2}, {7.992, 8, 8}, {2.4, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(zdcanvas::roundHalfAwayFromZero(c.v), c.awayFromZero) << c.v;
        EXPECT_EQ(zdcanvas::roundTiesToEven(c.v), c.toEven) << c.v;
    }
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(1.0717734625362931), 1.07);
    // 0.125 is exact in binary, so this is a true tie; rounding to even would give 0.12.
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(0.125), 0.13);
    // The double nearest 1.005 lies slightly below it, so scaling by 100 and rounding the plain
    // binary value would give 1.00.
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(1.005), 1.01) << "rounded as the decimal it is written as";
    EXPECT_DOUBLE_EQ(zdcanvas::roundZoomToHundredths(-0.125), -0.13);
}

}  // namespace

namespace {

class SelectedCanvasZoomSteps : public CanvasHostTest {
protected:
    int canvasCount() const override { return 3; }
    void SetUp() override {
        CanvasHostTest::SetUp();
        gv->setZoomSteps(kWindowZoomList);
        gv->setZoom(1);
    }
    // Selects the canvases in the window's sidebar.
    void selectInSidebar(std::vector<ZDModel*> canvases) { host.sidebar.selected = std::move(canvases); }
};

TEST_F(SelectedCanvasZoomSteps, EverySelectedCanvasStepsWithOneNotice) {
    DravelViewModel* vm = viewModel();
    ZDModel* shown = gv->graphModel();
    ZDModel* second = canvasAt(1);
    ZDModel* unselected = canvasAt(2);
    ASSERT_EQ(shown, canvas);
    vm->setZoomLevel(0.5, second);
    vm->setFitInWindow(true, second);
    vm->setZoomLevel(1, unselected);
    selectInSidebar({shown, second});
    const std::vector<double> list = gv->zoomSteps();
    auto above = [&](double z) {
        for (double v : list)
            if (v > z) return v;
        return z;
    };
    NoticeCounter notices(ZoomLevelDidChangeNotification, vm);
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
    NoticeCounter again(ZoomLevelDidChangeNotification, vm);
    gv->zoomOut(nullptr);
    EXPECT_EQ(again.count, 1);
    EXPECT_DOUBLE_EQ(gv->zoom(), before);
    EXPECT_LT(vm->zoomLevelForModel(second), secondBefore);
}

}  // namespace
