// The overlay over the canvas: it lies above the clip view and lets clicks
// through, pulses the target's outline and slides moved graphics on the
// run loop's clock without drawing the canvas, and its animations go on a
// scroll or a change of the animation type.

#include <cmath>
#include <functional>
#include <optional>

#include "support/CanvasHost.h"

#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "tests/canvas/ViewBitmapSupport.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "draw/Image.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "foundation/UserDefaults.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

// Each test starts with a displayed window, one box on the canvas and the canvas view's overlay.
// Time is moved by hand through the clock, so animations can be read at exact moments. The overlay
// pointer is borrowed from the view.
class OverlayViewTest : public CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        // The animation preference unset (a slide); other tests of the run change it in the shared home.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(LayoutAnimationTypePreferenceKey);
        box = canvashost::addBox(canvas, 60, 60, "Box");
        overlay = gv->overlayView();
        ASSERT_NE(overlay, nullptr);
        // Drawn once here, so that redraws a test looks for come from its own changes and not from
        // the first display.
        window()->displayIfNeeded();
    }
    void TearDown() override {
        // The preference outlives the host, so a value left by one test could stop the slides
        // another test waits for.
        fnd::UserDefaults::standardUserDefaults().setObject(LayoutAnimationTypePreferenceKey, fnd::Value());
        CanvasHostTest::TearDown();
    }
    // Advances the clock by steps, showing the window after each.
    void run(double seconds, double step = 0.05) {
        // The small slack absorbs rounding. Ten steps of 0.05 add up to slightly less than 0.5,
        // and without it an eleventh step would run.
        for (double t = 0; t < seconds - 1e-9; t += step) {
            clock->advance(step);
            window()->displayIfNeeded();
        }
    }
    OverlayView* overlay = nullptr;
    std::shared_ptr<Graphic> box;
};

TEST_F(OverlayViewTest, ItCoversTheClipViewInTheOverlayPlaneAndLetsClicksThrough) {
    kit::ScrollView* scroll = gv->enclosingScrollView();
    ASSERT_NE(scroll, nullptr);
    // The overlay is a sibling of the clip view, not a child of it, so it does not move with the
    // scrolled content. Both frames are in the scroll view's coordinates and can be compared
    // directly.
    EXPECT_EQ(overlay->superview(), scroll);
    EXPECT_EQ(overlay->frame(), scroll->contentView()->frame());
    EXPECT_TRUE(overlay->drawsInOverlay());
    // The point lies inside the box. A null view stands for the window here, so the point goes
    // from canvas to window and then into the content view for the hit test.
    const draw::Point onBox = gv->convertPointToView({80, 80}, nullptr);
    kit::View* hit = window()->contentView()->hitTest(window()->contentView()->convertPointFromView(onBox, nullptr));
    EXPECT_EQ(hit, gv) << "the canvas takes the click, not the overlay";
    // The mapping puts canvas points where the canvas shows them.
    const OverlayView::Mapping m = overlay->canvasToOverlayMapping();
    // The ready-made transform must agree with the conversion from view to view, or feedback drawn
    // through it would lie beside its graphic.
    const draw::Point inOverlay = m.transform.transformPoint({80, 80});
    const draw::Point expected = overlay->convertPointFromView({80, 80}, gv);
    EXPECT_NEAR(inOverlay.x, expected.x, 1e-9);
    EXPECT_NEAR(inOverlay.y, expected.y, 1e-9);
}

TEST_F(OverlayViewTest, TheTargetOutlinePulsesOnTheClockWithoutDrawingTheCanvas) {
    overlay->animateTargetGraphic(box.get());
    ASSERT_EQ(overlay->animationLayerCount(), 1u);
    // The outline is held as a shared pointer, and its opacity is then asked for at given clock
    // times: the animation is computed from the time, not stored by redrawing.
    const std::shared_ptr<kit::Layer> outline = overlay->layer()->sublayers().front();
    EXPECT_DOUBLE_EQ(outline->opacity(), OverlayView::TargetStartingOpacity);
    // Counted before the clock moves. run() displays the window after each step, so a canvas
    // marked for redrawing by the pulse would raise this number.
    const std::size_t passes = gv->drawingPasses();
    const double start = clock->now();
    run(0.5);
    EXPECT_NEAR(outline->presentationOpacity(clock->now()), OverlayView::TargetStartingOpacity / 2, 0.02)
        << "half way to transparent after half a second";
    run(0.5);
    EXPECT_NEAR(outline->presentationOpacity(clock->now()), 0, 0.02);
    // One pulse takes two seconds, one to fade out and one to come back. The three runs of 0.5,
    // 0.5 and 1.0 end exactly on a full cycle.
    run(1.0);
    EXPECT_NEAR(outline->presentationOpacity(clock->now()), OverlayView::TargetStartingOpacity, 0.02) << "and back";
    EXPECT_GE(clock->now() - start, 2.0 - 1e-9);
    EXPECT_EQ(gv->drawingPasses(), passes) << "pulsing never draws the canvas";
    // A new target replaces the feedback; none clears it.
    overlay->animateTargetGraphic(box.get());
    // The count stays at one, so the new outline has taken the place of the old one instead of
    // lying over it.
    EXPECT_EQ(overlay->animationLayerCount(), 1u);
    overlay->animateTargetGraphic(nullptr);
    EXPECT_EQ(overlay->animationLayerCount(), 0u);
}

