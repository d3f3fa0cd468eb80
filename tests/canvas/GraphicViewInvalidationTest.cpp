// The canvas view redraws what a graphics-invalidation notice names: the
// model's rectangles (canvas points, no margin) outset by a margin of
// window pixels, and nothing far from them.

#include "support/CanvasHost.h"

#include <functional>
#include <algorithm>
#include <string>
#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

namespace {

using canvashost::CanvasHostTest;

class GraphicViewInvalidationTest : public CanvasHostTest {
protected:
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
    static bool viewDirtyHolds(const kit::View& v, const draw::Rect& r) {
        for (const auto& d : v.dirtyRects())
            if (draw::containsRect(d, r)) return true;
        return false;
    }
    // Shown, so that the overlay exists and the virtual group has a window.
    OverlayView* show() {
        window()->displayIfNeeded();
        return gv->overlayView();
    }
};

TEST_F(GraphicViewInvalidationTest, AMoveRedrawsTheOldAndNewPlacesWithTheMargin) {
    for (double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        gv->setZoom(zoom);
        auto box = canvashost::addBox(canvas, 40, 40);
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
        canvas->removeGraphics({box.get()}, nullptr);
    }
}

// What the selection's extents answer (kept between asks) is what each
// selected graphic measures now, after each kind of change.
TEST_F(GraphicViewInvalidationTest, TheSelectionsKeptExtentsFollowEveryChange) {
    auto a = canvashost::addBox(canvas, 40, 40), b = canvashost::addBox(canvas, 200, 60, "text"),
         c = canvashost::addBox(canvas, 400, 300);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"two selected", [&] { sel->selectGraphics({a, b}); }},
        {"nothing changed", [] {}},
        {"one moved", [&] { a->moveBy(30, 10, nullptr); }},
        {"one's stroke widened",
         [&] { b->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(12), nullptr); }},
        {"another of the same count", [&] { sel->clearAndSelectGraphics({a, c}); }},
        {"the same in another order", [&] { sel->clearAndSelectGraphics({c, a}); }},
        {"one resized", [&] { c->setBounds({400, 300, 90, 15}, nullptr); }},
        {"one taken off the canvas", [&] { canvas->removeGraphics({c.get()}, nullptr); }},
        {"none", [&] { sel->clearSelection(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const auto& graphics = sel->selectedGraphics();
        const std::vector<draw::Rect>& kept = gv->selectedExtents();
        const std::vector<draw::Rect>& invalidation = gv->selectedInvalidationBounds();
        ASSERT_EQ(kept.size(), graphics.size());
        ASSERT_EQ(invalidation.size(), graphics.size());
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            EXPECT_EQ(kept[i], draw::unionRect(graphics[i]->frame(), graphics[i]->invalidationBounds()));
            EXPECT_EQ(invalidation[i], graphics[i]->invalidationBounds());
        }
    }
}

// After arrow keys that move the whole selection, their undo and their
// redo, the selection's kept extents are what each graphic measures (to
// within the rounding of a sum), also where something beside the selection
// moves with it or one of its graphics is reshaped rather than moved.
TEST_F(GraphicViewInvalidationTest, TheSelectionsKeptExtentsFollowNudgesTheirUndoAndRedo) {
    struct Case {
        const char* name;
        double zoom;
        std::function<std::vector<std::shared_ptr<Graphic>>()> make;
    };
    const Case cases[] = {
        {"boxes off whole points, zoomed", 1.5,
         [&] {
             return std::vector<std::shared_ptr<Graphic>>{canvashost::addBox(canvas, 40.3, 17.7, "text"),
                                                          canvashost::addBox(canvas, 200.1, 60.9)};
         }},
        {"a label whose line stays", 1,
         [&] {
             auto line = LineGraphic::lineWithPoints({{300, 300}, {420, 330}});
             canvas->addGraphic(line, nullptr);
             auto label = canvashost::addBox(canvas, 500, 100, "label");
             auto connection = std::make_shared<Connection>(line, 0);
             connection->setPosition(0.5);
             label->setLabelConnection(connection, nullptr);
             return std::vector<std::shared_ptr<Graphic>>{canvashost::addBox(canvas, 40, 40), label};
         }},
        {"a line whose end stays on a box left out", 1,
         [&] {
             auto anchor = canvashost::addBox(canvas, 20, 20);
             auto line = LineGraphic::lineWithPoints({anchor->frame().center(), {250, 180}});
             canvas->addGraphic(line, nullptr);
             line->setTail(anchor.get(), nullptr);
             return std::vector<std::shared_ptr<Graphic>>{line, canvashost::addBox(canvas, 300, 40)};
         }},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        undo->removeAllActions();
        gv->setZoom(c.zoom);
        sel->clearAndSelectGraphics(c.make());
        endTurn();
        auto agree = [&](const char* when) {
            SCOPED_TRACE(when);
            const auto& graphics = sel->selectedGraphics();
            const std::vector<draw::Rect>& kept = gv->selectedExtents();
            const std::vector<draw::Rect>& invalidation = gv->selectedInvalidationBounds();
            ASSERT_EQ(kept.size(), graphics.size());
            for (std::size_t i = 0; i < graphics.size(); ++i)
                for (const auto& [k, m] : {std::pair{kept[i], draw::unionRect(graphics[i]->frame(), graphics[i]->invalidationBounds())},
                                           std::pair{invalidation[i], graphics[i]->invalidationBounds()}}) {
                    EXPECT_NEAR(k.x(), m.x(), 1e-9);
                    EXPECT_NEAR(k.y(), m.y(), 1e-9);
                    EXPECT_NEAR(k.width(), m.width(), 1e-9);
                    EXPECT_NEAR(k.height(), m.height(), 1e-9);
                }
        };
        agree("selected");
        for (int i = 0; i < 2; ++i) {
            key(kit::FunctionKey::RightArrow);
            agree("nudged");
        }
        undo->undo();
        endTurn();
        agree("undone");
        undo->redo();
        endTurn();
        agree("redone");
    }
}

