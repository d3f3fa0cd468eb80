// The window's display pass: dirty rectangles merged by least growth, the
// rectangles handed to drawRect, the overlay plane above the backing store
// (layers and overlay views repaint without the views below), and scrolling
// that moves the drawn pixels and repaints only the exposed strip.

#include <cairo.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/WindowPixelsTesting.h"
#include "kit/DirtyRects.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

using namespace kit;
using draw::Point;
using draw::Rect;
using draw::Size;

namespace {

// Draws a pattern fixed to its own coordinates and records each drawRect.
class Painted : public View {
public:
    // The opaque flag decides both what isOpaque promises and whether drawRect fills its
    // background; passing false gives the transparent document and the floating overlay view of
    // the tests below.
    Painted(const Rect& frame, bool opaque = true) : View(frame), opaque_(opaque) {}
    bool isOpaque() const override { return opaque_; }
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        ++draws;
        drawnDirty.push_back(dirty);
        // Both questions are put from inside drawRect because their answers belong to the drawing
        // under way; outside it needsToDrawRect says yes to everything.
        beingDrawn = rectsBeingDrawn();
        gapNeeded = needsToDrawRect(gapProbe);
        // A view that calls itself opaque has to cover all of the dirty rectangle, and the squares
        // alone do not: each leaves a margin of 2 points. Without the fill the margins show what
        // lies below.
        if (opaque_) ctx.fillRect(dirty, draw::Color::deviceRGB(1, 1, 1));
        // Squares of 20 points in three colours, placed in the view's coordinates.
        const double s = 20;
        // Starting at a multiple of 20 keeps the pattern fixed to the view whatever the dirty
        // rectangle is: a dirty edge at 25 starts at 20. A partial repaint can then match a full
        // one.
        for (double x = std::floor(dirty.minX() / s) * s; x < dirty.maxX(); x += s)
            for (double y = std::floor(dirty.minY() / s) * s; y < dirty.maxY(); y += s) {
                // The indices are rounded back from doubles. The square at x 20, y 40 has indices
                // 1 and 2, so k is (7 + 6) % 3 = 1, the green entry.
                const int k = (int(std::lround(x / s)) * 7 + int(std::lround(y / s)) * 3) % 3;
                const double c[3][3] = {{0.9, 0.2, 0.1}, {0.1, 0.6, 0.2}, {0.2, 0.3, 0.9}};
                ctx.fillRect(Rect(x + 2, y + 2, s - 4, s - 4), draw::Color::deviceRGB(c[k][0], c[k][1], c[k][2]));
            }
        if (!mark.isEmpty()) ctx.fillRect(mark, draw::Color::deviceRGB(0, 0, 0));
    }
    Rect mark;  // drawn black
    int draws = 0;
    // Grows by one entry for each drawRect, so back() is the latest call; beingDrawn is
    // overwritten and holds the latest call only.
    std::vector<Rect> drawnDirty;
    std::vector<Rect> beingDrawn;
    Rect gapProbe;
    // Starts true so that a test expecting false fails if drawRect never ran.
    bool gapNeeded = true;

private:
    bool opaque_;
};

double area(const Rect& r) { return r.size.width * r.size.height; }

// What the window shows: the backing store with the overlay composited over it.
std::vector<std::uint32_t> shownPixels(Window& w, int& width, int& height) {
    auto& d = w.impl();
    width = d.surfaceWidth;
    height = d.surfaceHeight;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(out);
    // The order matters: the backing store goes down first and the overlay is blended over it by
    // cairo's default OVER operator, onto an image that starts out transparent.
    for (cairo_surface_t* s : {d.surface, d.overlay}) {
        // The window's surfaces carry a device scale, which would shrink them when used as a
        // source. At scale 1 they are copied pixel for pixel.
        cairo_surface_set_device_scale(s, 1, 1);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        // Put back at once, because these are the window's own surfaces and its next drawing
        // relies on their scale.
        cairo_surface_set_device_scale(s, d.surfaceScale, d.surfaceScale);
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels of a surface are read directly.
    cairo_surface_flush(out);
    std::vector<std::uint32_t> px(std::size_t(width) * height);
    const unsigned char* data = cairo_image_surface_get_data(out);
    // Rows are found by the stride, not by width * 4, as cairo may pad them.
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[std::size_t(y) * width + x] = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    // The data pointer dies with the surface, so the pixels have been copied into px before this.
    cairo_surface_destroy(out);
    return px;
}

using kit::testing::pixelsDifferingFromFreshRender;
using kit::testing::planePixelsDifferingFromFreshDrawing;

std::uint32_t shownAt(Window& w, double x, double y) {
    int width = 0, height = 0;
    auto px = shownPixels(w, width, height);
    const double s = w.impl().surfaceScale;
    // Window y runs up while rows run down, hence the subtraction. In a window 300 points high at
    // scale 1, the point (152, 102) reads row 198, column 152.
    return px[std::size_t(std::floor((w.frame().size.height - y) * s)) * width + std::size_t(std::floor(x * s))];
}

// ---- dirty rectangle lists ------------------------------------------------------------------------

TEST(DirtyRects, UnionGrowthCountsOnlyTheAreaNeitherCovered) {
    // Growth is the area of the union less the area the two already cover. Corner to corner, the
    // union is 20 x 20 = 400 and the pair covers 200, so 200 is new. In the overlapping band the
    // union is 150 and the pair covers 100 + 100 - 50 = 150, so nothing is.
    struct Case {
        Rect a, b;
        double growth;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, 0},     // side by side
        {{0, 0, 10, 10}, {5, 0, 10, 10}, 0},      // overlapping in a band
        {{0, 0, 10, 10}, {10, 10, 10, 10}, 200},  // corner to corner
        {{0, 0, 10, 10}, {30, 0, 10, 10}, 200},   // a gap of 20 x 10
        {{0, 0, 10, 10}, {2, 2, 2, 2}, 0},        // one holds the other
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(dirtyUnionGrowth(c.a, c.b), c.growth);
        // The order of the two must not matter, or merging would depend on which rectangle was
        // listed first.
        EXPECT_DOUBLE_EQ(dirtyUnionGrowth(c.b, c.a), c.growth);
    }
}

