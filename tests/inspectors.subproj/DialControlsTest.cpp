// The centre point control, the shadow vector control and the rotation dial, by scripted drags to fake
// targets: snapping to the centre, clamping, the 4/3 of the sample mode,
// ring and inside drags, Shift's 15 degrees (also on a flags change) and
// relative rotations for mixed selections.
#include <cmath>
#include <cstdint>

#include <cairo.h>
#include "InspectorTestSupport.h"
#include "inspectors.subproj/controls/RotationView.h"
#include "inspectors.subproj/controls/ZDCenterPointView.h"
#include "inspectors.subproj/controls/ZDOffsetImageView.h"
#include "inspectors.subproj/controls/ZDShadowVectorView.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "kit/DragAndDrop.h"
#include "kit/Pasteboard.h"
#include "kit/Event.h"

using namespace inspectortest;

namespace {

// Runs the controls without a user: a test puts a control in a small window, gives it a target
// that records what it is sent, replays a pointer path and compares the record with exact numbers.
// The path goes through drag(), which queues the later events before it hands the first one to the
// control's mouseDown. The targets append to vectors, so a test can check how many messages went
// out as well as their values, and clears the vector between steps. A control that ignores a press
// leaves the queued events behind, so those tests drain the queue at the end. The image offset
// control is also drawn into a cairo surface and given a dropped file.
struct CentreTarget : ZDCenterPointViewTarget {
    std::vector<draw::Point> points;
    void setCenterPoint(draw::Point p) override { points.push_back(p); }
};

// Keeps absolute and relative messages in separate lists, so a test can tell that the dial chose
// the right kind and sent nothing of the other.
struct DialTarget : RotationViewTarget {
    std::vector<double> to, by;
    void rotateToDegrees(double d) override { to.push_back(d); }
    void rotateByDegrees(double d) override { by.push_back(d); }
};

class DialControlsTest : public RegistryTest {
protected:
    void SetUp() override {
        // The base comes first: it sets app, which drag() posts to, and the manual clock.
        RegistryTest::SetUp();
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 200, 200});
    }
    // Window coordinates of a point of a flipped view placed at the window's top left.
    draw::Point at(kit::View& v, draw::Point p) { return v.convertPointToView(p, nullptr); }
    // Plays a press at points[0], drags through the remaining points and a release. mouseDown does
    // not return until it has tracked the drag, taking its events from the queue, so the drags and
    // the release have to be queued before it is called. The release is at (0, 0) of the view, far
    // from the path, so a control that took a value from it would add an unexpected entry to the
    // target's list. A single point makes a plain click.
    void drag(kit::View& v, std::vector<draw::Point> points, unsigned flags = 0) {
        for (std::size_t i = 1; i < points.size(); ++i)
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at(v, points[i]), window.get(), flags));
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at(v, {0, 0}), window.get(), flags));
        v.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(v, points[0]), window.get(), flags));
    }
    // The content view owns the views added to it, so the raw pointers that addSubview returns are
    // good for as long as this window. As a fixture member it also outlives the test body.
    std::unique_ptr<kit::Window> window;
};

TEST_F(DialControlsTest, TheCentreSnapsWithinThreePointsAndClampsAtTheEdges) {
    auto* view = window->contentView()->addSubview(std::make_unique<ZDCenterPointView>(draw::Rect{0, 0, 110, 110}));
    CentreTarget target;
    view->setTarget(&target);
    // Tracking area 100 by 100 about (55, 55).
    view->setCenterPoint({0.2, 0.2});
    // Measured from (55, 55) and divided by the 100 of the area: (57, 53) is 2 off on both axes
    // and snaps to 0, (105, 55) gives 50 / 100 = 0.5, and (300, -300) is held at 0.5 and -0.5. The
    // last point is the same again, so four points make three messages.
    drag(*view, {{57, 53}, {105, 55}, {300, -300}, {300, -300}});
    ASSERT_EQ(target.points.size(), 3u);
    EXPECT_EQ(target.points[0], (draw::Point{0, 0})) << "within 3 points of the centre";
    EXPECT_EQ(target.points[1], (draw::Point{0.5, 0}));
    EXPECT_EQ(target.points[2], (draw::Point{0.5, -0.5})) << "clamped; the repeat is not sent";
    EXPECT_EQ(view->centerPoint(), (draw::Point{0.5, -0.5}));

    // The sample mode's model value is the shown one times 4/3 (single precision).
    view->setHasShapeRect(true);
    view->setCenterPoint({0.5, 0.5});
    // Setting 0.5 stores the shown value 0.5 * 0.75 = 0.375, and reading multiplies by the factor.
    // As the factor is 4/3 rounded to single precision, slightly above the true value, the result
    // is a little more than 0.5 and not equal to it, which the next check pins down.
    EXPECT_DOUBLE_EQ(view->centerPoint().x, 0.5 * 0.75 * ZDCenterPointView::ShapeRectFactor);
    EXPECT_GT(view->centerPoint().x, 0.5);
    target.points.clear();
    drag(*view, {{300, 300}});
    ASSERT_EQ(target.points.size(), 1u);
    // The clamp applies to the shown value, at 0.5, before the factor, so the target can receive
    // about 0.667 in this mode.
    EXPECT_DOUBLE_EQ(target.points[0].x, 0.5 * ZDCenterPointView::ShapeRectFactor);

    // Disabled: clicks are ignored.
    view->setEnabled(false);
    target.points.clear();
    drag(*view, {{10, 10}});
    EXPECT_TRUE(target.points.empty());
    // The disabled view never tracked, so the release posted by drag() is still queued; this takes
    // it out.
    app->processEvents();
}

