// Delete of everything on a canvas shown in a window, all of it selected, as
// the Delete command runs it (in a turn of the main loop, undoable), for
// canvases of 1,000, 10,000 and 100,000 graphics, under Qt's offscreen
// platform. The time should follow the count: ten times the graphics, about
// ten times the time.
//
//   BM_DeleteAll/N   the canvas view's deleteSelection in a turn, the turn's
//                    change notices, and the window's display pass
//
// Each canvas is a grid of shapes (rectangles and circles) with one line
// between two neighbours for every nine shapes, on one layer. Each iteration
// selects all and draws the window outside the timing, times the delete, and
// undoes it outside the timing. The run ends with the medians and the growth
// from each count to ten times it.
//
//   canvas_delete_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCanvas.h"
#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {

constexpr double kPitch = 30;
constexpr double Width = 1920, Height = 1080;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    fnd::UndoManager undo;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;
    std::size_t count = 0;

    explicit Scene(std::size_t graphics) {
        portfolio->setUndoManager(&undo);
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        const std::size_t shapes = graphics * 9 / 10;
        const int columns = static_cast<int>(std::ceil(std::sqrt(double(shapes))));
        std::vector<std::shared_ptr<Graphic>> all;
        for (std::size_t i = 0; i < shapes; ++i) {
            const double c = double(i % std::size_t(columns)), r = double(i / std::size_t(columns));
            all.push_back(ShapedGraphic::graphicWithShapeName(i % 3 ? "Rectangle" : "Circle",
                                                              {c * kPitch, r * kPitch, 18, 16}));
        }
        for (std::size_t i = 0; all.size() < graphics; ++i) {
            const Graphic* a = all[(i * 9) % shapes].get();
            const Graphic* b = all[(i * 9 + 1) % shapes].get();
            all.push_back(LineGraphic::lineWithPoints({a->center(), b->center()}));
        }
        count = all.size();
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({columns * kPitch + 100, (double(shapes) / columns + 1) * kPitch + 100}, nullptr);
        m->layers()[0]->addGraphics(all, nullptr);
        portfolio->allowNotifications();
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, portfolio->models()[0]);
    }
    ~Scene() {
        window.reset();
        undo.removeAllActions();
    }
    ZDModel& model() const { return *portfolio->models()[0]; }
    std::size_t graphicsOnCanvas() const { return model().layers()[0]->graphics().size(); }

    void selectAllAndDraw() {
        view->selectAll(nullptr);
        fnd::RunLoop::main().processPending();
        window->displayIfNeeded();
    }
    // As the menu item runs it: in a turn, whose end posts the changes and draws.
    void deleteAll() {
        fnd::RunLoop::main().postToMain([this] { view->deleteSelection(nullptr); });
        fnd::RunLoop::main().processPending();
        window->displayIfNeeded();
    }
    void undoDelete() {
        undo.undo();
        fnd::RunLoop::main().processPending();
        window->displayIfNeeded();
    }
};

std::map<std::size_t, std::unique_ptr<Scene>>& scenes() {
    static auto* s = new std::map<std::size_t, std::unique_ptr<Scene>>;
    return *s;
}
Scene& sceneOf(std::size_t n) {
    auto& slot = scenes()[n];
    if (!slot) slot = std::make_unique<Scene>(n);
    return *slot;
}

void BM_DeleteAll(benchmark::State& state) {
    Scene& s = sceneOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.selectAllAndDraw();
        if (s.view->selection()->count() != s.count) state.SkipWithError("not all selected");
        state.ResumeTiming();
        s.deleteAll();
        state.PauseTiming();
        if (s.graphicsOnCanvas() != 0) state.SkipWithError("something was left");
        s.undoDelete();
        if (s.graphicsOnCanvas() != s.count) state.SkipWithError("the undo did not bring everything back");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_DeleteAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    auto medians = bench::runBenchmarks(argc, argv, 3, {}, bench::MedianNames::Full);
    std::printf("\nmedian delete all (target: 100,000 within 12x of 10,000)\n");
    double previous = 0;
    for (long n : {1000L, 10000L, 100000L}) {
        double t = 0;
        for (const auto& [name, value] : medians)
            if (name.rfind("BM_DeleteAll/" + std::to_string(n) + "/", 0) == 0) t = value;
        if (t <= 0) continue;
        std::printf("  %6ld graphics %9.1f ms", n, t);
        if (previous > 0) std::printf("  (%.1fx the count ten times smaller)", t / previous);
        std::printf("\n");
        previous = t;
    }
    std::fflush(stdout);
    scenes().clear();
    return 0;
}