TEST_F(GraphicViewInvalidationTest, ANoticeWithoutRectanglesRedrawsEverything) {
    gv->setNeedsDisplay(false);
    fnd::NotificationCenter::defaultCenter().post(GraphicsInvalidationNotification, canvas,
                                                  fnd::dict({{DrawingBoundsKey, fnd::Value(fnd::Array{})}}));
    ASSERT_EQ(gv->dirtyRects().size(), 1u);
    EXPECT_EQ(gv->dirtyRects()[0], gv->bounds());
    // Another canvas's notice is not this view's.
    gv->setNeedsDisplay(false);
    int other = 0;
    fnd::NotificationCenter::defaultCenter().post(GraphicsInvalidationNotification, &other, fnd::Value());
    EXPECT_FALSE(gv->needsDisplay());
}

// A turning graphic redraws a square of its diagonal centred on it, plus
// 48 on each side: for 30 x 40 that is 50 + 96 across.
TEST_F(GraphicViewInvalidationTest, ARotatingGraphicRedrawsTheSquareItTurnsInWithAMargin) {
    EXPECT_EQ(GraphicViewDirectEditing::rotatingInvalidationRect({100, 100, 30, 40}), (draw::Rect{42, 47, 146, 146}));
    auto box = canvashost::addBox(canvas, 200, 200);
    gv->setNeedsDisplay(false);
    gv->directEditing().invalidateRotatingGraphic(*box);
    EXPECT_TRUE(dirtyHolds(GraphicViewDirectEditing::rotatingInvalidationRect(gv->invalidationRectForGraphic(*box))));
}

// The points of the only selected shape get squares of 12 window points:
// 3 canvas units at 400 %, 48 at 25 % (reaching past the handle margin).
TEST_F(GraphicViewInvalidationTest, TheOnlySelectedShapeRedrawsASquareAroundEachOfItsPoints) {
    show();
    ZDSelection* sel = gv->selection();
    auto box = canvashost::addBox(canvas, 40, 40);
    auto other = canvashost::addBox(canvas, 300, 40);
    gv->setZoom(4);
    EXPECT_TRUE(gv->shapePointSquares(*box).empty()) << "not selected";
    sel->clearAndSelectGraphic(box);
    const std::vector<draw::Rect> squares = gv->shapePointSquares(*box);
    ASSERT_EQ(squares.size(), 4u);
    const draw::Rect f = box->frame();
    for (const draw::Rect& q : squares) {
        EXPECT_NEAR(q.width(), 3, 0.26);
        EXPECT_NEAR(q.height(), 3, 0.26);
        const bool onCorner = (std::fabs(q.midX() - f.minX()) < 0.26 || std::fabs(q.midX() - f.maxX()) < 0.26) &&
                              (std::fabs(q.midY() - f.minY()) < 0.26 || std::fabs(q.midY() - f.maxY()) < 0.26);
        EXPECT_TRUE(onCorner) << q.midX() << " " << q.midY();
    }
    gv->setZoom(0.25);
    const draw::Rect raw = gv->rawInvalidationRectForGraphic(*box);
    EXPECT_LE(raw.minX(), f.minX() - 24 + 1e-6);
    EXPECT_GE(raw.maxY(), f.maxY() + 24 - 1e-6);
    sel->clearAndSelectGraphics({box, other});
    EXPECT_TRUE(gv->shapePointSquares(*box).empty()) << "one of two selected";
}