TEST_F(DialControlsTest, ARingClickJumpsAndAnInsideDragTurnsByTheChange) {
    auto* dial = window->contentView()->addSubview(std::make_unique<RotationView>(draw::Rect{0, 0, 100, 100}));
    DialTarget target;
    dial->setTarget(&target);
    dial->setFloatValue(10);
    // On the ring (more than 45 from the centre): straight to the pointer's angle, 90 below the centre.
    drag(*dial, {{50, 98}});
    ASSERT_EQ(target.to.size(), 1u);
    EXPECT_DOUBLE_EQ(target.to[0], 90);
    EXPECT_DOUBLE_EQ(dial->floatValue(), 90);
    // Inside: a click sends nothing; dragging from 0 to 90 degrees turns by 90.
    target.to.clear();
    // The press at (80, 50) is 30 from the centre, inside the ring, and only marks the starting
    // angle 0. The drag to (50, 80) is at 90, and the change is added to the 90 the dial already
    // had, giving 180 and not the pointer's own angle.
    drag(*dial, {{80, 50}, {50, 80}});
    ASSERT_EQ(target.to.size(), 1u);
    EXPECT_DOUBLE_EQ(target.to[0], 180);
    target.to.clear();
    drag(*dial, {{70, 50}});
    EXPECT_TRUE(target.to.empty()) << "a click inside the ring sends nothing";
}

TEST_F(DialControlsTest, ShiftSnapsToFifteenDegreesAlsoOnAFlagsChange) {
    auto* dial = window->contentView()->addSubview(std::make_unique<RotationView>(draw::Rect{0, 0, 100, 100}));
    DialTarget target;
    dial->setTarget(&target);
    dial->setFloatValue(0);
    // Shift held: a ring click at about 37 degrees sends 30... every angle a multiple of 15.
    const double rad = 37 * 6.283185307179586 / 360;
    // The point is 48 from the centre, so it counts as the ring and the angle is taken directly.
    // 37 / 15 is about 2.47, which rounds to 2 steps, or 30.
    drag(*dial, {{50 + 48 * std::cos(rad), 50 + 48 * std::sin(rad)}}, kit::EventModifierFlags::Shift);
    ASSERT_EQ(target.to.size(), 1u);
    EXPECT_EQ(std::fmod(target.to[0], 15), 0);
    EXPECT_DOUBLE_EQ(target.to[0], 30);

    // Pressing Shift during a drag without moving re-evaluates the angle in place.
    dial->setFloatValue(0);
    target.to.clear();
    const double rad2 = 52 * 6.283185307179586 / 360;
    const draw::Point p{50 + 48 * std::cos(rad2), 50 + 48 * std::sin(rad2)};
    // The event is placed at (0, 0), which lies at 225 degrees, itself a multiple of 15. Getting
    // 45 below therefore shows that the dial snaps the angle of the last pointer position and does
    // not read one from the flags event.
    kit::Event flags = kit::Event::mouse(kit::EventType::FlagsChanged, at(*dial, {0, 0}), window.get(),
                                         kit::EventModifierFlags::Shift);
    app->postEvent(flags);
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at(*dial, {0, 0}), window.get()));
    dial->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(*dial, p), window.get()));
    ASSERT_EQ(target.to.size(), 2u);
    // The press comes without Shift and sends the plain 52. The flags change then sends 52 / 15,
    // about 3.47, rounded to 3 steps, or 45.
    EXPECT_DOUBLE_EQ(target.to[0], 52);
    EXPECT_DOUBLE_EQ(target.to[1], 45);
}

