// While graphics follow the pointer the canvas draws what does not move from
// pictures it keeps: after every step of a drag the window shows exactly what
// a full redraw shows (not one differing level in any pixel), for graphics
// above and below the moving ones, lines that follow them, a point drag, a
// zoomed or scrolled view, a change underneath the drag and after the drag
// ends; and the steps are drawn from the pictures, not whole.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/SparePixels.h"
#include "draw/BezierPath.h"
#include "foundation/NotificationCenter.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace canvashost;

namespace {

using kit::testing::planePixelsDifferingFromFreshDrawing;

class MovePictures : public WindowAreaCanvasHostTest {
protected:
    void TearDown() override {
        app->setIdleHandler(nullptr);
        // A test that turned the pictures off and stopped early leaves them on for the next.
        GraphicView::setKeepsPicturesDuringMoves(true);
        WindowAreaCanvasHostTest::TearDown();
    }

    // Whole passes of the window (the canvas keeps pictures of its graphics
    // and their highlights at each), then, when asked, the selection cleared
    // and made again with a pass after each, as Escape and Select All leave it.
    void drawWholeTimes(int passes, bool reselected, const std::vector<std::shared_ptr<Graphic>>& selected) {
        for (int i = 0; i < passes; ++i) {
            gv->setNeedsDisplay(true);
            display();
            window()->displayIfNeeded();
        }
        if (!reselected) return;
        sel->clearSelection();
        endTurn();
        window()->displayIfNeeded();
        sel->clearAndSelectGraphics(selected);
        endTurn();
        window()->displayIfNeeded();
    }

    // Rows of overlapping filled shapes, each tinted by its place, so that a
    // graphic drawn in the wrong order or a stale pixel shows. Given a width,
    // stars and triangles stroked that wide with mitred corners instead,
    // whose tips reach far past their frames.
    void makeGrid(int columns, int rows, double miterWidth = 0) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const char* name = miterWidth > 0 ? ((r + c) % 2 ? "Star" : "VerticalTriangle")
                                   : (r + c) % 3  ? "Rectangle"
                                                  : "Circle";
                auto g = ShapedGraphic::graphicWithShapeName(name, {40.0 + 34 * c, 40.0 + 30 * r, 44, 36});
                g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(
                                    0.2 + 0.08 * (c % 8), 0.9 - 0.07 * (r % 9), 0.5 + 0.05 * ((r * c) % 9), 0.85)),
                                nullptr);
                if (miterWidth > 0)
                    g->setStrokeStyle(StrokeStyleElement::defaultStroke()
                                          ->styleWithLineWidth(miterWidth)
                                          ->styleWithLineJoin(draw::LineJoinStyle::Miter),
                                      nullptr);
                canvas->addGraphic(g, nullptr);
                grid.push_back(g);
            }
        endTurn();
    }
    std::shared_ptr<ShapedGraphic> at(int index) const { return grid[static_cast<std::size_t>(index)]; }
    // The lowest count of the grid in the drawing order selected.
    void selectLowest(int count) {
        sel->clearAndSelectGraphics(std::vector<std::shared_ptr<Graphic>>(grid.begin(), grid.begin() + count));
    }
    // A grid at zoom (100 % unless given), scrolled to its start, all of it
    // selected and drawn whole, then the window at rest past the spare
    // pixels' delay.
    std::vector<std::shared_ptr<Graphic>> gridSelectedAtRest(int columns, int rows, double zoom = 1) {
        clearCanvas();
        gv->setZoom(zoom);
        gv->scrollPoint({0, 0});
        makeGrid(columns, rows);
        std::vector<std::shared_ptr<Graphic>> all(grid.begin(), grid.end());
        sel->clearAndSelectGraphics(all);
        endTurn();
        drawWholeTimes(3, false, all);
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        return all;
    }
    // A change to the canvas drawn, then, when asked, the canvas at rest
    // past the spare pixels' delay (the drag's set-up made ahead again).
    void showChange(bool rests) {
        endTurn();
        display();
        window()->displayIfNeeded();
        if (!rests) return;
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        display();
        window()->displayIfNeeded();
    }
    void tintSeventh() {
        at(7)->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.1, 0.2, 0.7)), nullptr);
    }
    // Each case of a table starts on an empty canvas.
    void clearCanvas() {
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        while (!canvas->horizontalGuides().empty()) canvas->removeHorizontalGuide(canvas->horizontalGuides().front(), nullptr);
        grid.clear();
        endTurn();
    }
    // The canvas cleared and shown at zoom from its origin: the visible rectangle.
    draw::Rect clearedAtZoom(double zoom) {
        clearCanvas();
        gv->setZoom(zoom);
        gv->scrollPoint({0, 0});
        endTurn();
        return gv->visibleRect();
    }

    // After a drag's release the canvas draws whole again, and once idle
    // too: what a full redraw shows, within tolerance levels a pixel.
    void expectReleasedDragDrawsWhole(kit::Window& w, int tolerance) {
        EXPECT_FALSE(gv->isDrawingMovingGraphics());
        display();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(w, false, tolerance), 0);
        endTurn();
        display();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(w, false, tolerance), 0);
    }

    struct Drag {
        int worst = -1;  // most differing pixels of the backing store after a step
        int steps = 0;
        std::size_t fromPictures = 0;  // passes drawn from the pictures
        std::size_t dropped = 0;       // times the pictures were dropped
    };
    // Presses at the window point and drags by (dx, dy) per step through
    // track's loop, comparing the window with a full redraw after each
    // step; between steps duringStep(step) may change the canvas.
    // tolerance: levels a pixel may differ by (0: none; an edge a redraw of a
    // small place draws at a sub-pixel offset of its own differs by a few,
    // a stale pixel by far more).
    Drag run(draw::Point from, int steps, double dx, double dy, const std::function<void(const kit::Event&)>& track,
             const std::function<void(int)>& duringStep = {}, int tolerance = 0) {
        Drag out;
        kit::Window& w = *window();
        const std::size_t passesBefore = gv->movePassesFromPictures(), droppedBefore = gv->movePicturesDropped();
        int step = 0;
        draw::Point p = from;
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            // The pass of the press's first move, before the first step, when
            // asked, and every step's.
            if (step > 0 || comparesFirstPass) {
                // The backing store, where the pictures go (the overlay's
                // knobs are drawn apart, over it).
                // A slid step may show the moving graphics off their places by
                // up to half a pixel: compared with a drawing of them there.
                const draw::Point e = comparesAsShown ? gv->movingGraphicsShownOffset() : draw::Point{0, 0};
                const std::vector<std::shared_ptr<Graphic>> shifted =
                    e == draw::Point{0, 0} ? std::vector<std::shared_ptr<Graphic>>{} : sel->selectedGraphics();
                for (auto& g : shifted) g->moveBy(e.x, e.y, nullptr);
                out.worst = std::max(out.worst, planePixelsDifferingFromFreshDrawing(w, false, tolerance));
                for (auto& g : shifted) g->moveBy(-e.x, -e.y, nullptr);
                if (step > 0) ++out.steps;
            }
            if (step == steps) {
                app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &w));
                app->setIdleHandler(nullptr);
                return true;
            }
            ++step;
            if (duringStep) duringStep(step);
            p = {p.x + dx, p.y - dy};  // window y grows upwards
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &w));
            return true;
        });
        track(kit::Event::mouse(kit::EventType::LeftMouseDown, from, &w));
        app->setIdleHandler(nullptr);
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        out.fromPictures = gv->movePassesFromPictures() - passesBefore;
        out.dropped = gv->movePicturesDropped() - droppedBefore;
        return out;
    }
    Drag moveSelection(const std::shared_ptr<Graphic>& pressed, int steps, double dx, double dy,
                       const std::function<void(int)>& duringStep = {}, int tolerance = 0) {
        // Pressed where the view shows it: a point beyond the view makes the
        // loop follow the pointer instead (the window may be smaller than the
        // canvas, at a device scale of 2).
        EXPECT_TRUE(draw::pointInRect(pressed->frame().center(), gv->visibleRect()));
        draw::Point start = win(pressed->frame().center());
        start = {std::nearbyint(start.x), std::nearbyint(start.y)};
        return run(
            start, steps, dx, dy,
            [&](const kit::Event& down) {
                const kit::Event first =
                    kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3, start.y}, window());
                gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, pressed.get());
            },
            duringStep, tolerance);
    }

    std::vector<std::shared_ptr<ShapedGraphic>> grid;
    // run compares a slid step with a drawing of the selection where the window shows it.
    bool comparesAsShown = false;
    // run compares the pass drawn before the first step too.
    bool comparesFirstPass = false;
};

TEST_F(MovePictures, EveryStepOfAMoveShowsWhatAFullRedrawShows) {
    struct Case {
        const char* what;
        std::vector<int> selected;  // places in the grid (drawing order)
        double zoom = 1;
        bool scrolled = false;
        bool attachedLine = false;  // a line from a selected shape to a still one
        bool lineBetween = false;   // a line joining two selected shapes
        double dx = 5, dy = 3;
        // Levels a pixel may differ by: what lies above the moving graphics
        // comes as one picture laid over them, which rounds the antialiased
        // edges it holds by a level or two (a few more where several overlap)
        // against drawing them one by one;
        // zoomed or scrolled, a whole pass of the same small place differs
        // by a few too.
        int tolerance = 2;
        // Still shapes above and below the moving ones stroked wide: what
        // they paint reaches well beyond their frames into the pixels each
        // step first shows.
        bool wideStill = false;
        // Long still lines beneath everything, straight and square-cornered,
        // crossing where they move and along the edges they reach first (a
        // long line cut by the edge of what a step first reaches antialiases
        // a level further off in a pixel or two there: a tolerance of 3).
        bool linesBeneath = false;
        // A still line this wide (points) above everything, across the
        // moving graphics and where they go (0: none).
        double stillLineWidth = 0;
        draw::Point lineFrom{220, 60}, lineTo{400, 180};
        // The grid's shapes stars and triangles stroked this wide with
        // mitred corners (0: plain rectangles and circles).
        double miterWidth = 0;
    };
    const Case cases[] = {
        {"graphics above and below the moving ones", {14, 15, 22, 23}},
        {"nothing above the moving ones", {45, 46, 47}},
        {"moving graphics apart in the drawing order", {3, 21, 40}, 1, false, false, false, -4, 5, 8},
        {"zoomed in", {9, 10, 17}, 2, false, false, false, 4, 2, 24},
        {"zoomed out", {14, 15, 22, 23}, 0.5},
        {"scrolled", {30, 31, 38}, 1.5, true, false, false, 5, 3, 24},
        {"a line joining two of them moves with them", {14, 23}, 1, false, false, true},
        {"a line attached from outside stretches", {14, 15}, 1, false, true},
        {"wide strokes of still graphics reach where they move", {14, 15, 22, 23}, 1, false, false, false, 5, 3, 2, true},
        {"wide strokes of still graphics, zoomed in", {14, 15, 22, 23}, 2, false, false, false, -4, 3, 24, true},
        {"long still lines beneath them", {14, 15, 22, 23}, 1, false, false, false, 5, 3, 3, false, true},
        {"long still lines beneath them, zoomed in", {14, 15, 22, 23}, 2, false, false, false, -4, 3, 24, false, true},
        {"a wide still line above them, sloped", {14, 15, 22, 23}, 1, false, false, false, 5, 3, 2, false, false, 9},
        {"a wide still line above them, level", {14, 15, 22, 23}, 1, false, false, false, 5, 3, 2, false, false, 9, {200, 112}, {420, 112}},
        {"a wide still line above them, zoomed out", {14, 15, 22, 23}, 0.5, false, false, false, 5, 3, 2, false, false, 9},
        {"a line joining two mitred stars, wide", {14, 23}, 1, false, false, true, 5, 3, 2, false, false, 0, {220, 60}, {400, 180}, 20},
        {"a line joining two mitred stars, zoomed", {14, 23}, 1.5, false, false, true, 5, 3, 2, false, false, 0, {220, 60}, {400, 180}, 12},
        {"a line joining two mitred stars, zoomed in", {14, 23}, 2, false, false, true, 4, 2, 24, false, false, 0, {220, 60}, {400, 180}, 12},
        {"a line joining two mitred stars", {14, 23}, 1, false, false, true, 5, 3, 2, false, false, 0, {220, 60}, {400, 180}, 12},
        {"mitred stars and triangles", {14, 15, 22, 23}, 1, false, false, false, 5, 3, 2, false, false, 0, {220, 60}, {400, 180}, 12},
        {"mitred stars and triangles, wide", {14, 15, 22, 23}, 1, false, false, false, 5, 3, 2, false, false, 0, {220, 60}, {400, 180}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        gv->setZoom(c.zoom);
        makeGrid(8, 6, c.miterWidth);
        std::vector<std::shared_ptr<Graphic>> chosen;
        for (int i : c.selected) chosen.push_back(at(i));
        if (c.attachedLine || c.lineBetween) {
            Graphic* other = c.attachedLine ? at(5).get() : chosen.back().get();
            auto line = LineGraphic::lineWithPoints({chosen.front()->center(), other->center()});
            canvas->addGraphic(line, nullptr);
            line->setTail(chosen.front().get(), nullptr);
            line->setHead(other, nullptr);
        }
        if (c.wideStill) {
            for (int i : {6, 7, 13, 16, 21, 24, 29, 30, 31})
                at(i)->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(14), nullptr);
        }
        if (c.linesBeneath) {
            ZDLayer& layer = *at(0)->layer();
            const std::vector<std::vector<draw::Point>> routes = {
                {{20, 60}, {330, 250}}, {{300, 30}, {60, 245}}, {{30, 135}, {320, 142}}, {{120, 20}, {250, 260}},
                // Along the edges the moving graphics reach first.
                {{335.5, 20}, {335.5, 260}}, {{20, 55.5}, {380, 55.5}}, {{20, 150.5}, {380, 150.5}}};
            for (const auto& route : routes) {
                auto line = LineGraphic::lineWithPoints(route);
                line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(6), nullptr);
                layer.insertGraphic(line, layer.graphics().size(), nullptr);
            }
            auto bent = LineGraphic::lineWithPoints({{20, 240}, {345, 62}});
            bent->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(4), nullptr);
            bent->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
            layer.insertGraphic(bent, layer.graphics().size(), nullptr);
            endTurn();
        }
        if (c.stillLineWidth > 0) {
            auto line = LineGraphic::lineWithPoints({c.lineFrom, c.lineTo});
            line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(c.stillLineWidth), nullptr);
            canvas->addGraphic(line, nullptr);
        }
        gv->scrollPoint(c.scrolled ? draw::Point{120, 90} : draw::Point{0, 0});
        sel->clearAndSelectGraphics(chosen);
        endTurn();
        display();
        const draw::Point before = chosen.front()->frame().origin;
        const draw::Point origin = gv->visibleRect().origin;
        const Drag d = moveSelection(chosen.front(), 10, c.dx, c.dy, {}, c.tolerance);
        EXPECT_EQ(gv->visibleRect().origin, origin);  // no scroll while dragging
        EXPECT_EQ(d.steps, 10);
        EXPECT_EQ(d.worst, 0);
        EXPECT_NE(chosen.front()->frame().origin, before);
        // The steps came from the pictures, and nothing dropped them.
        EXPECT_GE(d.fromPictures, 8u);
        EXPECT_EQ(d.dropped, 0u);
        // After the release the canvas draws whole again: a level or two
        // apart at most, zoomed or not (a picture laid over another).
        EXPECT_FALSE(gv->isDrawingMovingGraphics());
        display();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 2), 0);
    }
    gv->setZoom(1);
}

