// Dragging a selection through the canvas view's move loop, against the
// model's bare move step, side by side in one run under Qt's offscreen
// platform. The scene is the model move benchmark's: 10,000 graphics (9,000
// shapes on a grid, 1,000 lines), 500 shapes selected, 500 lines between
// selected shapes and 500 leaving the selection, smart guides on, in a
// 1920 x 1080 window at 100 %.
//
//   BM_ModelMoveStep            the model's step: the selection's frame
//                               snapped to the smart guides of the cache, the
//                               500 shapes moved, the lines following
//   BM_CanvasDragStepNoDisplay  one drag event through the move loop (slop,
//                               grid, axis lock, guides and the guides shown,
//                               the move, the ruler echo, the tip), without
//                               the window's display
//   BM_CanvasDragStep           the same and the display of what it dirtied
//   BM_CanvasDragStepWholePasses  the step with display, every pass drawn
//                               whole (the view keeping no pictures of what
//                               does not move)
//   BM_CanvasDragStepDrawn      the step with display, the moving graphics
//                               drawn at every step (not laid down slid from
//                               their picture)
//   BM_CanvasDragStepPlacesDrawn  the step with display, the places where a
//                               moving graphic goes under a still one drawn
//                               in order without the still graphics' kept
//                               pictures or the highlights' slid picture
//   BM_CanvasDragAllStep/1, /0  the step with display of a drag of all
//                               10,000 graphics (Select All), slid and drawn
//   BM_CanvasDragAllStepNoDisplay  the same drag's step without the
//                               window's display (the move of 10,000
//                               graphics, their index, the selection group)
//   BM_CanvasDragAllFirstStep/1, /0  from the press to the first step shown
//                               of a drag of all 10,000 graphics (the
//                               pictures the later steps slide made then),
//                               slid and drawn
//   BM_CanvasDragFew/n/1, /0    the step with display of a drag of n shapes
//                               of a canvas of 9,000 shapes and no lines,
//                               slid and drawn (where sliding starts to pay)
//   BM_CanvasDragRows/1, /0     the step with display of a drag of 150
//                               shapes next to each other in the drawing
//                               order (a row and a half of the grid, the rows
//                               before and after them still), slid and drawn
//   BM_CanvasDragStepAttached   the same with the 500 leaving lines attached
//                               to shapes outside the selection (they stretch
//                               at every step, so the move takes the path
//                               that redraws each changed graphic)
//   BM_BareFloorMidDrag         the floor of a display at the middle of a
//                               drag (30 steps out) with bare cairo calls:
//                               the paper, the graphics meeting the redrawn
//                               rectangle (the selection's start and current
//                               frames and their margin) and the 500
//                               selection highlights
//
// The leaving lines are detached (no connections) in the first three: the
// targets are the loop's work within 1.5x of the model step and the whole
// step within 8 ms, half a 60 Hz frame; the attached case is reported.
// Each drag is 60 steps forth and 60 back. The run ends with the medians and
// their ratios.
//
//   canvas_move_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchBareCanvas.h"
#include "BenchCanvas.h"
#include "BenchSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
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
constexpr double Width = 1920, Height = 1080;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::vector<std::shared_ptr<Graphic>> selection, still;
    std::vector<std::shared_ptr<LineGraphic>> lines;

    explicit Scene(bool attachLeaving, bool withLines = true) {
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        std::vector<std::shared_ptr<Graphic>> all;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                double w = 18 + (c * 7 + r * 3) % 5, h = 16 + (c * 3 + r * 5) % 4;
                auto g = ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                             {c * kPitch + (r % 2) * 3.0, r * kPitch, w, h});
                all.push_back(g);
                // 25 x 20 selected, inside the visible area of the window below.
                bool selected = c >= 20 && c < 45 && r >= 8 && r < 28;
                (selected ? selection : still).push_back(g);
            }
        unsigned seed = 12345;
        auto next = [&] { return seed = seed * 1103515245u + 12345u; };
        std::vector<Graphic*> far;
        for (int i = 0; i < (withLines ? 1000 : 0); ++i) {
            Graphic* a = selection[static_cast<std::size_t>(i % 500)].get();
            Graphic* b = i < 500 ? selection[static_cast<std::size_t>((i + 1) % 500)].get()
                                 : still[static_cast<std::size_t>((next() >> 8) % still.size())].get();
            far.push_back(b);
            auto line = LineGraphic::lineWithPoints({a->center(), b->center()});
            all.push_back(line);
            lines.push_back(line);
        }
        m->layers()[0]->addGraphics(all, nullptr);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i >= 500 && !attachLeaving) continue;
            lines[i]->setTail(selection[i % 500].get(), nullptr);
            lines[i]->setHead(far[i], nullptr);
        }
        portfolio->allowNotifications();
    }
};