TEST_F(DialControlsTest, MixedSelectionsRotateRelativelyAndDimplesSpreadEvenly) {
    auto* dial = window->contentView()->addSubview(std::make_unique<RotationView>(draw::Rect{0, 0, 100, 100}));
    DialTarget target;
    dial->setTarget(&target);
    dial->setIsMultiple(true);
    dial->setFloatValue(20);
    // The pointer goes through 0, 90 and 180 degrees. Each step is sent as the change since the
    // one before, not since the press, so the list is 90, 90 and not 90, 180.
    drag(*dial, {{80, 50}, {50, 80}, {20, 50}});
    EXPECT_EQ(target.by, (std::vector<double>{90, 90}));
    EXPECT_TRUE(target.to.empty());
    EXPECT_DOUBLE_EQ(dial->floatValue(), 20) << "the dial's own angle stays";

    dial->setFloatValue(0);
    dial->setBlipCount(0);
    EXPECT_TRUE(dial->dimpleCentres().empty());
    dial->setBlipCount(4);
    const auto c = dial->dimpleCentres();
    ASSERT_EQ(c.size(), 4u);
    // The first dimple lies at the dial's own angle, here 0, and 40 from the centre: 50 + 40 = 90.
    // The others follow at 360 / 4 = 90 degrees, so the second is straight below at y = 90. The
    // sines and cosines are inexact, hence the tolerance.
    EXPECT_NEAR(c[0].x, 90, 1e-9);
    EXPECT_NEAR(c[1].y, 90, 1e-9) << "90 degrees on, clockwise on screen";

    // Flipped and rotated: the right of the centre reads 90; the shift is kept below 360.
    dial->setIsFlippedAndRotated(true);
    // Unturned, this point is at 0 degrees; the mode adds 90.
    EXPECT_DOUBLE_EQ(dial->angleAtPoint({90, 50}), 90);
    EXPECT_DOUBLE_EQ(dial->angleAtPoint({50, 10}), 0) << "270 + 90 wraps to 0";
}

}  // namespace

namespace {

struct ShadowTarget : ZDShadowVectorViewTarget {
    std::vector<draw::Point> offsets;
    void setShadowVector(draw::Point p) override { offsets.push_back(p); }
};

TEST_F(DialControlsTest, TheShadowVectorSnapsDownAndDiagonallyAndClamps) {
    // Bounds 76 by 76: inner area inset 8, its centre (38, 38).
    auto* view = window->contentView()->addSubview(std::make_unique<ZDShadowVectorView>(draw::Rect{0, 0, 76, 76}));
    ShadowTarget target;
    view->setTarget(&target);
    EXPECT_DOUBLE_EQ(view->smallestInterestingDistance(), 1.0) << "no scale: points";
    // From the centre (38, 38): (39, 50) is (1, 12), and x drops to 0; (48, 49) is (10, 11), and
    // both become the larger, 11; (30, 30) is (-8, -8) and stays; (200, 200) stops at 76 - 10 =
    // 66, which is 66 - 38 = 28. The repeated last point sends nothing.
    drag(*view, {{39, 50}, {48, 49}, {30, 30}, {200, 200}, {200, 200}});
    ASSERT_EQ(target.offsets.size(), 4u);
    EXPECT_EQ(target.offsets[0], (draw::Point{0, 12})) << "straight down within a point";
    EXPECT_EQ(target.offsets[1], (draw::Point{11, 11})) << "onto the diagonal within two points";
    EXPECT_EQ(target.offsets[2], (draw::Point{-8, -8})) << "no snapping up and to the left";
    EXPECT_EQ(target.offsets[3], (draw::Point{28, 28})) << "clamped 10 points inside";

    // At a scale one control point is the scale's smallest interesting distance.
    auto scale = std::make_shared<ZDScale>();
    scale->setScaleEnabled(true, nullptr);
    scale->setDisplay(1, 4, 1, 1, nullptr);
    view->setScale(scale);
    const double u = view->smallestInterestingDistance();
    target.offsets.clear();
    // 10 control points to the right of the centre, so the offset sent is ten of the scale's
    // units.
    drag(*view, {{48, 38}});
    ASSERT_EQ(target.offsets.size(), 1u);
    EXPECT_DOUBLE_EQ(target.offsets[0].x, 10 * u);
    view->setEnabled(false);
    target.offsets.clear();
    drag(*view, {{60, 60}});
    EXPECT_TRUE(target.offsets.empty());
    app->processEvents();
}

}  // namespace

