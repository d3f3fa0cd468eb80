// Zoom In, Zoom Out and Actual Size drawn ahead while the view rests: after
// the key the window shows what a full redraw at that zoom shows, pixel for
// pixel, whether the zoom's pass laid the picture drawn ahead or drew the
// graphics (an edit, a scroll or a selection change after the drawing
// ahead leaves it unused); nothing is drawn ahead before the view rests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace canvashost;

namespace {

using kit::testing::planePixelsDifferingFromFreshDrawing;

class ZoomAhead : public WindowAreaCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaCanvasHostTest::SetUp();
        GraphicView::setZoomsAheadRest(0.5);
    }
    void TearDown() override {
        GraphicView::setDrawsZoomsAhead(true);
        GraphicView::setZoomsAheadRest(1.0);
        WindowAreaCanvasHostTest::TearDown();
    }
    // Shapes with texts, translucent fills and shadows, lines and a group,
    // over more than the view shows at 100 %.
    void makeScene() {
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 12; ++c) {
                // Diamonds and hexagons too: their outlines are snapped to
                // device pixels where the pass's transform puts them.
                const char* const kinds[] = {"Circle", "Rectangle", "Diamond", "Rectangle", "Hexagon"};
                auto g = ShapedGraphic::graphicWithShapeName(kinds[(r + c) % 5], {30.0 + 62 * c, 30.0 + 56 * r, 48, 34});
                g->setFillStyle(FillStyleElement::fillWithColor(
                                    draw::Color::calibratedRGB(0.3 + 0.05 * c, 0.9 - 0.04 * r, 0.6, 0.75)),
                                nullptr);
                g->setTextContents("Item " + std::to_string(r * 12 + c), nullptr);
                if ((r * 12 + c) % 7 == 3) g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
                canvas->addGraphic(g, nullptr);
                shapes.push_back(g);
            }
        canvas->addGraphic(LineGraphic::lineWithPoints({{20, 60}, {300, 400}, {700, 150}}), nullptr);
        std::vector<std::shared_ptr<Graphic>> members;
        for (int k = 0; k < 3; ++k)
            members.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {400 + 9.0 * k, 500 + 6.0 * k, 20, 16}));
        canvas->addGraphic(Group::groupWithGraphics(members), nullptr);
        endTurn();
        display();
    }
    // Idle turns until the zooms are drawn ahead (or long enough that they never will be).
    bool restUntilDrawnAhead() {
        for (int i = 0; i < 400 && !gv->zoomsAheadDrawn(); ++i) app->runFor(0.05);
        return gv->zoomsAheadDrawn();
    }
    void zoomsShowWhatAFullRedrawShows();
    std::vector<std::shared_ptr<ShapedGraphic>> shapes;
};

// The view set inside a larger window, as the document window's canvas area
// lies below its toolbar and beside its sidebar: its sides are not the
// window's edges.
class ZoomAheadSetIn : public ZoomAhead {
protected:
    void SetUp() override {
        ZoomAhead::SetUp();
        window()->setFrame({{2, 2}, {720, 760}});
        scroll->setFrame({{60, 30}, {594, 681}});
        display();
    }
};

