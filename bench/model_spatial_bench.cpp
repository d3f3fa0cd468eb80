// Costs that follow what is touched: a canvas of N graphics (N = 1,000,
// 10,000 and 100,000: shapes on a grid, one in five rotated, one in ten a
// line, one in fifty a group of two) with an empty spot in its middle.
// Side by side in one run, each with the canvas's spatial index (/1) and
// with the full scan it replaces (/0):
//   BM_EmptyRedraw/N/i   drawModel of a 10 x 10 dirty rectangle over the
//                        empty spot into a 10 x 10 bitmap
//   BM_EmptyClick/N/i    a hit test at the empty spot (graphicAtPoint with
//                        5 points of padding), which meets nothing
//   BM_HitBackmost/N/c   a click on the backmost graphic with the index,
//                        as it is (/0) and right after the list of
//                        graphics changed (/1: the candidate's place is
//                        found in its layer's list)
//   BM_ListAfterChange/N what the canvas itself pays to make its list of
//                        graphics again after a change (for comparison)
//   BM_BuildIndex/N      building the index from scratch (what the first
//                        query after a read pays once)
// The run ends with the medians, the scan's ratio to the index at each N,
// and the growth of each from 1,000 to 100,000 graphics.
//
//   model_spatial_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "draw/Targets.h"

namespace {

constexpr double kPitch = 30;

struct Scene {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    draw::Point emptySpot;
    draw::Point backmostSpot;
    std::size_t count = 0;

    explicit Scene(int n) {
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        const double middle = columns * kPitch / 2;
        emptySpot = {middle, middle};
        std::vector<std::shared_ptr<Graphic>> all;
        draw::Point last;
        all.reserve(static_cast<std::size_t>(n));
        // Slots on the grid, leaving a 150 x 150 hole around the middle.
        for (int i = 0; all.size() < static_cast<std::size_t>(n); ++i) {
            const int c = i % columns, r = i / columns;
            const double x = c * kPitch, y = r * kPitch;
            if (std::fabs(x + 10 - middle) < 75 && std::fabs(y + 10 - middle) < 75) continue;
            std::shared_ptr<Graphic> g;
            if (i % 10 == 3) {
                g = LineGraphic::lineWithPoints({{x, y}, {x + 22, y + 18}});
            } else if (i % 50 == 7) {
                g = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 9, 20}),
                                              ShapedGraphic::graphicWithShapeName("Circle", {x + 11, y, 9, 20})});
            } else {
                g = ShapedGraphic::graphicWithShapeName(i % 3 ? "Rectangle" : "Circle", {x, y, 20, 20});
                if (i % 5 == 1) g->setRotation(30, nullptr);
            }
            all.push_back(std::move(g));
            last = {x, y};
        }
        // The backmost graphic is a plain square.
        all.back() = ShapedGraphic::graphicWithShapeName("Rectangle", {last.x, last.y, 20, 20});
        m->layers()[0]->addGraphics(all, nullptr);
        portfolio->allowNotifications();
        count = all.size();
        backmostSpot = all.back()->center();
        model->spatialIndex().count();  // built before the timing
    }
};

Scene& scene(int n) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[n];
    if (!s) s = std::make_unique<Scene>(n);
    return *s;
}

void BM_EmptyRedraw(benchmark::State& state) {
    Scene& s = scene(static_cast<int>(state.range(0)));
    ZDSpatialIndex::setUsesIndex(state.range(1) != 0);
    draw::BitmapOptions o;
    o.flipped = true;
    auto target = draw::BitmapTarget::create({10, 10}, o);
    if (!target.ok()) {
        state.SkipWithError("no bitmap");
        return;
    }
    draw::Context& cx = (*target)->context();
    const draw::Rect dirty{s.emptySpot.x - 5, s.emptySpot.y - 5, 10, 10};
    cx.translate(-dirty.x(), -dirty.y());
    ZDDrawingViewProperties props;
    ZDModelDrawingOptions options;
    options.dirtyRect = dirty;
    options.drawGrid = false;
    std::size_t drawn = 0;
    for (auto _ : state) {
        drawn = drawModel(*s.model, cx, props, options);
        benchmark::DoNotOptimize(drawn);
    }
    ZDSpatialIndex::setUsesIndex(true);
    state.counters["graphics"] = static_cast<double>(s.count);
    state.counters["drawn"] = static_cast<double>(drawn);
}

