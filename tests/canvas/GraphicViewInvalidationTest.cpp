// The canvas view redraws what a graphics-invalidation notice names: the
// model's rectangles (canvas points, no margin) outset by a margin of
// window pixels, and nothing far from them.

#include "tests/control.subproj/ControlTestSupport.h"

#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphicView.h"
#include "foundation/NotificationCenter.h"
#include "kit/Window.h"

namespace {

using controltest::ControlTest;

class GraphicViewInvalidationTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open();
        gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
    }
    // Whether some dirty rectangle of the view holds r.
    bool dirtyHolds(const draw::Rect& r) const {
        for (const auto& d : gv->dirtyRects())
            if (draw::containsRect(d, r)) return true;
        return false;
    }
    bool dirtyHoldsPoint(draw::Point p) const {
        for (const auto& d : gv->dirtyRects())
            if (draw::pointInRect(p, d)) return true;
        return false;
    }
    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
};

TEST_F(GraphicViewInvalidationTest, AMoveRedrawsTheOldAndNewPlacesWithTheMargin) {
    for (double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        gv->setZoom(zoom);
        auto box = controltest::addBox(doc->canvas(0), 40, 40);
        const double margin = GraphicView::kInvalidationMargin / gv->zoom();
        draw::Rect before = draw::insetRect(box->invalidationBounds(), 6 - margin, 6 - margin);
        gv->setNeedsDisplay(false);
        box->moveBy(150, 60, nullptr);
        ASSERT_TRUE(gv->needsDisplay());
        draw::Rect after = draw::insetRect(box->invalidationBounds(), 6 - margin, 6 - margin);
        EXPECT_TRUE(dirtyHolds(before));
        EXPECT_TRUE(dirtyHolds(after));
        // Far from both places nothing is redrawn.
        EXPECT_FALSE(dirtyHoldsPoint({before.origin.x + 500, before.origin.y + 400}));
        doc->canvas(0)->removeGraphics({box.get()}, nullptr);
    }
}

TEST_F(GraphicViewInvalidationTest, ANoticeWithoutRectanglesRedrawsEverything) {
    gv->setNeedsDisplay(false);
    fnd::NotificationCenter::defaultCenter().post(GraphicsInvalidationNotification, doc->canvas(0),
                                                  fnd::dict({{DrawingBoundsKey, fnd::Value(fnd::Array{})}}));
    ASSERT_EQ(gv->dirtyRects().size(), 1u);
    EXPECT_EQ(gv->dirtyRects()[0], gv->bounds());
    // Another canvas's notice is not this view's.
    gv->setNeedsDisplay(false);
    int other = 0;
    fnd::NotificationCenter::defaultCenter().post(GraphicsInvalidationNotification, &other, fnd::Value());
    EXPECT_FALSE(gv->needsDisplay());
}

}  // namespace