void ZoomAhead::zoomsShowWhatAFullRedrawShows() {
    enum Zoom { In, Out, ActualSize };
    enum Between { Nothing, Edit, EditOutOfView, Scroll, SelectionChange, Display };
    struct Case {
        const char* what;
        double zoom;
        draw::Point scroll;
        Zoom key;
        Between between = Nothing;
        int selected = 0;  // 1 a shape at the bottom right of the view, 2 everything
        bool laid = true;  // the zoom's pass lays the picture drawn ahead
    };
    const Case cases[] = {
        {"zoom in", 1, {0, 0}, In},
        {"zoom out", 1, {0, 0}, Out},
        {"zoom in from 75 %", 0.75, {0, 0}, In},
        {"scrolled at 75 %, zoom out", 0.75, {40, 95}, Out},
        {"scrolled to 75 %, shadows over the top side", 1, {130, 95}, Out},
        {"Actual Size from 150 %", 1.5, {0, 0}, ActualSize},
        {"Actual Size from 50 %", 0.5, {0, 0}, ActualSize},
        {"scrolled, zoom in", 1, {130, 95}, In},
        {"scrolled, zoom out", 1, {130, 95}, Out},
        {"zoom in keeps a selected shape in view", 1, {0, 0}, In, Nothing, 1},
        {"everything selected, zoom out", 1, {60, 40}, Out, Nothing, 2},
        {"an edit before the key", 1, {0, 0}, Out, Edit, 0, false},
        {"an edit outside the view before a zoom out shows it", 1, {0, 0}, Out, EditOutOfView, 0, false},
        {"a scroll before the key", 1, {0, 0}, In, Scroll, 0, false},
        {"a selection change before the key", 1, {0, 0}, Out, SelectionChange, 0, false},
        {"a pass before the key", 1, {0, 0}, Out, Display, 0, false},
    };
    makeScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sel->clearSelection();
        gv->setZoom(c.zoom);
        endTurn();
        display();
        gv->scrollPoint(c.scroll);
        if (c.selected == 1) {
            // The shape nearest the view's bottom right corner, wholly inside it.
            const draw::Rect shown = gv->visibleRect();
            std::shared_ptr<ShapedGraphic> last;
            for (const auto& g : shapes)
                if (draw::containsRect(shown, g->frame())) last = g;
            ASSERT_TRUE(last);
            sel->selectGraphic(last);
        } else if (c.selected == 2) {
            gv->selectAll(nullptr);
        }
        endTurn();
        display();
        // Not before the view rests.
        EXPECT_FALSE(gv->zoomsAheadDrawn());
        ASSERT_TRUE(restUntilDrawnAhead());
        // Three pictures at most, each of the view's visible area.
        const draw::Rect shown = gv->visibleRect();
        const double scale = window()->backingScaleFactor();
        EXPECT_GT(gv->zoomsAheadBytes(), 0);
        EXPECT_LE(gv->zoomsAheadBytes(), static_cast<long long>(3 * 4 * (shown.width() * gv->zoom() * scale + 1) *
                                                                (shown.height() * gv->zoom() * scale + 1)));
        switch (c.between) {
            case Nothing: break;
            case Edit:
                shapes[0]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.1, 0.1)),
                                        nullptr);
                break;
            case EditOutOfView: {
                // The first shape below the view, moved within what a zoom out shows.
                for (const auto& g : shapes)
                    if (g->frame().minY() > shown.maxY() && g->frame().minX() < shown.maxX()) {
                        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.1, 0.1, 0.9)),
                                        nullptr);
                        break;
                    }
                break;
            }
            case Scroll: gv->scrollPoint({shown.minX() + 17, shown.minY() + 11}); break;
            case SelectionChange: sel->selectGraphic(shapes[1]); break;
            case Display:
                gv->setNeedsDisplay(true);
                endTurn();
                display();
                break;
        }
        const std::size_t laid = GraphicView::zoomsLaidAhead();
        switch (c.key) {
            case In: gv->zoomIn(nullptr); break;
            case Out: gv->zoomOut(nullptr); break;
            case ActualSize: gv->zoomTo100Percent(nullptr); break;
        }
        endTurn();
        display();
        EXPECT_EQ(GraphicView::zoomsLaidAhead() - laid, c.laid ? 1u : 0u);
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        // The pictures are for the view before the zoom: let go.
        EXPECT_EQ(gv->zoomsAheadBytes(), 0);
        if (c.laid) {
            // The graphics' pictures at the new scale are made in the idle
            // turns after the zoom, then the next zooms are drawn ahead once
            // the view rests: a pass then lays the graphics' pictures.
            ASSERT_TRUE(restUntilDrawnAhead());
            EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
            const std::size_t used = graphicpictures::Pictures::picturesUsed();
            gv->setNeedsDisplay(true);
            endTurn();
            display();
            EXPECT_GT(graphicpictures::Pictures::picturesUsed(), used);
        }
    }
}