// The model's bare step, as the model move benchmark makes it.
struct ModelStep {
    Scene scene{false};
    std::unique_ptr<ZDGuideCache> cache;
    int step = 0;
    ModelStep() {
        std::vector<std::shared_ptr<Graphic>> near;
        const draw::Rect visible{0, 0, Width, Height};
        for (auto& g : ZDGuideCache::graphicsNearRect(*scene.model, visible))
            if (!g->isLineGraphic()) near.push_back(g);
        std::vector<std::shared_ptr<Graphic>> applicable;
        for (auto& g : near) {
            bool selected = false;
            for (auto& s : scene.selection) selected = selected || s == g;
            if (!selected) applicable.push_back(g);
        }
        cache = ZDGuideCache::withApplicableGraphics(applicable, scene.model, true);
    }
    void run() {
        const bool forth = (step / kSteps) % 2 == 0;
        ++step;
        draw::Point delta = forth ? draw::Point{5.3, 3.1} : draw::Point{-5.3, -3.1};
        draw::Rect proposed = draw::offsetRect(Group::computeBoundsWithGraphics(scene.selection), delta.x, delta.y);
        auto v = cache->verticalGuidesWithProposedFrame(proposed, 4.0);
        auto h = cache->horizontalGuidesWithProposedFrame(proposed, 4.0);
        if (!v.empty()) delta.x += v.back()->delta().x;
        if (!h.empty()) delta.y += h.back()->delta().y;
        scene.portfolio->setIsAccumulatingGraphicChanges(true);
        for (auto& g : scene.selection) g->moveBy(delta.x, delta.y, nullptr);
        scene.portfolio->setIsAccumulatingGraphicChanges(false);
    }
};

// A window showing the scene, its view model selecting the 500 shapes.
struct CanvasDrag {
    Scene scene;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    explicit CanvasDrag(bool attachLeaving, bool all = false, bool withLines = true) : scene(attachLeaving, withLines) {
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, scene.portfolio->models()[0]);
        if (all) {
            std::vector<std::shared_ptr<Graphic>> every;
            for (const auto& layer : scene.model->layers())
                for (const auto& g : layer->graphics()) every.push_back(g);
            view->selection()->selectGraphics(every);
        } else {
            view->selection()->selectGraphics(scene.selection);
        }
        kit::Application::shared().processEvents();
        window->displayIfNeeded();
    }

    // One drag of many steps through the move loop; every time the loop
    // waits for the next event, one benchmark iteration has ended.
    void drag(benchmark::State& state, bool display) {
        kit::Application& app = kit::Application::shared();
        const draw::Point start = view->convertPointToView(scene.selection.front()->frame().center(), nullptr);
        draw::Point at = start;
        const kit::Event down = kit::Event::mouse(kit::EventType::LeftMouseDown, start, window.get());
        bench::setZigZagDragHandler(state, *window, at, kSteps, display);
        const kit::Event first = kit::Event::mouse(kit::EventType::LeftMouseDragged, {start.x + 3, start.y - 2}, window.get());
        view->directEditing().moveSelectedGraphicsWithCurrentEvent(first, down, scene.selection.front().get());
        app.setIdleHandler(nullptr);
        app.stopPeriodicEvents();
        app.discardEventsMatchingMask(kit::EventMasks::Any);
        window->displayIfNeeded();
    }
};

// A display 30 steps out (the middle of a drag's reach) with bare cairo
// calls, into a bitmap of the window's size: what any redraw of that
// rectangle must draw at least. The selection is moved there once.
struct BareFloor {
    Scene scene{false};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(Width), int(Height));
    std::vector<Graphic*> backToFront;
    std::vector<draw::Rect> rects;

    BareFloor() {
        const draw::Rect start = Group::computeBoundsWithGraphics(scene.selection);
        for (auto& g : scene.selection) g->moveBy(30 * 5.3, 30 * 3.1, nullptr);
        const draw::Rect now = Group::computeBoundsWithGraphics(scene.selection);
        rects = bench::pixelRects({draw::insetRect(draw::unionRect(start, now), -10, -10)});
        for (Graphic* g : scene.model->allGraphics()) backToFront.insert(backToFront.begin(), g);
    }
    ~BareFloor() { cairo_surface_destroy(surface); }

    void run() {
        cairo_t* cr = cairo_create(surface);
        bench::bareCanvasPass(cr, backToFront, rects);
        cairo_set_source_rgb(cr, 0.1, 0.4, 0.95);
        cairo_set_line_width(cr, 1);
        for (auto& g : scene.selection) {
            const draw::Rect b = g->geometricBounds();
            cairo_rectangle(cr, b.x() - 0.5, b.y() - 0.5, b.width() + 1, b.height() + 1);
        }
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
};

