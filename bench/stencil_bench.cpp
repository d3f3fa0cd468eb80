// The stencil detail pane against bare thumbnails, side by side in one run,
// under Qt's offscreen platform.
//
//   StencilGridShow   a generated stencil of 600 shapes of the draw
//                     benchmark's kinds (rounded rectangles, ovals and a
//                     closed Bézier shape, "Cloud"; filled, stroked, each with
//                     a two-word label) is selected in a detail pane in grid
//                     mode at a width of 320 points: the presenter reads the
//                     file on its queue, the pane makes its rows, and the
//                     cell pictures of the rows in the pane's first 1,000
//                     points are rendered through a fresh drawing cache.
//   BareThumbnails    the model's reader reads the same file, and the same
//                     shapes are drawn into 70 x 70 cairo bitmaps.
//
// The counter max_main_ms is the longest single stretch the main thread
// spent on the pane's work (selecting, each delivered load, each rebuild,
// the cells of one row) during an iteration.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilGridRowView.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ShapeCount = 600;
constexpr double PaneWidth = 320;
constexpr double ShownHeight = 1000;

std::string stencilPath() {
    static std::string path;
    if (!path.empty()) return path;
    static const char* kinds[] = {"RoundedRectangle", "Circle", "Cloud"};
    static const char* words[] = {"Red", "Fox", "Blue", "Owl", "Grey", "Wolf", "Gold", "Fish"};
    auto p = ZDPortfolio::newPortfolio();
    ZDModel& m = *p->models().front();
    std::vector<std::shared_ptr<Graphic>> list;
    for (int i = 0; i < ShapeCount; ++i) {
        const double w = 40 + (i % 7) * 12, h = 30 + (i % 5) * 10;
        auto s = ShapedGraphic::graphicWithShapeName(kinds[i % 3], {(i % 20) * 110.0, (i / 20) * 90.0, w, h});
        const double r = 0.3 + 0.07 * (i % 10), g = 0.4 + 0.05 * (i % 11), b = 0.5 + 0.04 * (i % 12);
        s->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r, g, b)), nullptr);
        s->setShadowStyleDraws(false, nullptr);
        s->setTextContents(std::string(words[i % 8]) + " " + words[(i / 8 + 3) % 8], nullptr);
        list.push_back(s);
    }
    m.layers()[0]->addGraphics(list, nullptr);
    const fs::path folder = fs::temp_directory_path() / ("zd-stencil-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    path = (folder / "Generated.dvstencil").string();
    if (!writePortfolio(*p, path, NativeWriteOptions{}).ok()) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_StencilGridShow(benchmark::State& state) {
    const std::string path = stencilPath();
    double maxMain = 0;
    std::size_t cells = 0;
    for (auto _ : state) {
        ZDStencilDetailController pane;
        pane.setStencilViewMode(ZDStencilDetailController::StencilWellViewMode);
        pane.setWidth(PaneWidth);
        auto t = Clock::now();
        pane.selectStencils({path});
        maxMain = std::max(maxMain, ms(Clock::now() - t));
        // The load arrives on the main loop; each turn that ran counts.
        while (pane.isLoading()) {
            t = Clock::now();
            const bool ran = fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.001);
            if (ran) maxMain = std::max(maxMain, ms(Clock::now() - t));
        }
        cells = 0;
        for (const auto& row : pane.rows()) {
            if (row.y >= ShownHeight) break;
            if (row.kind != ZDStencilDetailController::Row::Grid) continue;
            t = Clock::now();
            for (const auto& g : row.grid->graphics()) {
                benchmark::DoNotOptimize(pane.drawingCache().imageForGraphic(
                    g, ZDStencilGridRowView::StencilGridRowViewItemBounds().size.width, 1.0));
                ++cells;
            }
            maxMain = std::max(maxMain, ms(Clock::now() - t));
        }
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["max_main_ms"] = maxMain;
}
BENCHMARK(BM_StencilGridShow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareThumbnails(benchmark::State& state) {
    const std::string path = stencilPath();
    // As many shapes as the pane shows in its first 1,000 points.
    const long perRow = ZDStencilGridRowView::numberGraphicsInRowWithWidth(PaneWidth);
    const std::size_t shown = static_cast<std::size_t>(
        perRow * std::ceil((ShownHeight - 30 - 24) / ZDStencilGridRowView::StencilGridRowViewItemSize));
    for (auto _ : state) {
        ZDPortfolio portfolio;
        if (!readPortfolio(portfolio, path).ok()) state.SkipWithError("read failed");
        const auto& graphics = portfolio.models().front()->graphics();
        ZDDrawingViewProperties properties;
        for (std::size_t i = 0; i < shown && i < graphics.size(); ++i) {
            const auto& g = graphics[graphics.size() - 1 - i];
            const draw::Rect b = g->drawingBounds();
            const double s = std::min({70 / b.size.width, 70 / b.size.height, 1.0});
            draw::BitmapOptions o;
            o.flipped = true;
            auto target = draw::BitmapTarget::create({70, 70}, o);
            if (!target.ok()) continue;
            draw::Context& c = target.value()->context();
            c.scale(s, s);
            c.translate(-b.origin.x, -b.origin.y);
            g->drawWithViewSettings(c, properties);
            benchmark::DoNotOptimize(target.value()->makeImage());
        }
    }
    state.counters["cells"] = static_cast<double>(shown);
}
BENCHMARK(BM_BareThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    auto medians = bench::runBenchmarks(argc, argv, 9, [] { std::printf("stencil: %s\n", stencilPath().c_str()); });
    const double show = medians["BM_StencilGridShow"], bare = medians["BM_BareThumbnails"];
    if (show > 0 && bare > 0) std::printf("ratio grid show / bare thumbnails: %.2f (target: within 1.5)\n", show / bare);
    std::error_code ec;
    fs::remove_all(fs::path(stencilPath()).parent_path(), ec);
    return 0;
}
