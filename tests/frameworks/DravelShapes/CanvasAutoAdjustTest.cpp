// The canvas's size following its content: pages grow where graphics reach
// (the margin only around a canvas sized in points), a fitted canvas grows
// to the viewport's ratio, and the unbounded canvas's margin fraction.

#include <gtest/gtest.h>

#include <cmath>

#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDModel.h"
#include "ZDModelTestSupport.h"

namespace {

using zdtest::shape;

TEST(CanvasAutoAdjust, PagesGrowWhereGraphicsReachAndTheMarginIsForPointSizes) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    m->setPageSize({100, 100}, nullptr);
    m->setHorizontalPages(1, 1, nullptr);
    m->setAutosizingMargin(30, nullptr);
    m->layers()[0]->addGraphic(shape("Rectangle", {10, 10, 80, 80}), nullptr);
    EXPECT_FALSE(m->autoAdjustPageCount()) << "no autosizing bits";
    m->setAutosizingBehavior(ZDAutosizeRight | ZDAutosizeDown | ZDAutosizeLeft | ZDAutosizeUp, nullptr);
    // Inside the page: the margin does not add pages to a canvas in pages.
    EXPECT_FALSE(m->autoAdjustPageCount());
    EXPECT_EQ(m->finiteCanvasRect(), draw::Rect(0, 0, 100, 100));
    // Sized in points the margin is kept around the graphics.
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({100, 100}, nullptr);
    EXPECT_TRUE(m->autoAdjustPageCount({}, false));
    const draw::Rect r = m->finiteCanvasRect();
    EXPECT_LE(r.minX(), 10 - 30);
    EXPECT_GE(r.maxX(), 90 + 30);
}

TEST(CanvasAutoAdjust, PagesAddedForAGraphicThatPassedAnEdgeGoWhenItComesBack) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    m->setPageSize({100, 100}, nullptr);
    m->setHorizontalPages(1, 1, nullptr);
    m->setAutosizingBehavior(15, nullptr);
    auto g = shape("Rectangle", {-10, -10, 40, 30});
    m->layers()[0]->addGraphic(g, nullptr);
    EXPECT_TRUE(m->autoAdjustPageCount());
    EXPECT_EQ(m->finiteCanvasRect(), draw::Rect(-100, -100, 200, 200));
    g->setBounds({8, 80, 40, 30}, nullptr);  // placed by its layout
    EXPECT_TRUE(m->autoAdjustPageCount());
    EXPECT_EQ(m->finiteCanvasRect(), draw::Rect(0, 0, 100, 200));
    // Its stroke and shadow reaching past an edge add no page to the drawing rectangle.
    g->setBounds({0, 0, 100, 100}, nullptr);
    m->autoAdjustPageCount();
    EXPECT_EQ(m->finiteCanvasRect(), draw::Rect(0, 0, 100, 100));
    const draw::Rect drawing = m->drawingRectWithPageSize({100, 100}, true);
    EXPECT_GT(drawing.minX(), -50);
    EXPECT_LT(drawing.maxX(), 150);
    EXPECT_TRUE(draw::containsRect(drawing, draw::integralRect(g->drawingBounds())));
}

// Asked to adjust (an import, a script), a canvas that does not size itself
// grows right and down to hold its graphics, by whole pages or, sized in
// points, with its margin; it never shrinks and never moves its origin.
TEST(CanvasAutoAdjust, AFixedCanvasAskedToAdjustOnlyGrowsToHoldItsGraphics) {
    struct Case {
        bool inPages;
        draw::Rect graphic;
        bool changed;
        draw::Rect result;
    };
    const Case cases[] = {
        {true, {10, 150, 80, 80}, true, {0, 0, 100, 300}},    // two more pages down
        {true, {150, 10, 80, 80}, true, {0, 0, 300, 100}},    // two more across
        {true, {-50, -50, 80, 80}, false, {0, 0, 100, 100}},  // up and left: no growth there
        {true, {10, 10, 50, 50}, false, {0, 0, 100, 100}},    // already held
        {false, {10, 150, 80, 80}, true, {0, 0, 120, 260}},   // points: the margin of 30 kept
        {false, {10, 10, 20, 20}, false, {0, 0, 100, 100}},   // smaller: never shrinks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inPages << " " << c.graphic.minX() << "," << c.graphic.minY());
        ZDPortfolio p;
        auto m = p.addModelAtIndex(0, nullptr);
        m->setPageSize({100, 100}, nullptr);
        m->setHorizontalPages(1, 1, nullptr);
        m->setAutosizingMargin(30, nullptr);
        if (!c.inPages) {
            m->setCanvasSizeIsMeasuredInPages(false, nullptr);
            m->setCanvasSize({100, 100}, nullptr);
        }
        ASSERT_EQ(m->autosizingBehavior(), 0);
        m->layers()[0]->addGraphic(shape("Rectangle", c.graphic), nullptr);
        EXPECT_EQ(m->autoAdjustPageCount(), c.changed);
        EXPECT_EQ(m->finiteCanvasRect(), c.result);
        EXPECT_EQ(m->autosizingBehavior(), 0);
    }
}

TEST(CanvasAutoAdjust, AFittedCanvasGrowsToTheViewportsRatioWhereItMayGrow) {
    struct Case {
        int bits;
        draw::Size viewport;
        bool prefer;
        draw::Rect result;
    };
    const Case cases[] = {
        {ZDAutosizeDown, {400, 400}, true, {0, 0, 200, 200}},
        {ZDAutosizeUp, {400, 400}, true, {0, -100, 200, 200}},
        {ZDAutosizeRight, {400, 400}, true, {0, 0, 200, 100}},  // too wide already; it may not grow down
        {ZDAutosizeDown, {400, 400}, false, {0, 0, 200, 100}},  // not fitted
        {ZDAutosizeDown, {0, 400}, true, {0, 0, 200, 100}},     // no viewport
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ZDPortfolio p;
        auto m = p.addModelAtIndex(0, nullptr);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({200, 100}, nullptr);
        m->setAutosizingBehavior(c.bits, nullptr);
        m->autoAdjustPageCount(c.viewport, c.prefer);
        EXPECT_EQ(m->finiteCanvasRect(), c.result);
    }
}

TEST(CanvasAutoAdjust, TheVoidFractionIsAnUnboundedCanvassAndIsSaved) {
    ZDPortfolio p;
    auto m = p.addModelAtIndex(0, nullptr);
    m->setVisibleVoidAsAPercentageOfViewportSize(0.75);
    EXPECT_EQ(m->visibleVoidAsAPercentageOfViewportSize(), 0) << "a finite canvas shows no void";
    m->setCanvasSizingMode(2, nullptr);
    EXPECT_DOUBLE_EQ(m->visibleVoidAsAPercentageOfViewportSize(), 0.75);
    m->setVisibleVoidAsAPercentageOfViewportSize(99);
    EXPECT_DOUBLE_EQ(m->visibleVoidAsAPercentageOfViewportSize(), 10);
    m->setVisibleVoidAsAPercentageOfViewportSize(0.75);
    const auto copy = m->duplicate(nullptr);
    ASSERT_TRUE(copy);
    EXPECT_DOUBLE_EQ(copy->visibleVoidAsAPercentageOfViewportSize(), 0.75);
}

}  // namespace