TEST(DirtyRects, PastTheLimitThePairWhoseUnionGrowsLeastMerges) {
    // The least growth picks the pair. Of the three far ones, the first and third grow by 500 -
    // 200 = 300, against 900 and 5300 for the other pairs, so they become 10 x 50. In the case of
    // repeated merges, {12, 12, 4, 4} first joins the square at the origin into 16 x 16 (growth
    // 140 against 208); the far rectangle then forces that one and {20, 20, 10, 10} into 30 x 30.
    struct Case {
        const char* what;
        std::vector<Rect> added;
        std::size_t limit;
        std::vector<Rect> expected;
    } cases[] = {
        {"neighbours join, the far one stays apart",
         {{0, 0, 10, 10}, {500, 500, 10, 10}, {12, 0, 10, 10}},
         2,
         {{0, 0, 22, 10}, {500, 500, 10, 10}}},
        {"the closest of three far pairs",
         {{0, 0, 10, 10}, {100, 0, 10, 10}, {0, 40, 10, 10}},
         2,
         {{0, 0, 10, 50}, {100, 0, 10, 10}}},
        {"a rectangle inside one listed adds nothing",
         {{0, 0, 100, 100}, {10, 10, 5, 5}},
         1,
         {{0, 0, 100, 100}}},
        {"one holding listed ones replaces them",
         {{10, 10, 5, 5}, {50, 50, 5, 5}, {0, 0, 100, 100}},
         4,
         {{0, 0, 100, 100}}},
        {"merges go on until the list fits",
         {{0, 0, 10, 10}, {20, 20, 10, 10}, {12, 12, 4, 4}, {300, 300, 10, 10}},
         2,
         {{300, 300, 10, 10}, {0, 0, 30, 30}}},
        {"empty rectangles are ignored", {{0, 0, 0, 10}, {5, 5, 10, 10}}, 1, {{5, 5, 10, 10}}},
    };
    for (const auto& c : cases) {
        std::vector<Rect> rects;
        // The limit is passed with each addition, so a merge is decided from what is listed at
        // that moment, not from the whole set at the end.
        for (const Rect& r : c.added) addDirtyRect(rects, r, c.limit);
        EXPECT_LE(rects.size(), c.limit) << c.what;
        EXPECT_EQ(rects.size(), c.expected.size()) << c.what;
        // Comparing the size and then searching for each rectangle leaves the order of the list
        // open, since merging may reorder it.
        for (const Rect& e : c.expected) EXPECT_NE(std::find(rects.begin(), rects.end(), e), rects.end()) << c.what;
    }
}

TEST(DirtyRects, AddingTellsWhetherTheListChanged) {
    // A view marks its window dirty only when its list changed.
    struct Case {
        const char* what;
        Rect added;
        bool adds;
        std::size_t size;  // the list's length after
    };
    const std::vector<Rect> listed{{0, 0, 10, 10}, {40, 0, 10, 10}};
    const Case cases[] = {
        {"inside a listed one", {2, 2, 4, 4}, false, 2},
        {"equal to a listed one", {40, 0, 10, 10}, false, 2},
        {"empty", {5, 5, 0, 0}, false, 2},
        {"apart from them", {100, 100, 5, 5}, true, 3},
        {"overlapping one", {5, 5, 10, 10}, true, 3},
        {"holding one", {-1, -1, 12, 12}, true, 2},
        {"holding both", {-1, -1, 60, 12}, true, 1},
        {"beyond the limit, merged", {0, 20, 10, 10}, true, 2},
    };
    for (const Case& c : cases) {
        std::vector<Rect> rects = listed;
        const std::size_t limit = std::string_view(c.what) == "beyond the limit, merged" ? 2 : 8;
        EXPECT_EQ(addDirtyRect(rects, c.added, limit), c.adds) << c.what;
        EXPECT_EQ(rects.size(), c.size) << c.what;
        if (c.adds && !c.added.isEmpty()) {
            bool covered = false;
            for (const Rect& r : rects) covered = covered || draw::containsRect(r, c.added);
            EXPECT_TRUE(covered) << c.what;
        }
    }
}

TEST(DirtyRects, InALongListEachRectangleJoinsTheOneWhoseUnionGrowsLeast) {
    // Past kPairwiseLimit a rectangle that overflows the list joins the
    // listed one dirtyUnionGrowth ranks first (the first of equals): a
    // drag's scattered small places, some overlapping, some holding others.
    const std::size_t limit = kPairwiseLimit + 8;
    std::vector<Rect> rects, expected;
    unsigned seed = 7;
    auto next = [&seed](unsigned m) {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % m);
    };
    for (int i = 0; i < 300; ++i) {
        const Rect r{next(300) - 50.1, next(200) - 20.3, 0.7 + next(i % 7 == 0 ? 90 : 40), 0.2 + next(30)};
        const bool adds = addDirtyRect(rects, r, limit);
        // The rule, from the list's own measures.
        bool inside = false;
        for (const Rect& d : expected) inside = inside || draw::containsRect(d, r);
        ASSERT_EQ(adds, !inside) << i;
        if (inside) continue;
        expected.erase(std::remove_if(expected.begin(), expected.end(), [&](const Rect& d) { return draw::containsRect(r, d); }),
                       expected.end());
        if (expected.size() + 1 > limit) {
            std::size_t best = 0;
            for (std::size_t k = 1; k < expected.size(); ++k)
                if (dirtyUnionGrowth(expected[k], r) < dirtyUnionGrowth(expected[best], r)) best = k;
            const Rect u = draw::unionRect(expected[best], r);
            std::vector<Rect> kept;
            for (std::size_t k = 0; k < expected.size(); ++k)
                if (k == best || !draw::containsRect(u, expected[k])) kept.push_back(k == best ? u : expected[k]);
            expected = kept;
        } else {
            expected.push_back(r);
        }
        ASSERT_EQ(rects, expected) << i;
    }
}