TEST_F(MovePictures, ADragOfManyGraphicsSlidesThemUntilItSettles) {
    // Many graphics dragged: after the first step, which draws them, every
    // pass lays down their picture slid by the whole pixels nearest their
    // offset (each within half a pixel of its place) and draws none of them;
    // the window is then a drawing of them where shown. A still graphic
    // between them in the drawing order lies beneath the moving ones drawn
    // after it and over those drawn before it: where one of those goes
    // under it, the picture would cover it, and the step draws them there in
    // their order, the moving ones where the slide shows them. Whatever ends
    // the slid showing, the window is then what a full redraw shows, and the
    // next step slides again.
    struct Case {
        const char* what;
        std::function<void()> settle;  // none: the button goes up
        bool withStep = false;         // a drag step follows the settling change
        bool nextTurn = false;         // settled in the turn after the pass it leads to
        double zoom = 1;
        draw::Point scroll{0, 0};
        // No still graphic between the moving ones (as after Select All):
        // their exact passes lay down the picture made of them, drawing none.
        bool nothingStillBetween = false;
        // Nothing but the moving graphics on the canvas (no sheet, no band).
        bool onlyMoving = false;
        // The view only as tall as this, its window's pixels going on above
        // it, its top edge cutting moving graphics that come into view.
        double viewHeight = 0;
        // A guide across the moving graphics, drawn in front of them.
        bool guide = false;
        // Dragged up and to the left: what comes into view comes past the
        // window's right and bottom edges.
        bool backwards = false;
        // A still graphic drawn between two moving ones (after the 18th,
        // before the 19th), where the drag takes the lower one (drawn over
        // it), the upper one (beneath it), both or neither, of this opacity;
        // or where the lower one lies as the drag begins and then leaves.
        enum class Crossing { None, Lower, Upper, Both, Neither, LowerLeft } crossing = Crossing::None;
        double crossingAlpha = 1;
        // That still graphic changed after the last pass before the press
        // (its kept picture stale), or casting a shadow.
        bool crossingStale = false, crossingShadow = false;
        // The view drawn twice before the press, so that its graphics' kept
        // pictures are made at the case's zoom.
        bool picturesAtZoom = false;
    };
    using Crossing = Case::Crossing;
    const Case cases[] = {
        {"released", {}},
        // In front of the moving graphics only the guide: the picture of
        // what lies above them is laid on its few tiles alone.
        {"released, only the moving graphics and a guide across them", {}, false, false, 1, {0, 0}, true, true, 0, true},
        {"released, a guide across the moving graphics", {}, false, false, 1, {0, 0}, false, false, 0, true},
        {"released, nothing still between", {}, false, false, 1, {0, 0}, true},
        {"released, zoomed in and scrolled, nothing still between", {}, false, false, 2, {150, 110}, true},
        {"the pointer rests, nothing still between",
         [this] { clock->advance(GraphicView::kMovingGraphicsSettleInterval + 0.01); }, false, false, 1, {0, 0}, true},
        {"released, only the moving graphics", {}, false, false, 1, {0, 0}, true, true},
        {"released, only the moving graphics, the window going on above the view", {}, false, false, 1, {0, 70}, true,
         true, 318},
        {"released, zoomed out", {}, false, false, 0.5},
        {"released, zoomed in", {}, false, false, 1.25},
        // Moving graphics beyond the window's left and top edges come into view.
        {"released, zoomed in and scrolled", {}, false, false, 2, {150, 110}},
        {"released, zoomed in and scrolled, dragged up and to the left", {}, false, false, 2, {150, 110}, false, false,
         0, false, true},
        {"released, zoomed in by a fraction and scrolled, dragged up and to the left, a guide across them", {}, false,
         false, 1.5, {90, 70}, false, false, 0, true, true},
        {"the pointer rests", [this] { clock->advance(GraphicView::kMovingGraphicsSettleInterval + 0.01); }},
        {"Shift pressed", [this] {
             kit::Event shift = kit::Event::other(kit::EventType::FlagsChanged, 0, 0, 0, window());
             shift.modifierFlags = kit::EventModifierFlags::Shift;
             app->postEvent(shift);
         }},
        // The scroll moves the window's pixels (the slid graphics with them)
        // and draws what comes into view.
        {"scrolled", [this] { gv->scrollPoint({14, 9}); }, false, true},
        {"zoomed in", [this] {
             gv->setZoom(1.25);
             gv->scrollPoint({0, 0});
         }},
        {"a still graphic changed", [this] {
             canvas->layers()[0]->graphics()[7]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
         }, true},
        {"released, a still graphic between over the lower one", {}, false, false, 1, {0, 0}, false, false, 0, false,
         false, Crossing::Lower},
        {"released, a translucent still graphic between over the lower one", {}, false, false, 1, {0, 0}, false, false,
         0, false, false, Crossing::Lower, 0.5},
        {"released, a still graphic between under the upper one", {}, false, false, 1, {0, 0}, false, false, 0, false,
         false, Crossing::Upper},
        {"released, a translucent still graphic between under the upper one", {}, false, false, 1, {0, 0}, false,
         false, 0, false, false, Crossing::Upper, 0.5},
        {"released, a still graphic between meeting neither", {}, false, false, 1, {0, 0}, false, false, 0, false,
         false, Crossing::Neither},
        {"released, a translucent still graphic between over the lower one as it leaves", {}, false, false, 1, {0, 0},
         false, false, 0, false, false, Crossing::LowerLeft, 0.5},
        {"released, a still graphic between over the lower one and under the upper one", {}, false, false, 1, {0, 0},
         false, false, 0, false, false, Crossing::Both},
        {"released, a translucent still graphic between over the lower one and under the upper one", {}, false, false,
         1, {0, 0}, false, false, 0, false, false, Crossing::Both, 0.5},
        {"released, zoomed in, a translucent still graphic between over the lower one", {}, false, false, 1.25, {0, 0},
         false, false, 0, false, false, Crossing::Lower, 0.5},
        {"the pointer rests, a translucent still graphic between under the upper one",
         [this] { clock->advance(GraphicView::kMovingGraphicsSettleInterval + 0.01); }, false, false, 1, {0, 0}, false,
         false, 0, false, false, Crossing::Upper, 0.5},
        // Where the places lay the still graphics' kept pictures: one whose
        // picture is stale is drawn, as is one casting a shadow; a place the
        // view's left side cuts.
        {"released, a still graphic between over the lower one, changed since its picture", {}, false, false, 1,
         {0, 0}, false, false, 0, false, false, Crossing::Lower, 1, true},
        {"released, a translucent still graphic between over the lower one, casting a shadow", {}, false, false, 1,
         {0, 0}, false, false, 0, false, false, Crossing::Both, 0.5, false, true},
        {"released, zoomed in and scrolled, a still graphic between over the lower one at the view's left side", {},
         false, false, 2, {246, 100}, false, false, 0, false, false, Crossing::Lower, 0.5, false, false, true},
        {"released, zoomed in, a still graphic between over the lower one and under the upper one, pictures kept",
         {}, false, false, 1.25, {0, 0}, false, false, 0, false, false, Crossing::Both, 1, false, false, true},
        {"released, zoomed in twice, a translucent still graphic between over the lower one, pictures kept", {},
         false, false, 2, {0, 0}, false, false, 0, false, false, Crossing::Lower, 0.5, false, false, true},
    };
    // Levels a pixel may differ by, at every zoom: a picture laid over what
    // lies beneath rounds each channel once more than drawing there (a
    // level), and a translucent graphic laid over another adds its own (the
    // band over the moving shapes: two).
    constexpr int kTolerance = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        gv->setZoom(c.zoom);
        // A sheet below everything, 42 moving shapes with a small still one
        // after each in the drawing order (in the gap the drag does not
        // reach, their drawing bounds apart), a translucent band above them all.
        auto fill = [](const std::shared_ptr<ShapedGraphic>& g, double r, double gr, double b, double a) {
            g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r, gr, b, a)), nullptr);
        };
        auto sheet = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 460, 330});
        fill(sheet, 0.95, 0.9, 0.7, 1);
        if (!c.onlyMoving) canvas->addGraphic(sheet, nullptr);
        std::vector<std::shared_ptr<Graphic>> moving;
        std::shared_ptr<Graphic> crossingGraphic;
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 7; ++col) {
                auto g = ShapedGraphic::graphicWithShapeName((r + col) % 3 ? "Rectangle" : "Circle",
                                                             {60.0 + 60 * col, 60.0 + 50 * r, 26, 20});
                fill(g, 0.2 + 0.1 * col, 0.8 - 0.1 * r, 0.5, 0.8);
                canvas->addGraphic(g, nullptr);
                moving.push_back(g);
                if (c.nothingStillBetween) continue;
                auto small = ShapedGraphic::graphicWithShapeName("Circle", {100.0 + 60 * col, 98.0 + 50 * r, 10, 6});
                fill(small, 0.1, 0.3, 0.9, 1);
                canvas->addGraphic(small, nullptr);
                if (r != 2 || col != 3 || c.crossing == Crossing::None) continue;
                // Where the 18th goes over the drag (drawn under this one),
                // where the 19th does (drawn over it), or in the gap between.
                const draw::Rect place = c.crossing == Crossing::Lower       ? draw::Rect{236, 150, 40, 40}
                                         : c.crossing == Crossing::Upper     ? draw::Rect{296, 150, 40, 40}
                                         : c.crossing == Crossing::Both      ? draw::Rect{236, 150, 100, 40}
                                         : c.crossing == Crossing::LowerLeft ? draw::Rect{225, 150, 12, 14}
                                                                             : draw::Rect{284, 150, 12, 30};
                auto crossing = ShapedGraphic::graphicWithShapeName("Rectangle", place);
                fill(crossing, 0.1, 0.6, 0.2, c.crossingAlpha);
                if (c.crossingShadow)
                    crossing->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowType(2), nullptr);
                canvas->addGraphic(crossing, nullptr);
                crossingGraphic = crossing;
            }
        auto band = ShapedGraphic::graphicWithShapeName("Rectangle", {50, 150, 420, 40});
        fill(band, 0.9, 0.2, 0.3, 0.4);
        if (!c.onlyMoving) canvas->addGraphic(band, nullptr);
        if (c.guide) canvas->addHorizontalGuide(std::make_shared<ZDManualGuide>(112.5, false), nullptr);
        if (c.viewHeight > 0) scroll->setFrame({{0, 0}, {kDocumentCanvasArea.width, c.viewHeight}});
        // Every step moves (no guide snaps a step to nothing).
        canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);
        sel->clearAndSelectGraphics(moving);
        gv->scrollPoint(c.scroll);
        endTurn();
        display();
        if (c.picturesAtZoom) {
            gv->setNeedsDisplay(true);
            display();
            endTurn();
            gv->setNeedsDisplay(true);
            display();
        }
        if (c.crossingStale) {
            crossingGraphic->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.7, 0.2, 0.6, 1)),
                                          nullptr);
            endTurn();
        }
        ASSERT_GE(moving.size(), GraphicView::kSlidingMovingGraphics);
        // A still graphic the view's side cuts is drawn cut, as a pass over
        // the whole view draws it, never laid from its kept picture.
        const bool crossingCut =
            crossingGraphic && !draw::containsRect(gv->visibleRect(), crossingGraphic->drawingBounds());
        if (c.scroll.x > 200) {
            EXPECT_TRUE(crossingCut);
        }

        kit::Window& w = *window();
        // The window against a drawing of the graphics where it shows them.
        auto slidDiffers = [&] {
            const draw::Point e = gv->movingGraphicsShownOffset();
            EXPECT_LE(std::fabs(e.x) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            EXPECT_LE(std::fabs(e.y) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            for (auto& g : moving) g->moveBy(e.x, e.y, nullptr);
            const int d = planePixelsDifferingFromFreshDrawing(w, false, kTolerance);
            for (auto& g : moving) g->moveBy(-e.x, -e.y, nullptr);
            return d;
        };
        draw::Point start = win(moving[10]->frame().center());
        start = {std::nearbyint(start.x), std::nearbyint(start.y)};
        draw::Point p = start;
        auto drag = [&] {
            p = c.backwards ? draw::Point{p.x - 1.3, p.y + 0.7} : draw::Point{p.x + 1.3, p.y - 0.7};
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &w));
        };
        constexpr int kSteps = 5;
        int step = 0, phase = 0, slidSteps = 0, drawnSteps = 0, worstSlid = -1, afterSettle = -1;
        int firstStepDiffers = -1;
        std::size_t drawnInFirstStep = 0, drawnInSettle = 0, drawnInSlidSteps = 0;
        std::size_t passes = gv->movePassesFromPictures(), slid = gv->movePassesSlid();
        bool settledExactly = false, slidAfter = false;
        // Whether every window pass since the last look slid (and one came).
        auto allSlid = [&] {
            const std::size_t p1 = gv->movePassesFromPictures() - passes, s1 = gv->movePassesSlid() - slid;
            passes = gv->movePassesFromPictures();
            slid = gv->movePassesSlid();
            return p1 > 0 && p1 == s1;
        };
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            if (phase == 0) {
                if (step > 1) {
                    if (allSlid()) ++slidSteps;
                    else ++drawnSteps;
                    drawnInSlidSteps += gv->graphicsDrawnInLastPass();
                    worstSlid = std::max(worstSlid, slidDiffers());
                } else {
                    allSlid();
                    if (step == 0) {
                        drawnInFirstStep = gv->graphicsDrawnInLastPass();
                        firstStepDiffers = planePixelsDifferingFromFreshDrawing(w, false, kTolerance);
                    }
                }
                if (step < kSteps) {
                    ++step;
                    drag();
                    return true;
                }
                phase = 1;
                if (!c.settle) {
                    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &w));
                    app->setIdleHandler(nullptr);
                    return true;
                }
                // The pointer stays over the same canvas point when the view scrolls or zooms.
                const draw::Point under = gv->convertPointFromView(p, nullptr);
                c.settle();
                p = win(under);
                if (c.withStep) drag();
                return true;
            }
            if (phase == 1 && c.nextTurn) {
                allSlid();
                phase = 10;
                return true;
            }
            if (phase == 1 || phase == 10) {
                allSlid();
                settledExactly = !gv->showsMovingGraphicsSlid();
                drawnInSettle = gv->graphicsDrawnInLastPass();
                afterSettle = planePixelsDifferingFromFreshDrawing(w, false, kTolerance);
                phase = 2;
                drag();
                return true;
            }
            slidAfter = allSlid();
            worstSlid = std::max(worstSlid, slidDiffers());
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &w));
            app->setIdleHandler(nullptr);
            return true;
        });
        const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, start, &w);
        const kit::Event first = kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3, start.y}, &w);
        const draw::Point before = moving.front()->frame().origin;
        const std::size_t placesBefore = GraphicView::placesLaidFromKeptPictures();
        gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, moving[10].get());
        app->setIdleHandler(nullptr);
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        EXPECT_NE(moving.front()->frame().origin, before);
        // Where the places meet still graphics whose kept pictures stand for
        // them, those are laid there.
        const bool placesMeetKept =
            !crossingCut && (c.picturesAtZoom || (c.zoom == 1 && !c.crossingShadow &&
                                                  (c.crossing == Crossing::Lower || c.crossing == Crossing::Both ||
                                                   c.crossing == Crossing::LowerLeft)));
        if (placesMeetKept) {
            EXPECT_GT(GraphicView::placesLaidFromKeptPictures(), placesBefore);
        }
        EXPECT_EQ(drawnSteps, 0);  // every step after the first slid
        EXPECT_EQ(slidSteps, kSteps - 1);
        EXPECT_EQ(worstSlid, 0);
        EXPECT_EQ(firstStepDiffers, 0);  // the first step is shown exactly
        if (c.nothingStillBetween) {
            // No moving graphic drawn into the window: at most the sheet and
            // the band into the pictures of what does not move.
            EXPECT_LE(drawnInFirstStep, 3u);
            if (c.settle) {
                EXPECT_LE(drawnInSettle, 3u);
            }
        }
        if (c.viewHeight > 0) {
            // What comes into view past the view's edge was pictured in the
            // window's pixels there, not drawn at the steps.
            EXPECT_EQ(drawnInSlidSteps, 0u);
        }
        if (c.settle) {
            EXPECT_TRUE(settledExactly);
            EXPECT_EQ(afterSettle, 0);
            EXPECT_TRUE(slidAfter);
        }
        // After the release, and once idle, what a full redraw shows.
        expectReleasedDragDrawsWhole(w, kTolerance);
        if (c.viewHeight > 0) scroll->setFrame({{0, 0}, kDocumentCanvasArea});
    }
    gv->setZoom(1);
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
    // A few graphics are drawn at every step.
    clearCanvas();
    makeGrid(8, 6);
    sel->clearAndSelectGraphics({at(14), at(15), at(22)});
    endTurn();
    display();
    const std::size_t slidBefore = gv->movePassesSlid();
    const Drag d = moveSelection(at(14), 10, 5, 3, {}, 2);
    EXPECT_EQ(d.worst, 0);
    EXPECT_GE(d.fromPictures, 8u);
    EXPECT_EQ(gv->movePassesSlid(), slidBefore);
}

