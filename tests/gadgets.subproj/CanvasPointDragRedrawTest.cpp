// A point drag redraws only what moved: after every step the window shows
// exactly what a full redraw of it shows (no stale pixels of a moved
// segment, knob, highlight or frame knob), and for a plain outline the
// step repaints far less than the shape's box. Graphics that draw something
// laid out over their whole frame (a shadow, text, a gradient) are redrawn
// whole and stay exact too.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "kit/DirtyRects.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

using kit::testing::DisplayLog;
using kit::testing::pixelsDifferingFromFreshRender;

class PointDragRedraw : public WindowAreaToolCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
        // Neighbours under and beside the ring.
        for (int i = 0; i < 6; ++i) {
            neighbours.push_back(ShapedGraphic::graphicWithShapeName(i % 2 ? "Circle" : "Rectangle", {120.0 + 50 * i, 200, 30, 24}));
            canvas->addGraphic(neighbours.back(), nullptr);
        }
        endTurn();
    }
    // A wavy ring of 120 points in place of the last one: the dragged points
    // are spread round it, and the first (the rightmost) carries the frame.
    // Open, the ring stops at its last point, short of the first; curved,
    // each segment bulges out between controls off its points.
    void makeRing(bool closed = true, bool curved = false, int points = kPoints) {
        if (shape) canvas->removeGraphics({shape.get()}, nullptr);
        draw::BezierPath ring;
        draw::Point last;
        for (int i = 0; i < points; ++i) {
            const double t = 2 * M_PI * i / points, radius = 110 + 8 * std::sin(6 * t);
            const draw::Point p{260 + radius * std::cos(t), 220 + radius * std::sin(t)};
            if (i == 0) ring.moveTo(p);
            else if (!curved) ring.lineTo(p);
            else {
                const double nx = std::cos(t) * 3, ny = std::sin(t) * 3;
                ring.curveTo(p, {last.x + (p.x - last.x) / 3 + nx, last.y + (p.y - last.y) / 3 + ny},
                             {last.x + 2 * (p.x - last.x) / 3 + nx, last.y + 2 * (p.y - last.y) / 3 + ny});
            }
            last = p;
        }
        if (closed) ring.closePath();
        shape = std::make_shared<ShapedGraphic>();
        shape->setShape(BezierShape::shapeWithPath(ring, ring.bounds()), ring.bounds(), nullptr);
        canvas->addGraphic(shape, nullptr);
        endTurn();
    }
    void TearDown() override {
        app->setIdleHandler(nullptr);
        WindowAreaToolCanvasHostTest::TearDown();
    }

    // Selects the shape and every tenth point (the first is the rightmost).
    void selectPoints() {
        sel->clearAndSelectGraphic(shape);
        for (int i = 0; i < kPoints; i += 10) sel->setSelectedKnob({11 + 3 * i, 1}, i > 0);
        endTurn();
        display();
    }

    struct Drag {
        int worst = 0;       // most differing pixels after a step
        double largest = 0;  // most area of the canvas repainted by a step
        double first = 0;    // the area the first step repainted
        int steps = 0;
    };
    // Presses at the window point and drags by (dx, dy) per step through
    // track's loop (back the other way from step turnBack on, when given),
    // showing the window and comparing it with a full redraw after every step.
    Drag run(draw::Point at, int steps, double dx, double dy, const std::function<void(const kit::Event&)>& track,
             int turnBack = 0) {
        Drag out;
        kit::Window& w = *window();
        int step = 0;
        // A step's repaint may go out in a pass of its own before this
        // handler's (the run loop displays at the end of a turn that served a
        // sidebar thumbnail coming back): every pass since the last step counts.
        DisplayLog passes(w);
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            const auto stepPasses = passes.take();
            if (step > 0) {
                // The full redraw draws the dragged shape's paths at once.
                const bool bands = GraphicView::drawsPointDragInBands();
                GraphicView::setDrawsPointDragInBands(false);
                out.worst = std::max(out.worst, pixelsDifferingFromFreshRender(w));
                GraphicView::setDrawsPointDragInBands(bands);
                // The canvas's part (the inspectors beside it follow the changes too).
                const draw::Rect shown = gv->convertRectToView(gv->visibleRect(), nullptr);
                double area = 0;
                for (const auto& pass : stepPasses)
                    for (const draw::Rect& r : pass) {
                        const draw::Rect in = draw::intersectionRect(r, shown);
                        if (!in.isEmpty()) area += in.size.width * in.size.height;
                    }
                out.largest = std::max(out.largest, area);
                if (step == 1) out.first = area;
                ++out.steps;
                if (afterStep) afterStep();
            }
            if (step == steps) {
                app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at, &w));
                app->setIdleHandler(nullptr);
                return true;
            }
            ++step;
            const double sign = turnBack > 0 && step > turnBack ? -1 : 1;
            at = {at.x + sign * dx, at.y - sign * dy};  // window y grows upwards
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at, &w));
            return true;
        });
        track(kit::Event::mouse(kit::EventType::LeftMouseDown, at, &w));
        app->setIdleHandler(nullptr);
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        return out;
    }
    // Drags a selected point of the ring (element: its element number; the
    // first by default), back the other way from step turnBack on when given.
    Drag drag(int steps, double dx, double dy, long element = 0, int turnBack = 0) {
        auto bez = std::dynamic_pointer_cast<const BezierShape>(shape->shape());
        draw::Point at = win(bez->pointAtIndex(static_cast<std::size_t>(element), *shape));
        at = {std::nearbyint(at.x), std::nearbyint(at.y)};
        return run(at, steps, dx, dy, [&](const kit::Event& down) {
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {at.x + 1, at.y}, window()));
            gv->directEditing().trackBezierPointKnob(*shape, element, down);
        }, turnBack);
    }

    static constexpr int kPoints = 120;
    std::function<void()> afterStep;  // called after every step's comparison
    std::shared_ptr<ShapedGraphic> shape;
    std::vector<std::shared_ptr<Graphic>> neighbours;
};