TEST(DirtyRects, SubtractingLeavesBandsThatCoverTheRestExactly) {
    const Rect r(0, 0, 100, 80);
    struct Case {
        Rect cut;
        std::size_t pieces;
    } cases[] = {
        {{0, 10, 100, 70}, 1},   // a strip left at the bottom
        {{10, 0, 90, 80}, 1},    // a strip at the left
        {{10, 10, 80, 60}, 4},   // a frame around a hole
        {{200, 0, 10, 10}, 1},   // no overlap: all of it
        {{-10, -10, 200, 200}, 0},
    };
    for (const auto& c : cases) {
        auto parts = subtractRect(r, c.cut);
        EXPECT_EQ(parts.size(), c.pieces);
        // The area alone could hide an overlap that makes up for a hole, so the checks below also
        // keep the pieces off the cut and off one another. For the frame around a hole the pieces
        // must add up to 8000 - 4800 = 3200.
        EXPECT_DOUBLE_EQ(totalArea(parts), area(r) - area(draw::intersectionRect(r, c.cut)));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(draw::intersectionRect(parts[i], c.cut).isEmpty());
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_TRUE(draw::intersectionRect(parts[i], parts[j]).isEmpty());
        }
    }
}

// ---- the display pass ---------------------------------------------------------------------------

class DisplayPlanes : public kittest::KitTest {
protected:
    // The first display gets the full initial drawing out of the way; clearing the records
    // afterwards lets each test count only the repaints it causes.
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        view = window->contentView()->addSubview(std::make_unique<Painted>(Rect(0, 0, 400, 300)));
        window->displayIfNeeded();
        view->draws = 0;
        view->drawnDirty.clear();
    }
    // The window goes before the base fixture takes its environment down.
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    std::unique_ptr<Window> window;
    // Borrowed: the window's content view owns it, so it is gone once the window is reset.
    Painted* view = nullptr;
};

TEST_F(DisplayPlanes, AViewKeepsEightRectanglesMergingTheClosestPair) {
    // Eight small squares far apart, then a ninth beside the first.
    for (int i = 0; i < 8; ++i) view->setNeedsDisplayInRect(Rect(10 + 45 * i, 10 + 30 * (i % 2), 5, 5));
    ASSERT_EQ(view->dirtyRects().size(), 8u);
    // Joining the square at x 10..15 with this one at 16..21 gives 11 x 5 = 55 where 50 was
    // covered, a growth of 5. The other pairs lie much farther apart.
    view->setNeedsDisplayInRect(Rect(16, 10, 5, 5));
    ASSERT_EQ(view->dirtyRects().size(), 8u);
    EXPECT_NE(std::find(view->dirtyRects().begin(), view->dirtyRects().end(), Rect(10, 10, 11, 5)),
              view->dirtyRects().end());
    // Nothing like the union of all of them.
    EXPECT_LT(totalArea(view->dirtyRects()), 400);
}

TEST_F(DisplayPlanes, RectanglesHandedAtOnceAreListedAsHandedOneByOne) {
    // The view's list is what the same rectangles handed one by one give
    // (cut to its bounds); its window hears of it only when one added something.
    struct Case {
        const char* what;
        std::vector<Rect> first, then;
        bool windowTold;
    } cases[] = {
        {"apart and overlapping", {}, {{10, 10, 20, 20}, {300, 250, 30, 20}, {25, 25, 10, 10}}, true},
        {"beyond the bounds, cut to them", {}, {{380, 280, 50, 50}, {-20, -20, 30, 30}}, true},
        {"all inside what is listed", {{0, 0, 100, 100}}, {{10, 10, 5, 5}, {50, 50, 0, 0}}, false},
        {"wholly outside the bounds", {}, {{500, 500, 10, 10}}, false},
        {"one adds after others add nothing", {{0, 0, 100, 100}}, {{10, 10, 5, 5}, {200, 200, 5, 5}}, true},
        {"more than the limit, merged", {}, {{0, 0, 5, 5}, {20, 0, 5, 5}, {40, 0, 5, 5}, {60, 0, 5, 5}, {80, 0, 5, 5},
                                             {100, 0, 5, 5}, {120, 0, 5, 5}, {140, 0, 5, 5}, {160, 0, 5, 5}, {180, 0, 5, 5}}, true},
    };
    auto* other = window->contentView()->addSubview(std::make_unique<Painted>(Rect(0, 0, 400, 300)));
    for (const Case& c : cases) {
        for (View* v : {static_cast<View*>(view), static_cast<View*>(other)}) {
            v->setNeedsDisplay(false);
            for (const Rect& r : c.first) v->setNeedsDisplayInRect(r);
        }
        window->displayIfNeeded();
        for (const Rect& r : c.first) {
            view->setNeedsDisplayInRect(r);
            other->setNeedsDisplayInRect(r);
        }
        window->impl().dirtyViews.clear();
        view->setNeedsDisplayInRects(c.then);
        EXPECT_EQ(window->impl().dirtyViews.count(view) == 1, c.windowTold) << c.what;
        for (const Rect& r : c.then) other->setNeedsDisplayInRect(r);
        EXPECT_EQ(view->dirtyRects(), other->dirtyRects()) << c.what;
        window->displayIfNeeded();
    }
}

