// Select All and Escape on the generated 10,000-graphic drawing shown in a
// 1920 x 1080 window at 100 %, under Qt's offscreen platform: the selection
// change and the display pass it causes (each selected graphic's highlight
// is drawn beneath it, so the pass draws every graphic that shows again).
//
//   BM_SelectAll/1    Select All from nothing selected, served and displayed,
//                     the graphics laid down from their kept pictures
//   BM_SelectAll/0    the same with the pictures off: every graphic drawn
//                     (the same work as before the pictures were kept)
//   BM_Escape/1, /0   Escape with everything selected, likewise
//   BM_Redraw/1, /0   the whole window drawn again with nothing changed
//   BM_RedrawMoved/1, /0  every graphic moved by half a point (untimed),
//                     then the whole window drawn: from pictures every
//                     picture is made again, the worst case for keeping them
//
// The other key of each pair (Escape before a Select All, Select All before
// an Escape) is served and drawn outside the timing. Before any timing the
// run checks that the window drawn from pictures, after Select All and after
// Escape, is what a full redraw with every graphic drawn shows (no channel
// more than 2 levels apart; the run fails otherwise), and prints how many
// pixels differ at all. It ends with the medians and the ratios of each key
// from pictures to the same key drawn whole.
//
//   canvas_select_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchCanvas.h"
#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

namespace {

using graphicpictures::Pictures;

constexpr double Width = 1920, Height = 1080;
// Levels a channel of the window drawn from pictures may differ by from a
// full redraw (the rounding of laying a transparent picture down).
constexpr int kTolerance = 2;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = bench::makeGraphicDocument(1);
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    Scene() {
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, portfolio->models()[0]);
        window->makeFirstResponder(view);
    }
    void serveAndDisplay() {
        kit::Application::shared().processEvents();
        window->displayIfNeeded();
    }
    void selectAll() {
        view->selectAll(nullptr);
        serveAndDisplay();
    }
    void escape() {
        const std::string s = "\x1b";
        kit::Application::shared().postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, false, window.get()));
        kit::Application::shared().postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, 0, 0, false, window.get()));
        serveAndDisplay();
    }
    void redraw() {
        view->setNeedsDisplay(true);
        window->displayIfNeeded();
    }
    std::size_t selected() const { return view->selection()->count(); }
    // Pixels of the window more than tolerance levels from a full redraw.
    int differing(int tolerance) { return kit::testing::planePixelsDifferingFromFreshDrawing(*window, false, tolerance); }
};

Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

// Each side starts from a window drawn whole its own way (with the pictures
// made, or with none kept).
void prepare(bool pictures) {
    Pictures::setEnabled(pictures);
    scene().redraw();
    scene().redraw();
}

void BM_SelectAll(benchmark::State& state) {
    Scene& s = scene();
    prepare(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        s.escape();
        state.ResumeTiming();
        s.selectAll();
    }
    if (s.selected() == 0) state.SkipWithError("Select All selected nothing");
    Pictures::setEnabled(true);
}

void BM_Escape(benchmark::State& state) {
    Scene& s = scene();
    prepare(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        s.selectAll();
        state.ResumeTiming();
        s.escape();
    }
    if (s.selected() != 0) state.SkipWithError("Escape left a selection");
    Pictures::setEnabled(true);
}

void BM_Redraw(benchmark::State& state) {
    Scene& s = scene();
    prepare(state.range(0) != 0);
    for (auto _ : state) s.redraw();
    Pictures::setEnabled(true);
}

void BM_RedrawMoved(benchmark::State& state) {
    Scene& s = scene();
    prepare(state.range(0) != 0);
    double step = 0.5;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& layer : s.portfolio->models()[0]->layers())
            for (const auto& g : layer->graphics()) g->moveBy(step, 0, nullptr);
        step = -step;
        kit::Application::shared().processEvents();
        state.ResumeTiming();
        s.redraw();
    }
    Pictures::setEnabled(true);
}

BENCHMARK(BM_SelectAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_Escape)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_Redraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_RedrawMoved)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The window from pictures after each key against a full redraw.
bool checkPictures() {
    Scene& s = scene();
    prepare(true);
    bool ok = true;
    const double pixels = Width * Height;
    for (int key = 0; key < 2; ++key) {
        if (key == 0) s.selectAll();
        else s.escape();
        const char* what = key == 0 ? "Select All from pictures" : "Escape from pictures";
        const int beyond = s.differing(kTolerance), any = s.differing(0);
        std::printf("%s: %d pixels differ from a full redraw at all, %d by more than %d levels\n", what, any, beyond, kTolerance);
        ok = bench::picturesAgree(what, beyond < 0 ? 1.0 : beyond / pixels, 0) && ok;
    }
    if (Pictures::picturesUsed() == 0) {
        std::printf("no graphic was drawn from a picture: THE RUN FAILS\n");
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    bench::initializeBenchmarks(argc, argv, 5);
    std::printf("canvas: the generated 10,000-graphic drawing, window %.0f x %.0f at 100 %%\n", Width, Height);
    if (!checkPictures()) return 1;
    auto medians = bench::runInitializedBenchmarks(bench::MedianNames::Full);
    auto median = [&](const std::string& prefix) {
        for (const auto& [name, value] : medians)
            if (name.rfind(prefix, 0) == 0) return value;
        return 0.0;
    };
    for (const char* key : {"BM_SelectAll", "BM_Escape", "BM_Redraw", "BM_RedrawMoved"}) {
        const double kept = median(std::string(key) + "/1/"), whole = median(std::string(key) + "/0/");
        if (kept > 0 && whole > 0)
            std::printf("median %s: %.1f ms from pictures, %.1f ms every graphic drawn; ratio %.2f\n", key + 3, kept, whole,
                        kept / whole);
    }
    std::fflush(stdout);
    return 0;
}