TEST_F(MovePictures, ADragTellsTheCanvasListenersOfItsMoveOnceItEnds) {
    // The canvas draws a drag's steps itself; the others that show the
    // graphics (the sidebar's pictures, the inspectors, the outline) hear of
    // the move when it ends: one change naming every graphic it moved.
    struct Case {
        const char* what;
        int columns, rows, chosen;  // the first chosen graphics of the grid are dragged
    };
    const Case cases[] = {
        {"a few graphics", 8, 6, 3},
        {"hundreds of graphics", 20, 12, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        makeGrid(c.columns, c.rows);
        std::vector<std::shared_ptr<Graphic>> chosen(grid.begin(), grid.begin() + c.chosen);
        sel->clearAndSelectGraphics(chosen);
        endTurn();
        display();
        std::vector<const void*> named;
        fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
            GraphicsDidChangeNotification, canvas->portfolio(), [&](const fnd::Notification& n) {
                if (n.info(GraphicKey).isInteger()) named.push_back(reinterpret_cast<const void*>(
                    static_cast<std::intptr_t>(n.info(GraphicKey).integerValue(0))));
                for (const fnd::Value& id : n.info(GraphicsKey).arrayValue())
                    named.push_back(reinterpret_cast<const void*>(static_cast<std::intptr_t>(id.integerValue(0))));
            });
        const draw::Point before = chosen.front()->frame().origin;
        moveSelection(chosen.front(), 10, 5, 3, {}, 2);
        endTurn();
        token.reset();
        ASSERT_NE(chosen.front()->frame().origin, before);
        for (const auto& g : chosen)
            EXPECT_NE(std::find(named.begin(), named.end(), static_cast<const void*>(g.get())), named.end());
    }
}

