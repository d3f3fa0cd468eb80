// A large path's fill and stroke drawn at once against the same drawn in
// bands of rows on the canvas pass's band threads (canvas/RowBands), by the
// number of its points: where the bands start to pay (the fewest elements a
// point-dragged shape's paths need to be drawn in bands,
// GraphicView::kBandedPathElements).
//
//   BM_PathAtOnce/N      a ring of N points, filled and stroked through a
//                        draw::Context into a 1920 x 1080 image under a clip
//                        of one rectangle
//   BM_PathInBands/N     the same, the context's paths in bands of rows
//
// The ring is the point-drag benchmark's (a wavy ring of 300 points radius
// in the middle of the image) with every fortieth point pulled 150 points
// out, as its drag pulls them: long edges across many rows. Wall time per
// fill and stroke, CPU time of the calling thread beside it.
//
//   cmake --build build --target path_bands_bench && build/bench/path_bands_bench

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "canvas/RowBands.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"

namespace {

constexpr int Width = 1920, Height = 1080;

draw::BezierPath ring(int points) {
    draw::BezierPath p;
    for (int i = 0; i < points; ++i) {
        const double t = 2 * M_PI * i / points;
        double radius = 300 + 12 * std::sin(40 * t);
        if (i % 40 == 0) radius += 150;
        const draw::Point q{960 + radius * std::cos(t), 540 + radius * std::sin(t)};
        if (i == 0) p.moveTo(q);
        else p.lineTo(q);
    }
    p.closePath();
    p.setLineWidth(1);
    return p;
}

void run(benchmark::State& state, bool bands) {
    const draw::BezierPath path = ring(static_cast<int>(state.range(0)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_rectangle(cr, 0, 0, Width, Height - 1);
    cairo_clip(cr);
    {
        draw::Context context(cr);
        if (bands)
            context.setPathsInRowBands(
                [](int top, int bottom, std::size_t items, const std::function<void(int, int)>& work) {
                    canvasdraw::inRowBands(canvasdraw::rowBandsFor(top, bottom, items, 1),
                                           [&](const canvasdraw::RowBand& band) { work(band.y0, band.y1); });
                },
                1);
        const draw::Color fill = draw::Color::calibratedRGB(0.95, 0.95, 0.9), stroke = draw::Color::blackColor();
        for (auto _ : state) {
            context.fill(path, fill);
            context.stroke(path, stroke);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_PathAtOnce(benchmark::State& state) { run(state, false); }
void BM_PathInBands(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_PathAtOnce)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PathInBands)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