TEST_F(OverlayViewTest, AMovedGraphicSlidesAndTheCanvasRedrawsWhenItEnds) {
    // The order is prepare, change the model, then animate. The old rectangle is read before the
    // change, because afterwards the box knows just its new place.
    gv->prepareForGraphicAnimations();
    const draw::Rect from = box->bounds();
    const draw::Rect to{{from.x() + 120, from.y() + 40}, from.size};
    box->setBounds(to, nullptr);
    gv->animateGraphic(box, from, to);
    EXPECT_TRUE(gv->isAnimatingGraphics());
    ASSERT_EQ(overlay->animationLayerCount(), 1u);
    const std::shared_ptr<kit::Layer> snapshot = overlay->layer()->sublayers().front();
    // The snapshot is a layer of the overlay, so its position is compared in overlay coordinates.
    // It has to start where the box was, although the model already has it at the destination.
    const draw::Rect startInOverlay = overlay->convertRectFromView(from, gv);
    const draw::Point at = snapshot->presentationPosition(clock->now());
    EXPECT_NEAR(at.x, startInOverlay.x(), 1e-6);
    EXPECT_NEAR(at.y, startInOverlay.y(), 1e-6);
    // While it slides the canvas stays as drawn, even though the model changed.
    window()->displayIfNeeded();
    // Read after a display, so that drawing caused by starting the slide is not counted.
    const std::size_t passes = gv->drawingPasses();
    // A second change in the middle of the slide would normally redraw the canvas. The redraw has
    // to wait, or the box would show twice, once in the canvas and once as the sliding snapshot.
    box->setBounds({{to.x() + 1, to.y()}, to.size}, nullptr);
    run(OverlayView::MoveDuration / 2);
    EXPECT_EQ(gv->drawingPasses(), passes);
    // Together with the half above this makes one and a half durations, enough to pass the end of
    // the slide.
    run(OverlayView::MoveDuration);
    EXPECT_EQ(overlay->animationLayerCount(), 0u) << "the snapshot faded out";
    EXPECT_FALSE(gv->isAnimatingGraphics());
    EXPECT_GT(gv->drawingPasses(), passes) << "the canvas draws the graphic again at the end";
}

TEST_F(OverlayViewTest, SmallMovesOtherCanvasesAndAnimationTypeZeroDoNotSlide) {
    const draw::Rect from = box->bounds();
    // What counts is not the sum of both axes. A move by 0.6, 0.6 adds up to 1.2 but is only about
    // 0.85 long and does not slide, while 1, 0 is 1 long and does.
    struct Case {
        const char* name;
        draw::Point by;
        bool slides;
    } cases[] = {{"0.6, 0.6", {0.6, 0.6}, false}, {"1, 0", {1, 0}, true}, {"0, 0", {0, 0}, false}};
    for (const Case& c : cases) {
        // Each case begins by preparing again. The last case expects no layers, so the slide
        // started by the one before it must be gone by then.
        gv->prepareForGraphicAnimations();
        gv->animateGraphic(box, from, {{from.x() + c.by.x, from.y() + c.by.y}, from.size});
        EXPECT_EQ(overlay->animationLayerCount(), c.slides ? 1u : 0u) << c.name;
        EXPECT_EQ(gv->isAnimatingGraphics(), c.slides) << c.name;
    }
    gv->prepareForGraphicAnimations();
    // The move of 50 is far above the smallest distance that slides, so it is the animation type
    // alone that prevents it.
    LayoutManager::setAnimationType(0);
    gv->animateGraphic(box, from, {{from.x() + 50, from.y()}, from.size});
    EXPECT_EQ(overlay->animationLayerCount(), 0u);
    EXPECT_FALSE(gv->isAnimatingGraphics());
}

