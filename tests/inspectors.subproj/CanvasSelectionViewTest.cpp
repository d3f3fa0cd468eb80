// The canvas selection view by scripted clicks and drags: the three picking
// modes, the delegate after every pick, a view without a canvas, and a
// canvas too small to draw.
#include "InspectorTestSupport.h"

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "draw/Targets.h"
#include "inspectors.subproj/controls/CanvasSelectionView.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"
#include "kit/Window.h"

using namespace inspectortest;

namespace {

// Counts the calls only. The setters and hovering leave the count alone, so it tells a user's
// press apart from a pick set by code.
struct Delegate : CanvasSelectionViewDelegate {
    int told = 0;
    void canvasSelectionDidChange(CanvasSelectionView&) override { ++told; }
};

class CanvasSelectionViewTest : public RegistryTest {
protected:
    // The canvas is made 200 x 200, the size of the view, so a canvas point and a view point have
    // the same numbers until a test changes one of the two sizes. The shape covers 20 to 60 both
    // ways, with its centre at (40, 40).
    void SetUp() override {
        RegistryTest::SetUp();
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 300, 300});
        view = window->contentView()->addSubview(std::make_unique<CanvasSelectionView>(draw::Rect{0, 0, 200, 200}));
        view->setCanvasDelegate(&delegate);
        portfolio->disallowNotifications();
        model = portfolio->addModelAtIndex(0, nullptr);
        model->setCanvasSizeIsMeasuredInPages(false, nullptr);
        model->setCanvasSize({200, 200}, nullptr);
        shape = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 40, 40});
        model->layers()[0]->addGraphics({shape}, nullptr);
    }
    void TearDown() override {
        // The window's content view owns the view, so this borrowed pointer is dropped before the
        // window takes the view with it.
        view = nullptr;
        window.reset();
        RegistryTest::TearDown();
    }
    // Takes a point in the view's bounds, which are fitted to the canvas, and gives the window
    // point that a mouse event carries. It uses the bounds of the moment, so it has to be called
    // after any refit.
    draw::Point at(draw::Point p) { return view->convertPointToView(p, nullptr); }
    // Plays one whole gesture: points[0] is the mouse down, so the list must not be empty, and the
    // rest are drags. mouseDown reads the drags and the mouse up from the event queue itself, so
    // they are posted before it is called.
    void press(std::vector<draw::Point> points, draw::Point up) {
        for (std::size_t i = 1; i < points.size(); ++i)
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at(points[i]), window.get()));
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at(up), window.get()));
        view->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(points[0]), window.get()));
        // Events that mouseDown left unread, as it may without a canvas, would otherwise be taken
        // for part of the next press.
        app->discardEventsMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp);
    }
    // Draws into a throwaway bitmap. The pixels are not looked at; what counts is whether the view
    // filled its cached image on the way.
    void display() {
        draw::BitmapOptions o;
        o.flipped = true;
        auto target = draw::BitmapTarget::create({200, 200}, o);
        view->drawRect(view->bounds(), target.value()->context());
    }
    std::unique_ptr<kit::Window> window;
    CanvasSelectionView* view = nullptr;
    // The view is given a pointer to this. The window and its view go in TearDown, before the
    // fixture's members do.
    Delegate delegate;
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    std::shared_ptr<ZDModel> model;
    std::shared_ptr<ShapedGraphic> shape;
};

TEST_F(CanvasSelectionViewTest, WithoutACanvasNothingHappens) {
    EXPECT_EQ(view->mode(), CanvasSelectionView::Mode::Graphic);
    press({{30, 30}}, {30, 30});
    EXPECT_EQ(delegate.told, 0);
    display();
    EXPECT_FALSE(view->cachedGraphics());
}

TEST_F(CanvasSelectionViewTest, RectanglesAreDrawnOutAndMoved) {
    view->setGraphModel(model);
    // Setting a rectangle, even an empty one, is what switches the view to rectangle mode.
    view->setSelectedRect({});
    struct Case {
        const char* name;
        std::vector<draw::Point> drag;
        draw::Point up;
        draw::Rect expected;
    };
    // The rows share one view, so their order matters. The last press starts at (130, 150), inside
    // the {120, 150, 40, 1} left by the row before, so it moves that by (10, 10). The others start
    // outside the current rectangle and span from the first point to the last drag: (10, 10) to
    // (40, 35) gives 30 x 25. The mouse up point has no part in it.
    const Case cases[] = {
        {"a click outside leaves 1 x 1", {{50, 60}}, {90, 90}, {50, 60, 1, 1}},
        {"down and right", {{10, 10}, {20, 30}, {40, 35}}, {90, 90}, {10, 10, 30, 25}},
        {"up and left", {{100, 100}, {70, 80}}, {0, 0}, {70, 80, 30, 20}},
        {"a straight line is at least 1 high", {{120, 150}, {160, 150}}, {0, 0}, {120, 150, 40, 1}},
        {"a drag inside moves it", {{130, 150}, {140, 160}}, {0, 0}, {130, 160, 40, 1}},
    };
    int told = 0;
    for (const auto& c : cases) {
        press(c.drag, c.up);
        EXPECT_EQ(view->selectedRect(), c.expected) << c.name;
        // One call for each press, however many drags it has: the second row has two and still
        // adds one.
        EXPECT_EQ(delegate.told, ++told) << c.name;
    }
    EXPECT_EQ(view->mode(), CanvasSelectionView::Mode::Rectangle);
    // The last rectangle is {130, 160, 40, 1}, so the centre is 130 + 20 and 160 + 0.5.
    EXPECT_EQ(view->centerPointOfSelection(), (draw::Point{150, 160.5}));
}