TEST_F(MovePictures, ADragOfHundredsOfGraphicsSlidesFromItsFirstStep) {
    // Hundreds of graphics dragged: they are pictured before they move from
    // the canvas's kept picture of each, and the first step slides that
    // picture as the later ones do, drawing none of them: every step shows
    // each within half a pixel of its place, and the window is a drawing of
    // them where shown. Once the pointer rests, and after the release, the
    // window is what a full redraw shows.
    struct Case {
        const char* what;
        double zoom = 1;
        draw::Point scroll{0, 0};
        bool stillBetween = false;  // a small still graphic after each moving one, in the gap the drag leaves
        bool rests = false;         // the pointer rests after the steps, then one more
        double viewHeight = 0;      // the view shorter than its window, its top edge cutting moving graphics
        // Moving lines of several points across the shapes, reaching past the
        // view: drawn into the moving graphics' picture (no kept picture
        // stands for a graphic the view's edge cuts) over the kept pictures
        // of the shapes beneath them.
        bool longLines = false;
        // The lines' segments sloped rather than level or upright, where
        // they cross the view's sides covered as the view's own sides cut
        // them (a slid picture was cut where it was made): drawn there.
        bool sloped = false;
        // Levels a pixel may differ by: as for the slid steps of fewer
        // graphics; where sloped lines cross translucent shapes between
        // pixels, the moving graphics' picture and the highlights' each
        // round once more.
        int tolerance = 2;
    };
    const Case cases[] = {
        {"released"},
        {"released, still graphics between", 1, {0, 0}, true},
        {"released, zoomed in and scrolled", 2, {150, 110}},
        {"released, zoomed out", 0.5},
        {"released, zoomed in, still graphics between", 1.25, {0, 0}, true},
        {"the pointer rests", 1, {0, 0}, false, true},
        {"released, the window going on above the view", 1, {0, 70}, false, false, 318},
        {"released, long bent lines among them", 1, {0, 0}, false, false, 0, true},
        {"the pointer rests, long bent lines among them, zoomed in", 1.25, {0, 0}, false, true, 0, true},
        {"released, long sloped lines among them", 1, {0, 0}, false, false, 0, true, true},
        {"the pointer rests, long sloped lines among them", 1, {0, 0}, false, true, 0, true, true},
        {"the pointer rests, long sloped lines among them, zoomed in", 1.25, {0, 0}, false, true, 0, true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        gv->setZoom(c.zoom);
        auto fill = [](const std::shared_ptr<ShapedGraphic>& g, double r, double gr, double b, double a) {
            g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r, gr, b, a)), nullptr);
        };
        auto sheet = ShapedGraphic::graphicWithShapeName("Rectangle", {30, 30, 500, 360});
        fill(sheet, 0.95, 0.9, 0.7, 1);
        canvas->addGraphic(sheet, nullptr);
        std::vector<std::shared_ptr<Graphic>> moving;
        for (int r = 0; r < 14; ++r)
            for (int col = 0; col < 16; ++col) {
                auto g = ShapedGraphic::graphicWithShapeName((r + col) % 3 ? "Rectangle" : "Circle",
                                                             {40.0 + 30 * col, 40.0 + 24 * r, 14, 10});
                fill(g, 0.1 + 0.05 * col, 0.9 - 0.05 * r, 0.5, 0.8);
                canvas->addGraphic(g, nullptr);
                moving.push_back(g);
                if (!c.stillBetween) continue;
                auto small = ShapedGraphic::graphicWithShapeName("Circle", {66.0 + 30 * col, 61.5 + 24 * r, 3, 2});
                fill(small, 0.1, 0.3, 0.9, 1);
                canvas->addGraphic(small, nullptr);
            }
        if (c.longLines)
            for (int k = 0; k < 4; ++k) {
                // Along a row of shapes, down two rows, on past
                // the view's right edge and down past its bottom.
                const double y = 45.0 + 72 * k;
                auto line = c.sloped ? LineGraphic::lineWithPoints({{35, y}, {300, y + 21}, {322, y + 62}, {700, y + 113}, {763, 800}})
                                     : LineGraphic::lineWithPoints({{35, y}, {300, y}, {300, y + 48}, {700, y + 48}, {700, 800}});
                canvas->addGraphic(line, nullptr);
                moving.push_back(line);
            }
        auto band = ShapedGraphic::graphicWithShapeName("Rectangle", {35, 150, 480, 40});
        fill(band, 0.9, 0.2, 0.3, 0.4);
        canvas->addGraphic(band, nullptr);
        if (c.viewHeight > 0) scroll->setFrame({{0, 0}, {kDocumentCanvasArea.width, c.viewHeight}});
        canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
        sel->clearAndSelectGraphics(moving);
        gv->scrollPoint(c.scroll);
        endTurn();
        // A few passes: the canvas keeps pictures of its graphics and their highlights.
        drawWholeTimes(3, false, moving);
        // Pressed where the view shows it (no autoscroll), and the graphics
        // whose kept pictures stand for them: wholly in view.
        const draw::Rect visible = gv->visibleRect();
        std::shared_ptr<Graphic> pressed = moving.front();
        std::size_t inView = 0;
        auto distance = [&](const Graphic& g) {
            return std::hypot(g.frame().center().x - visible.midX(), g.frame().center().y - visible.midY());
        };
        for (const auto& g : moving) {
            if (distance(*g) < distance(*pressed)) pressed = g;
            if (draw::containsRect(visible, draw::insetRect(g->drawingBounds(), -4, -4))) ++inView;
        }
        ASSERT_GT(inView, 50u);

        kit::Window& w = *window();
        auto slidDiffers = [&] {
            const draw::Point e = gv->movingGraphicsShownOffset();
            EXPECT_LE(std::fabs(e.x) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            EXPECT_LE(std::fabs(e.y) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            for (auto& g : moving) g->moveBy(e.x, e.y, nullptr);
            const int d = planePixelsDifferingFromFreshDrawing(w, false, c.tolerance);
            for (auto& g : moving) g->moveBy(-e.x, -e.y, nullptr);
            return d;
        };
        draw::Point start = win(pressed->frame().center());
        start = {std::nearbyint(start.x), std::nearbyint(start.y)};
        draw::Point p = start;
        auto drag = [&] {
            p = {p.x + 1.3, p.y - 0.7};
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &w));
        };
        constexpr int kSteps = 5;
        int step = 0, drawnSteps = 0, worstSlid = -1, afterRest = -1;
        bool firstSlid = false, restedExactly = false, slidAfterRest = false;
        std::size_t laidAtFirstStep = 0, drawnInFirstStep = 0;
        std::size_t passes = gv->movePassesFromPictures(), slid = gv->movePassesSlid();
        auto allSlid = [&] {
            const std::size_t p1 = gv->movePassesFromPictures() - passes, s1 = gv->movePassesSlid() - slid;
            passes = gv->movePassesFromPictures();
            slid = gv->movePassesSlid();
            return p1 > 0 && p1 == s1;
        };
        const std::size_t laidBefore = graphicpictures::Pictures::picturesUsed();
        bool rested = false;
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            if (step <= kSteps) {
                const std::size_t p0 = passes;
                const bool all = allSlid();
                if (step == 0) {
                    firstSlid = all;
                    laidAtFirstStep = graphicpictures::Pictures::picturesUsed() - laidBefore;
                    drawnInFirstStep = gv->graphicsDrawnInLastPass();
                }
                if (!all && passes != p0) ++drawnSteps;  // a step snapped to no move makes no pass
                worstSlid = std::max(worstSlid, slidDiffers());
                if (step < kSteps) {
                    ++step;
                    drag();
                    return true;
                }
                ++step;
                if (c.rests) {
                    clock->advance(GraphicView::kMovingGraphicsSettleInterval + 0.01);
                    return true;
                }
            } else if (c.rests && !rested) {
                rested = true;
                allSlid();
                restedExactly = !gv->showsMovingGraphicsSlid();
                afterRest = planePixelsDifferingFromFreshDrawing(w, false, c.tolerance);
                drag();
                return true;
            } else if (c.rests) {
                slidAfterRest = allSlid();
                worstSlid = std::max(worstSlid, slidDiffers());
            }
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &w));
            app->setIdleHandler(nullptr);
            return true;
        });
        const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, start, &w);
        const kit::Event first = kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3, start.y}, &w);
        const draw::Point before = moving.front()->frame().origin;
        gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, pressed.get());
        app->setIdleHandler(nullptr);
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        EXPECT_NE(moving.front()->frame().origin, before);
        EXPECT_TRUE(firstSlid);  // the first step slid too
        EXPECT_EQ(drawnSteps, 0);
        EXPECT_EQ(worstSlid, 0);
        // The moving graphics in view came from their kept pictures, and
        // none was drawn into the window (with nothing still between them,
        // at most the sheet and the band into the pictures of what does not
        // move; sloped lines and the few shapes about where they cross the
        // view's side besides).
        EXPECT_GE(laidAtFirstStep, inView);
        if (!c.stillBetween) {
            EXPECT_LE(drawnInFirstStep, c.sloped ? moving.size() / 4 : 3u);
        }
        if (c.rests) {
            EXPECT_TRUE(restedExactly);
            EXPECT_EQ(afterRest, 0);
            EXPECT_TRUE(slidAfterRest);
        }
        expectReleasedDragDrawsWhole(w, c.tolerance);
        if (c.viewHeight > 0) scroll->setFrame({{0, 0}, kDocumentCanvasArea});
    }
    gv->setZoom(1);
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, ADragOfEverythingInViewSlidesTheCanvasAsShown) {
    // Everything selected and dragged over a plain background: the canvas
    // as the window showed it at the press stands for the moving graphics'
    // picture (none is pictured before they move), slid by the whole pixels
    // nearest the move where the background beneath it is the sheet's and
    // drawn elsewhere. Every step shows each graphic within half a pixel of
    // its place, the window a drawing of them where shown; once the pointer
    // rests, and after the release, the window is what a full redraw shows.
    // With a grid beneath or a background graphic the moving graphics are
    // pictured as before, and the steps show the same.
    struct Case {
        const char* what;
        double zoom = 1;
        int background = 0;  // 0: the plain sheet, 1: a grid beneath, 2: a background graphic
        bool shown = true;   // the canvas as shown stands for the moving graphics
        int steps = 5;
        bool rests = false;  // the pointer rests after the steps, then one more
        // Shapes past the view's right edge, and steps leftwards that bring them in.
        bool pastTheEdge = false;
        draw::Point step{1.3, 0.7};
        int tolerance = 2;  // levels a pixel may differ by
        // Nothing was selected for a pass before the selection was made
        // again: its passes drew only what its highlights reach.
        bool reselected = false;
        // The shapes across a side (pastTheEdge): which side (0 right, 1
        // left, 2 bottom, 3 top) and what shape.
        int side = 0;
        const char* across = "Circle";
        // The shapes across the side stroked this wide (points), tall and
        // narrow (steep sides: a wide stroke's outer edges cross the side
        // many rows from where its outline does).
        double acrossStroke = 0;
        // The same at a device scale of 2, where more: at 200 % a side
        // still cuts a row of a few pixels by up to 11 levels; zoomed out,
        // translucent shapes overlapping over the background graphic round
        // up to 6 where their picture is laid.
        int scaledSlidTolerance = 0;
    };
    const Case cases[] = {
        {"the plain sheet"},
        {"the plain sheet, selected again after nothing was", 1, 0, true, 5, false, false, {1.3, 0.7}, 2, true},
        {"the plain sheet, zoomed out, selected again after nothing was", 0.5, 0, true, 5, false, false, {1.3, 0.7}, 2, true},
        {"the plain sheet, zoomed in", 1.25},
        {"the plain sheet, zoomed out", 0.5},
        {"the plain sheet, the pointer rests", 1, 0, true, 5, true, false, {1.3, 0.6}, 5},
        {"the plain sheet, released after one step", 1, 0, true, 1},
        {"the plain sheet, graphics coming in past the view's edge", 1, 0, true, 4, false, true, {-9.3, 0.7}},
        {"the plain sheet, graphics coming in past the view's edge, the pointer rests", 1, 0, true, 4, true, true, {-9.3, 0.6}, 5},
        // Sideways, up and down, with shapes across the view's sides.
        {"across the right side, rightwards", 1, 0, true, 4, false, true, {9.3, 0.7}},
        {"across the right side, rightwards, zoomed 150 %", 1.5, 0, true, 4, false, true, {9.3, 0.7}, 2, false, 0, "Circle"},
        {"across the right side, rightwards, zoomed 200 %", 2, 0, true, 4, false, true, {9.3, 0.7}, 2, false, 0, "Circle", 0, 11},
        {"across the right side, leftwards, zoomed 150 %", 1.5, 0, true, 4, false, true, {-9.3, 0.7}, 2, false, 0, "Circle"},
        {"rectangles across the right side, rightwards", 1, 0, true, 4, false, true, {9.3, 0.7}, 2, false, 0, "Rectangle"},
        {"rectangles across the right side, rightwards, 200 %", 2, 0, true, 4, false, true, {9.3, 0.7}, 2, false, 0, "Rectangle"},
        {"across the left side, rightwards, 150 %", 1.5, 0, true, 4, false, true, {9.3, 0.7}, 2, false, 1, "Circle"},
        {"across the left side, leftwards", 1, 0, true, 4, false, true, {-9.3, 0.7}, 2, false, 1},
        {"across the left side, leftwards, 150 %", 1.5, 0, true, 4, false, true, {-9.3, 0.7}, 2, false, 1},
        {"rectangles across the right side, leftwards, 150 %", 1.5, 0, true, 4, false, true, {-9.3, 0.7}, 2, false, 0, "Rectangle"},
        // Steep diamonds (about 27 rows a column) stroked 10 points wide,
        // their outlines 4 to 7 points short of the right side, the strokes
        // of the first across it.
        {"thick strokes on steep edges across the right side", 1, 0, true, 4, false, true, {9.3, 0.7}, 2, false, 0, "Diamond", 10},
        {"thick strokes on steep edges across the right side, 150 %", 1.5, 0, true, 4, false, true, {-9.3, 0.7}, 2, false, 0, "Diamond", 10},
        {"rectangles across the left side, leftwards", 1, 0, true, 4, false, true, {-9.3, 0.7}, 2, false, 1, "Rectangle"},
        {"across the bottom, downwards", 1, 0, true, 4, false, true, {0.7, -9.3}, 2, false, 2},
        {"across the bottom, upwards, 150 %", 1.5, 0, true, 4, false, true, {0.7, 9.3}, 2, false, 2},
        {"across the top, upwards, 200 %", 2, 0, true, 4, false, true, {0.7, 9.3}, 2, false, 3, "Rectangle"},
        // Once the pointer rests the window is what a full redraw shows.
        {"across the right side, rightwards, the pointer rests, 150 %", 1.5, 0, true, 4, true, true, {9.3, 0.6}, 5, false, 0, "Circle"},
        {"a grid beneath", 1, 1, false},
        {"a grid beneath, zoomed in", 1.25, 1, false},
        // Zoomed out the moving graphics' picture and the kept ones round
        // a level more where translucent shapes overlap.
        {"a background graphic, zoomed out", 0.5, 2, false, 5, false, false, {1.3, 0.7}, 4, false, 0, "Circle", 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        GridInfo gridInfo = canvas->gridInfo();
        gridInfo.showsGrid = c.background == 1;
        canvas->setGridInfo(gridInfo, nullptr);
        std::shared_ptr<Graphic> background;
        if (c.background == 2) {
            background = canvas->makeCanvasBackgroundGraphic();
            background->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.95, 0.9, 0.7, 1)), nullptr);
        }
        canvas->setCanvasBackgroundGraphic(background, nullptr);
        endTurn();
        const draw::Rect visible = gv->visibleRect();
        // The view shows the sheet from its top left corner (a window shrunk
        // to fit a small screen would show another part).
        ASSERT_LE(visible.minX(), 0);
        ASSERT_LE(visible.minY(), 0);
        std::vector<std::shared_ptr<Graphic>> moving;
        auto add = [&](const char* shape, const draw::Rect& frame, double r, double g, double b, double a) {
            auto s = ShapedGraphic::graphicWithShapeName(shape, frame);
            s->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r, g, b, a)), nullptr);
            canvas->addGraphic(s, nullptr);
            moving.push_back(s);
        };
        for (int r = 0; r < 14; ++r)
            for (int col = 0; col < 16; ++col)
                add((r + col) % 3 ? "Rectangle" : "Circle", {40.0 + 30 * col, 40.0 + 24 * r, 14, 10}, 0.1 + 0.05 * col,
                    0.9 - 0.05 * r, 0.5, 0.8);
        // A translucent band across them, and a bent line over rows of them.
        add("Rectangle", {35, 150, 480, 40}, 0.9, 0.2, 0.3, 0.4);
        auto line = LineGraphic::lineWithPoints({{35, 45}, {300, 45}, {300, 93}, {500, 93}, {500, 160}});
        canvas->addGraphic(line, nullptr);
        moving.push_back(line);
        if (c.pastTheEdge)
            for (int r = 0; r < 8; ++r) {
                const double along = 60.0 + 30 * r + 0.37 * r;
                const draw::Rect frame = c.acrossStroke > 0 ? draw::Rect{visible.maxX() - 8.3 - 0.4 * r, along - 30, 4, 110}
                                         : c.side == 0     ? draw::Rect{visible.maxX() - 12.3, along, 40, 16}
                                         : c.side == 1     ? draw::Rect{visible.minX() - 27.6, along, 40, 16}
                                         : c.side == 2     ? draw::Rect{along, visible.maxY() - 6.3, 16, 40}
                                                           : draw::Rect{along, visible.minY() - 33.6, 16, 40};
                add(c.across, frame, 0.2, 0.3, 0.9, 0.9);
                if (c.acrossStroke > 0)
                    moving.back()->setStrokeStyle(StrokeStyleElement::defaultStroke()
                                                      ->styleWithLineWidth(c.acrossStroke)
                                                      ->styleWithColor(draw::Color::calibratedRGB(0.6, 0.1, 0.2, 0.9)),
                                                  nullptr);
            }
        canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
        sel->clearAndSelectGraphics(moving);
        endTurn();
        drawWholeTimes(3, c.reselected, moving);
        std::shared_ptr<Graphic> pressed = moving.front();
        for (const auto& g : moving)
            if (std::hypot(g->frame().center().x - visible.midX(), g->frame().center().y - visible.midY()) <
                std::hypot(pressed->frame().center().x - visible.midX(), pressed->frame().center().y - visible.midY()))
                pressed = g;

        kit::Window& w = *window();
        auto slidDiffers = [&] {
            const draw::Point e = gv->movingGraphicsShownOffset();
            EXPECT_LE(std::fabs(e.x) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            EXPECT_LE(std::fabs(e.y) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            for (auto& g : moving) g->moveBy(e.x, e.y, nullptr);
            const int scaled = w.backingScaleFactor() > 1 ? c.scaledSlidTolerance : 0;
            const int d = planePixelsDifferingFromFreshDrawing(w, false, std::max(c.tolerance, scaled));
            for (auto& g : moving) g->moveBy(-e.x, -e.y, nullptr);
            return d;
        };
        draw::Point start = win(pressed->frame().center());
        start = {std::nearbyint(start.x), std::nearbyint(start.y)};
        draw::Point p = start;
        auto drag = [&] {
            p = {p.x + c.step.x, p.y - c.step.y};
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &w));
        };
        int step = 0, drawnSteps = 0, worstSlid = -1, afterRest = -1;
        bool firstSlid = false, restedExactly = false, slidAfterRest = false, rested = false;
        std::size_t laidAtFirstStep = 0;
        std::size_t passes = gv->movePassesFromPictures(), slid = gv->movePassesSlid();
        auto allSlid = [&] {
            const std::size_t p1 = gv->movePassesFromPictures() - passes, s1 = gv->movePassesSlid() - slid;
            passes = gv->movePassesFromPictures();
            slid = gv->movePassesSlid();
            return p1 > 0 && p1 == s1;
        };
        const std::size_t laidBefore = graphicpictures::Pictures::picturesUsed();
        const std::size_t asShownBefore = GraphicView::dragsPicturedAsShown();
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            if (step <= c.steps) {
                const std::size_t p0 = passes;
                const bool all = allSlid();
                if (step == 0) {
                    firstSlid = all;
                    laidAtFirstStep = graphicpictures::Pictures::picturesUsed() - laidBefore;
                }
                if (!all && passes != p0) ++drawnSteps;
                worstSlid = std::max(worstSlid, slidDiffers());
                if (step < c.steps) {
                    ++step;
                    drag();
                    return true;
                }
                ++step;
                if (c.rests) {
                    clock->advance(GraphicView::kMovingGraphicsSettleInterval + 0.01);
                    return true;
                }
            } else if (c.rests && !rested) {
                rested = true;
                allSlid();
                restedExactly = !gv->showsMovingGraphicsSlid();
                afterRest = planePixelsDifferingFromFreshDrawing(w, false, c.tolerance);
                drag();
                return true;
            } else if (c.rests) {
                slidAfterRest = allSlid();
                worstSlid = std::max(worstSlid, slidDiffers());
            }
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &w));
            app->setIdleHandler(nullptr);
            return true;
        });
        const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, start, &w);
        const kit::Event first =
            kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3 * (c.step.x < 0 ? -1 : 1), start.y}, &w);
        const draw::Point before = moving.front()->frame().origin;
        gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, pressed.get());
        app->setIdleHandler(nullptr);
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        EXPECT_NE(moving.front()->frame().origin, before);
        EXPECT_EQ(GraphicView::dragsPicturedAsShown() - asShownBefore, c.shown ? 1u : 0u);
        EXPECT_TRUE(firstSlid);
        EXPECT_EQ(drawnSteps, 0);
        EXPECT_EQ(worstSlid, 0);
        // As shown, no graphic's kept picture was laid for the first step
        // (pictured as before, those in view were).
        if (c.shown) EXPECT_EQ(laidAtFirstStep, 0u);
        else EXPECT_GT(laidAtFirstStep, 100u);
        if (c.rests) {
            EXPECT_TRUE(restedExactly);
            EXPECT_EQ(afterRest, 0);
            EXPECT_TRUE(slidAfterRest);
        }
        expectReleasedDragDrawsWhole(w, c.tolerance);
        gridInfo.showsGrid = false;
        canvas->setGridInfo(gridInfo, nullptr);
        canvas->setCanvasBackgroundGraphic(nullptr, nullptr);
    }
    gv->setZoom(1);
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, ADragOverABackgroundTheWindowShowsThroughShowsWhatAFullRedrawShows) {
    // Where the canvas's background leaves pixels of the window showing
    // through (a translucent canvas colour, a background graphic that is
    // translucent or does not fill its bounds), the picture of what lies
    // below the moving graphics starts from the window's pixels: every step
    // shows what a full redraw shows, and so does the canvas after release.
    struct Case {
        const char* what;
        std::function<void()> background;
        double zoom = 1;
        // Levels a pixel may differ by: the round background's edge, drawn
        // a piece at a time, antialiases up to four levels off in a
        // pixel or two.
        int tolerance = 2;
    };
    auto backgroundGraphic = [&](const char* shape, double alpha) {
        auto g = ShapedGraphic::graphicWithShapeName(shape, canvas->finiteCanvasRect());
        g->setStrokeStyleDraws(false, nullptr);
        g->setShadowStyleDraws(false, nullptr);
        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.95, 0.9, 0.7, alpha)), nullptr);
        g->setIsCanvasBackgroundGraphic(true);
        canvas->setCanvasBackgroundGraphic(g, nullptr);
    };
    const Case cases[] = {
        {"a translucent canvas colour",
         [&] { canvas->setBackgroundColor(draw::Color::calibratedRGB(0.85, 0.95, 0.8, 0.5), nullptr); }},
        {"a translucent canvas colour, zoomed in",
         [&] { canvas->setBackgroundColor(draw::Color::calibratedRGB(0.85, 0.95, 0.8, 0.5), nullptr); }, 1.5},
        {"a translucent background graphic", [&] { backgroundGraphic("Rectangle", 0.5); }},
        {"a round background graphic, its corners bare", [&] { backgroundGraphic("Circle", 1); }, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        c.background();
        makeGrid(8, 6);
        std::vector<std::shared_ptr<Graphic>> chosen;
        for (int i : {0, 1, 8, 9, 14, 15, 22, 23}) chosen.push_back(at(i));
        sel->clearAndSelectGraphics(chosen);
        endTurn();
        display();
        ASSERT_FALSE(gv->backgroundIsOpaque());
        const Drag d = moveSelection(chosen.front(), 8, 5, -3, {}, c.tolerance);
        EXPECT_EQ(d.steps, 8);
        EXPECT_EQ(d.worst, 0);
        EXPECT_GE(d.fromPictures, 6u);
        EXPECT_EQ(d.dropped, 0u);
        expectReleasedDragDrawsWhole(*window(), c.tolerance);
        canvas->setBackgroundColor(std::nullopt, nullptr);
        canvas->setCanvasBackgroundGraphic(nullptr, nullptr);
    }
    gv->setZoom(1);
    endTurn();
}