// Made once and kept to the end of the process: the windows outlive the
// benchmark library's teardown.
ModelStep& modelStep() {
    static ModelStep* s = new ModelStep;
    return *s;
}
CanvasDrag& detached() {
    static CanvasDrag* d = new CanvasDrag(false);
    return *d;
}
CanvasDrag& attached() {
    static CanvasDrag* d = new CanvasDrag(true);
    return *d;
}

CanvasDrag& everything() {
    static CanvasDrag* d = new CanvasDrag(false, true);
    return *d;
}
CanvasDrag& shapesOnly() {
    static CanvasDrag* d = new CanvasDrag(false, false, false);
    return *d;
}

BareFloor& bareFloor() {
    static BareFloor* f = new BareFloor;
    return *f;
}

void BM_BareFloorMidDrag(benchmark::State& state) {
    BareFloor& f = bareFloor();
    for (auto _ : state) f.run();
}
void BM_ModelMoveStep(benchmark::State& state) {
    ModelStep& s = modelStep();
    for (auto _ : state) s.run();
}
void BM_CanvasDragStepNoDisplay(benchmark::State& state) { detached().drag(state, false); }
void BM_CanvasDragStep(benchmark::State& state) { detached().drag(state, true); }
void BM_CanvasDragStepAttached(benchmark::State& state) { attached().drag(state, true); }
// The same drag with every display pass drawn whole (no pictures kept of
// what does not move): the view as it drew before it kept them.
void BM_CanvasDragStepWholePasses(benchmark::State& state) {
    GraphicView::setKeepsPicturesDuringMoves(false);
    detached().drag(state, true);
    GraphicView::setKeepsPicturesDuringMoves(true);
}

// The step with the moving graphics drawn at every pass, as before they
// were laid down slid from their picture.
void BM_CanvasDragStepDrawn(benchmark::State& state) {
    GraphicView::setSlidesMovingGraphics(false);
    detached().drag(state, true);
    GraphicView::setSlidesMovingGraphics(true);
}
// The step with the places where a moving graphic goes under a still one
// drawing the still graphics there and stroking the highlights on top, as
// before the still graphics' kept pictures and the highlights' slid picture
// were laid there.
void BM_CanvasDragStepPlacesDrawn(benchmark::State& state) {
    GraphicView::setLaysKeptPicturesInPlaces(false);
    detached().drag(state, true);
    GraphicView::setLaysKeptPicturesInPlaces(true);
}
void BM_CanvasDragAllStep(benchmark::State& state) {
    GraphicView::setSlidesMovingGraphics(state.range(0) != 0);
    everything().drag(state, true);
    GraphicView::setSlidesMovingGraphics(true);
}
void BM_CanvasDragAllStepNoDisplay(benchmark::State& state) { everything().drag(state, false); }
void BM_CanvasDragAllFirstStep(benchmark::State& state) {
    GraphicView::setSlidesMovingGraphics(state.range(0) != 0);
    CanvasDrag& d = everything();
    kit::Application& app = kit::Application::shared();
    const draw::Point start = d.view->convertPointToView(d.scene.selection.front()->frame().center(), nullptr);
    bool back = false;
    for (auto _ : state) {
        // Forth and back, so that every drag starts where the last began.
        const draw::Point to{start.x + (back ? 0 : 5.3), start.y + (back ? 0 : -3.1)};
        const draw::Point from{start.x + (back ? 5.3 : 0), start.y + (back ? -3.1 : 0)};
        back = !back;
        const kit::Event press = kit::Event::mouse(kit::EventType::LeftMouseDown, from, d.window.get());
        const kit::Event first = kit::Event::mouse(kit::EventType::LeftMouseDragged, to, d.window.get());
        bool shown = false;
        const auto began = std::chrono::steady_clock::now();
        app.setIdleHandler([&] {
            if (shown) return false;
            d.window->displayIfNeeded();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            shown = true;
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, to, d.window.get()));
            return true;
        });
        d.view->directEditing().moveSelectedGraphicsWithCurrentEvent(first, press, d.scene.selection.front().get());
        app.setIdleHandler(nullptr);
        app.stopPeriodicEvents();
        app.discardEventsMatchingMask(kit::EventMasks::Any);
        d.window->displayIfNeeded();
    }
    GraphicView::setSlidesMovingGraphics(true);
}
void BM_CanvasDragFew(benchmark::State& state) {
    CanvasDrag& d = shapesOnly();
    ZDSelection* sel = d.view->selection();
    std::vector<std::shared_ptr<Graphic>> few(d.scene.selection.begin() + 200,
                                              d.scene.selection.begin() + 200 + state.range(0));
    sel->clearAndSelectGraphics(few);
    kit::Application::shared().processEvents();
    d.window->displayIfNeeded();
    GraphicView::setSlidesMovingGraphics(state.range(1) != 0);
    // The press on the first of them.
    std::swap(d.scene.selection[0], d.scene.selection[200]);
    d.drag(state, true);
    std::swap(d.scene.selection[0], d.scene.selection[200]);
    GraphicView::setSlidesMovingGraphics(true);
}