TEST_F(CanvasSelectionViewTest, PointModeKeepsTheLastDragNotTheMouseUp) {
    view->setGraphModel(model);
    view->setSelectedPoint({5, 5});
    EXPECT_EQ(view->mode(), CanvasSelectionView::Mode::Point);
    // The last drag, (33.4, 41.6), is rounded to (33, 42); the mouse up far off at (150, 150) is
    // ignored.
    press({{10, 10}, {30, 40}, {33.4, 41.6}}, {150, 150});
    EXPECT_EQ(view->selectedPoint(), (draw::Point{33, 42})) << "whole window points";
    EXPECT_EQ(view->centerPointOfSelection(), (draw::Point{33, 42}));
    EXPECT_EQ(delegate.told, 1);
}

TEST_F(CanvasSelectionViewTest, GraphicModePicksUnderThePointer) {
    view->setGraphModel(model);
    press({{40, 40}}, {40, 40});
    EXPECT_EQ(view->selectedGraphic(), shape);
    EXPECT_EQ(view->centerPointOfSelection(), (draw::Point{40, 40}));
    // Within the 5-point padding, then over empty canvas: cleared, still told.
    press({{63, 40}}, {63, 40});
    // The shape's right edge is at x = 60, so 63 lies 3 points outside it.
    EXPECT_EQ(view->selectedGraphic(), shape);
    press({{150, 150}}, {150, 150});
    EXPECT_FALSE(view->selectedGraphic());
    // Three presses, three calls, though the second picked the shape that was already picked.
    EXPECT_EQ(delegate.told, 3);
    // Setting a rectangle and then a graphic goes back to graphic mode; a new canvas drops the pick.
    view->setSelectedRect({1, 2, 3, 4});
    view->setSelectedGraphic(shape);
    EXPECT_EQ(view->mode(), CanvasSelectionView::Mode::Graphic);
    // Setting the same model again is enough to drop the pick.
    view->setGraphModel(model);
    EXPECT_FALSE(view->selectedGraphic());
    EXPECT_EQ(view->selectedRect(), (draw::Rect{1, 2, 3, 4})) << "kept for the next rectangle";
}

TEST_F(CanvasSelectionViewTest, MovesOverTheWindowPickInGraphicModeOnly) {
    // The moves go through the window's event queue as the pointer's would,
    // with another view holding the keyboard.
    auto* other = window->contentView()->addSubview(std::make_unique<kit::View>(draw::Rect{210, 0, 50, 50}));
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(other);
    auto hole = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 60, 60});
    // Without a fill, the inside of this shape is a hit or a miss depending on the click-through
    // preference.
    hole->setFillStyleDraws(false, nullptr);
    model->layers()[0]->addGraphics({hole}, nullptr);
    view->setGraphModel(model);
    // Unlike press, this never calls the view: processEvents has to bring the move to it through
    // the window.
    auto moveTo = [&](draw::Point p) {
        app->postEvent(kit::Event::mouse(kit::EventType::MouseMoved, at(p), window.get()));
        app->processEvents();
    };
    struct Case {
        const char* name;
        draw::Point at;
        bool clickThrough;
        std::shared_ptr<Graphic> expected;
    };
    // Order matters for the last row: a move outside the view leaves the pick alone, so the hole
    // picked on its edge by the row before is still there.
    const Case cases[] = {
        {"over the shape", {40, 40}, false, shape},
        {"within the padding", {63, 40}, false, shape},
        {"over empty canvas", {90, 90}, false, nullptr},
        {"inside an unfilled shape", {130, 130}, false, hole},
        {"inside it, clicks passing through", {130, 130}, true, nullptr},
        {"on its edge, clicks passing through", {100, 130}, true, hole},
        {"outside the view", {230, 20}, false, hole},
    };
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        defaults.setBool(ZDClickThroughUnfilledPreferenceKey, c.clickThrough);
        moveTo(c.at);
        EXPECT_EQ(view->selectedGraphic(), c.expected) << c.name;
    }
    // The standard defaults outlive the test, so the key is taken out again.
    defaults.removeObjectForKey(ZDClickThroughUnfilledPreferenceKey);
    EXPECT_EQ(delegate.told, 0) << "hovering is no pick of the user's";

    // Point and rectangle modes leave their pick to the mouse.
    view->setSelectedPoint({5, 5});
    // This is over the filled shape, yet the hole from the loop stays the picked graphic: point
    // mode neither picks nor clears one.
    moveTo({40, 40});
    EXPECT_EQ(view->mode(), CanvasSelectionView::Mode::Point);
    EXPECT_EQ(view->selectedGraphic(), hole) << "the shape under the pointer is not picked";
}