TEST_F(OverlayViewTest, ScrollingAndChangingTheAnimationTypeClearTheAnimations) {
    overlay->animateTargetGraphic(box.get());
    ASSERT_EQ(overlay->animationLayerCount(), 1u);
    // Changing the type acts on running feedback at once, without a display or a step of the
    // clock.
    LayoutManager::setAnimationType(0);
    EXPECT_EQ(overlay->animationLayerCount(), 0u);
    LayoutManager::setAnimationType(1);
    overlay->animateTargetGraphic(box.get());
    ASSERT_EQ(overlay->animationLayerCount(), 1u);
    gv->setZoom(4);  // room to scroll
    // Shifting the origin of the clip view's bounds is the scroll. The overlay stays put while the
    // canvas moves beneath it, so layers left in place would no longer lie on their graphics.
    kit::ClipView* clip = gv->enclosingScrollView()->contentView();
    draw::Rect b = clip->bounds();
    b.origin.y += 10;
    clip->setBounds(b);
    EXPECT_EQ(overlay->animationLayerCount(), 0u);
}

TEST_F(OverlayViewTest, ClearingNoGuidesRedrawsNothing) {
    // The display clears the redraw marks of the set-up. Without it the check that nothing needs
    // drawing could not hold.
    window()->displayIfNeeded();
    overlay->clearGuides();
    EXPECT_FALSE(overlay->needsDisplay());
    auto guide = std::make_shared<ZDGuide>(ZDGuide::Kind::Generic);
    overlay->addGuide(guide);
    EXPECT_EQ(overlay->guides().size(), 1u);
    overlay->clearGuides();
    EXPECT_TRUE(overlay->guides().empty());
    EXPECT_TRUE(overlay->needsDisplay()) << "the visible area is drawn again without the guides";
}

TEST_F(OverlayViewTest, ShownGuidesRedrawWhereTheOldAndTheNewLie) {
    // Canvas rectangles in the overlay, as the window would convert them.
    auto inOverlay = [&](const draw::Rect& r) { return overlay->convertRectFromView(r, gv); };
    // Joins the marked rectangles into one. No value means that nothing is marked, which the
    // checks keep apart from an area that lies in the wrong place.
    auto dirtyBox = [&] {
        std::optional<draw::Rect> box;
        for (const auto& r : overlay->dirtyRects()) box = box ? draw::unionRect(*box, r) : r;
        return box;
    };
    auto near = [](const draw::Rect& a, const draw::Rect& b) {
        return std::fabs(a.x() - b.x()) < 1e-6 && std::fabs(a.y() - b.y()) < 1e-6 &&
               std::fabs(a.width() - b.width()) < 1e-6 && std::fabs(a.height() - b.height()) < 1e-6;
    };
    // A vertical line from y 20 to y 120, so each expected area is 100 high plus the margin at
    // both ends.
    auto guide = [](double x) { return std::make_shared<ZDGenericGuide>(draw::Point{x, 20}, draw::Point{x, 120}); };
    for (double zoom : {1.0, 2.0, 0.5}) {
        gv->setZoom(zoom);
        gv->scrollRectToVisible({0, 0, 150, 150});  // zooming keeps the view's middle; bring the guides in
        window()->displayIfNeeded();
        // The margin around a line in canvas units: two pixels, but never less than one unit. With
        // 0.5 pixels per point it is 4, with 1 it is 2, and from 2 upwards it stays at 1.
        const double m = std::max(1.0, 2 / gv->pixelsPerPoint());
        overlay->showGuides({});
        EXPECT_FALSE(overlay->needsDisplay()) << "no guides before or after: nothing to draw, zoom " << zoom;
        overlay->showGuides({guide(50)});
        ASSERT_TRUE(dirtyBox()) << zoom;
        EXPECT_TRUE(near(*dirtyBox(), inOverlay({50 - m, 20 - m, 2 * m, 100 + 2 * m}))) << zoom;
        // Displaying empties the list of marked rectangles, so the next check sees the area of one
        // change alone.
        window()->displayIfNeeded();
        overlay->showGuides({guide(80)});
        ASSERT_TRUE(dirtyBox()) << zoom;
        // The area runs from the old line at 50 to the new one at 80. With a margin of 2 that is
        // 48 to 82, a width of 34 or 30 + 2 * m.
        EXPECT_TRUE(near(*dirtyBox(), inOverlay({50 - m, 20 - m, 30 + 2 * m, 100 + 2 * m})))
            << "the old and the new line as one area, zoom " << zoom;
        // showGuides replaces the guides shown before; it does not add to them.
        EXPECT_EQ(overlay->guides().size(), 1u);
        window()->displayIfNeeded();
        overlay->showGuides({});
        ASSERT_TRUE(dirtyBox()) << zoom;
        // Taking the line away marks the place of the last one, at 80, so that it is wiped from
        // the window.
        EXPECT_TRUE(near(*dirtyBox(), inOverlay({80 - m, 20 - m, 2 * m, 100 + 2 * m}))) << "the line taken away";
        EXPECT_TRUE(overlay->guides().empty());
        window()->displayIfNeeded();
    }
    // Scrolled between two steps: the map to the overlay is made again.
    gv->setZoom(4);
    gv->scrollRectToVisible({40, 10, 40, 40});
    overlay->showGuides({guide(50)});
    window()->displayIfNeeded();
    kit::ClipView* clip = gv->enclosingScrollView()->contentView();
    draw::Rect b = clip->bounds();
    b.origin.y += 10;
    clip->setBounds(b);
    // Drawn after the scroll, so that what is marked next comes from the moved guide and not from
    // the scrolling.
    window()->displayIfNeeded();
    overlay->showGuides({guide(60)});
    const double m = std::max(1.0, 2 / gv->pixelsPerPoint());
    ASSERT_TRUE(dirtyBox());
    // At zoom 4 the guides are longer than the part in view, so the expected area is cut to the
    // overlay's bounds. A map kept from before the scroll would put it in the wrong place.
    EXPECT_TRUE(near(*dirtyBox(), draw::intersectionRect(inOverlay({50 - m, 20 - m, 10 + 2 * m, 100 + 2 * m}),
                                                         overlay->bounds())));
}