// Each point's square once, in the order of the points' first squares: a
// point named twice, or points close enough to share a square, add none,
// at every zoom.
TEST_F(GraphicViewInvalidationTest, EveryPointOfTheOnlySelectedShapeHasItsSquareOnce) {
    show();
    struct Case {
        const char* name;
        std::vector<draw::Point> points;
        bool closed;
        bool repeats;  // some square stands for more than one element
    };
    std::vector<draw::Point> ring;
    for (int i = 0; i < 400; ++i)
        ring.push_back({200 + 5 * std::cos(2 * M_PI * i / 400), 150 + 5 * std::sin(2 * M_PI * i / 400)});
    const std::vector<Case> cases = {
        {"open zig-zag", {{40, 40}, {80, 90}, {120, 40}, {160, 90}}, false, false},
        {"closed", {{40, 40}, {140, 40}, {140, 120}, {40, 120}}, true, false},
        {"a point twice and one on the same pixel", {{40, 40}, {90, 60}, {90, 60}, {90.2, 60.1}, {150, 40}}, false, true},
        {"a ring of points closer than a pixel", ring, true, true},
    };
    for (double zoom : {1.0, 4.0, 0.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(zoom));
            gv->setZoom(zoom);
            draw::BezierPath path;
            for (std::size_t i = 0; i < c.points.size(); ++i)
                i == 0 ? path.moveTo(c.points[i]) : path.lineTo(c.points[i]);
            if (c.closed) path.closePath();
            auto shape = std::make_shared<ShapedGraphic>();
            shape->setShape(BezierShape::shapeWithPath(path, path.bounds()), path.bounds(), nullptr);
            canvas->layers()[0]->addGraphics({shape}, nullptr);
            gv->selection()->clearAndSelectGraphic(shape);
            const std::vector<draw::Rect> squares = gv->shapePointSquares(*shape);
            // What each element's point gives, as the squares are made.
            std::vector<draw::Rect> expected;
            std::size_t pointElements = 0;
            const draw::BezierPath outline = shape->untransformedPath().transformed(shape->transform());
            for (const draw::PathElement& e : outline.elements()) {
                if (e.type == draw::PathElementType::ClosePath) continue;
                ++pointElements;
                const draw::Point p = gv->convertPointToView(e.endPoint(), nullptr);
                const draw::Rect q{std::floor(p.x - 6), std::floor(p.y - 6), std::ceil(p.x + 6) - std::floor(p.x - 6),
                                   std::ceil(p.y + 6) - std::floor(p.y - 6)};
                const draw::Rect inView = gv->convertRectFromView(q, nullptr);
                if (std::find(expected.begin(), expected.end(), inView) == expected.end()) expected.push_back(inView);
            }
            EXPECT_EQ(squares, expected);
            EXPECT_EQ(squares.size() < pointElements, c.repeats);
            canvas->layers()[0]->removeGraphics({shape.get()}, nullptr);
        }
    }
}

// While the portfolio accumulates changes, the first selected graphic of a
// multiple selection redraws the virtual group's area (all of the
// selection, canvas and overlay) and nothing of its own; the next ones
// their own areas only.
TEST_F(GraphicViewInvalidationTest, WhileChangesAccumulateTheVirtualGroupIsRedrawnOnce) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    ZDSelection* sel = gv->selection();
    auto a = canvashost::addBox(canvas, 40, 40);
    auto b = canvashost::addBox(canvas, 300, 200);
    sel->clearAndSelectGraphics({a, b});
    ZDPortfolio* portfolio = canvas->portfolio();
    portfolio->setIsAccumulatingGraphicChanges(true);
    gv->setNeedsDisplay(false);
    overlay->setNeedsDisplay(false);
    gv->invalidateGraphic(a.get());
    EXPECT_TRUE(gv->haveAlreadyInvalidatedVirtualGroup());
    ASSERT_NE(gv->virtualGroup(), nullptr);
    EXPECT_EQ(gv->virtualGroup()->frame(), draw::unionRect(a->frame(), b->frame()));
    const draw::Rect both = draw::unionRect(a->invalidationBounds(), b->invalidationBounds());
    EXPECT_TRUE(dirtyHolds(both));
    EXPECT_TRUE(viewDirtyHolds(*overlay, overlay->convertRectFromView(both, gv)));
    gv->setNeedsDisplay(false);
    gv->invalidateGraphic(b.get());
    EXPECT_TRUE(dirtyHolds(b->frame()));
    EXPECT_FALSE(dirtyHoldsPoint(a->frame().center())) << "the virtual group is not redrawn again";
    portfolio->setIsAccumulatingGraphicChanges(false);
    gv->setNeedsDisplay(false);
    gv->invalidateGraphic(b.get());
    EXPECT_FALSE(gv->haveAlreadyInvalidatedVirtualGroup());
    EXPECT_TRUE(dirtyHoldsPoint(a->frame().center())) << "not accumulating: refitted again";
}

// Changes posted one by one (outside any accumulation: an undo run outside a
// turn of the run loop posts one per graphic) refit the virtual group where
// they begin and once more before the display, however many there are; the
// display then redraws it where the changes left it.
TEST_F(GraphicViewInvalidationTest, ChangesPostedOneByOneRefitTheVirtualGroupOncePerDisplay) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    std::vector<std::shared_ptr<Graphic>> boxes;
    for (int i = 0; i < 30; ++i) boxes.push_back(canvashost::addBox(canvas, 40 + 12 * i, 40));
    gv->selection()->clearAndSelectGraphics(boxes);
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    ASSERT_FALSE(canvas->portfolio()->isAccumulatingGraphicChanges());
    gv->setNeedsDisplay(false);
    overlay->setNeedsDisplay(false);
    const std::size_t before = gv->virtualGroupRefits();
    for (auto& box : boxes) box->moveBy(0, 200, nullptr);
    EXPECT_EQ(gv->virtualGroupRefits() - before, 1u) << "30 changes, one refit where they began";
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    EXPECT_EQ(gv->virtualGroupRefits() - before, 2u) << "and one before the display";
    draw::Rect now = boxes.front()->frame();
    for (auto& box : boxes) now = draw::unionRect(now, box->frame());
    ASSERT_NE(gv->virtualGroup(), nullptr);
    EXPECT_EQ(gv->virtualGroup()->frame(), now);
    EXPECT_TRUE(dirtyHolds(now));
    EXPECT_TRUE(viewDirtyHolds(*overlay, overlay->convertRectFromView(now, gv)));
}

