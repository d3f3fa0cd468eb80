// Dragging 50 selected points of a 2,000-anchor Bézier shape through the
// canvas view's point-drag loop, against the model's bare step, side by
// side in one run under Qt's offscreen platform. The scene is the model
// move benchmark's 10,000 graphics (9,000 shapes on a grid, 1,000 lines)
// with the Bézier shape among them, in a 1920 x 1080 window at 100 %.
//
//   BM_ModelMoveKnobs          the model's step: bezierShapeByMovingKnobs of
//                              the 50 knobs and setShape of the result
//   BM_PointDragStepNoDisplay  one drag event through the point-drag loop
//                              (grid, the move, the redisplay rectangles),
//                              without the window's display
//   BM_PointDragStep           the same and the display of what it dirtied
//   BM_PointDragFirstStep      a press, one step and the release through the
//                              loop, without display: a drag's start
//   BM_PointDragStepWholePasses  the same with every display pass drawn
//                              whole (the view keeping no pictures of what
//                              does not change)
//   BM_PointDragStepKnobsDrawn  the step with display, its knobs drawn with
//                              cairo at their places each time instead of
//                              laid down from prepared pictures
//   BM_PointDragStepHandlesOneByOne  the step with display, the overlay
//                              drawing every handle one by one at every pass
//                              instead of laying the unmoved ones from one
//                              picture kept of them
//   BM_PointDragStepPathsAtOnce  the step with display, the dragged shape's
//                              fill and stroke drawn at once on the main
//                              thread instead of in bands of rows on the
//                              pass's band threads
//   BM_BareFloorFirstStep      the floor of the first step's display with
//                              bare cairo calls: the paper, the grid shapes
//                              and lines, the ring and its 6,000 knobs where
//                              they meet boxes round the 50 points' old and
//                              new places (the smallest redraw of a drag)
//
// Targets: the loop's work within 1.5x of the model step; the whole step
// within 8 ms, half a 60 Hz frame. Each drag is 60 steps forth and 60 back.
// The run ends with the medians and their ratios.
//
//   shape_edit_bench [google benchmark flags]
//   shape_edit_bench --write=PATH   writes the scene to a drawing, for
//                                    trying the drag in the program

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchBareCanvas.h"
#include "BenchCanvas.h"
#include "BenchSupport.h"
#include "DravelShapes/KnobDrawing.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

constexpr int kColumns = 100, kRows = 90;
constexpr double kPitch = 30;
constexpr int kSteps = 60;
constexpr int kAnchors = 2000, kSelected = 50;
constexpr double Width = 1920, Height = 1080;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::shared_ptr<ShapedGraphic> shape;
    std::vector<int> knobs;  // the selected points' knob numbers

    Scene() {
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        std::vector<std::shared_ptr<Graphic>> all;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                double w = 18 + (c * 7 + r * 3) % 5, h = 16 + (c * 3 + r * 5) % 4;
                all.push_back(ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                                  {c * kPitch + (r % 2) * 3.0, r * kPitch, w, h}));
            }
        for (int i = 0; i < 999; ++i) {
            const draw::Point a{(i % 50) * 37.0, (i / 50) * 41.0};
            all.push_back(LineGraphic::lineWithPoints({a, {a.x + 60, a.y + 25}}));
        }
        // A wavy ring of 2,000 anchors in the middle of the window.
        draw::BezierPath ring;
        for (int i = 0; i < kAnchors; ++i) {
            const double t = 2 * M_PI * i / kAnchors, radius = 300 + 12 * std::sin(40 * t);
            const draw::Point p{960 + radius * std::cos(t), 540 + radius * std::sin(t)};
            if (i == 0) ring.moveTo(p);
            else ring.lineTo(p);
        }
        ring.closePath();
        shape = std::make_shared<ShapedGraphic>();
        shape->setShape(BezierShape::shapeWithPath(ring, ring.bounds()), ring.bounds(), nullptr);
        all.push_back(shape);
        m->layers()[0]->addGraphics(all, nullptr);
        for (int i = 0; i < kSelected; ++i) knobs.push_back(11 + 3 * (i * (kAnchors / kSelected)));
        portfolio->allowNotifications();
    }
};