TEST_F(ZoomAhead, AScriptsEditShowsInTheZoomThatFollowsIt) {
    // While a script command runs the view is marked for display only
    // when a short timer fires: an edit before it has not yet marked the
    // view, and the zoom that follows draws it.
    makeScene();
    bool running = true;
    GraphicView::WindowServices services = gv->windowServices();
    services.scriptCommandRunning = [&running] { return running; };
    gv->setWindowServices(services);
    ASSERT_TRUE(restUntilDrawnAhead());
    shapes[0]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.1, 0.1)), nullptr);
    const std::size_t laid = GraphicView::zoomsLaidAhead();
    gv->zoomOut(nullptr);
    endTurn();
    display();
    EXPECT_EQ(GraphicView::zoomsLaidAhead() - laid, 0u);
    EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
    running = false;
    services.scriptCommandRunning = nullptr;
    gv->setWindowServices(services);
}

TEST_F(ZoomAhead, TheGraphicsPicturesAreMadeRightAfterALaidZoom) {
    // As after a zoom's pass that drew the graphics: their own pictures at
    // the new scale are made in the idle turns after a laid zoom, well
    // before the view rests, so that the next pass (a Select All) lays them.
    makeScene();
    ASSERT_TRUE(restUntilDrawnAhead());
    GraphicView::setZoomsAheadRest(5);
    for (bool out : {true, false}) {
        SCOPED_TRACE(out ? "zoom out" : "zoom in");
        const std::size_t laid = GraphicView::zoomsLaidAhead();
        const std::size_t madeAhead = graphicpictures::Pictures::drawnMadeAhead();
        if (out) gv->zoomOut(nullptr);
        else gv->zoomIn(nullptr);
        endTurn();
        display();
        ASSERT_EQ(GraphicView::zoomsLaidAhead() - laid, 1u);
        for (int i = 0; i < 6; ++i) app->runFor(0.05);
        // Made in the idle turns at the new scale, before the next pass...
        EXPECT_GT(graphicpictures::Pictures::drawnMadeAhead(), madeAhead + shapes.size() / 2);
        const std::size_t used = graphicpictures::Pictures::picturesUsed();
        const std::size_t made = graphicpictures::Pictures::picturesMade();
        gv->selectAll(nullptr);
        endTurn();
        display();
        // ...so that the pass lays them and makes few of its own.
        EXPECT_GT(graphicpictures::Pictures::picturesUsed(), used + shapes.size() / 4);
        EXPECT_LT(graphicpictures::Pictures::picturesMade(), made + shapes.size() / 4);
        // Within the pictures' rounding.
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 2), 0);
        // Drawn ahead again for the next round.
        sel->clearSelection();
        endTurn();
        display();
        GraphicView::setZoomsAheadRest(0.5);
        ASSERT_TRUE(restUntilDrawnAhead());
        GraphicView::setZoomsAheadRest(5);
    }
}

// The view's corner off the window's device pixels, as a document window's
// sidebar can leave it at a device scale of 1.5 (here a quarter of a point
// off, off at every device scale): a picture drawn ahead could never be
// laid, so none is drawn, and the zooms draw what a full redraw draws.
TEST_F(ZoomAhead, NothingIsDrawnAheadWithTheViewsCornerOffTheDevicePixels) {
    window()->setFrame({{2, 2}, {720, 760}});
    scroll->setFrame({{60.25, 30.25}, {594, 681}});
    display();
    makeScene();
    for (int key = 0; key < 3; ++key) {
        SCOPED_TRACE(key);
        const std::size_t drawn = GraphicView::zoomsDrawnAhead(), laid = GraphicView::zoomsLaidAhead();
        for (int i = 0; i < 30; ++i) app->runFor(0.05);
        EXPECT_EQ(GraphicView::zoomsDrawnAhead(), drawn);
        EXPECT_EQ(gv->zoomsAheadBytes(), 0);
        if (key == 0) gv->zoomIn(nullptr);
        else if (key == 1) gv->zoomTo100Percent(nullptr);
        else gv->zoomOut(nullptr);
        endTurn();
        display();
        EXPECT_EQ(GraphicView::zoomsLaidAhead(), laid);
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
    }
}