// The virtual group asked to redraw again with nothing changed since its
// last refit (a drag's step, where the selection was) redraws what a refit
// redraws; after any change it is refitted.
TEST_F(GraphicViewInvalidationTest, TheVirtualGroupAskedAgainRedrawsWhatARefitRedraws) {
    ASSERT_NE(show(), nullptr);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::shared_ptr<Graphic>>&)> change;
        int refits;  // when asked again (-1: the change's own notice may refit)
    };
    const std::vector<Case> cases{
        {"nothing changed", [](auto&) {}, 0},
        {"a graphic moved", [](auto& boxes) { boxes[3]->moveBy(7.5, -2.25, nullptr); }, 1},
        {"a stroke widened",
         [](auto& boxes) { boxes[5]->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(9), nullptr); },
         1},
        {"the selection grew", [this](auto& boxes) { gv->selection()->selectGraphic(boxes.back()); }, -1},
        {"the selection shrank", [this](auto& boxes) { gv->selection()->deselectGraphic(boxes.front().get()); }, -1},
        {"zoomed", [this](auto&) { gv->setZoom(1.5); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& layer : canvas->layers()) {
            std::vector<Graphic*> all;
            for (const auto& g : layer->graphics()) all.push_back(g.get());
            layer->removeGraphics(all, nullptr);
        }
        gv->setZoom(1);
        std::vector<std::shared_ptr<Graphic>> boxes;
        for (int i = 0; i < 12; ++i) boxes.push_back(canvashost::addBox(canvas, 40 + 37 * i, 60 + 11 * (i % 3)));
        gv->selection()->clearAndSelectGraphics(std::vector<std::shared_ptr<Graphic>>(boxes.begin(), boxes.end() - 1));
        fnd::RunLoop::main().runBeforeDisplayBlocks();
        gv->invalidateVirtualGroup();
        // Changed with the notices held, as a drag's steps change the graphics.
        canvas->portfolio()->disallowNotifications();
        c.change(boxes);
        canvas->portfolio()->allowNotifications();
        auto ask = [&] {
            window()->displayIfNeeded();
            gv->setNeedsDisplay(false);
            gv->invalidateVirtualGroup();
            return std::make_pair(gv->dirtyRects(), gv->virtualGroup()->frame());
        };
        const std::size_t refits = gv->virtualGroupRefits();
        const auto again = ask();
        if (c.refits >= 0) {
            EXPECT_EQ(gv->virtualGroupRefits() - refits, static_cast<std::size_t>(c.refits));
        }
        ZDModel::noteChange();  // what follows refits
        const auto refitted = ask();
        EXPECT_EQ(again.first, refitted.first);
        EXPECT_EQ(again.second, refitted.second);
        ASSERT_FALSE(refitted.first.empty());
    }
}

// A graphic reported once it left its layer is no longer selected; an open
// group among them closes, the groups enclosing it stay open.
TEST_F(GraphicViewInvalidationTest, AGraphicReportedAfterItsRemovalLeavesTheSelection) {
    show();
    ZDSelection* sel = gv->selection();
    auto a = canvashost::addBox(canvas, 40, 40);
    sel->clearAndSelectGraphic(a);
    auto loose = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 200, 20, 20});
    sel->selectGraphic(loose);
    ASSERT_TRUE(sel->graphicIsSelected(loose.get()));
    gv->invalidateGraphic(loose.get());
    EXPECT_FALSE(sel->graphicIsSelected(loose.get()));
    EXPECT_TRUE(sel->graphicIsSelected(a.get()));
    // Through the model's notice of a removal, in every window.
    canvas->removeGraphics({a.get()}, nullptr);
    EXPECT_FALSE(sel->graphicIsSelected(a.get()));

    auto m1 = canvashost::addBox(canvas, 40, 40);
    auto m2 = canvashost::addBox(canvas, 140, 40);
    auto inner = Group::groupGraphics({m1, m2}, nullptr);
    auto m3 = canvashost::addBox(canvas, 240, 40);
    auto outer = Group::groupGraphics({inner, m3}, nullptr);
    ASSERT_TRUE(inner && outer);
    gv->resetOpenGroups(m1.get());
    ASSERT_EQ(gv->openGroup(), inner.get());
    outer->setGraphics({m3}, nullptr);  // the inner group leaves the canvas
    ASSERT_EQ(inner->layer(), nullptr);
    gv->invalidateGraphic(inner.get());
    EXPECT_EQ(gv->openGroup(), outer.get());
}