void BM_EmptyClick(benchmark::State& state) {
    Scene& s = scene(static_cast<int>(state.range(0)));
    ZDSpatialIndex::setUsesIndex(state.range(1) != 0);
    std::shared_ptr<Graphic> hit;
    for (auto _ : state) {
        hit = s.model->graphicAtPoint(s.emptySpot, 5, false, false, true);
        benchmark::DoNotOptimize(hit);
    }
    ZDSpatialIndex::setUsesIndex(true);
    if (hit) state.SkipWithError("the click met a graphic");
    state.counters["graphics"] = static_cast<double>(s.count);
}

// A click on the backmost graphic (the last of the list, so ordering the
// candidate finds it at the end of its layer's list): as it is, and right
// after the list changed (positions stale).
void BM_HitBackmost(benchmark::State& state) {
    Scene& s = scene(static_cast<int>(state.range(0)));
    const bool afterChange = state.range(1) != 0;
    std::shared_ptr<Graphic> hit;
    for (auto _ : state) {
        if (afterChange) s.model->invalidateGraphicsCache();
        hit = s.model->graphicAtPoint(s.backmostSpot, 5, false, false, true);
        benchmark::DoNotOptimize(hit);
    }
    if (hit != s.model->graphics().back()) state.SkipWithError("the click did not meet the backmost graphic");
}

// What the canvas itself pays to make its list again after a change.
void BM_ListAfterChange(benchmark::State& state) {
    Scene& s = scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.model->invalidateGraphicsCache();
        benchmark::DoNotOptimize(s.model->graphics().size());
    }
}

void BM_BuildIndex(benchmark::State& state) {
    Scene& s = scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.model->invalidateSpatialIndex();
        benchmark::DoNotOptimize(s.model->spatialIndex().count());
    }
}

void counts(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 100000})
        for (int index : {1, 0}) b->Args({n, index});
}

BENCHMARK(BM_EmptyRedraw)->Apply(counts)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyClick)->Apply(counts)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HitBackmost)
    ->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ListAfterChange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BuildIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(
        argc, argv, 5,
        [] {
            for (int n : {1000, 10000, 100000}) {
                Scene& s = scene(n);
                std::printf("canvas of %zu graphics, empty spot at (%.0f, %.0f)\n", s.count, s.emptySpot.x, s.emptySpot.y);
            }
        },
        bench::MedianNames::Full);
    auto at = [&](const char* name, int n, int index) {
        return bench::medianOf(medians, std::string(name) + "/" + std::to_string(n) + "/" + std::to_string(index) + "/real_time");
    };
    std::printf("\nmedians in microseconds\n");
    for (const char* name : {"BM_EmptyRedraw", "BM_EmptyClick"}) {
        std::printf("%s\n", name);
        for (int n : {1000, 10000, 100000}) {
            double with = at(name, n, 1), without = at(name, n, 0);
            std::printf("  %6d graphics: index %9.3f  scan %10.3f  scan / index %8.1f\n", n, with, without,
                        with > 0 ? without / with : 0.0);
        }
        double a = at(name, 1000, 1), b = at(name, 100000, 1), c = at(name, 1000, 0), d = at(name, 100000, 0);
        std::printf("  growth from 1,000 to 100,000 graphics: index %.2f, scan %.1f\n", a > 0 ? b / a : 0.0,
                    c > 0 ? d / c : 0.0);
    }
    std::printf("BM_HitBackmost (index)\n");
    for (int n : {1000, 10000, 100000})
        std::printf("  %6d graphics: as it is %9.3f  after a change of the list %9.3f  (the canvas's own list: %9.3f)\n", n,
                    at("BM_HitBackmost", n, 0), at("BM_HitBackmost", n, 1),
                    bench::medianOf(medians, "BM_ListAfterChange/" + std::to_string(n) + "/real_time"));
    return 0;
}