TEST_F(PointDragRedraw, EveryStepShowsWhatAFullRedrawShows) {
    struct Case {
        const char* what;
        std::function<void(ShapedGraphic&)> style;
        bool pointEditor;
        bool piecewise;  // a step repaints less than the shape's box
        bool withAnother = false;  // a neighbour selected too: the frame round both has knobs
    };
    auto stroke = [](double width, double radius) {
        return [=](ShapedGraphic& g) {
            g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(width)->styleWithCornerRadius(radius), nullptr);
        };
    };
    const Case cases[] = {
        {"a plain outline with the selection tool", [](ShapedGraphic&) {}, false, true},
        {"a plain outline with the point editor", [](ShapedGraphic&) {}, true, true},
        {"a wide stroke with rounded corners", stroke(9, 6), true, true},
        {"a shadow", [](ShapedGraphic& g) { g.setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr); }, false, false},
        {"text", [](ShapedGraphic& g) { ASSERT_NE(g.textArea(), nullptr); g.textArea()->setTextContents("Ring of points", nullptr); }, false, false},
        {"a gradient",
         [](ShapedGraphic& g) {
             g.setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor())->styleWithFillType(FillStyleElement::LinearGradient),
                            nullptr);
         },
         true, false},
        {"another graphic selected too", [](ShapedGraphic&) {}, false, false, true},
    };
    ZDTool* selectionTool = modes()->currentTool();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRing();
        ASSERT_NE(shape->strokeStyle(), nullptr);
        c.style(*shape);
        modes()->setCurrentTool(c.pointEditor ? modes()->toolWithLabel("Point Editor") : selectionTool);
        selectPoints();
        if (c.withAnother) {
            sel->selectGraphic(neighbours.back());
            endTurn();
            display();
        }
        const draw::Rect box = shape->bounds();
        const Drag d = drag(12, 4, 3);
        EXPECT_EQ(d.steps, 12);
        EXPECT_EQ(d.worst, 0);
        // The first point moved right and down: the frame followed it.
        EXPECT_GT(shape->bounds().maxX(), box.maxX() + 40);
        // A whole redraw paints the box before and after with margins.
        const double boxArea = box.size.width * box.size.height;
        if (c.piecewise) { EXPECT_LT(d.first, 0.8 * boxArea); }
        else EXPECT_GT(d.first, boxArea);
    }
}