TEST_F(OverlayViewTest, CrossingGuidesRedrawTheirLinesNotTheBoxAroundThem) {
    gv->setZoom(1);
    gv->scrollRectToVisible({0, 0, 400, 400});
    window()->displayIfNeeded();
    auto line = [](draw::Point a, draw::Point b) { return std::make_shared<ZDGenericGuide>(a, b); };
    // Two lines, each 300 long, cross at x, y. They span a box of 300 by 300, which is 90000 in
    // area, though the lines themselves cover very little of it.
    auto cross = [&](double x, double y) {
        return std::vector<std::shared_ptr<ZDGuide>>{line({x, 20}, {x, 320}), line({20, y}, {320, y})};
    };
    // Adds up the rectangles one by one. Overlaps count twice, so the sum is never smaller than
    // the area really marked.
    auto dirtyArea = [&] {
        double a = 0;
        for (const auto& r : overlay->dirtyRects()) a += r.width() * r.height();
        return a;
    };
    // Far from both lines, inside the box they span.
    auto corner = [&] { return overlay->convertRectFromView(draw::Rect{250, 250, 10, 10}, gv); };
    auto dirtyAt = [&](const draw::Rect& r) {
        for (const auto& d : overlay->dirtyRects())
            if (draw::intersectsRect(d, r)) return true;
        return false;
    };
    overlay->showGuides(cross(100, 100));
    EXPECT_FALSE(dirtyAt(corner()));
    // The limit is 3600, room for two lines about 6 wide each. Marking the box around them would
    // give some 90000.
    EXPECT_LT(dirtyArea(), 300 * 12) << "two lines a few points wide";
    window()->displayIfNeeded();
    // A step of the drag: each line where it was and where it is, the box still clean.
    overlay->showGuides(cross(105, 103));
    // The probes sit at 200, well away from the crossing near 100, so a hit comes from the line
    // meant and not from the one that crosses it.
    EXPECT_TRUE(dirtyAt(overlay->convertRectFromView(draw::Rect{100, 200, 1, 1}, gv))) << "the old vertical line";
    EXPECT_TRUE(dirtyAt(overlay->convertRectFromView(draw::Rect{105, 200, 1, 1}, gv))) << "the new one";
    EXPECT_TRUE(dirtyAt(overlay->convertRectFromView(draw::Rect{200, 100, 1, 1}, gv))) << "the old horizontal line";
    EXPECT_TRUE(dirtyAt(overlay->convertRectFromView(draw::Rect{200, 103, 1, 1}, gv))) << "the new one";
    EXPECT_FALSE(dirtyAt(corner()));
    // Twice as many lines are involved now, the old pair and the new one, so the limit grows to
    // 9600, still far below the area of the box.
    EXPECT_LT(dirtyArea(), 2 * 300 * 16);
    window()->displayIfNeeded();
    overlay->showGuides({});
    EXPECT_TRUE(dirtyAt(overlay->convertRectFromView(draw::Rect{105, 200, 1, 1}, gv))) << "taken away";
    EXPECT_FALSE(dirtyAt(corner()));
}

}  // namespace