// A move of a selected graphic redraws where its knobs and its rotation
// knob were, in the canvas and its overlay.
TEST_F(GraphicViewInvalidationTest, AMoveOfASelectedGraphicRedrawsWhereItsRotationKnobWas) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    auto box = canvashost::addBox(canvas, 100, 100);
    gv->selection()->clearAndSelectGraphic(box);
    window()->displayIfNeeded();
    const double knobScale = 1 / gv->pixelsPerPoint();
    const auto knob = OverlayView::rotationKnobCenter(*box, knobScale);
    ASSERT_TRUE(knob);
    const double r = OverlayView::RotationKnobRadius * knobScale;
    const draw::Rect around{knob->x - r, knob->y - r, 2 * r, 2 * r};
    gv->setNeedsDisplay(false);
    overlay->setNeedsDisplay(false);
    box->moveBy(150, 60, nullptr);
    EXPECT_TRUE(dirtyHolds(around));
    EXPECT_TRUE(viewDirtyHolds(*overlay, overlay->convertRectFromView(around, gv)));
}

// The frame of graphics turned alike reaches past them: when the selection
// changes, its old knobs there are redrawn away, on the canvas and above it.
TEST_F(GraphicViewInvalidationTest, ATurnedSelectionFrameIsRedrawnWhenTheSelectionChanges) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    auto a = canvashost::addBox(canvas, 60, 200);
    auto b = canvashost::addBox(canvas, 300, 220);
    a->setRotation(30, nullptr);
    b->setRotation(30, nullptr);
    gv->selection()->clearAndSelectGraphic(a);
    gv->selection()->selectGraphics({b});
    window()->displayIfNeeded();
    const canvasinteraction::SelectionFrame f = canvasinteraction::selectionFrame({a, b});
    ASSERT_EQ(f.rotation, 30);
    const double half = 4 / gv->pixelsPerPoint();
    for (draw::Point corner : {draw::Point{f.frame.minX(), f.frame.minY()}, draw::Point{f.frame.maxX(), f.frame.maxY()}}) {
        const draw::Point p = f.turned(corner);
        const draw::Rect knob{p.x - half, p.y - half, 2 * half, 2 * half};
        ASSERT_FALSE(draw::containsRect(draw::unionRect(a->frame(), b->frame()), knob)) << "the knob lies inside the graphics";
        gv->setNeedsDisplay(false);
        overlay->setNeedsDisplay(false);
        gv->selection()->clearSelection();
        EXPECT_TRUE(dirtyHolds(knob)) << p.x << ", " << p.y;
        EXPECT_TRUE(viewDirtyHolds(*overlay, overlay->convertRectFromView(knob, gv)));
        gv->selection()->clearAndSelectGraphic(a);
        gv->selection()->selectGraphics({b});
        window()->displayIfNeeded();
    }
}

// The connection target shows the giant magnet: its area grows by half the
// magnet image's size, taken in window points, on each side.
TEST_F(GraphicViewInvalidationTest, TheConnectionTargetRedrawsRoomForItsGiantMagnet) {
    show();
    auto box = canvashost::addBox(canvas, 100, 100);
    auto other = canvashost::addBox(canvas, 300, 100);
    for (double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        gv->setZoom(zoom);
        gv->directEditing().setTargetGraphicForLine(nullptr);
        const draw::Rect plain = gv->rawInvalidationRectForGraphic(*box);
        gv->directEditing().setTargetGraphicForLine(box.get(), 1);
        const draw::Rect target = gv->rawInvalidationRectForGraphic(*box);
        const double half = OverlayView::GiantMagnetRadius * zoom;
        EXPECT_NEAR(target.minX(), plain.minX() - half, 1e-9);
        EXPECT_NEAR(target.minY(), plain.minY() - half, 1e-9);
        EXPECT_NEAR(target.width(), plain.width() + 2 * half, 1e-9);
        EXPECT_NEAR(target.height(), plain.height() + 2 * half, 1e-9);
        EXPECT_EQ(gv->rawInvalidationRectForGraphic(*other), other->invalidationBounds()) << "only the target grows";
    }
    gv->directEditing().setTargetGraphicForLine(nullptr);
}

// Several graphics turned by the rotation gesture turn as the temporary
// group: each step redraws the overlay whole (the selection's handles turn
// with them) and the square the group turns in on the canvas.
TEST_F(GraphicViewInvalidationTest, AGroupTurnedByTheGestureRedrawsTheWholeOverlay) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    auto a = canvashost::addBox(canvas, 100, 100);
    auto b = canvashost::addBox(canvas, 220, 160);
    gv->selection()->clearAndSelectGraphics({a, b});
    window()->displayIfNeeded();
    kit::Event turn = kit::Event::other(kit::EventType::Rotate);
    turn.rotation = -10;
    gv->rotate(turn);
    ASSERT_NE(gv->directEditing().temporaryActionGroup(), nullptr) << "two graphics turn as the temporary group";
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        gv->setNeedsDisplay(false);
        overlay->setNeedsDisplay(false);
        gv->rotate(turn);
        EXPECT_TRUE(viewDirtyHolds(*overlay, overlay->bounds())) << "the overlay is redrawn whole";
        const draw::Rect square =
            GraphicViewDirectEditing::rotatingInvalidationRect(gv->invalidationRectForGraphic(*gv->directEditing().temporaryActionGroup()));
        EXPECT_TRUE(dirtyHolds(draw::insetRect(draw::intersectionRect(square, gv->bounds()), 1, 1)));
    }
    gv->endGesture(kit::Event::other(kit::EventType::EndGesture));
    EXPECT_EQ(gv->directEditing().temporaryActionGroup(), nullptr);
    // Told of the temporary group, the overlay redraws whole; of another graphic, its area only.
    overlay->setNeedsDisplay(false);
    overlay->invalidateWithGraphics({a.get()});
    EXPECT_FALSE(viewDirtyHolds(*overlay, overlay->bounds()));
}