TEST_F(MovePictures, TheSurroundsKeptPictureFollowsTheSheetTheZoomAndTheColours) {
    // The surround outside the sheet, with the sheet's blurred shadow, is
    // kept as a picture for the window's passes and the drag's pictures of
    // what does not move: with the sheet's corner in view, everything
    // dragged, every step shows what a full redraw shows, after a change
    // the picture does not stand for (another zoom, a larger canvas, a
    // canvas colour, the dark appearance) and after a scroll it does.
    struct Case {
        const char* what;
        std::function<void()> change;  // made after the window showed the canvas, before the drag
        // The view laid out for the canvas before the window shows it (a
        // change of the canvas lays it out, moving the view's origin).
        bool laidOut = false;
    };
    const draw::Size canvasSize = canvas->finiteCanvasRect().size;
    const bool inPages = canvas->canvasSizeIsMeasuredInPages();
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"zoomed in", [&] { gv->setZoom(0.625); }},
        {"zoomed out", [&] { gv->setZoom(0.4); }},
        {"the canvas larger", [&] { canvas->setCanvasSize({canvasSize.width + 23, canvasSize.height + 17}, nullptr); }},
        // Whole device pixels larger at this zoom, on the sides away from
        // the view's origin: the view's translation stays, only the sheet
        // differs.
        {"the canvas larger by whole pixels, the view's origin kept",
         [&] { canvas->setCanvasSize({canvasSize.width + 24, canvasSize.height + 18}, nullptr); }, true},
        {"a canvas colour", [&] { canvas->setBackgroundColor(draw::Color::calibratedRGB(0.85, 0.95, 0.8, 1), nullptr); }},
        {"the dark appearance", [&] {
             kit::setDarkAppearance(true);
             gv->setNeedsDisplay(true);
         }},
        {"scrolled by whole pixels", [&] {
             const draw::Rect v = gv->visibleRect();
             gv->scrollPoint({v.minX() + 7, v.minY() + 5});
         }},
        {"scrolled by a fraction of a pixel", [&] {
             const draw::Rect v = gv->visibleRect();
             gv->scrollPoint({v.minX() + 7.4, v.minY() + 5.6});
         }},
    };
    canvas->setCanvasSizeIsMeasuredInPages(false, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        // Zoomed out, the whole sheet and the surround beside and below it in view.
        gv->setZoom(0.5);
        canvas->setCanvasSize(canvasSize, nullptr);
        canvas->setBackgroundColor(std::nullopt, nullptr);
        canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);
        endTurn();
        const draw::Rect sheet = gv->shownSheetRect();
        auto showCorner = [&] { gv->scrollPoint({0, 0}); };
        showCorner();
        std::vector<std::shared_ptr<Graphic>> moving;
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 8; ++col) {
                auto g = ShapedGraphic::graphicWithShapeName((r + col) % 3 ? "Rectangle" : "Circle",
                                                             {sheet.maxX() - 110 + 28 * col, sheet.maxY() - 100 + 26 * r, 16, 12});
                g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(
                                    0.1 + 0.1 * col, 0.9 - 0.1 * r, 0.5, 0.85)),
                                nullptr);
                canvas->addGraphic(g, nullptr);
                moving.push_back(g);
            }
        sel->clearAndSelectGraphics(moving);
        endTurn();
        if (c.laidOut) {
            gv->checkCanvasSize();
            endTurn();
        }
        for (int i = 0; i < 2; ++i) {
            gv->setNeedsDisplay(true);
            display();
            window()->displayIfNeeded();
        }
        const draw::Point origin = gv->visibleRect().origin;
        c.change();
        endTurn();
        if (c.laidOut) {
            ASSERT_EQ(gv->visibleRect().origin, origin);
        }
        window()->displayIfNeeded();
        ASSERT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 2), 0);
        const std::size_t laid = GraphicView::keptSurroundsLaid(), made = GraphicView::keptSurroundsMade();
        comparesAsShown = true;
        const Drag d = moveSelection(moving[27], 5, 1.3, 0.7, {}, 2);
        comparesAsShown = false;
        EXPECT_EQ(d.steps, 5);
        EXPECT_EQ(d.worst, 0);
        EXPECT_GT(d.fromPictures, 0u);
        // The drag's pictures and the window's passes took the surround from
        // the one kept picture, made at most once for them all.
        EXPECT_GT(GraphicView::keptSurroundsLaid(), laid);
        EXPECT_LE(GraphicView::keptSurroundsMade() - made, 1u);
        expectReleasedDragDrawsWhole(*window(), 2);
        kit::setDarkAppearance(false);
    }
    canvas->setCanvasSize(canvasSize, nullptr);
    canvas->setCanvasSizeIsMeasuredInPages(inPages, nullptr);
    canvas->setBackgroundColor(std::nullopt, nullptr);
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
    endTurn();
}