namespace {

// Two sliding graphics joined by a labelled line: the line and its label
// stay in the sliding set until neither end slides any more; the postponed
// canvas-size check runs once, after the second.
TEST_F(OverlayViewTest, ALineJoiningTwoSlidingGraphicsSlidesUntilBothHaveEnded) {
    auto other = canvashost::addBox(canvas, 300, 60, "Other");
    auto line = LineGraphic::lineWithPoints({{85, 80}, {325, 80}});
    canvas->addGraphic(line, nullptr);
    // Connecting the ends ties the line to the boxes. Just the two boxes are handed to
    // animateGraphic below; the line and its label join the sliding set through this connection.
    line->setTail(box.get(), nullptr);
    line->setHead(other.get(), nullptr);
    auto label = line->createLabel(nullptr);
    ASSERT_TRUE(label);
    // Lets the canvas grow to the right, which the page count further down relies on.
    canvas->setAutosizingBehavior(ZDAutosizeRight, nullptr);
    gv->prepareForGraphicAnimations();
    const draw::Rect a = box->frame(), b = other->frame();
    gv->animateGraphic(box, a, draw::offsetRect(a, 0, 100));
    gv->animateGraphic(other, b, draw::offsetRect(b, 0, 100));
    for (const Graphic* g : {box.get(), other.get(), static_cast<Graphic*>(line.get()), static_cast<Graphic*>(label.get())})
        EXPECT_TRUE(gv->isAnimatingGraphic(g));
    // No highlights while graphics slide.
    gv->selection()->clearAndSelectGraphic(box);
    // The box is selected, so highlights would be due; it is the slide that holds them back.
    EXPECT_FALSE(gv->shouldDrawSelectionHighlights());
    // The new place lies beyond the first page, so the size check asked for next has something to
    // do: the count goes from 1 to 2 as soon as it may run.
    other->setBounds({1000, 60, 50, 40}, nullptr);  // the canvas should grow: postponed
    gv->checkCanvasSize();
    EXPECT_EQ(canvas->horizontalPages(), 1);
    // The end of each slide is reported by hand instead of by the clock, so that the two graphics
    // finish one after the other and the state in between can be checked.
    gv->finishedAnimatingGraphic(*box);
    EXPECT_FALSE(gv->isAnimatingGraphic(box.get()));
    EXPECT_TRUE(gv->isAnimatingGraphic(line.get())) << "its other end still slides";
    EXPECT_TRUE(gv->isAnimatingGraphic(label.get()));
    EXPECT_EQ(canvas->horizontalPages(), 1) << "not before the last slide ends";
    // With the last slide over, the postponed check runs by itself; the test does not ask for it
    // again.
    gv->finishedAnimatingGraphic(*other);
    EXPECT_FALSE(gv->isAnimatingGraphics());
    EXPECT_EQ(canvas->horizontalPages(), 2);
    EXPECT_TRUE(gv->shouldDrawSelectionHighlights());
}

// While a graphic slides, no link badges or notes are drawn.
TEST_F(OverlayViewTest, NoBadgesAreDrawnWhileAGraphicSlides) {
    auto linked = canvashost::addBox(canvas, 200, 200);
    linked->setLink(Link::linkWithURLString("https://example.org"), nullptr);
    canvas->portfolio()->setLinksVisible(true, nullptr);
    const draw::Rect badge = gv->linkDrawingBoundsInView(*linked);
    // Draws the canvas view into a bitmap at scale 1 and looks at one pixel, so view coordinates
    // become bitmap coordinates by subtracting the area's origin. The pixel lies at the badge's
    // middle, a fifth of its height from the top edge.
    auto blueAtBadge = [&] {
        const draw::Rect area{150, 150, 150, 150};
        auto out = canvastest::drawView(*gv, area, 1);
        const draw::Rgba8 p = out->pixelAt(int(badge.center().x - area.x()), int(badge.minY() + badge.height() * 0.2 - area.y()));
        return p.b > 200 && p.r < 90;
    };
    // Shows first that the probe finds the badge at all. Otherwise its absence during the slide
    // would prove nothing.
    EXPECT_TRUE(blueAtBadge());
    gv->prepareForGraphicAnimations();
    // The sliding graphic is the other box, not the linked one: a slide anywhere on the canvas
    // hides the badges.
    gv->animateGraphic(box, box->frame(), draw::offsetRect(box->frame(), 0, 100));
    ASSERT_TRUE(gv->isAnimatingGraphics());
    EXPECT_FALSE(blueAtBadge());
    gv->finishedAnimatingGraphic(*box);
    EXPECT_TRUE(blueAtBadge());
}

TEST_F(OverlayViewTest, TheModelsMovesSlideInEveryViewOfTheCanvas) {
    const draw::Rect from = box->bounds();
    box->setBounds({{from.x() + 80, from.y()}, from.size}, nullptr);
    auto other = canvashost::addBox(canvas, 300, 60, "Still");
    // Each graphic comes with its rectangle from before the change, and the model already holds
    // the new one. The second box is passed with its present bounds, so it has moved by nothing
    // and gets no snapshot.
    GraphicView::animateMovedGraphics(*canvas, {{box, from}, {other, other->bounds()}});
    EXPECT_EQ(overlay->animationLayerCount(), 1u) << "only the graphic that moved slides";
    EXPECT_TRUE(gv->isAnimatingGraphics());
    run(OverlayView::MoveDuration * 2);
    EXPECT_FALSE(gv->isAnimatingGraphics());
}



// The hover highlight is asked for at the pointer move and built when the
// overlay draws: the window then shows the same pixels as feedback built
// at once, and the pulse keeps the time it was asked at.
class OverlayRequestedFeedbackTest : public OverlayViewTest {
protected:
    // The window's pixels, premultiplied.
    std::vector<std::uint32_t> pixels() {
        // Displaying first matters beyond fresh pixels: it is the drawing that builds feedback
        // which has merely been requested.
        window()->displayIfNeeded();
        auto image = window()->snapshot(1);
        // Without an image the bitmap has no rows and the result is empty. The test checks its
        // first picture for that, since two empty pictures would compare as equal.
        const draw::BitmapView b = image ? image->bitmap() : draw::BitmapView{};
        std::vector<std::uint32_t> out;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) out.push_back(b.premultipliedAt(x, y));
        return out;
    }
};

