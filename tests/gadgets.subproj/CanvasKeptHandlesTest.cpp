// While a point drag reshapes a shape, the overlay lays its handles from one
// picture kept of them and draws afresh only where handles moved: after
// every step the overlay plane holds, to the last level of every pixel, what
// the same drag gives with every handle drawn one by one, at several zooms,
// for the first, a middle and the last point of an outline (and a middle one
// with its neighbours, whose handles overlap), with and without control
// handles, with the selection tool and with the point editor.

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "draw/BezierPath.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace canvashost;

namespace {

class KeptHandles : public WindowAreaToolCanvasHostTest {
protected:
    void TearDown() override {
        app->setIdleHandler(nullptr);
        OverlayView::setKeepsHandlesPictures(true);
        WindowAreaToolCanvasHostTest::TearDown();
    }

    // A wavy ring of kPoints points whose knobs overlap their neighbours';
    // with curves, every point's control points stand off the outline.
    void makeRing(bool curves) {
        if (shape) canvas->removeGraphics({shape.get()}, nullptr);
        auto at = [](int i) {
            const double t = 2 * M_PI * i / kPoints, radius = 100 + 6 * std::sin(5 * t);
            return draw::Point{240 + radius * std::cos(t), 200 + radius * std::sin(t)};
        };
        draw::BezierPath ring;
        ring.moveTo(at(0));
        for (int i = 1; i <= kPoints; ++i) {
            const draw::Point a = at(i - 1), b = at(i % kPoints);
            if (!curves) {
                if (i < kPoints) ring.lineTo(b);
                continue;
            }
            const draw::Point d{b.x - a.x, b.y - a.y}, n{-d.y, d.x};
            ring.curveTo(b, {a.x + 0.3 * d.x + 0.8 * n.x, a.y + 0.3 * d.y + 0.8 * n.y},
                         {a.x + 0.7 * d.x - 0.5 * n.x, a.y + 0.7 * d.y - 0.5 * n.y});
        }
        ring.closePath();
        shape = std::make_shared<ShapedGraphic>();
        shape->setShape(BezierShape::shapeWithPath(ring, ring.bounds()), ring.bounds(), nullptr);
        canvas->addGraphic(shape, nullptr);
        endTurn();
    }

    struct Drag {
        std::vector<std::vector<std::uint32_t>> planes;  // the overlay plane after each step
        std::size_t fromPicture = 0;                       // passes whose handles were laid from the picture
    };
    // Drags the point of the element through the point-drag loop (a control
    // point through the control point's), forth and
    // back, keeping the overlay plane after every step; the handles laid
    // from a kept picture or each drawn one by one. With repaint, the whole
    // overlay is drawn again after the press, before the points move on.
    Drag drag(long element, bool control, int steps, double dx, double dy, bool keep, bool repaint) {
        Drag out;
        kit::Window& w = *window();
        OverlayView* overlay = gv->overlayView();
        EXPECT_NE(overlay, nullptr);
        if (!overlay) return out;
        OverlayView::setKeepsHandlesPictures(keep);
        auto bez = std::dynamic_pointer_cast<const BezierShape>(shape->shape());
        draw::Point at = win(bez->pointAtIndex(static_cast<std::size_t>(element), *shape));
        at = {std::nearbyint(at.x), std::nearbyint(at.y)};
        const std::size_t passesBefore = overlay->passesFromKeptHandles();
        int step = 0;
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            if (step > 0) out.planes.push_back(kit::testing::overlayPlanePixels(w));
            if (step == 0 && repaint) {
                overlay->setNeedsDisplay();
                w.displayIfNeeded();
            }
            if (step == steps) {
                app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at, &w));
                app->setIdleHandler(nullptr);
                return true;
            }
            ++step;
            const double sign = step > steps / 2 + 1 ? -1 : 1;
            at = {at.x + sign * dx, at.y - sign * dy};  // window y grows upwards
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at, &w));
            return true;
        });
        const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, at, &w);
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {at.x + 1, at.y}, &w));
        if (control)
            gv->directEditing().trackShapeKnob(*shape, ZDKnob::knobWithNumber(static_cast<int>(element - 1) + 11, ZDKnob::FirstControlKnob),
                                               down);
        else gv->directEditing().trackBezierPointKnob(*shape, element, down);
        app->setIdleHandler(nullptr);
        app->stopPeriodicEvents();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        out.fromPicture = overlay->passesFromKeptHandles() - passesBefore;
        OverlayView::setKeepsHandlesPictures(true);
        return out;
    }

    static constexpr int kPoints = 90;
    std::shared_ptr<ShapedGraphic> shape;
};

TEST_F(KeptHandles, EveryStepHoldsWhatTheHandlesDrawnOneByOneGive) {
    struct Point {
        const char* what;
        int index;
        bool repaint = false;  // a pass of the whole overlay before the first step
        bool control = false;  // its outgoing control point dragged instead
        bool neighbours = false;  // the points either side of it move with it
    };
    const Point points[] = {{"the first point", 0},
                            {"a middle point", kPoints / 2},
                            {"the last point", kPoints - 1},
                            {"a middle point, the overlay drawn whole after the press", kPoints / 2, true},
                            {"the control point after a middle point", kPoints / 2, false, true},
                            {"a middle point with the points either side of it", kPoints / 2, false, false, true}};
    ZDTool* selectionTool = modes()->currentTool();
    for (const double zoom : {1.0, 2.0, 0.5, 1.25})
        for (const Point& point : points)
            for (const bool curves : {false, true})
                for (const bool pointEditor : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", " << point.what << (curves ? ", curves" : ", lines")
                                                    << (pointEditor ? ", point editor" : ", selection tool"));
                    // The same drag twice on the same ring: its handles drawn one
                    // by one, then laid from the picture.
                    Drag drags[2];
                    for (const bool keep : {false, true}) {
                        makeRing(curves);
                        modes()->setCurrentTool(pointEditor ? modes()->toolWithLabel("Point Editor") : selectionTool);
                        gv->setZoom(zoom);
                        // The dragged point and every fifteenth one move together.
                        sel->clearAndSelectGraphic(shape);
                        sel->setSelectedKnob({11 + 3 * point.index, 1});
                        for (int i = 7; i < kPoints; i += 15) sel->setSelectedKnob({11 + 3 * i, 1}, true);
                        if (point.neighbours)
                            for (int i : {point.index - 1, point.index + 1}) sel->setSelectedKnob({11 + 3 * i, 1}, true);
                        endTurn();
                        display();
                        drags[keep] = drag(3 * point.index + (point.control ? 1 : 0), point.control, 8, 6, 4, keep,
                                           point.repaint);
                    }
                    ASSERT_EQ(drags[0].planes.size(), 8u);
                    ASSERT_EQ(drags[1].planes.size(), 8u);
                    for (std::size_t step = 0; step < 8; ++step) {
                        const auto& drawn = drags[0].planes[step];
                        const auto& laid = drags[1].planes[step];
                        ASSERT_EQ(drawn.size(), laid.size());
                        std::size_t differing = 0;
                        for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != laid[i];
                        EXPECT_EQ(differing, 0u) << "after step " << step + 1;
                    }
                    EXPECT_EQ(drags[0].fromPicture, 0u);
                    // Laid from the picture from the second step on.
                    EXPECT_GE(drags[1].fromPicture, 6u);
                }
}

}  // namespace