TEST_F(CanvasSelectionViewTest, TheCanvasIsRenderedOnceAndATinyOneNotAtAll) {
    view->setGraphModel(model);
    display();
    ASSERT_TRUE(view->cachedGraphics());
    EXPECT_EQ(view->cachedGraphics()->pixelWidth(), 200);
    auto first = view->cachedGraphics();
    display();
    EXPECT_EQ(view->cachedGraphics(), first);

    // Setting the model again after the resize has to drop the image cached for 200 x 200; at half
    // a unit wide, no new one takes its place.
    model->setCanvasSize({0.5, 100}, nullptr);
    view->setGraphModel(model);
    display();
    EXPECT_FALSE(view->cachedGraphics());
}

TEST_F(CanvasSelectionViewTest, TheWholeCanvasFitsTheFrameCentredAcross) {
    struct Case {
        const char* name;
        draw::Size canvas, frame;
        draw::Rect bounds;
    };
    // The scale is the larger of canvas width over frame width and canvas height over frame
    // height, and the bounds are the frame times that. For 100 x 400 in 200 x 200 it is max(0.5,
    // 2) = 2, so the bounds are 400 x 400 and x is (100 - 400) / 2 = -150. Spare height is left
    // below, so y stays 0.
    const Case cases[] = {
        {"the same size", {200, 200}, {200, 200}, {0, 0, 200, 200}},
        {"a wide canvas: room below", {400, 200}, {200, 200}, {0, 0, 400, 400}},
        {"a tall canvas: centred across", {100, 400}, {200, 200}, {-150, 0, 400, 400}},
        {"a wide frame", {200, 200}, {400, 200}, {-100, 0, 400, 200}},
        {"zoomed in twice", {400, 200}, {400, 400}, {0, 0, 400, 400}},
    };
    for (const auto& c : cases) {
        model->setCanvasSize(c.canvas, nullptr);
        view->setFrameSize(c.frame);
        // The frame is set first, because setting the model is what fits the bounds to it.
        view->setGraphModel(model);
        EXPECT_EQ(view->bounds(), c.bounds) << c.name;
        EXPECT_EQ(view->frame().size, c.frame) << c.name;
    }
    // A frame changed later is fitted when asked; a pick keeps its canvas point.
    model->setCanvasSize({400, 200}, nullptr);
    view->setFrameSize({200, 200});
    view->setGraphModel(model);
    view->setSelectedPoint({0, 0});
    press({{300, 150}}, {300, 150});
    EXPECT_EQ(view->selectedPoint(), (draw::Point{300, 150}));
    view->setFrameSize({400, 200});
    // The scale drops from 2 to 1 here. The press below lands on another window point than before
    // but must give the same canvas point.
    view->updateSize();
    EXPECT_EQ(view->bounds(), (draw::Rect{0, 0, 400, 200}));
    press({{300, 150}}, {300, 150});
    EXPECT_EQ(view->selectedPoint(), (draw::Point{300, 150}));
    // Without a canvas, or for an empty one, the bounds stay.
    view->setGraphModel(nullptr);
    view->setFrameSize({100, 100});
    view->updateSize();
    // The bounds were at scale 1, so they shrink along with the frame, and updateSize has no
    // canvas to fit them to.
    EXPECT_EQ(view->bounds().size, (draw::Size{100, 100}));
}

TEST_F(CanvasSelectionViewTest, ThePickedGraphicRedrawsWithItsHighlight) {
    model->setCanvasSize({400, 400}, nullptr);  // half scale: a window point is two units
    view->setGraphModel(model);
    const draw::Rect plain = view->invalidationRectForGraphic(*shape);
    EXPECT_EQ(plain, shape->drawingBounds());
    view->setSelectedGraphic(shape);
    const draw::Rect picked = view->invalidationRectForGraphic(*shape);
    const draw::Rect highlight = draw::unionRect(shape->drawingBounds(), shape->selectionHighlightPath().bounds());
    // Half the 6-point highlight stroke, a window point and one unit, in view units.
    EXPECT_EQ(picked, draw::insetRect(highlight, -(3 * 2 + 2 + 1), -(3 * 2 + 2 + 1)));
}

}  // namespace