TEST_F(OverlayRequestedFeedbackTest, AHighlightBuiltWhenDrawnShowsTheSamePixelsAsOneBuiltAtOnce) {
    auto line = LineGraphic::lineWithPoints({{200, 40}, {320, 160}});
    canvas->addGraphic(line, nullptr);
    window()->displayIfNeeded();
    const std::vector<std::uint32_t> plain = pixels();
    ASSERT_FALSE(plain.empty());
    // The modes and the magnet lead to different feedback. The magnet is optional, and its
    // presence decides which pair of calls is compared.
    struct Case {
        const char* name;
        Graphic* graphic;
        std::uint64_t mode;
        std::optional<std::size_t> magnet;
    } cases[] = {
        {"outline", box.get(), ZDTargetHighlightOutline, std::nullopt},
        {"connection target", box.get(), ZDTargetHighlightConnection, std::nullopt},
        {"targeted magnet", box.get(), ZDTargetHighlightConnection, 1},
        {"line", line.get(), ZDTargetHighlightConnection, std::nullopt},
    };
    for (const Case& c : cases) {
        // Set before either way of asking, so that both build their feedback under the same mode.
        gv->setTargetHighlightMode(c.mode);
        if (c.magnet) overlay->animateTargetWithMagnet(*c.magnet, *c.graphic);
        else overlay->animateTargetGraphic(c.graphic);
        // The clock is not moved anywhere in this loop, so both highlights are seen at the start
        // of their pulse and their pixels can be compared exactly.
        const std::vector<std::uint32_t> atOnce = pixels();
        EXPECT_NE(atOnce, plain) << c.name << ": the highlight shows";
        overlay->clearAnimations();
        // The window must be back to its plain picture, or remains of the first highlight could
        // make the second one look right.
        EXPECT_EQ(pixels(), plain) << c.name;

        if (c.magnet) overlay->requestTargetWithMagnet(*c.magnet, *c.graphic);
        else overlay->requestTargetGraphic(c.graphic);
        EXPECT_TRUE(overlay->hasRequestedFeedback()) << c.name;
        // The layer's own list shows what has been built so far; a request that is still waiting
        // is not in it.
        EXPECT_EQ(overlay->layer()->sublayers().size(), 0u) << c.name << ": nothing built before drawing";
        const std::vector<std::uint32_t> whenDrawn = pixels();
        EXPECT_FALSE(overlay->hasRequestedFeedback()) << c.name;
        EXPECT_EQ(whenDrawn, atOnce) << c.name;
        overlay->clearAnimations();
    }
}