TEST_F(MovePictures, ADragOfGraphicsCutByTheViewsEdgesShowsEachWhereItIs) {
    // Everything selected and dragged, circles beside rectangles a little
    // apart in rows that the view's edges cut (the canvas reaching past the
    // sheet, the view scrolled to its origin or past the surround, the
    // window's pixels going on beside the view or not): at every step each
    // graphic is shown within half a pixel of its place, no piece of one
    // where another stands, whichever way they go and whichever path draws
    // the step (a few dozen graphics pictured at the first step, hundreds
    // slid from the canvas as shown at the press); once released the window
    // is what a full redraw shows.
    struct Case {
        const char* what;
        draw::Point from;  // where the rows start against the sheet's top left (points)
        draw::Point step;  // the pointer's move a step (window points, y up)
        double zoom = 1;
        int columns = 8, rows = 8;
        draw::Point scroll{0, 0};
        bool reselected = false;  // nothing selected for a pass, then everything again
        bool rests = false;       // the pointer rests after every other step
        double besideView = 0;    // the window's pixels going on left of and above the view
    };
    const Case cases[] = {
        {"beyond the top left edge, dragged right and down", {-21, -17}, {1.3, -0.7}},
        {"beyond the top left edge, dragged right and down, selected again", {-21, -17}, {1.3, -0.7}, 1, 8, 8, {0, 0}, true},
        {"beyond the top left edge, a graphic's width a step", {-21, -17}, {16.4, -13.2}},
        {"beyond the top left edge, dragged left and up", {-21, -17}, {-4.3, 2.6}},
        {"beyond the top left edge, zoomed in", {-21, -17}, {4.3, -2.6}, 1.5},
        {"beyond the top left edge, zoomed in, selected again", {-21, -17}, {4.3, -2.6}, 1.5, 8, 8, {0, 0}, true},
        {"beyond the top left edge, zoomed in, the pointer rests", {-21, -17}, {4.3, -3.2}, 1.5, 8, 8, {0, 0}, false, true},
        {"beyond the bottom right edge, dragged left and up", {480, 560}, {-4.3, 3.2}},
        {"beyond the bottom right edge, dragged right and down", {480, 560}, {4.3, -3.2}},
        {"beyond the bottom right edge, zoomed in, the pointer rests", {300, 380}, {-4.3, 3.2}, 1.5, 8, 8, {0, 0}, false, true},
        {"on the surround and the sheet, cut by the top left edge", {-41, -37}, {4.3, -2.6}, 1, 8, 8, {-12, -9}},
        {"on the surround and the sheet, dragged left and up", {-41, -37}, {-4.3, 2.6}, 1, 8, 8, {-12, -9}},
        {"the window going on beside the view", {-21, -17}, {4.3, -2.6}, 1, 8, 8, {0, 0}, false, false, 60},
        {"the window going on beside the view, dragged left and up", {-21, -17}, {-4.3, 2.6}, 1, 8, 8, {0, 0}, false, false, 60},
        {"the window going on beside the view, zoomed in", {-21, -17}, {4.3, -2.6}, 1.5, 8, 8, {0, 0}, false, false, 60},
        // Hundreds: the canvas as shown at the press slides.
        {"hundreds beyond the top left edge", {-21, -17}, {1.3, -0.7}, 1, 16, 16},
        {"hundreds beyond the top left edge, fast", {-21, -17}, {7.3, -5.6}, 1, 16, 16},
        {"hundreds beyond the top left edge, selected again", {-21, -17}, {4.3, -2.6}, 1, 16, 16, {0, 0}, true},
        {"hundreds beyond the top left edge, dragged left and up", {-21, -17}, {-4.3, 2.6}, 1, 16, 16},
        {"hundreds on the surround and the sheet", {-41, -37}, {4.3, -2.6}, 1, 16, 16, {-12, -9}, true},
        {"hundreds, the window going on beside the view", {-21, -17}, {4.3, -2.6}, 1, 16, 16, {0, 0}, true, false, 60},
    };
    // Levels a pixel may differ by: where the view's side cuts a stroke
    // that a slide brings in, the pieces drawn beside the slid picture
    // antialias a few levels off (up to 8 here); a piece of the wrong
    // graphic, or of one a pixel off, differs by far more.
    constexpr int kTolerance = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        gv->setZoom(c.zoom);
        if (c.besideView > 0)
            scroll->setFrame({{c.besideView, 0},
                              {kDocumentCanvasArea.width - c.besideView, kDocumentCanvasArea.height - c.besideView}});
        std::vector<std::shared_ptr<Graphic>> moving;
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col) {
                auto s = ShapedGraphic::graphicWithShapeName((r + col) % 2 ? "Rectangle" : "Circle",
                                                             {c.from.x + 33 * col, c.from.y + 27 * r, 31, 25});
                s->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(
                                    0.1 + 0.05 * col, 0.9 - 0.05 * r, (r + col) % 2 ? 0.2 : 0.8, 1)),
                                nullptr);
                canvas->addGraphic(s, nullptr);
                moving.push_back(s);
            }
        canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
        gv->checkCanvasSize();  // the canvas reaches past the sheet to the graphics
        gv->scrollPoint(c.scroll);
        sel->clearAndSelectGraphics(moving);
        endTurn();
        drawWholeTimes(3, c.reselected, moving);
        // Cut by the view's edges as the case says.
        const draw::Rect visible = gv->visibleRect();
        std::size_t cut = 0;
        for (const auto& g : moving)
            if (draw::intersectsRect(visible, g->frame()) && !draw::containsRect(visible, g->frame())) ++cut;
        ASSERT_GE(cut, 4u);

        kit::Window& w = *window();
        auto slidDiffers = [&] {
            const draw::Point e = gv->movingGraphicsShownOffset();
            EXPECT_LE(std::fabs(e.x) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            EXPECT_LE(std::fabs(e.y) * gv->pixelsPerPoint(), 0.5 + 1e-9);
            for (auto& g : moving) g->moveBy(e.x, e.y, nullptr);
            const int d = planePixelsDifferingFromFreshDrawing(w, false, kTolerance);
            for (auto& g : moving) g->moveBy(-e.x, -e.y, nullptr);
            return d;
        };
        // Pressed on a graphic wholly in view.
        std::shared_ptr<Graphic> pressed;
        for (const auto& g : moving)
            if (!pressed && draw::containsRect(draw::insetRect(visible, 10, 10), g->frame())) pressed = g;
        ASSERT_TRUE(pressed);
        draw::Point start = win(pressed->frame().center());
        start = {std::nearbyint(start.x), std::nearbyint(start.y)};
        draw::Point p = start;
        constexpr int kSteps = 10;
        int step = 0, worst = -1, slidSteps = 0;
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            if (gv->showsMovingGraphicsSlid()) ++slidSteps;
            worst = std::max(worst, slidDiffers());
            if (step == kSteps) {
                app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &w));
                app->setIdleHandler(nullptr);
                return true;
            }
            ++step;
            if (c.rests && step % 2 == 0) {
                clock->advance(GraphicView::kMovingGraphicsSettleInterval + 0.01);
                return true;
            }
            p = {p.x + c.step.x, p.y + c.step.y};
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &w));
            return true;
        });
        const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, start, &w);
        const kit::Event first =
            kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3 * (c.step.x < 0 ? -1 : 1), start.y}, &w);
        const draw::Point before = moving.front()->frame().origin;
        gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, pressed.get());
        app->setIdleHandler(nullptr);
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        EXPECT_NE(moving.front()->frame().origin, before);
        EXPECT_GE(slidSteps, 3);  // the steps slid (a drawn step proves nothing here)
        EXPECT_EQ(worst, 0);
        expectReleasedDragDrawsWhole(w, 2);
        if (c.besideView > 0) scroll->setFrame({{0, 0}, kDocumentCanvasArea});
    }
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, APointerFasterThanTheStepsSeesEveryStep) {
    // The next drag event is already queued when a step is done (a pointer
    // moving faster than the steps; here posted while the step tells its
    // changes, which a line attached from outside makes it do as it goes):
    // the loop never waits with nothing queued, and each step is shown
    // before the next is taken.
    clearCanvas();
    makeGrid(8, 6);
    auto line = LineGraphic::lineWithPoints({at(14)->center(), at(5)->center()});
    canvas->addGraphic(line, nullptr);
    line->setTail(at(14).get(), nullptr);
    line->setHead(at(5).get(), nullptr);
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
    sel->clearAndSelectGraphics({at(14), at(15)});
    endTurn();
    display();
    kit::Window& w = *window();
    draw::Point p = win(at(14)->frame().center());
    p = {std::nearbyint(p.x), std::nearbyint(p.y)};
    constexpr int kSteps = 6;
    bool started = false;
    int posted = 0;
    std::size_t passesAtLastPost = 0;
    // One event a step: the next once the window has shown this one.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        AccumulatedGraphicChangeNotification, nullptr, [&](const fnd::Notification&) {
            if (!started || !gv->isDrawingMovingGraphics() || posted >= kSteps) return;
            if (posted > 0 && gv->drawingPasses() == passesAtLastPost) return;
            passesAtLastPost = gv->drawingPasses();
            ++posted;
            p = {p.x + 5, p.y - 3};
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &w));
        });
    int worst = -1;
    app->setIdleHandler([&] {
        w.displayIfNeeded();
        if (!started) {
            // The first of the chain; the chain waits with nothing queued only at its end.
            started = true;
            p = {p.x + 5, p.y - 3};
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &w));
            return true;
        }
        worst = planePixelsDifferingFromFreshDrawing(w, false, 2);
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &w));
        app->setIdleHandler(nullptr);
        return true;
    });
    const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, p, &w);
    const kit::Event first = kit::Event::mouse(kit::EventType::LeftMouseDragged, {p.x + 3, p.y}, &w);
    gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, at(14).get());
    app->setIdleHandler(nullptr);
    app->stopPeriodicEvents();
    app->discardEventsMatchingMask(kit::EventMasks::Any);
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
    EXPECT_EQ(posted, kSteps);
    EXPECT_EQ(worst, 0);
}

// A shadow cast far from its graphic, away from the drag.
std::shared_ptr<const ShadowStyleElement> farShadow() {
    return ShadowStyleElement::defaultShadow()
        ->styleWithShadowVector({-14, 30})
        ->styleWithFuzziness(3)
        ->styleWithColor(draw::Color::blackColor().withAlpha(0.7));
}

TEST_F(MovePictures, AChangeUnderneathADragDropsThePictures) {
    // A still graphic under the moving ones changes between two steps (as a
    // script or another window might change it): the next step draws it as
    // it is now.
    using Grid = std::vector<std::shared_ptr<ShapedGraphic>>;
    struct Case {
        const char* what;
        std::function<void(ZDModel&, const Grid&)> change;
    };
    const Case cases[] = {
        {"a still graphic below is filled anew",
         [](ZDModel&, const Grid& g) { g[13]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr); }},
        {"a still graphic above moves", [](ZDModel&, const Grid& g) { g[31]->moveBy(-20, 10, nullptr); }},
        {"a still graphic is taken away", [](ZDModel& m, const Grid& g) { m.removeGraphics({g[23].get()}, nullptr); }},
        // Far from the drag, where no step damages the canvas.
        {"a still graphic away from the drag gains a shadow",
         [](ZDModel&, const Grid& g) { g[44]->setShadowStyle(farShadow(), nullptr); }},
        {"a still graphic away from the drag moves", [](ZDModel&, const Grid& g) { g[46]->moveBy(-25, 18, nullptr); }},
    };
    // The drag's pictures, or none: a moving graphic casting a shadow, or
    // the pictures switched off (every step drawn whole where it changes).
    enum class Drawn { FromPictures, MovingShadow, Whole };
    struct Way {
        const char* what;
        Drawn drawn;
        // A still graphic next to the moving ones (beneath or above them in
        // the drawing order) given a shadow before the drag: each step's
        // damage takes in its whole shadow, a region of several rectangles.
        int shadowed = -1;
    };
    const Way ways[] = {
        {"from the pictures", Drawn::FromPictures},
        {"a moving graphic casts a shadow", Drawn::MovingShadow},
        {"pictures off", Drawn::Whole},
        {"from the pictures, a shadow beneath them", Drawn::FromPictures, 13},
        {"from the pictures, a shadow above them", Drawn::FromPictures, 23},
        {"pictures off, a shadow beneath them", Drawn::Whole, 13},
    };
    for (const Way& way : ways)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(way.what);
            clearCanvas();
            GraphicView::setKeepsPicturesDuringMoves(way.drawn != Drawn::Whole);
            makeGrid(8, 6);
            if (way.drawn == Drawn::MovingShadow) at(22)->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
            if (way.shadowed >= 0) at(way.shadowed)->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
            sel->clearAndSelectGraphics({at(14), at(22)});
            endTurn();
            display();
            const Drag d = moveSelection(at(14), 8, 4, 3, [&](int step) {
                if (step == 4) c.change(*canvas, grid);
            }, 2);
            EXPECT_EQ(d.steps, 8);
            EXPECT_EQ(d.worst, 0);
            if (way.drawn == Drawn::FromPictures) {
                EXPECT_GE(d.dropped, 1u);
                EXPECT_GE(d.fromPictures, 6u);  // made again after the change
            } else {
                EXPECT_EQ(d.fromPictures, 0u);
            }
        }
    GraphicView::setKeepsPicturesDuringMoves(true);
}

TEST_F(MovePictures, AStillShadowThatADragPassesIsDrawnWhole) {
    // A still graphic casts its shadow far below it; a graphic dragged past
    // underneath damages the shadow's lower part, not the graphic casting
    // it. Every step still shows the whole shadow, as a full redraw does.
    struct Case {
        const char* what;
        bool pictures;
        bool shadowedInFront;
        bool movingCastsShadow;
        bool resize = false;  // its right knob dragged instead
    };
    const Case cases[] = {
        {"from the pictures, the shadowed graphic behind", true, false, false},
        {"from the pictures, the shadowed graphic in front", true, true, false},
        {"every pass drawn whole", false, false, false},
        {"a moving shadow too (drawn whole)", true, false, true},
        {"a resize", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        GraphicView::setKeepsPicturesDuringMoves(c.pictures);
        auto shadowed = ShapedGraphic::graphicWithShapeName("Rectangle", {60, 40, 120, 60});
        shadowed->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.4, 0.8, 1)), nullptr);
        const auto shadow = ShadowStyleElement::defaultShadow()
                                ->styleWithShadowVector({12, 40})
                                ->styleWithFuzziness(4)
                                ->styleWithColor(draw::Color::blackColor().withAlpha(0.6));
        shadowed->setShadowStyle(shadow, nullptr);
        auto moving = ShapedGraphic::graphicWithShapeName("Circle", {40, 160, 30, 20});
        moving->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.3, 0.2, 1)), nullptr);
        if (c.movingCastsShadow) moving->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
        for (const auto& g : c.shadowedInFront ? std::vector<std::shared_ptr<ShapedGraphic>>{moving, shadowed}
                                               : std::vector<std::shared_ptr<ShapedGraphic>>{shadowed, moving})
            canvas->addGraphic(g, nullptr);
        sel->clearAndSelectGraphic(moving);
        endTurn();
        display();
        if (c.resize) {
            int knob = 0;
            for (int k = 1; k <= 8; ++k) {
                const draw::Point p = moving->pointForKnob(k);
                if (std::fabs(p.x - moving->frame().maxX()) < 1e-6 && std::fabs(p.y - moving->frame().midY()) < 1e-6)
                    knob = k;
            }
            ASSERT_GT(knob, 0);
            draw::Point start = win(moving->pointForKnob(knob));
            start = {std::nearbyint(start.x), std::nearbyint(start.y)};
            const Drag d = run(start, 12, 12, 0, [&](const kit::Event& down) {
                app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 6, start.y}, window()));
                gv->directEditing().trackKnob(*moving, ZDKnob::knobWithNumber(knob, ZDKnob::ResizeKnob), down);
            }, {}, 2);
            EXPECT_EQ(d.steps, 12);
            EXPECT_EQ(d.worst, 0);
            EXPECT_GT(moving->frame().width(), 150);
            continue;
        }
        const Drag d = moveSelection(moving, 12, 12, 0, {}, 2);
        EXPECT_EQ(d.steps, 12);
        EXPECT_EQ(d.worst, 0);
        EXPECT_GT(moving->frame().minX(), 150);
        EXPECT_EQ(d.fromPictures >= 10, c.pictures && !c.movingCastsShadow);
    }
    GraphicView::setKeepsPicturesDuringMoves(true);
}

TEST_F(MovePictures, EveryStepOfAPointDragShowsWhatAFullRedrawShows) {
    // A ring of points drawn between the grid's rows: shapes below and above it.
    struct Case {
        const char* what;
        double zoom;
    };
    const Case cases[] = {{"at 100 %", 1}, {"zoomed in", 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearCanvas();
        gv->setZoom(c.zoom);
        makeGrid(8, 6);
        draw::BezierPath ring;
        constexpr int kPoints = 60;
        for (int i = 0; i < kPoints; ++i) {
            const double t = 2 * M_PI * i / kPoints, radius = 80 + 6 * std::sin(5 * t);
            const draw::Point p{200 + radius * std::cos(t), 130 + radius * std::sin(t)};
            if (i == 0) ring.moveTo(p);
            else ring.lineTo(p);
        }
        ring.closePath();
        auto shape = std::make_shared<ShapedGraphic>();
        shape->setShape(BezierShape::shapeWithPath(ring, ring.bounds()), ring.bounds(), nullptr);
        // Into the middle of the drawing order (the list is front first):
        // part of the grid above it.
        canvas->layers()[0]->insertGraphic(shape, 28, nullptr);
        endTurn();
        sel->clearAndSelectGraphic(shape);
        for (int i = 0; i < kPoints; i += 6) sel->setSelectedKnob({11 + 3 * i, 1}, i > 0);
        endTurn();
        display();
        auto bez = std::dynamic_pointer_cast<const BezierShape>(shape->shape());
        draw::Point from = win(bez->pointAtIndex(0, *shape));
        from = {std::nearbyint(from.x), std::nearbyint(from.y)};
        const Drag d = run(from, 10, 4, 3, [&](const kit::Event& down) {
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {from.x + 1, from.y}, window()));
            gv->directEditing().trackBezierPointKnob(*shape, 0, down);
        }, {}, 24);
        EXPECT_EQ(d.steps, 10);
        EXPECT_EQ(d.worst, 0);
        EXPECT_GE(d.fromPictures, 10u);
        EXPECT_EQ(d.dropped, 0u);
        EXPECT_FALSE(gv->isDrawingMovingGraphics());
    }
    gv->setZoom(1);
}

}  // namespace