TEST_F(PointDragRedraw, EveryStepAtOtherZoomsAndOnOpenOutlinesShowsWhatAFullRedrawShows) {
    // The dragged point with every tenth one, forth and back again, so that
    // the frame grows and shrinks; the outline's ends join at its first point
    // when closed and stand apart when open.
    struct Case {
        double zoom;
        bool closed;
        int point;  // the dragged point's number
    };
    const Case cases[] = {
        {1.5, true, 0},   {0.5, true, 0},   {2.0, true, 60},         {1.5, false, 0},
        {1.5, false, kPoints - 1}, {0.5, false, kPoints - 1}, {1.0, false, kPoints - 1}, {0.5, false, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (c.closed ? ", closed" : ", open") << ", point " << c.point);
        makeRing(c.closed);
        gv->setZoom(c.zoom);
        modes()->setCurrentTool(modes()->toolWithLabel("Point Editor"));
        sel->clearAndSelectGraphic(shape);
        sel->setSelectedKnob({11 + 3 * c.point, 1});
        for (int i = 0; i < kPoints; i += 10) sel->setSelectedKnob({11 + 3 * i, 1}, true);
        endTurn();
        display();
        const draw::Rect box = shape->bounds();
        const Drag d = drag(10, 5, 4, 3L * c.point, 6);
        EXPECT_EQ(d.steps, 10);
        EXPECT_EQ(d.worst, 0);
        // Redrawn in pieces, not whole (zoomed out, the knobs' and the
        // frame's reach on screen covers most of the small box).
        const double boxArea = box.size.width * box.size.height * c.zoom * c.zoom;
        if (c.zoom >= 1) { EXPECT_LT(d.first, 0.8 * boxArea); }
    }
}

TEST_F(PointDragRedraw, ManySelectedPointsShowWhatAFullRedrawShows) {
    // So many points move that every moved segment is redrawn in one piece:
    // every second or third point, or all of them, on straight and curved
    // outlines, forth and back again; zoomed to a scale whose pixels do not
    // fall on whole points, under a translucent fill, a dashed stroke or a
    // shadow, and so far that the points cross the ring.
    struct Case {
        const char* what;
        int every;  // every how manyth point is selected
        double zoom;
        bool closed, curved;
        double width = 1, radius = 0;
        std::function<void(ShapedGraphic&)> style = nullptr;
        double dx = 5;  // the drag's step across (the step down is 4)
    };
    const Case cases[] = {
        {"every second point", 2, 1.0, true, false},
        {"every third point, zoomed in", 3, 1.5, true, false},
        {"every point", 1, 1.0, true, false},
        {"curved, every second point, zoomed in", 2, 1.5, true, true},
        {"curved and open, every third point, zoomed out", 3, 0.5, false, true},
        {"open, every second point, zoomed in twice", 2, 2.0, false, false},
        {"a wide stroke with rounded corners, every third point", 3, 1.0, true, false, 9, 6},
        {"curved, a wide stroke, every second point, zoomed in", 2, 1.5, true, true, 7, 0},
        {"every third point, zoomed to 125 %", 3, 1.25, true, false},
        {"every second point, a translucent fill, zoomed to 125 %", 2, 1.25, true, false, 1, 0,
         [](ShapedGraphic& g) { g.setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor().withAlpha(0.4)), nullptr); }},
        {"every third point, a dashed stroke", 3, 1.0, true, false, 2, 0,
         [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithLinePattern(2), nullptr); }},
        {"every second point, a shadow", 2, 1.0, true, false, 1, 0,
         [](ShapedGraphic& g) { g.setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr); }},
        {"every second point dragged across the ring and back", 2, 1.0, true, false, 1, 0, nullptr, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRing(c.closed, c.curved);
        shape->setStrokeStyle(shape->strokeStyle()->styleWithLineWidth(c.width)->styleWithCornerRadius(c.radius), nullptr);
        if (c.style) c.style(*shape);
        gv->setZoom(c.zoom);
        modes()->setCurrentTool(modes()->toolWithLabel("Point Editor"));
        sel->clearAndSelectGraphic(shape);
        for (int i = 0; i < kPoints; i += c.every) sel->setSelectedKnob({11 + 3 * i, 1}, i > 0);
        endTurn();
        display();
        const draw::Rect box = shape->bounds();
        const Drag d = drag(10, c.dx, 4, 0, 6);
        EXPECT_EQ(d.steps, 10);
        EXPECT_EQ(d.worst, 0);
        // Redrawn along the outline, not whole (at 100 % and less the knobs
        // of so many points cover most of the box).
        const double boxArea = box.size.width * box.size.height * c.zoom * c.zoom;
        if (c.every > 1 && c.zoom > 1) { EXPECT_LT(d.first, 0.8 * boxArea); }
    }
}

