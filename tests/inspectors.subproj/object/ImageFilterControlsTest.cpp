// The image filter controls (a slider control and a position control with
// its square picker) and the rounded-rectangle clip.
#include <cairo.h>

#include "draw/Context.h"
#include "inspectors.subproj/object/ZDImageFilterControls.h"
#include "kit/Event.h"
#include "kit/Slider.h"
#include "kit/TextField.h"
#include "tests/inspectors.subproj/object/TypePaneTestSupport.h"

using namespace typetest;

namespace {

using FilterControlsTest = TypePaneTest;

// Checks small composite controls on their own, without a pane or a document selection: their
// layout, how their parts follow one another and which changes reach an observer. Values travel
// two ways, and only those coming from a part of the control are reported, while a value set from
// outside just updates the parts. The picker pulls its drag from the application's event queue, so
// a test posts the later events before it calls mouseDown. The last test paints through two clips
// onto a cairo surface and reads the pixels back.
TEST_F(FilterControlsTest, TheSliderControlLaysOutItsThreeViews) {
    ZDIImageFiltersSliderControl c({0, 0, 200, 19});
    EXPECT_EQ(c.label()->frame(), (draw::Rect{0, 0, 50, 19}));
    EXPECT_EQ(c.input()->frame(), (draw::Rect{165, 0, 35, 19}));
    // The slider fills what the others leave, with gaps of 6: it starts at 50 + 6 = 56 and ends at
    // 165 - 6 = 159, which makes it 103 wide.
    EXPECT_EQ(c.slider()->frame(), (draw::Rect{56, 0, 103, 19}));
    ZDIImageFiltersPositionControl p({0, 0, 200, 35});
    EXPECT_EQ(ZDIImageFiltersPositionControl::controlHeight(), 35);
    EXPECT_EQ(p.label()->frame(), (draw::Rect{0, 6, 50, 19}));
    EXPECT_EQ(p.positionView()->frame(), (draw::Rect{56, 0, 35, 35}));
    // The fields continue with the same gap: 56 + 35 + 6 = 97, then 97 + 40 + 6 = 143.
    EXPECT_EQ(p.xField()->frame(), (draw::Rect{97, 8, 40, 19}));
    EXPECT_EQ(p.yField()->frame(), (draw::Rect{143, 8, 40, 19}));
}

TEST_F(FilterControlsTest, TheValueMovesTheSliderAndTheFieldAndTypingMovesTheSlider) {
    ZDIImageFiltersSliderControl c({0, 0, 200, 19});
    c.setSliderMin(0);
    c.setSliderMax(10);
    std::vector<double> told;
    c.setValueObserver([&](double v) { told.push_back(v); });
    c.setFilterValue(4);
    EXPECT_EQ(c.slider()->doubleValue(), 4);
    EXPECT_EQ(c.input()->stringValue(), "4");
    EXPECT_TRUE(told.empty()) << "a value set from outside is not echoed";
    c.input()->setStringValue("7.5");
    c.inputTyped(c.input());
    EXPECT_EQ(c.slider()->doubleValue(), 7.5);
    EXPECT_EQ(c.filterValue(), 7.5);
    c.slider()->setDoubleValue(2);
    c.sliderMoved(c.slider());
    EXPECT_EQ(c.input()->stringValue(), "2");
    // Typing and moving the slider are reported once each. Updating the other part in return must
    // not report a second time.
    EXPECT_EQ(told, (std::vector<double>{7.5, 2}));
    // Text that is no number beeps and keeps the value.
    const int beeps = app->beepCount();
    c.input()->setStringValue("lots");
    c.inputTyped(c.input());
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(c.filterValue(), 2);
    EXPECT_EQ(c.input()->stringValue(), "2");
}

TEST_F(FilterControlsTest, ThePickerHoldsDragsInsideAndAClickSetsThePositionOnce) {
    ZDPositionControl picker({0, 0, 35, 35});
    std::vector<draw::Point> told;
    picker.setPositionObserver([&](draw::Point p) { told.push_back(p); });
    // A click in the centre without movement: one position, the release adds nothing.
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {17.5, 17.5}, nullptr));
    // The release is already queued, so the tracking ends at once. 17.5 of 35 gives 0.5 on both
    // axes.
    picker.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {17.5, 17.5}, nullptr));
    EXPECT_EQ(told, (std::vector<draw::Point>{{0.5, 0.5}}));
    // A drag past the right and bottom edges holds x at 1 and y at 0.
    told.clear();
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {60, -20}, nullptr));
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {70, -30}, nullptr));  // the same held point
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {70, -30}, nullptr));
    picker.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {10, 10}, nullptr));
    // The press is the first position and the first drag, held at the edge, the second. The later
    // drag and the release lead to the same held point and are not reported again.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], (draw::Point{1, 0}));
    EXPECT_EQ(picker.position(), (draw::Point{1, 0}));
}

TEST_F(FilterControlsTest, ThePositionControlFollowsThePickerAndTypedCoordinates) {
    ZDIImageFiltersPositionControl c({0, 0, 200, 35});
    std::vector<draw::Point> told;
    c.setValueObserver([&](draw::Point p) { told.push_back(p); });
    c.positionView()->setPosition({0.25, 0.75});
    EXPECT_EQ(c.filterValue(), (draw::Point{0.25, 0.75}));
    EXPECT_EQ(c.xField()->stringValue(), "0.25");
    EXPECT_EQ(c.yField()->stringValue(), "0.75");
    c.xField()->setStringValue("0.6");
    c.xTyped(c.xField());
    EXPECT_EQ(c.positionX(), 0.6);
    EXPECT_EQ(c.filterValue(), (draw::Point{0.6, 0.75})) << "typed coordinates update the value too";
    // One report came from the picker and one from the typed x.
    EXPECT_EQ(told.size(), 2u);
    c.setFilterValue({0.1, 0.2});
    EXPECT_EQ(c.positionX(), 0.1);
    EXPECT_EQ(c.yField()->stringValue(), "0.2");
}

TEST_F(FilterControlsTest, ARoundedClipCutsTheCornersAndTwoClipsIntersect) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t* cr = cairo_create(surface);
    {
        // The inner scope ends the drawing context before the surface is flushed and the cairo
        // context destroyed.
        draw::Context ctx(cr);
        clipRoundedRect(ctx, {0, 0, 40, 40}, 10);
        // A radius of 0 clips to a plain rectangle, here the right half. It narrows the first clip
        // instead of replacing it.
        clipRoundedRect(ctx, {20, 0, 20, 40}, 0);
        ctx.setFillColor(draw::Color::blackColor());
        ctx.fillRect({0, 0, 40, 40});
    }
    cairo_surface_flush(surface);
    auto alpha = [&](int x, int y) {
        // Rows are stepped by the surface's stride, and in this format alpha is the top byte of
        // each 32-bit pixel.
        auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return int(reinterpret_cast<std::uint32_t*>(row)[x] >> 24);
    };
    EXPECT_EQ(alpha(39, 0), 0) << "a rounded corner";
    EXPECT_EQ(alpha(30, 20), 255) << "inside both";
    EXPECT_EQ(alpha(10, 20), 0) << "outside the second clip";
    EXPECT_EQ(alpha(39, 20), 255) << "an edge between the corners";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
