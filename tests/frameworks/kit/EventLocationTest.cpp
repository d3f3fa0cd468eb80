// The whole-point place of an event: halves go to the even whole number,
// in both directions, so a press read by the canvas and by a tool lands on
// the same point.
#include <gtest/gtest.h>

#include "kit/EventLocation.h"

TEST(EventLocation, EachCoordinateRoundsToTheNearestWholeNumberHalvesToEven) {
    const struct {
        double x, y, wantX, wantY;
    } cases[] = {
        {0.5, 1.5, 0, 2},     {2.5, 3.5, 2, 4},   {-0.5, -1.5, 0, -2}, {-2.5, 7.49, -2, 7},
        {10.51, -3.51, 11, -4}, {4.0, -4.0, 4, -4},
    };
    for (const auto& c : cases) {
        kit::Event e = kit::Event::other(kit::EventType::LeftMouseDown);
        e.locationInWindow = {c.x, c.y};
        const draw::Point p = kit::integralLocationInWindow(e);
        EXPECT_EQ(p.x, c.wantX) << c.x;
        EXPECT_EQ(p.y, c.wantY) << c.y;
    }
}