TEST_F(OverlayRequestedFeedbackTest, ALaterRequestOrCallReplacesAnEarlierOneAndThePulseStartsWhenAsked) {
    auto other = canvashost::addBox(canvas, 200, 60, "Other");
    gv->setTargetHighlightMode(ZDTargetHighlightOutline);
    // The pulse built at once, 0.3 s on.
    overlay->animateTargetGraphic(box.get());
    clock->advance(0.3);
    // The expected opacity is read from a pulse built at once, not worked out from a formula, so
    // the test holds whatever the curve of the fade is.
    const double expected = overlay->layer()->sublayers().front()->presentationOpacity(clock->now());
    overlay->clearAnimations();

    overlay->requestTargetGraphic(other.get());
    overlay->requestTargetGraphic(box.get());  // only the last is built
    // Time passes while the request is still waiting. A pulse that started when it was built would
    // be at its full starting opacity now, not 0.3 s along.
    clock->advance(0.3);
    ASSERT_EQ(overlay->animationLayerCount(), 1u);
    const auto* outline = dynamic_cast<const kit::ShapeLayer*>(overlay->layer()->sublayers().front().get());
    ASSERT_TRUE(outline);
    EXPECT_NEAR(outline->presentationOpacity(clock->now()), expected, 1e-9);
    // The bounds tell which graphic the outline was made for, as the two boxes stand in different
    // places.
    EXPECT_EQ(outline->bounds(),
              overlay->convertRectFromView(gv->invalidationRectForGraphic(*box), gv)) << "the box, not the other";

    // A feedback call after a request wins; clearing drops the request.
    overlay->requestTargetGraphic(other.get());
    // The direct call must drop the waiting request; otherwise the next drawing would replace the
    // box's outline with the other one's.
    overlay->animateTargetGraphic(box.get());
    EXPECT_FALSE(overlay->hasRequestedFeedback());
    overlay->requestTargetGraphic(other.get());
    overlay->clearAnimations();
    EXPECT_EQ(overlay->animationLayerCount(), 0u);
    // A graphic gone before the overlay draws leaves no feedback.
    overlay->requestTargetGraphic(other.get());
    canvas->removeGraphics({other.get()}, nullptr);
    // The canvas has let go of the graphic and the test gives up its own reference too, so the
    // request can outlive the graphic it names. Drawing has to cope with that and build nothing.
    other.reset();
    window()->displayIfNeeded();
    EXPECT_EQ(overlay->animationLayerCount(), 0u);
}

TEST_F(OverlayRequestedFeedbackTest, TheCanvasHoverTargetsAreBuiltWhenTheOverlayDraws) {
    gv->setHoverTargetGraphic(box, ZDTargetHighlightOutline);
    EXPECT_TRUE(overlay->hasRequestedFeedback());
    window()->displayIfNeeded();
    EXPECT_FALSE(overlay->hasRequestedFeedback());
    EXPECT_EQ(overlay->layer()->sublayers().size(), 1u);
    // Clearing does not wait for a frame, unlike setting a target: the sublayers are gone before
    // any display.
    gv->setHoverTargetGraphic(nullptr, 0);
    EXPECT_EQ(overlay->layer()->sublayers().size(), 0u) << "none clears at once";

    // Several moves before a frame: the frame builds the last one's.
    auto other = canvashost::addBox(canvas, 200, 60, "Other");
    window()->displayIfNeeded();
    gv->setHoverTargetGraphic(other, ZDTargetHighlightOutline);
    // The box comes between two requests for the other graphic, so neither the middle request nor
    // a pile of three may show up in the frame.
    gv->setHoverTargetGraphic(box, ZDTargetHighlightOutline);
    gv->setHoverTargetGraphic(other, ZDTargetHighlightOutline);
    EXPECT_EQ(overlay->layer()->sublayers().size(), 0u);
    window()->displayIfNeeded();
    EXPECT_FALSE(overlay->hasRequestedFeedback());
    ASSERT_EQ(overlay->layer()->sublayers().size(), 1u);
    // A single layer alone would not show which request won; its bounds do.
    EXPECT_EQ(overlay->layer()->sublayers().front()->bounds(),
              overlay->convertRectFromView(gv->invalidationRectForGraphic(*other), gv));
    gv->setHoverTargetGraphic(nullptr, 0);

    gv->setTargetHighlightMode(ZDTargetHighlightConnection);
    // The target of a line being edited takes the same delayed path as the hover target: first a
    // request, then layers once the window draws.
    gv->directEditing().setTargetGraphicForLine(box.get(), 2);
    EXPECT_TRUE(overlay->hasRequestedFeedback());
    window()->displayIfNeeded();
    EXPECT_FALSE(overlay->hasRequestedFeedback());
    EXPECT_GE(overlay->layer()->sublayers().size(), 1u) << "the target's outline";
    gv->directEditing().setTargetGraphicForLine(nullptr);
}

}  // namespace

