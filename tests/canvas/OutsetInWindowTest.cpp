// A rectangle grown by a margin in window pixels and rounded out to whole
// pixels, mapped under a held window mapping: the same rectangle, to the
// bit, as the mapping's transforms give it, at every zoom, flipped or not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "canvas/ZDAbstractDrawingView.h"
#include "draw/Geometry.h"

namespace {

// A view whose flipping is chosen at construction, with a method that runs the outset while the
// window mapping is held.
class MappedView : public ZDAbstractDrawingView {
public:
    MappedView(const draw::Rect& frame, bool flipped) : ZDAbstractDrawingView(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }
    draw::Rect outsetHeld(const draw::Rect& r, double margin) const {
        // The scope object lives until the return value has been computed, so the mapping is held
        // for the whole calculation.
        const WindowMappingScope scope(*this);
        return outsetInWindow(r, margin);
    }

private:
    bool flipped_;
};

// Compares without a tolerance, since the held mapping must agree to the bit. A NaN never equals
// itself, so the NaN rectangle cannot be checked here.
bool same(const draw::Rect& a, const draw::Rect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

TEST(OutsetInWindow, AHeldMappingGivesWhatItsTransformsGive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Besides plain and fractional rectangles there are a negative width, empty sizes, a tiny
    // rectangle far from the origin and a NaN origin.
    const draw::Rect rects[] = {
        {10, 20, 30, 40},     {10.25, 20.75, 0.5, 0.125}, {-35.3, 12.9, 100.01, 7.7}, {5, 5, -3, 4},
        {0, 0, 0, 0},         {3.5, 3.5, 0, 10},          {1e6 + 0.3, -2e5, 1e-9, 1e-9}, {nan, 0, 5, 5},
    };
    // Gives 2 x 5 x 3 x 8 = 240 combinations. Zooms such as 0.3 and 1/3 have no exact binary form,
    // so a different order of operations could show in the last bits.
    for (const bool flipped : {false, true})
        for (const double zoom : {1.0, 1.5, 0.3, 8.0, 1.0 / 3})
            for (const double margin : {0.0, 7.0, 9.5})
                for (const draw::Rect& r : rects) {
                    SCOPED_TRACE(testing::Message() << "flipped " << flipped << " zoom " << zoom << " margin " << margin
                                                    << " rect " << r.origin.x << "," << r.origin.y << " "
                                                    << r.size.width << "x" << r.size.height);
                    auto parent = std::make_unique<kit::View>(draw::Rect{0, 0, 900, 700});
                    auto owned = std::make_unique<MappedView>(draw::Rect{13.5, 7.25, 600, 500}, flipped);
                    // The plain pointer is taken before ownership moves to the parent, which keeps
                    // the view alive from then on.
                    MappedView* view = owned.get();
                    parent->addSubview(std::move(owned));
                    // The zoom is the ratio of frame to bounds: at 1.5 the bounds are 400 wide in
                    // a frame of 600.
                    view->setBoundsSize({600 / zoom, 500 / zoom});
                    view->setBoundsOrigin({-17.125, 40.5});
                    const draw::AffineTransform to = view->transformToWindow();
                    const auto from = to.inverted();
                    ASSERT_TRUE(from);
                    // The margin is added between the two transforms, so it counts in window
                    // pixels: 7 pixels at zoom 8 are 0.875 units of the view before rounding.
                    // Negative insets grow the rectangle.
                    const draw::Rect expected =
                        from->transformRect(draw::integralRect(draw::insetRect(to.transformRect(r), -margin, -margin)));
                    const draw::Rect got = view->outsetHeld(r, margin);
                    if (std::isnan(expected.origin.x)) EXPECT_TRUE(std::isnan(got.origin.x));
                    else EXPECT_TRUE(same(got, expected)) << got.origin.x << "," << got.origin.y << " " << got.size.width
                                                          << "x" << got.size.height << " against " << expected.origin.x
                                                          << "," << expected.origin.y << " " << expected.size.width << "x"
                                                          << expected.size.height;
                }
}

}  // namespace