// Input first within a step too: an event that comes while a step draws
// ends the step before its next graphic, and the drawing goes on only once
// the event was handled.
TEST_F(ZoomAhead, AnEventThatComesWithinAStepIsHandledBeforeTheNextGraphicIsDrawn) {
    makeScene();
    int drawn = 0;
    std::optional<bool> waitingAtTheNext;
    GraphicView::setAfterGraphicDrawnAhead([&] {
        ++drawn;
        if (drawn == 1) app->postEvent(kit::Event::mouse(kit::EventType::MouseMoved, {5, 5}, window()));
        else if (drawn == 2) waitingAtTheNext = kit::Application::inputIsWaiting();
    });
    const bool drawnAhead = restUntilDrawnAhead();
    GraphicView::setAfterGraphicDrawnAhead(nullptr);
    EXPECT_TRUE(drawnAhead);
    ASSERT_TRUE(waitingAtTheNext.has_value());
    EXPECT_FALSE(*waitingAtTheNext) << "the next graphic was drawn while the event waited";
}

TEST_F(ZoomAhead, AZoomShowsWhatAFullRedrawAtThatZoomShows) { zoomsShowWhatAFullRedrawShows(); }
TEST_F(ZoomAheadSetIn, AZoomShowsWhatAFullRedrawAtThatZoomShows) { zoomsShowWhatAFullRedrawShows(); }

TEST_F(ZoomAhead, TheZoomsPlacementIsTheOneTheZoomGives) {
    // Zoom in and out from several scroll positions and selections, at the
    // canvas's edges too (the clip view's clamping): the bounds and the
    // visible rect placementForZoom tells ahead are those the zoom leaves.
    makeScene();
    struct Case {
        double zoom;
        draw::Point scroll;
        bool up;
        bool selectLast;
    };
    const Case cases[] = {{1, {0, 0}, true, false},     {1, {0, 0}, false, false},   {1, {400, 500}, true, false},
                          {1, {400, 500}, false, false}, {2, {900, 900}, false, false}, {1, {130, 95}, true, true},
                          {0.5, {0, 0}, true, false},    {1.5, {200, 100}, false, true}};
    for (const Case& c : cases) {
        sel->clearSelection();
        gv->setZoom(c.zoom);
        gv->scrollPoint(c.scroll);
        if (c.selectLast) sel->selectGraphic(shapes.back());
        endTurn();
        display();
        const std::optional<double> level = gv->steppedZoomLevel(c.up);
        ASSERT_TRUE(level);
        const double ppp = gv->pixelsPerPointForZoomLevel(*level);
        const std::optional<GraphicView::ZoomPlacement> ahead = gv->placementForZoom(ppp);
        ASSERT_TRUE(ahead);
        if (c.up) gv->zoomIn(nullptr);
        else gv->zoomOut(nullptr);
        endTurn();
        EXPECT_EQ(gv->zoom(), ppp);
        EXPECT_EQ(gv->bounds(), ahead->bounds);
        const draw::Rect shown = gv->visibleRect();
        EXPECT_NEAR(shown.minX(), ahead->visible.minX(), 1e-9);
        EXPECT_NEAR(shown.minY(), ahead->visible.minY(), 1e-9);
        EXPECT_NEAR(shown.width(), ahead->visible.width(), 1e-9);
        EXPECT_NEAR(shown.height(), ahead->visible.height(), 1e-9);
    }
}

TEST_F(ZoomAhead, NothingIsDrawnAheadWhileTheViewKeepsChanging) {
    // A pass every 0.2 s (a held key, a drag, typing): the rest never comes.
    makeScene();
    for (int i = 0; i < 20; ++i) {
        shapes[static_cast<std::size_t>(i)]->setFillStyle(
            FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.1 * (i % 10), 0.2, 0.3)), nullptr);
        endTurn();
        display();
        app->runFor(0.2);
        EXPECT_EQ(gv->zoomsAheadBytes(), 0) << "after pass " << i;
    }
    EXPECT_TRUE(restUntilDrawnAhead());
}

}  // namespace