// The refit for every window reaches the selection group of each window of
// the document, each fitted to that window's own selection.
TEST_F(GraphicViewInvalidationTest, TheVirtualGroupsOfEveryWindowAreRefitted) {
    show();
    canvashost::SecondCanvasWindow second(portfolio, undo, commands, gv, kScrollFrame, true);
    GraphicView* other = second.view;
    ASSERT_TRUE(other->window());
    auto a = canvashost::addBox(canvas, 40, 40);
    auto b = canvashost::addBox(canvas, 300, 200);
    gv->selection()->clearAndSelectGraphics({a, b});
    other->selection()->clearAndSelectGraphics({b});
    window()->displayIfNeeded();
    second.host.window()->displayIfNeeded();
    gv->setNeedsDisplay(false);
    other->setNeedsDisplay(false);
    gv->invalidateVirtualGroups();
    ASSERT_NE(gv->virtualGroup(), nullptr);
    EXPECT_EQ(gv->virtualGroup()->frame(), draw::unionRect(a->frame(), b->frame()));
    EXPECT_TRUE(dirtyHolds(draw::unionRect(a->frame(), b->frame())));
    ASSERT_NE(other->virtualGroup(), nullptr);
    EXPECT_EQ(other->virtualGroup()->frame(), b->frame());
    EXPECT_TRUE(viewDirtyHolds(*other, b->frame()));
    EXPECT_FALSE(viewDirtyHolds(*other, a->frame()));
}

// While graphics slide to their new places the slide redraws them; asking for
// one graphic to be redrawn does nothing until the last slide ends (not even
// dropping a graphic that left its layer from the selection), and the
// many-graphics form still redraws and drops it.
TEST_F(GraphicViewInvalidationTest, WhileGraphicsSlideTheSingleFormRedrawsNothingAndTheArrayFormGoesOn) {
    ASSERT_NE(show(), nullptr);
    auto sliding = canvashost::addBox(canvas, 40, 40);
    auto still = canvashost::addBox(canvas, 300, 200);
    auto gone = canvashost::addBox(canvas, 300, 40);
    ZDSelection* sel = gv->selection();
    sel->clearAndSelectGraphics({still, gone});
    gv->animateGraphic(sliding, sliding->frame(), draw::offsetRect(sliding->frame(), 200, 0));
    ASSERT_TRUE(gv->isAnimatingGraphic(sliding.get()));
    ASSERT_NE(gone->layer(), nullptr);
    gone->layer()->takeOutGraphic(*gone, nullptr);
    ASSERT_EQ(gone->layer(), nullptr);
    // Still selected when it is reported (the selection took it back, as
    // one whose notice of the removal comes later would hold it).
    sel->selectGraphic(gone);
    ASSERT_TRUE(sel->graphicIsSelected(gone.get()));

    gv->setNeedsDisplay(false);
    gv->invalidateGraphic(still.get());
    gv->invalidateGraphic(sliding.get());
    gv->invalidateGraphic(gone.get());
    EXPECT_FALSE(gv->needsDisplay());
    EXPECT_TRUE(sel->graphicIsSelected(gone.get())) << "the single form does nothing";
    gv->invalidateGraphics({still.get(), gone.get()});
    EXPECT_TRUE(dirtyHolds(still->frame()));
    EXPECT_FALSE(sel->graphicIsSelected(gone.get()));
    EXPECT_TRUE(sel->graphicIsSelected(still.get()));

    // The model's notice about several graphics is the array form, which
    // goes on during the slide: two graphics moved together are redrawn
    // where they were and where they are.
    auto a = canvashost::addBox(canvas, 300, 40);
    auto b = canvashost::addBox(canvas, 400, 40);
    const draw::Rect aWas = a->frame(), bWas = b->frame();
    ZDPortfolio* portfolio = canvas->portfolio();
    portfolio->setIsAccumulatingGraphicChanges(true);
    a->moveBy(0, 100, nullptr);
    b->moveBy(0, 100, nullptr);
    gv->setNeedsDisplay(false);
    portfolio->setIsAccumulatingGraphicChanges(false);
    EXPECT_TRUE(dirtyHolds(aWas) && dirtyHolds(bWas));
    EXPECT_TRUE(dirtyHolds(a->frame()) && dirtyHolds(b->frame()));
    ASSERT_TRUE(gv->isAnimatingGraphic(sliding.get()));

    gv->finishedAnimatingGraphic(*sliding);
    ASSERT_FALSE(gv->isAnimatingGraphics());
    gv->setNeedsDisplay(false);
    gv->invalidateGraphic(still.get());
    EXPECT_TRUE(dirtyHolds(still->frame()));
}

}  // namespace