TEST_F(DisplayPlanes, SeparateRectanglesAreDrawnInOneCallWithTheirListAndNoMore) {
    // Has to be set before the display, because drawRect asks about it while drawing.
    view->gapProbe = Rect(150, 150, 10, 10);  // between the two
    view->setNeedsDisplayInRect(Rect(10, 10, 20, 20));
    view->setNeedsDisplayInRect(Rect(300, 250, 30, 20));
    window->displayIfNeeded();
    EXPECT_EQ(view->draws, 1);
    ASSERT_EQ(window->lastDisplayedRects().size(), 2u);
    EXPECT_DOUBLE_EQ(totalArea(window->lastDisplayedRects()), 20 * 20 + 30 * 20);
    EXPECT_EQ(view->beingDrawn.size(), 2u);
    // One call gets the bounding box, x 10..330 and y 10..270, so a view that wants to skip the
    // space between must consult the list of rectangles.
    EXPECT_EQ(view->drawnDirty.back(), Rect(10, 10, 320, 260));  // the box around them
    EXPECT_FALSE(view->gapNeeded);
    EXPECT_TRUE(view->needsToDrawRect(view->gapProbe));  // outside drawing: everything
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

// Two rectangles whose union covers nothing more (one band, overlapping or
// touching: a graphic's old and new places a step apart) are drawn as that
// union, under one rectangular clip; any other pair stays two.
TEST_F(DisplayPlanes, TwoRectanglesWhoseUnionAddsNothingAreDrawnAsOne) {
    struct Case {
        Rect a, b;
        std::vector<Rect> drawn;
    };
    const std::vector<Case> cases = {
        {Rect(10, 10, 37, 37), Rect(11, 10, 37, 37), {Rect(10, 10, 38, 37)}},       // a step to the right
        {Rect(40, 60, 30, 20), Rect(40, 58, 30, 20), {Rect(40, 58, 30, 22)}},       // a step down
        {Rect(10, 10, 20, 20), Rect(30, 10, 20, 20), {Rect(10, 10, 40, 20)}},       // side by side
        {Rect(10, 10, 20, 20), Rect(10, 35, 20, 20), {Rect(10, 10, 20, 20), Rect(10, 35, 20, 20)}},  // a gap between
        {Rect(10, 10, 20, 20), Rect(15, 15, 20, 20), {Rect(10, 10, 20, 20), Rect(15, 15, 20, 20)}},  // corners added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.b.origin.x << "," << c.b.origin.y);
        view->setNeedsDisplayInRect(c.a);
        view->setNeedsDisplayInRect(c.b);
        window->displayIfNeeded();
        const auto& drawn = window->lastDisplayedRects();
        ASSERT_EQ(drawn.size(), c.drawn.size());
        for (const Rect& r : c.drawn) EXPECT_NE(std::find(drawn.begin(), drawn.end(), r), drawn.end());
        EXPECT_EQ(view->beingDrawn.size(), c.drawn.size());
        EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
    }
}

TEST_F(DisplayPlanes, AWindowKeepsFourRectanglesMergingTheClosestPair) {
    // Two views, three scattered squares each: six become four, the far ones untouched.
    auto* other = window->contentView()->addSubview(std::make_unique<Painted>(Rect(200, 0, 200, 300)));
    // Draws the added view first, so that its initial repaint does not mix with the six squares.
    window->displayIfNeeded();
    view->setNeedsDisplayInRect(Rect(10, 10, 10, 10));
    view->setNeedsDisplayInRect(Rect(22, 10, 10, 10));  // beside the first
    view->setNeedsDisplayInRect(Rect(10, 250, 10, 10));
    other->setNeedsDisplayInRect(Rect(100, 10, 10, 10));
    other->setNeedsDisplayInRect(Rect(100, 24, 10, 10));  // above the one before
    other->setNeedsDisplayInRect(Rect(150, 250, 10, 10));
    window->displayIfNeeded();
    const auto& drawn = window->lastDisplayedRects();
    ASSERT_EQ(drawn.size(), 4u);
    // Window coordinates: the second view starts at x 200, so its squares at x 100 appear at 300.
    // The two cheapest merges grow by 20 (side by side, 2 points apart) and 40 (stacked, 4 points
    // apart).
    for (const Rect& r : {Rect(10, 10, 22, 10), Rect(10, 250, 10, 10), Rect(300, 10, 10, 24), Rect(350, 250, 10, 10)})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), r), drawn.end()) << r.origin.x << "," << r.origin.y;
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