// The model's bare step.
struct ModelStep {
    Scene scene;
    int step = 0;
    void run() {
        const bool forth = (step / kSteps) % 2 == 0;
        ++step;
        const draw::Point delta = forth ? draw::Point{5.3, 3.1} : draw::Point{-5.3, -3.1};
        auto bez = std::dynamic_pointer_cast<const BezierShape>(scene.shape->shape());
        draw::Rect bounds;
        auto moved = bez->bezierShapeByMovingKnobs(scene.knobs, delta, *scene.shape, &bounds);
        scene.portfolio->setIsAccumulatingGraphicChanges(true);
        scene.shape->setShape(moved, bounds, nullptr);
        scene.portfolio->setIsAccumulatingGraphicChanges(false);
    }
};

// A window showing the scene, the shape selected with its 50 points.
struct PointDrag {
    Scene scene;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    PointDrag() {
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, scene.portfolio->models()[0]);
        ZDSelection* sel = view->selection();
        sel->clearAndSelectGraphic(scene.shape);
        sel->setSelectedKnob({scene.knobs.front(), 1});
        for (std::size_t i = 1; i < scene.knobs.size(); ++i) sel->setSelectedKnob({scene.knobs[i], 1}, true);
        kit::Application::shared().processEvents();
        settle();
    }

    // One drag of many steps through the point-drag loop; every time the
    // loop waits for the next event, one benchmark iteration has ended.
    void drag(benchmark::State& state, bool display) {
        const bench::ThreadTimes before = bench::ThreadTimes::now();
        kit::Application& app = kit::Application::shared();
        auto bez = std::dynamic_pointer_cast<const BezierShape>(scene.shape->shape());
        const long element = scene.knobs.front() - 11;
        const draw::Point start = view->convertPointToView(bez->pointAtIndex(static_cast<std::size_t>(element), *scene.shape), nullptr);
        draw::Point at = {std::nearbyint(start.x), std::nearbyint(start.y)};
        const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, at, window.get());
        bench::DisplayedArea displayed;
        bench::setZigZagDragHandler(state, *window, at, kSteps, display, &displayed);
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {at.x + 1, at.y}, window.get()));
        view->directEditing().trackBezierPointKnob(*scene.shape, element, down);
        app.setIdleHandler(nullptr);
        bench::ThreadTimes::now().since(before).count(state);
        if (display) displayed.count(state);
        app.discardEventsMatchingMask(kit::EventMasks::Any);
        settle();
    }

    // The redraw after a release, and Qt's paint of it, before the next
    // timing: not a step of the next drag.
    void settle() {
        window->displayIfNeeded();
        kit::Application::shared().processEvents();
    }

    // A press, one step and the release, again and again, without display:
    // what a drag costs before its first frame (the shape measured whole
    // for its knobs' places once per drag), forth and back in turn.
    void firstSteps(benchmark::State& state) {
        kit::Application& app = kit::Application::shared();
        const long element = scene.knobs.front() - 11;
        int n = 0;
        for (auto _ : state) {
            auto bez = std::dynamic_pointer_cast<const BezierShape>(scene.shape->shape());
            const draw::Point start =
                view->convertPointToView(bez->pointAtIndex(static_cast<std::size_t>(element), *scene.shape), nullptr);
            const draw::Point at = {std::nearbyint(start.x), std::nearbyint(start.y)};
            const double d = n++ % 2 == 0 ? 5 : -5;
            const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, at, window.get());
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {at.x + d, at.y - d}, window.get()));
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {at.x + d, at.y - d}, window.get()));
            view->directEditing().trackBezierPointKnob(*scene.shape, element, down);
        }
        app.discardEventsMatchingMask(kit::EventMasks::Any);
        settle();
    }
};