TEST_F(PointDragRedraw, ALargeShapeDrawnInBandsOfRowsShowsWhatAFullRedrawShows) {
    // A shape of many points: while its points are dragged its fill and
    // stroke are drawn in bands of rows on several threads, and every step
    // shows what the whole window drawn with them at once shows; at zooms
    // whose pixels do not fall on whole points, under a translucent fill, a
    // dashed stroke, a wide stroke or a shadow, open and curved.
    struct Case {
        const char* what;
        double zoom;
        bool closed = true, curved = false;
        double width = 1;
        std::function<void(ShapedGraphic&)> style = nullptr;
    };
    const Case cases[] = {
        {"100 %", 1.0},
        {"125 %", 1.25},
        {"50 %", 0.5},
        {"200 %, curved", 2.0, true, true},
        {"open and curved, a wide stroke, 150 %", 1.5, false, true, 7},
        {"a translucent fill, 125 %", 1.25, true, false, 1,
         [](ShapedGraphic& g) { g.setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor().withAlpha(0.4)), nullptr); }},
        {"a dashed stroke", 1.0, true, false, 2,
         [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithLinePattern(2), nullptr); }},
        {"a shadow, 125 %", 1.25, true, false, 1,
         [](ShapedGraphic& g) { g.setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr); }},
    };
    constexpr int points = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRing(c.closed, c.curved, points);
        shape->setStrokeStyle(shape->strokeStyle()->styleWithLineWidth(c.width), nullptr);
        if (c.style) c.style(*shape);
        gv->setZoom(c.zoom);
        modes()->setCurrentTool(modes()->toolWithLabel("Point Editor"));
        sel->clearAndSelectGraphic(shape);
        for (int i = 0; i < points; i += 45) sel->setSelectedKnob({11 + 3 * i, 1}, i > 0);
        endTurn();
        display();
        const std::size_t banded = draw::Context::pathsDrawnInRowBands();
        const Drag d = drag(8, 6, 5, 0, 5);
        EXPECT_EQ(d.steps, 8);
        EXPECT_EQ(d.worst, 0);
        // The steps drew the shape's fill and stroke in bands.
        EXPECT_GE(draw::Context::pathsDrawnInRowBands() - banded, 8u);
    }
}

TEST_F(PointDragRedraw, AMoveDragLeavesNothingOfTheKnobsWhereTheShapeWas) {
    // A shape alone moves without letting its notices through: the move
    // loop redraws where it was, rotation knob included, step by step.
    struct Case {
        const char* what;
        double rotation, dx, dy;
    };
    const Case cases[] = {
        {"down and right", 0, 6, 4},
        {"straight down", 0, 0, 7},
        {"turned, to the left", 40, -6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto moved = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 300, 60, 40});
        canvas->addGraphic(moved, nullptr);
        if (c.rotation != 0) moved->setRotation(c.rotation, nullptr);
        sel->clearAndSelectGraphic(moved);
        endTurn();
        display();
        const draw::Point start = win(moved->center());
        const draw::Point before = moved->frame().origin;
        const Drag d = run(start, 8, c.dx, c.dy, [&](const kit::Event& down) {
            const kit::Event first = kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3, start.y}, window());
            gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, moved.get());
        });
        EXPECT_EQ(d.steps, 8);
        EXPECT_EQ(d.worst, 0);
        EXPECT_NE(moved->frame().origin, before);
        canvas->removeGraphics({moved.get()}, nullptr);
        endTurn();
    }
}