// Graphics told to the view together: the canvas redraws the union of their
// rectangles with the margin, and the overlay holds every graphic's own
// rectangle (its handles), at each zoom and with the target's wider margin.
TEST_F(GraphicViewInvalidationTest, GraphicsToldTogetherRedrawEachGraphicsPlaceInTheCanvasAndTheOverlay) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    struct Case {
        const char* what;
        double zoom;
        std::uint64_t targetMode;
        std::vector<draw::Point> places;
        bool selected;
        bool withNull;
    };
    const Case cases[] = {
        {"two apart", 1.0, 0, {{40, 40}, {400, 300}}, false, false},
        {"three selected, zoomed in", 2.0, 0, {{40, 40}, {120, 60}, {200, 200}}, true, false},
        {"a row zoomed out, with a missing one", 0.5, 0, {{20, 20}, {90, 20}, {160, 20}, {230, 20}}, true, true},
        {"the target's wider margin", 1.0, ZDTargetHighlightBehavior0, {{60, 80}, {300, 90}}, false, false},
        {"one alone", 1.0, 0, {{80, 80}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gv->setZoom(c.zoom);
        gv->setTargetHighlightMode(c.targetMode);
        gv->scrollPoint({0, 0});
        std::vector<std::shared_ptr<Graphic>> held;
        std::vector<Graphic*> told;
        for (draw::Point p : c.places) {
            held.push_back(canvashost::addBox(canvas, p.x, p.y, "text"));
            told.push_back(held.back().get());
        }
        if (c.withNull) told.insert(told.begin() + 1, nullptr);
        if (c.selected) gv->selection()->clearAndSelectGraphics(held);
        window()->displayIfNeeded();
        gv->setNeedsDisplay(false);
        overlay->setNeedsDisplay(false);
        gv->invalidateGraphics(told);
        const draw::Rect all = draw::intersectionRect(gv->invalidationRectForGraphics(told), gv->bounds());
        EXPECT_TRUE(dirtyHolds(all));
        for (const auto& g : held) {
            const draw::Rect own = gv->invalidationRectForGraphic(*g);
            const draw::Rect inOverlay = draw::intersectionRect(overlay->convertRectFromView(own, gv), overlay->bounds());
            ASSERT_FALSE(inOverlay.isEmpty()) << "every graphic shows";
            EXPECT_TRUE(dirtyHolds(draw::intersectionRect(draw::insetRect(own, 1, 1), gv->bounds())));
            EXPECT_TRUE(viewDirtyHolds(*overlay, inOverlay));
        }
        // Far from every graphic nothing is redrawn.
        EXPECT_FALSE(dirtyHoldsPoint({all.maxX() + 300, all.maxY() + 300}));
        gv->selection()->clearAndSelectGraphics({});
        std::vector<Graphic*> gone;
        for (const auto& g : held) gone.push_back(g.get());
        canvas->removeGraphics(gone, nullptr);
    }
    gv->setTargetHighlightMode(0);
}

// A nudge of the whole selection, its undo and its redo move the virtual
// group by the move: each redraws it where it was and where it went in the
// canvas and the overlay without refitting it to every selected graphic, and
// once the keys rest it is refitted, once, to what the graphics give (asked
// for meanwhile, it is refitted then). A change besides the move since the
// last refit refits it as before, and so does a nudge that leaves a locked
// graphic behind.
TEST_F(GraphicViewInvalidationTest, ANudgeOfTheWholeSelectionMovesTheVirtualGroupAndRefitsItOnceTheKeysRest) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    using Boxes = std::vector<std::shared_ptr<Graphic>>;
    const char32_t right = kit::FunctionKey::RightArrow;
    struct Case {
        const char* what;
        std::function<void(Boxes&)> step;
        bool refitsAtOnce;
        bool askMeanwhile;  // the group asked for before the keys rest
    };
    const std::vector<Case> cases{
        {"a press", [&](Boxes&) { key(right); }, false, false},
        {"three presses in a run", [&](Boxes&) { key(right), key(right), key(right); }, false, false},
        {"a press, the group asked for meanwhile", [&](Boxes&) { key(right); }, false, true},
        {"the undo of a run", [&](Boxes&) { key(right), key(right), undo->undo(), endTurn(); }, false, false},
        {"its redo", [&](Boxes&) { key(right), undo->undo(), endTurn(), undo->redo(), endTurn(); }, false, false},
        {"a stroke widened untold, then a press",
         [&](Boxes& boxes) {
             // With the notices held, as a drag's steps change the graphics.
             canvas->portfolio()->disallowNotifications();
             boxes[2]->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(9), nullptr);
             canvas->portfolio()->allowNotifications();
             key(right);
         },
         true, false},
        {"a press with a locked graphic selected",
         [&](Boxes& boxes) {
             boxes[4]->setIsLocked(true, nullptr);
             endTurn();
             key(right);
         },
         true, false},
    };
    auto framesOf = [](const Boxes& boxes) {
        draw::Rect u = boxes.front()->frame();
        for (const auto& b : boxes) u = draw::unionRect(u, b->frame());
        return u;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes boxes;
        // On a diagonal: the knobs amid the frame's edges stand where no graphic is.
        for (int i = 0; i < 12; ++i)
            boxes.push_back(canvashost::addBox(canvas, 40 + 37 * i, 60 + 25 * i, i % 4 == 0 ? "text" : ""));
        gv->selection()->clearAndSelectGraphics(boxes);
        endTurn();
        display();
        window()->displayIfNeeded();
        const std::size_t refits = gv->virtualGroupRefits();
        c.step(boxes);
        display();
        const std::size_t afterStep = gv->virtualGroupRefits() - refits;
        if (c.refitsAtOnce) EXPECT_GE(afterStep, 1u);
        else EXPECT_EQ(afterStep, 0u) << "no refit for a move of the whole selection";
        const draw::Rect now = framesOf(boxes);
        // Redrawn where it was and where it went: the knobs of its frame
        // and the graphics show as a fresh drawing shows them.
        window()->displayIfNeeded();
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), true), 0);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false), 0);
        if (c.askMeanwhile) {
            ASSERT_NE(gv->virtualGroup(), nullptr);
            EXPECT_EQ(gv->virtualGroup()->frame(), now);
            EXPECT_EQ(gv->virtualGroupRefits() - refits, 1u);
        }
        // Once the keys rest: refitted once, where the graphics are, with
        // nothing more to draw (the moved rectangle was drawn with the move).
        window()->displayIfNeeded();
        const std::size_t rested = gv->virtualGroupRefits(), passes = gv->drawingPasses();
        clock->advance(0.3);
        endTurn();
        display();
        window()->displayIfNeeded();
        EXPECT_EQ(gv->virtualGroupRefits() - rested, c.refitsAtOnce || c.askMeanwhile ? 0u : 1u);
        EXPECT_EQ(gv->drawingPasses(), passes);
        ASSERT_NE(gv->virtualGroup(), nullptr);
        EXPECT_EQ(gv->virtualGroup()->frame(), now);
        clock->advance(GraphicView::kNudgeRunInterval + 0.1);
        endTurn();
        gv->selection()->clearAndSelectGraphics({});
        std::vector<Graphic*> gone;
        for (const auto& g : boxes) gone.push_back(g.get());
        canvas->removeGraphics(gone, nullptr);
        undo->removeAllActions();
        endTurn();
    }
}