// The first step's display with bare cairo calls, into a bitmap of the
// window's size: what any redraw of that step must draw at least.
struct BareFloor {
    Scene scene;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(Width), int(Height));
    std::vector<Graphic*> backToFront;
    std::vector<draw::Point> anchors;
    std::vector<draw::Rect> rects;

    BareFloor() {
        for (Graphic* g : scene.model->allGraphics())
            if (g != scene.shape.get()) backToFront.insert(backToFront.begin(), g);
        for (int i = 0; i < kAnchors; ++i) {
            const double t = 2 * M_PI * i / kAnchors, radius = 300 + 12 * std::sin(40 * t);
            anchors.push_back({960 + radius * std::cos(t), 540 + radius * std::sin(t)});
        }
        // A moved knob repaints its old and new place: half a knob and two
        // pixels of antialiasing round each.
        const double reach = 7.0 / 2 + 2;
        std::vector<draw::Rect> boxes;
        for (int i = 0; i < kSelected; ++i) {
            const draw::Point a = anchors[static_cast<std::size_t>(i * (kAnchors / kSelected))];
            boxes.push_back(draw::insetRect(draw::Rect{a.x, a.y, 5.3, 3.1}, -reach, -reach));
        }
        rects = bench::pixelRects(boxes);
    }
    ~BareFloor() { cairo_surface_destroy(surface); }

    void run() {
        cairo_t* cr = cairo_create(surface);
        bench::bareCanvasPass(cr, backToFront, rects);
        for (const draw::Rect& r : rects) cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr);
        // The ring, filled white and stroked black.
        cairo_new_path(cr);
        for (std::size_t i = 0; i < anchors.size(); ++i)
            i == 0 ? cairo_move_to(cr, anchors[i].x, anchors[i].y) : cairo_line_to(cr, anchors[i].x, anchors[i].y);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
        // The knobs that meet the boxes, as the handles are drawn: every
        // point's square with its white edge, then each point's two control
        // dots (on the point: the ring has straight segments).
        const double size = 7, knobReach = size * 0.6 + 2;
        auto meets = [&](draw::Point p) {
            return bench::meetsAny({p.x - knobReach, p.y - knobReach, 2 * knobReach, 2 * knobReach}, rects);
        };
        for (const draw::Point& p : anchors) {
            if (!meets(p)) continue;
            cairo_new_path(cr);
            cairo_rectangle(cr, p.x - size / 2, p.y - size / 2, size, size);
            cairo_set_source_rgb(cr, 0.1, 0.4, 0.95);
            cairo_fill(cr);
            cairo_rectangle(cr, p.x - size / 2 + 0.5, p.y - size / 2 + 0.5, size - 1, size - 1);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, 0.1, 0.4, 0.95);
        for (const draw::Point& p : anchors) {
            if (!meets(p)) continue;
            for (int dot = 0; dot < 2; ++dot) {
                cairo_new_path(cr);
                bench::cairoEllipse(cr, p.x - size * 0.35, p.y - size * 0.35, size * 0.7, size * 0.7);
                cairo_fill(cr);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
};

BareFloor& bareFloor() {
    static BareFloor* f = new BareFloor;
    return *f;
}

ModelStep& modelStep() {
    static ModelStep* s = new ModelStep;
    return *s;
}
PointDrag& pointDrag() {
    static PointDrag* d = new PointDrag;
    return *d;
}

void BM_ModelMoveKnobs(benchmark::State& state) {
    ModelStep& s = modelStep();
    for (auto _ : state) s.run();
}
void BM_BareFloorFirstStep(benchmark::State& state) {
    BareFloor& f = bareFloor();
    for (auto _ : state) f.run();
}
void BM_PointDragStepNoDisplay(benchmark::State& state) { pointDrag().drag(state, false); }
void BM_PointDragStep(benchmark::State& state) { pointDrag().drag(state, true); }
void BM_PointDragFirstStep(benchmark::State& state) { pointDrag().firstSteps(state); }
// The same with every display pass drawn whole (no pictures kept of what
// does not change): the view as it drew before it kept them.
void BM_PointDragStepWholePasses(benchmark::State& state) {
    GraphicView::setKeepsPicturesDuringMoves(false);
    pointDrag().drag(state, true);
    GraphicView::setKeepsPicturesDuringMoves(true);
}

// The same with the knobs drawn with cairo at their whole-pixel places
// each time (the same pixels as the prepared pictures give).
void BM_PointDragStepKnobsDrawn(benchmark::State& state) {
    knobdrawing::setUsesPreparedImages(false);
    pointDrag().drag(state, true);
    knobdrawing::setUsesPreparedImages(true);
}

// The same with the overlay drawing every handle one by one at every pass
// instead of laying the unmoved ones from one kept picture of them.
void BM_PointDragStepHandlesOneByOne(benchmark::State& state) {
    OverlayView::setKeepsHandlesPictures(false);
    pointDrag().drag(state, true);
    OverlayView::setKeepsHandlesPictures(true);
}

// The same with the dragged shape's fill and stroke drawn at once on this
// thread instead of in bands of rows.
void BM_PointDragStepPathsAtOnce(benchmark::State& state) {
    GraphicView::setDrawsPointDragInBands(false);
    pointDrag().drag(state, true);
    GraphicView::setDrawsPointDragInBands(true);
}

BENCHMARK(BM_ModelMoveKnobs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_PointDragStepNoDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_PointDragStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_PointDragFirstStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps);
BENCHMARK(BM_PointDragStepWholePasses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_PointDragStepKnobsDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_PointDragStepHandlesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_PointDragStepPathsAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_BareFloorFirstStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]).substr(0, 8) == "--write=") {
        Scene scene;
        // In front, where a click reaches it.
        ZDLayer& layer = *scene.model->layers()[0];
        layer.removeGraphics({scene.shape.get()}, nullptr);
        layer.insertGraphic(scene.shape, 0, nullptr);
        auto st = writePortfolio(*scene.portfolio, std::string(argv[1] + 8), {NativeFileTypeSingleFile, false});
        if (!st) std::fprintf(stderr, "save failed: %s\n", st.error().message().c_str());
        return st ? 0 : 1;
    }
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    auto medians = bench::runBenchmarks(argc, argv, 7, [] {
        std::printf("canvas: %zu graphics, a Bezier shape of %d anchors with %d selected, window %.0f x %.0f at 100 %%\n",
                    pointDrag().scene.model->allGraphics().size(), kAnchors, kSelected, Width, Height);
    });
    auto get = [&](const char* name) { return bench::medianOf(medians, name); };
    const double model = get("BM_ModelMoveKnobs"), loop = get("BM_PointDragStepNoDisplay"), whole = get("BM_PointDragStep"),
                 floor = get("BM_BareFloorFirstStep");
    if (model > 0)
        std::printf("\nmedian step: model %.3f ms, loop without display %.3f ms (ratio %.2f, target at most 1.5), "
                    "with display %.3f ms (target 8 ms)\n",
                    model, loop, loop / model, whole);
    if (const double wholePasses = get("BM_PointDragStepWholePasses"); wholePasses > 0)
        std::printf("with display, every pass drawn whole %.3f ms (pictures kept / whole %.2f)\n", wholePasses,
                    whole / wholePasses);
    if (const double knobsDrawn = get("BM_PointDragStepKnobsDrawn"); knobsDrawn > 0)
        std::printf("with display, knobs drawn each time %.3f ms (knobs from pictures / drawn %.2f)\n", knobsDrawn,
                    whole / knobsDrawn);
    if (const double oneByOne = get("BM_PointDragStepHandlesOneByOne"); oneByOne > 0)
        std::printf("with display, handles drawn one by one %.3f ms (laid from a kept picture / one by one %.2f)\n",
                    oneByOne, whole / oneByOne);
    if (const double atOnce = get("BM_PointDragStepPathsAtOnce"); atOnce > 0)
        std::printf("with display, the shape's paths drawn at once %.3f ms (in bands / at once %.2f)\n", atOnce,
                    whole / atOnce);
    if (floor > 0)
        std::printf("bare cairo floor of the first step's display %.3f ms (step with display / floor %.2f)\n", floor,
                    whole > 0 ? whole / floor : 0.0);
    std::fflush(stdout);
    return 0;
}