TEST_F(PointDragRedraw, AResizeKnobDragLeavesNothingOfTheKnobsWhereTheFrameWas) {
    // A resize holds the graphic's notices until the release: each step
    // redraws where the frame, its knobs and the rotation knob were and
    // where they are.
    struct Case {
        const char* what;
        double rotation;
        bool corner;  // the bottom right knob, else the bottom middle one
        double dx, dy;
        bool connected = false;  // a labelled line joins it to another shape
        int turnBack = 0;        // the step after which the drag comes back
    };
    const Case cases[] = {
        {"the bottom edge up past the top (a flip)", 0, false, 0, -7},
        {"a corner outwards", 0, true, 5, 4},
        {"a corner inwards", 0, true, -4, -3},
        {"turned, a corner outwards", 30, true, 4, 3},
        {"a corner of a shape a line is connected to, out and back", 0, true, 6, 5, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto resized = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 300, 60, 40});
        canvas->addGraphic(resized, nullptr);
        if (c.rotation != 0) resized->setRotation(c.rotation, nullptr);
        std::shared_ptr<ShapedGraphic> other;
        std::shared_ptr<LineGraphic> line;
        std::shared_ptr<ShapedGraphic> label;
        if (c.connected) {
            // The line leaves the other shape up to the left and ends on the
            // resized one's outline, so its end moves with the dragged corner.
            other = ShapedGraphic::graphicWithShapeName("Rectangle", {140, 120, 50, 40});
            canvas->addGraphic(other, nullptr);
            line = LineGraphic::lineWithPoints({other->center(), resized->center()});
            canvas->addGraphic(line, nullptr);
            line->setTail(other.get(), nullptr);
            line->setHead(resized.get(), nullptr);
            label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 16});
            canvas->addGraphic(label, nullptr);
            auto connection = std::make_shared<Connection>(line, 0);
            connection->setPosition(0.8);
            label->setLabelConnection(connection, nullptr);
            label->computeLabelLocation();
        }
        sel->clearAndSelectGraphic(resized);
        endTurn();
        display();
        // The knob farthest down (and right, for a corner) of the unturned frame.
        const draw::Rect frame = resized->geometricBounds();
        int knob = 0;
        for (int k = 1; k <= 8; ++k) {
            const draw::Point p = resized->pointForKnob(k);
            const draw::Point unturned = resized->inverseTransform().transformPoint(p);
            const bool bottom = std::fabs(unturned.y - frame.maxY()) < 1e-6;
            const bool right = std::fabs(unturned.x - frame.maxX()) < 1e-6;
            const bool middle = std::fabs(unturned.x - frame.midX()) < 1e-6;
            if (bottom && (c.corner ? right : middle)) knob = k;
        }
        ASSERT_GT(knob, 0);
        draw::Point start = win(resized->pointForKnob(knob));
        start = {std::nearbyint(start.x), std::nearbyint(start.y)};
        const draw::Size before = resized->geometricBounds().size;
        const Drag d = run(start, 10, c.dx, c.dy, [&](const kit::Event& down) {
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + c.dx / 2, start.y - c.dy / 2},
                                             window()));
            gv->directEditing().trackKnob(*resized, ZDKnob::knobWithNumber(knob, ZDKnob::ResizeKnob), down);
        }, c.turnBack);
        EXPECT_EQ(d.steps, 10);
        EXPECT_EQ(d.worst, 0);
        if (c.turnBack == 0) {
            EXPECT_NE(resized->geometricBounds().size, before);
        }
        if (label) canvas->removeGraphics({label.get()}, nullptr);
        if (line) canvas->removeGraphics({line.get()}, nullptr);
        if (other) canvas->removeGraphics({other.get()}, nullptr);
        canvas->removeGraphics({resized.get()}, nullptr);
        endTurn();
    }
}