TEST_F(MovePictures, SparePixelsMadeAheadGiveADragTheWindowAFullRedrawGives) {
    // Once a selection a drag slides rests, the pixels of the pictures a
    // drag makes at its first pass are made ahead in idle turns (mapped and
    // cleared) and the drag's pictures are made over them. Whatever changed
    // between (the selection, a graphic, the zoom, a scroll, the window's
    // size), every step and the window after the release show what a full
    // redraw shows, and the spares are made again once the canvas rests.
    // A selection too small to slide, or none, holds none.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::size_t held = GraphicView::kSparePicturesForADrag;  // held as the drag is pressed
    };
    const Case cases[] = {
        {"nothing changed", [] {}},
        // All but the last row, drawn above the rest.
        {"another selection", [this] { selectLowest(14 * 9); }},
        // The lowest 60 in the drawing order, 80 translucent shapes over them.
        {"another selection beneath the rest", [this] { selectLowest(60); }},
        {"a graphic changed", [this] { tintSeventh(); }},
        {"the zoom changed", [this] { gv->setZoom(1.25); }},
        {"a scroll", [this] { gv->scrollPoint({25, 17}); }},
        {"the window's size changed", [this] {
             setCanvasArea({kDocumentCanvasArea.width - 60, kDocumentCanvasArea.height - 40});
         }},
        {"a selection too small to slide", [this] {
             std::vector<std::shared_ptr<Graphic>> few;
             for (std::size_t i = 0; i + 1 < GraphicView::kSlidingMovingGraphics; ++i) few.push_back(at(static_cast<int>(i)));
             sel->clearAndSelectGraphics(few);
         }, 0},
    };
    // Slid steps show the moving graphics within half a pixel of their
    // places: compared with a drawing of them there, within two levels.
    comparesAsShown = true;
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::shared_ptr<Graphic>> all = gridSelectedAtRest(14, 10);
        EXPECT_EQ(gv->sparePicturesHeld(), GraphicView::kSparePicturesForADrag);
        // Nothing selected lets them go.
        sel->clearSelection();
        endTurn();
        EXPECT_EQ(gv->sparePicturesHeld(), 0u);
        sel->clearAndSelectGraphics(all);
        endTurn();
        window()->displayIfNeeded();
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        ASSERT_EQ(gv->sparePicturesHeld(), GraphicView::kSparePicturesForADrag);

        c.change();
        endTurn();
        display();
        window()->displayIfNeeded();
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        display();
        window()->displayIfNeeded();
        EXPECT_EQ(gv->sparePicturesHeld(), c.held);
        ASSERT_FALSE(sel->selectedGraphics().empty());

        const std::size_t overSparesBefore = sparepixels::Spares::surfacesOverSpares();
        const Drag d = moveSelection(sel->selectedGraphics().front(), 4, 3.3, 2.1, {}, 2);
        EXPECT_EQ(d.steps, 4);
        EXPECT_EQ(d.worst, 0);
        EXPECT_GT(d.fromPictures, 0u);
        const std::size_t taken = sparepixels::Spares::surfacesOverSpares() - overSparesBefore;
        if (c.held) EXPECT_GE(taken, 3u);
        else EXPECT_EQ(taken, 0u);
        expectReleasedDragDrawsWhole(*window(), 2);
        // Made again once the canvas rests after the drag.
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        EXPECT_EQ(gv->sparePicturesHeld(), c.held);
        setCanvasArea(kDocumentCanvasArea);
    }
    comparesAsShown = false;
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, TheDragsSetUpMadeAheadIsTakenOnlyWhileTheCanvasStandsAsItWasMade) {
    // Once a selection a drag slides rests, the drag's set-up from it (what
    // moves with it, the bookkeeping of the drag's pictures, where the
    // moving graphics paint) is made ahead in idle turns. A press takes it
    // only while nothing changed since it was made; where the window's pass
    // changed (a zoom, a scroll), where they paint is found again. Every
    // step and the window after the release, the undo and the redo show what
    // a full redraw shows (within the pictures' rounding), and the undo and
    // the redo put every graphic back exactly.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool rests = true;     // the canvas rests after the change, before the press
        bool taken = true;     // the press takes the set-up made ahead
        bool region = true;    // and where the graphics paint
    };
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"another selection", [this] { selectLowest(20 * 11); }},
        {"another selection, pressed before the idle turns", [this] { selectLowest(60); }, false, false, false},
        {"a graphic changed", [this] { tintSeventh(); }},
        {"a graphic changed, pressed at once", [this] { tintSeventh(); }, false, false, false},
        {"a graphic moved, pressed at once", [this] { at(9)->moveBy(7, 5, nullptr); }, false, false, false},
        {"a graphic beneath the selection added, pressed at once", [this] {
             auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {60, 50, 90, 70});
             canvas->addGraphic(g, nullptr);
         }, false, false, false},
        {"the zoom changed", [this] { gv->setZoom(1.25); }, true, true, false},
        {"a scroll", [this] { gv->scrollPoint({25, 17}); }, true, true, false},
    };
    comparesAsShown = true;
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        undo->removeAllActions();
        gridSelectedAtRest(20, 12);
        EXPECT_TRUE(gv->holdsMoveSetUpAhead());

        c.change();
        showChange(c.rests);
        if (c.rests) {
            EXPECT_TRUE(gv->holdsMoveSetUpAhead());
        }
        ASSERT_FALSE(sel->selectedGraphics().empty());

        std::vector<std::shared_ptr<Graphic>> graphics;
        for (Graphic* g : canvas->allGraphics()) graphics.push_back(g->shared_from_this());
        auto frames = [&] {
            std::vector<draw::Rect> out;
            for (const auto& g : graphics) out.push_back(g->frame());
            return out;
        };
        const std::vector<draw::Rect> before = frames();
        const std::size_t takenBefore = GraphicView::dragsSetUpAhead(), regionsBefore = GraphicView::dragsPaintRegionAhead();
        const Drag d = moveSelection(sel->selectedGraphics().front(), 4, 3.3, 2.1, {}, 2);
        EXPECT_EQ(d.steps, 4);
        EXPECT_EQ(d.worst, 0);
        EXPECT_GT(d.fromPictures, 0u);
        EXPECT_EQ(GraphicView::dragsSetUpAhead() - takenBefore, c.taken ? 1u : 0u);
        EXPECT_EQ(GraphicView::dragsPaintRegionAhead() - regionsBefore, c.region ? 1u : 0u);
        EXPECT_FALSE(gv->holdsMoveSetUpAhead());
        expectReleasedDragDrawsWhole(*window(), 2);
        const std::vector<draw::Rect> after = frames();
        EXPECT_NE(after, before);
        for (const bool back : {true, false}) {
            SCOPED_TRACE(back ? "undo" : "redo");
            if (back) undo->undo();
            else undo->redo();
            endTurn();
            display();
            window()->displayIfNeeded();
            EXPECT_EQ(frames(), back ? before : after);
            EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 2), 0);
        }
        // Made again once the canvas rests after the undo and the redo.
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        EXPECT_TRUE(gv->holdsMoveSetUpAhead());
    }
    comparesAsShown = false;
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, ADragOfPartOfManyOverlappingShapesShowsWhatAFullRedrawShows) {
    // Dozens of 140 overlapping shapes dragged, the rest still beneath them,
    // above them or both: every pass (the press's first move, the first
    // step, the later ones slid) and the window after the release show what
    // a full redraw shows. The pictures are made and the moving graphics
    // and their highlights drawn over many rectangles at once, which must
    // antialias each edge as a pass over the whole view does (the
    // highlights' level edges near the steps of the region the moving
    // graphics paint, where rows of them end, came out up to 6 levels off).
    struct Case {
        const char* what;
        int first, count;   // the grid's places dragged (drawing order, the first lowest)
        double alpha = 0.85;
        bool shadows = false;  // still shapes about them cast shadows
    };
    const Case cases[] = {
        {"the first rows, translucent", 0, 60},
        {"the first rows, opaque", 0, 60, 1},
        {"the first rows, shadows about them", 0, 60, 0.85, true},
        {"the middle rows, translucent", 40, 60},
        {"the middle rows, opaque", 40, 60, 1},
        {"the last rows, translucent", 80, 60},
        {"the last rows, opaque", 80, 60, 1},
        {"the last rows, shadows about them", 80, 60, 0.85, true},
    };
    // At each zoom, and at a device scale of 2 at 100 % and 200 % (run as
    // canvas.OverlappingShapesDragScaled), the levels a pixel may differ by:
    // 2, the rounding of the pictures of what lies above the moving graphics
    // laid over them (as in every drag's table). The moving graphics'
    // transparent picture laid over the sheet rounded up to 3 levels more
    // where translucent layers and antialiased edges meet, at every zoom but
    // 100 % and at a device scale of 2, from the first pass on. At 200 % on
    // a screen of one device pixel a point, a circle the view's right side
    // cuts at a slid step kept the picture's rows there (3 pixels, up to 11
    // levels) until the curves of graphics over 32 device pixels across
    // were drawn about the sides.
    struct Zoom {
        double zoom;
        int tolerance;
    };
    const bool scaled = window()->backingScaleFactor() > 1;
    const std::vector<Zoom> zooms = scaled ? std::vector<Zoom>{{1, 2}, {2, 2}}
                                           : std::vector<Zoom>{{1, 2}, {1.25, 2}, {1.5, 2}, {2, 2}};
    comparesAsShown = true;
    comparesFirstPass = true;
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
    for (const Zoom& z : zooms)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", zoom " + std::to_string(z.zoom));
        clearCanvas();
        // A canvas area the screen holds (at a device scale of 2 the test
        // screen shows only part of the window, and a press beyond what it
        // shows makes the loop follow the pointer instead).
        gv->setZoom(1);
        if (const draw::Rect whole = gv->visibleRect();
            whole.height() < kDocumentCanvasArea.height || whole.width() < kDocumentCanvasArea.width)
            setCanvasArea(whole.size);
        gv->setZoom(z.zoom);
        makeGrid(14, 10);
        for (const auto& g : grid) {
            const draw::Color was = g->fillStyle()->color();
            g->setFillStyle(FillStyleElement::fillWithColor(was.withAlpha(c.alpha)), nullptr);
        }
        if (c.shadows)
            for (int i : {c.first - 3, c.first - 1, c.first + c.count + 2, c.first + c.count + 5})
                if (i >= 0 && i < static_cast<int>(grid.size())) at(i)->setShadowStyle(farShadow(), nullptr);
        std::vector<std::shared_ptr<Graphic>> chosen(grid.begin() + c.first, grid.begin() + c.first + c.count);
        sel->clearAndSelectGraphics(chosen);
        // The pressed shape and where the drags take it in view.
        const draw::Rect shown = gv->visibleRect();
        const draw::Point centre = chosen.front()->frame().center();
        gv->scrollPoint({std::max(0.0, centre.x - shown.width() / 3), std::max(0.0, centre.y - shown.height() / 3)});
        endTurn();
        drawWholeTimes(3, false, chosen);
        // A drag of one step, released, and one of several.
        const Drag one = moveSelection(chosen.front(), 1, 3.3, 2.1, {}, z.tolerance);
        EXPECT_EQ(one.steps, 1);
        EXPECT_EQ(one.worst, 0);
        expectReleasedDragDrawsWhole(*window(), 2);
        const Drag d = moveSelection(chosen.front(), 5, 3.3, 2.1, {}, z.tolerance);
        EXPECT_EQ(d.steps, 5);
        EXPECT_EQ(d.worst, 0);
        EXPECT_GE(d.fromPictures, 4u);
        expectReleasedDragDrawsWhole(*window(), 2);
    }
    comparesAsShown = false;
    comparesFirstPass = false;
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
    setCanvasArea(kDocumentCanvasArea);
}

