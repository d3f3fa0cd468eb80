// The canvas sidebar's coalesced reload against a bare QTreeView, side by
// side in one run.
//
// Document: one canvas with 10,000 rectangles on one layer, the canvas and
// the layer expanded in a 260 x 1000 point sidebar (10,002 rows).
//
//   SidebarReload    a structural change (the front graphic moves one place
//                    back, then forward again the next time), then the pass
//                    that follows it in the next turn of the run loop: the
//                    canvas's rows asked for again (counts, heights), the
//                    expansion and the row selection restored, the visible
//                    rows' cell views (reused, their chits cached), and the
//                    window's display pass.
//   BareQtTreeView   a QTreeView over a plain model of the same rows with an
//                    18-pixel pixmap each, the root row expanded: the front
//                    row moved one place back as a Qt model tells a move
//                    (beginMoveRows / endMoveRows), the view rendered into
//                    an image of its size.
//
// Both run under Qt's offscreen platform, their repetitions interleaved at
// random. The run ends with the two medians and their ratio, and checks
// that no row out of sight has a cell view.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "kit/bench/BareQtTreeReload.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarImages.h"

namespace {

constexpr int Width = 260;
constexpr int Height = 1000;
constexpr int GraphicCount = 10000;

struct SidebarSide {
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    ZDLayer* layer = nullptr;
    DravelViewModel viewModel;
    std::unique_ptr<ZDCanvasController> controller;
    std::unique_ptr<kit::Window> window;
    ZDCanvasOutlineView* outline = nullptr;
    bool back = true;
    long passesBefore = 0;

    SidebarSide() {
        canvas = portfolio.addModelAtIndex(0, nullptr);
        layer = canvas->combinedLayers().front().get();
        std::vector<std::shared_ptr<Graphic>> boxes;
        for (int i = 0; i < GraphicCount; ++i)
            boxes.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {double(i % 100) * 12, double(i / 100) * 12, 10, 10}));
        layer->addGraphics(boxes, nullptr);
        viewModel.setPortfolio(&portfolio);
        viewModel.setCurrentModel(canvas);
        controller = std::make_unique<ZDCanvasController>();
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        kit::View* pane = window->contentView()->addSubview(controller->takeView());
        pane->setFrame({0, 0, Width, Height});
        controller->setViewModel(&viewModel);
        outline = controller->canvasOutlineView();
        outline->expandItem(layer);
        window->display();
        // The visible rows' chits and the thumbnail are drawn once, on the worker.
        controller->imageRenderer().waitUntilIdle();
        fnd::RunLoop::main().processPending();
        window->displayIfNeeded();
    }
    ~SidebarSide() {
        controller->invalidate();
        window.reset();
    }
    void reload() {
        Graphic& front = *layer->graphics().front();
        canvas->moveGraphic(front, back ? 1 : 0, layer, nullptr);
        back = !back;
        controller->reloadNextTurnOfRunLoop({canvas.get()});
        fnd::RunLoop::main().processPending();
        window->displayIfNeeded();
    }
};

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 1; i <= GraphicCount + 1; ++i) out.push_back("Rectangle " + std::to_string(i));
    return out;
}

std::unique_ptr<SidebarSide> sidebarInstance;
std::unique_ptr<kit::benchmarking::BareQtTreeReload> bareInstance;

SidebarSide& sidebarSide() {
    if (!sidebarInstance) sidebarInstance = std::make_unique<SidebarSide>();
    return *sidebarInstance;
}
kit::benchmarking::BareQtTreeReload& bareSide() {
    if (!bareInstance) bareInstance = std::make_unique<kit::benchmarking::BareQtTreeReload>(Width, Height, names(), 18);
    return *bareInstance;
}

void BM_SidebarReload(benchmark::State& state) {
    SidebarSide& s = sidebarSide();
    for (auto _ : state) s.reload();
    benchmark::DoNotOptimize(s.controller->reloadPasses());
}

void BM_BareQtTreeView(benchmark::State& state) {
    auto& b = bareSide();
    for (auto _ : state) b.moveRowAndRender();
    benchmark::DoNotOptimize(b.row(0));
}

BENCHMARK(BM_SidebarReload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareQtTreeView)->Unit(benchmark::kMillisecond)->UseRealTime();

// No cell view for a row out of sight; the laid-out rows are those in sight.
bool checkOnlyVisibleRowsHaveViews(SidebarSide& s) {
    const draw::Rect visible = s.outline->visibleRect();
    auto [first, count] = s.outline->rowsInRect(visible);
    bool ok = s.outline->numberOfRowsLaidOut() <= count;
    for (long row = 0; row < s.outline->numberOfRows(); ++row)
        if ((row < first || row >= first + count) && s.outline->viewAtColumn(0, row, false)) ok = false;
    std::printf("rows %ld, in sight %ld, laid out %ld, cell views made %ld: %s\n", s.outline->numberOfRows(), count,
                s.outline->numberOfRowsLaidOut(), s.outline->numberOfViewsMade(),
                ok ? "no cell view out of sight" : "A ROW OUT OF SIGHT HAS A CELL VIEW");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    SidebarSide& s = sidebarSide();
    const long before = s.controller->reloadPasses();
    s.reload();
    if (s.controller->reloadPasses() != before + 1) {
        std::fprintf(stderr, "the structural change did not make one pass\n");
        return 1;
    }
    std::printf("sidebar rows %ld, Qt rows %d\n", s.outline->numberOfRows(), bareSide().rowCount());
    if (!checkOnlyVisibleRowsHaveViews(s)) return 1;

    std::vector<char*> args = bench::argumentsWithInterleaving(argc, argv);
    auto medians = bench::runBenchmarks(static_cast<int>(args.size()), args.data(), 9);
    auto sidebar = medians.find("BM_SidebarReload");
    auto bare = medians.find("BM_BareQtTreeView");
    if (sidebar != medians.end() && bare != medians.end() && bare->second > 0)
        std::printf("\nmedian sidebar reload %.3f ms, bare QTreeView row move %.3f ms, ratio %.3f\n", sidebar->second,
                    bare->second, sidebar->second / bare->second);
    const bool ok = checkOnlyVisibleRowsHaveViews(s);
    std::fflush(stdout);
    sidebarInstance.reset();
    bareInstance.reset();
    return ok ? 0 : 1;
}