void BM_CanvasDragRows(benchmark::State& state) {
    CanvasDrag& d = shapesOnly();
    ZDSelection* sel = d.view->selection();
    // Rows 5 and 6 up to the middle, drawn one after another (the grid's
    // first eight rows are all still, in the order they were made).
    std::vector<std::shared_ptr<Graphic>> rows(d.scene.still.begin() + 500, d.scene.still.begin() + 650);
    sel->clearAndSelectGraphics(rows);
    kit::Application::shared().processEvents();
    d.window->displayIfNeeded();
    GraphicView::setSlidesMovingGraphics(state.range(0) != 0);
    // The press on the first of them.
    std::vector<std::shared_ptr<Graphic>> was = d.scene.selection;
    d.scene.selection = rows;
    d.drag(state, true);
    d.scene.selection = was;
    GraphicView::setSlidesMovingGraphics(true);
}

BENCHMARK(BM_ModelMoveStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_CanvasDragStepNoDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_CanvasDragStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_CanvasDragStepAttached)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_CanvasDragStepWholePasses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_CanvasDragStepDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_CanvasDragStepPlacesDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 4);
BENCHMARK(BM_CanvasDragAllStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_CanvasDragAllStepNoDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_CanvasDragAllFirstStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
BENCHMARK(BM_CanvasDragRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps * 2);
BENCHMARK(BM_CanvasDragFew)
    ->ArgsProduct({{4, 12, 24, 64}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kSteps * 2);
BENCHMARK(BM_BareFloorMidDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kSteps);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    // The loop's waits go to the benchmark: a manual clock never runs ahead.
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    auto medians = bench::runBenchmarks(argc, argv, 7, [] {
        std::printf("canvas: %zu graphics, %zu selected, window %.0f x %.0f at 100 %%\n",
                    detached().scene.model->allGraphics().size(), detached().scene.selection.size(), Width, Height);
    });
    auto get = [&](const char* name) { return bench::medianOf(medians, name); };
    const double model = get("BM_ModelMoveStep"), loop = get("BM_CanvasDragStepNoDisplay"), whole = get("BM_CanvasDragStep"),
                 withLines = get("BM_CanvasDragStepAttached");
    if (model > 0)
        std::printf("\nmedian step: model %.3f ms, loop without display %.3f ms (ratio %.2f, target at most 1.5), "
                    "with display %.3f ms (target 8 ms), leaving lines attached %.3f ms\n",
                    model, loop, loop / model, whole, withLines);
    if (const double wholePasses = get("BM_CanvasDragStepWholePasses"); wholePasses > 0)
        std::printf("with display, every pass drawn whole %.3f ms (pictures kept / whole %.2f)\n", wholePasses,
                    whole / wholePasses);
    if (const double drawn = get("BM_CanvasDragStepDrawn"); drawn > 0)
        std::printf("with display, the moving graphics drawn at every step %.3f ms (slid / drawn %.2f)\n", drawn,
                    whole / drawn);
    if (const double slid = get("BM_CanvasDragAllStep/1"), drawnAll = get("BM_CanvasDragAllStep/0"); slid > 0 && drawnAll > 0)
        std::printf("all 10,000 graphics dragged: slid %.3f ms, drawn %.3f ms (%.2f)\n", slid, drawnAll, slid / drawnAll);
    if (const double floor = get("BM_BareFloorMidDrag"); floor > 0)
        std::printf("bare cairo floor of a display 30 steps out %.3f ms (step with display / floor %.2f)\n", floor,
                    whole > 0 ? whole / floor : 0.0);
    std::fflush(stdout);
    return 0;
}