TEST_F(MovePictures, AStillGraphicInFrontOfTheMovingOnesShowsWhatAFullRedrawShows) {
    // The whole grid selected and at rest, then one of it left out of the
    // selection and brought to the front, so that it lies above every
    // moving graphic in drawing order while the ones it covers move beneath
    // it: the pass of the press's first move, every step (slid ones too) and
    // the window after the release show what a full redraw shows, pressed
    // at once or once the canvas rests again (the drag's set-up made ahead).
    // The moving graphics' highlights, pictured in bands under a clip of the
    // region they paint, came out up to 6 levels off near its steps, where
    // the graphic in front stops the canvas as shown standing for them.
    struct Case {
        const char* what;
        int still;           // the grid's place brought to the front
        double alpha = 0.85;
        bool grown = false;  // widened over many of the moving graphics
        bool shadow = false;
        int moving = 0;      // graphics moving after the still one (0: all the rest)
        bool rests = false;  // the canvas rests before the press
    };
    const Case cases[] = {
        {"the lowest, translucent, over the rest", 0},
        {"the lowest, translucent, over the rest, at rest", 0, 0.85, false, false, 0, true},
        {"the lowest, opaque, over the rest", 0, 1},
        {"the lowest, opaque, over the rest, at rest", 0, 1, false, false, 0, true},
        {"the lowest, translucent with a shadow", 0, 0.85, false, true},
        {"the lowest, translucent with a shadow, at rest", 0, 0.85, false, true, 0, true},
        {"the lowest, translucent, widened over many", 0, 0.85, true},
        {"the lowest, opaque, widened over many, at rest", 0, 1, true, false, 0, true},
        {"a middle one, translucent, over the rest, at rest", 45, 0.85, false, false, 0, true},
        {"the lowest, translucent, over one", 0, 0.85, false, false, 1},
        {"the lowest, opaque with a shadow, over one", 0, 1, false, true, 1},
    };
    // Levels a pixel may differ by during the drag, at each zoom: the slid
    // picture lies at whole device pixels until the pointer rests, a
    // fraction of a pixel from where a full redraw draws the moving
    // graphics, and the comparison drawing them where the window shows them
    // rounds their edges otherwise: at 150 % a slid step shows 4 pixels up
    // to 4 levels off, at a device scale of 2 up to 8 pixels 12 levels off
    // (the first pass and the first step 2 pixels, 3). The same with the
    // still graphic left lowest: nothing of it comes from the graphic in
    // front. After the release the window is what a full redraw shows
    // within 2 at every zoom; a piece drawn in the wrong order, or stale,
    // differs by far more. At a device scale of 2 and 200 % (four device
    // pixels a point) within 2 from the first pass on: the rows with a
    // shadow came out 269 pixels up to 9 levels off there while the places
    // about the view's right side were drawn each under a clip of its own
    // columns (where a clip's column crosses an edge part way down a row,
    // cairo covers that row by sampling sub-rows, not by area, and a
    // highlight's edge half way down a row came out split unevenly).
    struct Zoom {
        double zoom;
        int tolerance;
    };
    const bool scaled = window()->backingScaleFactor() > 1;
    const std::vector<Zoom> zooms =
        scaled ? std::vector<Zoom>{{1, 12}, {2, 2}} : std::vector<Zoom>{{1, 2}, {1.5, 4}, {2, 2}};
    comparesAsShown = true;
    comparesFirstPass = true;
    canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
    for (const Zoom& z : zooms)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", zoom " + std::to_string(z.zoom));
        for (const int steps : {1, 5}) {
            SCOPED_TRACE(steps);
            gridSelectedAtRest(20, 12, z.zoom);
            for (const auto& g : grid) {
                const draw::Color was = g->fillStyle()->color();
                g->setFillStyle(FillStyleElement::fillWithColor(was.withAlpha(c.alpha)), nullptr);
            }
            endTurn();
            drawWholeTimes(1, false, {});
            app->runFor(GraphicView::kSparePixelsDelay * 2);
            const auto still = at(c.still);
            std::vector<std::shared_ptr<Graphic>> chosen;
            for (const auto& g : grid)
                if (g != still && (c.moving == 0 || static_cast<int>(chosen.size()) < c.moving)) chosen.push_back(g);
            sel->clearAndSelectGraphics(chosen);
            if (c.grown) {
                const draw::Rect f = still->bounds();
                still->setBounds({f.minX(), f.minY(), 230, 80}, nullptr);
            }
            if (c.shadow) still->setShadowStyle(farShadow(), nullptr);
            canvas->layers()[0]->moveGraphic(*still, 0, nullptr);  // the list is front first
            ASSERT_EQ(canvas->layers()[0]->graphics().front(), still);
            showChange(c.rests);
            const Drag d = moveSelection(chosen.front(), steps, 3.3, 2.1, {}, z.tolerance);
            EXPECT_EQ(d.steps, steps);
            EXPECT_EQ(d.worst, 0);
            if (steps > 1) {
                EXPECT_GE(d.fromPictures, static_cast<std::size_t>(steps - 1));
            }
            expectReleasedDragDrawsWhole(*window(), 2);
        }
    }
    comparesAsShown = false;
    comparesFirstPass = false;
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, CurvesAMovesClipOrTheViewsEdgeCutsShowWhatAFullRedrawShows) {
    // Still circles, ellipses, rounded rectangles, a cloud and a heart, 10
    // to 90 device pixels across, stroked or filled with a text, beside a
    // column down which a small shape is dragged (the clip of each step's
    // pass cuts them at a column part way along their curves) and across
    // the view's right edge: every step shows what a full redraw shows.
    // Their pictures for the move's passes are drawn as the pass over the
    // whole view draws them; cut at the clip's column, however short the
    // curve, cairo samples the rows it splits otherwise (at a device scale
    // of 2, up to 30 pixels more than 8 levels off). Run at a device scale
    // of 2 too (canvas.CurvesCutAtAColumnScaled).
    const char* kinds[] = {"Circle", "Ellipse", "RoundedRectangle", "Cloud", "Heart"};
    const double across[] = {10, 24, 40, 64, 90};  // device pixels
    for (const double zoom : {1.0, 1.5, 2.0})
    for (const bool stroked : {true, false}) {
        SCOPED_TRACE(std::string(stroked ? "stroked" : "filled with a text") + ", zoom " + std::to_string(zoom));
        const draw::Rect v = clearedAtZoom(zoom);
        const double perPoint = gv->pixelsPerPoint();
        auto curve = [&](const char* kind, const draw::Rect& frame, int i) {
            const bool ellipse = std::string(kind) == "Ellipse";
            auto g = ShapedGraphic::graphicWithShapeName(ellipse ? "Circle" : kind, frame);
            if (stroked) {
                g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 1, 1, 1))->styleWithDraws(false), nullptr);
                g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2.5), nullptr);
            } else {
                g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2 + 0.1 * (i % 5), 0.6, 0.9, 0.75)), nullptr);
                g->setTextContents("Round " + std::to_string(i), nullptr);
            }
            canvas->addGraphic(g, nullptr);
        };
        // Columns of curves left of the dragged shape's path and across the right edge.
        const double pathX = v.minX() + 150 / perPoint;
        int i = 0;
        double ys[2] = {v.minY() + 6.3 / perPoint, v.minY() + 6.3 / perPoint};
        for (const char* kind : kinds) {
            double& y = ys[(i / 5) % 2];
            for (const double px : across) {
                const double w = px / perPoint, h = std::string(kind) == "Ellipse" ? w * 0.55 : w * 0.8;
                const double cut = 0.6 + 0.07 * (i % 4);
                // Every other kind beside the path, the others across the edge.
                const double x = (i / 5) % 2 ? pathX - w * cut + 0.13 * i : v.maxX() - w * cut + 0.13 * i;
                curve(kind, {x, y, w, h}, i);
                y += h + 9.7 / perPoint;
                ++i;
            }
        }
        auto dragged = ShapedGraphic::graphicWithShapeName("Rectangle", {pathX + 6 / perPoint, v.minY() + 20, 14, 10});
        canvas->addGraphic(dragged, nullptr);
        canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
        sel->clearAndSelectGraphics({dragged});
        endTurn();
        drawWholeTimes(3, false, {dragged});
        // A level over the pictures' rounding: a still graphic's picture cut
        // by the move's clip at an upright edge comes out a level further
        // off in a pixel or two at a device scale of 2.
        EXPECT_EQ(moveSelection(dragged, 12, 0.4, 23.3, {}, 3).worst, 0);
        expectReleasedDragDrawsWhole(*window(), 2);
    }
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, ThickStrokesOnSteepEdgesAMovesClipCutsShowWhatAFullRedrawShows) {
    // Still tall diamonds, their sides steep (3, 10 and 40 rows a column),
    // stroked 1 to 24 points wide with mitred and round joins, their sides
    // and tips across the columns down which a small shape is dragged (the
    // clip of each step's pass cuts them there): every step shows what a
    // full redraw shows. A wide stroke's outer edges, and its joins at a
    // tip (a bevel nearly level, a round join's arc), cross the clip's side
    // rows away from where the outline does, up to half its width times the
    // slope; those rows too are drawn as the pass over the whole view draws
    // them. Run at a device scale of 2 too (canvas.CurvesCutAtAColumnScaled).
    const double widths[] = {1, 4, 12, 24};  // points
    for (const double zoom : {1.0, 1.5, 2.0})
    for (const draw::LineJoinStyle join : {draw::LineJoinStyle::Miter, draw::LineJoinStyle::Round}) {
        SCOPED_TRACE(std::string(join == draw::LineJoinStyle::Miter ? "mitred" : "round") + ", zoom " + std::to_string(zoom));
        const draw::Rect v = clearedAtZoom(zoom);
        const double perPoint = gv->pixelsPerPoint();
        const double pathX = v.minX() + 150 / perPoint;
        const draw::Rect start{pathX + 6 / perPoint, v.minY() + 20, 14, 10};
        // Mitred, tips as sharp as slope 3 and up to 10 reach past the
        // graphic's drawing bounds (a mitre's length up to 10 widths), which
        // tell the pass where it draws: kept to slopes whose tips bevel or
        // stay within them.
        const std::vector<double> slopes =
            join == draw::LineJoinStyle::Miter ? std::vector<double>{2.5, 10.5, 40} : std::vector<double>{3, 10, 40};
        int i = 0;
        for (const double slope : slopes)
            for (const double width : widths)
                for (const double side : {start.minX(), start.maxX()}) {
                    // The tips spread over 50 device pixels either side of the
                    // dragged shape's sides (the clip's lie a little beyond).
                    const double spread = std::fmod(0.618 * (2 * i + 1), 1.0) * 2 - 1;
                    const double h = std::min(v.height() * 0.4, 130.0), w = 2 * h / 2 / slope;
                    const double tipX = side + spread * 50 / perPoint;
                    const double y = start.minY() + std::fmod(0.382 * (i + 1), 1.0) * std::min(v.height() - h - 30, 200.0);
                    auto g = ShapedGraphic::graphicWithShapeName("Diamond", {tipX - w / 2, y, w, h});
                    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
                    g->setStrokeStyle(StrokeStyleElement::defaultStroke()
                                          ->styleWithLineWidth(width)
                                          ->styleWithLineJoin(join)
                                          ->styleWithColor(draw::Color::calibratedRGB(0.1 * (i % 7), 0.2, 0.6 - 0.1 * (i % 5), 1)),
                                      nullptr);
                    canvas->addGraphic(g, nullptr);
                    ++i;
                }
        auto dragged = ShapedGraphic::graphicWithShapeName("Rectangle", start);
        canvas->addGraphic(dragged, nullptr);
        canvas->portfolio()->setSmartGuidesEnabled(false, nullptr);  // every step moves
        sel->clearAndSelectGraphics({dragged});
        endTurn();
        drawWholeTimes(3, false, {dragged});
        // A level over the pictures' rounding, as for curves.
        const Drag d = moveSelection(dragged, 12, 0.4, 23.3, {}, 3);
        EXPECT_GT(d.fromPictures, 0u);
        EXPECT_EQ(d.worst, 0);
        expectReleasedDragDrawsWhole(*window(), 2);
    }
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
    canvas->portfolio()->setSmartGuidesEnabled(true, nullptr);
}

TEST_F(MovePictures, SharpMitredTipsLeaveNothingBehindWhenMovedNudgedUndoneOrDeleted) {
    // Thin diamonds stroked thick with mitred joins, their tips reaching
    // two to nine widths past the corner (one turned, one in a group): after
    // a drag, two nudges, their undos, a delete and its undo the window shows
    // what a full redraw shows, no tip cut flat or left behind. Run at a
    // device scale of 2 too (canvas.CurvesCutAtAColumnScaled).
    struct Diamond {
        double width, height, rotation, stroke;
    };
    const Diamond diamonds[] = {{26, 120, 0, 24}, {16, 120, 0, 12}, {22, 110, 35, 16}, {30, 100, 0, 20}};
    const auto same = [&] {
        display();
        window()->displayIfNeeded();
        return planePixelsDifferingFromFreshDrawing(*window(), false, 2);
    };
    for (const double zoom : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        const draw::Rect v = clearedAtZoom(zoom);
        std::vector<std::shared_ptr<Graphic>> shown;
        for (std::size_t i = 0; i < std::size(diamonds); ++i) {
            const Diamond& d = diamonds[i];
            const draw::Point at{v.minX() + (60 + 100 * double(i)) / zoom, v.minY() + 40 + 100 / zoom};
            auto g = ShapedGraphic::graphicWithShapeName("Diamond", {at.x, at.y, d.width, d.height});
            g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor())->styleWithDraws(false), nullptr);
            g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(d.stroke)->styleWithColor(
                                  draw::Color::calibratedRGB(0.15 * double(i), 0.2, 0.7, 1)),
                              nullptr);
            g->setRotation(d.rotation, nullptr);
            if (i == 3) {
                auto group = Group::groupWithGraphics({std::shared_ptr<Graphic>(g)});
                canvas->addGraphic(group, nullptr);
                shown.push_back(group);
            } else {
                canvas->addGraphic(g, nullptr);
                shown.push_back(g);
            }
        }
        sel->clearAndSelectGraphics(shown);
        endTurn();
        drawWholeTimes(3, false, shown);
        undo->removeAllActions();
        const Drag d = moveSelection(shown[0], 6, 7.3, 4.1, {}, 2);
        EXPECT_EQ(d.worst, 0);
        expectReleasedDragDrawsWhole(*window(), 2);
        for (char32_t arrow : {kit::FunctionKey::RightArrow, kit::FunctionKey::UpArrow}) {
            key(arrow);
            EXPECT_EQ(same(), 0) << "after a nudge";
        }
        for (int k = 0; k < 3; ++k) {
            undo->undo();
            endTurn();
            EXPECT_EQ(same(), 0) << "after undo " << k;
        }
        std::vector<Graphic*> gone;
        for (auto& g : shown) gone.push_back(g.get());
        canvas->removeGraphics(gone, undo);
        endTurn();
        EXPECT_EQ(same(), 0) << "after the delete";
        undo->undo();
        endTurn();
        EXPECT_EQ(same(), 0) << "after the delete's undo";
    }
    gv->setZoom(1);
    gv->scrollPoint({0, 0});
}