TEST_F(PointDragRedraw, AShapeMovedWithALineToAnotherShapeShowsEveryStep) {
    // The line stretches at every step, so the move lets its changes through
    // as it goes: the window follows the pointer.
    auto moved = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 300, 60, 40});
    auto still = ShapedGraphic::graphicWithShapeName("Circle", {520, 120, 40, 40});
    canvas->addGraphic(moved, nullptr);
    canvas->addGraphic(still, nullptr);
    auto line = LineGraphic::lineWithPoints({moved->center(), still->center()});
    canvas->addGraphic(line, nullptr);
    line->setTail(moved.get(), nullptr);
    line->setHead(still.get(), nullptr);
    sel->clearAndSelectGraphic(moved);
    endTurn();
    display();
    const draw::Point start = win(moved->center());
    const Drag d = run(start, 10, 6, 4, [&](const kit::Event& down) {
        const kit::Event first = kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3, start.y - 2}, window());
        gv->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, moved.get());
    });
    EXPECT_EQ(d.steps, 10);
    EXPECT_EQ(d.worst, 0);
    EXPECT_GT(moved->frame().minX(), 340);
    EXPECT_GT(d.largest, 0);
}

TEST_F(PointDragRedraw, SwitchingBetweenSelectionAndPointEditorLeavesNothingOfTheRotationKnob) {
    // The selection tool shows the rotation knob above the top edge, the
    // point editor its point handles instead: the switch either way
    // redraws the knob's place whole.
    struct Case {
        const char* what;
        double rotation;
    };
    const Case cases[] = {{"upright", 0}, {"turned", 30}};
    kit::Window& w = *window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draw::BezierPath triangle;
        triangle.moveTo({300, 360});
        triangle.lineTo({380, 360});
        triangle.lineTo({340, 300});
        triangle.closePath();
        auto shaped = std::make_shared<ShapedGraphic>();
        shaped->setShape(BezierShape::shapeWithPath(triangle, triangle.bounds()), triangle.bounds(), nullptr);
        canvas->addGraphic(shaped, nullptr);
        if (c.rotation != 0) shaped->setRotation(c.rotation, nullptr);
        key('v');
        ASSERT_EQ(toolLabel(), "Selection");
        sel->clearAndSelectGraphic(shaped);
        endTurn();
        display();
        ASSERT_EQ(pixelsDifferingFromFreshRender(w), 0);
        for (char32_t k : {U'f', U'v', U'f', U'v'}) {
            key(k);
            ASSERT_EQ(toolLabel(), k == U'f' ? "Point Editor" : "Selection");
            ASSERT_TRUE(sel->graphicIsSelected(shaped.get()));
            w.displayIfNeeded();
            EXPECT_EQ(pixelsDifferingFromFreshRender(w), 0) << "after " << (k == U'f' ? "f" : "v");
        }
        canvas->removeGraphics({shaped.get()}, nullptr);
        endTurn();
    }
}

TEST_F(PointDragRedraw, StartingToEditAShapesTextLeavesNothingOfItsRotationKnob) {
    // The editor takes the place of the shape's handles: a double click on
    // a selected shape redraws where its knobs and rotation knob were.
    struct Case {
        const char* what;
        double rotation;
    };
    const Case cases[] = {{"upright", 0}, {"turned", 30}};
    kit::Window& w = *window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto boxed = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 330, 90, 50});
        canvas->addGraphic(boxed, nullptr);
        ASSERT_NE(boxed->textArea(), nullptr);
        boxed->textArea()->setTextContents("Edit me", nullptr);
        if (c.rotation != 0) boxed->setRotation(c.rotation, nullptr);
        key('v');
        sel->clearAndSelectGraphic(boxed);
        endTurn();
        display();
        ASSERT_EQ(pixelsDifferingFromFreshRender(w), 0);
        click(boxed->center(), 0, 1);
        click(boxed->center(), 0, 2);
        ASSERT_EQ(gv->editingGraphic(), boxed.get());
        w.displayIfNeeded();
        EXPECT_EQ(pixelsDifferingFromFreshRender(w), 0);
        gv->endEditing();
        canvas->removeGraphics({boxed.get()}, nullptr);
        endTurn();
    }
}

}  // namespace