// Selected graphics moved together and told in one notice: the canvas and
// the overlay redraw each one's own rectangle where it went (handles, and
// the badges or point knobs beyond them where they show), at each zoom.
TEST_F(GraphicViewInvalidationTest, GraphicsMovedTogetherRedrawEachOnesRectangleWhereItWent) {
    OverlayView* overlay = show();
    ASSERT_NE(overlay, nullptr);
    struct Case {
        const char* what;
        double zoom;
        int count;
        bool notes;
    };
    const Case cases[] = {
        {"three at 100 %", 1.0, 3, false},
        {"three at 400 %", 4.0, 3, false},
        {"three at 800 %", 8.0, 3, false},
        {"three at 50 %", 0.5, 3, false},
        {"the only selected one: its point knobs", 2.0, 1, false},
        {"with notes shown, one with a note", 1.0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        canvas->portfolio()->setNotesVisible(c.notes, nullptr);
        std::vector<std::shared_ptr<Graphic>> boxes;
        for (int i = 0; i < c.count; ++i) boxes.push_back(canvashost::addBox(canvas, 30 + 12 * i, 30 + 6 * i, "text"));
        if (c.notes) boxes.back()->setNotesString("a note", nullptr);
        gv->selection()->clearAndSelectGraphics(boxes);
        endTurn();
        display();
        window()->displayIfNeeded();
        gv->setNeedsDisplay(false);
        overlay->setNeedsDisplay(false);
        ZDPortfolio* portfolio = canvas->portfolio();
        portfolio->setIsAccumulatingGraphicChanges(true);
        for (const auto& b : boxes) b->moveBy(12.5, 7.25, nullptr);
        portfolio->setIsAccumulatingGraphicChanges(false);
        for (const auto& g : boxes) {
            const draw::Rect own = draw::intersectionRect(gv->invalidationRectForGraphic(*g), gv->bounds());
            ASSERT_FALSE(own.isEmpty()) << "every graphic shows";
            EXPECT_TRUE(dirtyHolds(own));
            EXPECT_TRUE(viewDirtyHolds(*overlay, draw::intersectionRect(overlay->convertRectFromView(own, gv), overlay->bounds())));
        }
        gv->selection()->clearAndSelectGraphics({});
        std::vector<Graphic*> gone;
        for (const auto& g : boxes) gone.push_back(g.get());
        canvas->removeGraphics(gone, nullptr);
        endTurn();
    }
    canvas->portfolio()->setNotesVisible(false, nullptr);
    gv->setZoom(1);
}