// A multiple selection shows the knobs of its adjustable shapes' handles
// (gold diamonds), and no other shape's knobs of its own: a Bézier shape's
// points, a locked shape's handles and a plain shape show none outside the
// point editor.
TEST_F(OverlayRequestedFeedbackTest, AMultipleSelectionShowsTheHandlesOfItsAdjustableShapesAlone) {
    auto star = ShapedGraphic::graphicWithShapeName("AdjustableStar", {200, 40, 120, 120});
    ASSERT_NE(star, nullptr);
    canvas->addGraphic(star, nullptr);
    // The same shape as the first star, so the lock added below is what keeps its handles hidden.
    auto lockedStar = ShapedGraphic::graphicWithShapeName("AdjustableStar", {200, 200, 120, 120});
    canvas->addGraphic(lockedStar, nullptr);
    lockedStar->setIsLocked(true, nullptr);
    draw::BezierPath zigzag;
    // The path has 12 points, at x 360 to 470 and with y switching between 40 and 120. If a Bézier
    // shape showed its points in a multiple selection, there would be plenty of gold to find.
    zigzag.moveTo({360, 40});
    for (int i = 1; i < 12; ++i) zigzag.lineTo({360 + 10.0 * i, i % 2 ? 120.0 : 40.0});
    auto bezier = std::make_shared<ShapedGraphic>();
    // The path's own bounds are used both for the shape and for the graphic, so the path is
    // neither scaled nor moved.
    bezier->setShape(BezierShape::shapeWithPath(zigzag, zigzag.bounds()), zigzag.bounds(), nullptr);
    canvas->addGraphic(bezier, nullptr);
    auto other = canvashost::addBox(canvas, 60, 200, "Other");
    // Pixels of the knobs' gold (1, 0.8, 0), which nothing else here is drawn in.
    auto gold = [&] {
        int n = 0;
        for (std::uint32_t p : pixels()) {
            // Takes the colour channels out of the packed pixel. The gold is 255, 204, 0 in bytes,
            // and the limits leave some room around it. Blended edge pixels may fall outside,
            // which does no harm, as the checks ask only for some gold or none.
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r > 230 && g > 180 && g < 225 && b < 40) ++n;
        }
        return n;
    };
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Graphic>> selected;
        bool knobs;
    } cases[] = {
        {"a star among other shapes", {box, star, bezier, other}, true},
        {"a star and a box", {star, box}, true},
        {"a locked star, a Bézier shape and boxes", {lockedStar, bezier, box, other}, false},
        {"boxes alone", {box, other}, false},
    };
    for (const Case& c : cases) {
        // Replaces the whole selection, so no knobs of an earlier case can count in the next one.
        gv->selection()->clearAndSelectGraphics(c.selected);
        const int shown = gold();
        if (c.knobs) EXPECT_GT(shown, 0) << c.name;
        else EXPECT_EQ(shown, 0) << c.name;
    }
    // The selection as it stands, a graphic of it changed or moved: the knobs follow.
    const std::vector<std::shared_ptr<Graphic>> trio{lockedStar, bezier, box};
    // Selected once for all the steps below. From here on the graphics change and the selection
    // does not, so the knobs must follow the graphics themselves.
    gv->selection()->clearAndSelectGraphics(trio);
    // The steps build on one another and their order matters: the star is unlocked before the
    // group moves and locked again before the box changes, so in the last step the gold can come
    // from the box alone.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool knobs;
    } steps[] = {
        {"the star locked", [] {}, false},
        {"the star unlocked", [&] { lockedStar->setIsLocked(false, nullptr); }, true},
        {"the selection moved", [&] { for (const auto& g : trio) g->moveBy(5, 3, nullptr); }, true},
        {"the star locked again", [&] { lockedStar->setIsLocked(true, nullptr); }, false},
        {"the box a star", [&] {
             // The box is held as a plain Graphic, and the cast relies on its being a shaped one.
             auto& shaped = static_cast<ShapedGraphic&>(*box);
             // The present bounds are passed back in, so the box changes its shape but keeps its
             // place and size.
             shaped.setShape(Shape::shapeWithShapeName("AdjustableStar"), shaped.bounds(), nullptr);
         }, true},
    };
    for (const Step& st : steps) {
        st.change();
        // Counting displays the window first, so the result shows the state after the change just
        // made.
        const int shown = gold();
        if (st.knobs) EXPECT_GT(shown, 0) << st.name;
        else EXPECT_EQ(shown, 0) << st.name;
    }
}