namespace {

struct OffsetTarget : ZDOffsetImageViewTarget {
    std::vector<std::pair<draw::Point, kit::Control*>> offsets;
    // The control is the field the value was typed in, or null when the offset comes from a drag.
    void setImageOffset(draw::Point p, kit::Control* c) override { offsets.emplace_back(p, c); }
};

TEST_F(DialControlsTest, TheImageOffsetDragsSnapsClampsAndShowsInTheFields) {
    auto* view = window->contentView()->addSubview(std::make_unique<ZDOffsetImageView>(draw::Rect{0, 0, 120, 120}));
    auto* x = window->contentView()->addSubview(std::make_unique<ZDTextField>(draw::Rect{0, 130, 60, 22}));
    auto* y = window->contentView()->addSubview(std::make_unique<ZDTextField>(draw::Rect{70, 130, 60, 22}));
    view->setFields(x, y);
    // Called after setFields, since it is here that the fields are expected to take the state of a
    // view without an offset: empty and disabled.
    view->awakeFromNib();
    EXPECT_FALSE(view->isOffsetEnabled());
    EXPECT_EQ(x->stringValue(), "");
    EXPECT_FALSE(x->isEnabled());
    OffsetTarget target;
    view->setOffsetTarget(&target);
    drag(*view, {{60, 60}, {90, 30}});
    EXPECT_TRUE(target.offsets.empty()) << "no offset to edit";
    app->processEvents();  // the drag nobody tracked

    view->setOffsetEnabled(true);
    view->setImageSize({50, 50}, {100, 50});
    // Area 100 wide: shape shown 100 by 50, image 50 by 50, travel 150 by 100.
    drag(*view, {{60, 60}, {62, 100}, {500, -500}, {500, -500}});
    ASSERT_EQ(target.offsets.size(), 2u);
    EXPECT_EQ(target.offsets[0].first, (draw::Point{0, -0.8})) << "x within 3 points snaps to 0";
    EXPECT_EQ(target.offsets[0].second, nullptr);
    EXPECT_EQ(target.offsets[1].first, (draw::Point{1, 1})) << "clamped";
    EXPECT_EQ(x->floatValue(), 100.f);
    EXPECT_EQ(y->floatValue(), -100.f) << "up on screen is negative in the y field";

    // Typed values beyond 100 stay within [-1, 1]; y typed positive moves the image down.
    target.offsets.clear();
    x->setStringValue("250");
    // Setting the text alone sends nothing; the action reads the field. 250 percent is held at 1,
    // and 40 in the y field becomes -0.4 because that field counts downwards.
    view->offsetTextFieldAction(x);
    y->setStringValue("40");
    view->offsetTextFieldAction(y);
    ASSERT_EQ(target.offsets.size(), 2u);
    EXPECT_EQ(target.offsets[1].first, (draw::Point{1, -0.4}));
    EXPECT_EQ(target.offsets[1].second, y);
    view->setIsMultiple(true);
    EXPECT_EQ(x->stringValue(), "--");
    view->offsetTextFieldAction(x);
    EXPECT_EQ(target.offsets.size(), 2u) << "a mixed field is ignored";
    app->processEvents();
}

// The fields are narrow: an offset shows to a tenth of a percent, sign and all.
TEST_F(DialControlsTest, AnImageOffsetShowsInItsFieldsToATenth) {
    auto* view = window->contentView()->addSubview(std::make_unique<ZDOffsetImageView>(draw::Rect{0, 0, 120, 120}));
    auto* x = window->contentView()->addSubview(std::make_unique<ZDTextField>(draw::Rect{0, 130, 60, 22}));
    auto* y = window->contentView()->addSubview(std::make_unique<ZDTextField>(draw::Rect{70, 130, 60, 22}));
    view->setFields(x, y);
    view->awakeFromNib();
    view->setOffsetEnabled(true);
    view->setImageSize({50, 50}, {100, 50});
    const std::tuple<draw::Point, const char*, const char*> cases[] = {
        {{-0.253968, 0.253968}, "-25.4", "-25.4"},
        {{0.380952, -0.21164}, "38.1", "21.2"},
        {{1, -1}, "100", "100"},
        {{0.0004, 0.0004}, "0", "0"},
    };
    // The fields show percent, with the sign of y turned: 0.253968 in y reads -25.4. Whole numbers
    // lose their decimal, and 0.0004, which is 0.04 percent, rounds to 0 without a minus even in
    // the y field, where it is negative.
    for (const auto& [offset, xs, ys] : cases) {
        view->setImageOffset(offset);
        EXPECT_EQ(x->stringValue(), xs) << offset.x;
        EXPECT_EQ(y->stringValue(), ys) << offset.y;
    }
}

TEST_F(DialControlsTest, ACentredImageOffsetShowsZeroNeverMinusZero) {
    auto* view = window->contentView()->addSubview(std::make_unique<ZDOffsetImageView>(draw::Rect{0, 0, 120, 120}));
    auto* x = window->contentView()->addSubview(std::make_unique<ZDTextField>(draw::Rect{0, 130, 60, 22}));
    auto* y = window->contentView()->addSubview(std::make_unique<ZDTextField>(draw::Rect{70, 130, 60, 22}));
    view->setFields(x, y);
    view->awakeFromNib();
    view->setOffsetEnabled(true);
    view->setImageSize({50, 50}, {100, 50});
    // Turning the sign of y makes -0.0 out of 0, which could print as "-0", so both zeros are
    // tried as input.
    for (draw::Point offset : {draw::Point{0, 0}, draw::Point{-0.0, -0.0}}) {
        view->setImageOffset(offset);
        EXPECT_EQ(x->stringValue(), "0");
        EXPECT_EQ(y->stringValue(), "0");
    }
    // A drag that snaps back onto the centre lines shows 0 and sends no negative zero.
    OffsetTarget target;
    view->setOffsetTarget(&target);
    // The middle point takes the offset away from the centre, so that coming back to (61, 61),
    // within the snapping distance, is a change that is sent.
    drag(*view, {{60, 60}, {90, 30}, {61, 61}});
    ASSERT_FALSE(target.offsets.empty());
    const draw::Point last = target.offsets.back().first;
    EXPECT_EQ(last, (draw::Point{0, 0}));
    // -0.0 compares equal to 0.0, so the comparison above would pass for either; only the sign bit
    // tells them apart.
    EXPECT_FALSE(std::signbit(last.x));
    EXPECT_FALSE(std::signbit(last.y));
    EXPECT_EQ(x->stringValue(), "0");
    EXPECT_EQ(y->stringValue(), "0");
    // Typing 0 in the y field stores a plain 0.
    y->setStringValue("0");
    view->offsetTextFieldAction(y);
    EXPECT_FALSE(std::signbit(target.offsets.back().first.y));
    EXPECT_EQ(y->stringValue(), "0");
    app->processEvents();
}

// However large the picture or far its offset, it stays inside the rounded
// well: nothing of it outside the well's frame nor in its rounded corners.
TEST_F(DialControlsTest, TheImageStaysInsideTheRoundedWell) {
    auto* view = window->contentView()->addSubview(std::make_unique<ZDOffsetImageView>(draw::Rect{0, 0, 120, 120}));
    draw::BitmapOptions red;
    red.background = draw::Color::calibratedRGB(1, 0, 0, 1);
    // A plain red picture makes any part of it that escapes the well easy to find by colour.
    auto bitmap = draw::BitmapTarget::create({200, 200}, red);
    ASSERT_TRUE(bitmap);
    auto image = draw::Image::fromBitmap((*bitmap)->pixels());
    ASSERT_TRUE(image);
    view->setImage(*image);
    view->setScaleEnabled(true);
    view->setOffsetEnabled(true);
    const struct {
        const char* name;
        draw::Size imageSize;
        draw::Point offset;
    } cases[] = {{"four times the well, centred", {200, 200}, {0, 0}}, {"the well's size, offset to the right", {50, 50}, {1, 0}}};
    // One picture is too large for the well, the other is pushed out over its right edge, so the
    // clipping is tried by size and by position.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setImageSize(c.imageSize, {50, 50});
        view->setImageOffset(c.offset);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 120);
        cairo_t* cr = cairo_create(surface);
        {
            // The inner scope ends the context before the surface is flushed and its pixels are
            // read.
            draw::Context ctx(cr);
            view->drawRect(view->bounds(), ctx);
        }
        // cairo may hold back drawing; the data must not be read directly before a flush.
        cairo_surface_flush(surface);
        auto pixel = [&](int x, int y) {
            // The stride is in bytes and can exceed the width's, so the row is found on the byte
            // pointer and only then read as 32-bit pixels.
            auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
            return reinterpret_cast<std::uint32_t*>(row)[x];
        };
        auto isRed = [&](int x, int y) {
            const std::uint32_t p = pixel(x, y);
            // ARGB32 holds alpha in the top byte, then red, green and blue. The limits leave room
            // for blended edge pixels.
            return (p >> 24) > 200 && ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
        };
        // The well F is the bounds inset by 4, its corners rounded by 3.
        for (auto [x, y] : {std::pair{0, 0}, {0, 60}, {119, 60}, {119, 119}, {60, 0}})
            EXPECT_EQ(pixel(x, y) >> 24, 0u) << "outside the well at " << x << ", " << y;
        // The corner's arc is centred on (7, 7) with radius 3. The middle of this pixel, (4.5,
        // 4.5), is about 3.5 away, so it lies outside the arc although it is inside the well's
        // square frame. (115, 115) mirrors it.
        EXPECT_FALSE(isRed(4, 4)) << "in the well's rounded corner";
        EXPECT_FALSE(isRed(115, 115)) << "in the well's rounded corner";
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // The picture itself shows inside.
    view->setImageSize({200, 200}, {50, 50});
    view->setImageOffset({0, 0});
    view->setOffsetEnabled(false);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 120);
    cairo_t* cr = cairo_create(surface);
    {
        draw::Context ctx(cr);
        view->drawRect(view->bounds(), ctx);
    }
    cairo_surface_flush(surface);
    const std::uint32_t centre =
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) + 60 * cairo_image_surface_get_stride(surface))[60];
    // Opaque pure red, compared exactly: without this, a view that drew no picture at all would
    // pass the checks above.
    EXPECT_EQ(centre, 0xffff0000u);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST_F(DialControlsTest, ADroppedImageFileIsOfferedForCopyAndSendsTheAction) {
    struct Info : kit::DraggingInfo {
        kit::Pasteboard* pb;
        explicit Info(kit::Pasteboard* p) : pb(p) {}
        draw::Point draggingLocation() const override { return {10, 10}; }
        kit::Pasteboard* draggingPasteboard() const override { return pb; }
        // Offers copy and link together, so the answer shows which one the view picks.
        kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationCopy | kit::DragOperationLink; }
        kit::View* draggingSource() const override { return nullptr; }
    };
    struct Receiver : kit::Responder {
        int drops = 0;
        void dropped(kit::Object*) { ++drops; }
        // The action arrives by name: the table maps the selector's text to the method and extends
        // the base class's table. It is static, so it is built once, on the first call.
        const kit::ActionTable& actionTable() const override {
            static const kit::ActionTable t =
                kit::ActionTable::of<Receiver>(kit::Responder::actionTable(), {{"imageDropped:", &Receiver::dropped}});
            return t;
        }
    } receiver;
    auto* view = window->contentView()->addSubview(std::make_unique<ZDOffsetImageView>(draw::Rect{0, 0, 120, 120}));
    view->setTarget(&receiver);
    view->setAction(kit::Selector("imageDropped:"));
    kit::Pasteboard& pb = kit::Pasteboard::withName("zd-offset-image-test");
    pb.declareTypes({kit::PasteboardTypeFileURL}, nullptr);
    pb.setString("file:///tmp/picture%20one.png", kit::PasteboardTypeFileURL);
    Info info(&pb);
    // Entering already reads the file URL and turns it into a path, with %20 decoded to a space;
    // the action goes out only with the drop, and once.
    EXPECT_EQ(view->draggingEntered(info), kit::DragOperationCopy);
    EXPECT_EQ(view->imageFilename(), "/tmp/picture one.png");
    EXPECT_FALSE(view->shouldAliasImage());
    EXPECT_TRUE(view->performDragOperation(info));
    EXPECT_EQ(receiver.drops, 1);
}

}  // namespace
