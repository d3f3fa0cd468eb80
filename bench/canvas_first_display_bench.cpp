// The first display of a canvas as a document window shows it after a read,
// for the benchmark document of 10,000 graphics and for ten times that
// (blocks of 10,000 one below the other; the window shows the same corner),
// under Qt's offscreen platform. The first display builds the canvas's
// spatial index and lays out the texts it draws; it should cost what the
// window shows, not what the canvas holds.
//
//   BM_FirstDisplay/<blocks>  the canvas's index and every text layout
//                             forgotten (as after a read) outside the
//                             timing, then the window's display pass over
//                             the whole visible area
//
// The run ends with the medians and the ratio of 100,000 to 10,000.
//
//   canvas_first_display_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "BenchCanvas.h"
#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {

constexpr double Width = 1920, Height = 1080;

struct Scene {
    std::unique_ptr<ZDPortfolio> document;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    explicit Scene(int blocks) : document(bench::makeGraphicDocument(blocks)) {
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, document->models()[0]);
    }
    ZDModel& model() const { return *document->models()[0]; }

    // As a canvas just read: no index, no text laid out, no picture kept of
    // any graphic.
    void forget() {
        graphicpictures::Pictures::drop(*view);
        std::function<void(Graphic&)> each = [&](Graphic& g) {
            if (TextArea* t = g.textArea()) t->invalidateLayout();
            if (g.isGroup())
                for (const auto& m : static_cast<Group&>(g).graphics()) each(*m);
        };
        for (const auto& g : model().graphics()) each(*g);
        model().invalidateSpatialIndex();
    }
    void display() {
        view->setNeedsDisplay(true);
        window->displayIfNeeded();
    }
};

std::map<int, std::unique_ptr<Scene>>& scenes() {
    static auto* s = new std::map<int, std::unique_ptr<Scene>>;
    return *s;
}
Scene& sceneOf(int blocks) {
    auto& slot = scenes()[blocks];
    if (!slot) slot = std::make_unique<Scene>(blocks);
    return *slot;
}

void BM_FirstDisplay(benchmark::State& state) {
    Scene& s = sceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.forget();
        state.ResumeTiming();
        s.display();
    }
    state.counters["graphics"] = double(s.view->graphicsDrawnInLastPass());
}

BENCHMARK(BM_FirstDisplay)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double medianStartingWith(const std::map<std::string, double>& medians, const std::string& prefix) {
    for (const auto& [name, value] : medians)
        if (name.rfind(prefix, 0) == 0) return value;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    auto medians = bench::runBenchmarks(argc, argv, 5, {}, bench::MedianNames::Full);
    const double ten = medianStartingWith(medians, "BM_FirstDisplay/1/"), hundred = medianStartingWith(medians, "BM_FirstDisplay/10/");
    if (ten > 0 && hundred > 0)
        std::printf("\nmedian first display: 10,000 graphics %.1f ms, 100,000 graphics %.1f ms (ratio %.2f, target at most 1.5)\n",
                    ten, hundred, hundred / ten);
    std::fflush(stdout);
    scenes().clear();
    return 0;
}