// A zigzag of spikes along the top, closed below, laid out in device
// pixels of a canvas shown at zoom on a screen of scale: spikes points pitch
// pixels apart, 34 + 2 * width deep, each moved by up to a pixel or so
// (the same for a seed on every system).
std::vector<draw::Point> zigzagOfSeed(unsigned seed, int spikes, double pitch, double width, double zoom, double scale) {
    std::mt19937 random(seed);
    auto unit = [&] { return static_cast<double>(random()) / 4294967296.0; };
    const double u = 1 / (zoom * scale), depth = 34 + 2 * width;
    std::vector<draw::Point> out;
    for (int i = 0; i < spikes; ++i) {
        const double x = 240 + u * (pitch * i + unit() * 0.6 - 0.3);
        const double y = 180 + u * ((i % 2 ? depth : 0) + unit() * 2);
        out.push_back({x, y});
    }
    out.push_back({out.back().x - u * unit() * 0.2, 180 - 40 * u});
    out.push_back({240, 180 - 40 * u});
    return out;
}

TEST_F(PointDragRedraw, CornersPutBackFarAlongAZigzagShowWhatAFullRedrawShows) {
    // Snapped to pixels, a sharp corner whose snapped mitre would reach
    // beyond the drawing bounds goes back on the plain outline with the
    // points either side of it. That turns the next corners, which may go
    // back in their turn: along a zigzag of thin spikes a step of one point
    // puts corners back, or on their pixels again, far beyond the segments
    // next to it (here up to 17 points away, over 50 points along). The step
    // redraws where the drawn outline changes, and every step shows what a
    // full redraw shows: at 100 % on a screen of scale 1, and at other zooms
    // and scales with zigzags of the same size in device pixels (each found
    // to reach far at its zoom and scale; a row for another scale is left out).
    struct Case {
        std::vector<draw::Point> points;  // spikes along the top, closed below
        double width;
        int dragged;  // the dragged point's number (on whole points)
        double zoom = 1, scale = 1;
    };
    // A generated row: the zigzag's seed, spikes, pitch and width in device pixels.
    auto generated = [](double scale, double zoom, unsigned seed, int spikes, double pitch, double width, int dragged) {
        return Case{zigzagOfSeed(seed, spikes, pitch, width, zoom, scale), width / (zoom * scale), dragged, zoom, scale};
    };
    const double scale = window()->backingScaleFactor();
    const Case cases[] = {
        {{{240.02, 180.92}, {243.55, 216.41}, {247.10, 180.53}, {250.77, 217.26}, {254.19, 181.69},
          {257.65, 216.97}, {261.23, 180.35}, {264.87, 217.13}, {268.35, 181.10}, {271.91, 216.57},
          {275.33, 181.05}, {278.68, 217.14}, {282.24, 181.82}, {285.98, 216.88}, {289.37, 180.59},
          {292.77, 216.58}, {296.37, 180.02}, {300.00, 217.00}, {303.55, 180.11}, {306.83, 216.51},
          {310.52, 181.43}, {313.99, 216.38}, {317.44, 180.65}, {321.10, 217.22}, {324.60, 180.01},
          {328.03, 216.37}, {331.67, 181.81}, {335.14, 217.13}, {338.54, 181.99}, {338.44, 140.00},
          {240.00, 140.00}},
         2, 17},
        {{{240.28, 181.25}, {244.52, 218.07}, {248.76, 180.40}, {253.36, 217.90}, {257.68, 181.49},
          {262.00, 218.00}, {266.29, 181.07}, {270.62, 217.44}, {275.07, 181.09}, {279.34, 217.27},
          {283.73, 181.88}, {288.04, 218.23}, {292.45, 181.49}, {296.88, 216.42}, {301.17, 180.65},
          {305.55, 217.10}, {310.13, 181.78}, {314.47, 218.12}, {318.82, 180.77}, {323.06, 216.51},
          {322.97, 140.00}, {240.00, 140.00}},
         4, 5},
        generated(1, 0.75, 84, 29, 3.856, 3, 16),  generated(1, 1.5, 84, 29, 3.856, 3, 16),
        generated(1, 2.33, 6, 29, 3.488, 1, 5),    generated(1.5, 0.75, 6, 29, 3.488, 1, 18),
        generated(1.5, 1, 6, 29, 3.488, 1, 18),    generated(1.5, 1.5, 6, 29, 3.488, 1, 18),
        generated(1.5, 2.33, 4, 17, 3.616, 2, 9),  generated(2, 0.75, 84, 29, 3.856, 3, 16),
        generated(2, 1, 6, 29, 3.488, 1, 18),      generated(2, 1.5, 6, 29, 3.488, 1, 18),
        generated(2, 2.33, 93, 27, 3.936, 3, 2),
    };
    int rows = 0;
    for (const Case& c : cases) {
        if (std::fabs(c.scale - scale) > 1e-9) continue;
        ++rows;
        SCOPED_TRACE(testing::Message() << c.points.size() << " points, width " << c.width << ", zoom " << c.zoom);
        // Zoomed from 100 % and scrolled as the rows were found to reach far.
        gv->setZoom(1);
        gv->setZoom(c.zoom);
        gv->scrollPoint({200, 120});
        if (shape) canvas->removeGraphics({shape.get()}, nullptr);
        draw::BezierPath zigzag;
        for (const draw::Point& p : c.points) {
            if (zigzag.isEmpty()) zigzag.moveTo(p);
            else zigzag.lineTo(p);
        }
        zigzag.closePath();
        shape = std::make_shared<ShapedGraphic>();
        shape->setShape(BezierShape::shapeWithPath(zigzag, zigzag.bounds()), zigzag.bounds(), nullptr);
        shape->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(c.width)->styleWithLineJoin(draw::LineJoinStyle::Miter),
                              nullptr);
        canvas->addGraphic(shape, nullptr);
        endTurn();
        modes()->setCurrentTool(modes()->toolWithLabel("Point Editor"));
        sel->clearAndSelectGraphic(shape);
        sel->setSelectedKnob({11 + 3 * c.dragged, 1});
        endTurn();
        display();
        // How far along the outline the points a step puts on or off their
        // pixels lie from the dragged one.
        const int n = static_cast<int>(c.points.size());
        int farthest = 0;
        std::optional<std::vector<std::size_t>> kept = gv->outlinePointsKeptPlain(*shape);
        ASSERT_TRUE(kept.has_value());
        afterStep = [&] {
            const std::optional<std::vector<std::size_t>> now = gv->outlinePointsKeptPlain(*shape);
            ASSERT_TRUE(now.has_value());
            std::vector<std::size_t> changed;
            std::set_symmetric_difference(kept->begin(), kept->end(), now->begin(), now->end(), std::back_inserter(changed));
            for (const std::size_t e : changed) {
                const int d = std::abs(static_cast<int>(e) % n - c.dragged);
                farthest = std::max(farthest, std::min(d, n - d));
            }
            kept = now;
        };
        const Drag d = drag(6, 1, 1, 3L * c.dragged);
        afterStep = nullptr;
        EXPECT_EQ(d.steps, 6);
        EXPECT_EQ(d.worst, 0);
        // The row reaches the case: a put-back more than two points away.
        EXPECT_GT(farthest, 2);
    }
    // Rows at 100 % and three other zooms for this scale.
    EXPECT_GE(rows, 4);
}