TEST_F(DisplayPlanes, AViewKeepingMoreRectanglesHasTheWindowDrawThemApart) {
    // Forty scattered squares in a view that keeps 48: all drawn apart, and
    // nothing like their box; past its limit a square joins its nearest.
    view->setDirtyRectLimit(48);
    for (int i = 0; i < 40; ++i) view->setNeedsDisplayInRect(Rect(5 + 48 * (i % 8), 5 + 58 * (i / 8), 6, 6));
    ASSERT_EQ(view->dirtyRects().size(), 40u);
    window->displayIfNeeded();
    // The window would otherwise merge down to four; a view that keeps more raises what the window
    // keeps as well.
    EXPECT_EQ(window->lastDisplayedRects().size(), 40u);
    EXPECT_DOUBLE_EQ(totalArea(window->lastDisplayedRects()), 40 * 36);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
    // Lowered while nothing is pending, as the display has just emptied the list. The same forty
    // squares now have to merge as they are added.
    view->setDirtyRectLimit(24);
    for (int i = 0; i < 40; ++i) view->setNeedsDisplayInRect(Rect(5 + 48 * (i % 8), 5 + 58 * (i / 8), 6, 6));
    view->setNeedsDisplayInRect(Rect(12, 5, 6, 6));  // beside the first
    EXPECT_EQ(view->dirtyRects().size(), 24u);
    EXPECT_LT(totalArea(view->dirtyRects()), 0.5 * 400 * 300);
    // Tests for containment, not equality: the first square may have been joined with others
    // before its neighbour at x 12 arrives. The two alone span x 5..18.
    EXPECT_NE(std::find_if(view->dirtyRects().begin(), view->dirtyRects().end(),
                           [](const Rect& r) { return draw::containsRect(r, Rect(5, 5, 13, 6)); }),
              view->dirtyRects().end());
    window->displayIfNeeded();
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

// ---- the overlay plane --------------------------------------------------------------------------

TEST_F(DisplayPlanes, LayerChangesRepaintTheOverlayOnlyAndShowOverTheView) {
    view->setWantsLayer(true);
    auto handle = std::make_shared<ShapeLayer>();
    handle->setBounds(Rect(0, 0, 8, 8));
    handle->setPosition(Point(100, 100));
    handle->setPath(std::make_shared<draw::BezierPath>(draw::BezierPath::rect(Rect(0, 0, 8, 8))));
    handle->setFillColor(draw::Color::deviceRGB(0, 0, 0));
    view->layer()->addSublayer(handle);
    window->displayIfNeeded();
    // Counting starts after the layer has been added and shown, so the loop measures moves only.
    view->draws = 0;
    for (int step = 1; step <= 5; ++step) {
        handle->setPosition(Point(100 + 10 * step, 100));
        window->displayIfNeeded();
        // An empty backing store list together with a filled overlay list shows that the move was
        // drawn in the overlay and touched nothing below.
        EXPECT_TRUE(window->lastDisplayedRects().empty()) << step;
        EXPECT_FALSE(window->lastOverlayRects().empty()) << step;
    }
    EXPECT_EQ(view->draws, 0);
    EXPECT_FALSE(view->needsDisplay());
    // Five steps of 10 take the position from x 100 to 150, and the point lies inside the 8-point
    // square there. Pixels are ARGB, so this is opaque black.
    EXPECT_EQ(shownAt(*window, 152, 102), 0xff000000u);  // the handle, black, where it went
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

TEST_F(DisplayPlanes, AnAnimatedLayerNeverRedrawsTheViewOnTheClock) {
    view->setWantsLayer(true);
    auto pulse = std::make_shared<ShapeLayer>();
    pulse->setBounds(Rect(0, 0, 30, 30));
    pulse->setPosition(Point(50, 50));
    pulse->setPath(std::make_shared<draw::BezierPath>(draw::BezierPath::rect(Rect(0, 0, 30, 30))));
    pulse->setFillColor(draw::Color::deviceRGB(1, 0, 1));
    view->layer()->addSublayer(pulse);
    Animation fade;
    fade.fromOpacity = 0;
    fade.toOpacity = 1;
    fade.duration = 0.5;
    fade.autoreverses = true;
    fade.repeatCount = 3;
    pulse->addAnimation(fade, "pulse");
    window->displayIfNeeded();
    view->draws = 0;
    int overlayPasses = 0;
    // Forty steps of 0.1 s make 4 s, longer than three fades of 0.5 s out and 0.5 s back, so the
    // animation must have ended and been removed by the end of the loop.
    for (int i = 0; i < 40; ++i) {
        // The fixture's clock moves only by hand, so the fade advances by a known amount without
        // real waiting.
        clock->advance(0.1);
        window->displayIfNeeded();
        if (!window->lastOverlayRects().empty()) ++overlayPasses;
    }
    EXPECT_GT(overlayPasses, 10);
    EXPECT_EQ(view->draws, 0);
    EXPECT_FALSE(pulse->hasAnimations());
}

TEST_F(DisplayPlanes, TheViewBelowRepaintingKeepsTheOverlayShowing) {
    view->setWantsLayer(true);
    auto guide = std::make_shared<ShapeLayer>();
    guide->setBounds(Rect(0, 0, 400, 1));
    guide->setPosition(Point(0, 150));
    guide->setPath(std::make_shared<draw::BezierPath>(draw::BezierPath::rect(Rect(0, 0, 400, 1))));
    guide->setFillColor(draw::Color::deviceRGB(0, 0, 1));
    view->layer()->addSublayer(guide);
    window->displayIfNeeded();
    EXPECT_EQ(view->draws, 0);  // adding the layer drew the overlay only
    // The rectangle spans y 140..160 and so crosses the guide at 150. The view's pixels change
    // under the line, which must still show on top.
    view->setNeedsDisplayInRect(Rect(100, 140, 50, 20));
    window->displayIfNeeded();
    EXPECT_EQ(view->draws, 1);
    // Half a point up puts the sample in the middle of the line, which is one point thick, and not
    // on its edge.
    EXPECT_EQ(shownAt(*window, 120, 150.5), 0xff0000ffu);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

TEST_F(DisplayPlanes, AnOverlayViewRepaintsWithoutTheViewsBelowIt) {
    auto* floating = view->addSubview(std::make_unique<Painted>(Rect(50, 50, 100, 60), false));
    // Moves the view's drawing to the overlay plane though it stays a subview of the view below;
    // this is what lets either repaint without the other.
    floating->setDrawsInOverlay(true);
    window->displayIfNeeded();
    view->draws = 0;
    floating->draws = 0;
    floating->setNeedsDisplay(true);
    window->displayIfNeeded();
    EXPECT_EQ(floating->draws, 1);
    EXPECT_EQ(view->draws, 0);
    EXPECT_TRUE(window->lastDisplayedRects().empty());
    // The view below repainting does not redraw the floating view into the backing store.
    view->setNeedsDisplayInRect(Rect(0, 0, 400, 300));
    window->displayIfNeeded();
    EXPECT_EQ(view->draws, 1);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
    // Leaving the overlay it draws into the backing store again.
    floating->setDrawsInOverlay(false);
    window->displayIfNeeded();
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

class WindowEdgePixels : public kittest::KitTest {};

TEST_F(WindowEdgePixels, AFreshDrawingShowsTheLastPartPixelAsTheWindowDrawsIt) {
    // A window whose size in device pixels ends on part of a pixel: its
    // passes draw the last row and column whole, and a fresh drawing of the
    // window (its snapshot, and either plane drawn again) shows them alike.
    struct Case {
        double width, height, scale;
    };
    const Case cases[] = {{401, 301, 1.5}, {400, 300, 1.5}, {401, 301, 1.25}, {401, 301, 2}, {401, 301, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        Window window(Rect(100, 100, c.width, c.height));
        window.impl().setBackingScale(c.scale);
        auto* view = window.contentView()->addSubview(std::make_unique<Painted>(Rect(0, 0, c.width, c.height)));
        // Over the bottom left corner, in the overlay plane.
        auto* floating = view->addSubview(std::make_unique<Painted>(Rect(0, 0, 60, 50), false));
        floating->setDrawsInOverlay(true);
        floating->mark = Rect(0, 0, 30, 25);
        window.displayIfNeeded();
        EXPECT_EQ(pixelsDifferingFromFreshRender(window), 0);
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(window, false), 0);
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(window, true), 0);
    }
}

// Fills what it is asked to draw with one colour.
class Filled : public View {
public:
    Filled(const Rect& frame, const draw::Color& color) : View(frame), color_(color) {}
    bool isOpaque() const override { return true; }
    void drawRect(const Rect& dirty, draw::Context& ctx) override { ctx.fillRect(dirty, color_); }

private:
    draw::Color color_;
};

TEST_F(WindowEdgePixels, AViewWhoseSidesLieOnPartOfAPixelDrawsThePixelsItSharesOnceAtEveryPass) {
    // At 1.5 a view an odd number of points from the window's left and
    // bottom edges has those sides on half a device pixel: each pass draws
    // it on its whole pixels inside and over the pixels it shares with what
    // lies beside it under a clip on its exact area there, once, where the
    // pass's rectangles overlap too, as a fresh drawing of the whole window
    // does.
    Window window(Rect(100, 100, 400, 300));
    window.impl().setBackingScale(1.5);
    auto* view = window.contentView()->addSubview(std::make_unique<Filled>(Rect(3, 3, 393, 293), draw::Color::deviceRGB(0, 0, 1)));
    window.displayIfNeeded();
    ASSERT_EQ(planePixelsDifferingFromFreshDrawing(window, false), 0);
    // The shared column (device x 4) half the view's blue; the next one all blue.
    auto channel = [](std::uint32_t px, int shift) { return int((px >> shift) & 0xff); };
    const std::uint32_t shared = shownAt(window, 4.2 / 1.5, 60), inside = shownAt(window, 5.2 / 1.5, 60);
    EXPECT_EQ(channel(inside, 0), 255);
    EXPECT_EQ(channel(inside, 16), 0);
    EXPECT_GT(channel(shared, 16), 60);   // red: the window's grey beneath, in part
    EXPECT_LT(channel(shared, 16), 200);
    const std::vector<std::vector<Rect>> passes = {
        {Rect(0, 0, 40, 100), Rect(0, 50, 60, 100)},  // overlapping over the shared column and row
        {Rect(20, 20, 100, 60)},                       // beside both sides
        {Rect(0, 30, 200, 30)},                        // across the left side only
    };
    for (const std::vector<Rect>& pass : passes) {
        SCOPED_TRACE(pass.front().origin.x + pass.front().origin.y);
        for (const Rect& r : pass) view->setNeedsDisplayInRect(r);
        window.displayIfNeeded();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(window, false), 0);
        EXPECT_EQ(shownAt(window, 4.2 / 1.5, 60), shared);
    }
}

// What plain cairo shows in device pixel (x, y) of a window 400 x 300 points
// at 1.5 filled with background and then with each rectangle (window
// coordinates, y up) at its exact place under a clip on its view's exact
// frame, in turn.
struct PlainFill {
    Rect clip, rect;
    std::uint32_t color;
};
std::uint32_t plainCairoAt(std::uint32_t background, const std::vector<PlainFill>& fills, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 450);
    cairo_surface_set_device_scale(s, 1.5, 1.5);
    cairo_t* cr = cairo_create(s);
    auto source = [&](std::uint32_t px) {
        cairo_set_source_rgba(cr, ((px >> 16) & 0xff) / 255.0, ((px >> 8) & 0xff) / 255.0, (px & 0xff) / 255.0, 1);
    };
    source(background);
    cairo_paint(cr);
    for (const PlainFill& f : fills) {
        cairo_save(cr);
        cairo_rectangle(cr, f.clip.minX(), 300 - f.clip.maxY(), f.clip.size.width, f.clip.size.height);
        cairo_clip(cr);
        source(f.color);
        cairo_rectangle(cr, f.rect.minX(), 300 - f.rect.maxY(), f.rect.size.width, f.rect.size.height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const std::uint32_t px =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
    cairo_surface_destroy(s);
    return px;
}

int levelsApart(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return most;
}

// Fills its own bounds, whatever the rectangle being drawn, with a line one
// point high in another colour along its top side inside when asked.
class FillsItsBounds : public View {
public:
    FillsItsBounds(const Rect& frame, std::uint32_t color, std::uint32_t topLine = 0)
        : View(frame), color_(color), topLine_(topLine) {}
    bool isOpaque() const override { return true; }
    void drawRect(const Rect&, draw::Context& ctx) override {
        ctx.fillRect(bounds(), colorOf(color_));
        if (topLine_)
            ctx.fillRect(Rect(0, bounds().size.height - 1, bounds().size.width, 1), colorOf(topLine_));
    }

private:
    static draw::Color colorOf(std::uint32_t px) {
        return draw::Color::deviceRGB(((px >> 16) & 0xff) / 255.0, ((px >> 8) & 0xff) / 255.0, (px & 0xff) / 255.0);
    }
    std::uint32_t color_, topLine_;
};

TEST_F(WindowEdgePixels, APixelAViewSharesWithItsNeighbourShowsWhatPlainCairoDrawsThereAtEveryPass) {
    // At 1.5 a side 201 points from the window's left or bottom edge lies on
    // half of device column 301 or row 148.5: what ends at that side (a
    // fill of the view's bounds, a line along it) covers the shared pixel as
    // cairo covers it at the exact place, once, in the first paint and in
    // every pass after it.
    const std::uint32_t red = 0xffff0000u, blue = 0xff0000ffu, black = 0xff000000u, white = 0xffffffffu;
    struct Case {
        const char* name;
        std::vector<std::pair<Rect, std::uint32_t>> views;  // frame, colour
        std::uint32_t topLine;                               // of the last view, 0 for none
        int x, y;                                            // the shared device pixel
        Rect dirty;                                          // a pass of the last view (its coordinates)
    };
    const std::vector<Case> cases = {
        {"two views touching on a shared column",
         {{Rect(0, 0, 201, 300), red}, {Rect(201, 0, 150, 300), blue}}, 0, 301, 100, Rect(0, 100, 20, 20)},
        {"a line along a view's top side", {{Rect(0, 0, 360, 201), white}}, black, 60, 148, Rect(20, 150, 30, 60)},
        {"a line along the top of a view beside another",
         {{Rect(0, 0, 201, 201), red}, {Rect(201, 0, 150, 201), white}}, black, 310, 148, Rect(0, 180, 20, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(Rect(100, 100, 400, 300));
        window.impl().setBackingScale(1.5);
        View* last = nullptr;
        for (std::size_t i = 0; i < c.views.size(); ++i)
            last = window.contentView()->addSubview(std::make_unique<FillsItsBounds>(
                c.views[i].first, c.views[i].second, i + 1 == c.views.size() ? c.topLine : 0));
        window.displayIfNeeded();
        // The window's own ground, where no view lies.
        const std::uint32_t ground = shownAt(window, 390, 290);
        std::vector<PlainFill> fills;
        for (const auto& [frame, color] : c.views) fills.push_back({frame, frame, color});
        if (c.topLine) {
            const Rect f = c.views.back().first;
            fills.push_back({f, Rect(f.minX(), f.maxY() - 1, f.size.width, 1), c.topLine});
        }
        const std::uint32_t expected = plainCairoAt(ground, fills, c.x, c.y);
        const double px = (c.x + 0.5) / 1.5, py = 300 - (c.y + 0.5) / 1.5;
        EXPECT_LE(levelsApart(shownAt(window, px, py), expected), 2)
            << std::hex << shownAt(window, px, py) << " against " << expected;
        last->setNeedsDisplayInRect(c.dirty);
        window.displayIfNeeded();
        EXPECT_LE(levelsApart(shownAt(window, px, py), expected), 2)
            << std::hex << shownAt(window, px, py) << " against " << expected;
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(window, false), 0);
    }
}

// ---- copy on scroll -----------------------------------------------------------------------------

struct ScrollCase {
    double dx, dy;  // the scroll, in points of the document
    double scale;   // device pixels per point
    // An odd frame at a fractional scale puts the clip view's edge inside a pixel: 11 points at
    // 1.5 is pixel 16.5.
    Rect scrollFrame;
    // At scale 1.5 a scroll of 10 points is 15 pixels and can be copied; 1 point is 1.5 pixels and
    // cannot.
    bool copies;    // the move is whole device pixels
};

class CopyOnScroll : public kittest::KitTest, public ::testing::WithParamInterface<ScrollCase> {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        // Set before the first display, so that everything measured later is drawn at this scale.
        window->impl().setBackingScale(GetParam().scale);
        auto sv = std::make_unique<ScrollView>(GetParam().scrollFrame);
        scroll = sv.get();
        window->contentView()->addSubview(std::move(sv));
        auto d = std::make_unique<Painted>(Rect(0, 0, 2000, 2000));
        doc = d.get();
        scroll->setDocumentView(std::move(d));
        // Starting well inside the 2000-point document leaves room to scroll in either direction
        // on both axes.
        scroll->contentView()->scrollToPoint(Point(500, 500));
        window->displayIfNeeded();
        doc->draws = 0;
        doc->drawnDirty.clear();
    }
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    std::unique_ptr<Window> window;
    ScrollView* scroll = nullptr;
    Painted* doc = nullptr;
};

TEST_P(CopyOnScroll, OnlyTheExposedStripIsRedrawnAndThePictureMatches) {
    const ScrollCase c = GetParam();
    ClipView* clip = scroll->contentView();
    const Rect visibleBefore = clip->documentVisibleRect();
    clip->scrollToPoint(Point(500 + c.dx, 500 + c.dy));
    window->displayIfNeeded();
    const Rect shown = clip->convertRectToView(clip->visibleRect(), nullptr);
    const double strip = std::fabs(c.dx) * shown.size.height + std::fabs(c.dy) * shown.size.width -
                         std::fabs(c.dx * c.dy);
    const double exposedArea = std::min(strip, area(shown));
    const double drawnArea = totalArea(window->lastDisplayedRects());
    if (c.copies) {
        // The strip, plus at most a device pixel's ring where the clip view's
        // edge is not on whole pixels.
        const double ring = 2 * (shown.size.width + shown.size.height) / c.scale;
        EXPECT_GE(drawnArea, exposedArea - 1e-6);
        EXPECT_LE(drawnArea, exposedArea + ring + 1e-6);
        // The document view drew only what the scroll exposed: once, and
        // where a side of the scroll view lies on part of a device pixel
        // inside the window once more, over the pixels it shares with what
        // lies beside it there.
        const Rect& f = c.scrollFrame;
        auto offPixel = [&](double v) { return std::fabs(v * c.scale - std::round(v * c.scale)) > 1e-9; };
        const bool sharesPixels = offPixel(f.minX()) || offPixel(f.minY()) || offPixel(f.maxX()) || offPixel(f.maxY());
        ASSERT_EQ(doc->draws, sharesPixels ? 2 : 1);
        const Rect exposed = clip->documentVisibleRect();
        for (const Rect& r : doc->beingDrawn) {
            EXPECT_TRUE(draw::intersectionRect(r, visibleBefore).isEmpty() ||
                        area(draw::intersectionRect(r, visibleBefore)) <= ring * 2 + 1e-6)
                << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
            if (doc->draws == 2) {
                EXPECT_LE(std::min(r.size.width, r.size.height), 1 / c.scale + 1e-6);
            }
        }
        for (const Rect& d : doc->drawnDirty) EXPECT_TRUE(draw::containsRect(draw::insetRect(exposed, -1, -1), d));
    } else {
        EXPECT_GE(drawnArea, area(shown) - 1e-6);
    }
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

// A scroll while the window grows (its backing store still the old size)
// moves no pixels: the clip view repaints, and nothing is read or written
// outside the old store.
TEST_P(CopyOnScroll, AScrollDuringAResizeRepaintsInstead) {
    // Only the scale and the starting frame of the case play a part here; the scroll distances are
    // the test's own.
    ClipView* clip = scroll->contentView();
    window->setFrame(Rect(100, 100, 900, 700), false);
    scroll->setFrame(Rect(0, 0, 900, 700));
    // No display may come between the resize and this scroll, because displaying would bring the
    // backing store up to the new size and the situation under test would be gone.
    clip->scrollToPoint(Point(300, 900));
    window->displayIfNeeded();
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
    // Smaller again, and scrolled the other way.
    window->setFrame(Rect(100, 100, 200, 150), false);
    clip->scrollToPoint(Point(1500, 100));
    window->displayIfNeeded();
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

// A copy needs both distances to be whole pixels: (-4, 6) at 1.5 is (-6, 9). The last case counts
// as a copy though no pixel survives, because its strip is capped at the view's area and the same
// checks then demand a full repaint.
INSTANTIATE_TEST_SUITE_P(Directions, CopyOnScroll,
                         ::testing::Values(ScrollCase{0, 10, 1, {0, 0, 400, 300}, true},
                                           ScrollCase{0, -10, 1, {0, 0, 400, 300}, true},
                                           ScrollCase{10, 0, 1, {0, 0, 400, 300}, true},
                                           ScrollCase{-10, 0, 1, {0, 0, 400, 300}, true},
                                           ScrollCase{7, -5, 1, {0, 0, 400, 300}, true},
                                           ScrollCase{0, 10, 2, {20, 30, 300, 200}, true},
                                           ScrollCase{-10, 0, 2, {20, 30, 300, 200}, true},
                                           ScrollCase{0, 10, 1.5, {0, 0, 400, 300}, true},
                                           ScrollCase{10, 0, 1.5, {0, 0, 400, 300}, true},
                                           ScrollCase{0, -10, 1.5, {11, 11, 301, 201}, true},
                                           ScrollCase{-4, 6, 1.5, {11, 11, 301, 201}, true},
                                           // Half a device pixel: cannot be a copy.
                                           ScrollCase{0, 1, 1.5, {0, 0, 400, 300}, false},
                                           ScrollCase{1, 0, 1.5, {11, 11, 301, 201}, false},
                                           // Farther than the view is tall: nothing to keep.
                                           ScrollCase{0, 400, 1, {0, 0, 400, 300}, true}));

class CopyOnScrollCases : public kittest::KitTest {
protected:
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    // The window owns the scroll view and the scroll view owns the document, so the returned
    // pointer and doc are borrowed and last as long as the window. The draw count starts from zero
    // after the first display.
    ScrollView* makeScroll(bool opaqueDocument) {
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        auto sv = std::make_unique<ScrollView>(Rect(0, 0, 400, 300));
        ScrollView* s = sv.get();
        window->contentView()->addSubview(std::move(sv));
        auto d = std::make_unique<Painted>(Rect(0, 0, 2000, 2000), opaqueDocument);
        doc = d.get();
        s->setDocumentView(std::move(d));
        window->displayIfNeeded();
        doc->draws = 0;
        return s;
    }
    std::unique_ptr<Window> window;
    Painted* doc = nullptr;
};

TEST_F(CopyOnScrollCases, AViewFloatingOverTheClipViewIsRepaintedWhereItStaysAndWhereItsPixelsWent) {
    ScrollView* s = makeScroll(true);
    // Added to the scroll view and not to the document, so it stays in place while the pixels
    // under it move.
    auto* badge = s->addSubview(std::make_unique<Painted>(Rect(300, 200, 60, 40)));
    window->displayIfNeeded();
    s->contentView()->scrollToPoint(Point(0, 15));
    window->displayIfNeeded();
    // The strip is 400 x 15. The badge's place and the place its copied pixels moved to fit in 60
    // x 55, as 40 + 15 = 55, and the bound allows that box twice. That is 12601 at most, far below
    // the 120000 of a full repaint.
    EXPECT_LT(totalArea(window->lastDisplayedRects()), 400 * 15 + 2 * 60 * 55 + 1);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
    (void)badge;
}

TEST_F(CopyOnScrollCases, ATransparentDocumentRepaintsTheWholeClipView) {
    ScrollView* s = makeScroll(false);
    s->contentView()->scrollToPoint(Point(0, 10));
    window->displayIfNeeded();
    // Where the document leaves gaps the clip view holds pixels of what lies behind it, and moving
    // those along would be wrong, so nothing is copied.
    EXPECT_DOUBLE_EQ(totalArea(window->lastDisplayedRects()), 400 * 300);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

TEST_F(CopyOnScrollCases, RepaintsPendingBeforeTheScrollStillHappen) {
    ScrollView* s = makeScroll(true);
    // The document changes where it shows and the window is told in its own
    // coordinates; then it scrolls before the window displays.
    doc->mark = Rect(100, 100, 40, 40);
    // Only the window hears of this change, not the document's own dirty list, so the pending
    // rectangle has to be carried along with the pixels when the scroll moves them.
    window->viewNeedsDisplay(doc->convertRectToView(doc->mark, nullptr));
    s->contentView()->scrollToPoint(Point(0, 20));
    window->displayIfNeeded();
    // After scrolling by 20 the mark at document y 100..140 shows at window y 80..120, so this
    // samples its middle.
    EXPECT_EQ(shownAt(*window, 120, 100), 0xff000000u);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
    // A zoom is no scroll: everything shown repaints.
    s->setMagnification(2);
    window->displayIfNeeded();
    // Magnified pixels cannot be had by moving the old ones, so the full 400 x 300 is expected.
    EXPECT_DOUBLE_EQ(totalArea(window->lastDisplayedRects()), 400 * 300);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

TEST_F(CopyOnScrollCases, LayersInTheScrolledDocumentFollowTheScroll) {
    ScrollView* s = makeScroll(true);
    doc->setWantsLayer(true);
    auto handle = std::make_shared<ShapeLayer>();
    handle->setBounds(Rect(0, 0, 10, 10));
    handle->setPosition(Point(100, 100));
    handle->setPath(std::make_shared<draw::BezierPath>(draw::BezierPath::rect(Rect(0, 0, 10, 10))));
    handle->setFillColor(draw::Color::deviceRGB(0, 0, 0));
    doc->layer()->addSublayer(handle);
    window->displayIfNeeded();
    s->contentView()->scrollToPoint(Point(0, 30));
    window->displayIfNeeded();
    // The handle at document y 100 now shows at window y 70, and the point lies in the middle of
    // its 10-point square. The overlay has to be repainted for this, though the layer itself did
    // not change.
    EXPECT_EQ(shownAt(*window, 105, 75), 0xff000000u);
    EXPECT_EQ(pixelsDifferingFromFreshRender(*window), 0);
}

}  // namespace
